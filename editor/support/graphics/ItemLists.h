#pragma once
// The navigator and bookmark strips of the schematic editor: horizontal lists of captioned module
// thumbnails, in the panel's pixels (the zoom and origin given to Draw are passed on but not used
// for placement). Thumbnails are rendered once and held until their size changes or they are
// released. User-interface thread; editor run mode only.

#include <memory>
#include <vector>

#include "editor/SchematicItem.h"
#include "editor/support/GraphicsObj.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/mfc/CString.h"

class CSchematicViewport;
class CGOViewportItemBookmarkBtn;
class CInst;
class CInstCustom;

// String ids of the strips' own texts.
constexpr UINT kRootModuleCaptionId = 11232;
constexpr UINT kEmptyModuleShortTextId = 11233;
constexpr UINT kEmptyModuleLongTextId = 11234;

// One module of a strip.
class CGOViewportItem : public CGraphicsObj {
public:
    static constexpr int kKind = 902;
    // Colour parts.
    enum Part : int { kThumbnail = 0, kBorder = 1, kCaption = 2, kOutsideView = 3, kViewRect = 4 };

    CGOViewportItem(CSchematicViewport* pViewport, CInstCustom* pModule);
    ~CGOViewportItem() override;

    int GetKind() const override { return kKind; }
    bool SetRect(const Gdiplus::RectF& rect) override;
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
    CGraphicsObj* HitTest(const Gdiplus::PointF& point) override;

    // Made on the first call, of the strip's own kind.
    virtual CGOViewportItemBookmarkBtn* GetBookmarkButton() = 0;
    // The viewport's label of this module's bookmark ("F1" ...); empty without one.
    CString GetBookmarkLabel() const;
    virtual bool SetHover(bool bHover);
    virtual bool IsHover() const { return m_hover; }
    virtual Gdiplus::ARGB GetColour(int part) const = 0;
    // 82 with links drawn on top, else 18.
    virtual int GetDrawFlags() const;

    CInstCustom* GetModule() const { return m_pModule; }
    // The module's label; for the root module the root caption; empty without a module.
    CString GetCaption() const;
    // (X + 5, Y + 15, W - 10, H - 23).
    Gdiplus::RectF GetThumbnailRect() const;
    // Pixels per grid unit at which the module fits w x h, never above a 55 x 39 area's scale.
    float GetThumbnailScale(float w, float h) const;
    // Where a component of this item's module lies in the thumbnail, grown by margin grid units;
    // empty for any other component.
    Gdiplus::RectF GetComponentRect(CInst* pInst, float margin) const;
    // The viewport's visible area in the thumbnail.
    Gdiplus::RectF GetViewAreaRect() const;
    void ReleaseThumbnail() { m_pThumbnail.reset(); }
    // The item's module is the module its engine shows.
    bool IsCurrent() const;
    // The held thumbnail, or null.
    Gdiplus::Bitmap* GetThumbnail() const { return m_pThumbnail.get(); }
    // How many times a thumbnail was rendered.
    int GetRenderCount() const { return m_renders; }

protected:
    // The index into a four-key run: hover 1, current 2.
    int GetStateIndex() const { return (m_hover ? 1 : 0) + (IsCurrent() ? 2 : 0); }

    std::unique_ptr<CGOViewportItemBookmarkBtn> m_pBookmarkButton;

private:
    void RenderThumbnail(Gdiplus::Bitmap* pBitmap, const Gdiplus::RectF& t) const;
    void DrawViewArea(Gdiplus::Graphics* pGraphics, const Gdiplus::RectF& t) const;

    CSchematicViewport* m_pViewport;
    CInstCustom* m_pModule;
    std::unique_ptr<Gdiplus::Bitmap> m_pThumbnail;
    bool m_hover = false;
    int m_renders = 0;
};

class CGOBookmarkItem : public CGOViewportItem {
public:
    using CGOViewportItem::CGOViewportItem;
    Gdiplus::ARGB GetColour(int part) const override;
    CGOViewportItemBookmarkBtn* GetBookmarkButton() override;
    // The bookmark's number, shown as "F" and number + 1; -1 until set.
    int m_number = -1;
};

class CGONavigatorItem : public CGOViewportItem {
public:
    using CGOViewportItem::CGOViewportItem;
    Gdiplus::ARGB GetColour(int part) const override;
    CGOViewportItemBookmarkBtn* GetBookmarkButton() override;
};

// A strip of items, left to right, scrolled by a non-positive pixel offset.
class CGOViewportItemList : public CGraphicsObj {
public:
    static constexpr int kKind = 903;

    explicit CGOViewportItemList(CSchematicViewport* pViewport);
    ~CGOViewportItemList() override;

    int GetKind() const override { return kKind; }
    // False, and no layout, when the rectangle did not change.
    bool SetRect(const Gdiplus::RectF& rect) override;
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
    CGraphicsObj* HitTest(const Gdiplus::PointF& point) override;
    virtual Gdiplus::ARGB GetColour(int part) const = 0;

    // Takes the item; the list lays it out at the next layout.
    void AddItem(CGOViewportItem* pItem);
    const std::vector<CGOViewportItem*>& GetItems() const { return m_items; }
    void DeleteAllItems();
    // Deletes the item at the position; nothing outside the list.
    void DeleteItem(size_t at);
    // Hands the item at the position to the caller; null outside the list.
    CGOViewportItem* TakeItem(size_t at);
    // -1 when no item shows the module.
    int FindIndexOfModule(const CInstCustom* pModule) const;
    // -1 when no item is current.
    int GetSelectedIndex() const;
    // 0, or how far left the strip can scroll (negative).
    float GetMinScrollOffset() const;
    float GetScrollOffset() const { return m_scrollOffset; }
    bool SetScrollOffset(float offset);
    void ReleaseThumbnails(bool bCurrentOnly);
    // Items h x 1.33 wide side by side from scroll offset + 3; updates the visible indices.
    void Layout();
    int GetFirstVisible() const { return m_firstVisible; }
    int GetLastVisible() const { return m_lastVisible; }

protected:
    // The visible indices limited to the items; first is -1 when nothing is drawn.
    void GetDrawnRange(int& first, int& last) const;
    CSchematicViewport* GetViewport() const { return m_pViewport; }

private:
    CSchematicViewport* m_pViewport;
    std::vector<CGOViewportItem*> m_items;
    float m_scrollOffset = 0;
    int m_firstVisible = -1;
    int m_lastVisible = -1;
};

class CGOBookmarkItemList : public CGOViewportItemList {
public:
    using CGOViewportItemList::CGOViewportItemList;
    Gdiplus::ARGB GetColour(int part) const override;
    // The bookmark item of the handle's module; null for other handles or when none shows it.
    CGOBookmarkItem* FindItemForModule(const CSchematicItem& item) const;
    CGOBookmarkItem* FindItemByNumber(int number) const;

    // Where a jump to a bookmark came from, so that the same key returns there.
    CSchematicItem m_returnItem;
};

class CGONavigatorItemList : public CGOViewportItemList {
public:
    // Colour parts of the markers.
    enum Part : int {
        kParentBackground = 20,
        kParentBorder = 21,
        kParentArrow = 22,
        kWirelessCurrent = 23,
        kWirelessLink = 24,
        kWirelessOther = 25,
    };

    using CGOViewportItemList::CGOViewportItemList;
    Gdiplus::ARGB GetColour(int part) const override;
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;

private:
    void DrawParentMarkers(Gdiplus::Graphics* pGraphics) const;
    void DrawWirelessMarkers(Gdiplus::Graphics* pGraphics) const;
};

// A circle at the rectangle's centre rounded to whole pixels (halves away from zero), as wide as the
// rectangle's larger side.
Gdiplus::RectF MarkerCircle(const Gdiplus::RectF& rect);
