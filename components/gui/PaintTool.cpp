#include "components/gui/PaintTool.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "components/gui/DrawingArchive.h"
#include "components/gui/DrawingKeywords.h"
#include "core/Connector.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/mfc/Archive.h"
#include "plugin/StringHelpers.h"

using Gdiplus::ARGB;
using Gdiplus::Color;
using Gdiplus::PointF;

namespace {

// Files up to this version hold a pen without a kind field.
constexpr short kLastVersionWithoutKind = 166;

// Whether a recorded number is one of the enumeration's values from first to last: only those may be
// cast to it.
template <class E> bool IsInEnum(int value, E first, E last)
{
    return value >= static_cast<int>(first) && value <= static_cast<int>(last);
}
constexpr ARGB kOpaqueBlack = 0xFF000000;
// One texture pixel covers an eighth of a grid unit.
constexpr float kTexturePixelsPerUnit = 8.0f;

ARGB ArgbOf(Gdiplus::Status status, const Color& color) { return status == Gdiplus::Ok ? color.GetValue() : kOpaqueBlack; }

ARGB ReadArgb(CArchive& ar)
{
    DWORD argb = 0;
    ar >> argb;
    return argb;
}

// Scale, then move, both after what the brush's transform already does.
void ScaleAndMove(Gdiplus::Brush* pBrush, float scale, const PointF& origin)
{
    if (auto* pTransform = dynamic_cast<Gdiplus::BrushTransform*>(pBrush)) {
        pTransform->ScaleTransform(scale, scale, Gdiplus::MatrixOrderAppend);
        pTransform->TranslateTransform(-origin.X, -origin.Y, Gdiplus::MatrixOrderAppend);
    }
}

void SaveLinear(CArchive& ar, const Gdiplus::LinearGradientBrush& brush)
{
    Color colors[2];
    const Gdiplus::Status status = brush.GetLinearColors(colors);
    Gdiplus::RectF rect;
    brush.GetRectangle(&rect);
    const auto* pHeld = dynamic_cast<const CPtLinearGradientBrush*>(&brush);
    ar << ArgbOf(status, colors[0]) << ArgbOf(status, colors[1]);
    WriteRectF(ar, rect);
    ar << (pHeld ? pHeld->GetAngle() : 0.0f) << static_cast<int>(brush.GetWrapMode());
}

void SavePathGradient(CArchive& ar, const Gdiplus::PathGradientBrush& brush)
{
    const auto* pHeld = dynamic_cast<const CPtPathGradientBrush*>(&brush);
    if (pHeld && pHeld->GetHeldPath()) {
        ar << BYTE(1);
        WriteGraphicsPath(ar, *pHeld->GetHeldPath());
    } else {
        const int count = pHeld ? pHeld->GetHeldPointCount() : 0;
        ar << BYTE(0) << count;
        if (count <= 0)
            return;
        for (int i = 0; i < count; ++i)
            WritePointF(ar, pHeld->GetHeldPoints()[i]);
    }
    INT count = brush.GetSurroundColorCount();
    std::vector<Color> surround(static_cast<size_t>(count > 0 ? count : 0));
    if (count <= 0 || brush.GetSurroundColors(surround.data(), &count) != Gdiplus::Ok)
        count = 0;
    ar << static_cast<int>(count);
    for (INT i = 0; i < count; ++i)
        ar << static_cast<DWORD>(surround[i].GetValue());
    Color center;
    const Gdiplus::Status status = brush.GetCenterColor(&center);
    float focusX = 0, focusY = 0;
    brush.GetFocusScales(&focusX, &focusY);
    PointF centerPoint;
    brush.GetCenterPoint(&centerPoint);
    ar << ArgbOf(status, center) << focusX << focusY;
    WritePointF(ar, centerPoint);
}

// Null when the record ends after a point count of 0 or less.
CPtPathGradientBrush* LoadPathGradient(CArchive& ar)
{
    BYTE hasPath = 0;
    ar >> hasPath;
    CPtPathGradientBrush* pBrush = nullptr;
    if (hasPath) {
        std::unique_ptr<Gdiplus::GraphicsPath> pPath(ReadGraphicsPath(ar));
        pBrush = pPath ? new (std::nothrow) CPtPathGradientBrush(*pPath) : nullptr;
    } else {
        int count = 0;
        ar >> count;
        if (count <= 0)
            return nullptr;
        ar.CheckAvailable(static_cast<ULONGLONG>(count), 8);
        std::vector<PointF> points(static_cast<size_t>(count));
        for (PointF& point : points)
            ReadPointF(ar, point);
        pBrush = new (std::nothrow) CPtPathGradientBrush(points.data(), count, Gdiplus::WrapModeClamp);
    }
    std::unique_ptr<CPtPathGradientBrush> pHold(pBrush);
    int surroundCount = 0;
    ar >> surroundCount;
    if (surroundCount > 0) {
        ar.CheckAvailable(static_cast<ULONGLONG>(surroundCount), 4);
        std::vector<Color> colors(static_cast<size_t>(surroundCount), Color(kOpaqueBlack));
        for (Color& color : colors)
            color = Color(ReadArgb(ar));
        INT n = surroundCount;
        if (pBrush)
            pBrush->SetSurroundColors(colors.data(), &n);
    }
    const ARGB center = ReadArgb(ar);
    float focusX = 0, focusY = 0;
    ar >> focusX >> focusY;
    PointF centerPoint;
    ReadPointF(ar, centerPoint);
    if (pBrush) {
        pBrush->SetCenterColor(Color(center));
        pBrush->SetFocusScales(focusX, focusY);
        pBrush->SetCenterPoint(centerPoint);
    }
    return pHold.release();
}

} // namespace

// ---- brushes that keep their construction data --------------------------------------------------

CPtLinearGradientBrush::CPtLinearGradientBrush(const Gdiplus::RectF& rect, const Color& color1, const Color& color2,
                                               float angle, bool bAngleScalable)
    : Gdiplus::LinearGradientBrush(rect, color1, color2, angle, bAngleScalable ? TRUE : FALSE), m_angle(angle)
{
}

Gdiplus::Brush* CPtLinearGradientBrush::Clone() const { return new (std::nothrow) CPtLinearGradientBrush(*this); }

CPtPathGradientBrush::CPtPathGradientBrush(const Gdiplus::GraphicsPath& path)
    : Gdiplus::PathGradientBrush(&path), m_pPath(path.Clone())
{
}

CPtPathGradientBrush::CPtPathGradientBrush(const PointF* points, int count, Gdiplus::WrapMode wrapMode)
    : Gdiplus::PathGradientBrush(points, count, wrapMode), m_pointCount(count)
{
    if (count > 0 && points) {
        m_pPoints.reset(new PointF[static_cast<size_t>(count)]);
        std::copy(points, points + count, m_pPoints.get());
    }
}

CPtPathGradientBrush::CPtPathGradientBrush(const CPtPathGradientBrush& other)
    : Gdiplus::PathGradientBrush(other),
      m_pPath(other.m_pPath ? other.m_pPath->Clone() : nullptr),
      m_pointCount(other.m_pointCount)
{
    if (other.m_pPoints && m_pointCount > 0) {
        m_pPoints.reset(new PointF[static_cast<size_t>(m_pointCount)]);
        std::copy(other.m_pPoints.get(), other.m_pPoints.get() + m_pointCount, m_pPoints.get());
    }
}

Gdiplus::Brush* CPtPathGradientBrush::Clone() const { return new (std::nothrow) CPtPathGradientBrush(*this); }

// ---- the value ----------------------------------------------------------------------------------

CPaintTool::CPaintTool(const CPaintTool& other) { CopyFrom(other); }

CPaintTool& CPaintTool::operator=(const CPaintTool& other)
{
    if (this == &other)
        return *this;
    Clear();
    CopyFrom(other);
    return *this;
}

CPaintTool::~CPaintTool() = default;

void CPaintTool::CopyFrom(const CPaintTool& other)
{
    m_kind = other.m_kind;
    if (other.m_pPen)
        m_pPen.reset(other.m_pPen->Clone());
    if (other.m_pBrush)
        m_pBrush.reset(other.m_pBrush->Clone());
}

void CPaintTool::Clear()
{
    m_pPen.reset();
    m_pScaledPen.reset();
    m_pBrush.reset();
    m_pScaledBrush.reset();
    m_kind = kNone;
}

void CPaintTool::SetPen(Gdiplus::Pen* pPen)
{
    Clear();
    m_kind = kPen;
    m_pPen.reset(pPen);
}

void CPaintTool::SetBrush(int kind, Gdiplus::Brush* pBrush)
{
    Clear();
    if (kind < kSolidBrush || kind > kTextureBrush) {
        delete pBrush;
        return;
    }
    m_kind = kind;
    m_pBrush.reset(pBrush);
}

Gdiplus::Brush* CPaintTool::GetBrush() const
{
    return m_kind >= kSolidBrush && m_kind <= kTextureBrush ? m_pBrush.get() : nullptr;
}

Gdiplus::Pen* CPaintTool::GetScaledPen(const PointF& origin, float step)
{
    m_pScaledPen.reset();
    if (m_kind != kPen || !m_pPen)
        return nullptr;
    m_pScaledPen.reset(m_pPen->Clone());
    m_pScaledPen->SetWidth(m_pPen->GetWidth() * step);
    switch (m_pPen->GetPenType()) {
    case Gdiplus::PenTypeTextureFill:
    case Gdiplus::PenTypePathGradient:
    case Gdiplus::PenTypeLinearGradient: {
        std::unique_ptr<Gdiplus::Brush> pFill(m_pPen->GetBrush());
        ScaleAndMove(pFill.get(), step, origin);
        m_pScaledPen->SetBrush(pFill.get());
        break;
    }
    default:
        break;
    }
    return m_pScaledPen.get();
}

Gdiplus::Brush* CPaintTool::GetScaledBrush(const PointF& origin, float step)
{
    m_pScaledBrush.reset();
    Gdiplus::Brush* pBrush = GetBrush();
    if (!pBrush)
        return nullptr;
    m_pScaledBrush.reset(pBrush->Clone());
    if (m_kind == kLinearGradient || m_kind == kPathGradient)
        ScaleAndMove(m_pScaledBrush.get(), step, origin);
    else if (m_kind == kTextureBrush)
        ScaleAndMove(m_pScaledBrush.get(), step / kTexturePixelsPerUnit, origin);
    return m_pScaledBrush.get();
}

void CPaintTool::Load(CArchive& ar, short version)
{
    Clear();
    int kind = kPen;
    if (version > kLastVersionWithoutKind)
        ar >> kind;
    switch (kind) {
    case kPen: {
        float width = 0;
        int dash = 0;
        ar >> width;
        const ARGB argb = ReadArgb(ar);
        ar >> dash;
        auto* pPen = new (std::nothrow) Gdiplus::Pen(Color(argb), width);
        // A style the pen would refuse leaves it solid.
        if (pPen && IsInEnum(dash, Gdiplus::DashStyleSolid, Gdiplus::DashStyleCustom))
            pPen->SetDashStyle(static_cast<Gdiplus::DashStyle>(dash));
        SetPen(pPen);
        break;
    }
    case kSolidBrush:
        SetBrush(kind, new (std::nothrow) Gdiplus::SolidBrush(Color(ReadArgb(ar))));
        break;
    case kLinearGradient: {
        const ARGB start = ReadArgb(ar);
        const ARGB end = ReadArgb(ar);
        Gdiplus::RectF rect;
        ReadRectF(ar, rect);
        float angle = 0;
        int wrap = 0;
        ar >> angle >> wrap;
        auto* pBrush = new (std::nothrow) CPtLinearGradientBrush(rect, Color(start), Color(end), angle);
        if (pBrush && IsInEnum(wrap, Gdiplus::WrapModeTile, Gdiplus::WrapModeClamp))
            pBrush->SetWrapMode(static_cast<Gdiplus::WrapMode>(wrap));
        SetBrush(kind, pBrush);
        break;
    }
    case kPathGradient:
        if (CPtPathGradientBrush* pBrush = LoadPathGradient(ar))
            SetBrush(kind, pBrush);
        break;
    case kHatchBrush: {
        const ARGB fore = ReadArgb(ar);
        const ARGB back = ReadArgb(ar);
        int style = 0;
        ar >> style;
        // A style the brush would refuse makes no brush.
        if (!IsInEnum(style, Gdiplus::HatchStyleHorizontal, Gdiplus::HatchStyleSolidDiamond))
            SetBrush(kind, nullptr);
        else
            SetBrush(kind, new (std::nothrow) Gdiplus::HatchBrush(static_cast<Gdiplus::HatchStyle>(style), Color(fore),
                                                                    Color(back)));
        break;
    }
    case kTextureBrush: {
        std::unique_ptr<Gdiplus::Image> pImage(ReadImage(ar));
        int wrap = 0;
        ar >> wrap;
        if (!IsInEnum(wrap, Gdiplus::WrapModeTile, Gdiplus::WrapModeClamp))
            SetBrush(kind, nullptr);
        else
            SetBrush(kind, new (std::nothrow) Gdiplus::TextureBrush(pImage.get(), static_cast<Gdiplus::WrapMode>(wrap)));
        break;
    }
    case kNone:
        break;
    default:
        m_kind = kind;
        break;
    }
}

void CPaintTool::Save(CArchive& ar) const
{
    ar << m_kind;
    switch (m_kind) {
    case kPen: {
        Color color;
        const Gdiplus::Status status = m_pPen ? m_pPen->GetColor(&color) : Gdiplus::GenericError;
        ar << (m_pPen ? m_pPen->GetWidth() : 0.0f) << ArgbOf(status, color)
           << static_cast<int>(m_pPen ? m_pPen->GetDashStyle() : Gdiplus::DashStyleSolid);
        break;
    }
    case kSolidBrush: {
        Color color;
        const auto* pSolid = dynamic_cast<const Gdiplus::SolidBrush*>(m_pBrush.get());
        ar << ArgbOf(pSolid ? pSolid->GetColor(&color) : Gdiplus::GenericError, color);
        break;
    }
    case kLinearGradient:
        if (const auto* pLinear = dynamic_cast<const Gdiplus::LinearGradientBrush*>(m_pBrush.get())) {
            SaveLinear(ar, *pLinear);
        } else {
            ar << kOpaqueBlack << kOpaqueBlack;
            WriteRectF(ar, Gdiplus::RectF());
            ar << 0.0f << static_cast<int>(Gdiplus::WrapModeTile);
        }
        break;
    case kPathGradient:
        if (const auto* pPath = dynamic_cast<const Gdiplus::PathGradientBrush*>(m_pBrush.get()))
            SavePathGradient(ar, *pPath);
        else
            ar << BYTE(0) << 0;
        break;
    case kHatchBrush: {
        const auto* pHatch = dynamic_cast<const Gdiplus::HatchBrush*>(m_pBrush.get());
        Color fore, back;
        const Gdiplus::Status foreStatus = pHatch ? pHatch->GetForegroundColor(&fore) : Gdiplus::GenericError;
        const Gdiplus::Status backStatus = pHatch ? pHatch->GetBackgroundColor(&back) : Gdiplus::GenericError;
        ar << ArgbOf(foreStatus, fore) << ArgbOf(backStatus, back)
           << static_cast<int>(pHatch ? pHatch->GetHatchStyle() : Gdiplus::HatchStyleHorizontal);
        break;
    }
    case kTextureBrush: {
        const auto* pTexture = dynamic_cast<const Gdiplus::TextureBrush*>(m_pBrush.get());
        std::unique_ptr<Gdiplus::Image> pImage(pTexture ? pTexture->GetImage() : nullptr);
        WriteImage(ar, pImage.get(), "image/png");
        ar << static_cast<int>(pTexture ? pTexture->GetWrapMode() : Gdiplus::WrapModeTile);
        break;
    }
    default:
        break;
    }
}

// ---- text form ----------------------------------------------------------------------------------

CPaintTool* PaintToolFromText(CString text)
{
    text.Trim();
    text.MakeLower();
    std::vector<CString> fields;
    ARGB argb = kOpaqueBlack;
    const char first = text.IsEmpty() ? '\0' : text[0];
    const bool bLetter = (first >= 'a' && first <= 'z');
    if (first == '(') {
        CString colour, rest;
        SplitAtFirst(text, ")", colour, rest);
        argb = ParseColorText(colour);
        SplitString(rest, fields, ",", true, true);
    } else if (text.Left(2) == "0x" || first == '#' || bLetter) {
        SplitString(text, fields, ",", true, true);
        argb = ParseColorText(fields.empty() ? CString() : fields[0]);
    } else {
        argb = ParseColorText(text);
    }
    auto* pTool = new CPaintTool;
    if (fields.size() < 2) {
        pTool->SetBrush(CPaintTool::kSolidBrush, new (std::nothrow) Gdiplus::SolidBrush(Color(argb)));
        if (!pTool->GetBrush())
            pTool->Clear();
        return pTool;
    }
    const float width = static_cast<float>(std::strtod(fields[1], nullptr));
    auto* pPen = new (std::nothrow) Gdiplus::Pen(Color(argb), width);
    if (pPen && fields.size() > 2)
        pPen->SetDashStyle(static_cast<Gdiplus::DashStyle>(ParseDashStyle(fields[2])));
    pTool->SetPen(pPen);
    return pTool;
}

// ---- the connectors' seam -----------------------------------------------------------------------

void InstallPaintToolSeams()
{
    SGuiRecordAccess& access = GetGuiRecordAccess();
    access.pfnMakeSolidPaintTool = [](CPaintTool* pOld, ARGB argb) {
        CPaintTool* pTool = pOld ? pOld : new CPaintTool;
        pTool->SetBrush(CPaintTool::kSolidBrush, new (std::nothrow) Gdiplus::SolidBrush(Color(argb)));
        return pTool;
    };
    access.pfnFreePaintTool = [](CPaintTool* pTool) { delete pTool; };
}
