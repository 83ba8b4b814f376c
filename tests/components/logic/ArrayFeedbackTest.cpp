// Array components whose result output is linked back to their own array input: the array they read
// is the one they are about to rebuild, handed over without a copy.
#include <gtest/gtest.h>

#include "components/logic/ArrayAppend.h"
#include "components/logic/ArrayFixedSize.h"
#include "components/logic/ArrayGeneric.h"
#include "components/logic/ArrayQueueStack.h"
#include "components/logic/ArrayRotateSection.h"
#include "tests/components/logic/ArrayFixture.h"

namespace {

using ArrayFeedbackTest = ArrayFixture;

TEST_F(ArrayFeedbackTest, AnOwnResultReadBackIsTheResultBeforeTheTrigger)
{
    struct SCase {
        const char* what;
        WORD typeId;
        int arrayInput, output, trigger;
        // Int inputs and their values.
        std::vector<std::pair<int, int>> ints;
        std::vector<int> first, fedBack;
    };
    const SCase cases[] = {
        {"array takes itself over", 391, 4, 0, 4, {}, {1, 2, 3}, {1, 2, 3}},
        {"queue takes itself over", 620, 4, 2, 4, {}, {1, 2, 3}, {1, 2, 3}},
        {"fixed size keeps its start", 617, 0, 0, 3, {{1, 4}}, {1, 2, 3, 0}, {1, 2, 3, 0}},
        {"rotate turns on", 629, 0, 0, 2, {{1, 1}}, {3, 1, 2}, {2, 3, 1}},
        {"section cuts again", 628, 0, 0, 3, {{1, 2}, {2, 1}}, {2, 3}, {3}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CInst* p = Make<CInst>(c.typeId);
        p->SetInputType(c.arrayInput, kConnectorIntArray);
        for (const auto& [input, value] : c.ints)
            Feed(p, input, kConnectorInt)->m_i = value;
        CArraySource* pStart = Source(kConnectorIntArray);
        pStart->m_ints = {1, 2, 3};
        CLink* pLink = Wire(pStart, 0, p, c.arrayInput);
        Fire(p, c.trigger);
        EXPECT_EQ(Ints(p->R2L_GetIntArray(0, c.output)), c.first);
        Disconnect(pLink);
        Wire(p, c.output, p, c.arrayInput);
        Fire(p, c.trigger);
        EXPECT_EQ(Ints(p->R2L_GetIntArray(0, c.output)), c.fedBack);
    }
}

// Within one pass the append answers its own request with the result it is still building (empty).
TEST_F(ArrayFeedbackTest, AnAppendReadingItselfJoinsWhatItHasSoFar)
{
    auto* p = Make<CInstAllArrayAppend>(1171);
    CArraySource* pFirst = Source(kConnectorIntArray);
    pFirst->m_ints = {1, 2, 3};
    Connect(pFirst, 0, p, 0);
    Wire(p, 0, p, 1);
    for (int pass = 0; pass < 2; ++pass)
        EXPECT_EQ(Ints(p->R2L_GetIntArray(NewId(), 0)), (std::vector<int>{1, 2, 3})) << pass;
}

} // namespace
