// The sort: ascending order per array type, NaNs last, text order, its per-id cache, the older ids and
// the engine mutex taken again on the same thread.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "components/logic/SortComponent.h"
#include "engine/EngineMutex.h"
#include "tests/components/logic/ArrayFixture.h"
#include "tests/support/ArchiveBytes.h"

namespace {

constexpr WORD kSortId = 1169;

// A float-array producer that counts its requests and takes the engine mutex, as a computing one does.
class CCountingSource : public CArraySource {
public:
    explicit CCountingSource(CInstCustom* pParent) : CArraySource(pParent, kConnectorFloatArray) {}
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override
    {
        std::lock_guard<std::recursive_mutex> lock(g_engineMutex);
        ++m_requests;
        return CArraySource::R2L_GetFloatArray(id, index);
    }
    int m_requests = 0;
};

class SortComponentTest : public ArrayFixture {};

// Floats as texts, so NaN compares by position.
std::vector<std::string> Shown(const std::vector<float>* p)
{
    std::vector<std::string> shown;
    if (p) {
        for (float f : *p)
            shown.push_back(std::isnan(f) ? "nan" : std::to_string(static_cast<int>(f)));
    }
    return shown;
}

TEST_F(SortComponentTest, SortsEachArrayTypeAscending)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct SCase {
        const char* pszName;
        int type;
        bool bLinked;
        std::vector<float> floats;
        std::vector<int> ints;
        std::vector<CString> texts;
        std::vector<std::string> expected;
    };
    const SCase cases[] = {
        {"unlinked float array", kConnectorFloatArray, false, {}, {}, {}, {}},
        {"ints", kConnectorIntArray, true, {}, {3, 1, 2}, {}, {"1", "2", "3"}},
        {"negative ints", kConnectorIntArray, true, {}, {0, -5, 5}, {}, {"-5", "0", "5"}},
        {"texts by bytes, prefix first", kConnectorStringArray, true, {}, {}, {"b", "B", "a", "ab", "\xE9"},
         {"B", "a", "ab", "b", "\xE9"}},
        {"NaNs after the numbers", kConnectorFloatArray, true, {nan, 2, nan, -1, 1}, {}, {},
         {"-1", "1", "2", "nan", "nan"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        auto* p = Make<CInstAllSort>(kSortId);
        if (c.bLinked) {
            CArraySource* pSource = Source(c.type);
            pSource->m_floats = c.floats;
            pSource->m_ints = c.ints;
            pSource->m_strings = c.texts;
            Connect(pSource, 0, p, 0);
        } else {
            p->SetInputType(0, c.type);
        }
        ASSERT_EQ(Types(p), (std::vector<int>{c.type, c.type}));
        const DWORD id = NewId();
        std::vector<std::string> got;
        if (c.type == kConnectorFloatArray) {
            const std::vector<float>* pResult = p->R2L_GetFloatArray(id, 0);
            ASSERT_NE(pResult, nullptr) << "an empty array, not none";
            got = Shown(pResult);
            EXPECT_EQ(p->R2L_GetFloatArray(id, 0), pResult) << "stored for the id";
        } else if (c.type == kConnectorIntArray) {
            for (int n : Ints(p->R2L_GetIntArray(id, 0)))
                got.push_back(std::to_string(n));
        } else {
            got = Texts(p->R2L_GetStringArray(id, 0));
        }
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(p->R2L_GetIntArray(id, 1), nullptr);
    }
}

TEST_F(SortComponentTest, OneReadPerTriggerIdUnderTheEngineMutexTakenAgain)
{
    auto* p = Make<CInstAllSort>(kSortId);
    auto* pSource = Adopt(std::make_unique<CCountingSource>(&m_module));
    pSource->m_floats = {2, 1};
    Connect(pSource, 0, p, 0);
    const DWORD id = NewId();
    EXPECT_EQ(Shown(p->R2L_GetFloatArray(id, 0)), (std::vector<std::string>{"1", "2"}));
    pSource->m_floats = {9};
    EXPECT_EQ(Shown(p->R2L_GetFloatArray(id, 0)), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(pSource->m_requests, 1);
}

TEST_F(SortComponentTest, OlderIdsFixTheInputAndCarryNoTypeData)
{
    for (WORD legacy : {WORD(147), WORD(277)}) {
        SCOPED_TRACE(legacy);
        const int type = legacy == 147 ? kConnectorFloatArray : kConnectorStringArray;
        auto* p = Make<CInstAllSort>(legacy);
        EXPECT_EQ(p->GetTypeId(), kSortId);
        EXPECT_FALSE(p->AreTypesSaved());
        EXPECT_EQ(p->GetFixedInputs(), (std::vector<int>{0}));
        EXPECT_EQ(Read({1, 2, 3, 4}, [&](CArchive& ar) { p->LoadData(ar, 160); }), 4u);
        EXPECT_EQ(Types(p), (std::vector<int>{type, type}));
        Connect(Source(kConnectorIntArray), 0, p, 0);
        EXPECT_EQ(p->GetInput(0)->GetType(), type) << "fixed";
    }
}

} // namespace
