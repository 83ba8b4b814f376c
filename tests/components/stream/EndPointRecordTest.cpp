// The records of the end points, the analyser and the response curves: each keeps only the base
// record, which a fresh instance of the same id reads back and writes out unchanged.
#include <gtest/gtest.h>

#include <memory>

#include "core/InstFactory.h"
#include "StreamRenderRig.h"
#include "support/ArchiveBytes.h"

using namespace streamrender_test;

namespace {

using EndPointRecordTest = StreamRenderFixture;

TEST_F(EndPointRecordTest, RecordsRoundTrip)
{
    const WORD kIds[] = {8, 1173, 1113, 1175, 1112, 1174, 1165, 1176, 1177, 1167, 145,
                         227, 690, 233, 553, 554, 555, 356, 357};
    for (WORD id : kIds) {
        SCOPED_TRACE(id);
        std::unique_ptr<CInst> p(CreateInstById(id, &m_module, nullptr));
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(id, p->GetTypeId());
        const Bytes first = SaveRecord(*p);
        std::unique_ptr<CInst> pCopy(CreateInstById(id, &m_module, nullptr));
        EXPECT_EQ(id, LoadRecord(*pCopy, first, 171));
        EXPECT_EQ(first, SaveRecord(*pCopy));
        EXPECT_EQ(p->GetInputCount(), pCopy->GetInputCount());
        EXPECT_EQ(p->GetOutputCount(), pCopy->GetOutputCount());
    }
}

} // namespace
