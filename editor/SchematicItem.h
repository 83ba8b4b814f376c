#pragma once
// CSchematicItem, the editor's handle of one schematic item (a component, a module, or a part of a
// module's hidden panel sets). The window, the viewport and the undo actions hold handles and ask
// them; the handle forwards to the component and module operations. A plain copyable value that owns
// nothing; every operation is safe on an empty handle and answers its default there.
//
// Positions: p are pixels of the shown module, z its zoom (pixels per grid square). User-interface
// thread only.

#include <vector>

#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

class CMouseCursorInfo;
class CInst;
class CInstCustom;
class CConnectorBase;
class CConnectorIn;
class CConnectorOut;
class CLink;
class IViewTextMeasurer;

namespace Gdiplus {
class Graphics;
}

// The module re-derives its connectors and their types after its contents changed.
void RefreshModuleConnectors(CInstCustom* pModule);

// Zoom answered for a component that is no module.
constexpr float kItemDefaultZoom = 8.0f;

class CSchematicItem {
public:
    CSchematicItem() = default;
    explicit CSchematicItem(CInst* pInst) : m_pInst(pInst) {}

    CInst* GetInst() const { return m_pInst; }
    bool IsEmpty() const { return m_pInst == nullptr; }
    // The module, or null for an empty handle and other components.
    CInstCustom* GetModule() const;
    // The flash byte is not compared.
    bool operator==(const CSchematicItem& other) const { return m_pInst == other.m_pInst; }
    bool operator!=(const CSchematicItem& other) const { return m_pInst != other.m_pInst; }
    // 1 while the item flashes as the first of the selection.
    BYTE GetFlash() const { return m_flash; }
    void SetFlash(BYTE flash) { m_flash = flash; }

    // ---- kind and identity --------------------------------------------------------------------
    WORD GetTypeId() const;
    CSchematicItem GetParent() const;
    bool IsModule() const;
    bool IsProperty() const;
    bool IsPropertyComponent() const;
    bool IsEditComponent() const;
    bool IsResizable() const;
    bool ReservedFlag() const;
    bool IsSoundModule() const;
    // Left edge first, then top edge, of the rectangles at zoom 1.
    bool IsBefore(const CSchematicItem& other) const;

    // ---- connectors: combined index i over the inputs, then the outputs -----------------------
    int GetInputCount() const;
    int GetOutputCount() const;
    int GetConnectorCount() const;
    bool IsInputIndex(int i) const;
    bool IsOutputIndex(int i) const;
    CConnectorBase* GetConnector(int i) const;
    int GetConnectorType(int i) const;
    // A plain input number.
    int GetInputType(int n) const;
    // A combined index.
    int GetOutputType(int i) const;
    std::vector<int> GetConnectorTypes(int i) const;
    bool IsTemplateConnector(int i) const;
    bool CanRenameConnector(int i) const;
    bool HasEditableConnectors() const;
    CString GetConnectorName(int i) const;
    CString GetConnectorDescription(int i) const;
    // Null for no connector.
    const std::vector<CLink*>* GetConnectorLinks(int i) const;
    bool HasLinkAt(int i, int k) const;
    bool IsInputLinked(int n) const;
    CLink* GetLastInputLink(int n) const;
    Gdiplus::PointF GetPinPoint(int i, float z) const;
    Gdiplus::RectF GetConnectorRect(int i, float z) const;
    // -1 when none, and when the connector found first is of the Invisible type.
    int FindConnectorAt(const Gdiplus::PointF& p, float z) const;
    CConnectorBase* GetConnectorAt(const Gdiplus::PointF& p, float z) const;

    // ---- geometry and hit tests (half-open rectangles) ------------------------------------------
    // The body at scale 1 rounded to whole grid units, then scaled.
    Gdiplus::RectF GetRect(float z) const;
    // Whether GetRect(z) holds p.
    bool IsInRect(const Gdiplus::PointF& p, float z) const;
    Gdiplus::RectF GetPanelArea(float z) const;
    // Empty without a measurer.
    Gdiplus::RectF GetLabelEditRect(IViewTextMeasurer* pMeasure, float z) const;
    bool IsOnLabel(IViewTextMeasurer* pMeasure, const Gdiplus::PointF& p, float z) const;
    CMouseCursorInfo* HitTest(const Gdiplus::PointF& p, float z) const;
    bool IsPointInPanel(const Gdiplus::PointF& p, float z) const;
    bool IsOnResizeCorner(const Gdiplus::PointF& p, float z) const;
    bool IsOnPropertiesButton(const Gdiplus::PointF& p, float z) const;
    void DrawAt(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& offset, float scale, const Gdiplus::RectF* pClip,
                int flags) const;

    // ---- module panels and view state -----------------------------------------------------------
    float GetZoom() const;
    void SetZoom(float z) const;
    Gdiplus::PointF GetScrollOffset() const;
    void SetScrollOffset(const Gdiplus::PointF& offset) const;
    bool HasPanel() const;
    bool HasFrontPanel() const;
    bool HasPropertyPanel() const;
    bool IsShowingProperties() const;
    bool IsPanelMissing() const;
    bool IsFrontPanelDrawn() const;
    bool IsShownInParent() const;
    void SetShownInParent(bool shown) const;
    bool IsPanelEdgeSnapped(int bit) const;
    void SetFrontPanelRect(const Gdiplus::RectF& r, float z) const;
    void ShowFrontPanel() const;
    void ToggleProperties() const;
    bool IsPropertiesPinned() const;
    void SetPropertiesPinned(bool pinned) const;
    bool IsEditPanelClosed() const;
    void ToggleEditPanel() const;
    void HideSyncMarker() const;
    void ShowSyncMarker() const;
    bool UsesImplicitGui() const;
    bool UsesImplicitProperties() const;
    bool IsImplicitGuiActive() const;
    bool IsImplicitPropertiesActive() const;
    void ToggleImplicitGui() const;
    void ToggleImplicitProperties() const;
    void RefreshParentConnectors() const;
    // The engine shows the module; false for anything else.
    bool Open() const;
    // The export commands on the module; nothing for anything else.
    void ExportExecutable() const;
    void ExportVst() const;

    // ---- names ----------------------------------------------------------------------------------
    CString GetName() const;
    void SetName(const CString& name) const;
    CString GetDescription() const;
    CString GetToolTipText() const;
    CString GetEditCaption() const;
    // The labels from the outermost module down, "[noname]" for unnamed ancestors.
    CString GetPathName() const;

    // ---- item paths -----------------------------------------------------------------------------
    // The item at the same place below toRoot as this one below fromRoot; empty when there is none.
    // Property panels on the way are kept, and built below toRoot where missing.
    CSchematicItem Retarget(const CSchematicItem& fromRoot, const CSchematicItem& toRoot) const;
    // Keeps the property panel module that holds the item; false when it lies in none.
    bool PinEnclosingPropertyPanel() const;

    // ---- requests -------------------------------------------------------------------------------
    // Grid units.
    bool SetPosition(const Gdiplus::PointF& delta) const;
    bool SetSize(const Gdiplus::SizeF& size, float z) const;
    // A property component switches its property mode and panel module; others ignore it.
    void ToggleProperty() const;
    void BeginValueEdit() const;
    // Start with redraws held back and compiling suspended; the engine's state is restored on every
    // way out.
    void RefreshInst() const;
    // Deletes the component (already out of its module) and empties the handle.
    void DestroyInst();
    void RemoveFromParent() const;
    void ReinsertIntoParent() const;
    void TriggerFirstInput() const;
    void RefireWirelessInput() const;

    // ---- connector-list edits (CSchematicItemEdit.cpp) --------------------------------------------
    // n is an input number or -1 (in front); null for anything else.
    CConnectorIn* InsertInput(int n) const;
    // i is an output's combined index or -2 (in front); null for anything else.
    CConnectorOut* InsertOutput(int i) const;
    // The removed connector keeps its links and is the caller's until it is put back.
    CConnectorIn* RemoveInput(int n) const;
    // -1 removes output 0.
    CConnectorOut* RemoveOutput(int i) const;
    void ReinsertInput(CConnectorIn* pInput) const;
    void ReinsertOutput(CConnectorOut* pOutput) const;
    // Within the connector's own side: up towards number 0.
    bool CanMoveConnector(int i, bool up) const;
    bool MoveConnector(int i, bool up) const;
    void SetConnectorType(int i, int type) const;
    // A module's port component takes the text as its label.
    void SetConnectorName(int i, const CString& text) const;

    // ---- link edits -----------------------------------------------------------------------------
    // From output i (combined) to input n of to; an order below 0 appends at that end. Null when an
    // end does not exist.
    CLink* AddLinkTo(int i, const CSchematicItem& to, int n, bool notify, int fromOrder = -1, int toOrder = -1) const;
    CLink* FindLinkFrom(int n, const CSchematicItem& from, int i) const;
    // Moves the link at a (-1: the last) of input n to b (-1: the end).
    bool MoveLinkOrder(int n, int a, int b) const;
    // The last link of input n moves its input end to input m of other.
    bool MoveLastInputLink(int n, const CSchematicItem& other, int m) const;
    // Inputs' links, then outputs'; a link from this component to itself is listed once.
    std::vector<CLink*> GetLinks(bool inputs, bool outputs) const;
    // A copy inside module, with the engine's bulk-change counter raised meanwhile; empty on failure.
    CSchematicItem CloneInto(const CSchematicItem& module) const;

    // ---- sync (SchematicSync.cpp); modules only, defaults elsewhere --------------------------------
    short GetSyncId() const;
    void SetSyncId(short id) const;
    void EnsureSyncId() const;
    bool IsSynced() const;
    bool SharesSyncId(const CSchematicItem& other) const;
    int GetSyncCount() const;
    // Same structure, so that every item path inside one names the same item inside the other.
    bool CanSyncWith(const CSchematicItem& other) const;

    // ---- wireless (SchematicWireless.cpp) -------------------------------------------------------
    // Resolves the component's wireless partners again; answers the previous type passed (0: the type
    // did not change), -1 when nothing was done.
    int RelinkWireless() const;
    void RelinkWirelessOfType(int type) const;
    void RelinkWirelessAs(const CString& name) const;
    void UpdateWireless() const;
    void UnlinkPropertiesOutputs() const;
    void RebuildPropertyModules() const;

    // ---- mouse ----------------------------------------------------------------------------------
    // wheelDelta (in the window's units, 120 a notch) for kinds 9 and 10, files for kinds 11 to 13.
    // Answers whether the component handled the event (for kinds 11 to 13 also whether it accepted it).
    bool SendMouseEvent(int kind, const Gdiplus::PointF& p, float z, int wheelDelta = 0,
                        const std::vector<CString>* pFiles = nullptr) const;

private:
    CInst* m_pInst = nullptr;
    BYTE m_flash = 0;
};
