#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

#include "asm/AssemblerSeams.h"
#include "components/io/SyncEvent.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "engine/AudioOutput.h"
#include "engine/DataBlockLayout.h"
#include "engine/SoundProcess.h"
#include "engine/Synth.h"
#include "platform/mfc/File.h"
#include "platform/win32/MessageSink.h"
#include "platform/win32/Window.h"
#include "plugin/BitmapStore.h"
#include "plugin/Export.h"
#include "plugin/FontStore.h"
#include "plugin/PluginArchive.h"
#include "plugin/PluginHeader.h"
#include "engine/Timers.h"
#include "plugin/Vst3Plugin.h"
#include "plugin/Vst3TimerThread.h"
#include "platform/vst3/Vst3HostObjects.h"
#include "plugin/VstPlugin.h"
#include "plugin/ZipContainer.h"
#include "AllocationProbe.h"
#include "Vst3TestSchematic.h"

namespace {


using CEvents = qvst::CHostEventList;
using vst3_test::CQueueList;

class Vst3PluginInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallModuleSeams();
        InstallVstPluginSeams();
        m_pModule.reset(CreateInstById(1, &m_top, nullptr));
        ASSERT_NE(m_pModule, nullptr);
    }
    std::vector<BYTE> Schematic(const CExportVst3Settings& record)
    {
        CMemFile file;
        CZippedArchive zip(&file, CArchive::store);
        WriteVst3Archive(static_cast<CInstCustom*>(m_pModule.get()), zip.GetArchive(), record, true);
        EXPECT_TRUE(zip.Close());
        return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
    }

    CSynth m_synth;
    CInstCustom m_top{0, nullptr, nullptr, &m_synth};
    std::unique_ptr<CInst> m_pModule;
};

TEST_F(Vst3PluginInstanceTest, LoadsTheRootAndRendersPiecesBetweenNotes)
{
    CExportVst3Settings record;
    CVst3Plugin plugin(Schematic(record));
    ASSERT_NE(plugin.GetRoot(), nullptr);
    EXPECT_EQ(plugin.GetRoot()->GetTypeId(), 1);
    EXPECT_EQ(plugin.GetSynth()->m_pRootModule, plugin.GetRoot());
    std::vector<WORD> topTypes;
    for (CInst* p : plugin.GetSynth()->m_pTopModule->GetContents())
        topTypes.push_back(p->GetTypeId());
    EXPECT_EQ(topTypes, (std::vector<WORD>{1, 6, 331, 207, 332}));

    std::vector<int> pieces;
    plugin.m_onPieceDone = [&](int n) { pieces.push_back(n); };
    ASSERT_TRUE(vst3_test::SetUpProcessing(plugin, 48000.0, 256));
    EXPECT_EQ(plugin.GetSynth()->GetSampleRate(), 48000.0f);

    constexpr int kFrames = 10000;
    std::vector<float> left(kFrames, std::numeric_limits<float>::quiet_NaN()), right = left;
    const int noteFrames[] = {0, 100, 1000};
    for (int start = 0; start < kFrames; start += 256) {
        const int n = std::min(256, kFrames - start);
        float* channels[2] = {left.data() + start, right.data() + start};
        qvst::AudioBusBuffers out = vst3_test::MakeBus(2, channels);
        CEvents events;
        for (int f : noteFrames)
            if (f >= start && f < start + n)
                events.AddNote(true, f - start, 0, 60, 1.0f);
        qvst::ProcessData data = vst3_test::MakeProcessData(n, &out, nullptr, &events);
        ASSERT_EQ(plugin.process(data), qvst::kResultOk);
    }
    // 39 blocks of 256 and one of 16; the notes at 100 and 1000 (block 3, offset 232) cut theirs.
    std::vector<int> expected;
    for (int b = 0; b < 40; ++b) {
        if (b == 0)
            expected.insert(expected.end(), {100, 156});
        else if (b == 3)
            expected.insert(expected.end(), {232, 24});
        else
            expected.push_back(b == 39 ? 16 : 256);
    }
    EXPECT_EQ(pieces, expected);
    for (int k = 0; k < kFrames; ++k) {
        ASSERT_TRUE(std::isfinite(left[k]) && std::isfinite(right[k])) << "frame " << k;
    }
}

// The stored item paths: one that leads to a component of another kind is reported once, one that
// leads nowhere or is empty is not.
TEST_F(Vst3PluginInstanceTest, StoredItemPathsOfTheWrongKindAreReported)
{
    auto* pRoot = static_cast<CInstCustom*>(m_pModule.get());
    pRoot->GetModuleContents().AddInst(CreateInstById(1, pRoot, nullptr));   // a module: neither kind
    struct Case {
        const char* pszWhat;
        std::vector<int> presetPath, delayPath;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"both wrong", {0}, {0}, {"Could not find preset manager", "Could not find delay compensation"}},
        {"preset manager wrong", {0}, {}, {"Could not find preset manager"}},
        {"out of range", {5}, {0, 3}, {}},
        {"empty", {}, {}, {}},
    };
    for (const Case& c : cases) {
        CFontStore fonts;
        CBitmapStore bitmaps;
        CMemFile file;
        {
            CZippedArchive zip(&file, CArchive::store);
            WritePluginArchive(zip.GetArchive(), MakeModulePluginHeader(pRoot, true, true), fonts, bitmaps, pRoot,
                               c.presetPath, c.delayPath);
            ASSERT_TRUE(zip.Close());
        }
        TakeMessageBoxes();
        CVst3Plugin plugin(std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength()));
        std::vector<std::string> shown;
        for (const MessageBoxRecord& box : TakeMessageBoxes())
            shown.push_back(box.text.GetString());
        EXPECT_EQ(shown, c.messages) << c.pszWhat;
    }
}

// One block, cut where its events fall: unsorted, repeated, at 0 and outside the block.
TEST_F(Vst3PluginInstanceTest, PiecesFollowEventOffsets)
{
    struct Case {
        int nFrames;
        std::vector<int> offsets;
        std::vector<int> pieces;
    };
    const Case cases[] = {
        {256, {}, {256}},
        {256, {0}, {256}},
        {256, {100}, {100, 156}},
        {256, {200, 100, 100}, {100, 100, 56}},
        {256, {256, 300, -4}, {256}},
        {1, {0}, {1}},
        {0, {0}, {}},
    };
    CExportVst3Settings record;
    CVst3Plugin plugin(Schematic(record));
    ASSERT_TRUE(vst3_test::SetUpProcessing(plugin, 44100.0));
    std::vector<int> pieces;
    plugin.m_onPieceDone = [&](int n) { pieces.push_back(n); };
    for (const Case& c : cases) {
        pieces.clear();
        std::vector<float> left(std::max(c.nFrames, 1)), right(std::max(c.nFrames, 1));
        float* channels[2] = {left.data(), right.data()};
        qvst::AudioBusBuffers out = vst3_test::MakeBus(2, channels);
        CEvents events;
        for (int offset : c.offsets)
            events.AddNote(true, offset, 0, 64, 0.5f);
        qvst::ProcessData data = vst3_test::MakeProcessData(c.nFrames, &out, nullptr, &events);
        ASSERT_EQ(plugin.process(data), qvst::kResultOk);
        EXPECT_EQ(pieces, c.pieces) << c.nFrames << " frames, " << c.offsets.size() << " events";
    }
}

// MIDI parameters become channel messages; only the last point of a queue counts.
TEST_F(Vst3PluginInstanceTest, MidiParametersReachTheHostMidiInput)
{
    struct Case {
        qvst::ParamID id;
        std::vector<double> points;
        std::vector<BYTE> message;   // empty: nothing sent
    };
    const Case cases[] = {
        {2 * 130 + 7, {1.0}, {0xB2, 0x07, 0x7F}},
        {7, {0.7, 0.25}, {0xB0, 0x07, 0x20}},
        {15 * 130 + 127, {0.0}, {0xBF, 0x7F, 0x00}},
        {3 * 130 + 128, {0.5}, {0xD3, 0x40}},
        {129, {1.0}, {0xE0, 0x7F, 0x7F}},
        {129, {0.0}, {0xE0, 0x00, 0x00}},
        {4, {2.5}, {0xB0, 0x04, 0x7F}},
        {16 * 130, {1.0}, {}},
        {kPresetParamBase, {1.0}, {}},
        {5, {}, {}},
    };
    CExportVst3Settings record;
    CVst3Plugin plugin(Schematic(record));
    ASSERT_TRUE(vst3_test::SetUpProcessing(plugin, 44100.0));
    EXPECT_EQ(plugin.getParameterCount(), 2081);
    std::vector<std::vector<BYTE>> sent;
    plugin.m_onHostMidi = [&](const BYTE* p, int n) { sent.emplace_back(p, p + n); };
    for (const Case& c : cases) {
        sent.clear();
        CQueueList changes;
        changes.m_queues.emplace_back();
        changes.m_queues[0].m_id = c.id;
        for (double v : c.points)
            changes.m_queues[0].m_points.emplace_back(0, v);
        float left[8], right[8];
        float* channels[2] = {left, right};
        qvst::AudioBusBuffers out = vst3_test::MakeBus(2, channels);
        qvst::ProcessData data = vst3_test::MakeProcessData(8, &out, &changes, nullptr);
        ASSERT_EQ(plugin.process(data), qvst::kResultOk);
        if (c.message.empty())
            EXPECT_TRUE(sent.empty()) << "id " << c.id;
        else
            EXPECT_EQ(sent, std::vector<std::vector<BYTE>>{c.message}) << "id " << c.id;
    }
    qvst::ParameterInfo info{};
    ASSERT_EQ(plugin.getParameterInfo(kProgramChangeParamId, info), qvst::kResultOk);
    EXPECT_NE(info.flags & qvst::ParameterInfo::kIsProgramChange, 0);
    EXPECT_EQ(plugin.getParameterInfo(2081, info), qvst::kInvalidArgument);
}

// Note events reach the host MIDI input as note messages, in offset order.
TEST_F(Vst3PluginInstanceTest, NotesBecomeNoteMessages)
{
    CExportVst3Settings record;
    CVst3Plugin plugin(Schematic(record));
    ASSERT_TRUE(vst3_test::SetUpProcessing(plugin, 44100.0));
    std::vector<std::vector<BYTE>> sent;
    plugin.m_onHostMidi = [&](const BYTE* p, int n) { sent.emplace_back(p, p + n); };
    CEvents events;
    events.AddNote(false, 20, 1, 62, 0.0f);
    events.AddNote(true, 5, 0, 60, 1.0f);
    events.AddNote(true, 10, 15, 64, 0.0f);
    events.AddNote(true, 99, 0, 65, 1.0f);
    // Kinds that are not notes pass by.
    qvst::Event pressure{};
    pressure.type = qvst::Event::kPolyPressureEvent;
    pressure.sampleOffset = 1;
    events.addEvent(pressure);
    float left[32], right[32];
    float* channels[2] = {left, right};
    qvst::AudioBusBuffers out = vst3_test::MakeBus(2, channels);
    qvst::ProcessData data = vst3_test::MakeProcessData(32, &out, nullptr, &events);
    ASSERT_EQ(plugin.process(data), qvst::kResultOk);
    // A note-on of velocity 0 is a note-off; the event beyond the block is dropped.
    EXPECT_EQ(sent, (std::vector<std::vector<BYTE>>{{0x90, 60, 127}, {0x8F, 64, 0}, {0x81, 62, 0}}));
}

// The panel has a fixed size whatever the record's resizing option says.
TEST_F(Vst3PluginInstanceTest, EditorSizeIsTheHeaderPanel)
{
    for (BYTE bResizing : {0, 1}) {
        CExportVst3Settings record;
        record.m_bEditorResizing = bResizing;
        CVst3Plugin plugin(Schematic(record));
        qvst::IPlugView* pView = plugin.createView("editor");
        ASSERT_NE(pView, nullptr);
        EXPECT_EQ(pView->canResize(), qvst::kResultFalse);
        qvst::ViewRect rect{};
        ASSERT_EQ(pView->getSize(&rect), qvst::kResultOk);
        EXPECT_EQ(rect.right, static_cast<int32_t>(plugin.GetHeader().m_panelWidth));
        EXPECT_EQ(rect.bottom, static_cast<int32_t>(plugin.GetHeader().m_panelHeight));
        pView->release();
    }
}

// Plug-in files whose panel sides no int holds: the window and the editor take them clamped.
TEST_F(Vst3PluginInstanceTest, PanelSidesOutOfRangeAreClamped)
{
    struct Case {
        const char* file;
        qvst::int32 width, height;
    };
    const Case cases[] = {
        {"plugin-panel-width-out-of-range.bin", 0, 0},                // -4.3e37 by 2.4e-38
        {"plugin-panel-height-out-of-range.bin", 183, kMaxWindowSide},   // 183.2 by 4.3e24
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::ifstream in(std::filesystem::path(QUARNEL_FIXTURES) / "records" / c.file, std::ios::binary);
        const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        vst3_test::CRunModeScope mode;
        CVst3Plugin plugin(bytes);
        qvst::IPlugView* pView = plugin.createView("editor");
        ASSERT_NE(pView, nullptr);
        qvst::ViewRect rect{};
        ASSERT_EQ(pView->getSize(&rect), qvst::kResultOk);
        EXPECT_EQ(rect.right, c.width);
        EXPECT_EQ(rect.bottom, c.height);
        pView->release();
    }
}

TEST_F(Vst3PluginInstanceTest, StateIsRefusedWithoutPresetManager)
{
    CExportVst3Settings record;
    CVst3Plugin plugin(Schematic(record));
    vst3_test::CMemoryStream stream;
    EXPECT_EQ(vst3_test::Component(plugin).getState(&stream), qvst::kResultFalse);
    EXPECT_TRUE(stream.m_bytes.empty());
    EXPECT_EQ(vst3_test::Component(plugin).setState(&stream), qvst::kResultFalse);
}

TEST_F(Vst3PluginInstanceTest, BrokenSchematicRaises)
{
    CExportVst3Settings record;
    std::vector<BYTE> bytes = Schematic(record);
    bytes.resize(bytes.size() / 2);
    EXPECT_ANY_THROW(CVst3Plugin plugin(bytes));
    EXPECT_ANY_THROW(CVst3Plugin plugin(std::vector<BYTE>{}));
}

using vst3_test::LoadPlugin;

// The module's outputs reach the host's output buffers through the host output component.
TEST(Vst3PluginRenderTest, ModuleOutputsReachTheHostOutput)
{
    vst3_test::CRampSchematic schematic;
    ASSERT_TRUE(schematic.AddRamp());
    std::unique_ptr<CVst3Plugin> pPlugin = LoadPlugin(schematic);
    CVst3Plugin& plugin = *pPlugin;
    ASSERT_NE(plugin.GetSynth()->GetActiveAudioOutput(), nullptr);
    qvst::BusInfo bus{};
    ASSERT_EQ(plugin.getBusInfo(qvst::kAudio, qvst::kOutput, 0, bus), qvst::kResultOk);
    EXPECT_EQ(bus.channelCount, 2);
    constexpr int kFrames = 64;
    std::vector<float> left(kFrames, -1.0f), right(kFrames, -1.0f);
    float* channels[2] = {left.data(), right.data()};
    qvst::AudioBusBuffers out = vst3_test::MakeBus(2, channels);
    qvst::ProcessData data = vst3_test::MakeProcessData(kFrames, &out, nullptr, nullptr);
    ASSERT_EQ(plugin.process(data), qvst::kResultOk);
    float t = 0;
    for (int k = 0; k < kFrames; ++k) {
        t = t + vst3_test::kRampStep;
        ASSERT_EQ(left[k], t) << "frame " << k;
        ASSERT_EQ(right[k], t) << "frame " << k;
    }
}

// One block of 32 frames with note 69 on channel 1 at frame 0 and note 60 on secondChannel (counted
// from 0) at frame 16.
void PlayTwoNotes(CVst3Plugin& plugin, int secondChannel, std::vector<float>& left, std::vector<float>& right)
{
    constexpr int kFrames = 32;
    left.assign(kFrames, -1.0f);
    right.assign(kFrames, -1.0f);
    float* channels[2] = {left.data(), right.data()};
    qvst::AudioBusBuffers out = vst3_test::MakeBus(2, channels);
    CEvents events;
    events.AddNote(true, 0, 0, 69, 1.0f);
    events.AddNote(true, 16, static_cast<qvst::int16>(secondChannel), 60, 1.0f);
    qvst::ProcessData data = vst3_test::MakeProcessData(kFrames, &out, nullptr, &events);
    ASSERT_EQ(plugin.process(data), qvst::kResultOk);
}

// Notes of the host start poly voices: each frame is the sum of the sounding voices' notes.
TEST(Vst3PluginRenderTest, NotesPlayPolyVoicesAtTheHostOutput)
{
    // The poly-to-mono sum takes its code from the assembler's cache, as the plug-in's start-up sets up.
    InstallAssemblerSeams();
    vst3_test::CRampSchematic schematic;
    ASSERT_TRUE(schematic.AddPolyNotes()) << schematic.m_failure;
    std::unique_ptr<CVst3Plugin> pPlugin = LoadPlugin(schematic);
    ASSERT_NE(pPlugin, nullptr);
    std::vector<float> left, right;
    ASSERT_NO_FATAL_FAILURE(PlayTwoNotes(*pPlugin, 0, left, right));
    for (size_t k = 0; k < left.size(); ++k) {
        ASSERT_EQ(left[k], k < 16 ? 69.0f : 129.0f) << "frame " << k;
        ASSERT_EQ(right[k], left[k]) << "frame " << k;
    }
}

// A MIDI filter between the host's MIDI and the voices lets through only the notes it should: the
// note filter's lower half, the channel filter's channel, the status filter's other messages.
TEST(Vst3PluginRenderTest, MidiFilterPassesOnlyItsNotesToTheVoices)
{
    InstallAssemblerSeams();
    vst3_test::CConstantRegistration constant;
    struct SCase {
        WORD filterTypeId;
        int parameter;
        int output;
        float before, after;  // the frames before the second note, and from it on
    } const cases[] = {
        // Notes 69 on channel 1 at frame 0, 60 on channel 2 at frame 16.
        {212, 64, 0, 0.0f, 60.0f},
        {212, 64, 1, 69.0f, 69.0f},
        {367, 2, 0, 0.0f, 60.0f},
        {367, 2, 1, 69.0f, 69.0f},
        {691, 0x90, 0, 69.0f, 129.0f},
        {691, 0x90, 1, 0.0f, 0.0f},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.filterTypeId) + " output " + std::to_string(c.output));
        vst3_test::CRampSchematic schematic;
        ASSERT_TRUE(schematic.AddPolyNotes("polyin note; polyout out; out = note;", c.filterTypeId, c.parameter,
                                           c.output))
            << schematic.m_failure;
        std::unique_ptr<CVst3Plugin> pPlugin = LoadPlugin(schematic);
        ASSERT_NE(pPlugin, nullptr);
        std::vector<float> left, right;
        ASSERT_NO_FATAL_FAILURE(PlayTwoNotes(*pPlugin, 1, left, right));
        for (size_t k = 0; k < left.size(); ++k)
            ASSERT_EQ(left[k], k < 16 ? c.before : c.after) << "frame " << k;
    }
}

// The host's input samples pass through the schematic unchanged, channel by channel, also across
// the pieces a note cuts the block into; a channel the host does not give is silence.
TEST(Vst3PluginRenderTest, HostInputPassesThroughBitExact)
{
    struct SCase {
        const char* name;
        int nInputChannels;   // 0: no input bus at all
        bool bRightMissing;   // the host gives no buffer for the right channel
        int noteOffset;       // -1: no note
    };
    const SCase kCases[] = {
        {"stereo", 2, false, -1},
        {"cut by a note", 2, false, 37},
        {"right buffer missing", 2, true, -1},
        {"mono bus", 1, false, -1},
        {"no input bus", 0, false, 5},
    };
    vst3_test::CRampSchematic schematic;
    ASSERT_TRUE(schematic.AddPassThrough());
    std::unique_ptr<CVst3Plugin> pPlugin = LoadPlugin(schematic);
    CVst3Plugin& plugin = *pPlugin;
    qvst::BusInfo bus{};
    ASSERT_EQ(plugin.getBusInfo(qvst::kAudio, qvst::kInput, 0, bus), qvst::kResultOk);
    EXPECT_EQ(bus.channelCount, 2);
    constexpr int kFrames = 100;
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Values that no rounding path leaves alone: denormal, negative, large, odd mantissas.
        std::vector<float> inLeft(kFrames), inRight(kFrames);
        for (int k = 0; k < kFrames; ++k) {
            inLeft[k] = (k % 7 == 3) ? 1.0e-40f : std::sin(0.1f * k) * 1.7f + 1.0e-7f * k;
            inRight[k] = (k % 5 == 1) ? -3.0e8f : std::cos(0.37f * k) * -0.3f;
        }
        const float* inChannels[2] = {inLeft.data(), c.bRightMissing ? nullptr : inRight.data()};
        qvst::AudioBusBuffers in = vst3_test::MakeBus(c.nInputChannels, const_cast<float**>(inChannels));
        std::vector<float> left(kFrames, -1.0f), right(kFrames, -1.0f);
        float* outChannels[2] = {left.data(), right.data()};
        qvst::AudioBusBuffers out = vst3_test::MakeBus(2, outChannels);
        CEvents events;
        if (c.noteOffset >= 0) {
            events.AddNote(true, c.noteOffset, 0, 60, 1.0f);
        }
        qvst::ProcessData data = vst3_test::MakeProcessData(kFrames, &out, nullptr, &events, c.nInputChannels > 0 ? &in : nullptr);
        ASSERT_EQ(plugin.process(data), qvst::kResultOk);
        for (int k = 0; k < kFrames; ++k) {
            const float wantLeft = c.nInputChannels >= 1 ? inLeft[k] : 0.0f;
            const float wantRight = c.nInputChannels >= 2 && !c.bRightMissing ? inRight[k] : 0.0f;
            ASSERT_EQ(std::memcmp(&left[k], &wantLeft, sizeof(float)), 0) << "left frame " << k << " " << left[k];
            ASSERT_EQ(std::memcmp(&right[k], &wantRight, sizeof(float)), 0) << "right frame " << k << " " << right[k];
        }
    }
}

// Per frame only the cells the compile placed move: with no host input read, no cell of the data
// block takes the host's samples; with both read, their two cells do.
TEST(Vst3PluginRenderTest, OnlyPlacedCellsMove)
{
    struct SCase {
        const char* name;
        bool bPassThrough;
        size_t nInputCells;
    };
    const SCase kCases[] = {{"host input not linked", false, 0}, {"host input passed through", true, 2}};
    // A value neither schematic makes.
    constexpr float kMarker = 1234.5f;
    constexpr int kFrames = 64;
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.name);
        vst3_test::CRampSchematic schematic;
        if (c.bPassThrough) {
            ASSERT_TRUE(schematic.AddPassThrough());
        } else {
            // The module's stream inputs go to code whose output leads nowhere.
            ASSERT_TRUE(schematic.AddRamp());
            CInstCustom* pModule = schematic.Module();
            auto* pCode = static_cast<CInstStreamCode*>(CreateInstById(kDspCodeTypeId, pModule, nullptr));
            ASSERT_NE(pCode, nullptr);
            pModule->GetModuleContents().AddInst(pCode);
            CMultiLineStateData state;
            state.m_text = "streamin a; streamin b; streamout y; y = a + b;";
            pCode->SetData(&state);
            ASSERT_GE(pCode->GetInputCount(), 2);
            for (int i = 0; i < 2; ++i) {
                CInst* pIn = CreateInstById(kAllInTypeId, pModule, nullptr);
                ASSERT_NE(pIn, nullptr);
                pModule->GetModuleContents().AddInst(pIn);
                pModule->AddLink(pIn->GetOutput(0), pCode->GetInput(i))->NotifyEnds();
            }
        }
        std::unique_ptr<CVst3Plugin> pPlugin = LoadPlugin(schematic);
        IAudioOutputProcessing* pOutput = pPlugin->GetSynth()->GetActiveAudioOutput();
        ASSERT_NE(pOutput, nullptr);
        EXPECT_EQ(pOutput->GetInputCells().size(), c.nInputCells);
        EXPECT_EQ(pOutput->GetOutputCells().size(), 2u);
        qvst::BusInfo bus{};
        ASSERT_EQ(pPlugin->getBusInfo(qvst::kAudio, qvst::kInput, 0, bus), qvst::kResultOk);
        EXPECT_EQ(bus.channelCount, 2);

        std::vector<float> inLeft(kFrames, kMarker), inRight(kFrames, kMarker), left(kFrames), right(kFrames);
        float* inChannels[2] = {inLeft.data(), inRight.data()};
        float* outChannels[2] = {left.data(), right.data()};
        qvst::AudioBusBuffers in = vst3_test::MakeBus(2, inChannels);
        qvst::AudioBusBuffers out = vst3_test::MakeBus(2, outChannels);
        qvst::ProcessData data = vst3_test::MakeProcessData(kFrames, &out, nullptr, nullptr, &in);
        ASSERT_EQ(pPlugin->process(data), qvst::kResultOk);

        const CMonoSoundProcess* pProcess = pOutput->GetProcess();
        ASSERT_NE(pProcess, nullptr);
        const BYTE* pBlock = pProcess->GetDataBlock();
        int nMarked = 0;
        for (int offset = DataBlock::kStreamDataStart; offset + 16 <= pProcess->GetDataSize(); offset += 4) {
            float lanes[4];
            std::memcpy(lanes, pBlock + offset, sizeof lanes);
            nMarked += lanes[0] == kMarker && lanes[1] == kMarker && lanes[2] == kMarker && lanes[3] == kMarker;
        }
        if (c.nInputCells == 0)
            EXPECT_EQ(nMarked, 0);
        else
            EXPECT_GE(nMarked, static_cast<int>(c.nInputCells));
        EXPECT_EQ(left[kFrames - 1], c.bPassThrough ? kMarker : kFrames * vst3_test::kRampStep);
    }
}

// Once the first block has settled the engine's lists, the host's audio thread allocates nothing
// per block: not for the buffers, nor for cutting the block at notes, nor for the MIDI messages of
// notes and MIDI parameters on their way into the schematic.
TEST(Vst3PluginRenderTest, ProcessAllocatesNothingPerBlock)
{
    struct SCase {
        const char* name;
        std::vector<int> noteOffsets;
        std::vector<qvst::ParamID> midiParams;
    };
    const SCase kCases[] = {
        {"audio only", {}, {}},
        {"notes", {0, 17, 17, 100, 255}, {}},
        {"MIDI parameters", {}, {7, 2 * 130 + 128, 129}},
        {"both", {3, 200}, {5 * 130 + 1}},
    };
    vst3_test::CRampSchematic schematic;
    ASSERT_TRUE(schematic.AddPassThrough());
    std::unique_ptr<CVst3Plugin> pPlugin = LoadPlugin(schematic);
    constexpr int kFrames = 256;
    std::vector<float> inLeft(kFrames, 0.5f), inRight(kFrames, -0.5f), left(kFrames), right(kFrames);
    float* inChannels[2] = {inLeft.data(), inRight.data()};
    float* outChannels[2] = {left.data(), right.data()};
    qvst::AudioBusBuffers in = vst3_test::MakeBus(2, inChannels);
    qvst::AudioBusBuffers out = vst3_test::MakeBus(2, outChannels);
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.name);
        CEvents events;
        for (int offset : c.noteOffsets)
            events.AddNote(true, offset, 0, 60, 0.8f);
        CQueueList changes;
        for (qvst::ParamID id : c.midiParams)
            changes.Add(id, {0.3, 0.6});
        qvst::ProcessData data = vst3_test::MakeProcessData(kFrames, &out, &changes, &events, &in);
        ASSERT_EQ(pPlugin->process(data), qvst::kResultOk);
        int nAllocations = 0;
        {
            CAllocationProbe probe;
            for (int block = 0; block < 3; ++block)
                pPlugin->process(data);
            nAllocations = probe.Count();
        }
        EXPECT_EQ(nAllocations, 0);
        EXPECT_EQ(left[kFrames - 1], 0.5f);
        EXPECT_EQ(right[kFrames - 1], -0.5f);
    }
}


// Hosts that get the protocol wrong get an error answer, never a crash, and the next good call works.
TEST(Vst3PluginRenderTest, BadHostCallsAreRefusedAndTheNextGoodOneWorks)
{
    vst3_test::CRampSchematic schematic;
    ASSERT_TRUE(schematic.AddPresets()) << schematic.m_failure;
    InstallVstPluginSeams();
    CMemFile file;
    {
        CZippedArchive zip(&file, CArchive::store);
        WriteVst3Archive(schematic.Module(), zip.GetArchive(), CExportVst3Settings(), true);
        ASSERT_TRUE(zip.Close());
    }
    vst3_test::CRunModeScope mode;
    CVst3Plugin plugin(std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength()));
    constexpr int kMax = 64;
    std::vector<float> left(2 * kMax), right(2 * kMax);
    float* channels[2] = {left.data(), right.data()};
    qvst::AudioBusBuffers out = vst3_test::MakeBus(2, channels);
    qvst::AudioBusBuffers noChannels = vst3_test::MakeBus(2, nullptr);
    const auto good = [&] {
        qvst::ProcessData data = vst3_test::MakeProcessData(kMax, &out, nullptr, nullptr);
        return plugin.process(data);
    };
    struct Case {
        const char* pszWhat;
        std::function<qvst::tresult()> call;
        qvst::tresult expected;
    };
    const Case cases[] = {
        {"process before setupProcessing", good, qvst::kNotInitialized},
        {"setupProcessing at rate 0", [&] {
             qvst::ProcessSetup setup{qvst::kRealtime, qvst::kSample32, kMax, 0.0};
             return plugin.setupProcessing(setup);
         }, qvst::kInvalidArgument},
        {"setupProcessing of 64-bit samples", [&] {
             qvst::ProcessSetup setup{qvst::kRealtime, qvst::kSample64, kMax, 44100.0};
             return plugin.setupProcessing(setup);
         }, qvst::kResultFalse},
        {"setupProcessing", [&] { return vst3_test::SetUpProcessing(plugin, 44100.0, kMax) ? qvst::kResultOk : qvst::kResultFalse; },
         qvst::kResultOk},
        {"block longer than the maximum", [&] {
             qvst::ProcessData data = vst3_test::MakeProcessData(kMax + 1, &out, nullptr, nullptr);
             return plugin.process(data);
         }, qvst::kInvalidArgument},
        {"negative block", [&] {
             qvst::ProcessData data = vst3_test::MakeProcessData(-1, &out, nullptr, nullptr);
             return plugin.process(data);
         }, qvst::kInvalidArgument},
        {"output bus array missing", [&] {
             qvst::ProcessData data = vst3_test::MakeProcessData(kMax, nullptr, nullptr, nullptr);
             data.numOutputs = 1;
             return plugin.process(data);
         }, qvst::kInvalidArgument},
        {"output channels missing", [&] {
             qvst::ProcessData data = vst3_test::MakeProcessData(kMax, &noChannels, nullptr, nullptr);
             return plugin.process(data);
         }, qvst::kInvalidArgument},
        {"64-bit block", [&] {
             qvst::ProcessData data = vst3_test::MakeProcessData(kMax, &out, nullptr, nullptr);
             data.symbolicSampleSize = qvst::kSample64;
             return plugin.process(data);
         }, qvst::kInvalidArgument},
        {"good block", good, qvst::kResultOk},
        {"flush without samples", [&] {
             qvst::ProcessData data = vst3_test::MakeProcessData(0, nullptr, nullptr, nullptr);
             return plugin.process(data);
         }, qvst::kResultOk},
        {"state that ends early", [&] {
             vst3_test::CMemoryStream whole;
             vst3_test::Component(plugin).getState(&whole);
             whole.m_bytes.resize(whole.m_bytes.size() - 3);
             vst3_test::CMemoryStream cut(whole.m_bytes);
             return vst3_test::Component(plugin).setState(&cut);
         }, qvst::kResultFalse},
        {"state with only a length", [&] {
             vst3_test::CMemoryStream cut(std::vector<BYTE>{0x10, 0, 0});
             return vst3_test::Component(plugin).setState(&cut);
         }, qvst::kResultFalse},
        {"null state stream", [&] { return vst3_test::Component(plugin).setState(nullptr); }, qvst::kResultFalse},
        {"whole state", [&] {
             vst3_test::CMemoryStream whole;
             vst3_test::Component(plugin).getState(&whole);
             whole.m_position = 0;
             return vst3_test::Component(plugin).setState(&whole);
         }, qvst::kResultOk},
        {"good block after all that", good, qvst::kResultOk},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.pszWhat;
    // The last good block rendered program 0's values as the restored state holds them.
    EXPECT_FLOAT_EQ(left[kMax - 1], 0.1f);
    EXPECT_FLOAT_EQ(right[kMax - 1], 0.2f);
}

// The component's interfaces from one object; it lives until its last reference goes.
TEST(Vst3PluginRenderTest, OneObjectAnswersEveryInterfaceAndCountsReferences)
{
    vst3_test::CRampSchematic schematic;
    ASSERT_TRUE(schematic.AddRamp());
    std::unique_ptr<CVst3Plugin> pOwned = LoadPlugin(schematic);
    CVst3Plugin* pPlugin = pOwned.release();
    qvst::FUnknown* pUnknown = static_cast<qvst::IComponent*>(pPlugin);
    struct Case {
        const char* pszName;
        const qvst::SUid& iid;
        void* pExpected;
    };
    const Case cases[] = {
        {"FUnknown", qvst::FUnknown::iid, pUnknown},
        {"IPluginBase", qvst::IPluginBase::iid, static_cast<qvst::IPluginBase*>(static_cast<qvst::IComponent*>(pPlugin))},
        {"IComponent", qvst::IComponent::iid, static_cast<qvst::IComponent*>(pPlugin)},
        {"IAudioProcessor", qvst::IAudioProcessor::iid, static_cast<qvst::IAudioProcessor*>(pPlugin)},
        {"IEditController", qvst::IEditController::iid, static_cast<qvst::IEditController*>(pPlugin)},
        {"IUnitInfo", qvst::IUnitInfo::iid, static_cast<qvst::IUnitInfo*>(pPlugin)},
        {"IMidiMapping", qvst::IMidiMapping::iid, static_cast<qvst::IMidiMapping*>(pPlugin)},
        {"IPlugView", qvst::IPlugView::iid, nullptr},
    };
    for (const Case& c : cases) {
        void* p = reinterpret_cast<void*>(1);
        const qvst::tresult r = pUnknown->queryInterface(c.iid.bytes, &p);
        EXPECT_EQ(r, c.pExpected ? qvst::kResultOk : qvst::kNoInterface) << c.pszName;
        EXPECT_EQ(p, c.pExpected) << c.pszName;
        if (p)
            static_cast<qvst::FUnknown*>(p)->release();
    }
    // The same object from any of its interfaces.
    qvst::IMidiMapping* pMapping = qvst::QueryInterface<qvst::IMidiMapping>(pUnknown);
    ASSERT_NE(pMapping, nullptr);
    EXPECT_EQ(qvst::QueryInterface<qvst::FUnknown>(pMapping), pUnknown);
    pUnknown->release();
    struct SMap {
        int channel, controller;
        qvst::tresult result;
        qvst::ParamID id;
    };
    for (const SMap& m : {SMap{0, 7, qvst::kResultTrue, 7}, SMap{3, 128, qvst::kResultTrue, 3 * 130 + 128},
                          SMap{15, 129, qvst::kResultTrue, 15 * 130 + 129}, SMap{16, 1, qvst::kResultFalse, 0},
                          SMap{0, 130, qvst::kResultFalse, 0}}) {
        qvst::ParamID id = 0;
        EXPECT_EQ(pMapping->getMidiControllerAssignment(0, static_cast<qvst::int16>(m.channel),
                                                        static_cast<qvst::CtrlNumber>(m.controller), id),
                  m.result);
        EXPECT_EQ(id, m.id);
    }
    qvst::ParamID id = 0;
    EXPECT_EQ(pMapping->getMidiControllerAssignment(1, 0, 7, id), qvst::kResultFalse);
    // Two references are left: the query's and the creation's; the last release destroys it.
    EXPECT_EQ(pMapping->release(), 1u);
    EXPECT_EQ(pUnknown->release(), 0u);
}

// With no host run loop the plug-in's own thread runs the thread timers every 10 ms while an
// instance lives: a timer set from another thread fires there within a few tens of milliseconds.
TEST(Vst3PluginRenderTest, ThreadTimersRunOnThePluginsThreadWithoutHostRunLoop)
{
    vst3_test::CRampSchematic schematic;
    ASSERT_TRUE(schematic.AddRamp());
    std::unique_ptr<CVst3Plugin> pPlugin = LoadPlugin(schematic);
    ASSERT_EQ(pPlugin->GetHostRunLoop(), nullptr);
    ASSERT_NE(CVst3TimerThread::GetThreadId(), std::thread::id());
    static std::atomic<int> s_ticks{0};
    static std::atomic<bool> s_onPluginThread{true};
    s_ticks = 0;
    const auto start = std::chrono::steady_clock::now();
    UINT_PTR id = 0;
    std::thread poster([&] {
        id = CThreadTimerTable::Get().SetTimer(10, [](UINT_PTR, ULONGLONG) {
            s_onPluginThread = s_onPluginThread && std::this_thread::get_id() == CVst3TimerThread::GetThreadId();
            ++s_ticks;
        });
    });
    poster.join();
    while (s_ticks == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(2))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto waited = std::chrono::steady_clock::now() - start;
    CThreadTimerTable::Get().KillTimer(id);
    EXPECT_GT(s_ticks.load(), 0);
    EXPECT_TRUE(s_onPluginThread.load());
    EXPECT_LT(waited, std::chrono::milliseconds(100));
    pPlugin.reset();
    EXPECT_EQ(CVst3TimerThread::GetThreadId(), std::thread::id());
}

// A host may end its process while an instance still holds the timer thread: the exit is clean.
TEST(Vst3PluginRenderTest, ProcessExitsCleanlyWhileTheTimerThreadRuns)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CVst3TimerThread::Acquire();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Receives one float event and notes the thread it arrived on.
class CSyncTarget : public CInstSync {
public:
    CSyncTarget() : CInstSync(0, nullptr, nullptr) {}
    void OnSyncEvent(SyncEvent* pEvent) override
    {
        m_thread = std::this_thread::get_id();
        m_value = *pEvent->GetFloat();
        m_bDelivered = true;
    }
    std::atomic<bool> m_bDelivered{false};
    std::atomic<std::thread::id> m_thread{};
    std::atomic<float> m_value{0};
};

// The cross-thread event list is drained by the same thread: an event posted from another thread
// (as the audio thread would) reaches its component there within a few tens of milliseconds.
TEST(Vst3PluginRenderTest, SyncEventsAreDeliveredOnThePluginsThreadWithoutHostRunLoop)
{
    vst3_test::CRampSchematic schematic;
    ASSERT_TRUE(schematic.AddRamp());
    std::unique_ptr<CVst3Plugin> pPlugin = LoadPlugin(schematic);
    ASSERT_EQ(pPlugin->GetHostRunLoop(), nullptr);
    CSyncTarget target;
    const auto start = std::chrono::steady_clock::now();
    std::thread poster([&] { target.PostSyncEvent(new SyncEventFloat(0.25f, 1)); });
    poster.join();
    while (!target.m_bDelivered && std::chrono::steady_clock::now() - start < std::chrono::seconds(2))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(target.m_bDelivered.load());
    EXPECT_EQ(target.m_thread.load(), CVst3TimerThread::GetThreadId());
    EXPECT_EQ(target.m_value.load(), 0.25f);
    EXPECT_LT(waited, std::chrono::milliseconds(100));
}

// With a host run loop the thread timers move onto it: an event from another thread arrives on
// the run loop's thread, never on the plug-in's; when the run loop goes they move back.
TEST(Vst3PluginRenderTest, SyncEventsFollowTheHostRunLoop)
{
    vst3_test::CRampSchematic schematic;
    ASSERT_TRUE(schematic.AddRamp());
    std::unique_ptr<CVst3Plugin> pPlugin = LoadPlugin(schematic);
    qvst::CHostRunLoopFrame runLoop;
    ASSERT_EQ(pPlugin->initialize(static_cast<qvst::IPlugFrame*>(&runLoop)), qvst::kResultOk);
    ASSERT_EQ(runLoop.GetTimerCount(), 1u);
    {
        CSyncTarget target;
        std::thread poster([&] { target.PostSyncEvent(new SyncEventFloat(0.5f, 1)); });
        poster.join();
        // Not pumped by the plug-in's thread meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        EXPECT_FALSE(target.m_bDelivered.load());
        runLoop.RunFor(std::chrono::seconds(2), [&] { return target.m_bDelivered.load(); });
        ASSERT_TRUE(target.m_bDelivered.load());
        EXPECT_EQ(target.m_thread.load(), std::this_thread::get_id());
        EXPECT_EQ(target.m_value.load(), 0.5f);
    }
    ASSERT_EQ(pPlugin->terminate(), qvst::kResultOk);
    EXPECT_EQ(runLoop.GetTimerCount(), 0u);
    CSyncTarget target;
    std::thread poster([&] { target.PostSyncEvent(new SyncEventFloat(0.75f, 1)); });
    poster.join();
    const auto start = std::chrono::steady_clock::now();
    while (!target.m_bDelivered && std::chrono::steady_clock::now() - start < std::chrono::seconds(2))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(target.m_bDelivered.load());
    EXPECT_EQ(target.m_thread.load(), CVst3TimerThread::GetThreadId());
}

} // namespace
