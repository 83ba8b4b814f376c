#include <gtest/gtest.h>

#include <vector>

#include "core/Listeners.h"
#include "engine/Synth.h"

namespace {

TEST(ListenersTest, RegisteringTwiceLeavesOneEntryAndASecondUnregisterDoesNothing)
{
    CSynth synth;
    ISampleRateListener a(&synth), b(&synth);
    a.Register();
    b.Register();
    a.Register();
    EXPECT_EQ(synth.GetSampleRateListeners(), (std::vector<ISampleRateListener*>{&a, &b}));
    a.Unregister();
    a.Unregister();
    EXPECT_EQ(synth.GetSampleRateListeners(), std::vector<ISampleRateListener*>{&b});
}

TEST(ListenersTest, WithoutAnEngineRegisterAndUnregisterDoNothing)
{
    IAudioDeviceListener audio(nullptr);
    IMidiOutputListener midi(nullptr);
    IPreCompileListener preCompile(nullptr);
    audio.Register();
    midi.Register();
    preCompile.Register();
    audio.Unregister();
    EXPECT_EQ(audio.m_pSynth, nullptr);
}

class CKindsProbe : public ISynthListener {
public:
    CKindsProbe(CSynth* pSynth, std::vector<int>& kinds) : ISynthListener(pSynth, kinds) {}
    void OnSynthEvent(int nKind) override { m_told.push_back(nKind); }
    std::vector<int> m_told;
};

TEST(ListenersTest, SynthListenerHearsEveryKindItWasBuiltWithAndLeavesThemAllWhenDestroyed)
{
    CSynth synth;
    std::vector<int> kinds{0, 1};
    {
        CKindsProbe probe(&synth, kinds);
        EXPECT_TRUE(kinds.empty()) << "the vector is taken over";
        synth.SignalSynthEvent(0);
        synth.SignalSynthEvent(1);
        synth.SignalSynthEvent(2);
        EXPECT_EQ(probe.m_told, (std::vector<int>{0, 1}));
        EXPECT_EQ(synth.GetSynthListeners(1).size(), 1u);
    }
    EXPECT_TRUE(synth.GetSynthListeners(0).empty());
    EXPECT_TRUE(synth.GetSynthListeners(1).empty());
}

class CDependentProbe : public IMemDependent {
public:
    CDependentProbe(std::vector<CDependentProbe*>& log) : m_log(log) {}
    void OnMemBlockDeleted(CMemBlock* pBlock) override
    {
        m_pBlock = pBlock;
        m_log.push_back(this);
    }
    std::vector<CDependentProbe*>& m_log;
    CMemBlock* m_pBlock = nullptr;
};

TEST(ListenersTest, MemBlockTellsItsDependentsInTheOrderTheyWereAdded)
{
    std::vector<CDependentProbe*> log;
    float samples[4] = {};
    { CMemBlock empty(samples, sizeof samples, 0); }
    EXPECT_TRUE(log.empty());

    CDependentProbe first(log), second(log);
    auto* pBlock = new CMemBlock(samples, sizeof samples, 1);
    pBlock->AddDependent(&second);
    pBlock->AddDependent(&first);
    pBlock->AddDependent(&second);
    delete pBlock;
    EXPECT_EQ(log, (std::vector<CDependentProbe*>{&second, &first, &second})) << "one added twice is told twice";
    EXPECT_EQ(first.m_pBlock, pBlock);

    // Removing a dependent takes every entry of it.
    log.clear();
    pBlock = new CMemBlock(samples, sizeof samples, 1);
    pBlock->AddDependent(&first);
    pBlock->AddDependent(&second);
    pBlock->AddDependent(&first);
    pBlock->RemoveDependent(&first);
    delete pBlock;
    EXPECT_EQ(log, (std::vector<CDependentProbe*>{&second}));
}

TEST(ListenersTest, VoiceNoteStartsActive)
{
    const CVoiceNote note(7, 60, 0.5f, 0.0f, 3);
    EXPECT_EQ(note.m_nVoiceId, 7);
    EXPECT_EQ(note.m_nNote, 60);
    EXPECT_EQ(note.m_nActive, 1);
}

// The broadcaster's entries stand in for is-playing components; the notices record them.
class PlayStateBroadcasterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = GetPlayStateNotices();
        s_pTold = &m_told;
        GetPlayStateNotices().pfnStateChanged = [](CInstIsPlayingBool* p, bool bPlaying) {
            s_pTold->push_back({p, bPlaying ? 1 : 0});
        };
        GetPlayStateNotices().pfnSoundReset = [](CInstIsPlayingBool* p) { s_pTold->push_back({p, -1}); };
    }
    void TearDown() override { GetPlayStateNotices() = m_saved; }

    CInstIsPlayingBool* Component(int n) { return reinterpret_cast<CInstIsPlayingBool*>(&m_cells[n]); }

    static inline std::vector<std::pair<CInstIsPlayingBool*, int>>* s_pTold = nullptr;
    std::vector<std::pair<CInstIsPlayingBool*, int>> m_told;
    SPlayStateNotices m_saved;
    int m_cells[2] = {};
    CPlayStateBroadcaster m_broadcaster;
};

TEST_F(PlayStateBroadcasterTest, NewBroadcasterIsStoppedEmptyAndNotReset)
{
    EXPECT_TRUE(m_broadcaster.m_components.empty());
    EXPECT_FALSE(m_broadcaster.IsPlaying());
    EXPECT_EQ(m_broadcaster.m_bSoundResetDone, 0);
    m_broadcaster.SetPlaying(false);
    EXPECT_TRUE(m_told.empty());
}

TEST_F(PlayStateBroadcasterTest, SetPlayingTellsOncePerChangeAndClearsTheResetFlag)
{
    m_broadcaster.Append(Component(0));
    m_broadcaster.m_bSoundResetDone = 1;
    m_broadcaster.SetPlaying(true);
    m_broadcaster.SetPlaying(true);
    EXPECT_EQ(m_told, (std::vector<std::pair<CInstIsPlayingBool*, int>>{{Component(0), 1}}));
    EXPECT_TRUE(m_broadcaster.IsPlaying());
    EXPECT_EQ(m_broadcaster.m_bSoundResetDone, 0);
}

TEST_F(PlayStateBroadcasterTest, DuplicateAppendsAreKeptAndRemovalTakesEveryEntry)
{
    m_broadcaster.Append(Component(0));
    m_broadcaster.Append(Component(1));
    m_broadcaster.Append(Component(0));
    m_broadcaster.NotifyReset();
    EXPECT_EQ(m_told, (std::vector<std::pair<CInstIsPlayingBool*, int>>{
                          {Component(0), -1}, {Component(1), -1}, {Component(0), -1}}));
    m_broadcaster.RemoveAll(Component(0));
    EXPECT_EQ(m_broadcaster.m_components, std::list<CInstIsPlayingBool*>{Component(1)});
}

TEST(SoundResetTest, ResetRunsOnceUntilRearmedOrThePlayStateChanges)
{
    CSynth synth;
    EXPECT_TRUE(synth.ResetSound());
    EXPECT_FALSE(synth.ResetSound());
    synth.RearmSoundReset();
    EXPECT_TRUE(synth.ResetSound());
    synth.GetPlayStateBroadcaster().SetPlaying(true);
    EXPECT_TRUE(synth.ResetSound());
}

} // namespace
