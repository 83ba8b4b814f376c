#pragma once
// Typed values that cross between an SDK component and its module: host values (the schematic's
// own types) and module-side values (plain structures with counts and raw pointers that a module
// reads without knowing the host's classes). Each can save itself to and load itself from an archive.

#include <vector>

#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

class CArchive;

// Module-side layouts (64-bit, natural alignment).
struct QnSdkPoint {
    float x;
    float y;
};
static_assert(sizeof(QnSdkPoint) == 8);

struct QnSdkArea {
    float x;
    float y;
    float width;
    float height;
};
static_assert(sizeof(QnSdkArea) == 16);

struct QnSdkStringArray {
    UINT32 count;
    char** pItems;
};
static_assert(sizeof(QnSdkStringArray) == 16);

struct QnSdkFloatArray {
    UINT32 count;
    float* pItems;
};
static_assert(sizeof(QnSdkFloatArray) == 16);

struct QnSdkIntArray {
    UINT32 count;
    INT32* pItems;
};
static_assert(sizeof(QnSdkIntArray) == 16);

struct QnSdkPointArray {
    UINT32 count;
    QnSdkPoint* pItems;
};
static_assert(sizeof(QnSdkPointArray) == 16);

struct QnSdkBitmap {
    UINT32 width;
    UINT32 height;
    INT32 stride;
    BYTE* pPixels;   // height * stride bytes, 32-bit ARGB, rows top to bottom
};
static_assert(sizeof(QnSdkBitmap) == 24);

enum VariantType : int {
    kVariantNothing = 0,
    kVariantString = 1,
    kVariantFloat = 2,
    kVariantInt = 3,
    kVariantBool = 4,
    kVariantPoint = 5,
    kVariantArea = 6,
    kVariantColor = 7,
    kVariantStringVector = 8,
    kVariantFloatVector = 9,
    kVariantIntVector = 10,
    kVariantPointVector = 11,
    kVariantBitmap = 12,
    kVariantSdkPoint = 100,
    kVariantSdkArea = 101,
    kVariantSdkColor = 102,
    kVariantSdkStringArray = 103,
    kVariantSdkFloatArray = 104,
    kVariantSdkIntArray = 105,
    kVariantSdkPointArray = 106,
    kVariantSdkBitmap = 107,
};

class CVariant {
public:
    virtual ~CVariant() = default;
    CVariant(const CVariant&) = delete;
    CVariant& operator=(const CVariant&) = delete;

    virtual int GetType() const = 0;
    // The held value as the module sees it; null for the empty variant.
    virtual void* GetValueAddress() = 0;
    virtual void Save(CArchive& ar) const = 0;
    virtual void Load(CArchive& ar) = 0;

    // A new empty value of that type, owned by the caller; std::runtime_error for an unknown id.
    static CVariant* NewInstance(int type);

protected:
    CVariant() = default;
};

template <class T, int Id>
class CVariantT : public CVariant {
public:
    int GetType() const override { return Id; }
    void* GetValueAddress() override { return &m_value; }
    T& Value() { return m_value; }
    const T& Value() const { return m_value; }

protected:
    CVariantT() : m_value() {}
    explicit CVariantT(T value) : m_value(std::move(value)) {}
    T m_value;
};

class CVariantNothing : public CVariant {
public:
    CVariantNothing() = default;
    int GetType() const override { return kVariantNothing; }
    void* GetValueAddress() override { return nullptr; }
    void Save(CArchive&) const override {}
    void Load(CArchive&) override {}
};

#define QN_VARIANT_IO                         \
    void Save(CArchive& ar) const override;   \
    void Load(CArchive& ar) override

// Host values.
class CVariantString : public CVariantT<CString, kVariantString> {
public:
    CVariantString() = default;
    explicit CVariantString(CString s) : CVariantT(std::move(s)) {}
    explicit CVariantString(const char* psz);
    QN_VARIANT_IO;
};

class CVariantFloat : public CVariantT<float, kVariantFloat> {
public:
    CVariantFloat() = default;
    explicit CVariantFloat(const float* p) : CVariantT(p ? *p : 0.0f) {}
    QN_VARIANT_IO;
};

class CVariantInt : public CVariantT<INT32, kVariantInt> {
public:
    CVariantInt() = default;
    explicit CVariantInt(const INT32* p) : CVariantT(p ? *p : 0) {}
    QN_VARIANT_IO;
};

class CVariantBool : public CVariantT<bool, kVariantBool> {
public:
    CVariantBool() = default;
    // The module's byte: any non-zero value is true.
    explicit CVariantBool(const BYTE* p) : CVariantT(p && *p != 0) {}
    QN_VARIANT_IO;
};

class CVariantPoint : public CVariantT<Gdiplus::PointF, kVariantPoint> {
public:
    CVariantPoint() = default;
    explicit CVariantPoint(const QnSdkPoint* p);
    QN_VARIANT_IO;
};

class CVariantArea : public CVariantT<Gdiplus::RectF, kVariantArea> {
public:
    CVariantArea() = default;
    explicit CVariantArea(const QnSdkArea* p);
    QN_VARIANT_IO;
};

class CVariantColor : public CVariantT<Gdiplus::Color, kVariantColor> {
public:
    CVariantColor() = default;
    explicit CVariantColor(const UINT32* pArgb) : CVariantT(Gdiplus::Color(pArgb ? *pArgb : 0xFF000000u)) {}
    QN_VARIANT_IO;
};

class CVariantStringVector : public CVariantT<std::vector<CString>, kVariantStringVector> {
public:
    CVariantStringVector() = default;
    explicit CVariantStringVector(std::vector<CString> v) : CVariantT(std::move(v)) {}
    explicit CVariantStringVector(const QnSdkStringArray* p);
    QN_VARIANT_IO;
};

class CVariantFloatVector : public CVariantT<std::vector<float>, kVariantFloatVector> {
public:
    CVariantFloatVector() = default;
    explicit CVariantFloatVector(std::vector<float> v) : CVariantT(std::move(v)) {}
    explicit CVariantFloatVector(const QnSdkFloatArray* p);
    QN_VARIANT_IO;
};

class CVariantIntVector : public CVariantT<std::vector<INT32>, kVariantIntVector> {
public:
    CVariantIntVector() = default;
    explicit CVariantIntVector(std::vector<INT32> v) : CVariantT(std::move(v)) {}
    explicit CVariantIntVector(const QnSdkIntArray* p);
    QN_VARIANT_IO;
};

class CVariantPointVector : public CVariantT<std::vector<Gdiplus::PointF>, kVariantPointVector> {
public:
    CVariantPointVector() = default;
    explicit CVariantPointVector(std::vector<Gdiplus::PointF> v) : CVariantT(std::move(v)) {}
    explicit CVariantPointVector(const QnSdkPointArray* p);
    QN_VARIANT_IO;
};

// Owns its Bitmap object. From a module bitmap that object is made over the module's pixels without a
// copy (a module runs in our process, so a copy would protect nothing); the module keeps that memory
// valid and unchanged while the value lives, and the value never frees it.
class CVariantBitmap : public CVariantT<Gdiplus::Bitmap*, kVariantBitmap> {
public:
    CVariantBitmap() : CVariantT(nullptr) {}
    explicit CVariantBitmap(Gdiplus::Bitmap* pTaken) : CVariantT(pTaken) {}
    explicit CVariantBitmap(const QnSdkBitmap* p);
    ~CVariantBitmap() override;
    QN_VARIANT_IO;
};

// Module-side values.
class CVariantSdkPoint : public CVariantT<QnSdkPoint, kVariantSdkPoint> {
public:
    CVariantSdkPoint() = default;
    explicit CVariantSdkPoint(const Gdiplus::PointF* p);
    QN_VARIANT_IO;
};

class CVariantSdkArea : public CVariantT<QnSdkArea, kVariantSdkArea> {
public:
    CVariantSdkArea() = default;
    explicit CVariantSdkArea(const Gdiplus::RectF* p);
    QN_VARIANT_IO;
};

class CVariantSdkColor : public CVariantT<UINT32, kVariantSdkColor> {
public:
    CVariantSdkColor() : CVariantT(0xFF000000u) {}
    explicit CVariantSdkColor(const Gdiplus::Color* p) : CVariantT(p ? p->GetValue() : 0xFF000000u) {}
    QN_VARIANT_IO;
};

class CVariantSdkStringArray : public CVariantT<QnSdkStringArray, kVariantSdkStringArray> {
public:
    CVariantSdkStringArray() = default;
    explicit CVariantSdkStringArray(const std::vector<CString>* p);
    ~CVariantSdkStringArray() override { Free(); }
    QN_VARIANT_IO;

private:
    void Free();
};

class CVariantSdkFloatArray : public CVariantT<QnSdkFloatArray, kVariantSdkFloatArray> {
public:
    CVariantSdkFloatArray() = default;
    explicit CVariantSdkFloatArray(const std::vector<float>* p);
    ~CVariantSdkFloatArray() override { delete[] m_value.pItems; }
    QN_VARIANT_IO;
};

class CVariantSdkIntArray : public CVariantT<QnSdkIntArray, kVariantSdkIntArray> {
public:
    CVariantSdkIntArray() = default;
    explicit CVariantSdkIntArray(const std::vector<INT32>* p);
    ~CVariantSdkIntArray() override { delete[] m_value.pItems; }
    QN_VARIANT_IO;
};

class CVariantSdkPointArray : public CVariantT<QnSdkPointArray, kVariantSdkPointArray> {
public:
    CVariantSdkPointArray() = default;
    explicit CVariantSdkPointArray(const std::vector<Gdiplus::PointF>* p);
    ~CVariantSdkPointArray() override { delete[] m_value.pItems; }
    QN_VARIANT_IO;
};

class CVariantSdkBitmap : public CVariantT<QnSdkBitmap, kVariantSdkBitmap> {
public:
    CVariantSdkBitmap() = default;
    // A 32-bit ARGB copy of the bitmap's pixels (MakeSdkBitmap); all zero for null or a failure.
    explicit CVariantSdkBitmap(Gdiplus::Bitmap* p);
    ~CVariantSdkBitmap() override { delete[] m_value.pPixels; }
    QN_VARIANT_IO;
};

#undef QN_VARIANT_IO

// Fills a module-side bitmap (all zero beforehand) with a copy of the bitmap's pixels in 32-bit ARGB.
void MakeSdkBitmap(Gdiplus::Bitmap* pBitmap, QnSdkBitmap& out);
