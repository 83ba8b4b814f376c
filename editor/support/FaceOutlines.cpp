// The bodies' outlines: the shape that the error and superseded outlines follow and that a body fills.
#include "components/gui/DrawingFunctions.h"
#include "editor/support/FacePrimitives.h"
#include "editor/support/Styles.h"
#include "platform/gdiplus/GraphicsPath.h"

namespace {

using Gdiplus::PointF;
using Gdiplus::RectF;

constexpr float kOutlineFlatness = 0.25f;
constexpr float kSystemCorner = 1.75f;   // grid units, the in/out body of kind 1

} // namespace

void CGOPrimitiveBackground::AddWithPropertyTab(Gdiplus::GraphicsPath* pPath, Gdiplus::GraphicsPath& body, float z,
                                                const PointF& origin) const
{
    if (m_showProperties) {
        const RectF tab = GetPropertyTabRect(z, origin);
        body.AddEllipse(tab);
        body.AddRectangle(RectF(tab.X, tab.Y - tab.Height / 2, tab.Width, tab.Height));
        // Body and tab become one shape.
        body.Outline(nullptr, kOutlineFlatness);
    }
    pPath->AddPath(&body, FALSE);
}

void CGOStdPrimitiveBackground::AddOutline(Gdiplus::GraphicsPath* pPath, float z, const PointF& origin)
{
    if (!pPath)
        return;
    const float corner = GetSchematicStyle(SchematicStyle::FloatPrimitiveCorner).m_float * z;
    Gdiplus::GraphicsPath body(Gdiplus::FillModeWinding);
    AddRoundRectToPath(&body, GetPixelRect(z, origin), corner, corner, corner, corner);
    AddWithPropertyTab(pPath, body, z, origin);
}

void CGOEditPrimitiveBackground::AddOutline(Gdiplus::GraphicsPath* pPath, float z, const PointF& origin)
{
    if (!pPath)
        return;
    Gdiplus::GraphicsPath body(Gdiplus::FillModeWinding);
    body.AddRectangle(GetPixelRect(z, origin));
    AddWithPropertyTab(pPath, body, z, origin);
}

void CGOInlinePrimitiveBackground::AddOutline(Gdiplus::GraphicsPath* pPath, float z, const PointF& origin)
{
    if (pPath)
        pPath->AddRectangle(GetPixelRect(z, origin));
}

void CGORoundPrimitiveBackground::AddOutline(Gdiplus::GraphicsPath* pPath, float z, const PointF& origin)
{
    if (pPath)
        pPath->AddEllipse(GetPixelRect(z, origin));
}

void CGOInOutPrimitiveBackground::AddOutline(Gdiplus::GraphicsPath* pPath, float z, const PointF& origin)
{
    if (!pPath)
        return;
    if (m_kind == 1) {
        const float corner = kSystemCorner * z;
        AddRoundRectToPath(pPath, GetPixelRect(z, origin), corner, 0, 0, corner);
    } else {
        pPath->AddRectangle(GetPixelRect(z, origin));
    }
}
