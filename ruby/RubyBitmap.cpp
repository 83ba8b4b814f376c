// Bitmap and BitmapData: images made at a size in grid units or loaded from a file, saved in five
// formats, read and written by pixel or through locked pixel rows, and marshalled as a store index
// or as PNG bytes in hexadecimal.

#include <algorithm>
#include <vector>

#include "components/gui/DrawingArchive.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/GdiplusFlat.h"
#include "plugin/BitmapStore.h"
#include "plugin/Paths.h"
#include "plugin/StringHelpers.h"
#include "ruby/RubyDrawing.h"
#include "ruby/RubyDrawing_p.h"
#include "ruby/RubyEdit.h"
#include "ruby/RubyInterpreter.h"

using namespace Gdiplus;

namespace {

using SBitmap = SRubyNative<Bitmap>;

// The locked rows, and the bitmap object they belong to, marked so that the image outlives them.
// Unlocking forgets the rows.
struct SBitmapData {
    BitmapData data;
    VALUE bitmap = Qnil;
    bool locked = false;
};

void FreeBitmap(void* p)
{
    auto* pBitmap = static_cast<SBitmap*>(p);
    delete pBitmap->handle;
    delete pBitmap;
}

void MarkData(void* p) { rb_gc_mark(static_cast<SBitmapData*>(p)->bitmap); }

void FreeData(void* p) { delete static_cast<SBitmapData*>(p); }

VALUE WrapBitmap(VALUE klass, Bitmap* pBitmap, Status status = Ok)
{
    auto* p = new SBitmap;
    p->handle = pBitmap;
    p->Record(status);
    return rb_data_object_wrap(klass, p, nullptr, FreeBitmap);
}

SBitmap* Self(VALUE self) { return RubyNativeOf<SBitmap>(self); }

UINT WidthOf(SBitmap* p)
{
    UINT width = 0;
    if (p->handle)
        p->Record(GdipGetImageWidth(p->handle, &width));
    return width;
}

UINT HeightOf(SBitmap* p)
{
    UINT height = 0;
    if (p->handle)
        p->Record(GdipGetImageHeight(p->handle, &height));
    return height;
}

// The whole image in its own pixel format, or null.
Bitmap* CopyOf(SBitmap* p)
{
    if (!p->handle)
        return nullptr;
    GpBitmap* pCopy = nullptr;
    p->Record(GdipCloneBitmapAreaI(0, 0, static_cast<INT>(WidthOf(p)), static_cast<INT>(HeightOf(p)),
                                   p->handle->GetPixelFormat(), p->handle, &pCopy));
    return pCopy;
}

float PositiveOr(const VALUE* values, int count, int index, float fallback)
{
    if (index >= count)
        return fallback;
    const float f = RubyValueToFloat(values[index]);
    return f > 0 ? f : fallback;
}

VALUE BitmapNew(int argc, VALUE* argv, VALUE klass)
{
    if (argc >= 1 && (RB_TYPE_P(argv[0], T_STRING) || RB_TYPE_P(argv[0], T_SYMBOL))) {
        const CString name = RubyValueToText(argv[0]);
        if (FileExists(name)) {
            GpBitmap* pBitmap = nullptr;
            const Status status = GdipCreateBitmapFromFile(CStringW(name), &pBitmap);
            return WrapBitmap(klass, pBitmap, status);
        }
    }
    const VALUE* values = argv;
    int count = argc;
    if (argc >= 1 && RB_TYPE_P(argv[0], T_ARRAY)) {
        values = RARRAY_CONST_PTR(argv[0]);
        count = static_cast<int>(RARRAY_LEN(argv[0]));
    }
    float width = 0.125f, height = 0.125f, scale = 8.0f;
    if (count > 0) {
        width = PositiveOr(values, count, 0, 0.125f);
        height = PositiveOr(values, count, 1, width);
        scale = PositiveOr(values, count, 2, 8.0f);
    }
    GpBitmap* pBitmap = nullptr;
    const Status status = GdipCreateBitmapFromScan0(static_cast<INT>(scale * width), static_cast<INT>(scale * height),
                                                    0, PixelFormat32bppARGB, nullptr, &pBitmap);
    return WrapBitmap(klass, pBitmap, status);
}

VALUE BitmapDup(VALUE self)
{
    SBitmap* p = Self(self);
    return WrapBitmap(GetRubyInterpreter()->GetClass(ERubyClass::Bitmap), CopyOf(p));
}

VALUE BitmapSave(int argc, VALUE* argv, VALUE self)
{
    SBitmap* p = Self(self);
    if (argc < 1)
        return Qfalse;
    const CString name = RubyValueToText(argv[0]);
    if (name.IsEmpty() || !p->handle)
        return Qfalse;
    CString type;
    if (argc >= 2) {
        type = RubyValueToText(argv[1]);
    } else {
        CString copy = name;
        CString ext;
        StripFileExtension(copy, ext);
        type = ext;
    }
    type.TrimLeft('.');
    type.MakeLower();
    if (type == "jpg")
        type = "jpeg";
    if (type != "bmp" && type != "jpeg" && type != "gif" && type != "tiff" && type != "png")
        type = "png";
    CLSID clsid{};
    if (GetEncoderClsid("image/" + type, &clsid) < 0)
        return Qfalse;
    return p->Record(GdipSaveImageToFile(p->handle, CStringW(name), &clsid, nullptr)) == Ok ? Qtrue : Qfalse;
}

// Pixels per grid unit of an optional argument: 8 without one, 1 for one not above 0.
float ScaleArgument(int argc, VALUE* argv)
{
    if (argc < 1)
        return 8.0f;
    const float scale = RubyValueToFloat(argv[0]);
    return scale > 0 ? scale : 1.0f;
}

VALUE BitmapWidth(int argc, VALUE* argv, VALUE self)
{
    return rb_float_new(static_cast<double>(WidthOf(Self(self))) / ScaleArgument(argc, argv));
}

VALUE BitmapHeight(int argc, VALUE* argv, VALUE self)
{
    return rb_float_new(static_cast<double>(HeightOf(Self(self))) / ScaleArgument(argc, argv));
}

VALUE BitmapSize(int argc, VALUE* argv, VALUE self)
{
    SBitmap* p = Self(self);
    const double scale = ScaleArgument(argc, argv);
    return rb_ary_new_from_args(2, rb_float_new(WidthOf(p) / scale), rb_float_new(HeightOf(p) / scale));
}

VALUE BitmapWidthPixels(VALUE self) { return UINT2NUM(WidthOf(Self(self))); }
VALUE BitmapHeightPixels(VALUE self) { return UINT2NUM(HeightOf(Self(self))); }

VALUE BitmapSizePixels(VALUE self)
{
    SBitmap* p = Self(self);
    return rb_ary_new_from_args(2, UINT2NUM(WidthOf(p)), UINT2NUM(HeightOf(p)));
}

VALUE BitmapView(VALUE self)
{
    SBitmap* p = Self(self);
    return RubyNewBitmapView(self, p->handle);
}

VALUE BitmapLock(VALUE self)
{
    SBitmap* p = Self(self);
    auto* pData = new SBitmapData;
    pData->bitmap = self;
    if (p->handle) {
        const Rect whole(0, 0, static_cast<INT>(WidthOf(p)), static_cast<INT>(HeightOf(p)));
        pData->locked = p->Record(GdipBitmapLockBits(p->handle, &whole, ImageLockModeRead, p->handle->GetPixelFormat(),
                                                     &pData->data)) == Ok;
    }
    if (!pData->locked)
        pData->data = BitmapData();
    return rb_data_object_wrap(g_cRubyBitmapData, pData, MarkData, FreeData);
}

VALUE BitmapUnlock(VALUE self, VALUE data)
{
    SBitmap* p = Self(self);
    SBitmapData* pData = RubyNativeOf<SBitmapData>(data);
    // Only the rows this bitmap lent out; the record then no longer reaches them.
    if (pData && pData->locked && pData->bitmap == self && p->handle) {
        p->Record(GdipBitmapUnlockBits(p->handle, &pData->data));
        pData->locked = false;
        pData->data.Scan0 = nullptr;
    }
    return Qnil;
}

// x and y from [x, y] or from two values; false for any other form.
bool PixelPosition(const VALUE* args, int count, INT& x, INT& y)
{
    if (count == 1) {
        if (!RB_TYPE_P(args[0], T_ARRAY) || RARRAY_LEN(args[0]) != 2)
            return false;
        x = RubyValueToInt(rb_ary_entry(args[0], 0));
        y = RubyValueToInt(rb_ary_entry(args[0], 1));
        return true;
    }
    if (count == 2) {
        x = RubyValueToInt(args[0]);
        y = RubyValueToInt(args[1]);
        return true;
    }
    return false;
}

bool Inside(SBitmap* p, INT x, INT y)
{
    return p->handle && x >= 0 && y >= 0 && static_cast<UINT>(x) < WidthOf(p) && static_cast<UINT>(y) < HeightOf(p);
}

VALUE BitmapGetPixel(int argc, VALUE* argv, VALUE self)
{
    SBitmap* p = Self(self);
    INT x = 0, y = 0;
    if (!PixelPosition(argv, argc, x, y))
        return Qnil;
    ARGB argb = 0xFF000000u;
    if (Inside(p, x, y) && p->Record(GdipBitmapGetPixel(p->handle, x, y, &argb)) != Ok)
        argb = 0xFF000000u;
    const VALUE parts[4] = {INT2FIX(argb >> 24 & 0xFF), INT2FIX(argb >> 16 & 0xFF), INT2FIX(argb >> 8 & 0xFF),
                            INT2FIX(argb & 0xFF)};
    return rb_class_new_instance(4, parts, GetRubyInterpreter()->GetClass(ERubyClass::Color));
}

VALUE BitmapSetPixel(int argc, VALUE* argv, VALUE self)
{
    SBitmap* p = Self(self);
    INT x = 0, y = 0;
    if ((argc != 2 && argc != 3) || (argc == 2 && !RB_TYPE_P(argv[0], T_ARRAY)) || !PixelPosition(argv, argc - 1, x, y))
        return Qnil;
    const ARGB argb = RubyValueToColor(argv[argc - 1]);
    if (Inside(p, x, y))
        p->Record(GdipBitmapSetPixel(p->handle, x, y, argb));
    return Qnil;
}

VALUE BitmapDump(VALUE self, VALUE)
{
    SBitmap* p = Self(self);
    CRubyInterpreter* pInterpreter = GetRubyInterpreter();
    CInstRubyEdit* pComponent = RubyGetComponent(Qnil);
    if (p->handle && pComponent && pComponent->GetSynth() && UseBitmapStoreReferences) {
        const int index = pInterpreter->GetBitmapStore()->IndexOfBitmap(p->handle);
        if (index >= 0) {
            CString digits;
            digits.Format("%d", index);
            // An odd length tells a store index from hexadecimal image bytes.
            if (digits.GetLength() % 2 == 0)
                digits += " ";
            return RubyTextToString("00" + digits);
        }
    }
    std::vector<BYTE> bytes;
    CLSID clsid{};
    IStream* pStream = nullptr;
    if (p->handle && GetEncoderClsid("image/png", &clsid) >= 0 && CreateStreamOnHGlobal(nullptr, TRUE, &pStream) >= 0 &&
        pStream) {
        if (p->Record(GdipSaveImageToStream(p->handle, pStream, &clsid, nullptr)) == Ok)
            bytes = ReadAllStreamBytes(pStream);
        pStream->Release();
    }
    return RubyTextToString(HexEncodeBytes(bytes));
}

VALUE BitmapLoad(VALUE klass, VALUE value)
{
    const CString text = RubyValueToText(value);
    if (text.IsEmpty())
        return Qnil;
    if (text.GetLength() % 2 == 1) {
        const long index = RubyTextToLong(text.Mid(2));
        CBitmapStore* pStore = GetRubyInterpreter()->GetBitmapStore();
        if (index < 0 || index >= pStore->GetCount())
            return Qnil;
        Bitmap* pCopy = pStore->CloneBitmapAt(static_cast<int>(index));
        if (!pCopy)
            return Qnil;
        return WrapBitmap(klass, pCopy);
    }
    const std::vector<BYTE> bytes = HexDecodeText(text);
    IStream* pStream = nullptr;
    GpBitmap* pBitmap = nullptr;
    Status status = OutOfMemory;
    if (CreateStreamOnHGlobal(nullptr, TRUE, &pStream) >= 0 && pStream) {
        ULONG written = 0;
        pStream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
        LARGE_INTEGER start{};
        pStream->Seek(start, STREAM_SEEK_SET, nullptr);
        status = GdipCreateBitmapFromStream(pStream, &pBitmap);
        pStream->Release();
    }
    return WrapBitmap(klass, pBitmap, status);
}

// ---- BitmapData ---------------------------------------------------------------------------------

SBitmapData* DataOf(VALUE self) { return RubyNativeOf<SBitmapData>(self); }

// The bytes the locked rows span; 0 when nothing is locked.
size_t LockedBytes(const SBitmapData* p)
{
    if (!p->locked || !p->data.Scan0 || p->data.Stride <= 0)
        return 0;
    return static_cast<size_t>(p->data.Stride) * p->data.Height;
}

VALUE DataWidth(VALUE self) { return UINT2NUM(DataOf(self)->data.Width); }
VALUE DataHeight(VALUE self) { return UINT2NUM(DataOf(self)->data.Height); }

VALUE DataBpp(VALUE self)
{
    const BitmapData& d = DataOf(self)->data;
    return INT2NUM(d.Width == 0 ? 0 : d.Stride / static_cast<INT>(d.Width));
}

VALUE DataPixels(VALUE self)
{
    // The low 32 bits of the address, sign-extended, as scripts have always seen it.
    const auto address = reinterpret_cast<std::uintptr_t>(DataOf(self)->data.Scan0);
    return INT2NUM(static_cast<std::int32_t>(static_cast<std::uint32_t>(address)));
}

VALUE DataToArray(VALUE self)
{
    SBitmapData* p = DataOf(self);
    const size_t n = LockedBytes(p);
    const VALUE result = rb_ary_new_capa(static_cast<long>(n));
    const BYTE* pBytes = static_cast<const BYTE*>(p->data.Scan0);
    for (size_t i = 0; i < n; ++i)
        rb_ary_push(result, INT2FIX(pBytes[i]));
    return result;
}

VALUE DataFromArray(VALUE self, VALUE list)
{
    SBitmapData* p = DataOf(self);
    if (!RB_TYPE_P(list, T_ARRAY))
        return Qnil;
    const size_t n = std::min(static_cast<size_t>(RARRAY_LEN(list)), LockedBytes(p));
    BYTE* pBytes = static_cast<BYTE*>(p->data.Scan0);
    for (size_t i = 0; i < n; ++i)
        pBytes[i] = static_cast<BYTE>(NUM2LONG(rb_ary_entry(list, static_cast<long>(i))) & 0xFF);
    return Qnil;
}

}  // namespace

void DefineRubyBitmapData()
{
    const VALUE c = RubyDefineDrawingClass("BitmapData", g_cRubyBitmapData);
    rb_undef_alloc_func(c);
    rb_define_method(c, "width", DataWidth, 0);
    rb_define_method(c, "height", DataHeight, 0);
    rb_define_method(c, "bpp", DataBpp, 0);
    rb_define_method(c, "pixels", DataPixels, 0);
    rb_define_method(c, "toArray", DataToArray, 0);
    rb_define_method(c, "fromArray", DataFromArray, 1);
}

void DefineRubyBitmap()
{
    const VALUE c = RubyDefineDrawingClass("Bitmap", g_cRubyBitmap);
    rb_undef_alloc_func(c);
    rb_define_singleton_method(c, "new", BitmapNew, -1);
    rb_define_method(c, "dup", BitmapDup, 0);
    rb_define_method(c, "save", BitmapSave, -1);
    rb_define_method(c, "width", BitmapWidth, -1);
    rb_define_method(c, "height", BitmapHeight, -1);
    rb_define_method(c, "size", BitmapSize, -1);
    rb_define_method(c, "widthPixels", BitmapWidthPixels, 0);
    rb_define_method(c, "heightPixels", BitmapHeightPixels, 0);
    rb_define_method(c, "sizePixels", BitmapSizePixels, 0);
    rb_define_method(c, "view", BitmapView, 0);
    rb_define_method(c, "lock", BitmapLock, 0);
    rb_define_method(c, "unlock", BitmapUnlock, 1);
    rb_define_method(c, "getPixel", BitmapGetPixel, -1);
    rb_define_method(c, "setPixel", BitmapSetPixel, -1);
    rb_define_method(c, "_dump", BitmapDump, 1);
    rb_define_singleton_method(c, "_load", BitmapLoad, 1);
}

Bitmap* RubyGetBitmap(RubyValue value)
{
    SBitmap* p = RubyNativeIfNamed<SBitmap>(value, "Bitmap");
    return p ? p->handle : nullptr;
}

RubyValue RubyWrapBitmap(Bitmap* pBitmap) { return WrapBitmap(g_cRubyBitmap, pBitmap); }
