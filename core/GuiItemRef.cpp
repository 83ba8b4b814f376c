#include "core/InstCustom.h"
#include "core/ModuleGui.h"
#include "core/ModuleGuiRecords.h"

Gdiplus::RectF CGuiItemRef::GetViewRect() const
{
    if (!m_pGui)
        return Gdiplus::RectF(0, 0, 0, 0);
    Gdiplus::RectF rect = m_pGui->GetPanelArea();
    for (IGuiItemTransform* pTransform : m_transforms)
        if (pTransform)
            rect = pTransform->MapToView(rect);
    return rect;
}

bool CGuiItemRef::SetViewRect(const Gdiplus::RectF& rect) const
{
    if (!m_pGui)
        return false;
    Gdiplus::RectF inner = rect;
    for (auto it = m_transforms.rbegin(); it != m_transforms.rend(); ++it)
        if (*it)
            inner = (*it)->MapFromView(inner);
    return m_pGui->SetPanelArea(true, inner);
}

bool CGuiItemRef::HasAlignment(BYTE bits) const { return m_pGui && m_pGui->HasEdgeFlag(bits); }

void CGuiItemRef::SetAlignment(BYTE bits, bool on) const
{
    if (m_pGui)
        m_pGui->SetEdgeFlags(true, bits, on);
}

CString CGuiItemRef::GetModuleName() const
{
    CInstCustom* pModule = m_pGui ? m_pGui->GetParent() : nullptr;
    return pModule ? pModule->GetLabel() : CString();
}

void CGuiItemRefList::MoveBy(const Gdiplus::PointF& delta) const
{
    for (const CGuiItemRef& ref : *this) {
        if (ref.IsEmpty())
            continue;
        Gdiplus::RectF rect = ref.GetViewRect();
        rect.X += delta.X;
        rect.Y += delta.Y;
        ref.SetViewRect(rect);
    }
}
