// Row layout and drawing of the toolbox entries, and the module previews they show. Pixels of the
// list's content; the origin is the list's scroll position.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "components/gui/DrawingFunctions.h"
#include "components/gui/DrawingScopes.h"
#include "core/DrawSwitches.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "editor/ScopedRestore.h"
#include "editor/support/Styles.h"
#include "editor/support/styles/StyleFonts.h"
#include "editor/support/toolbox/Module.h"
#include "editor/support/toolbox/ShortcutKeys.h"
#include "editor/support/toolbox/ToolboxItem.h"
#include "editor/support/toolbox/ToolboxWnd.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/Pens.h"

using Gdiplus::ARGB;
using Gdiplus::PointF;
using Gdiplus::RectF;
using Gdiplus::SizeF;

namespace {

constexpr float kTextRowHeight = 21.0f;
// Above and below the picture: 7 over it, the 20-pixel text line and 3 under.
constexpr float kImageRowExtra = 30.0f;
constexpr float kImageLeft = 12.0f;
constexpr float kImageTop = 7.0f;
constexpr DWORD kExperimentalFlag = 0x10;
constexpr unsigned kLabelFont = 25, kShortcutFont = 26, kCounterFont = 27, kTagsFont = 23;
// Wide enough that no name or tag wraps when measured.
constexpr float kMeasureBox = 1000.0f;
// Corner squares of the tag chips: radius 5.
constexpr float kChipCorner = 10.0f;

ARGB Ui(int id) { return GetUiStyle(id).m_color; }

float R(float v) { return RoundAway(v); }

RectF Moved(const RectF& r, const PointF& origin) { return RectF(r.X + origin.X, r.Y + origin.Y, r.Width, r.Height); }

// Current: the entry is the list's current one; hot: the pointer is over the row.
bool IsCurrent(const CGOToolboxItem* pEntry) { return pEntry->GetInsertCount() > 0; }
bool IsHot(const CGOToolboxItem* pEntry) { return pEntry->IsHover(); }

// The four-key runs: plain, hot, current, current and hot.
int StateOffset(const CGOToolboxItem* pEntry) { return (IsCurrent(pEntry) ? 2 : 0) + (IsHot(pEntry) ? 1 : 0); }

// Down 2, else hover 1, else 0.
int PressState(const CGOButton& button) { return button.IsDown() ? 2 : button.IsHover() ? 1 : 0; }

void FillRect(Gdiplus::Graphics* pGraphics, const RectF& r, ARGB colour)
{
    const Gdiplus::SolidBrush brush{Gdiplus::Color(colour)};
    pGraphics->FillRectangle(&brush, r);
}

void FillHatch(Gdiplus::Graphics* pGraphics, const RectF& r, Gdiplus::HatchStyle style, ARGB fore, ARGB back)
{
    const Gdiplus::HatchBrush brush(style, Gdiplus::Color(fore), Gdiplus::Color(back));
    pGraphics->FillRectangle(&brush, r);
}

// A rounded chip filled, outlined with a pen as wide as the zoom, and the text centred in it.
void DrawChip(Gdiplus::Graphics* pGraphics, const RectF& r, float corner, float z, const CString& text,
              const Gdiplus::Font* pFont, ARGB fill, ARGB border, ARGB textColour)
{
    const Gdiplus::SolidBrush brush{Gdiplus::Color(fill)};
    FillRoundRect(pGraphics, &brush, r, corner, corner, corner, corner);
    const Gdiplus::Pen pen{Gdiplus::Color(border), z};
    DrawRoundRect(pGraphics, &pen, r, corner, corner, corner, corner);
    DrawStringInRect(pGraphics, r, text, pFont, Gdiplus::Color(textColour), 1, 1, false);
}

} // namespace

// ---- the row --------------------------------------------------------------------------------------

bool CGOToolboxItem::Layout(Gdiplus::Graphics* pMeasure, const PointF& origin, float width, float imageScale)
{
    m_imageHidden = 1;
    float height = kTextRowHeight;
    const SizeF size = GetImageSize();
    if (imageScale > 0 && size.Width > 0 && size.Height > 0) {
        float f = imageScale;
        if (size.Width * imageScale > width - 24)
            f = (width - 24) / size.Width;
        const float d = size.Height * f;
        if (d >= 1) {
            m_imageHidden = 0;
            height = R(d) + kImageRowExtra;
        }
    }
    float reserved = m_favoriteBtn.IsVisible() ? 13.0f : 0.0f;
    if (m_shortcut.IsVisible())
        reserved += m_shortcut.GetSize(pMeasure).Width + 5;
    m_label.ChooseText(pMeasure, SizeF(width - 34 - reserved, height));
    return SetRect(RectF(origin.X, origin.Y, width, height));
}

bool CGOToolboxItem::SetRect(const RectF& rect)
{
    const bool changed = CGOButton::SetRect(rect);
    RectF r = rect;
    const bool bImage = m_imageHidden == 0;
    if (bImage) {
        const SizeF size = GetImageSize();
        const float l = rect.Height - kImageRowExtra;
        m_image.SetRect(RectF(rect.X + kImageLeft, rect.Y + kImageTop, size.Width * l / size.Height, l));
        r.Y += l + 10;
        r.Height -= l + 10;
    }
    m_image.SetVisible(bImage);
    if (HasTypeFlag(kExperimentalFlag)) {
        if (!m_pFlag)
            m_pFlag = std::make_unique<CGOToolboxItemFlag>(this);
        m_pFlag->SetRect(RectF(r.X, r.Y, 4, rect.Y + rect.Height - r.Y - 1));
    }
    r.X += 7;
    r.Width -= 19;
    if (m_favoriteBtn.IsVisible()) {
        m_favoriteBtn.SetRect(RectF(r.X, R((r.Height - 12) * 0.5f) + r.Y - 1, 12, 12));
        r.X += 13;
        r.Width -= 13;
    }
    const SizeF label = m_label.GetSize(nullptr);
    m_label.SetRect(RectF(r.X, R((r.Height - label.Height) * 0.5f) + r.Y, label.Width, label.Height));
    r.X += label.Width + 5;
    r.Width -= label.Width + 5;
    if (m_shortcut.IsVisible()) {
        const SizeF shortcut = m_shortcut.GetSize(nullptr);
        m_shortcut.SetRect(RectF(r.X - 4, R((r.Height - shortcut.Height) * 0.5f) + r.Y + 1, shortcut.Width,
                                 shortcut.Height));
        r.X += shortcut.Width + 5;
        r.Width -= shortcut.Width + 5;
    }
    m_tags.SetRect(r);
    m_insertCounter.SetRect(rect);
    return changed;
}

void CGOToolboxItem::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    if (!pGraphics)
        return;
    const bool current = IsCurrent(this), hot = IsHot(this);
    const RectF item = Moved(m_rect, origin);
    {
        CNoAntiAliasScope plain(pGraphics, false);
        RectF back = item;
        if (current || hot) {
            back.Y -= 1;
            back.Height += 1;
        }
        FillRect(pGraphics, back, Ui(UiStyle::ColorToolboxItemBackground + StateOffset(this)));
        const ARGB line = Ui(UiStyle::ColorToolboxItemBorder + StateOffset(this));
        FillRect(pGraphics, RectF(back.X, back.Y + back.Height - 1, back.Width, 1), line);
        if (current || hot)
            FillRect(pGraphics, RectF(back.X, back.Y, back.Width, 1), line);
    }
    if (m_imageHidden == 0 && m_image.IsVisible()) {
        CAntiAliasScope smooth(pGraphics, false);
        m_image.Draw(pGraphics, z, origin);
    }
    if (m_pOwner && !m_pOwner->CanInsertEntry(this))
        FillHatch(pGraphics, item, Gdiplus::HatchStyleWideDownwardDiagonal, Ui(UiStyle::ColorToolboxItemDisabledLine1),
                  Ui(UiStyle::ColorToolboxItemDisabledLine2));
    CAntiAliasScope smooth(pGraphics, true);
    if (m_pFlag && m_pFlag->IsVisible())
        m_pFlag->Draw(pGraphics, z, origin);
    CGraphicsObj* parts[] = {&m_favoriteBtn, &m_label, &m_shortcut, &m_tags};
    for (CGraphicsObj* pPart : parts)
        if (pPart->IsVisible())
            pPart->Draw(pGraphics, z, origin);
    if (current && GetInsertCount() > 1 && m_insertCounter.IsVisible())
        m_insertCounter.Draw(pGraphics, z, origin);
}

CGraphicsObj* CGOToolboxItem::HitTest(const PointF& point)
{
    if (CGraphicsObj* pHit = m_favoriteBtn.HitTest(point))
        return pHit;
    if (CGraphicsObj* pHit = m_tags.HitTest(point))
        return pHit;
    return CGOButton::HitTest(point);
}

// ---- picture ----------------------------------------------------------------------------------------

void CGOToolboxItemImage::Draw(Gdiplus::Graphics* pGraphics, float, const PointF& origin)
{
    if (!pGraphics)
        return;
    const RectF r = Moved(m_rect, origin);
    CScopedRestore<bool> connectors(g_drawConnectors, false);
    if (CModule* pModule = m_pEntry->GetModule())
        pModule->DrawPreview(pGraphics, r);
    else if (CInst* pSpecimen = m_pEntry->GetSpecimen())
        pSpecimen->DrawFitted(pGraphics, r, 3);
}

void CModule::UpdatePreview(float w, float h)
{
    const int bw = static_cast<int>(RoundAway(w)) + 10, bh = static_cast<int>(RoundAway(h)) + 10;
    if (m_pPreview && (static_cast<int>(m_pPreview->GetWidth()) != bw || static_cast<int>(m_pPreview->GetHeight()) != bh))
        m_pPreview.reset();
    if (m_pPreview || bw <= 10 || bh <= 10)
        return;
    CInstCustom* pModule = GetOrLoadModule();
    if (!pModule)
        return;
    UpdateConnectorInfo(false);
    auto pBitmap = std::make_unique<Gdiplus::Bitmap>(bw, bh, PixelFormat32bppPARGB);
    if (pBitmap->GetLastStatus() != Gdiplus::Ok)
        return;
    {
        Gdiplus::Graphics graphics(pBitmap.get());
        CAntiAliasScope smooth(&graphics, false);
        CScopedRestore<bool> labels(g_drawModuleLabels, false);
        pModule->DrawFitted(&graphics, RectF(5, 5, w, h), 3);
    }
    m_pPreview = std::move(pBitmap);
}

void CModule::DrawPreview(Gdiplus::Graphics* pGraphics, const RectF& rect)
{
    if (pGraphics && m_pPreview)
        pGraphics->DrawImage(m_pPreview.get(), rect.X - 5, rect.Y - 5);
}

// ---- favourite star ---------------------------------------------------------------------------------

bool CGOToolboxItemFavoriteBtn::SetRect(const RectF& rect)
{
    const bool changed = CGOButton::SetRect(rect);
    m_star.SetRect(rect);
    return changed;
}

void CGOToolboxItemFavoriteBtn::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    const int s = PressState(*this) + (m_pEntry->IsFavourite() ? 3 : 0) + (IsCurrent(m_pEntry) ? 6 : 0);
    m_star.SetFillColour(Ui(UiStyle::ColorToolboxItemFavFill + s));
    m_star.SetOutlineColour(Ui(UiStyle::ColorToolboxItemFavIcon + s));
    if (m_star.IsVisible())
        m_star.Draw(pGraphics, z, origin);
}

// ---- tags ---------------------------------------------------------------------------------------------

CGOToolboxItemAddTagBtn::CGOToolboxItemAddTagBtn(CGOToolboxItem* pEntry)
    : CGOButton(RectF(0, 0, 0, 0), true), m_pEntry(pEntry)
{
}

CGOToolboxItemAddTagBtn::~CGOToolboxItemAddTagBtn() = default;

bool CGOToolboxItemAddTagBtn::SetRect(const RectF& rect)
{
    const bool changed = CGOButton::SetRect(rect);
    m_icon.SetRect(rect);
    return changed;
}

void CGOToolboxItemAddTagBtn::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    const int s = PressState(*this) + (IsCurrent(m_pEntry) ? 3 : 0);
    m_icon.SetFillColour(Ui(UiStyle::ColorToolboxItemAddTagFill + s));
    m_icon.SetOutlineColour(Ui(UiStyle::ColorToolboxItemAddTagIcon + s));
    if (m_icon.IsVisible())
        m_icon.Draw(pGraphics, z, origin);
}

CGOToolboxItemTags::CGOToolboxItemTags(CGOToolboxItem* pEntry) : m_pEntry(pEntry), m_addTag(pEntry) {}

CGOToolboxItemTags::~CGOToolboxItemTags() = default;

bool CGOToolboxItemTags::SetRect(const RectF& rect)
{
    const bool changed = CGraphicsObj::SetRect(rect);
    m_addTag.SetRect(RectF(rect.X + rect.Width - 10, rect.Y + (rect.Height - 10) * 0.5f, 10, 10));
    return changed;
}

void CGOToolboxItemTags::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    if (!pGraphics)
        return;
    const RectF r = Moved(m_rect, origin);
    const std::unique_ptr<Gdiplus::Font> pFont(CreateStyleFont(kTagsFont, 9));
    float a = m_rect.Width - (m_rect.X + m_rect.Width - m_addTag.GetRect().X + 3);
    // Tag runs: plain, hot, current, current and hot, four keys apart.
    const int base = UiStyle::ColorToolboxItemTagBackground + (IsHot(m_pEntry) ? 4 : 0) + (IsCurrent(m_pEntry) ? 8 : 0);
    for (const CString& tag : m_pEntry->GetTags()) {
        const RectF measured = MeasureStringBounds(pGraphics, tag, pFont.get(), kMeasureBox);
        const float w = measured.Width + 2, h = measured.Height - 2;
        // A chip that does not fit is left out with every later one: no partial chips.
        if (w > a)
            break;
        const RectF chip(r.X + a - w, R((r.Height - h) * 0.5f) + r.Y, w, h);
        DrawChip(pGraphics, chip, kChipCorner, z, tag, pFont.get(), Ui(base), Ui(base + 1), Ui(base + 2));
        a -= w + 2;
    }
    if (m_addTag.IsVisible())
        m_addTag.Draw(pGraphics, z, origin);
}

CGraphicsObj* CGOToolboxItemTags::HitTest(const PointF& point)
{
    if (CGraphicsObj* pHit = m_addTag.HitTest(point))
        return pHit;
    return CGraphicsObj::HitTest(point);
}

// ---- name ---------------------------------------------------------------------------------------------

CGOToolboxItemLabel::CGOToolboxItemLabel(CGOToolboxItem* pEntry) : m_pEntry(pEntry) {}

CGOToolboxItemLabel::~CGOToolboxItemLabel() = default;

Gdiplus::Font* CGOToolboxItemLabel::GetFont()
{
    if (!m_pFont)
        m_pFont.reset(CreateStyleFont(kLabelFont, 10));
    return m_pFont.get();
}

SizeF CGOToolboxItemLabel::GetSize(Gdiplus::Graphics*) const { return m_preferred; }

CString CGOToolboxItemLabel::GetShownText() const
{
    const CString name = m_pEntry->GetName();
    return m_shownLength < 0 ? name : name.Left(m_shownLength) + "...";
}

void CGOToolboxItemLabel::ChooseText(Gdiplus::Graphics* pMeasure, const SizeF& maximum)
{
    const CString name = m_pEntry->GetName();
    // When not even the ellipsis fits nothing will; the previous choice stays without measuring every cut.
    const RectF shortest = MeasureStringBounds(pMeasure, name.IsEmpty() ? name : CString("..."), GetFont(), kMeasureBox);
    if (shortest.Width > maximum.Width || shortest.Height > maximum.Height)
        return;
    for (int n = name.GetLength(); n >= 0; --n) {
        const CString text = n == name.GetLength() ? name : name.Left(n) + "...";
        const RectF measured = MeasureStringBounds(pMeasure, text, GetFont(), kMeasureBox);
        if (measured.Width <= maximum.Width && measured.Height <= maximum.Height) {
            m_shownLength = n == name.GetLength() ? -1 : n;
            m_preferred = SizeF(measured.Width, measured.Height);
            return;
        }
    }
}

void CGOToolboxItemLabel::Draw(Gdiplus::Graphics* pGraphics, float, const PointF& origin)
{
    DrawStringInRect(pGraphics, Moved(m_rect, origin), GetShownText(), GetFont(),
                     Gdiplus::Color(Ui(UiStyle::ColorToolboxItemText + StateOffset(m_pEntry))), 0, 1, false);
}

// ---- shortcut chip ------------------------------------------------------------------------------------

CGOToolboxItemShortcut::CGOToolboxItemShortcut(CGOToolboxItem* pEntry) : m_pEntry(pEntry) {}

CGOToolboxItemShortcut::~CGOToolboxItemShortcut() = default;

CString CGOToolboxItemShortcut::GetText() const
{
    const int typeId = m_pEntry->GetTypeId();
    return typeId > 0 ? FormatShortcut(GetShortcutForType(typeId)) : CString();
}

bool CGOToolboxItemShortcut::IsVisible() const { return CGraphicsObj::IsVisible() && !GetText().IsEmpty(); }

Gdiplus::Font* CGOToolboxItemShortcut::GetFont() const
{
    if (!m_pFont)
        m_pFont.reset(CreateStyleFont(kShortcutFont, 9));
    return m_pFont.get();
}

// Measured when a graphics is given; the last measure otherwise.
SizeF CGOToolboxItemShortcut::GetSize(Gdiplus::Graphics* pMeasure) const
{
    if (pMeasure) {
        const RectF measured = MeasureStringBounds(pMeasure, GetText(), GetFont(), kMeasureBox);
        const float h = measured.Height - 3;
        m_preferred = SizeF(std::max(measured.Width + 4, h), h);
    }
    return m_preferred;
}

void CGOToolboxItemShortcut::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    if (!pGraphics)
        return;
    const bool current = IsCurrent(m_pEntry);
    using namespace UiStyle;
    const RectF r = Moved(m_rect, origin);
    // A corner radius as large as the chip is high: round ends.
    DrawChip(pGraphics, r, 2 * r.Height, z, GetText(), GetFont(),
             Ui(current ? ColorToolboxItemSelShortcutBackground : ColorToolboxItemShortcutBackground),
             Ui(current ? ColorToolboxItemSelShortcutBorder : ColorToolboxItemShortcutBorder),
             Ui(current ? ColorToolboxItemSelShortcutText : ColorToolboxItemShortcutText));
}

// ---- insert counter and experimental strip --------------------------------------------------------

void CGOToolboxItemInsertCounter::Draw(Gdiplus::Graphics* pGraphics, float, const PointF& origin)
{
    if (!pGraphics)
        return;
    const RectF r = Moved(m_rect, origin);
    CClipScope clip(pGraphics, RectF(r.X, r.Y, r.Width, r.Height - 1), Gdiplus::CombineModeIntersect);
    const RectF badge(r.X - 25, r.Y - 18, 50, 36);
    const Gdiplus::SolidBrush shadow{Gdiplus::Color(Ui(UiStyle::ColorToolboxItemInsertCountBorder))};
    pGraphics->FillEllipse(&shadow, RectF(badge.X + 1, badge.Y + 2, badge.Width, badge.Height));
    const Gdiplus::SolidBrush fill{Gdiplus::Color(Ui(UiStyle::ColorToolboxItemInsertCountBackground))};
    pGraphics->FillEllipse(&fill, badge);
    const int count = m_pEntry->GetInsertCount();
    CString text;
    if (count >= 2)
        text.Format("+%d", count);
    const std::unique_ptr<Gdiplus::Font> pFont(CreateStyleFont(kCounterFont, 10));
    DrawStringAt(pGraphics, PointF(r.X + 2, r.Y), text, pFont.get(),
                 Gdiplus::Color(Ui(UiStyle::ColorToolboxItemInsertCountText)), 0, 0);
}

void CGOToolboxItemFlag::Draw(Gdiplus::Graphics* pGraphics, float, const PointF& origin)
{
    if (!pGraphics)
        return;
    // Unlike the other parts, the strip takes its Sel keys for entries that are not current.
    using namespace UiStyle;
    static constexpr int kFirst[4] = {ColorToolboxItemSelExperimentalFill1, ColorToolboxItemSelHovExperimentalFill1,
                                      ColorToolboxItemExperimentalFill1, ColorToolboxItemHovExperimentalFill1};
    const int first = kFirst[StateOffset(m_pEntry)];
    CNoAntiAliasScope plain(pGraphics, false);
    FillHatch(pGraphics, Moved(m_rect, origin), Gdiplus::HatchStyleWideUpwardDiagonal, Ui(first), Ui(first + 1));
}
