// Every type id of the type-id table answers a name and a description for the toolbox and the
// tooltips, and the upper range has its descriptors.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "catalogue/ComponentTexts.h"
#include "core/Inst.h"
#include "core/InstFactory.h"
#include "core/InstSymbol.h"
#include "core/SymbolTable.h"
#include "core/TypeIdTable.h"
#include "platform/win32/Resources.h"

namespace {

class TypeTextsTest : public ::testing::Test {
protected:
    // Other suites of this program register texts of their own under the same ids; the real ones
    // are put back first.
    static void SetUpTestSuite()
    {
        for (const CComponentTextRange& range : GetComponentTextRanges())
            for (const CComponentText& t : ReadComponentTexts(range.texts))
                RegisterStringResource(t.id, t.text.str().c_str());
    }
};

// The one id that is meant to answer nothing: a placeholder of the view base.
constexpr int kSilentTypeId = 900;

TEST_F(TypeTextsTest, EveryTypeIdAnswersANameAndADescription)
{
    int count = 0;
    for (const STypeIdRow& row : GetTypeIdRows())
        for (int id = row.firstId; id <= row.lastId; ++id) {
            SCOPED_TRACE(std::to_string(id) + " " + row.pszClass);
            std::unique_ptr<CInst> p(CreateInstById(id, nullptr, nullptr));
            ASSERT_NE(p, nullptr);
            ++count;
            EXPECT_EQ(p->GetName().IsEmpty(), id == kSilentTypeId);
            EXPECT_EQ(p->GetDescription().IsEmpty(), id == kSilentTypeId);
        }
    EXPECT_EQ(count, kFilledTypeIdCount);
}

TEST_F(TypeTextsTest, UpperRangeHasItsDescriptors)
{
    const struct {
        int first, last;
    } ranges[] = {{900, 900}, {1000, 1001}, {1004, 1006}, {1013, 1015}, {1023, 1068},
                  {1071, 1093}, {1105, 1189}, {1191, 1199}};
    CInstSymbolTable& table = GetInstSymbolTable();
    int count = 0;
    for (const auto& r : ranges)
        for (int id = r.first; id <= r.last; ++id) {
            EXPECT_NE(table.Get(id), nullptr) << id;
            ++count;
        }
    EXPECT_EQ(count, 172);
    EXPECT_EQ(table.Get(1019), nullptr);
}

}  // namespace
