#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "platform/winmm/MidiApi.h"
#include "platform/winmm/MidiBackend.h"
#include "platform/winmm/MidiLoopback.h"
#include "platform/winmm/MidiStreamParser.h"

namespace {

std::string Hex(const BYTE* p, int n)
{
    std::string s;
    char buf[4];
    for (int i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", p[i]);
        s += buf;
    }
    return s;
}

std::string ShortText(DWORD packed)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "S%06X", static_cast<unsigned>(packed));
    return buf;
}

struct SParserCase {
    const char* name;
    std::vector<std::vector<BYTE>> reads;
    std::vector<std::string> expected;
};

TEST(MidiStreamParser, TurnsReadsIntoWholeMessages)
{
    const SParserCase cases[] = {
        {"note on", {{0x90, 0x3C, 0x40}}, {"S403C90"}},
        {"running status", {{0x90, 0x3C, 0x40, 0x3E, 0x00}}, {"S403C90", "S003E90"}},
        {"message split over reads", {{0x80}, {0x3C}, {0x10}}, {"S103C80"}},
        {"program change has one data byte", {{0xC2, 0x05, 0x07}}, {"S0005C2", "S0007C2"}},
        {"real-time byte inside a note", {{0x90, 0x3C, 0xF8, 0x40}}, {"S0000F8", "S403C90"}},
        {"undefined real-time bytes are dropped", {{0xF9, 0xFD, 0xFE}}, {"S0000FE"}},
        {"song position then no running status", {{0xF2, 0x01, 0x02, 0x03}}, {"S0201F2", "E03"}},
        {"tune request", {{0xF6}}, {"S0000F6"}},
        {"data without status", {{0x40}}, {"E40"}},
        {"sysex in one read", {{0xF0, 0x7E, 0x01, 0xF7}}, {"XF07E01F7"}},
        {"sysex split over two reads", {{0xF0, 0x7E, 0x01}, {0x02, 0x03, 0xF7}}, {"XF07E010203F7"}},
        {"clock inside sysex", {{0xF0, 0x01, 0xF8, 0x02, 0xF7}}, {"S0000F8", "XF00102F7"}},
        {"sysex cut short by a status byte", {{0xF0, 0x01, 0x90, 0x3C, 0x40}}, {"XF001", "S403C90"}},
        {"stray end of sysex", {{0xF7, 0x90, 0x3C, 0x40}}, {"S403C90"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        CMidiStreamParser::SSink sink;
        sink.onShort = [&](DWORD packed) { got.push_back(ShortText(packed)); };
        sink.onSysex = [&](const BYTE* p, int n) { got.push_back("X" + Hex(p, n)); };
        sink.onError = [&](DWORD packed) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "E%02X", static_cast<unsigned>(packed));
            got.push_back(buf);
        };
        CMidiStreamParser parser(sink);
        for (const auto& read : c.reads)
            parser.Feed(read.data(), static_cast<int>(read.size()));
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(MidiStreamParser, DropsAnOversizedSysexAndRecovers)
{
    int nErrors = 0;
    std::vector<std::string> got;
    CMidiStreamParser::SSink sink;
    sink.onShort = [&](DWORD packed) { got.push_back(ShortText(packed)); };
    sink.onSysex = [&](const BYTE* p, int n) { got.push_back("X" + Hex(p, std::min(n, 4))); };
    sink.onError = [&](DWORD) { ++nErrors; };
    CMidiStreamParser parser(sink);
    std::vector<BYTE> run(CMidiStreamParser::kMaxSysex + 10, 0x11);
    run[0] = 0xF0;
    run.push_back(0xF7);
    parser.Feed(run.data(), static_cast<int>(run.size()));
    const BYTE after[] = {0x90, 0x3C, 0x40};
    parser.Feed(after, 3);
    EXPECT_EQ(nErrors, 1);
    EXPECT_EQ(got, std::vector<std::string>{"S403C90"});
}

// What an input callback was told, in order.
struct SRecorder {
    std::mutex lock;
    std::condition_variable wake;
    std::vector<std::string> events;

    static void Callback(HMIDIIN, UINT wMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1, DWORD_PTR)
    {
        auto* self = reinterpret_cast<SRecorder*>(dwInstance);
        std::string text;
        if (wMsg == MIM_OPEN)
            text = "open";
        else if (wMsg == MIM_CLOSE)
            text = "close";
        else if (wMsg == MIM_DATA)
            text = ShortText(static_cast<DWORD>(dwParam1));
        else if (wMsg == MIM_LONGDATA) {
            auto* pHdr = reinterpret_cast<MIDIHDR*>(dwParam1);
            text = "X" + Hex(reinterpret_cast<BYTE*>(pHdr->lpData), static_cast<int>(pHdr->dwBytesRecorded));
        } else
            text = "error";
        std::lock_guard<std::mutex> guard(self->lock);
        self->events.push_back(text);
        self->wake.notify_all();
    }

    bool WaitFor(size_t n)
    {
        std::unique_lock<std::mutex> guard(lock);
        return wake.wait_for(guard, std::chrono::seconds(5), [&] { return events.size() >= n; });
    }

    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> guard(lock);
        return events;
    }
};

class MidiLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto pBackend = std::make_unique<CMidiLoopbackBackend>(2);
        m_pLoop = pBackend.get();
        SetMidiBackend(std::move(pBackend));
    }
    void TearDown() override { SetMidiBackend(nullptr); }

    HMIDIIN OpenInput(UINT nDevice)
    {
        HMIDIIN h = nullptr;
        EXPECT_EQ(midiInOpen(&h, nDevice, reinterpret_cast<DWORD_PTR>(&SRecorder::Callback),
                             reinterpret_cast<DWORD_PTR>(&m_recorder), CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
        return h;
    }

    CMidiLoopbackBackend* m_pLoop = nullptr;
    SRecorder m_recorder;
};

TEST_F(MidiLoopbackTest, ListsDevicesWithNamesAndRefusesBadIds)
{
    ASSERT_EQ(midiInGetNumDevs(), 2u);
    ASSERT_EQ(midiOutGetNumDevs(), 2u);
    MIDIINCAPSA inCaps;
    MIDIOUTCAPSA outCaps;
    ASSERT_EQ(midiInGetDevCapsA(1, &inCaps, sizeof inCaps), MMSYSERR_NOERROR);
    EXPECT_STREQ(inCaps.szPname, "Loopback 2");
    ASSERT_EQ(midiOutGetDevCapsA(0, &outCaps, sizeof outCaps), MMSYSERR_NOERROR);
    EXPECT_STREQ(outCaps.szPname, "Loopback 1");

    EXPECT_EQ(midiInGetDevCapsA(2, &inCaps, sizeof inCaps), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(midiInGetDevCapsA(0, &inCaps, sizeof inCaps - 1), MMSYSERR_INVALPARAM);
    EXPECT_EQ(midiOutGetDevCapsA(7, &outCaps, sizeof outCaps), MMSYSERR_BADDEVICEID);
    HMIDIIN hIn = nullptr;
    HMIDIOUT hOut = nullptr;
    EXPECT_EQ(midiInOpen(&hIn, 2, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(hIn, nullptr);
    EXPECT_EQ(midiOutOpen(&hOut, 0, 0, 0, 0x12345), MMSYSERR_INVALFLAG);
    EXPECT_EQ(midiInStart(reinterpret_cast<HMIDIIN>(&hIn)), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(midiOutShortMsg(nullptr, 0x90), MMSYSERR_INVALHANDLE);
}

TEST_F(MidiLoopbackTest, InputDeliversOnlyWhileStartedThenCloses)
{
    HMIDIIN h = OpenInput(0);
    ASSERT_NE(h, nullptr);
    m_pLoop->FeedInput(0, {0x90, 0x10, 0x20});
    // Give the reader time to drop what came before the start.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(midiInStart(h), MMSYSERR_NOERROR);
    m_pLoop->FeedInput(0, {0x90, 0x3C, 0x40});
    m_pLoop->FeedInput(0, {0xF0, 0x7E, 0x01});
    m_pLoop->FeedInput(0, {0x02, 0xF7});
    ASSERT_TRUE(m_recorder.WaitFor(3));
    ASSERT_EQ(midiInClose(h), MMSYSERR_NOERROR);
    EXPECT_EQ(m_recorder.Take(), (std::vector<std::string>{"open", "S403C90", "XF07E0102F7", "close"}));
    EXPECT_FALSE(m_pLoop->IsInputOpen(0));
    EXPECT_EQ(midiInClose(h), MMSYSERR_INVALHANDLE);
}

TEST_F(MidiLoopbackTest, OpenFailuresAnswerAllocated)
{
    HMIDIIN h = OpenInput(0);
    HMIDIIN hSecond = nullptr;
    EXPECT_EQ(midiInOpen(&hSecond, 0, 0, 0, CALLBACK_NULL), MMSYSERR_ALLOCATED);
    m_pLoop->SetOpenFails(1, true);
    EXPECT_EQ(midiInOpen(&hSecond, 1, 0, 0, CALLBACK_NULL), MMSYSERR_ALLOCATED);
    HMIDIOUT hOut = nullptr;
    EXPECT_EQ(midiOutOpen(&hOut, 1, 0, 0, CALLBACK_NULL), MMSYSERR_ALLOCATED);
    EXPECT_EQ(hOut, nullptr);
    midiInClose(h);
}

TEST_F(MidiLoopbackTest, ShortMessagesSendTheLengthTheirStatusAsks)
{
    struct {
        DWORD msg;
        MMRESULT result;
        std::vector<BYTE> bytes;
    } const cases[] = {
        {0x00403C90, MMSYSERR_NOERROR, {0x90, 0x3C, 0x40}},
        {0x00FF05C1, MMSYSERR_NOERROR, {0xC1, 0x05}},
        {0x00FF22D3, MMSYSERR_NOERROR, {0xD3, 0x22}},
        {0x00020100 | 0xF2, MMSYSERR_NOERROR, {0xF2, 0x01, 0x02}},
        {0x000009F3, MMSYSERR_NOERROR, {0xF3, 0x09}},
        {0x00FFFFF8, MMSYSERR_NOERROR, {0xF8}},
        {0x0000003C, MMSYSERR_INVALPARAM, {}},
        {0x000000F0, MMSYSERR_INVALPARAM, {}},
    };
    for (const auto& c : cases) {
        HMIDIOUT h = nullptr;
        ASSERT_EQ(midiOutOpen(&h, 1, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
        const size_t before = m_pLoop->GetWritten(1).size();
        EXPECT_EQ(midiOutShortMsg(h, c.msg), c.result) << std::hex << c.msg;
        const std::vector<BYTE> all = m_pLoop->GetWritten(1);
        EXPECT_EQ(std::vector<BYTE>(all.begin() + before, all.end()), c.bytes) << std::hex << c.msg;
        EXPECT_EQ(midiOutClose(h), MMSYSERR_NOERROR);
    }
}

TEST_F(MidiLoopbackTest, LongMessagesNeedAPreparedHeaderAndLoopBack)
{
    HMIDIIN hIn = OpenInput(0);
    ASSERT_EQ(midiInStart(hIn), MMSYSERR_NOERROR);
    HMIDIOUT hOut = nullptr;
    ASSERT_EQ(midiOutOpen(&hOut, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    char sysex[] = {'\xF0', '\x43', '\x10', '\xF7'};
    MIDIHDR hdr{};
    hdr.lpData = sysex;
    hdr.dwBufferLength = sizeof sysex;
    EXPECT_EQ(midiOutLongMsg(hOut, &hdr, sizeof hdr), MIDIERR_UNPREPARED);
    ASSERT_EQ(midiOutPrepareHeader(hOut, &hdr, sizeof hdr), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutLongMsg(hOut, &hdr, sizeof hdr), MMSYSERR_NOERROR);
    EXPECT_TRUE(hdr.dwFlags & MHDR_DONE);
    EXPECT_EQ(midiOutUnprepareHeader(hOut, &hdr, sizeof hdr), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutLongMsg(hOut, &hdr, sizeof hdr), MIDIERR_UNPREPARED);
    ASSERT_TRUE(m_recorder.WaitFor(2));
    CloseAllMidiDevices();
    EXPECT_EQ(m_recorder.Take(), (std::vector<std::string>{"open", "XF04310F7", "close"}));
    EXPECT_EQ(midiOutClose(hOut), MMSYSERR_INVALHANDLE);
}

TEST(MidiAlsaBackend, WithoutASequencerListsNothing)
{
    struct stat st;
    if (stat("/dev/snd/seq", &st) == 0)
        GTEST_SKIP() << "this machine has a sequencer";
    SetMidiBackend(nullptr);
    EXPECT_EQ(midiInGetNumDevs(), 0u);
    EXPECT_EQ(midiOutGetNumDevs(), 0u);
    HMIDIIN hIn = nullptr;
    HMIDIOUT hOut = nullptr;
    EXPECT_EQ(midiInOpen(&hIn, 0, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(midiOutOpen(&hOut, 0, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
    MIDIINCAPSA caps;
    EXPECT_EQ(midiInGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
}

}  // namespace
