#include "components/gui/SvgComponent.h"

#include <cmath>

#include "components/gui/DrawingScopes.h"
#include "core/Connector.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/GraphicsPath.h"
#include "platform/gdiplus/Pens.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/Resources.h"
#include "plugin/Paths.h"

namespace {

enum { kInPath, kInWidth, kInHeight, kInModeX, kInModeY, kInLoad };
enum { kOutBitmap, kOutLoaded, kOutMissing };

// The reader gives red in the lowest byte; GDI+ wants blue there.
Gdiplus::ARGB ToArgb(uint32_t packed)
{
    return (packed & 0xFF00FF00u) | ((packed & 0xFFu) << 16) | ((packed >> 16) & 0xFFu);
}

std::unique_ptr<SSvgImage> ParseText(const std::vector<char>& text)
{
    if (text.empty())
        return nullptr;
    std::unique_ptr<SSvgImage> image = ParseSvg(text.data(), text.size() - 1);
    if (image && image->width > 0 && image->height > 0)
        return image;
    return nullptr;
}

} // namespace

SSvgPlacement PlaceSvg(float W, float H, float targetWidth, float targetHeight, const CString& modeX,
                       const CString& modeY)
{
    SSvgPlacement p;
    // 1 or less, and not a number, give 1.
    p.targetWidth = targetWidth > 1 ? targetWidth : 1;
    p.targetHeight = targetHeight > 1 ? targetHeight : 1;
    CString x(modeX), y(modeY);
    x.MakeLower();
    y.MakeLower();
    const float Tw = p.targetWidth, Th = p.targetHeight;
    if (x == "fit")
        p.scaleX = Tw / W;
    else
        p.offsetX = (Tw - W) / 2;
    if (y == "aspect" && x != "aspect") {
        p.scaleY = p.scaleX;
        p.offsetY = (Th - p.scaleX * H) / 2;
    } else if (y == "fit") {
        p.scaleY = Th / H;
    } else {
        p.offsetY = (Th - H) / 2;
    }
    if (x == "aspect" && y != "aspect") {
        p.scaleX = p.scaleY;
        p.offsetX = (Tw - p.scaleY * W) / 2;
    }
    p.strokeFactor = (p.scaleX + p.scaleY) / 2;
    return p;
}

std::unique_ptr<Gdiplus::Bitmap> DrawSvgImage(const SSvgImage& image, const SSvgPlacement& placement)
{
    const INT w = static_cast<INT>(std::ceil(placement.targetWidth));
    const INT h = static_cast<INT>(std::ceil(placement.targetHeight));
    auto pBitmap = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(pBitmap.get());
    CAntiAliasScope scope(&graphics, false);
    graphics.TranslateTransform(placement.offsetX, placement.offsetY, Gdiplus::MatrixOrderPrepend);
    const float sx = placement.scaleX, sy = placement.scaleY;
    for (const SSvgShape& shape : image.shapes) {
        if (!shape.visible)
            continue;
        for (const SSvgPath& path : shape.paths) {
            Gdiplus::GraphicsPath gp(Gdiplus::FillModeAlternate);
            const std::vector<float>& pt = path.points;
            const int count = path.PointCount();
            // Only whole segments: a point list not of 1 + 3k points leaves its tail out.
            for (int i = 0; i + 3 < count; i += 3) {
                auto at = [&](int k) {
                    return Gdiplus::PointF(pt[static_cast<size_t>(2 * k)] * sx, pt[static_cast<size_t>(2 * k + 1)] * sy);
                };
                gp.AddBezier(at(i), at(i + 1), at(i + 2), at(i + 3));
            }
            if (shape.fill.type == SSvgPaint::Colour) {
                Gdiplus::SolidBrush brush(Gdiplus::Color(ToArgb(shape.fill.colour)));
                graphics.FillPath(&brush, &gp);
            }
            if (shape.stroke.type == SSvgPaint::Colour) {
                Gdiplus::Pen pen(Gdiplus::Color(ToArgb(shape.stroke.colour)), shape.strokeWidth * placement.strokeFactor);
                graphics.DrawPath(&pen, &gp);
            }
        }
    }
    return pBitmap;
}

CInstSvg::CInstSvg(WORD typeId, CInstCustom* pParent, const float* pPosition) : CInst(typeId, pParent, pPosition) {}

CInstSvg::~CInstSvg() = default;

CString CInstSvg::GetName() { return LoadResString(26469); }

CString CInstSvg::GetDescription() { return LoadResString(26470); }

void CInstSvg::LoadData(CArchive& ar, short version)
{
    (void)version;
    int length = 0;
    ar >> length;
    // A negative length, or one past the record, is a broken file.
    if (length < 0)
        AfxThrowArchiveException(CArchiveException::badIndex);
    ar.CheckAvailable(static_cast<ULONGLONG>(length));
    std::vector<char> text(static_cast<size_t>(length));
    if (length > 0 && ar.Read(text.data(), static_cast<UINT>(length)) != static_cast<UINT>(length))
        AfxThrowArchiveException(CArchiveException::endOfFile);
    m_pBitmap.reset();
    m_pImage.reset();
    if (length > kSvgMaxFileBytes + 1) {
        m_text.clear();   // no file could have given it: skipped
        return;
    }
    // The stored terminator is not trusted.
    if (!text.empty())
        text.back() = 0;
    m_text = std::move(text);
}

void CInstSvg::SaveData(CArchive& ar)
{
    ar << static_cast<int>(m_text.size());
    if (!m_text.empty())
        ar.Write(m_text.data(), static_cast<UINT>(m_text.size()));
}

void CInstSvg::L2R_TriggerId(DWORD id, int index)
{
    (void)id;
    if (index == kInLoad) {
        Load();
    } else if (index >= kInWidth && index <= kInModeY) {
        m_pBitmap.reset();
        if (CConnectorOut* pOut = GetOutput(kOutBitmap))
            pOut->Trigger(NewTriggerId());
    }
}

Gdiplus::Bitmap* CInstSvg::R2L_GetBitmap(DWORD id, int index)
{
    (void)id, (void)index;
    if (!m_pBitmap) {
        if (!m_pImage)
            m_pImage = ParseText(m_text);
        if (m_pImage)
            Render();
    }
    return m_pBitmap.get();
}

void CInstSvg::Load()
{
    CConnectorIn* pPath = GetInput(kInPath);
    const CString path = pPath ? pPath->GetString(NewTriggerId()) : CString();
    if (!FileExists(path)) {
        if (CConnectorOut* pOut = GetOutput(kOutMissing))
            pOut->Trigger(NewTriggerId());
        return;
    }
    std::vector<char> text(static_cast<size_t>(kSvgMaxFileBytes) + 1);
    int n = kSvgMaxFileBytes;
    ReadFileToBuffer(path, text.data(), n);
    if (n <= 0)
        return;
    text[static_cast<size_t>(n)] = 0;
    text.resize(static_cast<size_t>(n) + 1);
    std::unique_ptr<SSvgImage> image = ParseText(text);
    if (!image)
        return;
    m_text = std::move(text);
    m_pImage = std::move(image);
    Render();
    if (CConnectorOut* pOut = GetOutput(kOutBitmap))
        pOut->Trigger(NewTriggerId());
    if (CConnectorOut* pOut = GetOutput(kOutLoaded))
        pOut->Trigger(NewTriggerId());
}

void CInstSvg::Render()
{
    const float W = m_pImage->width, H = m_pImage->height;
    CConnectorIn* pW = GetInput(kInWidth);
    CConnectorIn* pH = GetInput(kInHeight);
    CConnectorIn* pX = GetInput(kInModeX);
    CConnectorIn* pY = GetInput(kInModeY);
    const float Tw = pW && pW->GetLinkCount() > 0 ? pW->GetFloat(NewTriggerId()) : W;
    const float Th = pH && pH->GetLinkCount() > 0 ? pH->GetFloat(NewTriggerId()) : H;
    const CString modeX = pX ? pX->GetString(NewTriggerId()) : CString();
    const CString modeY = pY ? pY->GetString(NewTriggerId()) : CString();
    m_pBitmap = DrawSvgImage(*m_pImage, PlaceSvg(W, H, Tw, Th, modeX, modeY));
}
