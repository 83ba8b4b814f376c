// A schematic file with sequencer tracks: the tracks' order, their clips and the shared media they
// name survive saving and loading the document.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "asm/AssemblerSeams.h"
#include "core/InstCustomFwd.h"
#include "core/InstFactory.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "engine/AudioDevices.h"
#include "engine/AudioOutput.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "plugin/RunMode.h"
#include "plugin/SchematicFile.h"
#include "sequencer/SeqClipMidi.h"
#include "sequencer/SeqClipWave.h"
#include "sequencer/SeqSharedMidi.h"
#include "sequencer/SeqManager.h"
#include "sequencer/SeqSharedWave.h"
#include "sequencer/SeqTrack.h"
#include "sequencer/SeqTrackComponents.h"
#include "tests/sequencer/SeqSchematicFixture.h"
#include "tests/support/TempDir.h"

namespace {

class SeqDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousMode = GetRunMode();
        SetRunMode(kRunModeEditor);
        seqschematic_test::InstallSequencerEngineSeams();
    }
    void TearDown() override
    {
        ResetEngineSeams();
        SetRunMode(m_previousMode);
    }
    static CInst* Add(CInstCustom* pModule, WORD typeId)
    {
        CInst* p = CreateInstById(typeId, pModule, nullptr);
        pModule->GetModuleContents().AddInst(p);
        return p;
    }
    static std::vector<CInstSeqStream*> AudioTracks(CSynth& synth)
    {
        std::vector<CInstSeqStream*> tracks;
        for (ISeqIO* pOwner : synth.GetSeqManager()->GetTracks())
            if (auto* p = dynamic_cast<CInstSeqStream*>(pOwner))
                tracks.push_back(p);
        return tracks;
    }

    int m_previousMode = kRunModeUnset;
};

TEST_F(SeqDocumentTest, TracksClipsAndMediaRoundTrip)
{
    TempDir dir;
    const CString path = dir.file("song.qnm").c_str();
    {
        CSchematicDocument document;
        CSynth& synth = document.GetSynth();
        CInstCustom* pRoot = document.GetRoot();
        CInst* pIn = Add(pRoot, 552);
        auto* pSecond = static_cast<CInstSeqStream*>(Add(pRoot, 804));
        auto* pFirst = static_cast<CInstSeqStream*>(Add(pRoot, 804));
        CInst* pOut = Add(pRoot, 169);
        pRoot->AddLink(pIn->GetOutput(0), pFirst->GetInput(0))->NotifyEnds();
        pRoot->AddLink(pFirst->GetOutput(0), pOut->GetInput(0))->NotifyEnds();
        pOut->Init();
        // The second component made comes first in the sequencer.
        CSeqManager& manager = *synth.GetSeqManager();
        ASSERT_TRUE(manager.MoveTrack(pFirst, pSecond, false));
        pFirst->SetLabel("Lead");
        pSecond->SetLabel("Pad");

        CSeqTrackFlags flags = pFirst->GetTrack()->GetFlags();
        flags.record = 1;
        pFirst->GetTrack()->SetFlags(flags);
        manager.SetPosition(441);
        manager.SetPlaying(true);
        std::vector<float> input(128), left(128), right(128);
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = 0.01f * static_cast<float>(i);
        const float* ins[] = {input.data(), input.data()};
        float* outs[] = {left.data(), right.data()};
        SBlockIO io{ins, 2, outs, 2};
        synth.RenderBlock(128, &io, true);
        manager.SetPlaying(false);
        flags.record = 0;
        flags.mute = 1;
        pFirst->GetTrack()->SetFlags(flags);
        ASSERT_EQ(pFirst->GetTrack()->GetClips().size(), 1u);
        // A copy shares the medium: the file holds it once.
        CSeqClip* pCopy = pFirst->GetTrack()->GetClips()[0]->Clone();
        pCopy->SetStart(10.0, 0);
        pSecond->GetTrack()->AddClip(pCopy);
        ASSERT_EQ(manager.GetMediaPool().GetCount(), 1);
        // A MIDI track with a two-note clip.
        auto* pMidi = static_cast<CInstSeqMidi*>(Add(pRoot, 805));
        CSeqClip* pNotes = pMidi->GetTrack()->CreateClip(1);
        pNotes->AddMidi(0.0, seqschematic_test::Msg(0x90, 60, 100));
        pNotes->AddMidi(0.5, seqschematic_test::Msg(0x80, 60, 0));
        pNotes->AddMidi(0.5, seqschematic_test::Msg(0x90, 67, 80));
        pNotes->AddMidi(2.0, seqschematic_test::Msg(0x80, 67, 0));
        pNotes->SetStart(4.0, 0);
        pMidi->GetTrack()->AddClip(pNotes);

        CString error;
        ASSERT_TRUE(document.Save(path, error)) << error.GetString();
    }

    CString error;
    std::unique_ptr<CSchematicDocument> pLoaded = CSchematicDocument::Load(path, error);
    ASSERT_NE(pLoaded, nullptr) << error.GetString();
    CSynth& synth = pLoaded->GetSynth();
    std::vector<CInstSeqStream*> tracks = AudioTracks(synth);
    ASSERT_EQ(tracks.size(), 2u);
    ASSERT_EQ(synth.GetSeqManager()->GetTracks().size(), 3u);
    auto* pMidi = dynamic_cast<CInstSeqMidi*>(synth.GetSeqManager()->GetTracks()[2]);
    ASSERT_NE(pMidi, nullptr);
    ASSERT_EQ(pMidi->GetTrack()->GetClips().size(), 1u);
    auto* pNotes = static_cast<CSeqClipMidi*>(pMidi->GetTrack()->GetClips()[0]);
    EXPECT_DOUBLE_EQ(pNotes->GetStart(), 4.0);
    EXPECT_DOUBLE_EQ(pNotes->GetLengthInBeats(0.0), 2.0);
    ASSERT_NE(pNotes->GetMidiMedia(), nullptr);
    std::vector<CMidiMessage*> sounding;
    EXPECT_EQ(pNotes->GetMidiMedia()->CollectSounding(1.0, sounding), 1);
    EXPECT_EQ(sounding[0]->GetData1(), 67);
    EXPECT_EQ(tracks[0]->GetLabel(), CString("Lead"));
    EXPECT_EQ(tracks[1]->GetLabel(), CString("Pad"));
    EXPECT_EQ(tracks[0]->GetTrack()->GetFlags().mute, 1);
    ASSERT_EQ(synth.GetSeqManager()->GetMediaPool().GetCount(), 2);

    ASSERT_EQ(tracks[0]->GetTrack()->GetClips().size(), 1u);
    ASSERT_EQ(tracks[1]->GetTrack()->GetClips().size(), 1u);
    auto* pClip = static_cast<CSeqClipWave*>(tracks[0]->GetTrack()->GetClips()[0]);
    auto* pCopy = static_cast<CSeqClipWave*>(tracks[1]->GetTrack()->GetClips()[0]);
    EXPECT_DOUBLE_EQ(pClip->GetStart(), 441.0 / 22050.0);
    EXPECT_DOUBLE_EQ(pCopy->GetStart(), 10.0);
    EXPECT_DOUBLE_EQ(pClip->GetLengthInSamples(0.0), 128.0);
    EXPECT_EQ(pClip->GetName().Left(10), CString("Recording "));
    CSeqSharedWave* pWave = pClip->GetWaveMedia();
    ASSERT_NE(pWave, nullptr);
    EXPECT_EQ(pCopy->GetWaveMedia(), pWave);
    EXPECT_EQ(pWave->GetOwners().size(), 2u);
    ASSERT_EQ(pWave->GetFrameCount(), 128u);
    for (DWORD i = 0; i < 128; ++i)
        ASSERT_EQ(pWave->GetSample(i, 0), 0.01f * static_cast<float>(i)) << i;
}

TEST_F(SeqDocumentTest, FilesWrittenBeforeTheMediaBlockStillLoad)
{
    TempDir dir;
    const std::string path = dir.file("old.qnm");
    {
        CSchematicDocument document;
        Add(document.GetRoot(), 805);
        CString error;
        ASSERT_TRUE(document.Save(path.c_str(), error)) << error.GetString();
    }
    // Without media the block is its count alone: cut it off.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 4);
    CString error;
    std::unique_ptr<CSchematicDocument> pLoaded = CSchematicDocument::Load(path.c_str(), error);
    ASSERT_NE(pLoaded, nullptr) << error.GetString();
    EXPECT_EQ(pLoaded->GetSynth().GetSeqManager()->GetTracks().size(), 1u);
    EXPECT_EQ(pLoaded->GetSynth().GetSeqManager()->GetMediaPool().GetCount(), 0);
}

} // namespace
