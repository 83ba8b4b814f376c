#pragma once
// CSchematicViewport, the schematic window's model of what it shows: the engine's shown module at
// that module's zoom and scroll offset, the selection, and the hit tests and extents the window's
// gestures ask. The zoom and offset live in the module, so each module reopens as it was left.
//
// Coordinates: grid units (as stored), module pixels (grid × zoom) and view pixels (module pixels
// minus the scroll offset). Without an engine every query answers empty or default and every change
// does nothing. User-interface thread only.

#include <memory>
#include <vector>
#include <utility>

#include "editor/SchematicItem.h"
#include "editor/SchematicLink.h"
#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/Geometry.h"

class CSynth;
class CInst;
class CZoomIndicator;
class CItemListPanel;
class CGONavigatorItemList;
class CGOBookmarkItemList;
class CGOToolboxItem;
class CModule;
class IViewTextMeasurer;

namespace Gdiplus {
class Bitmap;
class Graphics;
}

// The window side, so that the viewport runs without a window.
class ISchematicViewportWindow {
public:
    virtual ~ISchematicViewportWindow() = default;
    // The selection changed; the window releases its front-panel overlay.
    virtual void OnSelectionChanged() = 0;
    // The client rectangle in view pixels; false while there is none.
    virtual bool GetClientRect(CRect& rect) = 0;
    // The selection's flash: the view rebuilt, the selection area redrawn, then the whole view.
    virtual void RebuildForFlash() {}
    virtual void RedrawSelectionArea() {}
    virtual void RedrawWhole() {}
    // The action-bar button under the mouse, -1 for none.
    virtual int GetHoveredActionButton() { return -1; }
};

// The steps that following, the navigator and the action bar take; the defaults are the viewport's
// own (ViewportHooks.cpp), a test or a later part may put others in.
class CSchematicViewportHooks {
public:
    virtual ~CSchematicViewportHooks() = default;
    // After the shown module changed: navigator rebuilt and scrolled, bookmark strip scrolled.
    virtual void OnModuleOpened(class CSchematicViewport& viewport);
    // A follow mode selected its component.
    virtual bool SelectFollowed(CSchematicViewport& viewport);
    // The navigator entry after the shown module's (the module last visited below it).
    virtual CSchematicItem GetNavigatorNext(CSchematicViewport& viewport);
    // The list clean-up of removed items (bookmarks, navigator).
    virtual void OnItemsRemoved(CSchematicViewport& viewport, const std::vector<CSchematicItem>& items);
    // Module pixels; empty while there is no action bar.
    virtual Gdiplus::RectF GetActionBarRect(CSchematicViewport& viewport);
    virtual bool IsWirelessFollowActive(CSchematicViewport& viewport);
    // The sync follow's current copy lies in the shown module.
    virtual bool IsSyncFollowShown(CSchematicViewport& viewport);
    // Decorations of the selection layer, view pixels: the wireless and sync badges, the action bar.
    virtual void DrawFollowBadges(CSchematicViewport& viewport, Gdiplus::Graphics* pGraphics);
    virtual void DrawActionBar(CSchematicViewport& viewport, Gdiplus::Graphics* pGraphics);
    // The module whose front panel the window's in-place editor holds; empty while none.
    virtual CSchematicItem GetOverlayItem(CSchematicViewport& viewport) { (void)viewport; return {}; }
    // Binds the in-place front-panel editor to the module and draws it.
    virtual void DrawOverlay(CSchematicViewport& viewport, Gdiplus::Graphics* pGraphics, const CSchematicItem& item)
    {
        (void)viewport, (void)pGraphics, (void)item;
    }
};

// The text of a connector's long label: after the first backslash-n pair, "New Name" when nothing.
CString LongLabelText(const CString& label);

// A module's schematic area in grid squares; the scroll clamp keeps 5 of them in view.
constexpr float kSchematicAreaSize = 1024.0f;
constexpr float kScrollClampSquares = 1019.0f;
// Connector type given to a newly placed component's first connector (Template).
constexpr int kNewComponentDefaultType = 20;

class CSchematicViewport {
public:
    explicit CSchematicViewport(ISchematicViewportWindow* pWindow);
    ~CSchematicViewport();
    CSchematicViewport(const CSchematicViewport&) = delete;
    CSchematicViewport& operator=(const CSchematicViewport&) = delete;

    // ---- binding --------------------------------------------------------------------------------
    void BindEngine(CSynth* pSynth) { m_pSynth = pSynth; }
    CSynth* GetEngine() const { return m_pSynth; }
    void SetHooks(CSchematicViewportHooks* pHooks);
    // The module whose front panel the window edits in place; empty while none.
    CSchematicItem GetOverlayItem() { return m_pHooks->GetOverlayItem(*this); }
    // The one item the view draws and hits, without links (a module's panel shown alone); empty
    // for the whole module.
    void SetSoloItem(const CSchematicItem& item) { m_solo = item; }
    const CSchematicItem& GetSoloItem() const { return m_solo; }
    // Null: label rectangles are empty.
    void SetTextMeasurer(IViewTextMeasurer* pMeasure) { m_pMeasure = pMeasure; }

    CSchematicItem GetModuleItem() const;
    float GetZoom() const;
    Gdiplus::PointF GetScrollOffset() const;
    bool OpenModule(const CSchematicItem& item, bool selectFollowed);
    bool OpenModuleOf(const CSchematicItem& item, bool select);
    std::vector<CSchematicLink> GetModuleLinks() const;

    // ---- zoom and scroll ------------------------------------------------------------------------
    void SetZoom(float z);
    // True only when the stored offset changed.
    bool SetScrollOffset(const Gdiplus::PointF& offset, bool clamp);
    bool ScrollByGrid(const Gdiplus::PointF& origin, const Gdiplus::PointF& delta);
    void ZoomTo(const Gdiplus::PointF& offset, float z);
    void ResetView();
    // Registers the viewport with the indicator and shows the zoom; the same one again does nothing.
    void SetZoomIndicator(CZoomIndicator* pIndicator);
    CZoomIndicator* GetZoomIndicator() const { return m_pZoomIndicator; }

    // ---- coordinates ----------------------------------------------------------------------------
    Gdiplus::PointF ViewToModule(const Gdiplus::PointF& p) const;
    Gdiplus::RectF ViewToModule(const Gdiplus::RectF& r) const;
    // (left, top, right, bottom) becomes (left, top, width, height) first.
    Gdiplus::RectF ViewToModule(const CRect& r) const;
    Gdiplus::PointF ModuleToView(const Gdiplus::PointF& p) const;
    Gdiplus::RectF ModuleToView(const Gdiplus::RectF& r) const;
    void SetInsertPoint(const Gdiplus::PointF& viewPoint);
    Gdiplus::PointF GetInsertPoint() const { return m_insertPoint; }
    void SetInsertPointGrid(const Gdiplus::PointF& grid) { m_insertPoint = grid; }
    // Grid units; empty without a window.
    Gdiplus::RectF GetVisibleArea() const;

    // ---- selection ------------------------------------------------------------------------------
    std::vector<CSchematicItem> GetSelection() const { return m_selection; }
    const std::vector<CSchematicItem>& Selection() const { return m_selection; }
    std::vector<CInst*> GetSelectedComponents() const;
    bool IsSelected(const CSchematicItem& item) const;
    void ClearSelection(bool closeProperties);
    void SetSelected(const CSchematicItem& item, bool on);
    bool IsDecoratingSelection() const { return m_decorateSelection != 0; }

    // ---- hit tests (module pixels) --------------------------------------------------------------
    bool ItemAt(const Gdiplus::PointF& p, CSchematicItem& item, bool ctrl = false) const;
    bool ConnectorAt(const Gdiplus::PointF& p, CSchematicItem& item, int& connector) const;
    Gdiplus::RectF GetConnectorLabelRect(const CSchematicItem& item, int connector) const;
    // The item's label under p: its name label, else (with connectors) the first connector in
    // index order whose renamable label holds p. A label counts when it has text or CTRL is held.
    static constexpr int kNoLabel = -2;
    static constexpr int kNameLabel = -1;
    int LabelAt(const CSchematicItem& item, const Gdiplus::PointF& p, bool ctrl, bool connectors) const;
    int LabelAt(const CSchematicItem& item, const Gdiplus::PointF& p, bool ctrl, bool connectors, float z) const;
    std::vector<CSchematicItem> ItemsInRect(const Gdiplus::RectF& r, bool enclose) const;
    std::vector<CSchematicLink> LinksInRect(const Gdiplus::RectF& r, int max) const;

    // ---- extents (module pixels) ----------------------------------------------------------------
    Gdiplus::RectF GetItemsExtents(const std::vector<CSchematicItem>& items, bool innerLinks, bool names,
                                   bool allLinks) const;
    Gdiplus::RectF GetSelectionBounds(bool innerLinks, bool names, bool allLinks) const;
    Gdiplus::RectF GetSelectionExtents(bool allLinks) const;
    Gdiplus::RectF GetInputLabelsRect(const CSchematicItem& item) const;
    Gdiplus::RectF GetOutputLabelsRect(const CSchematicItem& item) const;

    // ---- changes --------------------------------------------------------------------------------
    // Pixel delta; false when no position changed.
    bool MoveItemsBy(const std::vector<CSchematicItem>& items, const Gdiplus::PointF& delta);
    bool MoveSelectionBy(const Gdiplus::PointF& delta, bool refreshPanels);
    bool ResizeFirstSelected(const Gdiplus::PointF& delta);
    void RemoveItems(const std::vector<CSchematicItem>& items);
    // Each component back into its module at its stored index, last first; the first one's module
    // re-derives its connectors. Deletes nothing.
    void RestoreItems(std::vector<CSchematicItem> items);
    // Destroys the list's components, last first, and empties it.
    void DeleteItemList(std::vector<CSchematicItem>& list);
    // The navigator entries and bookmarks of removed modules go.
    void ForgetRemovedModules(const std::vector<CSchematicItem>& items);

    // ---- selection operations (ViewportSelection.cpp; module pixels) -----------------------------
    // The item under p: toggled, or (without toggle) the only one selected. False when there is none.
    bool SelectAt(const Gdiplus::PointF& p, bool toggle);
    // The items in r toggled one by one; without keep the selection is emptied first.
    void SelectInRect(const Gdiplus::RectF& r, bool enclose, bool keep);
    // The selection flashes for 150 ms (the thread waits meanwhile).
    void FlashSelection();
    bool AnySelectedModule() const;
    bool AllSelectedModules() const;
    bool AnyEditPanelClosed() const;
    bool AnyShownInParent() const;
    void TogglePanels();
    void SetKeepProperties(bool on);
    void ToggleEditPanel();
    void ToggleShowInParent();
    // The plug-in export of the one selected module that qualifies.
    void CreatePlugin();

    // ---- action bar (ViewportSelection.cpp) -----------------------------------------------------
    // The codes offered for the selection, in code order.
    std::vector<int> GetActions() const;
    // -1 outside the list.
    int GetActionAt(int index) const;
    bool IsActionOffered(int code) const;
    // Under the anchor (module pixels); null: the selection's bounds with its inner links.
    Gdiplus::RectF GetActionBarRect(const Gdiplus::RectF* pAnchor = nullptr) const;
    Gdiplus::RectF GetActionButtonRect(int index, const Gdiplus::RectF* pAnchor = nullptr) const;
    // The position of the button under p (module pixels), -1 for none.
    int ActionButtonAt(const Gdiplus::PointF& p) const;
    // "" and 0 for an unknown code.
    static CString GetActionName(int code);
    static int GetActionCommand(int code);
    // The code of a command number (the item menu's), -1 for none.
    static int FindActionByCommand(UINT command);
    // Anchor in view pixels; null: the selection's.
    void DrawActionBar(Gdiplus::Graphics* pGraphics, const Gdiplus::RectF* pAnchor = nullptr);
    void DrawActionIcon(Gdiplus::Graphics* pGraphics, int code, const Gdiplus::RectF& rect, bool hovered);

    // ---- navigator and bookmarks (ViewportNavigator.cpp) --------------------------------------------
    // The chain from the root to the shown module, kept as forward history while the shown module has
    // an entry. Nothing in the runtime modes.
    void RebuildNavigator(bool scrollToShown, bool smooth);
    // The module's entry and every entry after it go.
    void TrimNavigatorAt(const CSchematicItem& module);
    // relative: index counts from the shown module's entry. Empty outside the list.
    CSchematicItem GetNavigatorModule(int index, bool relative) const;
    CGONavigatorItemList& GetNavigator() { return *m_pNavigator; }
    CGOBookmarkItemList& GetBookmarks() { return *m_pBookmarks; }
    // "F" and the bookmark number + 1; "" without a bookmark.
    CString GetBookmarkLabel(const CSchematicItem& module) const;
    // False for anything but a module, and when the module has that number already.
    bool SetBookmark(const CSchematicItem& module, int number);
    // The bookmark of the shown module goes back to where the last jump came from.
    bool JumpToBookmark(int number);
    // The bookmarks of the module and of every module inside it.
    void RemoveBookmarksOf(const CSchematicItem& module);

    // ---- following (ViewportFollow.cpp) ------------------------------------------------------------
    // Sync following with one synchronised module selected and no item, else stepping through the
    // edit components in keyboard order.
    void NextItem(const CSchematicItem& item);
    void PreviousItem(const CSchematicItem& item);
    void FollowWirelessNext(const CSchematicItem& item);
    void FollowWirelessPrevious(const CSchematicItem& item);
    // Selects the followed component when it lies in the shown module.
    bool SelectFollowed();
    void StopWirelessFollow();
    void StopSyncFollow();
    bool IsWirelessFollowing() const;
    // The sync follow's current copy lies in the shown module.
    bool IsSyncFollowShown() const;
    // -1 when not following; else the 1-based place of the shown partner (below 1: the start), with
    // the partner count and whether the start receives.
    int GetWirelessPosition(int& count, bool& receiving) const;
    // The modules under root synchronised with item, in tree order, not searching inside them.
    void CollectSyncedModules(const CSchematicItem& root, const CSchematicItem& item, std::vector<CSchematicItem>& out,
                              bool includeSelf) const;
    // Any component after (before) the given one in the shown module's keyboard order, wrapping;
    // empty when that is the same one.
    CSchematicItem GetNextByPosition(const CSchematicItem& item) const;
    CSchematicItem GetPreviousByPosition(const CSchematicItem& item) const;
    // "%d OF %d" of the sync follow; "SOURCE" or "%d OF %d" of the wireless follow.
    CString GetSyncCaption() const;
    CString GetWirelessCaption() const;
    // View pixels.
    void DrawSyncBadge(Gdiplus::Graphics* pGraphics);
    void DrawWirelessBadge(Gdiplus::Graphics* pGraphics);

    // ---- placing (ViewportPlacing.cpp; positions in module pixels of the parent) ------------------
    // -1 allowed without limit, 1 allowed (a limited kind not there yet), 0 not allowed, in the
    // shown module.
    int CanPlaceType(int typeId) const;
    bool IsTypePlaceable(int typeId) const;
    // In parent, else in the shown module; empty on failure.
    CSchematicItem CreateComponent(const Gdiplus::PointF& p, int typeId, const CSchematicItem& parent = {});
    // CanPlaceType of the entry's type id (0 for module entries, which are always allowed).
    int CanPlaceToolboxItem(const CGOToolboxItem* pItem) const;
    int GetInsertAllowance(const CGOToolboxItem* pItem) const { return CanPlaceToolboxItem(pItem); }
    // The module file's module, at least two grid squares in from the left.
    CSchematicItem CreateFromModuleFile(const Gdiplus::PointF& p, CModule* pEntry, const CSchematicItem& parent = {});
    // A module entry through CreateFromModuleFile, any other by its type id.
    CSchematicItem CreateFromToolboxItem(const Gdiplus::PointF& p, const CGOToolboxItem* pItem,
                                         const CSchematicItem& parent = {});
    // Wraps the items into a new module beside them, rewiring their outside links through new module
    // inputs and outputs; empties items. The wrapped items stay where they are.
    CSchematicItem MakeModule(std::vector<CSchematicItem>& items);

    // ---- link candidates (LinkCandidates.cpp; module pixels, proximity in grid squares; a held
    // SHIFT key allows every pair of types) ------------------------------------------------------
    // An output at p1, an input at p2, not yet linked unless allowDuplicate, of compatible types.
    bool CanLink(const Gdiplus::PointF& p1, const Gdiplus::PointF& p2, bool allowDuplicate) const;
    // A link of the shown module over the item that the item could be put into: the link and the two
    // candidates that replace it. False when there is none.
    bool FindLinkToSplit(const CSchematicItem& item, CLink*& pLink, std::vector<CSchematicLinkEnds>& pair) const;
    CSchematicLinkEnds FindAutoLinkInput(const CSchematicItem& item, float proximity) const;
    CSchematicLinkEnds FindAutoLinkOutput(const CSchematicItem& item, float proximity) const;
    // The output one first.
    std::vector<CSchematicLinkEnds> FindAutoLinks(const CSchematicItem& item, float proximity) const;
    // The first free output of from and free input of to, passing over those taken already.
    bool FindFirstLinkable(const CSchematicItem& from, const CSchematicItem& to,
                           const std::vector<CSchematicLinkEnds>& taken, CSchematicLinkEnds& found) const;
    // The selection chained left to right.
    std::vector<CSchematicLinkEnds> BuildLinkSelected() const;
    // Every link at any of the items, each once, in item order.
    std::vector<CLink*> CollectLinks(const std::vector<CSchematicItem>& items) const;
    // What a dragged item would be linked with: the two links replacing a link it covers (that link
    // in pUnlink), else its automatic links (pUnlink null).
    std::vector<CSchematicLinkEnds> ProposeAutoLinks(const CSchematicItem& item, float proximity, CLink*& pUnlink) const;

    // ---- drawing (rectangles in view pixels) -----------------------------------------------------
    // Background and grid; in the runtime modes the engine's background colour only.
    void DrawBackground(Gdiplus::Graphics* pGraphics, const Gdiplus::RectF& r, const Gdiplus::PointF& offset);
    // Background and the shown module's contents: the window's base layer.
    void DrawView(Gdiplus::Graphics* pGraphics, const Gdiplus::RectF& r, bool emphasis);
    void DrawViewWithSelection(Gdiplus::Graphics* pGraphics, const Gdiplus::RectF& r, bool showLabels);
    // Background, the one item and the selection layer.
    void DrawItemArea(Gdiplus::Graphics* pGraphics, const Gdiplus::RectF& r, const CSchematicItem& item);
    // The whole module from offset (0, 0), for the pan overview.
    void DrawOverview(Gdiplus::Graphics* pGraphics, const Gdiplus::RectF& r);
    void DrawSelection(Gdiplus::Graphics* pGraphics, const Gdiplus::RectF& r, bool dragging, bool grayOut,
                       bool showLabels, bool emphasis);
    // Components the base layer leaves out (the dragged ones, drawn by the selection layer).
    void SetBaseSkipped(std::vector<CInst*> skipped) { m_baseSkipped = std::move(skipped); }
    // A link the base layer leaves out (the carried or bent one, drawn by the gesture's feedback).
    void SetBaseSkippedLink(CLink* pLink) { m_baseSkippedLinks.assign(pLink ? 1 : 0, pLink); }
    // Just these components at the scroll offset, no background.
    void DrawItems(Gdiplus::Graphics* pGraphics, const std::vector<CSchematicItem>& items, bool emphasis);
    // The cached grid tile (null before the first grid) and the size of the painted pattern.
    Gdiplus::Bitmap* GetGridTile() const { return m_pGridTile; }
    int GetGridTileSize() const { return m_gridTileSize; }

    // ---- panels and the zoom indicator ----------------------------------------------------------
    // Nothing while no panel is attached.
    void RefreshPanels(bool shownOnly, bool relayout);
    void EnablePanelRedraw();
    void DisablePanelRedraw();
    // The panels that show the strips (not owned; null detaches).
    void SetNavigatorPanel(CItemListPanel* pPanel);
    void SetBookmarkPanel(CItemListPanel* pPanel);
    CItemListPanel* GetNavigatorPanel() const { return m_pNavigatorPanel; }
    CItemListPanel* GetBookmarkPanel() const { return m_pBookmarkPanel; }
    void ShowZoomInIndicator();

    // ---- fields of the placing code -------------------------------------------------------------
    const CString& GetNewComponentName() const { return m_newComponentName; }
    void SetNewComponentName(const CString& name) { m_newComponentName = name; }
    int GetNewComponentType() const { return m_newComponentType; }
    void SetNewComponentType(int type) { m_newComponentType = type; }

private:
    CInstCustom* ShownModule() const;
    // Visits the candidates of the hit tests until visit answers true: the selection last selected
    // first, then the components on top first.
    template <class Visit> bool VisitHitCandidates(Visit visit) const;
    bool IsOnConnectorLabel(const CSchematicItem& item, int connector, const Gdiplus::PointF& p, bool ctrl) const;
    Gdiplus::RectF LabelsRect(const CSchematicItem& item, bool inputs) const;
    void DrawGrid(Gdiplus::Graphics* pGraphics, const Gdiplus::RectF& r, const Gdiplus::PointF& offset);
    void DrawContents(Gdiplus::Graphics* pGraphics, const Gdiplus::RectF* pViewClip, int flags,
                      const std::vector<CInst*>& listed, const std::vector<CInst*>& skipped = {},
                      const std::vector<CLink*>& skippedLinks = {});
    void DrawSelectedItem(Gdiplus::Graphics* pGraphics, const CSchematicItem& item, const Gdiplus::RectF& r,
                          bool dragging, bool grayOut);
    void DrawItemFrame(Gdiplus::Graphics* pGraphics, const CSchematicItem& item, bool dragging);
    void DrawResizeCorner(Gdiplus::Graphics* pGraphics, const CSchematicItem& item);
    void DrawSyncCount(Gdiplus::Graphics* pGraphics, const CSchematicItem& item);
    void DrawSelectionArea(Gdiplus::Graphics* pGraphics);
    void DrawLongLabels(Gdiplus::Graphics* pGraphics, const CSchematicItem& item);
    void Step(const CSchematicItem& item, bool forward);
    void FollowSync(bool forward);
    void FollowWireless(const CSchematicItem& item, bool reverse);
    // The view and both panels.
    void RedrawAll();
    // One item selected that has no link to itself and no drag runs: its bottom-left corner is square.
    bool SquareCornerFor(bool dragging) const;

    ISchematicViewportWindow* m_pWindow;
    std::vector<CSchematicItem> m_selection;
    CSynth* m_pSynth = nullptr;
    Gdiplus::PointF m_insertPoint{6.0f, 6.0f};
    CString m_newComponentName;
    int m_newComponentType = kNewComponentDefaultType;
    CZoomIndicator* m_pZoomIndicator = nullptr;
    BYTE m_decorateSelection = 1;
    float m_gridTileZoom = 0.0f;
    int m_gridTileSize = 40;
    Gdiplus::Bitmap* m_pGridTile = nullptr;
    DWORD m_gridTileMajor = 0xFF000000u;
    DWORD m_gridTileMinor = 0xFF000000u;
    CItemListPanel* m_pNavigatorPanel = nullptr;
    CItemListPanel* m_pBookmarkPanel = nullptr;
    CSchematicItem m_bookmarkReturn;
    std::unique_ptr<CGONavigatorItemList> m_pNavigator;
    std::unique_ptr<CGOBookmarkItemList> m_pBookmarks;
    CSchematicViewportHooks m_defaultHooks;
    CSchematicViewportHooks* m_pHooks = &m_defaultHooks;
    IViewTextMeasurer* m_pMeasure = nullptr;
    std::vector<CInst*> m_baseSkipped;
    std::vector<CLink*> m_baseSkippedLinks;
    CSchematicItem m_solo;
};
