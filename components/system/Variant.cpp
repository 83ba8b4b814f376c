#include "components/system/Variant.h"

#include <cstring>
#include <stdexcept>

#include "platform/mfc/Archive.h"

using Gdiplus::Bitmap;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

void SaveCount(CArchive& ar, size_t n)
{
    ar << static_cast<unsigned>(n);
}

// A count of elements that must still be in the archive, checked before anything is allocated.
UINT32 LoadCount(CArchive& ar, ULONGLONG nElemSize)
{
    unsigned n = 0;
    ar >> n;
    ar.CheckAvailable(n, nElemSize);
    return n;
}

char* CopyText(const CString& s)
{
    const size_t n = static_cast<size_t>(s.GetLength());
    char* p = new char[n + 1];
    std::memcpy(p, s.GetString(), n);
    p[n] = '\0';
    return p;
}

void SavePointF(CArchive& ar, float x, float y)
{
    ar << x << y;
}

}  // namespace

CVariant* CVariant::NewInstance(int type)
{
    switch (type) {
    case kVariantNothing: return new CVariantNothing();
    case kVariantString: return new CVariantString(CString());
    case kVariantFloat: return new CVariantFloat();
    case kVariantInt: return new CVariantInt();
    case kVariantBool: return new CVariantBool();
    case kVariantPoint: return new CVariantPoint();
    case kVariantArea: return new CVariantArea();
    case kVariantColor: return new CVariantColor();
    case kVariantStringVector: return new CVariantStringVector(std::vector<CString>());
    case kVariantFloatVector: return new CVariantFloatVector(std::vector<float>());
    case kVariantIntVector: return new CVariantIntVector(std::vector<INT32>());
    case kVariantPointVector: return new CVariantPointVector(std::vector<PointF>());
    case kVariantBitmap: return new CVariantBitmap();
    case kVariantSdkPoint: return new CVariantSdkPoint();
    case kVariantSdkArea: return new CVariantSdkArea();
    case kVariantSdkColor: return new CVariantSdkColor();
    case kVariantSdkStringArray: return new CVariantSdkStringArray();
    case kVariantSdkFloatArray: return new CVariantSdkFloatArray();
    case kVariantSdkIntArray: return new CVariantSdkIntArray();
    case kVariantSdkPointArray: return new CVariantSdkPointArray();
    case kVariantSdkBitmap: return new CVariantSdkBitmap();
    default: throw std::runtime_error("NewInstance: Not implemented");
    }
}

// ---- host values ----

CVariantString::CVariantString(const char* psz) : CVariantT(psz ? CString(psz) : CString()) {}

void CVariantString::Save(CArchive& ar) const { ar << m_value; }
void CVariantString::Load(CArchive& ar) { ar >> m_value; }

void CVariantFloat::Save(CArchive& ar) const { ar << m_value; }
void CVariantFloat::Load(CArchive& ar) { ar >> m_value; }

void CVariantInt::Save(CArchive& ar) const { ar << static_cast<int>(m_value); }
void CVariantInt::Load(CArchive& ar)
{
    int n = 0;
    ar >> n;
    m_value = n;
}

void CVariantBool::Save(CArchive& ar) const { ar << static_cast<BYTE>(m_value ? 1 : 0); }
void CVariantBool::Load(CArchive& ar)
{
    BYTE b = 0;
    ar >> b;
    m_value = b != 0;
}

CVariantPoint::CVariantPoint(const QnSdkPoint* p) : CVariantT(p ? PointF(p->x, p->y) : PointF()) {}
void CVariantPoint::Save(CArchive& ar) const { SavePointF(ar, m_value.X, m_value.Y); }
void CVariantPoint::Load(CArchive& ar) { ar >> m_value.X >> m_value.Y; }

CVariantArea::CVariantArea(const QnSdkArea* p) : CVariantT(p ? RectF(p->x, p->y, p->width, p->height) : RectF()) {}
void CVariantArea::Save(CArchive& ar) const { ar << m_value.X << m_value.Y << m_value.Width << m_value.Height; }
void CVariantArea::Load(CArchive& ar) { ar >> m_value.X >> m_value.Y >> m_value.Width >> m_value.Height; }

void CVariantColor::Save(CArchive& ar) const { ar << static_cast<unsigned>(m_value.GetValue()); }
void CVariantColor::Load(CArchive& ar)
{
    unsigned argb = 0;
    ar >> argb;
    m_value.SetValue(argb);
}

CVariantStringVector::CVariantStringVector(const QnSdkStringArray* p)
{
    if (!p || !p->pItems)
        return;
    m_value.reserve(p->count);
    for (UINT32 i = 0; i < p->count; ++i)
        m_value.push_back(p->pItems[i] ? CString(p->pItems[i]) : CString());
}

void CVariantStringVector::Save(CArchive& ar) const
{
    SaveCount(ar, m_value.size());
    for (const CString& s : m_value)
        ar << s;
}

void CVariantStringVector::Load(CArchive& ar)
{
    m_value.clear();
    const UINT32 n = LoadCount(ar, 1);
    for (UINT32 i = 0; i < n; ++i) {
        CString s;
        ar >> s;
        m_value.push_back(s);
    }
}

CVariantFloatVector::CVariantFloatVector(const QnSdkFloatArray* p)
{
    if (p && p->pItems)
        m_value.assign(p->pItems, p->pItems + p->count);
}

void CVariantFloatVector::Save(CArchive& ar) const
{
    SaveCount(ar, m_value.size());
    for (float f : m_value)
        ar << f;
}

void CVariantFloatVector::Load(CArchive& ar)
{
    m_value.clear();
    const UINT32 n = LoadCount(ar, 4);
    m_value.resize(n);
    for (float& f : m_value)
        ar >> f;
}

CVariantIntVector::CVariantIntVector(const QnSdkIntArray* p)
{
    if (p && p->pItems)
        m_value.assign(p->pItems, p->pItems + p->count);
}

void CVariantIntVector::Save(CArchive& ar) const
{
    SaveCount(ar, m_value.size());
    for (INT32 n : m_value)
        ar << static_cast<int>(n);
}

void CVariantIntVector::Load(CArchive& ar)
{
    m_value.clear();
    const UINT32 n = LoadCount(ar, 4);
    m_value.resize(n);
    for (INT32& v : m_value) {
        int x = 0;
        ar >> x;
        v = x;
    }
}

CVariantPointVector::CVariantPointVector(const QnSdkPointArray* p)
{
    if (!p || !p->pItems)
        return;
    m_value.reserve(p->count);
    for (UINT32 i = 0; i < p->count; ++i)
        m_value.emplace_back(p->pItems[i].x, p->pItems[i].y);
}

void CVariantPointVector::Save(CArchive& ar) const
{
    SaveCount(ar, m_value.size());
    for (const PointF& pt : m_value)
        SavePointF(ar, pt.X, pt.Y);
}

void CVariantPointVector::Load(CArchive& ar)
{
    m_value.clear();
    const UINT32 n = LoadCount(ar, 8);
    m_value.resize(n);
    for (PointF& pt : m_value)
        ar >> pt.X >> pt.Y;
}

CVariantBitmap::CVariantBitmap(const QnSdkBitmap* p) : CVariantT(nullptr)
{
    if (!p || !p->pPixels || p->width == 0 || p->height == 0)
        return;
    // A module's record is not trusted further than its own claims can be checked: a row must hold
    // its pixels, and whole ones.
    if (p->width > static_cast<UINT32>(Gdiplus::kMaxImageSide) || p->height > static_cast<UINT32>(Gdiplus::kMaxImageSide) ||
        p->stride < static_cast<INT64>(p->width) * 4 || p->stride % 4 != 0)
        return;
    // Over the module's memory, which the module keeps valid while the host holds the value.
    auto* pBitmap = new Bitmap(static_cast<INT>(p->width), static_cast<INT>(p->height), p->stride, PixelFormat32bppARGB,
                               p->pPixels);
    if (pBitmap->GetLastStatus() != Gdiplus::Ok) {
        delete pBitmap;
        return;
    }
    m_value = pBitmap;
}

CVariantBitmap::~CVariantBitmap()
{
    delete m_value;
}

void CVariantBitmap::Save(CArchive& ar) const
{
    if (!m_value) {
        ar << static_cast<BYTE>(0);
        return;
    }
    ar << static_cast<BYTE>(1);
    std::vector<BYTE> png;
    if (m_value->SaveAsPng(png) != Gdiplus::Ok)
        png.clear();
    SaveCount(ar, png.size());
    if (!png.empty())
        ar.Write(png.data(), static_cast<UINT>(png.size()));
}

void CVariantBitmap::Load(CArchive& ar)
{
    delete m_value;
    m_value = nullptr;
    BYTE bHas = 0;
    ar >> bHas;
    if (!bHas)
        return;
    const UINT32 n = LoadCount(ar, 1);
    if (n == 0)
        return;
    std::vector<BYTE> png(n);
    ar.Read(png.data(), n);
    Bitmap* pBitmap = Bitmap::FromMemory(png.data(), png.size());
    if (pBitmap && pBitmap->GetLastStatus() == Gdiplus::Ok && pBitmap->GetWidth() > 0)
        m_value = pBitmap;
    else
        delete pBitmap;
}

// ---- module-side values ----

CVariantSdkPoint::CVariantSdkPoint(const PointF* p) : CVariantT(p ? QnSdkPoint{p->X, p->Y} : QnSdkPoint{}) {}
void CVariantSdkPoint::Save(CArchive& ar) const { SavePointF(ar, m_value.x, m_value.y); }
void CVariantSdkPoint::Load(CArchive& ar) { ar >> m_value.x >> m_value.y; }

CVariantSdkArea::CVariantSdkArea(const RectF* p)
    : CVariantT(p ? QnSdkArea{p->X, p->Y, p->Width, p->Height} : QnSdkArea{})
{
}
void CVariantSdkArea::Save(CArchive& ar) const { ar << m_value.x << m_value.y << m_value.width << m_value.height; }
void CVariantSdkArea::Load(CArchive& ar) { ar >> m_value.x >> m_value.y >> m_value.width >> m_value.height; }

void CVariantSdkColor::Save(CArchive& ar) const { ar << static_cast<unsigned>(m_value); }
void CVariantSdkColor::Load(CArchive& ar)
{
    unsigned argb = 0;
    ar >> argb;
    m_value = argb;
}

CVariantSdkStringArray::CVariantSdkStringArray(const std::vector<CString>* p)
{
    if (!p || p->empty())
        return;
    m_value.pItems = new char*[p->size()]();
    for (const CString& s : *p)
        m_value.pItems[m_value.count++] = CopyText(s);
}

void CVariantSdkStringArray::Free()
{
    if (m_value.pItems) {
        for (UINT32 i = 0; i < m_value.count; ++i)
            delete[] m_value.pItems[i];
        delete[] m_value.pItems;
    }
    m_value = QnSdkStringArray{};
}

void CVariantSdkStringArray::Save(CArchive& ar) const
{
    const UINT32 n = m_value.pItems ? m_value.count : 0;
    SaveCount(ar, n);
    for (UINT32 i = 0; i < n; ++i)
        ar << CString(m_value.pItems[i] ? m_value.pItems[i] : "");
}

void CVariantSdkStringArray::Load(CArchive& ar)
{
    Free();
    const UINT32 n = LoadCount(ar, 1);
    if (n == 0)
        return;
    m_value.pItems = new char*[n]();
    for (UINT32 i = 0; i < n; ++i) {
        CString s;
        ar >> s;
        m_value.pItems[m_value.count++] = CopyText(s);
    }
}

namespace {

// The module-side arrays: a count and a new[] array, none when empty.
template <class Vec, class Item, class Conv>
void FillArray(UINT32& count, Item*& pItems, const Vec* p, Conv conv)
{
    if (!p || p->empty())
        return;
    pItems = new Item[p->size()];
    for (const auto& v : *p)
        pItems[count++] = conv(v);
}

}  // namespace

CVariantSdkFloatArray::CVariantSdkFloatArray(const std::vector<float>* p)
{
    FillArray(m_value.count, m_value.pItems, p, [](float f) { return f; });
}

void CVariantSdkFloatArray::Save(CArchive& ar) const
{
    const UINT32 n = m_value.pItems ? m_value.count : 0;
    SaveCount(ar, n);
    for (UINT32 i = 0; i < n; ++i)
        ar << m_value.pItems[i];
}

void CVariantSdkFloatArray::Load(CArchive& ar)
{
    delete[] m_value.pItems;
    m_value = QnSdkFloatArray{};
    const UINT32 n = LoadCount(ar, 4);
    if (n == 0)
        return;
    m_value.pItems = new float[n]();
    m_value.count = n;
    for (UINT32 i = 0; i < n; ++i)
        ar >> m_value.pItems[i];
}

CVariantSdkIntArray::CVariantSdkIntArray(const std::vector<INT32>* p)
{
    FillArray(m_value.count, m_value.pItems, p, [](INT32 n) { return n; });
}

void CVariantSdkIntArray::Save(CArchive& ar) const
{
    const UINT32 n = m_value.pItems ? m_value.count : 0;
    SaveCount(ar, n);
    for (UINT32 i = 0; i < n; ++i)
        ar << static_cast<int>(m_value.pItems[i]);
}

void CVariantSdkIntArray::Load(CArchive& ar)
{
    delete[] m_value.pItems;
    m_value = QnSdkIntArray{};
    const UINT32 n = LoadCount(ar, 4);
    if (n == 0)
        return;
    m_value.pItems = new INT32[n]();
    m_value.count = n;
    for (UINT32 i = 0; i < n; ++i) {
        int x = 0;
        ar >> x;
        m_value.pItems[i] = x;
    }
}

CVariantSdkPointArray::CVariantSdkPointArray(const std::vector<PointF>* p)
{
    FillArray(m_value.count, m_value.pItems, p, [](const PointF& pt) { return QnSdkPoint{pt.X, pt.Y}; });
}

void CVariantSdkPointArray::Save(CArchive& ar) const
{
    const UINT32 n = m_value.pItems ? m_value.count : 0;
    SaveCount(ar, n);
    for (UINT32 i = 0; i < n; ++i)
        SavePointF(ar, m_value.pItems[i].x, m_value.pItems[i].y);
}

void CVariantSdkPointArray::Load(CArchive& ar)
{
    delete[] m_value.pItems;
    m_value = QnSdkPointArray{};
    const UINT32 n = LoadCount(ar, 8);
    if (n == 0)
        return;
    m_value.pItems = new QnSdkPoint[n]();
    m_value.count = n;
    for (UINT32 i = 0; i < n; ++i)
        ar >> m_value.pItems[i].x >> m_value.pItems[i].y;
}

namespace {

bool CopyLocked(Bitmap& bitmap, QnSdkBitmap& out)
{
    Gdiplus::BitmapData data;
    if (bitmap.LockBits(nullptr, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return false;
    const size_t nBytes = static_cast<size_t>(data.Height) * static_cast<size_t>(data.Stride);
    if (data.Stride > 0 && data.Scan0) {
        out.pPixels = new BYTE[nBytes];
        std::memcpy(out.pPixels, data.Scan0, nBytes);
        out.width = data.Width;
        out.height = data.Height;
        out.stride = data.Stride;
    }
    bitmap.UnlockBits(&data);
    return out.pPixels != nullptr;
}

}  // namespace

void MakeSdkBitmap(Bitmap* pBitmap, QnSdkBitmap& out)
{
    if (!pBitmap || pBitmap->GetWidth() == 0 || pBitmap->GetHeight() == 0)
        return;
    if (pBitmap->GetPixelFormat() == PixelFormat32bppARGB) {
        CopyLocked(*pBitmap, out);
        return;
    }
    Bitmap* pClone = pBitmap->Clone(0, 0, static_cast<INT>(pBitmap->GetWidth()), static_cast<INT>(pBitmap->GetHeight()),
                                    PixelFormat32bppARGB);
    if (pClone && pClone->GetPixelFormat() == PixelFormat32bppARGB)
        CopyLocked(*pClone, out);
    delete pClone;
}

CVariantSdkBitmap::CVariantSdkBitmap(Bitmap* p)
{
    MakeSdkBitmap(p, m_value);
}

void CVariantSdkBitmap::Save(CArchive& ar) const
{
    if (!m_value.pPixels || m_value.width == 0) {
        ar << 0u << 0u << 0u;
        return;
    }
    ar << static_cast<unsigned>(m_value.width) << static_cast<unsigned>(m_value.height)
       << static_cast<unsigned>(m_value.stride);
    ar.Write(m_value.pPixels, static_cast<UINT>(static_cast<size_t>(m_value.stride) * m_value.height));
}

void CVariantSdkBitmap::Load(CArchive& ar)
{
    delete[] m_value.pPixels;
    m_value = QnSdkBitmap{};
    unsigned width = 0, height = 0, stride = 0;
    ar >> width >> height >> stride;
    if (width == 0 || height == 0)
        return;
    // The stride is signed in the record; a row must hold its pixels.
    if (stride > 0x7FFFFFFFu || static_cast<ULONGLONG>(stride) < static_cast<ULONGLONG>(width) * 4)
        AfxThrowArchiveException(CArchiveException::badIndex);
    const ULONGLONG nBytes = static_cast<ULONGLONG>(stride) * height;
    if (nBytes > 0x7FFFFFFFu)
        AfxThrowArchiveException(CArchiveException::badIndex);
    ar.CheckAvailable(nBytes);
    m_value.pPixels = new BYTE[nBytes];
    ar.Read(m_value.pPixels, static_cast<UINT>(nBytes));
    m_value.width = width;
    m_value.height = height;
    m_value.stride = static_cast<INT32>(stride);
}
