#pragma once
// The toolbox's filter panel: a list of filter buttons, a list of other filter objects and two more
// objects (the image-scale slider and one more the toolbox supplies), painted through a back buffer.
// The toolbox fills the lists and acts on their buttons. User-interface thread.

#include <memory>
#include <vector>

#include "components/gui/BitmapBuffer.h"
#include "editor/support/graphics/Button.h"
#include "editor/support/graphics/ZoomIndicatorParts.h"
#include "platform/mfc/Wnd.h"

class CToolboxFilterWnd : public CWnd {
public:
    CToolboxFilterWnd();
    ~CToolboxFilterWnd() override;

    using CWnd::Create;
    bool Create(CWnd* pParent, UINT id, const CRect& rect);

    // The window keeps what it is given.
    void AddButton(std::unique_ptr<CGOButton> pButton) { m_buttons.push_back(std::move(pButton)); }
    void AddObject(std::unique_ptr<CGraphicsObj> pObject) { m_objects.push_back(std::move(pObject)); }
    void SetExtraObject(std::unique_ptr<CGraphicsObj> pObject) { m_pExtra = std::move(pObject); }
    const std::vector<std::unique_ptr<CGOButton>>& GetButtons() const { return m_buttons; }
    const std::vector<std::unique_ptr<CGraphicsObj>>& GetObjects() const { return m_objects; }
    CGOZoomSlider& GetScaleSlider() { return m_scaleSlider; }

    // Every button of both lists loses its selected flag.
    void ClearSelection(bool bRedraw);
    void Redraw();
    // Background, the objects, the buttons, then the slider and the extra object.
    void Paint(Gdiplus::Graphics* pGraphics);

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnSize(UINT nType, int cx, int cy) override;

private:
    std::vector<std::unique_ptr<CGOButton>> m_buttons;
    std::vector<std::unique_ptr<CGraphicsObj>> m_objects;
    CGOZoomSlider m_scaleSlider;
    std::unique_ptr<CGraphicsObj> m_pExtra;
    CBitmapBuffer m_backBuffer;
};
