#include "components/gui/DrawComponents.h"

#include <cmath>

#include "components/gui/DrawingScopes.h"
#include "core/Connector.h"
#include "core/ModuleGuiRecords.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/ImageAttributes.h"
#include "plugin/FontDescription.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr float kPi = 3.14159265358979323846f;
// Bitmaps without a target area are 8 of their pixels to the grid unit.
constexpr float kBitmapPixelsPerUnit = 8.0f;

float ReadFloat(CInst* pInst, int n, DWORD id)
{
    CConnectorIn* pIn = pInst->GetInput(n);
    return pIn ? pIn->GetFloat(id) : 0.0f;
}

RectF* ReadArea(CInst* pInst, int n, DWORD id)
{
    CConnectorIn* pIn = pInst->GetInput(n);
    return pIn ? pIn->GetArea(id) : nullptr;
}

Gdiplus::Bitmap* ReadBitmap(CInst* pInst, int n, DWORD id)
{
    CConnectorIn* pIn = pInst->GetInput(n);
    return pIn ? pIn->GetBitmap(id) : nullptr;
}

// The attributes recolouring by the matrix of input n, or null when it gives none.
const Gdiplus::ImageAttributes* MatrixAttributes(CInst* pInst, int n, DWORD id, Gdiplus::ImageAttributes& attributes)
{
    CConnectorIn* pIn = pInst->GetInput(n);
    const Gdiplus::ColorMatrix* pMatrix = pIn ? pIn->GetColorMatrix(id) : nullptr;
    if (!pMatrix)
        return nullptr;
    attributes.SetColorMatrix(pMatrix);
    return &attributes;
}

// The whole bitmap into the target area, or at its natural size from grid point (0, 0).
void DrawWholeBitmap(Gdiplus::Graphics* pGraphics, Gdiplus::Bitmap* pBitmap, const RectF* pTarget,
                     const PointF& origin, float step, const Gdiplus::ImageAttributes* pAttributes)
{
    const float w = static_cast<float>(pBitmap->GetWidth());
    const float h = static_cast<float>(pBitmap->GetHeight());
    const RectF dest = pTarget ? PlaceArea(*pTarget, origin, step)
                               : RectF(-origin.X, -origin.Y, w * step / kBitmapPixelsPerUnit,
                                       h * step / kBitmapPixelsPerUnit);
    pGraphics->DrawImage(pBitmap, dest, 0, 0, w, h, Gdiplus::UnitPixel, pAttributes);
}

} // namespace

RectF PlaceArea(const RectF& area, const PointF& origin, float step)
{
    return RectF(step * area.X - origin.X, step * area.Y - origin.Y, step * area.Width, step * area.Height);
}

bool HasInputLink(CInst* pInst, int n)
{
    CConnectorIn* pIn = pInst->GetInput(n);
    return pIn && pIn->GetLinkCount() > 0;
}

// ---- text --------------------------------------------------------------------------------------

CDrawTextFont::CDrawTextFont(const CFontSpec* pSpec, float step, const CFontStore* pStore)
{
    if (pSpec)
        m_pCopy.reset(pSpec->CloneWithSize(pSpec->GetSize() * step));
    if (m_pCopy)
        m_pFont = m_pCopy->GetGdiplusFont(pStore);
    // Also when the copy could not be made.
    if (!m_pFont) {
        m_pDefault = std::make_unique<Gdiplus::Font>(u"Arial Black", step, Gdiplus::FontStyleRegular,
                                                     Gdiplus::UnitPixel);
        m_pFont = m_pDefault.get();
    }
}

CDrawTextFont::~CDrawTextFont() = default;

void CInstDrawText::L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const PointF& origin, float scale,
                             const RectF* pClip, int flags, int index)
{
    RectF* pBox = ReadArea(this, 1, id);
    CConnectorIn* pColourIn = GetInput(2);
    Gdiplus::ARGB* pColour = pColourIn ? pColourIn->GetColor(id) : nullptr;
    if (index == 0 && pGraphics && pBox && pColour) {
        CConnectorIn* pText = GetInput(3);
        const CStringW text = pText ? pText->GetString(id).ToWide() : CStringW();
        CConnectorIn* pFontIn = GetInput(4);
        CConnectorIn* pFormatIn = GetInput(5);
        const CFontSpec* pSpec = pFontIn ? pFontIn->GetFont(NewTriggerId()) : nullptr;
        const Gdiplus::StringFormat* pFormat = pFormatIn ? pFormatIn->GetStringFormat(NewTriggerId()) : nullptr;
        CSynth* pSynth = GetSynth();
        const CDrawTextFont font(pSpec, scale, pSynth ? pSynth->m_pFontStore : nullptr);
        Gdiplus::StringFormat centred;
        if (!pFormat) {
            centred.SetAlignment(Gdiplus::StringAlignmentCenter);
            centred.SetLineAlignment(Gdiplus::StringAlignmentCenter);
            pFormat = &centred;
        }
        if (!text.IsEmpty()) {
            Gdiplus::SolidBrush brush{Gdiplus::Color(*pColour)};
            pGraphics->DrawString(text.GetString(), text.GetLength(), font.Get(), PlaceArea(*pBox, origin, scale),
                                  pFormat, &brush);
        }
    }
    CInstViewBase::L2R_Draw(id, pGraphics, origin, scale, pClip, flags, index);
}

// ---- bitmaps -----------------------------------------------------------------------------------

void CInstDrawBitmap::L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const PointF& origin, float scale,
                               const RectF* pClip, int flags, int index)
{
    Gdiplus::Bitmap* pBitmap = index == 0 && pGraphics ? ReadBitmap(this, 2, id) : nullptr;
    if (pBitmap) {
        const RectF* pTarget = ReadArea(this, 1, id);
        Gdiplus::ImageAttributes attributes;
        const Gdiplus::ImageAttributes* pAttributes = nullptr;
        if (HasInputLink(this, 3)) {
            const int opacity = GetInput(3)->GetInt(id);
            if (opacity != 255) {
                Gdiplus::ColorMatrix matrix{};
                for (int i = 0; i < 5; ++i)
                    matrix.m[i][i] = 1.0f;
                matrix.m[3][3] = static_cast<float>(opacity) / 255.0f;
                attributes.SetColorMatrix(&matrix);
                pAttributes = &attributes;
            }
        }
        DrawWholeBitmap(pGraphics, pBitmap, pTarget, origin, scale, pAttributes);
    }
    CInstViewBase::L2R_Draw(id, pGraphics, origin, scale, pClip, flags, index);
}

void CInstDrawBitmapRC::L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const PointF& origin, float scale,
                                 const RectF* pClip, int flags, int index)
{
    Gdiplus::Bitmap* pBitmap = index == 0 && pGraphics ? ReadBitmap(this, 2, id) : nullptr;
    if (pBitmap) {
        const RectF* pTarget = ReadArea(this, 1, id);
        Gdiplus::ImageAttributes attributes;
        DrawWholeBitmap(pGraphics, pBitmap, pTarget, origin, scale, MatrixAttributes(this, 3, id, attributes));
    }
    CInstViewBase::L2R_Draw(id, pGraphics, origin, scale, pClip, flags, index);
}

void CInstDrawBitmapArea::L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const PointF& origin, float scale,
                                   const RectF* pClip, int flags, int index)
{
    Gdiplus::Bitmap* pBitmap = index == 0 && pGraphics ? ReadBitmap(this, 1, id) : nullptr;
    const RectF* pSource = pBitmap ? ReadArea(this, 2, id) : nullptr;
    // Copied: both areas may come from one producer, which overwrites its answer.
    const RectF source = pSource ? *pSource : RectF();
    const RectF* pTarget = pSource ? ReadArea(this, 3, id) : nullptr;
    if (pTarget) {
        Gdiplus::ImageAttributes attributes;
        pGraphics->DrawImage(pBitmap, PlaceArea(*pTarget, origin, scale), source.X, source.Y, source.Width,
                             source.Height, Gdiplus::UnitPixel, MatrixAttributes(this, 4, id, attributes));
    }
    CInstViewBase::L2R_Draw(id, pGraphics, origin, scale, pClip, flags, index);
}

// ---- clip --------------------------------------------------------------------------------------

Gdiplus::CombineMode DrawClipCombineMode(int mode)
{
    switch (mode) {
    case 1:
        return Gdiplus::CombineModeUnion;
    case 2:
        return Gdiplus::CombineModeComplement;
    case 3:
        return Gdiplus::CombineModeExclude;
    default:
        return mode >= 4 ? Gdiplus::CombineModeXor : Gdiplus::CombineModeIntersect;
    }
}

void CInstDrawClip::L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const PointF& origin, float scale,
                             const RectF* pClip, int flags, int index)
{
    const RectF* pArea = index == 0 && pGraphics ? ReadArea(this, 1, id) : nullptr;
    if (!pArea) {
        CInstViewBase::L2R_Draw(id, pGraphics, origin, scale, pClip, flags, index);
        return;
    }
    const RectF placed = PlaceArea(*pArea, origin, scale);
    CConnectorIn* pMode = GetInput(2);
    const Gdiplus::CombineMode mode = DrawClipCombineMode(pMode ? pMode->GetInt(id) : 0);
    Gdiplus::Region before;
    pGraphics->GetClip(&before);
    {
        const CClipScope combined(pGraphics, placed, mode);
        const CClipScope bounded(pGraphics, before, Gdiplus::CombineModeIntersect);
        CInstViewBase::L2R_Draw(id, pGraphics, origin, scale, pClip, flags, index);
    }
}

// ---- rotation ----------------------------------------------------------------------------------

PointF TurnPoint(const PointF& p, const PointF& centre, float degrees)
{
    const double a = static_cast<double>(degrees) * kPi / 180.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    const double dx = p.X - centre.X;
    const double dy = p.Y - centre.Y;
    return PointF(static_cast<float>(centre.X + dx * c - dy * s), static_cast<float>(centre.Y + dx * s + dy * c));
}

void CInstDrawRotate::ReadInputs(DWORD id, PointF& centre, float& angle)
{
    centre = PointF(ReadFloat(this, 1, id), ReadFloat(this, 2, id));
    angle = ReadFloat(this, 3, id);
}

void CInstDrawRotate::L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const PointF& origin, float scale,
                               const RectF* pClip, int flags, int index)
{
    if (index != 0 || !pGraphics) {
        CInstViewBase::L2R_Draw(id, pGraphics, origin, scale, pClip, flags, index);
        return;
    }
    PointF centre;
    float angle = 0;
    ReadInputs(id, centre, angle);
    Gdiplus::Matrix saved;
    pGraphics->GetTransform(&saved);
    PointF d(scale * centre.X, scale * centre.Y);
    saved.TransformPoints(&d);
    d = PointF(d.X - origin.X, d.Y - origin.Y);
    pGraphics->TranslateTransform(-d.X, -d.Y, Gdiplus::MatrixOrderAppend);
    pGraphics->RotateTransform(angle, Gdiplus::MatrixOrderAppend);
    pGraphics->TranslateTransform(d.X, d.Y, Gdiplus::MatrixOrderAppend);
    CInstViewBase::L2R_Draw(id, pGraphics, origin, scale, pClip, flags, index);
    pGraphics->SetTransform(&saved);
}

void CInstDrawRotate::L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index)
{
    if (index != 0 || !pEvent) {
        CInstViewBase::L2R_MouseEvent(id, pEvent, index);
        return;
    }
    PointF centre;
    float angle = 0;
    ReadInputs(id, centre, angle);
    const PointF point = pEvent->m_point;
    pEvent->m_point = TurnPoint(point, centre, -angle);
    CInstViewBase::L2R_MouseEvent(id, pEvent, index);
    pEvent->m_point = point;
}

CMouseCursorInfo* CInstDrawRotate::L2R_GetMousePositionInfo(DWORD id, const PointF& point, int index)
{
    PointF centre;
    float angle = 0;
    ReadInputs(NewTriggerId(), centre, angle);
    return CInstViewBase::L2R_GetMousePositionInfo(id, TurnPoint(point, centre, -angle), index);
}

void CInstDrawRotate::R2L_RedrawArea(DWORD id, const RectF& area, int index)
{
    PointF centre;
    float angle = 0;
    ReadInputs(NewTriggerId(), centre, angle);
    const PointF corners[4] = {TurnPoint(PointF(area.X, area.Y), centre, angle),
                               TurnPoint(PointF(area.GetRight(), area.Y), centre, angle),
                               TurnPoint(PointF(area.X, area.GetBottom()), centre, angle),
                               TurnPoint(PointF(area.GetRight(), area.GetBottom()), centre, angle)};
    float left = corners[0].X, right = corners[0].X, top = corners[0].Y, bottom = corners[0].Y;
    for (const PointF& p : corners) {
        left = std::min(left, p.X);
        right = std::max(right, p.X);
        top = std::min(top, p.Y);
        bottom = std::max(bottom, p.Y);
    }
    CInstViewBase::R2L_RedrawArea(id, RectF(left, top, right - left, bottom - top), index);
}

// ---- loop --------------------------------------------------------------------------------------

void CInstDrawLoop::L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const PointF& origin, float scale,
                             const RectF* pClip, int flags, int index)
{
    if (index != 0)
        return;
    const float step = ReadFloat(this, 2, id);
    if (step == 0.0f)
        return;
    const float start = ReadFloat(this, 1, id);
    const float end = ReadFloat(this, 3, id);
    CConnectorOut* pValueOut = GetOutput(1);
    for (int i = 0; i < kMaxIterations; ++i) {
        const float v = start + static_cast<float>(i) * step;
        if (!(v < end))
            break;
        m_current = v;
        const DWORD passId = NewTriggerId();
        if (pValueOut)
            pValueOut->Trigger(passId);
        CInstViewBase::L2R_Draw(passId, pGraphics, origin, scale, pClip, flags, index);
    }
}

float CInstDrawLoop::R2L_GetFloat(DWORD id, int index)
{
    (void)id;
    (void)index;
    return m_current;
}

// ---- smoothing ---------------------------------------------------------------------------------

void CInstSmooth::L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const PointF& origin, float scale,
                           const RectF* pClip, int flags, int index)
{
    if (index != 0 || !pGraphics) {
        CInstViewBase::L2R_Draw(id, pGraphics, origin, scale, pClip, flags, index);
        return;
    }
    CConnectorIn* pAntiAlias = GetInput(1);
    const bool bAntiAlias = pAntiAlias && pAntiAlias->GetBoolean(id);
    // Where the text layer has no subpixel rendering, ClearType text comes out grey anti-aliased.
    const bool bClearType = HasInputLink(this, 2) ? GetInput(2)->GetBoolean(id) : !bAntiAlias;
    if (bAntiAlias) {
        const CAntiAliasScope scope(pGraphics, bClearType);
        CInstViewBase::L2R_Draw(id, pGraphics, origin, scale, pClip, flags, index);
    } else {
        const CNoAntiAliasScope scope(pGraphics, bClearType);
        CInstViewBase::L2R_Draw(id, pGraphics, origin, scale, pClip, flags, index);
    }
}
