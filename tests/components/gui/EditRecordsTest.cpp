// Every edit and dialog component reads exactly its own record: one after another, each followed by
// the next component, they load as they were saved.
#include <gtest/gtest.h>

#include <memory>

#include "core/InstFactory.h"
#include "plugin/AppInfo.h"
#include "tests/components/gui/EditFixture.h"
#include "tests/support/ArchiveBytes.h"

using namespace editfix;

namespace {

class EditRecordsTest : public EditComponentTest {};

TEST_F(EditRecordsTest, EachRecordIsFollowedByTheNextComponent)
{
    // 117 is saved as 88; 25 as 236.
    struct Case {
        WORD typeId, savedId;
    };
    const Case cases[] = {{11, 11},   {29, 29},   {406, 406}, {88, 88},   {117, 88},   {236, 236}, {25, 236},
                          {17, 17},   {403, 403}, {171, 171}, {103, 103}, {1193, 1193}, {193, 193}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeId);
        CInst* p = Make(c.typeId, 3, 4);
        CInst* pNext = Make(88, 7, 8);
        Bytes records = Write([&](CArchive& ar) {
            p->Save(ar);
            pNext->Save(ar);
        });
        CMemFile file;
        file.Write(records.data(), static_cast<UINT>(records.size()));
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        std::unique_ptr<CInst> pFirst(ReadInstFromArchive(ar, static_cast<WORD>(kCurrentFileVersion), m_pModule));
        std::unique_ptr<CInst> pSecond(ReadInstFromArchive(ar, static_cast<WORD>(kCurrentFileVersion), m_pModule));
        ASSERT_NE(pFirst, nullptr);
        ASSERT_NE(pSecond, nullptr);
        EXPECT_EQ(pFirst->GetTypeId(), c.savedId);
        EXPECT_EQ(pSecond->GetTypeId(), 88);
        EXPECT_EQ(pSecond->GetX(), 7);
        EXPECT_EQ(ar.GetBytesLeft(), 0u);
    }
}

} // namespace
