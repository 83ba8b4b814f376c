#pragma once
// The bar of the navigator panel: a caption, the read-outs, the icon column and the zoom slider laid
// out from the right, bound to the viewport whose zoom it shows. User-interface thread.

#include "components/gui/BitmapBuffer.h"
#include "editor/support/graphics/ZoomIndicatorParts.h"
#include "platform/mfc/Wnd.h"

class CSchematicViewport;

class CZoomIndicator : public CWnd {
public:
    CZoomIndicator();
    ~CZoomIndicator() override;

    using CWnd::Create;
    bool Create(CWnd* pParent, UINT id, const CRect& rect);

    // Null detaches: the read-outs show "---", the icons and slider hide and the caption keeps one line.
    void SetViewport(CSchematicViewport* pViewport);
    CSchematicViewport* GetViewport() const { return m_pViewport; }
    void LayoutHeader();
    // The slider's position: 0 at zoom 1, 1 at zoom 200, logarithmic between.
    void SetZoom(float zoom);
    static float ZoomPosition(float zoom);
    void PostStatusText(const CString& first, const CString& second, bool bSend);
    void Paint(Gdiplus::Graphics* pGraphics);

    CGOZoomCaption& GetCaption() { return m_caption; }
    CGOZoomReadouts& GetReadouts() { return m_readouts; }
    CGOZoomIcons& GetIcons() { return m_icons; }
    CGOZoomSlider& GetSlider() { return m_slider; }
    // The three flags held while there is no viewport.
    bool IsDetached() const { return m_hideIcons && m_hideSlider && m_singleLine; }

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnSize(UINT nType, int cx, int cy) override;

private:
    // The flags shown on the parts they hide.
    void ApplyFlags();

    CSchematicViewport* m_pViewport = nullptr;
    CGOZoomCaption m_caption;
    CGOZoomReadouts m_readouts;
    CGOZoomIcons m_icons;
    CGOZoomSlider m_slider;
    bool m_hideIcons = true;
    bool m_hideSlider = true;
    bool m_singleLine = true;
    CBitmapBuffer m_backBuffer;
};
