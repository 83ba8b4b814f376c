#include <gtest/gtest.h>

#include "plugin/HostTimeInfo.h"
#include "ruby/RubyGlobals.h"
#include "tests/ruby/RubyScriptFixture.h"

namespace {

TEST(RubyFrameTest, SamplesAreReadWrittenAndResized)
{
    CRubyScriptFixture f;
    ExpectRubyCases(f, {
        {"Frame.new([1, 2, 3]).size", "3"},
        {"f = Frame.new([1, 2, 3]); [f[3], f[-1], f[0], f[2.0]]", "[nil, nil, 1.0, 3.0]"},
        {"f = Frame.new([1, 2, 3]); f[3] = 9; f[-1] = 9; f[1] = 0.5; f.to_array", "[1.0, 0.5, 3.0]"},
        {"Frame.new(['a', 2]).to_array", "[0.0, 2.0]"},
        {"Frame.new([1, 2, 3, 4]).resize(2).to_array", "[1.0, 2.0]"},
        {"Frame.new([1, 2]).resize(4).to_array", "[1.0, 2.0, 0.0, 0.0]"},
        {"Frame.new([1, 2]).resize(-3).to_array", "[]"},
        {"Frame.new(4).fill_sine.to_array.map { |x| (x * 1000).round }", "[0, 1000, 0, -1000]"},
        {"Frame.new(0).fill_sine.size", "0"},
        {"[Frame.new(0).size, Frame.new([]).to_array, Frame.new(nil).size, Frame.new(3).to_array]",
         "[0, [], 0, [0.0, 0.0, 0.0]]"},
        {"f = Frame.new([1, 2]); f.send(:initialize, -3); f.size", "2"},
        {"a = Frame.new([1, 2]); b = a.dup; b[0] = 5; [a[0], b[0]]", "[1.0, 5.0]"},
        {"[Frame.new(2).data != 0, Frame.new(0).data]", "[true, 0]"},
        {"Frame.new(3)['x']", "error: TypeError: no implicit conversion of String into Integer"},
        {"Frame.new(3).resize(nil)", "error: TypeError: no implicit conversion from nil to integer"},
        {"Frame.new(2 ** 40)", "error: RangeError: frame size 1099511627776 too big"},
    });
}

TEST(RubyFrameTest, TextFormRestoresTheSamples)
{
    CRubyScriptFixture f;
    ExpectRubyCases(f, {
        {"Frame.new([0, 0.5, 1])._dump(0)", "\"3:0.000000:0.500000:1.000000\""},
        {"Frame._load(Frame.new([0.1234567, -2])._dump(0)).to_array.map { |x| x.round(6) }", "[0.123457, -2.0]"},
        {"Marshal.load(Marshal.dump(Frame.new([0.25, 3]))).to_array", "[0.25, 3.0]"},
        {"Frame._load('4:1.5').to_array", "[1.5, 0.0, 0.0, 0.0]"},
        {"[Frame._load('0:1').size, Frame._load('-2').size, Frame._load('').size]", "[0, 0, 0]"},
    });
}

TEST(RubyFrameTest, EngineSideSeesTheScriptsSamples)
{
    CRubyScriptFixture f;
    CString seen;
    float written = 0.0f;
    f.Run([&] {
        const RubyValue frame = RubyNewFrame(3);
        int count = 0;
        float* pSamples = RubyFrameSamples(frame, count);
        ASSERT_EQ(count, 3);
        pSamples[0] = 0.25f;
        pSamples[2] = -1.0f;
        int state = 0;
        seen = RubyValueToText(RubyInstanceEvalProtected(frame, "self[1] = 0.5; to_array.inspect", state));
        written = RubyFrameSamples(frame, count)[1];
        int none = 7;
        EXPECT_EQ(RubyFrameSamples(RubyTextToString("x"), none), nullptr);
        EXPECT_EQ(none, 0);
    });
    EXPECT_EQ(written, 0.5f);
    EXPECT_EQ(seen, "[0.25, 0.5, -1.0]");
    RubyValue slot = 0;
    EXPECT_TRUE(GetRubyInterpreter()->CreateGlobalValue(&slot, 2)) << "an empty frame for the stream bridge";
    GetRubyInterpreter()->PostEvent(new CRubyThreadEventFreeGlobalValue(nullptr, &slot));
}

TEST(RubyFrameTest, PlaybackInfoDefaultsAndTheHostsTransport)
{
    CRubyScriptFixture f;
    EXPECT_EQ(f.Eval("p = PlaybackInfo.new; [p.tempo, p.signatureNum, p.signatureDen, p.ppqPos, p.barStartPos, "
                     "p.isPlaying, p.isOffline]"),
              "[120.0, 4.0, 4.0, 0.0, 0.0, false, false]");
    CHostTimeInfo& host = GetHostTimeInfo();
    const double tempo = host.GetValue(kHostInfoTempo), position = host.GetValue(kHostInfoSongPosition);
    const bool playing = host.GetFlag(kHostInfoPlaying);
    host.StoreValue(kHostInfoTempo, 93.5);
    host.StoreValue(kHostInfoSongPosition, 6.25);
    host.StoreFlag(kHostInfoPlaying, true);
    EXPECT_EQ(f.Eval("i = playbackInfo; [i.class, i.tempo, i.ppqPos, i.isPlaying]"),
              "[PlaybackInfo, 93.5, 6.25, true]");
    host.StoreValue(kHostInfoTempo, tempo);
    host.StoreValue(kHostInfoSongPosition, position);
    host.StoreFlag(kHostInfoPlaying, playing);
}

}  // namespace
