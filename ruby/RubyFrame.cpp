// The PlaybackInfo snapshot of the host's transport and the Frame block of samples.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plugin/HostTimeInfo.h"
#include "plugin/StringHelpers.h"
#include "ruby/RubyData_p.h"
#include "ruby/RubyGlobals.h"
#include "ruby/RubyValues.h"

namespace {

VALUE g_cPlaybackInfo = Qfalse;
VALUE g_cFrame = Qfalse;

struct SPlaybackInfo {
    double tempo = 120.0;
    double ppqPos = 0.0;
    double barStartPos = 0.0;
    double signatureNum = 4.0;
    double signatureDen = 4.0;
    BYTE isOffline = 0;
    BYTE isPlaying = 0;
};

constexpr auto AllocPlaybackInfo = RubyAllocRecord<SPlaybackInfo>;
constexpr auto Info = RubyRecordOf<SPlaybackInfo>;

VALUE InfoTempo(VALUE self) { return rb_float_new(Info(self)->tempo); }
VALUE InfoPpqPos(VALUE self) { return rb_float_new(Info(self)->ppqPos); }
VALUE InfoBarStartPos(VALUE self) { return rb_float_new(Info(self)->barStartPos); }
VALUE InfoSignatureNum(VALUE self) { return rb_float_new(Info(self)->signatureNum); }
VALUE InfoSignatureDen(VALUE self) { return rb_float_new(Info(self)->signatureDen); }
VALUE InfoIsOffline(VALUE self) { return Info(self)->isOffline ? Qtrue : Qfalse; }
VALUE InfoIsPlaying(VALUE self) { return Info(self)->isPlaying ? Qtrue : Qfalse; }

struct SFrame {
    int count = 0;
    float* pSamples = nullptr;

    ~SFrame() { std::free(pSamples); }
    // count samples of 0.0 in place of the former ones (none for count <= 0).
    void Reset(int n)
    {
        float* pNew = Zeros(n);
        std::free(pSamples);
        pSamples = pNew;
        count = pNew ? n : 0;
    }
    // calloc leaves a huge block untouched until used; a block that cannot be had is Ruby's
    // NoMemoryError, not the end of the process.
    static float* Zeros(int n)
    {
        if (n <= 0)
            return nullptr;
        auto* p = static_cast<float*>(std::calloc(static_cast<size_t>(n), sizeof(float)));
        if (!p)
            rb_memerror();
        return p;
    }
};

constexpr auto AllocFrame = RubyAllocRecord<SFrame>;
constexpr auto FrameOf = RubyRecordOf<SFrame>;

// Frame sizes stay within 32 bits; beyond that Ruby's own RangeError is raised.
int SizeArgument(VALUE value)
{
    const long n = rb_num2long(value);
    if (n > 0x7FFFFFFFL)
        rb_raise(rb_eRangeError, "frame size %ld too big", n);
    return static_cast<int>(n);
}

VALUE FrameInitialize(VALUE self, VALUE arg)
{
    SFrame* f = FrameOf(self);
    if (RB_INTEGER_TYPE_P(arg)) {
        const int n = SizeArgument(arg);
        if (n >= 0)
            f->Reset(n);
    } else if (RB_TYPE_P(arg, T_ARRAY)) {
        const long n = RARRAY_LEN(arg);
        f->Reset(static_cast<int>(n));
        for (long i = 0; i < n; ++i)
            f->pSamples[i] = RubyValueToFloat(rb_ary_entry(arg, i));
    } else {
        f->Reset(0);
    }
    return self;
}

VALUE FrameInitializeCopy(VALUE self, VALUE other)
{
    if (self == other || !RTEST(rb_obj_is_kind_of(other, g_cFrame)))
        return self;
    SFrame* f = FrameOf(self);
    const SFrame* o = FrameOf(other);
    f->Reset(o->count);
    if (o->count > 0)
        memcpy(f->pSamples, o->pSamples, sizeof(float) * static_cast<size_t>(o->count));
    return self;
}

VALUE FrameSize(VALUE self)
{
    return INT2FIX(FrameOf(self)->count);
}

VALUE FrameGet(VALUE self, VALUE index)
{
    const SFrame* f = FrameOf(self);
    const long i = rb_num2long(index);
    if (i < 0 || i >= f->count)
        return Qnil;
    return rb_float_new(f->pSamples[i]);
}

VALUE FrameSet(VALUE self, VALUE index, VALUE value)
{
    SFrame* f = FrameOf(self);
    const long i = rb_num2long(index);
    if (i >= 0 && i < f->count)
        f->pSamples[i] = RubyValueToFloat(value);
    return Qnil;
}

VALUE FrameToArray(VALUE self)
{
    const SFrame* f = FrameOf(self);
    VALUE list = rb_ary_new_capa(f->count);
    for (int i = 0; i < f->count; ++i)
        rb_ary_push(list, rb_float_new(f->pSamples[i]));
    return list;
}

VALUE FrameResize(VALUE self, VALUE size)
{
    SFrame* f = FrameOf(self);
    const int n = SizeArgument(size);
    if (n == f->count)
        return self;
    float* pNew = SFrame::Zeros(n);
    const int kept = n < f->count ? n : f->count;
    if (kept > 0)
        memcpy(pNew, f->pSamples, sizeof(float) * static_cast<size_t>(kept));
    std::free(f->pSamples);
    f->pSamples = pNew;
    f->count = n > 0 ? n : 0;
    return self;
}

VALUE FrameFillSine(VALUE self)
{
    SFrame* f = FrameOf(self);
    const float step = 6.2831855f / static_cast<float>(f->count);
    float phase = 0.0f;
    for (int i = 0; i < f->count; ++i) {
        f->pSamples[i] = std::sin(phase);
        phase += step;
    }
    return self;
}

VALUE FrameData(VALUE self)
{
    // The full address: the 32-bit form would not identify blocks above 2 GiB.
    return ULL2NUM(reinterpret_cast<uintptr_t>(FrameOf(self)->pSamples));
}

VALUE FrameDump(VALUE self, VALUE)
{
    const SFrame* f = FrameOf(self);
    CString text;
    text.Format("%d", f->count);
    char field[64];
    for (int i = 0; i < f->count; ++i) {
        snprintf(field, sizeof field, ":%f", static_cast<double>(f->pSamples[i]));
        text += field;
    }
    return RubyTextToString(text);
}

VALUE FrameLoad(VALUE, VALUE textValue)
{
    const VALUE object = AllocFrame(g_cFrame);
    SFrame* f = FrameOf(object);
    CString rest = RubyValueToText(textValue);
    const long count = std::strtol(TakeFirstToken(rest, ':').GetString(), nullptr, 10);
    if (count <= 0)
        return object;
    f->Reset(count > 0x7FFFFFFFL ? 0x7FFFFFFF : static_cast<int>(count));
    for (int i = 0; i < f->count && !rest.IsEmpty(); ++i)
        f->pSamples[i] = static_cast<float>(std::strtod(TakeFirstToken(rest, ':').GetString(), nullptr));
    return object;
}

}  // namespace

void DefineRubyPlaybackInfo()
{
    g_cPlaybackInfo = rb_define_class("PlaybackInfo", rb_cObject);
    rb_gc_register_address(&g_cPlaybackInfo);
    rb_define_alloc_func(g_cPlaybackInfo, AllocPlaybackInfo);
    rb_define_method(g_cPlaybackInfo, "tempo", InfoTempo, 0);
    rb_define_method(g_cPlaybackInfo, "ppqPos", InfoPpqPos, 0);
    rb_define_method(g_cPlaybackInfo, "barStartPos", InfoBarStartPos, 0);
    rb_define_method(g_cPlaybackInfo, "signatureNum", InfoSignatureNum, 0);
    rb_define_method(g_cPlaybackInfo, "signatureDen", InfoSignatureDen, 0);
    rb_define_method(g_cPlaybackInfo, "isOffline", InfoIsOffline, 0);
    rb_define_method(g_cPlaybackInfo, "isPlaying", InfoIsPlaying, 0);
}

void DefineRubyFrame()
{
    g_cFrame = rb_define_class("Frame", rb_cObject);
    rb_gc_register_address(&g_cFrame);
    rb_define_alloc_func(g_cFrame, AllocFrame);
    rb_define_method(g_cFrame, "initialize", FrameInitialize, 1);
    rb_define_method(g_cFrame, "initialize_copy", FrameInitializeCopy, 1);
    rb_define_method(g_cFrame, "size", FrameSize, 0);
    rb_define_method(g_cFrame, "[]", FrameGet, 1);
    rb_define_method(g_cFrame, "[]=", FrameSet, 2);
    rb_define_method(g_cFrame, "to_array", FrameToArray, 0);
    rb_define_method(g_cFrame, "resize", FrameResize, 1);
    rb_define_method(g_cFrame, "fill_sine", FrameFillSine, 0);
    rb_define_method(g_cFrame, "data", FrameData, 0);
    rb_define_method(g_cFrame, "_dump", FrameDump, 1);
    rb_define_singleton_method(g_cFrame, "_load", FrameLoad, 1);
}

// The host's transport at this moment; the items are read one by one without a lock.
RubyValue RubyNewPlaybackInfo()
{
    const VALUE object = AllocPlaybackInfo(g_cPlaybackInfo);
    SPlaybackInfo* p = Info(object);
    const CHostTimeInfo& host = GetHostTimeInfo();
    p->tempo = host.GetValue(kHostInfoTempo);
    p->ppqPos = host.GetValue(kHostInfoSongPosition);
    p->barStartPos = host.GetValue(kHostInfoBarStart);
    p->signatureNum = host.GetValue(kHostInfoNumerator);
    p->signatureDen = host.GetValue(kHostInfoDenominator);
    p->isOffline = host.GetFlag(kHostInfoOffline);
    p->isPlaying = host.GetFlag(kHostInfoPlaying);
    return object;
}

RubyValue RubyNewFrame(int count)
{
    if (g_cFrame == Qfalse)
        return Qundef;
    const VALUE object = AllocFrame(g_cFrame);
    FrameOf(object)->Reset(count);
    return object;
}

float* RubyFrameSamples(RubyValue value, int& count)
{
    count = 0;
    if (g_cFrame == Qfalse || !RB_TYPE_P(value, T_DATA) || !RTEST(rb_obj_is_kind_of(value, g_cFrame)))
        return nullptr;
    const SFrame* f = static_cast<SFrame*>(DATA_PTR(value));
    count = f->count;
    return f->pSamples;
}

float* RubyFrameSetCount(RubyValue value, int count)
{
    if (g_cFrame == Qfalse || !RB_TYPE_P(value, T_DATA) || !RTEST(rb_obj_is_kind_of(value, g_cFrame)))
        return nullptr;
    SFrame* f = static_cast<SFrame*>(DATA_PTR(value));
    if (f->count != (count > 0 ? count : 0))
        f->Reset(count);
    return f->pSamples;
}
