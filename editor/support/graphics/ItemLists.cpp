#include "editor/support/graphics/ItemLists.h"

#include <algorithm>
#include <cmath>

#include "components/gui/DrawingFunctions.h"
#include "components/gui/DrawingScopes.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "editor/SchematicViewport.h"
#include "editor/support/Styles.h"
#include "editor/support/styles/StyleFonts.h"
#include "editor/support/toolbox/BookmarkButtons.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Pens.h"
#include "platform/win32/Resources.h"
#include "plugin/AppSettings.h"

using Gdiplus::ARGB;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

const StringResourceEntry kStripTexts[] = {
    {kRootModuleCaptionId, "Schematic"},
    {kEmptyModuleShortTextId, "Empty"},
    {kEmptyModuleLongTextId, "Empty module"},
};
const ResourceRegistrar g_stripTexts(kStripTexts);

// Sizes below this count as none.
constexpr float kTiny = 1.0f / 8388608.0f;   // 2^-23
// Style font of captions and thumbnail texts.
constexpr unsigned kStripFont = 30;
// Draw flags of a thumbnail, with and without links on top.
constexpr int kDrawFlagsLinksOnTop = 82;
constexpr int kDrawFlags = 18;

ARGB UiColour(int id) { return GetUiStyle(id).m_color; }

bool HasArea(const RectF& r) { return r.Width > kTiny && r.Height > kTiny; }

// Fills the circle in fill and strokes it with a 1-pixel pen in border.
void DrawMarker(Gdiplus::Graphics* pGraphics, const RectF& circle, ARGB fill, ARGB border)
{
    const Gdiplus::SolidBrush brush{Gdiplus::Color(fill)};
    pGraphics->FillEllipse(&brush, circle);
    const Gdiplus::Pen pen(Gdiplus::Color(border), 1);
    pGraphics->DrawEllipse(&pen, circle);
}

} // namespace

RectF MarkerCircle(const RectF& r)
{
    const float cx = std::round(r.X + r.Width / 2), cy = std::round(r.Y + r.Height / 2);
    const float d = std::max(r.Width, r.Height);
    return {cx - d / 2, cy - d / 2, d, d};
}

// ---- items ----------------------------------------------------------------------------------------

CGOViewportItem::CGOViewportItem(CSchematicViewport* pViewport, CInstCustom* pModule)
    : m_pViewport(pViewport), m_pModule(pModule)
{
}

CGOViewportItem::~CGOViewportItem() = default;

bool CGOViewportItem::SetRect(const RectF& rect)
{
    if (!CGraphicsObj::SetRect(rect))
        return false;
    if (CGOViewportItemBookmarkBtn* pButton = GetBookmarkButton()) {
        // Bottom-right of the thumbnail, 5 pixels in.
        const RectF t = GetThumbnailRect();
        const Gdiplus::SizeF size = pButton->GetPreferredButtonSize();
        const RectF box(t.X + t.Width - size.Width - 5, t.Y + t.Height - size.Height - 5, size.Width, size.Height);
        pButton->SetRect(box);
    }
    return true;
}

CGraphicsObj* CGOViewportItem::HitTest(const PointF& point)
{
    if (!IsVisible() || !m_rect.Contains(point))
        return nullptr;
    if (CGraphicsObj* pButton = GetBookmarkButton())
        if (CGraphicsObj* pHit = pButton->HitTest(point))
            return pHit;
    return this;
}

bool CGOViewportItem::SetHover(bool bHover)
{
    if (m_hover == bHover)
        return false;
    m_hover = bHover;
    return true;
}

int CGOViewportItem::GetDrawFlags() const
{
    return GetAppSettings().m_bLinksOnTop ? kDrawFlagsLinksOnTop : kDrawFlags;
}

bool CGOViewportItem::IsCurrent() const
{
    return m_pModule && m_pModule->GetSynth() && m_pModule->GetSynth()->m_pShownModule == m_pModule;
}

CString CGOViewportItem::GetCaption() const
{
    if (!m_pModule)
        return CString();
    if (!m_pModule->GetParent())
        return LoadResString(kRootModuleCaptionId);
    return m_pModule->GetLabel();
}

RectF CGOViewportItem::GetThumbnailRect() const
{
    return {m_rect.X + 5, m_rect.Y + 15, m_rect.Width - 10, m_rect.Height - 23};
}

float CGOViewportItem::GetThumbnailScale(float w, float h) const
{
    const PointF extent = m_pModule ? m_pModule->GetModuleContents().GetExtent() : PointF();
    const float s = std::min(w / std::max(extent.X + 5, 55.0f), h / std::max(extent.Y + 5, 39.0f));
    return std::max(s, 0.00001f);
}

RectF CGOViewportItem::GetComponentRect(CInst* pInst, float m) const
{
    if (!pInst || !m_pModule || pInst->GetParent() != m_pModule)
        return RectF(0, 0, 0, 0);
    const RectF b = pInst->GetBodyRect(1);
    if (!HasArea(b))
        return RectF(0, 0, 0, 0);
    const RectF t = GetThumbnailRect();
    const float s = GetThumbnailScale(t.Width, t.Height);
    return {t.X + (b.X - m) * s, t.Y + (b.Y - m) * s, (b.Width + 2 * m) * s, (b.Height + 2 * m) * s};
}

RectF CGOViewportItem::GetViewAreaRect() const
{
    if (!m_pViewport)
        return RectF(0, 0, 0, 0);
    const RectF t = GetThumbnailRect();
    const float s = GetThumbnailScale(t.Width, t.Height);
    const RectF v = m_pViewport->GetVisibleArea();
    return {t.X + v.X * s, t.Y + v.Y * s, v.Width * s, v.Height * s};
}

void CGOViewportItem::RenderThumbnail(Gdiplus::Bitmap* pBitmap, const RectF& t) const
{
    Gdiplus::Graphics graphics(pBitmap);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    if (m_pModule && !m_pModule->GetContents().empty()) {
        m_pModule->DrawContents(&graphics, PointF(0, 0), GetThumbnailScale(t.Width, t.Height), nullptr,
                                GetDrawFlags(), {}, {});
        return;
    }
    if (t.Height < 12 || t.Width < 55)
        return;
    const CString text = LoadResString(t.Width >= 110 ? kEmptyModuleLongTextId : kEmptyModuleShortTextId);
    std::unique_ptr<Gdiplus::Font> pFont(CreateStyleFont(kStripFont, 11));
    DrawStringInRect(&graphics, RectF(0, 0, t.Width, t.Height), text, pFont.get(), Gdiplus::Color(0xFF808080), 1, 1,
                     true);
}

void CGOViewportItem::DrawViewArea(Gdiplus::Graphics* pGraphics, const RectF& t) const
{
    const RectF v = GetViewAreaRect();
    CClipScope inThumbnail(pGraphics, t, Gdiplus::CombineModeIntersect);
    {
        CClipScope outsideView(pGraphics, RectF(v.X - 1, v.Y - 1, v.Width + 2, v.Height + 2),
                               Gdiplus::CombineModeExclude);
        const Gdiplus::SolidBrush brush{Gdiplus::Color(GetColour(kOutsideView))};
        pGraphics->FillRectangle(&brush, t);
    }
    Gdiplus::Pen pen(Gdiplus::Color(GetColour(kViewRect)), 1);
    pen.SetAlignment(Gdiplus::PenAlignmentInset);
    pGraphics->DrawRectangle(&pen, v);
}

void CGOViewportItem::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    if (!pGraphics)
        return;
    const RectF t = GetThumbnailRect();
    const Gdiplus::SolidBrush background{Gdiplus::Color(GetColour(kThumbnail))};
    pGraphics->FillRectangle(&background, t);

    const int w = static_cast<int>(t.Width), h = static_cast<int>(t.Height);
    if (m_pThumbnail && (static_cast<int>(m_pThumbnail->GetWidth()) != w || static_cast<int>(m_pThumbnail->GetHeight()) != h))
        m_pThumbnail.reset();
    if (!m_pThumbnail && w > 0 && h > 0) {
        auto pBitmap = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppPARGB);
        if (pBitmap->GetLastStatus() == Gdiplus::Ok) {
            RenderThumbnail(pBitmap.get(), t);
            ++m_renders;
            m_pThumbnail = std::move(pBitmap);
        }
    }
    if (m_pThumbnail)
        pGraphics->DrawImage(m_pThumbnail.get(), t.X, t.Y);

    const CString caption = GetCaption();
    if (!caption.IsEmpty()) {
        CAntiAliasScope smooth(pGraphics, true);
        std::unique_ptr<Gdiplus::Font> pFont(CreateStyleFont(kStripFont, 9));
        DrawStringInRect(pGraphics, RectF(m_rect.X + 5, m_rect.Y, m_rect.Width - 10, 15), caption, pFont.get(),
                         Gdiplus::Color(GetColour(kCaption)), 1, 2, true);
    }
    if (CGraphicsObj* pButton = GetBookmarkButton())
        if (pButton->IsVisible())
            pButton->Draw(pGraphics, z, origin);
    if (IsCurrent())
        DrawViewArea(pGraphics, t);
    const Gdiplus::Pen border(Gdiplus::Color(GetColour(kBorder)), 1);
    pGraphics->DrawRectangle(&border, t);
}

namespace {

// The first key of each four-key run (background, border, caption) and the two view-area keys.
struct CItemColourIds {
    int background, border, caption, outsideView, viewRect;
};

ARGB ItemColour(const CItemColourIds& ids, int part, int i)
{
    switch (part) {
    case CGOViewportItem::kBorder: return UiColour(ids.border + i);
    case CGOViewportItem::kCaption: return UiColour(ids.caption + i);
    case CGOViewportItem::kOutsideView: return UiColour(ids.outsideView);
    case CGOViewportItem::kViewRect: return UiColour(ids.viewRect);
    default: return UiColour(ids.background + i);
    }
}

} // namespace

CString CGOViewportItem::GetBookmarkLabel() const
{
    if (!m_pViewport || !m_pModule)
        return CString();
    return m_pViewport->GetBookmarkLabel(CSchematicItem(m_pModule));
}

CGOViewportItemBookmarkBtn* CGOBookmarkItem::GetBookmarkButton()
{
    if (!m_pBookmarkButton)
        m_pBookmarkButton = std::make_unique<CGOBookmarkItemBookmarkBtn>(this);
    return m_pBookmarkButton.get();
}

CGOViewportItemBookmarkBtn* CGONavigatorItem::GetBookmarkButton()
{
    if (!m_pBookmarkButton)
        m_pBookmarkButton = std::make_unique<CGONavigatorItemBookmarkBtn>(this);
    return m_pBookmarkButton.get();
}

ARGB CGOBookmarkItem::GetColour(int part) const
{
    static constexpr CItemColourIds kIds{UiStyle::ColorBookmarkItemBackground, UiStyle::ColorBookmarkItemBorder,
                                         UiStyle::ColorBookmarkItemCaption, UiStyle::ColorBookmarkViewAreaBackground,
                                         UiStyle::ColorBookmarkViewAreaBorder};
    return ItemColour(kIds, part, GetStateIndex());
}

ARGB CGONavigatorItem::GetColour(int part) const
{
    static constexpr CItemColourIds kIds{UiStyle::ColorNavigatorItemBackground, UiStyle::ColorNavigatorItemBorder,
                                         UiStyle::ColorNavigatorItemCaption,
                                         UiStyle::ColorNavigatorViewAreaBackground,
                                         UiStyle::ColorNavigatorViewAreaBorder};
    return ItemColour(kIds, part, GetStateIndex());
}

// ---- lists ----------------------------------------------------------------------------------------

CGOViewportItemList::CGOViewportItemList(CSchematicViewport* pViewport) : m_pViewport(pViewport)
{
    m_items.reserve(32);
    m_rect = RectF(0, 0, 0, 0);
}

CGOViewportItemList::~CGOViewportItemList() { DeleteAllItems(); }

void CGOViewportItemList::AddItem(CGOViewportItem* pItem)
{
    if (pItem)
        m_items.push_back(pItem);
}

void CGOViewportItemList::DeleteItem(size_t at) { delete TakeItem(at); }

CGOViewportItem* CGOViewportItemList::TakeItem(size_t at)
{
    if (at >= m_items.size())
        return nullptr;
    CGOViewportItem* pItem = m_items[at];
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(at));
    return pItem;
}

int CGOViewportItemList::FindIndexOfModule(const CInstCustom* pModule) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (pModule && m_items[i]->GetModule() == pModule)
            return static_cast<int>(i);
    return -1;
}

void CGOViewportItemList::DeleteAllItems()
{
    for (CGOViewportItem* pItem : m_items)
        delete pItem;
    m_items.clear();
    m_firstVisible = m_lastVisible = -1;
}

bool CGOViewportItemList::SetRect(const RectF& rect)
{
    if (!CGraphicsObj::SetRect(rect))
        return false;
    Layout();
    return true;
}

void CGOViewportItemList::Layout()
{
    const float w = std::trunc(m_rect.Height * 1.33f);
    float x = std::trunc(m_scrollOffset) + 3;
    m_firstVisible = m_lastVisible = -1;
    for (size_t i = 0; i < m_items.size(); ++i) {
        m_items[i]->SetRect(RectF(x, 0, w, m_rect.Height));
        if (m_firstVisible == -1 && m_rect.X < x + w)
            m_firstVisible = static_cast<int>(i);
        if (m_rect.X + m_rect.Width > x)
            m_lastVisible = static_cast<int>(i);
        x += w;
    }
}

int CGOViewportItemList::GetSelectedIndex() const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->IsCurrent())
            return static_cast<int>(i);
    return -1;
}

float CGOViewportItemList::GetMinScrollOffset() const
{
    if (m_items.empty())
        return 0;
    const RectF first = m_items.front()->GetRect(), last = m_items.back()->GetRect();
    const float c = m_rect.Width - (last.X + last.Width - first.X + 3 + 3);
    return c < 0 ? c : 0;
}

bool CGOViewportItemList::SetScrollOffset(float offset)
{
    if (offset == m_scrollOffset)
        return false;
    m_scrollOffset = offset;
    Layout();
    return true;
}

void CGOViewportItemList::ReleaseThumbnails(bool bCurrentOnly)
{
    for (CGOViewportItem* pItem : m_items)
        if (!bCurrentOnly || pItem->IsCurrent())
            pItem->ReleaseThumbnail();
}

CGraphicsObj* CGOViewportItemList::HitTest(const PointF& point)
{
    if (!IsVisible() || !m_rect.Contains(point))
        return nullptr;
    for (CGOViewportItem* pItem : m_items)
        if (CGraphicsObj* pHit = pItem->HitTest(point))
            return pHit;
    return this;
}

void CGOViewportItemList::GetDrawnRange(int& first, int& last) const
{
    const int count = static_cast<int>(m_items.size());
    first = std::max(std::min(m_firstVisible, count - 1), -1);
    last = std::max(std::min(m_lastVisible, count - 1), -1);
}

void CGOViewportItemList::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    if (!pGraphics)
        return;
    const Gdiplus::SolidBrush background{Gdiplus::Color(GetColour(0))};
    pGraphics->FillRectangle(&background, m_rect);
    int first, last;
    GetDrawnRange(first, last);
    if (first < 0)
        return;
    for (int i = first; i <= last; ++i)
        if (m_items[static_cast<size_t>(i)]->IsVisible())
            m_items[static_cast<size_t>(i)]->Draw(pGraphics, z, origin);
}

ARGB CGOBookmarkItemList::GetColour(int) const { return UiColour(UiStyle::ColorBookmarkBackground); }

CGOBookmarkItem* CGOBookmarkItemList::FindItemForModule(const CSchematicItem& item) const
{
    if (item.IsEmpty() || !item.IsModule())
        return nullptr;
    for (CGOViewportItem* pItem : GetItems())
        if (static_cast<CInst*>(pItem->GetModule()) == item.GetInst())
            return static_cast<CGOBookmarkItem*>(pItem);
    return nullptr;
}

CGOBookmarkItem* CGOBookmarkItemList::FindItemByNumber(int number) const
{
    for (CGOViewportItem* pItem : GetItems()) {
        auto* pBookmark = static_cast<CGOBookmarkItem*>(pItem);
        if (pBookmark->m_number == number)
            return pBookmark;
    }
    return nullptr;
}

ARGB CGONavigatorItemList::GetColour(int part) const
{
    switch (part) {
    case kParentBackground: return UiColour(UiStyle::ColorNavigatorParentBackground);
    case kParentBorder: return UiColour(UiStyle::ColorNavigatorParentBorder);
    case kParentArrow: return UiColour(UiStyle::ColorNavigatorParentArrow);
    case kWirelessCurrent: return UiColour(UiStyle::ColorNavigatorWirelessCurrent);
    case kWirelessOther: return UiColour(UiStyle::ColorNavigatorWirelessOther);
    case kWirelessLink:
    case 26:
    case 27: return UiColour(UiStyle::ColorNavigatorWirelessLink);
    default: return UiColour(UiStyle::ColorNavigatorBackground);
    }
}

void CGONavigatorItemList::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    CGOViewportItemList::Draw(pGraphics, z, origin);
    if (!pGraphics)
        return;
    DrawParentMarkers(pGraphics);
    DrawWirelessMarkers(pGraphics);
}

void CGONavigatorItemList::DrawParentMarkers(Gdiplus::Graphics* pGraphics) const
{
    int first, last;
    GetDrawnRange(first, last);
    if (first < 0)
        return;
    const std::vector<CGOViewportItem*>& items = GetItems();
    CGOViewportItem* pNext = static_cast<size_t>(last) + 1 < items.size() ? items[static_cast<size_t>(last) + 1] : nullptr;
    for (int l = last; l >= std::max(first - 1, 0); --l) {
        CGOViewportItem* pItem = items[static_cast<size_t>(l)];
        if (pNext) {
            const RectF r = pItem->GetComponentRect(pNext->GetModule(), 5);
            if (HasArea(r)) {
                const RectF circle = MarkerCircle(r);
                {
                    CAntiAliasScope smooth(pGraphics, false);
                    CClipScope clip(pGraphics, pItem->GetThumbnailRect(), Gdiplus::CombineModeIntersect);
                    DrawMarker(pGraphics, circle, GetColour(kParentBackground), GetColour(kParentBorder));
                }
                const float y = circle.Y + circle.Height / 2;
                Gdiplus::Pen arrow(Gdiplus::Color(GetColour(kParentArrow)), 1);
                const Gdiplus::AdjustableArrowCap head(3, 3);
                arrow.SetCustomEndCap(&head);
                pGraphics->DrawLine(&arrow, circle.X + circle.Width, y, pNext->GetThumbnailRect().X, y);
            }
        }
        pNext = pItem;
    }
}

void CGONavigatorItemList::DrawWirelessMarkers(Gdiplus::Graphics* pGraphics) const
{
    const std::vector<CGOViewportItem*>& items = GetItems();
    CSynth* pSynth = GetViewport() ? GetViewport()->GetEngine() : nullptr;
    if (items.empty() || !pSynth || !pSynth->m_follow.pWirelessStart || !pSynth->m_follow.pWirelessCurrent)
        return;
    CInst* const components[2] = {pSynth->m_follow.pWirelessCurrent, pSynth->m_follow.pWirelessStart};
    RectF placed[2];
    const CGOViewportItem* owners[2] = {nullptr, nullptr};
    for (size_t k = items.size(); k-- > 0;) {
        const CGOViewportItem* pItem = items[k];
        for (int c = 0; c < 2; ++c) {
            if (owners[c])
                continue;
            CInst* pInst = components[c];
            CInstCustom* pParent = pInst->GetParent();
            if (pParent == pItem->GetModule() && !pInst->IsRemoved(false)) {
                placed[c] = pItem->GetComponentRect(pInst, 5);
                owners[c] = pItem;
            } else if (pParent && pParent->GetParent() == pItem->GetModule()) {
                placed[c] = pItem->GetComponentRect(pParent, 5);
                owners[c] = pItem;
            }
        }
        if (owners[0] && owners[1])
            break;
    }
    if (!owners[0] || !owners[1])
        return;
    const RectF current = MarkerCircle(placed[0]), origin = MarkerCircle(placed[1]);
    CAntiAliasScope smooth(pGraphics, false);
    {
        CClipScope clip(pGraphics, owners[0]->GetThumbnailRect(), Gdiplus::CombineModeIntersect);
        DrawMarker(pGraphics, current, GetColour(kWirelessCurrent), GetColour(kWirelessLink));
    }
    if (components[0] == components[1])
        return;
    {
        CClipScope clip(pGraphics, owners[1]->GetThumbnailRect(), Gdiplus::CombineModeIntersect);
        DrawMarker(pGraphics, origin, GetColour(kWirelessOther), GetColour(kWirelessLink));
    }
    Gdiplus::GraphicsPath circles;
    circles.AddEllipse(current);
    circles.AddEllipse(origin);
    CClipScope outside(pGraphics, circles, Gdiplus::CombineModeExclude);
    const Gdiplus::Pen link(Gdiplus::Color(GetColour(kWirelessLink)), 1);
    pGraphics->DrawLine(&link, current.X + current.Width / 2, current.Y + current.Height / 2,
                        origin.X + origin.Width / 2, origin.Y + origin.Height / 2);
}
