#include "components/gui/BrushComponents.h"

#include <memory>

#include "components/gui/AreaPointComponents.h"
#include "components/gui/DrawingKeywords.h"
#include "components/gui/GuiPulls.h"
#include "core/InstCustom.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/GraphicsPath.h"
#include "platform/gdiplus/Pens.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/Resources.h"

using namespace guipulls;
using Gdiplus::Color;

namespace {

constexpr WORD kPenPanelResource = 4006;
constexpr float kGradientMargin = 0.125f;
constexpr float kThinnestPen = 0.2f;

// The area of input 2 grown by the margin on every side, when it is there with both sides not 0 (NaN
// counts as not 0).
bool GradientRect(CInst* pInst, DWORD id, Gdiplus::RectF& rect)
{
    const Gdiplus::RectF* pArea = PullArea(pInst, 2, id);
    if (!pArea || pArea->Width == 0.0f || pArea->Height == 0.0f)
        return false;
    rect = Gdiplus::RectF(pArea->X - kGradientMargin, pArea->Y - kGradientMargin, pArea->Width + 2 * kGradientMargin,
                          pArea->Height + 2 * kGradientMargin);
    return true;
}

void SetSolid(CPaintTool& tool, Gdiplus::ARGB colour)
{
    tool.SetBrush(CPaintTool::kSolidBrush, new Gdiplus::SolidBrush(Color(colour)));
}

} // namespace

// ---- brushes --------------------------------------------------------------------------------------

void CInstBrushBase::LoadData(CArchive& ar, short version) { m_paintTool.Load(ar, version); }

void CInstBrushBase::SaveData(CArchive& ar) { m_paintTool.Save(ar); }

CPaintTool* CInstBrushBase::R2L_GetPaintTool(DWORD id, int index)
{
    (void)id;
    (void)index;
    return &m_paintTool;
}

void CInstBrushBase::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    Rebuild(id);
    FireOutputs(this, id, 1);
}

CString CInstBrushSolid::GetName() { return LoadResString(24726); }

CString CInstBrushSolid::GetDescription() { return LoadResString(24727); }

void CInstBrushSolid::Rebuild(DWORD id) { SetSolid(m_paintTool, PullColor(this, 0, id)); }

CString CInstBrushLinearGradient::GetName() { return LoadResString(24732); }

CString CInstBrushLinearGradient::GetDescription() { return LoadResString(24733); }

void CInstBrushLinearGradient::Rebuild(DWORD id)
{
    const Gdiplus::ARGB first = PullColor(this, 0, id);
    Gdiplus::RectF rect;
    if (!GradientRect(this, id, rect)) {
        SetSolid(m_paintTool, first);
        return;
    }
    const Gdiplus::ARGB second = PullColor(this, 1, id);
    const float angle = PullFloat(this, 3, id);
    const int wrapMode = ParseWrapMode(PullString(this, 4, id));
    auto* pBrush = new CPtLinearGradientBrush(rect, Color(first), Color(second), angle);
    pBrush->SetWrapMode(static_cast<Gdiplus::WrapMode>(wrapMode));
    m_paintTool.SetBrush(CPaintTool::kLinearGradient, pBrush);
}

CString CInstBrushRadialGradient::GetName() { return LoadResString(24746); }

CString CInstBrushRadialGradient::GetDescription() { return LoadResString(24747); }

void CInstBrushRadialGradient::Rebuild(DWORD id)
{
    const Gdiplus::ARGB centre = PullColor(this, 0, id);
    Gdiplus::RectF rect;
    if (!GradientRect(this, id, rect)) {
        SetSolid(m_paintTool, centre);
        return;
    }
    Color surround(PullColor(this, 1, id));
    CString shape = PullString(this, 3, id);
    const float centreX = PullFloat(this, 4, id);
    const float centreY = PullFloat(this, 5, id);
    const float focusX = PullFloat(this, 6, id);
    const float focusY = PullFloat(this, 7, id);

    Gdiplus::GraphicsPath path;
    shape.MakeLower();
    if (shape.Find("rect") >= 0)
        path.AddRectangle(rect);
    else
        path.AddEllipse(rect);
    path.CloseFigure();
    auto* pBrush = new CPtPathGradientBrush(path);
    INT count = 1;
    pBrush->SetSurroundColors(&surround, &count);
    pBrush->SetCenterColor(Color(centre));
    pBrush->SetFocusScales(focusX, focusY);
    if (IsInputLinked(4) || IsInputLinked(5))
        pBrush->SetCenterPoint(Gdiplus::PointF(centreX, centreY));
    m_paintTool.SetBrush(CPaintTool::kPathGradient, pBrush);
}

CString CInstBrushHatch::GetName() { return LoadResString(24766); }

CString CInstBrushHatch::GetDescription() { return LoadResString(24767); }

void CInstBrushHatch::Rebuild(DWORD id)
{
    const Gdiplus::ARGB foreground = PullColor(this, 0, id);
    const Gdiplus::ARGB background = PullColor(this, 1, id, 0x00FFFFFF);
    const int style = ParseHatchStyle(PullString(this, 2, id));
    m_paintTool.SetBrush(CPaintTool::kHatchBrush, new Gdiplus::HatchBrush(static_cast<Gdiplus::HatchStyle>(style),
                                                                          Color(foreground), Color(background)));
}

CString CInstBrushTexture::GetName() { return LoadResString(24776); }

CString CInstBrushTexture::GetDescription() { return LoadResString(24777); }

void CInstBrushTexture::Rebuild(DWORD id)
{
    Gdiplus::Bitmap* pBitmap = PullBitmap(this, 0, id);
    if (!pBitmap) {
        m_paintTool.Clear();
        return;
    }
    const int wrapMode = ParseWrapMode(PullString(this, 1, id));
    // The brush keeps its own copy of the image.
    m_paintTool.SetBrush(CPaintTool::kTextureBrush,
                         new Gdiplus::TextureBrush(pBitmap, static_cast<Gdiplus::WrapMode>(wrapMode)));
}

// ---- CInstPen -------------------------------------------------------------------------------------

CInstPen::~CInstPen() = default;

CString CInstPen::GetName() { return LoadResString(23941); }

CString CInstPen::GetDescription() { return LoadResString(23942); }

void CInstPen::Rebuild(DWORD id)
{
    const Gdiplus::ARGB colour = PullColor(this, 0, id);
    float width = PullFloat(this, 1, id);
    const int dashStyle = ParseDashStyle(PullString(this, 2, id));
    if (!(width > 0.0f))
        width = kThinnestPen;
    auto* pPen = new Gdiplus::Pen(Color(colour), width);
    pPen->SetDashStyle(static_cast<Gdiplus::DashStyle>(dashStyle));
    m_paintTool.SetPen(pPen);
}

void CInstPen::LoadData(CArchive& ar, short version)
{
    if (version < 159) {
        m_bRebuildAtStart = true;
        AddToSoundList();
        return;
    }
    CInstProperty::LoadData(ar, version);
    m_paintTool.Load(ar, version);
}

void CInstPen::SaveData(CArchive& ar)
{
    CInstProperty::SaveData(ar);
    m_paintTool.Save(ar);
}

void CInstPen::Init()
{
    if (m_bRebuildAtStart)
        Rebuild(NewTriggerId());
}

void CInstPen::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    Rebuild(id);
    if (IsPropertyMode() && m_propertyLink)
        m_propertyLink->Trigger(NewTriggerId(), 1);
    FireOutputs(this, id, 1);
}

void CInstPen::OnPropertyValueChanged(DWORD id, int outputIndex)
{
    (void)outputIndex;
    if (!m_propertyLink)
        return;
    if (const CPaintTool* pPanel = m_propertyLink->GetPaintTool(id, 0))
        m_paintTool = *pPanel;
    else
        m_paintTool.Clear();
    FireOutputs(this, id, 1);
}

void CInstPen::CreatePropertyModule() { CreatePanelModuleFromResource(*this, m_propertyLink, kPenPanelResource); }

CPaintTool* CInstPen::R2L_GetPaintTool(DWORD id, int index)
{
    (void)id;
    (void)index;
    return &m_paintTool;
}

// ---- CInstPenAttributes ---------------------------------------------------------------------------

CInstPenAttributes::CInstPenAttributes(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    AddToSoundList();
}

CString CInstPenAttributes::GetName() { return LoadResString(24694); }

CString CInstPenAttributes::GetDescription() { return LoadResString(24695); }

void CInstPenAttributes::Take(DWORD id)
{
    CConnectorIn* pIn = GetInput(0);
    if (const CPaintTool* pTool = pIn ? pIn->GetPaintTool(id) : nullptr)
        m_paintTool = *pTool;
    else
        m_paintTool.Clear();
}

void CInstPenAttributes::Init() { Take(NewTriggerId()); }

void CInstPenAttributes::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    Take(id);
    FireOutputs(this, id, 3);
}

Gdiplus::ARGB* CInstPenAttributes::R2L_GetColor(DWORD id, int index)
{
    (void)id;
    const Gdiplus::Pen* pPen = m_paintTool.GetPen();
    if (index != 0 || !pPen)
        return nullptr;
    // A pen painting with another fill keeps the last colour read.
    Color colour;
    if (pPen->GetPenType() == Gdiplus::PenTypeSolidColor && pPen->GetColor(&colour) == Gdiplus::Ok)
        m_colour = colour.GetValue();
    return &m_colour;
}

float CInstPenAttributes::R2L_GetFloat(DWORD id, int index)
{
    (void)id;
    const Gdiplus::Pen* pPen = m_paintTool.GetPen();
    return index == 1 && pPen ? pPen->GetWidth() : 0.0f;
}

CString CInstPenAttributes::R2L_GetString(DWORD id, int index)
{
    (void)id;
    const Gdiplus::Pen* pPen = m_paintTool.GetPen();
    return index == 2 && pPen ? DashStyleToText(pPen->GetDashStyle()) : CString();
}
