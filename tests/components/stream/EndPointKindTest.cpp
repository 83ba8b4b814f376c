// The end points of a poly section tell their kind, and a link that would put a signal analyser on a
// section that already ends in a poly-to-mono converter is a conflict for the editor.
#include <gtest/gtest.h>

#include "PolyToMonoFixture.h"
#include "components/stream/SignalAnalyser.h"
#include "editor/SchematicLink.h"

using namespace polytomono_test;

namespace {

class EndPointKindTest : public PolyToMonoFixture {};

} // namespace

TEST_F(EndPointKindTest, AnalyserBesideAConverterConflicts)
{
    CCountingProbe* pCounter = AddCounter();
    auto* pHop = AddEnd<CInstStreamPolyToMonoHop>(1176, pCounter->GetOutput(0));
    auto* pAnalyser = AddEnd<CInstSignalAnalyser>(145, nullptr);
    auto* pSecondHop = AddEnd<CInstStreamPolyToMonoHop>(1176, nullptr);
    ASSERT_NE(pHop, nullptr);
    ASSERT_NE(pAnalyser, nullptr);
    EXPECT_EQ(pHop->GetEndPointKind(), 0);
    EXPECT_EQ(pAnalyser->GetEndPointKind(), 1);

    const CSchematicItem counter(pCounter);
    const int output = counter.GetInputCount();
    EXPECT_TRUE(CSchematicLinkEnds(counter, output, CSchematicItem(pAnalyser), 0).HasEndPointConflict());
    EXPECT_FALSE(CSchematicLinkEnds(counter, output, CSchematicItem(pSecondHop), 0).HasEndPointConflict());
}
