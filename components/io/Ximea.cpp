#include "components/io/Ximea.h"

#include <algorithm>

#include "core/Connector.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/win32/Resources.h"
#include "plugin/VendorLoaders.h"

namespace {

enum {
    kInIndex,
    kInOpen,
    kInClose,
    kInGrab,
    kInWidth,
    kInHeight,
    kInFormat,
    kInFrameRate,
    kInExposure,
    kInGain,
    kInDownsampling,
};
constexpr DWORD kGrabTimeoutMs = 1000;

int BytesPerPixel(int format) { return format >= 0 && format <= 2 ? format + 1 : 4; }

} // namespace

int XimeaDownsampling(int value)
{
    if (value <= 1)
        return 1;
    return value <= 3 ? 2 : 4;
}

Gdiplus::Bitmap* BitmapFromXimeaImage(const SXimeaImage& image)
{
    const long long width = image.width;
    const long long height = image.height;
    if (!image.pBuffer || width <= 0 || height <= 0 || width > Gdiplus::kMaxImageSide ||
        height > Gdiplus::kMaxImageSide || width * height > Gdiplus::kMaxImagePixels)
        return nullptr;
    const int bytes = BytesPerPixel(image.format);
    const long long stride = bytes * width;
    // A size the API left out is taken on trust; a stated one must hold the whole frame.
    if (image.bufferSize != 0 && image.bufferSize < stride * height)
        return nullptr;
    auto pBitmap = std::make_unique<Gdiplus::Bitmap>(static_cast<INT>(width), static_cast<INT>(height));
    if (pBitmap->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    const BYTE* pRows = static_cast<const BYTE*>(image.pBuffer);
    for (long long y = 0; y < height; ++y) {
        const BYTE* p = pRows + y * stride;
        DWORD* pOut = reinterpret_cast<DWORD*>(pBitmap->GetPixelData() + y * pBitmap->GetStride());
        for (long long x = 0; x < width; ++x, p += bytes) {
            DWORD rgb = 0;
            switch (bytes) {
            case 1:
                rgb = p[0] * 0x010101u;
                break;
            case 2:
                rgb = p[1] * 0x010101u;   // the high byte of a little-endian grey level
                break;
            default:
                rgb = (DWORD(p[2]) << 16) | (DWORD(p[1]) << 8) | p[0];   // blue, green, red in memory
                break;
            }
            pOut[x] = 0xFF000000u | rgb;
        }
    }
    pBitmap->MarkPixelsChanged();
    return pBitmap.release();
}

CInstXimea::CInstXimea(WORD typeId, CInstCustom* pParent, const float* pPosition) : CInst(typeId, pParent, pPosition)
{
}

CInstXimea::~CInstXimea()
{
    // Nobody is left to tell about the frame.
    DropFrame(false);
    Close();
}

CString CInstXimea::GetName() { return LoadResString(26325); }
CString CInstXimea::GetDescription() { return LoadResString(26324); }

bool CInstXimea::IsInputLinked(int index)
{
    CConnectorIn* pIn = index >= kInWidth ? GetInput(index) : nullptr;
    return pIn && pIn->GetLinkCount() > 0;
}

Gdiplus::Bitmap* CInstXimea::R2L_GetBitmap(DWORD, int) { return m_pFrame.get(); }

const SXimeaApi* CInstXimea::Api()
{
    if (const SXimeaApi* pApi = GetXimeaApiOverride())
        return pApi;
    return LoadXimeaLibrary(true, true) ? ResolveXimeaApi() : nullptr;
}

void CInstXimea::DropFrame(bool bTell)
{
    if (!m_pFrame)
        return;
    // Consumers learn there is no bitmap before the old one goes.
    std::unique_ptr<Gdiplus::Bitmap> pOld = std::move(m_pFrame);
    if (CConnectorOut* pOut = bTell ? GetOutput(0) : nullptr)
        pOut->Trigger(NewTriggerId());
}

void CInstXimea::Close()
{
    if (m_handle && m_pApi)
        m_pApi->CloseDevice(m_handle);
    m_handle = nullptr;
}

void CInstXimea::Open(DWORD id)
{
    const SXimeaApi* pApi = Api();
    if (!pApi)
        return;
    DropFrame(true);
    Close();
    m_pApi = pApi;
    CConnectorIn* pIndex = GetInput(kInIndex);
    const int index = pIndex ? pIndex->GetInt(id) : 0;
    void* handle = nullptr;
    if (pApi->OpenDevice(static_cast<DWORD>(std::max(index, 0)), &handle) != 0 || !handle)
        return;
    m_handle = handle;
    for (int input = kInWidth; input <= kInDownsampling; ++input) {
        if (IsInputLinked(input))
            SetParam(input, id);
    }
}

void CInstXimea::SetParam(int input, DWORD id)
{
    enum EKind { kInt, kFormatValue, kRate, kFloat, kDownsampled };
    struct SParam {
        int input;
        const char* pszName;
        EKind kind;
    };
    static const SParam kParams[] = {
        {kInWidth, "width", kInt},           {kInHeight, "height", kInt},   {kInFormat, "imgdataformat", kFormatValue},
        {kInFrameRate, "framerate", kRate},  {kInExposure, "exposure", kInt}, {kInGain, "gain", kFloat},
        {kInDownsampling, "downsampling", kDownsampled},
    };
    CConnectorIn* pIn = GetInput(input);
    if (!m_handle || !pIn || pIn->GetLinkCount() == 0)
        return;
    for (const SParam& param : kParams) {
        if (param.input != input)
            continue;
        // The camera's answer is not used: an unsupported setting leaves the old one.
        if (param.kind == kRate || param.kind == kFloat) {
            float value = param.kind == kRate ? static_cast<float>(pIn->GetInt(id)) : pIn->GetFloat(id);
            m_pApi->SetParam(m_handle, param.pszName, &value, sizeof(value), kXimeaTypeFloat);
        } else {
            int value = pIn->GetInt(id);
            if (param.kind == kFormatValue)
                value = std::clamp(value, 0, 3);
            else if (param.kind == kDownsampled)
                value = XimeaDownsampling(value);
            m_pApi->SetParam(m_handle, param.pszName, &value, sizeof(value), kXimeaTypeInt);
        }
    }
}

void CInstXimea::Grab()
{
    if (!m_handle || !m_pApi)
        return;
    SXimeaImage image;
    m_pApi->GetImage(m_handle, kGrabTimeoutMs, &image);
    if (!image.pBuffer)
        return;
    // Copied out: the API's buffer is only lent until the next frame or the close.
    if (Gdiplus::Bitmap* pBitmap = BitmapFromXimeaImage(image))
        m_pFrame.reset(pBitmap);
}

void CInstXimea::L2R_TriggerId(DWORD id, int index)
{
    if (index == kInOpen) {
        Open(id);
        return;
    }
    if (index == kInClose) {
        DropFrame(true);
        Close();
        return;
    }
    if (!m_handle)
        return;
    switch (index) {
    case kInGrab:
        Grab();
        if (CConnectorOut* pOut = GetOutput(0))
            pOut->Trigger(id);
        break;
    case kInFormat:
        Open(id);
        break;
    case kInWidth:
    case kInHeight:
    case kInFrameRate:
    case kInExposure:
    case kInGain:
    case kInDownsampling:
        SetParam(index, id);
        break;
    default:
        break;
    }
}
