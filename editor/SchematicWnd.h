#pragma once
// CSchematicWnd, the window that shows one engine's schematic: in the plug-in and the exported
// program the front panel of the root module, whose GUI components take the clicks, wheel turns and
// keys; in the editor any module with the editing gestures. It paints from two back buffers (the
// base layer of background, grid and contents, and the whole picture) and is the engine's window
// side (IWindowSeam). User-interface thread only.
//
// Gestures, menus, hover feedback and editor keys belong to later parts of the editor; they reach
// the window through CSchematicWndHooks, whose defaults do nothing.

#include <memory>
#include <vector>

#include "components/gui/BitmapBuffer.h"
#include "core/ModuleGuiRecords.h"
#include "editor/DragImage.h"
#include "editor/GuiEditOverlay.h"
#include "editor/SchematicDropTarget.h"
#include "editor/SchematicItem.h"
#include "editor/SchematicLink.h"
#include "editor/SchematicViewport.h"
#include "editor/ViewTextMeasurer.h"
#include "editor/support/controls/EditStyled.h"
#include "editor/support/controls/ToolTip.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/Threads.h"

class CSynth;
class CSchematicWnd;
class CToolboxWnd;
class CGOToolboxItem;
class CConnectorBase;
class CSchematicAction;
class CStateData;
class CSharedBitmap;

// Gesture modes of the window.
enum ESchematicGesture : int {
    kGestureNone = 0,
    kGesturePan = 1,
    kGestureDragItems = 2,
    kGestureDrawLink = 3,
    kGestureBendLink = 4,
    kGestureSelectRect = 5,
    kGestureResize = 6,
    kGesturePanelFirst = 7,
    kGesturePanelLast = 12,
    kGestureSyncPainter = 13,
};

// The link menu's commands, which come back to the window.
constexpr UINT kCmdAddBendPoint = 10020;
constexpr UINT kCmdToggleForcedStraight = 10021;
constexpr UINT kCmdDeleteLink = 10022;
constexpr UINT kCmdRemoveBendPoint = 10023;
constexpr UINT kCmdRemoveAllBendPoints = 10024;
// The context menus and the command ids of their toolbox entries (at most 99 a list).
constexpr UINT kBackgroundMenuId = 103;
constexpr UINT kItemMenuId = 104;
constexpr UINT kLinkMenuId = 105;
constexpr UINT kFirstRankedEntryCommand = 10200;
constexpr UINT kFirstFavouriteEntryCommand = 10300;
constexpr size_t kMaxMenuEntries = 99;
// The control id of the in-place rename.
constexpr UINT kNameEditId = 2;

// Timer ids of the window.
constexpr UINT_PTR kFlashTimer = 1;
constexpr UINT_PTR kEditorTimer = 5;
constexpr UINT_PTR kAnimTimer = 100;
constexpr UINT_PTR kEventPumpTimer = 101;

// The steps later parts of the editor fill; each default does nothing or answers "not taken".
class CSchematicWndHooks {
public:
    virtual ~CSchematicWndHooks() = default;
    using Wnd = CSchematicWnd;
    // ---- painting ----
    // The pan picture while the overview exists.
    virtual void DrawPanPicture(Wnd& wnd, Gdiplus::Graphics* pGraphics);
    // The preview items of the selection rectangle.
    virtual void DrawRubberBand(Wnd& wnd, Gdiplus::Graphics* pGraphics);
    // The connector and link hover feedback, drawn while their flags are set.
    virtual void DrawConnectorHover(Wnd& wnd, Gdiplus::Graphics* pGraphics);
    virtual void DrawLinkHover(Wnd& wnd, Gdiplus::Graphics* pGraphics);
    // ---- view-pixel areas of the animated read-outs and the proposal; empty while none ----
    virtual Gdiplus::RectF GetLinkHoverArea(Wnd& wnd);
    virtual Gdiplus::RectF GetConnectorHoverArea(Wnd& wnd);
    virtual Gdiplus::RectF GetProposalBounds(Wnd& wnd);
    // ---- auto links ----
    // The viewport's proposal within the "Auto Link Proximity" preference.
    virtual std::vector<CSchematicLinkEnds> GetLinkCandidates(Wnd& wnd, const CSchematicItem& item, CLink** ppUnlink);
    virtual void CommitAutoLinkProposal(Wnd& wnd);
    // ---- the toolbox window an item drag can drop modules onto (screen point) ----
    virtual bool IsOverToolbox(Wnd& wnd, CPoint screenPoint);
    // The items become new user modules of the toolbox; nothing without a toolbox.
    virtual void AddModulesToToolbox(Wnd& wnd, const std::vector<CSchematicItem>& items);
    // ---- moves: the gesture's move step, then (editor) the hover trackers, then the feedback ----
    virtual void GestureMove(Wnd& wnd, int mode, CPoint previous, CPoint point);
    // The action-bar hover, the connector hover, the link hover, then the label hover.
    virtual void TrackEditorHover(Wnd& wnd, UINT nFlags, CPoint point);
    virtual void UpdateHoverFeedback(Wnd& wnd, UINT nFlags, CPoint point);
    // ---- editor presses and releases; true when the hook took the event ----
    // A left press over an item before the GUI is asked (connectors, panel edits, links).
    virtual bool EditorItemPress(Wnd& wnd, UINT nFlags, CPoint point, const CSchematicItem& item);
    // A left press that no GUI took: resize, rename, panel buttons, item drag.
    virtual void EditorItemDrag(Wnd& wnd, UINT nFlags, CPoint point, const CSchematicItem& item);
    // A left press over empty space (links, the selection rectangle); pan with the left ALT key.
    virtual void EditorEmptyPress(Wnd& wnd, UINT nFlags, CPoint point);
    virtual void BeginPan(Wnd& wnd, CPoint point);
    virtual void EndPan(Wnd& wnd);
    // Ends gestures 2 to 12 at the release; true asks for a full redraw.
    virtual bool EndGesture(Wnd& wnd, int mode, CPoint point);
    virtual bool ActionBarClick(Wnd& wnd, int button);
    // A left double click over an item in gesture 0, before its GUI: the front-panel editor's.
    virtual bool FrontPanelDoubleClick(Wnd& wnd, UINT nFlags, CPoint point, const CSchematicItem& item);
    // A left double click nothing else took: a selected module opens, empty space goes up a level.
    virtual bool EditorDoubleClick(Wnd& wnd, UINT nFlags, CPoint point, const CSchematicItem& item);
    // The group menu of a front panel being edited.
    virtual bool EditorRightPress(Wnd& wnd, UINT nFlags, CPoint point, const CSchematicItem& item);
    virtual void ContextMenu(Wnd& wnd, UINT nFlags, CPoint point, const CSchematicItem& item);
    virtual void SyncPaint(Wnd& wnd, const CSchematicItem& item);
    // The names of the attached toolbox's favourite and ranked entries; false without a toolbox.
    virtual bool GetToolboxMenuEntries(Wnd& wnd, std::vector<CString>& favourites, std::vector<CString>& ranked);
    // ---- keys; true when handled ----
    virtual bool HandleShortcutKey(Wnd& wnd, UINT nChar);
    virtual bool HandleEditorKey(Wnd& wnd, UINT nChar, UINT nRepCnt, UINT nFlags);
    virtual bool HandleEditorKeyUp(Wnd& wnd, UINT nChar, UINT nRepCnt, UINT nFlags);
    // After a selection or view change: navigator, bookmark and toolbox lists.
    virtual void RefreshPanels(Wnd& wnd) { (void)wnd; }
};

class CSchematicWnd : public CWnd,
                      public ISchematicControlParent,
                      public IEditorOwner,
                      private ISchematicViewportWindow {
    DECLARE_DYNAMIC(CSchematicWnd)

public:
    CSchematicWnd();
    ~CSchematicWnd() override;

    void BindEngine(CSynth* pSynth);
    // Off, the window works as the runtimes' does: panels take the mouse, nothing is edited (the
    // editor's panel view). The selection and any gesture go with the change. Main thread.
    void SetEditorMode(bool bEditor);
    CSynth* GetEngine() const { return m_viewport.GetEngine(); }
    CSchematicViewport& GetViewport() { return m_viewport; }
    const CSchematicViewport& GetViewport() const { return m_viewport; }
    // The toolbox calls it when it attaches (null when it detaches); nothing when it is the same.
    void SetToolbox(CToolboxWnd* pToolbox) { m_toolbox = pToolbox; }
    CToolboxWnd* GetToolbox() const { return m_toolbox; }
    void SetHooks(CSchematicWndHooks* pHooks);
    CSchematicWndHooks& Hooks() { return *m_pHooks; }

    // ---- redraws (client pixels) ----
    void RedrawView(UINT nFlag);
    // Zero width or height: nothing, and no lock is taken.
    void RedrawRect(const CRect& rect, UINT nFlag, bool bBackground);
    void RedrawItem(const CSchematicItem& item);
    void RedrawItemRect(const CSchematicItem& item, const CRect& rect);
    void RedrawItemSides(const CSchematicItem& item, bool bWide);
    void RedrawSelection(UINT nFlag);
    void RebuildView();
    void RefreshHover();
    void PaintView(Gdiplus::Graphics* pGraphics, const CRect* pRect, UINT nLinksAbove);
    void DrawEditingFeedback(Gdiplus::Graphics* pGraphics);

    // ---- edits (editor/support/undo/PerformEdit.cpp) ----
    // Takes the action: recorded with a copy for every synchronised module, or done and dropped
    // where the engine keeps no undo steps. Null is ignored.
    void PerformEdit(CSchematicAction* pAction);
    // The sync-pick mode runs while there is a sync source.
    void EndSyncMode() { m_syncSource = CSchematicItem(); }
    const CSchematicItem& GetSyncSource() const { return m_syncSource; }
    void SetSyncSource(const CSchematicItem& source) { m_syncSource = source; }

    // ---- read-out components (ReadoutComponents.cpp; module pixels) ----
    // What the creation code names, in module (the shown module when empty); empty when nothing was made.
    CSchematicItem CreateComponentByCode(const Gdiplus::PointF& p, int code, const CSchematicItem& module = {});
    // The read-out of a connector type (SHIFT: a module output of the type), named after the
    // description and recorded; item stays empty when nothing was made; input is the one to link.
    void CreateReadoutAt(const Gdiplus::PointF& p, float z, int type, const CString& description,
                         CSchematicItem& item, int& input);
    // One "Add Items" step for components already put into their module; they become the selection.
    void AddItemsAndSelect(const std::vector<CSchematicItem>& items);
    // A toolbox entry dropped at a client point (its top-left there) as one "Add Items" step,
    // selected; false when the shown module does not take it (ToolboxPlacing.cpp).
    bool PlaceToolboxEntry(const CGOToolboxItem* pEntry, CPoint point);
    // The component clipboard (SchematicWndClipboard.cpp): the selection's copies with the links
    // among them. Cut copies, then deletes the selection as one step. Paste puts the copies into
    // the shown module as one "Add Items" step, selected, with their top-left at the pointer when
    // it is over the window, else two grid squares below and right of where they were copied.
    bool CopySelection();
    bool CutSelection();
    bool PasteComponents();

    // ---- commands of the menus, the action bar and the keys (SchematicWndItemCommands.cpp); editor
    // only, except RecordDataChange ----
    void AddBendPoint();
    void ToggleForcedStraight();
    void DeleteLinkCommand();
    void RemoveBendPoint();
    void RemoveAllBendPoints();
    void DeleteSelection();
    void SetNameOfSelection();
    void MakeModuleFromSelection();
    void ToggleProperty();
    void ToggleFrontPanel();
    void ToggleMinimize();
    void ToggleShowInParent();
    void ToggleEditPanel();
    void CreateStandalone();
    void StepNext();
    void StepPrevious();
    void ResetViewCommand();
    bool CreateFromShortcut(int typeId);
    // The in-place edit over the label of m_labelItem (-1: its name, else connector m_labelConnector).
    void StartRename();
    void ApplySyncPainter();
    void EndSyncPainter();
    // Takes pNew: one undo step from the component's current data to pNew.
    void RecordDataChange(CInst* pInst, CStateData* pNew);
    // The context menus of a right press (SchematicWndMenus.cpp): the item menu over an item, else
    // the link menu over a hovered link, else the background menu.
    void ShowContextMenu(UINT nFlags, CPoint point, const CSchematicItem& item);
    // ---- hover feedback (SchematicWndHover.cpp) ----
    // The cursor, the status texts and the tooltip for a client point.
    void UpdateHoverFeedback(CPoint point);
    // WM_NOTIFY 99002 to the main window, posted on the heap or (bSend) sent; nothing without one.
    void PostStatusTexts(const CString& message, const CString& title, bool bSend);
    void UpdateActionBarHover(UINT nFlags, CPoint point);
    void UpdateLabelHover(UINT nFlags, CPoint point);
    void RedrawLabelHighlight();
    bool IsPointOverToolbox(CPoint point);
    bool IsLabelHighlighted() const { return m_labelHighlight != 0; }
    HCURSOR GetCursor() const { return m_cursor; }
    const Gdiplus::RectF& GetHoverButtonRect() const { return m_hoverButtonRect; }
    void SetConnectorRing(bool on) { m_connectorRing = on ? 1 : 0; }
    // Gesture 3: the picture of what a CTRL drop over empty space would create (SHIFT: a module output).
    void UpdateLinkGhost();
    Gdiplus::Bitmap* GetLinkGhost() const { return m_linkGhost.get(); }
    bool IsLinkGhostShown() const { return m_linkGhostShown != 0; }
    // The creation code the last ghost was made for.
    int GetLinkGhostType() const { return m_linkGhostType; }

    // ---- keys (SchematicWndKeys.cpp); true when handled ----
    bool HandleShortcutKey(UINT nChar);
    bool HandleEditorKey(UINT nChar);
    bool HandleEditorKeyUp(UINT nChar);
    void MoveSelectionByKey(UINT nChar);
    // A picture of the selection to the clipboard, with D or F held also to a PNG file.
    void TakeClipping();
    // The clipping's file name for a schematic file ("clip" without one).
    static CString ClippingName(const CString& schematicPath);
    const CSchematicLink& GetHoverLink() const { return m_hoverLink; }
    void SetHoverLink(const CSchematicLink& link) { m_hoverLink = link; }
    CPoint GetLastPoint() const { return m_lastPoint; }
    void SetLastPoint(CPoint point) { m_lastPoint = point; }
    // ---- front-panel editing (SchematicWndPanelGestures.cpp); client points ----
    // A left press on a selected module with its edit panel open; true when a panel gesture took it.
    bool PressFrontPanel(UINT nFlags, CPoint point, const CSchematicItem& item);
    bool DoubleClickFrontPanel(UINT nFlags, CPoint point, const CSchematicItem& item);
    void ContinueFrontPanelGesture(CPoint previous, CPoint current);
    void EndFrontPanelGesture(CPoint point);
    bool FrontPanelContextMenu(UINT nFlags, CPoint point, const CSchematicItem& item);
    // VK_LEFT, VK_RIGHT, VK_UP or VK_DOWN.
    void MoveGuiItemsByKey(UINT key);
    void ResetFrontPanelEdit();
    void DrawGuiBand(Gdiplus::Graphics* pGraphics);
    CGuiEditOverlay& GetOverlay() { return m_overlay; }
    // GUI items of a selected module's open edit panel are selected.
    bool IsEditingGuiItems() const;
    const Gdiplus::RectF& GetGuiBandRect() const { return m_guiBandRect; }

    // ---- link and connector hover read-outs (LinkHover.cpp, ValueReadout.cpp; client points) ----
    // The link under the point, the hovered one tried first; null for none.
    CLink* HitLink(CPoint point) const;
    void TrackLinkHover(CPoint point);
    void TrackConnectorHover(CPoint point);
    void ShowConnectorReadout(CConnectorBase* pConnector);
    // View pixels; empty while nothing is hovered.
    Gdiplus::RectF GetLinkHoverArea() const;
    Gdiplus::RectF GetConnectorHoverArea() const;
    void DeleteHoveredLink();
    // A right press on a template connector opens the connector type popup (IOModifierWnd.cpp).
    bool PressTemplateConnector(CPoint point, const CSchematicItem& item);
    void DrawLinkHover(Gdiplus::Graphics* pGraphics);
    void DrawConnectorHover(Gdiplus::Graphics* pGraphics);
    // The value box of the hovered connector, or of the hovered link's output; fade 0..1.
    void DrawValueReadout(Gdiplus::Graphics* pGraphics, float fade);
    bool IsLinkHovered() const { return m_linkHover != 0; }
    bool IsConnectorHovered() const { return m_connectorHover != 0; }
    CConnectorBase* GetHoverConnector() const { return m_connectorHover ? m_hoverConnector : nullptr; }
    bool HasConnectorRing() const { return m_connectorRing != 0; }
    void SetConnectorPhase(float phase) { m_connectorPhase = phase; }

    // ---- file, text and picture drop (SchematicDrop.cpp; client points) ----
    DROPEFFECT DragEnter(COleDataObject* pData, DWORD keyState, CPoint point);
    DROPEFFECT DragOver(COleDataObject* pData, DWORD keyState, CPoint point);
    BOOL Drop(COleDataObject* pData, DROPEFFECT effect, CPoint point);
    void DragLeave();
    // Module pixels: offers the dragged files to the component under the point.
    void UpdateDragTarget(COleDataObject* pData, const Gdiplus::PointF& p);
    // Module pixels: module files, text files, pictures, plain text or a bitmap become components.
    bool DropOnSchematic(COleDataObject* pData, const Gdiplus::PointF& p);
    // The names of the data's file list; names that do not fit a path buffer are left out.
    static std::vector<CString> GetDroppedFileNames(COleDataObject* pData);
    // A "Bitmap" item sized to its picture: false without one.
    static bool FitDroppedBitmap(const CSchematicItem& item, const CSharedBitmap* pPicture);
    // The module of a module file at p (module pixels) in module (the shown one when empty);
    // empty when the file cannot be read.
    CSchematicItem CreateFromModuleFile(const Gdiplus::PointF& p, const CString& path, const CSchematicItem& module = {});
    const std::vector<CString>& GetDragFiles() const { return m_dragFiles; }
    const CSchematicItem& GetDragTarget() const { return m_dragTarget; }
    bool IsDragAccepted() const { return m_dragAccepted != 0; }

    // ---- auto links ----
    void StartAutoLinkProposal(const CSchematicItem& item);
    void StopAutoLinkProposal();

    // ---- services ----
    void StartEventPump();
    void StopEventPump();
    void PumpPostedEvents();
    void DispatchMouseMove(UINT nFlags, CPoint point, bool bSkipRepeat);
    void DeliverHoverToGui(UINT nFlags, CPoint point);
    // The window that last took the focus, or null.
    static CSchematicWnd* GetActiveWindow();
    // The window class to create the window with (double clicks, the arrow cursor), registered on
    // first use.
    static const char* WindowClass();

    // ---- ISchematicControlParent ----
    UINT TrackPopupMenu(const POINT& clientPoint, CMenu* pMenu) override;
    CWnd* GetWnd() override { return this; }
    // ---- IEditorOwner (the rename's end is the commands' part) ----
    void OnEditChanged(const CString& text) override { (void)text; }
    void OnEditFinished(const CString& previous, const CString& text, bool bTab, bool bSecond) override;

    // ---- state the gestures and the tests read ----
    int GetGestureMode() const { return m_gestureMode; }
    void SetGestureMode(int mode) { m_gestureMode = mode; }
    const CSchematicItem& GetPressedItem() const { return m_pressedItem; }
    const CSchematicItem& GetHoverItem() const { return m_hoverItem; }
    float GetLinkPhase() const { return m_linkPhase; }
    void SetLinkPhase(float phase) { m_linkPhase = phase; }
    float GetConnectorPhase() const { return m_connectorPhase; }
    void SetLinkHover(bool on) { m_linkHover = on; }
    void SetConnectorHover(bool on) { m_connectorHover = on; }
    bool IsFlashing() const { return m_flashing != 0; }
    int GetFlashCount() const { return m_flashCount; }
    void SetSuppressItemRedraw(bool on) { m_suppressItemRedraw = on; }
    bool NeedsRebuild() const { return m_rebuildOnPaint != 0; }
    // The next paint rebuilds the view first (the plug-in's editor view asks for it when shown).
    void SetRebuildOnPaint() { m_rebuildOnPaint = 1; }
    bool NoOwnKeyMessage() const { return m_noOwnKeyMessage != 0; }
    // Whether a key the host hands to the editor view goes to the engine's keyboard listeners: not
    // when the window holds the focus and takes its keys as messages (it would arrive twice).
    bool ShouldDeliverHostKey() const { return m_noOwnKeyMessage || !m_hWnd || ::GetFocus() != m_hWnd; }
    UINT_PTR GetEventPumpTimer() const { return m_eventPumpTimer; }
    CToolTip& GetToolTip() { return m_toolTip; }
    CEditAutoClose& GetNameEdit() { return m_nameEdit; }
    CBitmapBuffer& GetFrameBuffer() { return m_frameBuffer; }
    CBitmapBuffer& GetBackgroundBuffer() { return m_backgroundBuffer; }
    int GetHoverButton() const { return m_hoverButton; }
    void SetHoverButton(int button) { m_hoverButton = button; }
    void SetItemsPutBack(bool on) { m_itemsPutBack = on; }
    void SetMenuShown(bool on) { m_menuShown = on; }
    // The label the last left press found on its item, for the press's rename: -1 the name label,
    // a connector index, or CSchematicViewport::kNoLabel.
    int GetPressLabel() const { return m_pressLabel; }

    // ---- edit commands (SchematicWndCommands.cpp) ----
    // "*Delete", "*Add" (found anywhere in the text), "*Name" (the whole text), "*MoveUp", "*MoveDn".
    void ApplyConnectorCommand(const CSchematicItem& item, int index, const CString& command);
    void ChangeConnectorType(const CSchematicItem& item, int index, int type);
    // Whether the view is to be redrawn after the release.
    bool ActionBarClick(int button);
    // The action of that code on the selection, from the action bar or (fromMenu) the item menu;
    // the same answer as ActionBarClick.
    bool RunAction(int code, bool fromMenu);
    bool OpenSelectedModule();
    bool OpenParentModule();
    void DeselectAll();
    std::vector<CSchematicItem> GetSelection() const { return m_viewport.GetSelection(); }
    Gdiplus::RectF GetSelectionClientRect(bool withLinks) const;
    // The label the rename or the hover marks: connector -1 the name label.
    void SetLabelHighlight(const CSchematicItem& item, int connector, bool on);
    const CSchematicItem& GetLabelItem() const { return m_labelItem; }
    int GetLabelConnector() const { return m_labelConnector; }
    void DrawLabelHighlight(Gdiplus::Graphics* pGraphics);

    // ---- edit gestures (SchematicWndGestures.cpp; view pixels) ----
    Gdiplus::PointF SnapPoint(const Gdiplus::PointF& point, bool toGrid) const;
    Gdiplus::PointF ClampDragPoint(const Gdiplus::PointF& point) const;
    // What a left press over an item begins before its GUI is asked; true when taken.
    bool PressEditItem(UINT nFlags, CPoint point, const CSchematicItem& item);
    // A left press on an item that no GUI took: resize, rename, panel button or item drag.
    void PressItemBody(UINT nFlags, CPoint point, const CSchematicItem& item);
    void PressEmptySpace(UINT nFlags, CPoint point);
    void GestureMoveStep(int mode, CPoint previous, CPoint point);
    // A double click the GUI did not take: a selected module opens, empty space goes up a level.
    bool DoubleClickEdit(UINT nFlags, CPoint point, const CSchematicItem& item);
    // The front-panel double click, except on the item's resize corner.
    bool DoubleClickPanelEdit(UINT nFlags, CPoint point, const CSchematicItem& item);
    // Ends gestures 2 to 6; true asks for a full redraw.
    bool EndEditGesture(int mode, CPoint point);
    void BeginItemDrag(CPoint point);
    void ContinueItemDrag(CPoint previous, CPoint current);
    bool EndItemDrag(CPoint point);
    void FinishItemDrag(const Gdiplus::PointF& offset);
    void EndItemDragCleanup();
    void BeginLinkDrag(const Gdiplus::PointF& anchor, const Gdiplus::PointF& press);
    void ContinueLinkDrag(const Gdiplus::PointF& previous, const Gdiplus::PointF& current);
    void EndLinkDrag(const Gdiplus::PointF& point);
    void BeginBendDrag(const CSchematicLink& link, CPoint point);
    void ContinueBendDrag(CPoint point);
    void EndBendDrag();
    void CommitAutoLinkProposal();
    Gdiplus::RectF GetProposalBounds() const;
    void DrawLinkDragFeedback(Gdiplus::Graphics* pGraphics);
    void DrawBendHandles(Gdiplus::Graphics* pGraphics);
    void DrawProposedLinks(Gdiplus::Graphics* pGraphics);
    const std::vector<CSchematicLinkEnds>& GetProposedLinks() const { return m_proposedLinks; }
    bool IsLinkTargetOk() const { return m_linkTargetOk != 0; }
    Gdiplus::PointF GetLinkEnd() const { return m_linkEnd; }
    int GetBendIndex() const { return m_bendIndex; }

    // ---- pan, selection rectangle, resize (SchematicWndPanSelect.cpp) ----
    void StartPan(CPoint point);
    void PanMove(CPoint point);
    void EndPan();
    void BuildOverviewBitmap();
    void DrawOverview(Gdiplus::Graphics* pGraphics, const Gdiplus::RectF& rect);
    Gdiplus::Bitmap* GetOverviewBitmap() const { return m_overviewBitmap; }
    void StartSelectRect();
    void SelectRectMove(CPoint point);
    void EndSelectRect(CPoint point);
    void DrawSelectRect(Gdiplus::Graphics* pGraphics);
    // The components selected before the rectangle began, over the base layer.
    void DrawRubberBandItems(Gdiplus::Graphics* pGraphics);
    void StartResize();
    void ResizeMove(CPoint previous, CPoint point);
    void EndResize();

    BOOL PreTranslateMessage(MSG* pMsg) override;

    // ---- the thread hooks (installed with the first window, removed with the last) ----
    static LRESULT KeyboardHookProc(int nCode, WPARAM wParam, LPARAM lParam);
    static LRESULT GetMessageHookProc(int nCode, WPARAM wParam, LPARAM lParam);

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnDestroy() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnPaint() override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnMouseLeave() override;
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) override;
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) override;
    void OnCaptureChanged(CWnd* pWnd) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnLButtonDblClk(UINT nFlags, CPoint point) override;
    void OnMButtonDown(UINT nFlags, CPoint point) override;
    void OnMButtonUp(UINT nFlags, CPoint point) override;
    void OnRButtonDown(UINT nFlags, CPoint point) override;
    void OnRButtonUp(UINT nFlags, CPoint point) override;
    void OnRButtonDblClk(UINT nFlags, CPoint point) override;
    // The window's menus open from the right press; the request the default handling makes of a
    // right release must not reach the host's window.
    void OnContextMenu(CWnd* pWnd, CPoint pos) override { (void)pWnd, (void)pos; }
    void OnSetFocus(CWnd* pOldWnd) override;
    void OnKillFocus(CWnd* pNewWnd) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar) override;
    void OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    // ISchematicViewportWindow
    void OnSelectionChanged() override { ResetFrontPanelEdit(); }
    void RebuildForFlash() override { RebuildView(); }
    void RedrawSelectionArea() override { RedrawSelection(0); }
    void RedrawWhole() override { RedrawView(0); }
    int GetHoveredActionButton() override { return m_hoverButton; }
    bool GetClientRect(CRect& rect) override;

    bool IsEditor() const { return m_editorMode != 0; }
    CPoint ClientCursorPos() const;
    // The event at the client point, to the item, under the view mutex; the handled flag.
    bool Deliver(const CSchematicItem& item, int kind, CPoint point, int wheelDelta = 0,
                 const std::vector<CString>* pFiles = nullptr);
    bool GuiHit(const CSchematicItem& item, CPoint point) const;
    // The item's label under the point (connector labels only on a selected item).
    int LabelUnder(const CSchematicItem& item, CPoint point) const;
    // The item becomes the only selected one; only the old and the new selection are repainted.
    void SelectOnly(const CSchematicItem& item);
    CSchematicItem ItemUnder(CPoint point) const;
    Gdiplus::PointF ToModule(CPoint point) const;
    // Draws a view-pixel area off-screen (background and the item) and puts it on the window.
    void BlitItemArea(const CSchematicItem& item, const CRect& area, const CRect* pClip);
    // PC-keyboard MIDI, the engine's keyboard listeners or the editor keys; true when handled.
    bool RouteKey(bool bDown, UINT nChar, UINT nRepCnt, UINT nFlags);
    void SendToHostTopLevel(UINT message, UINT nChar, UINT nRepCnt, UINT nFlags);
    void StartTimerOnce(UINT_PTR id, UINT elapse, UINT_PTR& slot);
    // The toolbox's part of the read-out components (empty or nothing without a toolbox).
    CSchematicItem CreateToolboxReadout(const Gdiplus::PointF& p, const char* pszEntry, const CSchematicItem& module);
    void RecordToolboxUsage(int typeId);
    void RedrawToolbox();
    // Module pixels; the readout rectangles beside the hovered link's anchor and the hovered connector.
    Gdiplus::RectF GetLinkReadoutRect() const;
    Gdiplus::RectF GetConnectorReadoutRect() const;
    // View pixels widened by a zoom and rounded out to whole pixels.
    Gdiplus::RectF HoverAreaToView(const Gdiplus::RectF& moduleArea) const;
    void RedrawHoverArea(const Gdiplus::RectF& area);

    // Commands (SchematicWndItemCommands.cpp).
    void RedrawAfterLinkCommand();
    // The last pointer position held inside the client and the schematic area, module pixels.
    Gdiplus::PointF LastPointInArea() const;
    void Step(bool forward);
    void ForgetPressUnlessScriptHolds();
    // After a jump to another module: the view, the hover and the toolbox.
    void ShowJumped();
    // Hover feedback of gesture 0 and the selection's own texts.
    void HoverFeedbackAtRest(CPoint point, const Gdiplus::PointF& p, const Gdiplus::PointF& view, float z, bool ctrl,
                             bool shift, UINT& cursor, CString& title, CString& message, CString& tip,
                             Gdiplus::RectF& tipRect);
    void DescribeSelection(CString& title, CString& message) const;
    void BuildLinkGhost(int code, const CString& label);
    bool GetDraggedLinkSource(CString& label, int& type);

    CToolTip m_toolTip;
    CToolboxWnd* m_toolbox = nullptr;
    CBitmapBuffer m_frameBuffer;
    CBitmapBuffer m_backgroundBuffer;
    CSchematicViewport m_viewport;
    UINT_PTR m_animTimer = 0;
    BYTE m_rebuildOnPaint = 0;
    int m_gestureMode = kGestureNone;
    BYTE m_noOwnKeyMessage = 1;
    BYTE m_editorMode = 0;
    // Pan state (the pan gesture fills it).
    float m_panStartX = 0, m_panStartY = 0;
    int m_panSavedMode = 0;
    Gdiplus::Bitmap* m_overviewBitmap = nullptr;
    // Item drag: the dragged-item list and the put-back flag.
    std::vector<CSchematicItem> m_movedItems;
    BYTE m_itemsPutBack = 0;
    std::vector<CSchematicItem> m_baseSelection;
    CSchematicItem m_syncSource;
    UINT_PTR m_eventPumpTimer = 0;
    int m_hoverButton = -1;
    BYTE m_labelHighlight = 0;
    BYTE m_linkHover = 0;
    float m_linkPhase = 0;
    BYTE m_connectorHover = 0;
    CConnectorBase* m_hoverConnector = nullptr;
    float m_connectorPhase = 0;
    // Module pixels: the link's point nearest the pointer and the curve's unit normal there.
    Gdiplus::PointF m_readoutAnchor{0, 0};
    Gdiplus::PointF m_readoutNormal{0, 0};
    CEditAutoClose m_nameEdit;
    BYTE m_suppressItemRedraw = 0;
    UINT_PTR m_editorTimer = 0;
    BYTE m_flashing = 0;
    UINT_PTR m_flashTimer = 0;
    int m_flashCount = 0;
    BYTE m_commitWithUndo = 0;
    std::vector<CSchematicLinkEnds> m_proposedLinks;
    CLink* m_proposedUnlink = nullptr;
    int m_labelConnector = -1;
    CPoint m_pressPoint{0, 0}, m_lastPoint{0, 0}, m_prevPoint{0, 0};
    BYTE m_trackingLeave = 0;
    BYTE m_leftDown = 0;
    CSchematicItem m_pressedItem;
    CSchematicItem m_hoverItem;
    CSchematicItem m_labelItem;
    HCURSOR m_cursor = nullptr;
    BYTE m_buttonPressArmed = 1;
    BYTE m_swallowDblClk = 0;
    BYTE m_ignoreNextLeftUp = 0;
    BYTE m_forcePaint = 0;
    BYTE m_menuShown = 0;
    int m_pressLabel = CSchematicViewport::kNoLabel;
    CViewTextMeasurer m_textMeasurer;
    // The link under the mouse, which the link menu and its commands work on.
    CSchematicLink m_hoverLink;
    Gdiplus::RectF m_hoverButtonRect;
    // The hovered connector's ring is drawn; the link-drop ghost is wanted (CTRL held).
    BYTE m_connectorRing = 0;
    BYTE m_linkGhostShown = 0;
    BYTE m_linkGhostShift = 0;
    int m_linkGhostType = 0;
    std::unique_ptr<Gdiplus::Bitmap> m_linkGhost;

    // After a module was opened: the view with its scroll bars, the hover and the panels.
    bool ShowOpened(bool opened);
    // ---- gesture steps (SchematicWndGestures.cpp) ----
    void PressLink(UINT nFlags, CPoint point, const CSchematicLink& link);
    bool IsDragOverToolbox(CPoint point);
    // View pixels: the selection's extents and the proposal's bounds.
    Gdiplus::RectF DragArea() const;
    void MoveDraggedBy(const Gdiplus::PointF& delta);
    // The links made during the drag enter the undo history.
    void RecordLiveActions(bool joinPrevious);
    void PerformJoined(CSchematicAction* pAction, bool joinPrevious);
    Gdiplus::RectF LinkDragArea(const Gdiplus::PointF& end) const;
    Gdiplus::RectF LinkCurveArea(const Gdiplus::PointF& end) const;
    void MakeDraggedLink(const Gdiplus::PointF& point);
    Gdiplus::RectF BendArea() const;
    // The selection rectangle's items applied to the remembered selection.
    void ApplySelectRect(CPoint point);

    // Edit gestures: module pixels unless said otherwise.
    Gdiplus::PointF m_dragMoved{0, 0};
    Gdiplus::PointF m_dragGrip{0, 0};
    std::vector<CSchematicAction*> m_liveActions;
    // View pixels.
    Gdiplus::PointF m_linkAnchor{0, 0}, m_linkPress{0, 0}, m_linkEnd{0, 0};
    BYTE m_linkTargetOk = 0;
    CSchematicLink m_bendLink;
    std::vector<Gdiplus::PointF> m_oldBendPoints;
    int m_bendIndex = -1;
    // Width negative when drawn leftwards.
    Gdiplus::RectF m_selectRect{0, 0, 0, 0};
    // Grid squares.
    Gdiplus::RectF m_resizeRect{0, 0, 0, 0};

    CSchematicWndHooks m_defaultHooks;
    CSchematicWndHooks* m_pHooks = &m_defaultHooks;

    // ---- front-panel editing ----
    // Shows the front-panel editors in the viewport's selection layer.
    class CPanelEditHooks : public CSchematicViewportHooks {
    public:
        explicit CPanelEditHooks(CSchematicWnd& wnd);
        ~CPanelEditHooks() override;
        CSchematicItem GetOverlayItem(CSchematicViewport& viewport) override;
        void DrawOverlay(CSchematicViewport& viewport, Gdiplus::Graphics* pGraphics,
                         const CSchematicItem& item) override;

    private:
        CSchematicWnd& m_wnd;
    };
    void ToggleAlignment(int bit);
    // Module pixels: the panel-resize and GUI-resize rectangles for the pointer at p.
    Gdiplus::RectF PanelResizeRect(const Gdiplus::PointF& p) const;
    Gdiplus::RectF GuiResizeRect(const Gdiplus::PointF& p) const;
    void SelectInGuiBand(const Gdiplus::PointF& p);
    void RedrawModuleRect(const Gdiplus::RectF& rect);

    CGuiEditOverlay m_overlay;
    Gdiplus::PointF m_guiBandStart{0, 0};
    Gdiplus::RectF m_guiBandRect{0, 0, 0, 0};
    CGuiItemRefList m_guiBandBase;
    Gdiplus::PointF m_panelDragStart{0, 0};
    Gdiplus::RectF m_panelStartRect{0, 0, 0, 0};
    int m_panelEdge = 0;
    CGuiItemRef m_resizedGuiItem;
    int m_guiCorner = 0;
    Gdiplus::RectF m_guiStartRect{0, 0, 0, 0};
    Gdiplus::RectF m_guiStartViewRect{0, 0, 0, 0};
    Gdiplus::PointF m_guiGrip{0, 0};
    Gdiplus::PointF m_guiMoveStart{0, 0}, m_guiMovePos{0, 0};
    // After the viewport, whose hooks it replaces while the window lives.
    CPanelEditHooks m_panelEditHooks{*this};

    // ---- an OLE drag over the window ----
    CSchematicDropTarget m_dropTarget{this};
    std::vector<CString> m_dragFiles;
    CSchematicItem m_dragTarget;
    BYTE m_dragAccepted = 0;
    // The picture of a dropped file or bitmap into the "Bitmap" toolbox item at p; false when none.
    bool DropPicture(const Gdiplus::PointF& p, const CString& path, HBITMAP hBitmap);
    bool DropText(const Gdiplus::PointF& p, const CString& text);
    // The moved modules' picture under the pointer while an item drag is over the toolbox.
    void ShowItemDragImage(CPoint point);
    void HideItemDragImage();
    std::unique_ptr<Gdiplus::Bitmap> m_dragBitmap;
    std::unique_ptr<CDragImage> m_dragImage;
};
