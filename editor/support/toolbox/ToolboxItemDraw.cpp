// Row layout and drawing of the toolbox entries. Until the row graphics are in, a row is one plain
// 21-pixel text line and nothing is painted.

#include "editor/support/toolbox/Module.h"
#include "editor/support/toolbox/ShortcutKeys.h"
#include "editor/support/toolbox/ToolboxItem.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"

namespace {

constexpr float kTextRowHeight = 21.0f;

} // namespace

bool CGOToolboxItem::Layout(Gdiplus::Graphics* pMeasure, const Gdiplus::PointF& origin, float width, float imageScale)
{
    (void)pMeasure, (void)imageScale;
    m_imageHidden = 1;
    return SetRect(Gdiplus::RectF(origin.X, origin.Y, width, kTextRowHeight));
}

bool CGOToolboxItem::SetRect(const Gdiplus::RectF& rect) { return CGOButton::SetRect(rect); }

void CGOToolboxItem::Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin)
{
    (void)pGraphics, (void)z, (void)origin;
}

CGraphicsObj* CGOToolboxItem::HitTest(const Gdiplus::PointF& point) { return CGOButton::HitTest(point); }

void CGOToolboxItemImage::Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin)
{
    (void)pGraphics, (void)z, (void)origin, (void)m_pEntry;
}

bool CGOToolboxItemFavoriteBtn::SetRect(const Gdiplus::RectF& rect) { return CGOButton::SetRect(rect); }

void CGOToolboxItemFavoriteBtn::Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin)
{
    (void)pGraphics, (void)z, (void)origin;
}

CGOToolboxItemAddTagBtn::CGOToolboxItemAddTagBtn(CGOToolboxItem* pEntry)
    : CGOButton(Gdiplus::RectF(0, 0, 0, 0), true), m_pEntry(pEntry)
{
}

CGOToolboxItemAddTagBtn::~CGOToolboxItemAddTagBtn() = default;

bool CGOToolboxItemAddTagBtn::SetRect(const Gdiplus::RectF& rect) { return CGOButton::SetRect(rect); }

void CGOToolboxItemAddTagBtn::Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin)
{
    (void)pGraphics, (void)z, (void)origin, (void)m_pEntry;
}

CGOToolboxItemTags::CGOToolboxItemTags(CGOToolboxItem* pEntry) : m_pEntry(pEntry), m_addTag(pEntry) {}

CGOToolboxItemTags::~CGOToolboxItemTags() = default;

bool CGOToolboxItemTags::SetRect(const Gdiplus::RectF& rect) { return CGraphicsObj::SetRect(rect); }

void CGOToolboxItemTags::Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin)
{
    (void)pGraphics, (void)z, (void)origin, (void)m_pEntry;
}

CGraphicsObj* CGOToolboxItemTags::HitTest(const Gdiplus::PointF& point)
{
    if (CGraphicsObj* pHit = m_addTag.HitTest(point))
        return pHit;
    return CGraphicsObj::HitTest(point);
}

CGOToolboxItemLabel::CGOToolboxItemLabel(CGOToolboxItem* pEntry) : m_pEntry(pEntry) {}

CGOToolboxItemLabel::~CGOToolboxItemLabel() = default;

Gdiplus::SizeF CGOToolboxItemLabel::GetSize(Gdiplus::Graphics* pMeasure) const
{
    (void)pMeasure;
    return m_preferred;
}

void CGOToolboxItemLabel::Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin)
{
    (void)pGraphics, (void)z, (void)origin, (void)m_pEntry;
}

void CGOToolboxItemLabel::ChooseText(Gdiplus::Graphics* pMeasure, const Gdiplus::SizeF& maximum)
{
    (void)pMeasure, (void)maximum;
}

CGOToolboxItemShortcut::CGOToolboxItemShortcut(CGOToolboxItem* pEntry) : m_pEntry(pEntry) {}

CGOToolboxItemShortcut::~CGOToolboxItemShortcut() = default;

CString CGOToolboxItemShortcut::GetText() const
{
    const int typeId = m_pEntry->GetTypeId();
    return typeId > 0 ? FormatShortcut(GetShortcutForType(typeId)) : CString();
}

bool CGOToolboxItemShortcut::IsVisible() const { return CGraphicsObj::IsVisible() && !GetText().IsEmpty(); }

Gdiplus::SizeF CGOToolboxItemShortcut::GetSize(Gdiplus::Graphics* pMeasure) const
{
    (void)pMeasure;
    return m_preferred;
}

void CGOToolboxItemShortcut::Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin)
{
    (void)pGraphics, (void)z, (void)origin;
}

void CGOToolboxItemInsertCounter::Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin)
{
    (void)pGraphics, (void)z, (void)origin, (void)m_pEntry;
}

void CGOToolboxItemFlag::Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin)
{
    (void)pGraphics, (void)z, (void)origin, (void)m_pEntry;
}

void CModule::UpdatePreview(float w, float h) { (void)w, (void)h; }

void CModule::DrawPreview(Gdiplus::Graphics* pGraphics, const Gdiplus::RectF& rect) { (void)pGraphics, (void)rect; }
