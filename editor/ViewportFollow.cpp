// Following synchronised copies and wireless partners across modules, and stepping through the
// edit components; the follow state lives in the engine so that it outlasts module changes.

#include <algorithm>
#include <memory>

#include "components/gui/DrawingFunctions.h"
#include "components/gui/DrawingScopes.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "core/Wireless.h"
#include "editor/SchematicViewport.h"
#include "editor/SchematicWireless.h"
#include "editor/support/Styles.h"
#include "editor/support/styles/StyleFonts.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/Pens.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr int kModulePortFlags = kWirelessComponent | kWirelessSender | kWirelessExternal;
constexpr int kSyncCaptionFont = 17;
constexpr int kOutOfSyncFont = 18;
constexpr int kWirelessCaptionFont = 16;

DWORD Colour(int id) { return GetSchematicStyle(id).m_color; }
float Width(int id) { return GetSchematicStyle(id).m_float; }

bool IsModulePort(CInst* pInst) { return pInst && (pInst->GetWirelessFlags() & kModulePortFlags) == kModulePortFlags; }

// The component itself when it lies in the shown module, its holding module for a module's own port
// that lies there; else null.
CInst* ShownFor(CInst* pInst, CInstCustom* pShown)
{
    if (!pInst || !pShown)
        return nullptr;
    if (pInst->GetParent() == pShown)
        return pInst;
    if (IsModulePort(pInst) && pInst->GetParent() && pInst->GetParent()->GetParent() == pShown)
        return pInst->GetParent();
    return nullptr;
}

void CollectSynced(CInstCustom* pModule, const CSchematicItem& item, std::vector<CSchematicItem>& out, bool includeSelf)
{
    for (CInst* pChild : pModule->GetModuleContents().GetInsts()) {
        const CSchematicItem child(pChild);
        if (!child.IsModule())
            continue;
        if (child.SharesSyncId(item)) {
            if (child != item || includeSelf)
                out.push_back(child);
            continue;
        }
        CollectSynced(child.GetModule(), item, out, includeSelf);
    }
}

// The style keys of one badge.
struct SBadgeKeys {
    int background, border, borderWidth, captionBackground, captionBorder, captionBorderWidth, captionText, font;
};

// A circle around r (view pixels) and, with a caption, the caption's box over the circle's lower edge.
void DrawBadge(Gdiplus::Graphics* pGraphics, const RectF& r, float z, const CString& caption, const SBadgeKeys& keys)
{
    const float radius = std::max(r.Width, r.Height) / 2 + 5 * z;
    const PointF c(r.X + r.Width / 2, r.Y + r.Height / 2);
    const RectF circle(c.X - radius, c.Y - radius, 2 * radius, 2 * radius);
    CAntiAliasScope smooth(pGraphics, true);
    Gdiplus::SolidBrush fill{Gdiplus::Color(Colour(keys.background))};
    pGraphics->FillEllipse(&fill, circle);
    const float border = Width(keys.borderWidth) * z;
    Gdiplus::Pen pen(Gdiplus::Color(Colour(keys.border)), border);
    pGraphics->DrawEllipse(&pen, circle);
    if (caption.IsEmpty())
        return;
    std::unique_ptr<Gdiplus::Font> pFont(CreateStyleFont(static_cast<unsigned>(keys.font), 1.1f * z));
    const RectF text = MeasureStringBounds(pGraphics, caption, pFont.get(), 0);
    const float w = text.Width + 2 * z;
    const float h = text.Height + z / 2;
    const RectF box(c.X - w / 2, circle.Y + circle.Height - text.Height - z / 4 + border, w, h);
    Gdiplus::SolidBrush boxFill{Gdiplus::Color(Colour(keys.captionBackground))};
    FillRoundRect(pGraphics, &boxFill, box, h);
    Gdiplus::Pen boxPen(Gdiplus::Color(Colour(keys.captionBorder)), Width(keys.captionBorderWidth) * z);
    DrawRoundRect(pGraphics, &boxPen, box, h, h, h, h);
    DrawStringAt(pGraphics, PointF(c.X, box.Y + h / 2 + z / 8), caption, pFont.get(),
                 Gdiplus::Color(Colour(keys.captionText)), 1, 1);
}

} // namespace

// ---- stepping and sync following ------------------------------------------------------------------

void CSchematicViewport::NextItem(const CSchematicItem& item) { Step(item, true); }
void CSchematicViewport::PreviousItem(const CSchematicItem& item) { Step(item, false); }

void CSchematicViewport::RedrawAll()
{
    if (m_pWindow)
        m_pWindow->RedrawWhole();
    RefreshPanels(false, false);
}

void CSchematicViewport::Step(const CSchematicItem& item, bool forward)
{
    CInstCustom* pShown = ShownModule();
    if (!m_pSynth || !pShown)
        return;
    if (item.IsEmpty() && m_selection.size() == 1 && m_selection.front().IsSynced()) {
        FollowSync(forward);
        return;
    }
    CModuleContents& contents = pShown->GetModuleContents();
    std::vector<CInst*> order;
    contents.SortByPosition(order, true);
    CInst* pNext = nullptr;
    if (!item.IsEmpty()) {
        pNext = forward ? contents.GetNextByPosition(item.GetInst(), true)
                        : contents.GetPreviousByPosition(item.GetInst(), true);
    } else {
        const auto selected = std::find_if(m_selection.begin(), m_selection.end(),
                                           [](const CSchematicItem& i) { return i.IsEditComponent(); });
        if (selected != m_selection.end())
            pNext = selected->GetInst();
        else if (!order.empty())
            pNext = forward ? order.front() : order.back();
    }
    if (!pNext)
        return;
    const CSchematicItem next(pNext);
    if (next == item) {
        RedrawAll();
        return;
    }
    if (!IsSelected(next)) {
        ClearSelection(true);
        SetSelected(next, true);
    }
    if (item.IsEmpty())
        RedrawAll();
    next.BeginValueEdit();
}

void CSchematicViewport::FollowSync(bool forward)
{
    SFollowState& follow = m_pSynth->m_follow;
    const CSchematicItem selected = m_selection.front();
    std::vector<CSchematicItem> copies;
    CollectSyncedModules(CSchematicItem(m_pSynth->m_pRootModule), selected, copies, true);
    const auto at = std::find(copies.begin(), copies.end(), selected);
    if (at == copies.end())
        return;
    const int count = static_cast<int>(copies.size());
    const int pos = static_cast<int>(at - copies.begin());
    if (!follow.pSyncStart)
        follow.pSyncStart = selected.GetInst();
    // The count comes first, so that a previous step from the start reads "n OF n".
    follow.nCount = count;
    if (follow.pSyncCurrent)
        follow.nIndex = forward ? (follow.nIndex + 1 >= count ? 0 : follow.nIndex + 1)
                                : (follow.nIndex - 1 < 0 ? count - 1 : follow.nIndex - 1);
    else
        follow.nIndex = forward ? 1 : count - 1;
    const CSchematicItem current = copies[static_cast<size_t>((pos + (forward ? 1 : count - 1)) % count)];
    follow.pSyncCurrent = current.GetInst();
    follow.bOutOfSync = current.CanSyncWith(CSchematicItem(follow.pSyncStart)) ? 0 : 1;
    OpenModule(current.GetParent(), true);
    RedrawAll();
}

// ---- wireless following -----------------------------------------------------------------------------

void CSchematicViewport::FollowWirelessNext(const CSchematicItem& item) { FollowWireless(item, false); }
void CSchematicViewport::FollowWirelessPrevious(const CSchematicItem& item) { FollowWireless(item, true); }

void CSchematicViewport::FollowWireless(const CSchematicItem& item, bool reverse)
{
    if (!m_pSynth)
        return;
    SFollowState& follow = m_pSynth->m_follow;
    if (!item.IsEmpty() && (item.GetInst()->GetWirelessFlags() & kWirelessComponent))
        follow.pWirelessStart = follow.pWirelessCurrent = item.GetInst();
    if (!follow.pWirelessStart || !follow.pWirelessCurrent)
        return;
    const CSchematicItem start(follow.pWirelessStart);
    CSchematicItem partner = NextWirelessPartner(start, CSchematicItem(follow.pWirelessCurrent), reverse);
    if (partner.IsEmpty())
        partner = start;
    follow.pWirelessCurrent = partner.GetInst();
    if (IsModulePort(partner.GetInst()) || partner.GetInst()->IsRemoved(false))
        OpenModuleOf(partner.GetParent(), true);
    else
        OpenModule(partner.GetParent(), true);
}

bool CSchematicViewport::SelectFollowed()
{
    if (!m_pSynth)
        return false;
    const SFollowState& follow = m_pSynth->m_follow;
    CInstCustom* pShown = ShownModule();
    const auto select = [this](CInst* pInst) {
        SetSelected(CSchematicItem(pInst), true);
        return true;
    };
    if (follow.pWirelessStart && follow.pWirelessCurrent) {
        for (CInst* pCandidate : {follow.pWirelessStart, follow.pWirelessCurrent})
            if (CInst* pFound = ShownFor(pCandidate, pShown))
                return select(pFound);
        return false;
    }
    if (follow.pSyncStart && follow.pSyncCurrent) {
        if (follow.pSyncCurrent->GetParent() == pShown)
            return select(follow.pSyncCurrent);
        if (follow.pSyncStart->GetParent() == pShown)
            return select(follow.pSyncStart);
    }
    return false;
}

void CSchematicViewport::StopWirelessFollow()
{
    if (m_pSynth)
        m_pSynth->m_follow.pWirelessStart = m_pSynth->m_follow.pWirelessCurrent = nullptr;
}

void CSchematicViewport::StopSyncFollow()
{
    if (m_pSynth)
        m_pSynth->m_follow.pSyncStart = m_pSynth->m_follow.pSyncCurrent = nullptr;
}

bool CSchematicViewport::IsWirelessFollowing() const
{
    return m_pSynth && m_pSynth->m_follow.pWirelessStart && m_pSynth->m_follow.pWirelessCurrent;
}

int CSchematicViewport::GetWirelessPosition(int& count, bool& receiving) const
{
    count = 0;
    receiving = false;
    if (!IsWirelessFollowing())
        return -1;
    const SFollowState& follow = m_pSynth->m_follow;
    return GetWirelessPartnerPosition(CSchematicItem(follow.pWirelessStart), CSchematicItem(follow.pWirelessCurrent),
                                      count, receiving);
}

void CSchematicViewport::CollectSyncedModules(const CSchematicItem& root, const CSchematicItem& item,
                                              std::vector<CSchematicItem>& out, bool includeSelf) const
{
    if (root.IsModule() && item.IsModule())
        CollectSynced(root.GetModule(), item, out, includeSelf);
}

CSchematicItem CSchematicViewport::GetNextByPosition(const CSchematicItem& item) const
{
    CInstCustom* pShown = ShownModule();
    CInst* pNext = pShown ? pShown->GetModuleContents().GetNextByPosition(item.GetInst(), false) : nullptr;
    return pNext == item.GetInst() ? CSchematicItem() : CSchematicItem(pNext);
}

CSchematicItem CSchematicViewport::GetPreviousByPosition(const CSchematicItem& item) const
{
    CInstCustom* pShown = ShownModule();
    CInst* pPrevious = pShown ? pShown->GetModuleContents().GetPreviousByPosition(item.GetInst(), false) : nullptr;
    return pPrevious == item.GetInst() ? CSchematicItem() : CSchematicItem(pPrevious);
}

// ---- badges -----------------------------------------------------------------------------------------

CString CSchematicViewport::GetSyncCaption() const
{
    CString text;
    if (m_pSynth)
        text.Format("%d OF %d", m_pSynth->m_follow.nIndex + 1, m_pSynth->m_follow.nCount);
    return text;
}

CString CSchematicViewport::GetWirelessCaption() const
{
    int count = 0;
    bool receiving = false;
    const int position = GetWirelessPosition(count, receiving);
    if (position < 1)
        return CString("SOURCE");
    CString text;
    text.Format("%d OF %d", position, count);
    return text;
}

void CSchematicViewport::DrawSyncBadge(Gdiplus::Graphics* pGraphics)
{
    if (!m_pSynth || !pGraphics)
        return;
    const SFollowState& follow = m_pSynth->m_follow;
    if (!follow.pSyncCurrent || follow.pSyncCurrent->GetParent() != ShownModule())
        return;
    const bool error = follow.bOutOfSync != 0;
    namespace S = SchematicStyle;
    const SBadgeKeys keys =
        error ? SBadgeKeys{S::ColorFollowSyncErrorBackground, S::ColorFollowSyncErrorBorder, S::FloatFollowSyncErrorBorder,
                           S::ColorFollowSyncErrorCaptionBackground, S::ColorFollowSyncErrorCaptionBorder,
                           S::FloatFollowSyncErrorCaptionBorder, S::ColorFollowSyncErrorCaptionText, kSyncCaptionFont}
              : SBadgeKeys{S::ColorFollowSyncBackground, S::ColorFollowSyncBorder, S::FloatFollowSyncBorder,
                           S::ColorFollowSyncCaptionBackground, S::ColorFollowSyncCaptionBorder,
                           S::FloatFollowSyncCaptionBorder, S::ColorFollowSyncCaptionText, kSyncCaptionFont};
    DrawBadge(pGraphics, ModuleToView(CSchematicItem(follow.pSyncCurrent).GetRect(GetZoom())), GetZoom(), GetSyncCaption(),
              keys);
    if (!error)
        return;
    const float z = GetZoom();
    const RectF r = ModuleToView(CSchematicItem(follow.pSyncCurrent).GetRect(z));
    const float radius = std::max(r.Width, r.Height) / 2 + 5 * z;
    std::unique_ptr<Gdiplus::Font> pFont(CreateStyleFont(kOutOfSyncFont, z));
    DrawStringAt(pGraphics, PointF(r.X + r.Width / 2, r.Y + r.Height / 2 - radius + 2 * z), "OUT OF SYNC", pFont.get(),
                 Gdiplus::Color(Colour(S::ColorFollowSyncErrorMessageText)), 1, 0);
}

void CSchematicViewport::DrawWirelessBadge(Gdiplus::Graphics* pGraphics)
{
    if (!pGraphics || !IsWirelessFollowing())
        return;
    const SFollowState& follow = m_pSynth->m_follow;
    namespace S = SchematicStyle;
    const SBadgeKeys keys{S::ColorFollowWirelessBackground,        S::ColorFollowWirelessBorder,
                          S::FloatFollowWirelessBorder,            S::ColorFollowWirelessCaptionBackground,
                          S::ColorFollowWirelessCaptionBorder,     S::FloatFollowWirelessCaptionBorder,
                          S::ColorFollowWirelessCaptionText,       kWirelessCaptionFont};
    if (CInst* pCurrent = ShownFor(follow.pWirelessCurrent, ShownModule()))
        DrawBadge(pGraphics, ModuleToView(CSchematicItem(pCurrent).GetRect(GetZoom())), GetZoom(), GetWirelessCaption(), keys);
    else if (CInst* pStart = ShownFor(follow.pWirelessStart, ShownModule()))
        DrawBadge(pGraphics, ModuleToView(CSchematicItem(pStart).GetRect(GetZoom())), GetZoom(), CString(), keys);
}

bool CSchematicViewport::IsSyncFollowShown() const
{
    return m_pSynth && m_pSynth->m_follow.pSyncCurrent && m_pSynth->m_follow.pSyncCurrent->GetParent() == ShownModule();
}
