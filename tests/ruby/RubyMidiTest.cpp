#include <gtest/gtest.h>

#include "engine/MidiMessage.h"
#include "ruby/RubyGlobals.h"
#include "tests/ruby/RubyScriptFixture.h"

namespace {

TEST(RubyMidiTest, MessagesFromTheArgumentForms)
{
    CRubyScriptFixture f;
    ExpectRubyCases(f, {
        {"Midi.new('noteon', 60, 100)._dump(0)", "\"903C64\""},
        {"Midi.new('NoteOn', 60)._dump(0)", "\"903C7F\""},
        {"Midi.new(0x91, 60)._dump(0)", "\"913C00\""},
        {"Midi.new(:pb, 0, 64).to_array", "[224, 1, 0, 64]"},
        {"Midi.new(0x90, 200, 300)._dump(0)", "\"90C82C\""},
        {"Midi.new('cc', 2, 7, 100)._dump(0)", "\"B10764\""},
        {"Midi.new('cc', 17, 7, 100)._dump(0)", "\"B00764\""},
        {"Midi.new('pc', 0, 5, 0)._dump(0)", "\"C005\""},
        {"Midi.new(0xF8, 3, 0, 0)._dump(0)", "\"F8\""},
        {"Midi.new('F07E7F0901F7').to_array", "[\"F07E7F0901F7\", 6]"},
        {"Midi.new('7E7F0901')._dump(0)", "\"F07E7F0901F7\""},
        {"[Midi.new('F07E7F0901F7').bytes, Midi.new(:on, 1, 2).bytes, Midi.new(:on, 1, 2).sysex]", "[6, 0, \"\"]"},
        {"Midi.new.to_array", "[0, 1, 0, 0]"},
        {"Midi.new(1, 2, 3, 4, 5)._dump(0)", "\"\""},
        {"Midi.new('bogus', 1)._dump(0)", "\"\""},
        {"Midi.new(0x40, 1, 2)._dump(0)", "\"\""},
        {"m = Midi.new('F8'); [m.status, m.channel, m.data1]", "[248, 0, 0]"},
        {"Midi.new(:on, 'x')", "error: TypeError: no implicit conversion of String into Integer"},
        {"Midi.new(:cc, 1, nil, 2)", "error: TypeError: no implicit conversion from nil to integer"},
    });
}

TEST(RubyMidiTest, SettersKeepWhatTheyDoNotChange)
{
    CRubyScriptFixture f;
    ExpectRubyCases(f, {
        {"m = Midi.new(0x92, 60, 100); m.status = 0x85; m._dump(0)", "\"823C64\""},
        {"m = Midi.new(0x93, 60, 100); m.status = 0xB0; m.to_array", "[176, 4, 60, 100]"},
        {"m = Midi.new('F8'); m.channel = 3; m._dump(0)", "\"F8\""},
        {"m = Midi.new; m.status = 0x90; m._dump(0)", "\"900000\""},
        {"m = Midi.new; m.channel = 5; m._dump(0)", "\"\""},
        {"m = Midi.new(:on, 60, 100); m.status = 0xF7; m._dump(0)", "\"903C64\""},
        {"m = Midi.new(:on, 60, 100); m.status = 0xF2; m.to_array", "[242, 0, 0, 0]"},
        {"m = Midi.new('F2'); m.status = 0x95; m._dump(0)", "\"900000\""},
        {"m = Midi.new(:on, 60, 100); m.status = 0x10; m._dump(0)", "\"\""},
        {"m = Midi.new(:on, 60, 100); m.channel = 0; m.channel", "1"},
        {"m = Midi.new(:on, 60, 100); m.channel = 16; m.data1 = 61; m.data2 = 1; m._dump(0)", "\"9F3D01\""},
        {"m = Midi.new('F8'); m.data1 = 5; m._dump(0)", "\"F8\""},
        {"m = Midi.new(:on, 60, 100); m.sysex = '7E01'; m._dump(0)", "\"F07E01F7\""},
        {"m = Midi.new(:on, 60, 100); c = m.dup; c.data1 = 1; [m.data1, c.data1]", "[60, 1]"},
    });
}

TEST(RubyMidiTest, MarshalAndTheColonFormRestoreMessages)
{
    CRubyScriptFixture f;
    ExpectRubyCases(f, {
        {"Marshal.load(Marshal.dump(Midi.new(:on, 60, 100)))._dump(0)", "\"903C64\""},
        {"Marshal.load(Marshal.dump(Midi.new('F0010203040506070809F7'))).to_array", "[\"F0010203040506070809F7\", 11]"},
        {"Marshal.load(Marshal.dump(Midi.new)).to_array", "[0, 1, 0, 0]"},
        {"Midi._load('144:2:60:100:')._dump(0)", "\"913C64\""},
        {"Midi._load('144:1:60:100')._dump(0)", "\"F010F7\""},
        {"Midi._load('zz')._dump(0)", "\"F000F7\""},
    });
}

TEST(RubyMidiTest, EngineMessagesRoundTrip)
{
    CRubyScriptFixture f;
    CMidiMessage shortMessage, longMessage;
    shortMessage.FromShort(0xE3, 0x10, 0x7F);
    longMessage.FromHexText("F0112233445566778899AABBF7");
    for (const CMidiMessage* pIn : {&shortMessage, &longMessage}) {
        CMidiMessage out;
        bool converted = false, refused = true;
        CString dump;
        f.Run([&] {
            const RubyValue midi = RubyNewMidi(*pIn);
            converted = RubyMidiToMessage(midi, out);
            CMidiMessage untouched;
            refused = !RubyMidiToMessage(RubyTextToString("903C64"), untouched) && untouched.IsEmpty();
            int state = 0;
            const RubyValue zero = RubyTextToString("0");
            dump = RubyValueToText(RubyCallProtected(SRubyCallRecord{midi, RubyIntern("_dump"), 1, &zero}, state));
        });
        EXPECT_TRUE(converted);
        EXPECT_TRUE(out == *pIn) << out.ToHexText().GetString();
        EXPECT_TRUE(refused);
        EXPECT_EQ(dump, pIn->ToHexText());
    }
}

}  // namespace
