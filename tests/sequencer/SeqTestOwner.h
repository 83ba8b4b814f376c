#pragma once
// A track owner for sequencer tests: an automation track, a settable name, and a record of every
// value the sequencer plays into it. The fixture gives each case an engine with a real manager.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "plugin/RunMode.h"
#include "sequencer/SeqIO.h"
#include "sequencer/SeqManager.h"
#include "sequencer/SeqTrack.h"

class CTestSeqOwner : public ISeqIO {
public:
    explicit CTestSeqOwner(CSynth* pSynth, bool bCanName = false)
        : ISeqIO(pSynth, new CSeqTrackPresetFloat(this)), m_bCanName(bCanName)
    {
        AddToSequencer();
    }
    ~CTestSeqOwner() override { RemoveFromSequencer(); }

    bool CanNameTrack() override { return m_bCanName; }
    CString GetTrackName() override { return m_name; }
    void SetTrackName(const CString& name) override { m_name = name; }
    bool SetAutomationValue(float value) override
    {
        m_played.push_back(value);
        return true;
    }

    CSeqTrackPresetFloat& Track() { return *static_cast<CSeqTrackPresetFloat*>(m_pTrack); }
    void SetTrackFlags(bool bMute, bool bSolo, bool bRecord)
    {
        CSeqTrackFlags flags = m_pTrack->GetFlags();
        flags.mute = bMute;
        flags.solo = bSolo;
        flags.record = bRecord;
        m_pTrack->SetFlags(flags);
    }

    bool m_bCanName;
    CString m_name;
    std::vector<float> m_played;
};

// Holds the manager's lock on a thread of its own from construction to destruction.
class CLockHolder {
public:
    explicit CLockHolder(CSeqManager& manager)
        : m_thread([this, &manager] {
              CSingleLock lock(&manager.GetLock(), TRUE);
              m_bHeld = true;
              while (!m_bRelease)
                  std::this_thread::yield();
          })
    {
        while (!m_bHeld)
            std::this_thread::yield();
    }
    ~CLockHolder()
    {
        m_bRelease = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_bHeld{false}, m_bRelease{false};
    std::thread m_thread;
};

class SeqFixture : public ::testing::Test {
public:
    void SetUp() override
    {
        m_previousMode = GetRunMode();
        SetRunMode(kRunModeEditor);
        InstallSequencerSeams();
        m_pSynth = std::make_unique<CSynth>();
    }
    void TearDown() override
    {
        m_owners.clear();
        m_pSynth.reset();
        ResetEngineSeams();
        SetRunMode(m_previousMode);
    }

    CSeqManager& Manager() { return *m_pSynth->GetSeqManager(); }
    CTestSeqOwner& AddOwner(bool bCanName = false)
    {
        m_owners.push_back(std::make_unique<CTestSeqOwner>(m_pSynth.get(), bCanName));
        return *m_owners.back();
    }
    // One device block: plan (tracks play), finish (tracks record, the position advances).
    void RunBlock(int nFrames)
    {
        Manager().PlanBlock(nFrames);
        Manager().FinishBlock();
    }

    int m_previousMode = kRunModeUnset;
    std::unique_ptr<CSynth> m_pSynth;
    std::vector<std::unique_ptr<CTestSeqOwner>> m_owners;
};
