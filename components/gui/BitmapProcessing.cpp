#include "components/gui/BitmapProcessing.h"

#include "components/gui/AreaPointComponents.h"
#include "components/gui/BitmapComponents.h"
#include "components/gui/DrawingArchive.h"
#include "components/gui/DrawingScopes.h"
#include "components/gui/GuiPulls.h"
#include "core/FloatToInt.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Resources.h"
#include "plugin/Paths.h"

using namespace guipulls;

namespace {

constexpr float kDefaultScale = 8.0f;
constexpr int kDrawToBitmapFlags = 4;

} // namespace

Gdiplus::Bitmap* CInstOwnedBitmap::R2L_GetBitmap(DWORD id, int index)
{
    (void)id;
    (void)index;
    return m_pBitmap.get();
}

float CInstOwnedBitmap::PullScale(int input, DWORD id)
{
    return IsInputLinked(input) ? PullFloat(this, input, id) : kDefaultScale;
}

void CInstOwnedBitmap::DrawViews(DWORD id, float scale)
{
    {
        // A bitmap that could not be made gives a surface that draws nothing.
        Gdiplus::Graphics graphics(m_pBitmap.get());
        CAntiAliasScope antiAlias(&graphics, false);
        if (CConnectorOut* pView = GetOutput(1))
            pView->L2R_Draw(id, &graphics, Gdiplus::PointF(0, 0), scale, nullptr, kDrawToBitmapFlags);
    }
    Fire(this, 0, id);
    Fire(this, 2, id);
}

// ---- CInstBitmapCreate ----------------------------------------------------------------------------

CString CInstBitmapCreate::GetName() { return LoadResString(20529); }

CString CInstBitmapCreate::GetDescription() { return LoadResString(20528); }

void CInstBitmapCreate::L2R_TriggerId(DWORD id, int index)
{
    if (index == 3) {
        const int width = PullInt(this, 0, id);
        const int height = PullInt(this, 1, id);
        m_pBitmap = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppARGB);
    } else if (index != 4 || !m_pBitmap) {
        return;
    }
    DrawViews(id, PullScale(2, id));
}

Gdiplus::RectF* CInstBitmapCreate::R2L_GetViewArea(DWORD id, int index)
{
    if (index != 1)
        return nullptr;
    const int width = PullInt(this, 0, id);
    const int height = PullInt(this, 1, id);
    const float scale = PullScale(2, id);
    if (width <= 0 || height <= 0 || !(scale > 0.0f))
        return nullptr;
    m_viewArea = Gdiplus::RectF(0, 0, static_cast<float>(width) / scale, static_cast<float>(height) / scale);
    return &m_viewArea;
}

// ---- CInstBitmapDrawToBitmap ----------------------------------------------------------------------

CString CInstBitmapDrawToBitmap::GetName() { return LoadResString(20556); }

CString CInstBitmapDrawToBitmap::GetDescription() { return LoadResString(20555); }

void CInstBitmapDrawToBitmap::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    const Gdiplus::Bitmap* pSource = PullBitmap(this, 0, id);
    if (!pSource)
        return;
    m_pBitmap.reset(CopyWholeBitmap(pSource));
    DrawViews(id, PullScale(1, id));
}

// ---- CInstBitmapResize ----------------------------------------------------------------------------

CString CInstBitmapResize::GetName() { return LoadResString(20548); }

CString CInstBitmapResize::GetDescription() { return LoadResString(20547); }

void CInstBitmapResize::L2R_TriggerId(DWORD id, int index)
{
    if (index != 2)
        return;
    Gdiplus::Bitmap* pSource = PullBitmap(this, 0, id);
    const float factor = PullFloat(this, 1, id);
    if (!pSource)
        return;
    // Sides the layer refuses (0, negative, too large) give a bitmap without pixels.
    const int width = FloatToIntTrunc(static_cast<double>(pSource->GetWidth()) * factor);
    const int height = FloatToIntTrunc(static_cast<double>(pSource->GetHeight()) * factor);
    m_pBitmap = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics graphics(m_pBitmap.get());
        graphics.DrawImage(pSource, Gdiplus::RectF(0, 0, static_cast<float>(width), static_cast<float>(height)));
    }
    FireOutputs(this, NewTriggerId(), 2);
}

// ---- CInstBitmapSampleAndHold ---------------------------------------------------------------------

CString CInstBitmapSampleAndHold::GetName() { return LoadResString(25339); }

CString CInstBitmapSampleAndHold::GetDescription() { return LoadResString(25340); }

void CInstBitmapSampleAndHold::L2R_TriggerId(DWORD id, int index)
{
    if (index != 1)
        return;
    m_pBitmap.reset();
    m_pBitmap.reset(CopyWholeBitmap(PullBitmap(this, 0, id)));
    FireOutputs(this, id, 2);
}

void CInstBitmapSampleAndHold::LoadData(CArchive& ar, short version)
{
    (void)version;
    BYTE present = 0;
    ar >> present;
    m_pBitmap.reset(present ? ReadBitmap(ar) : nullptr);
}

void CInstBitmapSampleAndHold::SaveData(CArchive& ar)
{
    const CString format = m_pBitmap ? PullString(this, 2, NewTriggerId()) : CString("none");
    if (format == "none") {
        ar << BYTE(0);
        return;
    }
    ar << BYTE(1);
    WriteBitmap(ar, m_pBitmap.get(), ImageFormatMimeType(format));
}

// ---- CInstBitmapSave ------------------------------------------------------------------------------

CString CInstBitmapSave::GetName() { return LoadResString(20550); }

CString CInstBitmapSave::GetDescription() { return LoadResString(20549); }

void CInstBitmapSave::L2R_TriggerId(DWORD id, int index)
{
    (void)id;
    if (index != 2)
        return;
    const Gdiplus::Bitmap* pBitmap = PullBitmap(this, 0, NewTriggerId());
    if (!pBitmap)
        return;
    const CString path = PullString(this, 1, NewTriggerId());
    const CString folder = GetFolderPart(path);
    if (!folder.IsEmpty())
        CreateFolderPath(folder);
    CLSID clsid{};
    if (GetEncoderClsid(ImageFormatMimeType(PullString(this, 3, NewTriggerId())), &clsid) >= 0)
        pBitmap->Save(AnsiToUtf16(path.str()).c_str(), &clsid);
    Fire(this, 0, NewTriggerId());
}
