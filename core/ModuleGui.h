#pragma once
// CInstModuleGui, the component that gives a module its front panel (1191) or properties panel (1192):
// it holds the module's body size, places the panel in the body and in the containing view, passes
// mouse events and position queries down its View output and answers the panel components' upward
// requests (capture, redraw, view and window areas).
//
// Built, loaded and edited on the main thread; the routed L2R_/R2L_ operations run on the
// user-interface thread under the engine's view mutex.

#include <memory>
#include <vector>

#include "core/Inst.h"
#include "core/ModuleGuiRecords.h"

class CSchematicWnd;

constexpr WORD kFrontPanelGuiTypeId = 1191;
constexpr WORD kPropertiesPanelGuiTypeId = 1192;

// Drawing flags the panel cache reads: the low four bits 2 pick the second cache slot when the
// first is missing; kPanelRedrawFlag redraws the dirty area of a cached image.
constexpr int kPanelSlotFlagMask = 0x0F;
constexpr int kPanelSecondSlotFlags = 2;
constexpr int kPanelRedrawFlag = 256;

// The gaps between panel and module body for one framing.
struct SPanelMargins {
    float left;   // x of a panel attached on the left
    float top;    // y of a panel attached at the top
    float right;  // W - x - width
    float bottom; // H - y - height
};
constexpr SPanelMargins kFramedMargins = {1.0f, 1.0f, 3.0f, 1.0f};
constexpr SPanelMargins kUnframedMargins = {-1.0f, 0.0f, 1.0f, 0.0f};

// The panel's offsets from the containing view's right and bottom edges.
struct SPanelEdgeOffsets {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// The window's control parent, asked when a panel component wants a window area. The schematic
// window installs it. Main thread.
using ControlParentQuery = ISchematicControlParent* (*)(CSchematicWnd* pWnd);
void SetControlParentQuery(ControlParentQuery query);

class CInstModuleGui : public CInst {
public:
    // bRegister: the GUI registers with its parent module (the superseded kinds register themselves).
    CInstModuleGui(WORD typeId, CInstCustom* pParent, const float* pPosition, bool bRegister);
    ~CInstModuleGui() override;
    bool IsRegisterRequested() const { return m_bRegister; }

    // ---- fields -----------------------------------------------------------------------------------
    Gdiplus::SizeF GetSize() const { return Gdiplus::SizeF(m_width, m_height); }
    void SetSize(const Gdiplus::SizeF& size);
    Gdiplus::RectF GetPanelRect() const { return m_panelRect; }
    Gdiplus::PointF GetOrigin() const { return m_origin; }
    void SetOrigin(const Gdiplus::PointF& origin) { m_origin = origin; }
    BYTE GetAttachFlags() const { return m_attachFlags.GetBits(); }
    void SetAttachFlags(BYTE bits) { m_attachFlags.SetBits(bits); }
    BYTE GetEdgeFlags() const { return m_edgeFlags.GetBits(); }
    bool IsShownInParent() const { return m_showInParent != 0; }
    void SetShownInParent(bool shown) { m_showInParent = shown ? 1 : 0; }
    bool GetMoveDefault() const { return m_moveDefault != 0; }
    void SetMoveDefault(bool on) { m_moveDefault = on ? 1 : 0; }
    bool GetUnframedInput() const { return m_unframedInput != 0; }
    CLink* GetCaptureLink() const { return m_captureLink; }
    const SPanelEdgeOffsets* GetEdgeOffsets() const { return m_pEdgeOffsets.get(); }
    // Replaces (null: drops) the stored offsets.
    void SetEdgeOffsets(const SPanelEdgeOffsets* pOffsets);
    SPanelMargins GetMargins();

    // ---- panel geometry ---------------------------------------------------------------------------
    // (origin, panel size) inside a module, else all zeros.
    Gdiplus::RectF GetPanelArea() const;
    // False when neither the place nor the size changed.
    bool SetPanelArea(bool recapture, const Gdiplus::RectF& area);
    // Widens and heightens the panel (never shrinks it) to whole grid units that hold the panels
    // reached from its View output; false when they fit already.
    bool GrowToHoldItems();
    void SetEdgeFlags(bool recapture, BYTE bits, bool set);
    bool HasEdgeFlag(BYTE bits) const { return m_edgeFlags.HasAny(bits); }
    void CaptureEdgeOffsets();
    void ClampPanelRect();
    void UpdateAttachFlags();
    void ReleasePanelCache();
    // The cached panel image at pixelWidth x pixelHeight, its dirty area (pixels) drawn afresh when
    // it is new or flag kPanelRedrawFlag asks; null when it cannot be made. User-interface thread.
    Gdiplus::Bitmap* GetPanelBitmap(float scale, int pixelWidth, int pixelHeight, const Gdiplus::RectF& dirty,
                                    int flags);
    // Slot 0 or 1 of the cache; null when empty or no slot.
    const Gdiplus::Bitmap* GetPanelCache(int slot) const
    {
        return slot == 0 || slot == 1 ? m_panelCache[slot] : nullptr;
    }

    // ---- extra virtual operations -----------------------------------------------------------------
    virtual bool IsPropertiesGui();
    virtual bool IsMouseMoveEnabled();
    virtual bool IsFramed();
    // Draws the panel into the module's face through the cached image. position: the panel's
    // top-left in the schematic, grid units; pClip: pixels relative to the panel, null for all.
    // User-interface thread.
    virtual void DrawPanel(const Gdiplus::PointF& position, Gdiplus::Graphics* pGraphics, float scale,
                           const Gdiplus::RectF* pClip, int flags);
    virtual bool IsViewUnlinked();
    virtual bool GetGuiItems(std::vector<CGuiItemRef>& items);
    virtual bool GetWirelessTargets(std::vector<CInst*>& targets, CInstWirelessOut*& pOut);
    virtual void SetPanelRect(const Gdiplus::RectF& rect, bool notify);
    virtual void ApplyAttachedEdges();

    // ---- overridden CInst operations --------------------------------------------------------------
    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    // point: relative to the module's position.
    bool IsPointInGui(const Gdiplus::PointF& point) override;
    void L2R_TriggerId(DWORD id, int index) override;
    Gdiplus::RectF* R2L_GetViewArea(DWORD id, int index) override;
    void L2R_ViewAreaChanged(DWORD id, int index) override;
    CInstModuleGui* R2L_GetModuleGui(DWORD id, int index) override;

    // Routing (user-interface thread). The downward ones serve each trigger id once.
    void OnMouseEvent(CGuiMouseEvent* pEvent) override;
    void L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index) override;
    CMouseCursorInfo* L2R_GetMousePositionInfo(DWORD id, const Gdiplus::PointF& point, int index) override;
    void L2R_GetGuiItems(DWORD id, std::vector<CGuiItemRef>& items, int index) override;
    void L2R_GetWirelessOuts(DWORD id, std::vector<CInstWirelessOut*>& outs, int index) override;
    void R2L_CaptureMouse(DWORD id, CLink* pLink, int index) override;
    void R2L_ReleaseMouse(DWORD id, CLink* pLink, int index) override;
    void L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float scale,
                  const Gdiplus::RectF* pClip, int flags, int index) override;
    void R2L_Redraw(DWORD id, int index) override;
    void R2L_RedrawArea(DWORD id, const Gdiplus::RectF& area, int index) override;
    CSchematicControlArea* R2L_GetWndArea(DWORD id, const Gdiplus::RectF& area, float scale, int index) override;

    CSchematicControlArea& GetControlArea() { return m_controlArea; }
    int GetLastRoutedId() const { return m_lastId; }

protected:
    bool ReadInputBoolean(int index);
    // The mouse-move switch at that input; the stored default while it is unlinked.
    bool ReadMoveSwitch(int index);
    void RegisterWithModule();

private:
    // False when the id was served already; else it is stored.
    bool TakeRoutedId(DWORD id);
    void NotifyViewAreaChanged();
    void UnregisterFromModule();

    int m_lastId = -1;
    Gdiplus::RectF m_viewArea;
    CSchematicControlArea m_controlArea;
    float m_width;
    float m_height;
    BYTE m_showInParent = 1;
    Gdiplus::Bitmap* m_panelCache[2] = {nullptr, nullptr};
    CLink* m_captureLink = nullptr;
    BYTE m_moveDefault = 0;
    RectEdgeBool m_attachFlags{kEdgeAll};
    RectEdgeBool m_edgeFlags{0};
    BYTE m_unframedInput = 0;
    Gdiplus::RectF m_panelRect{1.0f, 1.0f, 2.0f, 1.0f};
    std::unique_ptr<SPanelEdgeOffsets> m_pEdgeOffsets;
    Gdiplus::PointF m_origin;
    bool m_bRegister;
    bool m_registered = false;
};

// Points the module's GUI access, the engine's GUI-module query and the mouse-record readers at
// this class, and the hidden panel sets' creators at theirs (InstallModuleSeams runs it). Main
// thread, at start-up; tests call it after resetting the seams.
void InstallModuleGuiSeams();
