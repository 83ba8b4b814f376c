// The Midi class: one CMidiMessage wrapped as a Ruby data object.

#include <cstring>

#include "engine/MidiMessage.h"
#include "ruby/RubyData_p.h"
#include "ruby/RubyGlobals.h"
#include "ruby/RubyValues.h"

namespace {

VALUE g_cMidi = Qfalse;

constexpr auto AllocMidi = RubyAllocRecord<CMidiMessage>;
constexpr auto Self = RubyRecordOf<CMidiMessage>;

int Byte(const CMidiMessage& m, int i)
{
    return m.GetLength() > i ? m.GetData()[i] : 0;
}

int StatusOf(const CMidiMessage& m)
{
    const int s = Byte(m, 0);
    if (m.IsEmpty())
        return 0;
    return s >= 0xF0 ? s : (s & 0xF0);
}

int ChannelOf(const CMidiMessage& m)
{
    if (m.IsEmpty())
        return 1;
    const int s = Byte(m, 0);
    return s >= 0xF0 ? 0 : (s & 0x0F) + 1;
}

int Data1Of(const CMidiMessage& m)
{
    return Byte(m, 0) < 0xF0 ? Byte(m, 1) : 0;
}

int Data2Of(const CMidiMessage& m)
{
    return Byte(m, 0) < 0xF0 ? Byte(m, 2) : 0;
}

bool IsSysex(const CMidiMessage& m)
{
    const int s = StatusOf(m);
    return s == 0xF0 || s == 0xF7;
}

bool IsLong(const CMidiMessage& m)
{
    return IsSysex(m) || (Byte(m, 0) == 0xFF && m.GetLength() >= 2);
}

struct SStatusName {
    const char* pszName;
    int status;
};
constexpr SStatusName kStatusNames[] = {
    {"noteon", 0x90},     {"on", 0x90},          {"noteoff", 0x80},        {"off", 0x80},
    {"cc", 0xB0},         {"control", 0xB0},     {"controlchange", 0xB0},  {"pb", 0xE0},
    {"bend", 0xE0},       {"pitch", 0xE0},       {"pitchbend", 0xE0},      {"at", 0xD0},
    {"cp", 0xD0},         {"after", 0xD0},       {"touch", 0xD0},          {"aftertouch", 0xD0},
    {"channelpressure", 0xD0}, {"pat", 0xA0},    {"pp", 0xA0},             {"pafter", 0xA0},
    {"ptouch", 0xA0},     {"paftertouch", 0xA0}, {"polypressure", 0xA0},   {"pc", 0xC0},
    {"program", 0xC0},    {"programchange", 0xC0},
};

// An Integer is the status byte itself; anything else is looked up by name (0 when unknown).
long StatusArgument(VALUE value)
{
    if (RB_INTEGER_TYPE_P(value))
        return rb_num2long(value);
    CString name = RubyValueToText(value);
    name.MakeLower();
    for (const SStatusName& entry : kStatusNames) {
        if (name == entry.pszName)
            return entry.status;
    }
    return 0;
}

void FromFour(CMidiMessage& m, long status, long channel, long d1, long d2)
{
    int s = static_cast<int>(status & 0xFF);
    if (s < 0xF0)
        s = (s & 0xF0) | (channel == 0 ? 0 : static_cast<int>((channel - 1) & 0x0F));
    m.FromShort(s, static_cast<int>(d1), static_cast<int>(d2));
}

VALUE MidiInitialize(int argc, VALUE* argv, VALUE self)
{
    CMidiMessage* m = Self(self);
    if (argc == 1 && RB_TYPE_P(argv[0], T_STRING)) {
        m->FromHexText(RubyValueToText(argv[0]).GetString());
    } else if (argc >= 1 && argc <= 3) {
        const long status = StatusArgument(argv[0]);
        const long d1 = argc >= 2 ? rb_num2long(argv[1]) : 0;
        const long d2 = argc >= 3 ? rb_num2long(argv[2]) : ((status & 0xFF) == 0x90 ? 127 : 0);
        m->FromShort(static_cast<int>(status), static_cast<int>(d1), static_cast<int>(d2));
    } else if (argc == 4) {
        const long status = StatusArgument(argv[0]);
        FromFour(*m, status, rb_num2long(argv[1]), rb_num2long(argv[2]), rb_num2long(argv[3]));
    }
    return self;
}

VALUE MidiInitializeCopy(VALUE self, VALUE other)
{
    CMidiMessage* m = Self(self);
    if (self == other)
        return self;
    if (RTEST(rb_obj_is_kind_of(other, g_cMidi)))
        *m = *Self(other);
    return self;
}

VALUE MidiDump(VALUE self, VALUE)
{
    return RubyTextToString(Self(self)->ToHexText());
}

VALUE MidiLoad(VALUE, VALUE text)
{
    const VALUE object = AllocMidi(g_cMidi);
    CMidiMessage* m = Self(object);
    CString rest = RubyValueToText(text);
    if (rest.Find(':') < 0) {
        m->FromHexText(rest.GetString());
        return object;
    }
    long fields[4] = {};
    for (long& field : fields) {
        const int colon = rest.Find(':');
        if (colon < 0) {
            // Fewer than four closed fields: what is left is taken as hexadecimal bytes.
            m->FromHexText(rest.GetString());
            return object;
        }
        field = std::strtol(rest.Left(colon).GetString(), nullptr, 10);
        rest = rest.Mid(colon + 1);
    }
    if (rest.IsEmpty())
        FromFour(*m, fields[0], fields[1], fields[2], fields[3]);
    else
        m->FromHexText(rest.GetString());
    return object;
}

VALUE MidiToArray(VALUE self)
{
    const CMidiMessage* m = Self(self);
    if (IsLong(*m))
        return rb_ary_new_from_args(2, RubyTextToString(m->ToHexText()), INT2FIX(m->GetLength()));
    return rb_ary_new_from_args(4, INT2FIX(StatusOf(*m)), INT2FIX(ChannelOf(*m)), INT2FIX(Data1Of(*m)),
                                INT2FIX(Data2Of(*m)));
}

VALUE MidiStatus(VALUE self) { return INT2FIX(StatusOf(*Self(self))); }
VALUE MidiChannel(VALUE self) { return INT2FIX(ChannelOf(*Self(self))); }
VALUE MidiData1(VALUE self) { return INT2FIX(Data1Of(*Self(self))); }
VALUE MidiData2(VALUE self) { return INT2FIX(Data2Of(*Self(self))); }

VALUE MidiSysex(VALUE self)
{
    const CMidiMessage* m = Self(self);
    return RubyTextToString(IsSysex(*m) ? m->ToHexText() : CString());
}

VALUE MidiBytes(VALUE self)
{
    const CMidiMessage* m = Self(self);
    return INT2FIX(IsSysex(*m) ? m->GetLength() : 0);
}

VALUE MidiSetStatus(VALUE self, VALUE value)
{
    CMidiMessage* m = Self(self);
    const int v = RubyValueToInt(value) & 0xFF;
    const int s = Byte(*m, 0);
    if (v == 0xF0 || v == 0xF7)
        return self;
    if (v > 0xF0)
        m->FromShort(v, 0, 0);
    else if (s >= 0xF0)
        m->FromShort(v & 0xF0, 0, 0);
    else
        m->FromShort((v & 0xF0) | (s & 0x0F), Data1Of(*m), Data2Of(*m));
    return self;
}

VALUE MidiSetChannel(VALUE self, VALUE value)
{
    CMidiMessage* m = Self(self);
    const int s = Byte(*m, 0);
    if (s >= 0xF0)
        return Qnil;
    int n = RubyValueToInt(value);
    if (n < 1)
        n = 1;
    m->FromShort((s & 0xF0) | ((n - 1) & 0x0F), Data1Of(*m), Data2Of(*m));
    return Qnil;
}

VALUE SetData(VALUE self, VALUE value, bool first)
{
    CMidiMessage* m = Self(self);
    const int s = Byte(*m, 0);
    if (s >= 0xF0)
        return Qnil;
    const int v = RubyValueToInt(value);
    m->FromShort(s, first ? v : Data1Of(*m), first ? Data2Of(*m) : v);
    return Qnil;
}

VALUE MidiSetData1(VALUE self, VALUE value) { return SetData(self, value, true); }
VALUE MidiSetData2(VALUE self, VALUE value) { return SetData(self, value, false); }

VALUE MidiSetSysex(VALUE self, VALUE text)
{
    Self(self)->FromHexText(RubyValueToText(text).GetString());
    return Qnil;
}

}  // namespace

void DefineRubyMidi()
{
    g_cMidi = rb_define_class("Midi", rb_cObject);
    rb_gc_register_address(&g_cMidi);
    rb_define_alloc_func(g_cMidi, AllocMidi);
    rb_define_method(g_cMidi, "initialize", MidiInitialize, -1);
    rb_define_method(g_cMidi, "initialize_copy", MidiInitializeCopy, 1);
    rb_define_method(g_cMidi, "_dump", MidiDump, 1);
    rb_define_singleton_method(g_cMidi, "_load", MidiLoad, 1);
    rb_define_method(g_cMidi, "to_array", MidiToArray, 0);
    rb_define_method(g_cMidi, "status", MidiStatus, 0);
    rb_define_method(g_cMidi, "channel", MidiChannel, 0);
    rb_define_method(g_cMidi, "data1", MidiData1, 0);
    rb_define_method(g_cMidi, "data2", MidiData2, 0);
    rb_define_method(g_cMidi, "sysex", MidiSysex, 0);
    rb_define_method(g_cMidi, "bytes", MidiBytes, 0);
    rb_define_method(g_cMidi, "status=", MidiSetStatus, 1);
    rb_define_method(g_cMidi, "channel=", MidiSetChannel, 1);
    rb_define_method(g_cMidi, "data1=", MidiSetData1, 1);
    rb_define_method(g_cMidi, "data2=", MidiSetData2, 1);
    rb_define_method(g_cMidi, "sysex=", MidiSetSysex, 1);
}

RubyValue RubyNewMidi(const CMidiMessage& message)
{
    const VALUE object = AllocMidi(g_cMidi);
    *Self(object) = message;
    return object;
}

bool RubyMidiToMessage(RubyValue value, CMidiMessage& message)
{
    if (g_cMidi == Qfalse || !RB_TYPE_P(value, T_DATA) || !RTEST(rb_obj_is_kind_of(value, g_cMidi)))
        return false;
    message = *static_cast<CMidiMessage*>(DATA_PTR(value));
    return true;
}
