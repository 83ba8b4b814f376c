#include "components/gui/DrawingArchive.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/gdiplus/ImageCodecs.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/Stream.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr ULONGLONG kPathEntryBytes = 9;

Gdiplus::Bitmap* ReadEncodedImage(CArchive& ar)
{
    DWORD nBytes = 0;
    ar >> nBytes;
    if (nBytes == 0)
        return nullptr;
    ar.CheckAvailable(nBytes);
    std::vector<BYTE> bytes(nBytes);
    ar.Read(bytes.data(), nBytes);
    IStream* pStream = nullptr;
    if (CreateStreamOnHGlobal(nullptr, TRUE, &pStream) < 0 || !pStream)
        return Gdiplus::Bitmap::FromMemory(nullptr, 0);
    ULONG nWritten = 0;
    pStream->Write(bytes.data(), nBytes, &nWritten);
    LARGE_INTEGER start{};
    pStream->Seek(start, STREAM_SEEK_SET, nullptr);
    Gdiplus::Bitmap* pBitmap = Gdiplus::Bitmap::FromStream(pStream);
    pStream->Release();
    return pBitmap;
}

void WriteEncodedImage(CArchive& ar, const Gdiplus::Image* pImage, const CString& mimeType)
{
    std::vector<BYTE> bytes;
    CLSID clsid{};
    IStream* pStream = nullptr;
    if (pImage && GetEncoderClsid(mimeType, &clsid) >= 0 && CreateStreamOnHGlobal(nullptr, TRUE, &pStream) >= 0 &&
        pStream) {
        if (pImage->Save(pStream, &clsid) == Gdiplus::Ok)
            bytes = ReadAllStreamBytes(pStream);
        pStream->Release();
    }
    ar << static_cast<DWORD>(bytes.size());
    if (!bytes.empty())
        ar.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

} // namespace

std::vector<BYTE> ReadAllStreamBytes(IStream* pStream)
{
    std::vector<BYTE> bytes;
    STATSTG stat{};
    if (pStream->Stat(&stat, STATFLAG_NONAME) < 0 || stat.cbSize.QuadPart > kMaxMemoryStreamBytes)
        return bytes;
    LARGE_INTEGER start{};
    if (pStream->Seek(start, STREAM_SEEK_SET, nullptr) < 0)
        return bytes;
    bytes.resize(static_cast<size_t>(stat.cbSize.QuadPart));
    ULONG nRead = 0;
    if (!bytes.empty() && pStream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &nRead) < 0)
        nRead = 0;
    bytes.resize(nRead);
    return bytes;
}

void ReadPointF(CArchive& ar, PointF& point) { ar >> point.X >> point.Y; }

void WritePointF(CArchive& ar, const PointF& point) { ar << point.X << point.Y; }

void ReadRectF(CArchive& ar, RectF& rect) { ar >> rect.X >> rect.Y >> rect.Width >> rect.Height; }

void WriteRectF(CArchive& ar, const RectF& rect) { ar << rect.X << rect.Y << rect.Width << rect.Height; }

Gdiplus::GraphicsPath* ReadGraphicsPath(CArchive& ar)
{
    int fillMode = 0;
    int count = 0;
    ar >> fillMode >> count;
    const auto mode = static_cast<Gdiplus::FillMode>(fillMode);
    if (count <= 0)
        return new Gdiplus::GraphicsPath(mode);
    ar.CheckAvailable(static_cast<ULONGLONG>(count), kPathEntryBytes);
    std::vector<PointF> points(static_cast<size_t>(count));
    std::vector<BYTE> types(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        ReadPointF(ar, points[i]);
        ar >> types[i];
    }
    return new Gdiplus::GraphicsPath(points.data(), types.data(), count, mode);
}

void WriteGraphicsPath(CArchive& ar, const Gdiplus::GraphicsPath& path)
{
    const int count = path.GetPointCount();
    ar << static_cast<int>(path.GetFillMode()) << count;
    if (count <= 0)
        return;
    std::vector<PointF> points(static_cast<size_t>(count));
    std::vector<BYTE> types(static_cast<size_t>(count));
    path.GetPathPoints(points.data(), count);
    path.GetPathTypes(types.data(), count);
    for (int i = 0; i < count; ++i) {
        WritePointF(ar, points[i]);
        ar << types[i];
    }
}

Gdiplus::Bitmap* ReadBitmap(CArchive& ar) { return ReadEncodedImage(ar); }

Gdiplus::Image* ReadImage(CArchive& ar) { return ReadEncodedImage(ar); }

void WriteBitmap(CArchive& ar, const Gdiplus::Bitmap* pBitmap, const CString& mimeType)
{
    WriteEncodedImage(ar, pBitmap, mimeType);
}

void WriteImage(CArchive& ar, const Gdiplus::Image* pImage, const CString& mimeType)
{
    WriteEncodedImage(ar, pImage, mimeType);
}

int GetEncoderClsid(const CString& mimeType, CLSID* pClsid)
{
    UINT count = 0;
    UINT size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0)
        return -1;
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[size]);
    if (!buffer)
        return -1;
    auto* pEncoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.get());
    if (Gdiplus::GetImageEncoders(count, size, pEncoders) != Gdiplus::Ok)
        return -1;
    const CStringW wide = mimeType.ToWide();
    for (UINT i = 0; i < count; ++i) {
        const WCHAR* pszMime = pEncoders[i].MimeType;
        if (!pszMime || wide != CStringW(pszMime))
            continue;
        if (pClsid)
            *pClsid = pEncoders[i].Clsid;
        return static_cast<int>(i);
    }
    return -1;
}
