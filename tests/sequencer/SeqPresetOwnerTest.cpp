// The preset float component as a real track owner: it joins its engine's sequencer when it is
// made, automation clips play into its value, and it leaves when it goes.
#include <gtest/gtest.h>

#include "components/system/PresetParams.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "sequencer/SeqClip.h"
#include "tests/sequencer/SeqTestOwner.h"

namespace {

using SeqPresetOwner = SeqFixture;

constexpr WORD kTypeIdPresetFloat = 189;

TEST_F(SeqPresetOwner, PresetFloatJoinsPlaysAndLeaves)
{
    auto pModule = std::make_unique<CInstCustom>(0, nullptr, nullptr, m_pSynth.get());
    CInst* pInst = CreateInstById(kTypeIdPresetFloat, pModule.get(), nullptr);
    ASSERT_NE(pInst, nullptr);
    pModule->GetModuleContents().AddInst(pInst);
    auto* pOwner = dynamic_cast<ISeqIO*>(pInst);
    ASSERT_NE(pOwner, nullptr);
    EXPECT_EQ(Manager().GetTracks(), std::vector<ISeqIO*>{pOwner});

    CSeqTrack* pTrack = pOwner->GetTrack();
    CSeqClip* pClip = pTrack->CreateClip(2);
    pClip->AddPoint(0.0, 0.25f);
    pClip->AddPoint(1.0, 0.75f);
    pClip->AddPoint(2.0, 0.75f);   // the clip plays up to its last point
    pTrack->AddClip(pClip);
    Manager().SetPlaying(true);
    const struct {
        ULONGLONG position;
        float expectLevel;
    } cases[] = {{0, 0.25f}, {22050, 0.75f}, {11025, 0.25f}};
    for (const auto& c : cases) {
        Manager().SetPosition(c.position);
        RunBlock(512);
        EXPECT_FLOAT_EQ(pOwner->GetMeterLevel(), c.expectLevel) << c.position;
    }
    Manager().SetPlaying(false);

    pModule.reset();
    EXPECT_TRUE(Manager().GetTracks().empty());
}

} // namespace
