// The string format components: words to numbers and back, the built format, the record by file
// version, and the property panel.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "components/gui/DropList.h"
#include "components/maths/StringFormatComponents.h"
#include "core/InstFactory.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/ModuleIO.h"
#include "core/PropertyInsts.h"
#include "tests/components/maths/TextComponentFixture.h"
#include "tests/support/ArchiveBytes.h"

namespace {

constexpr WORD kStringFormat = 216;
constexpr WORD kAttributes = 383;

// One StringFormat output answering the format the test holds (or none).
class CFormatSource : public CInst {
public:
    explicit CFormatSource(CInstCustom* pParent) : CInst(0, pParent, nullptr)
    {
        auto* pOut = new CConnectorOut(this, 0, 0, 0);
        pOut->SetType(kConnectorStringFormat);
        m_outputs.push_back(pOut);
    }
    Gdiplus::StringFormat* R2L_GetStringFormat(DWORD, int) override { return m_bHas ? &m_format : nullptr; }
    Gdiplus::StringFormat m_format;
    bool m_bHas = true;
};

} // namespace

TEST(StringFormatWords, ReadNumbersOrWords)
{
    struct SCase {
        int (*pfn)(const CString&);
        const char* pszText;
        int expected;
    };
    const SCase cases[] = {
        {StringFormatFlagsFromText, "righttoleft, vertical, nowrap", 4099},
        {StringFormatFlagsFromText, "RightToLeft, VERTICAL, NoWrap", 4099},
        {StringFormatFlagsFromText, "vertical", 2},
        {StringFormatFlagsFromText, "4096", 4096},
        {StringFormatFlagsFromText, "12abc", 12},
        {StringFormatFlagsFromText, " +12 nowrap", 12},
        {StringFormatFlagsFromText, "0", 0},
        {StringFormatFlagsFromText, "", 0},
        {StringFormatFlagsFromText, "99999999999999999999", INT_MAX},
        {StringAlignmentFromText, "Center", 1},
        {StringAlignmentFromText, "right", 2},
        {StringAlignmentFromText, "far", 2},
        {StringAlignmentFromText, "left", 0},
        {StringAlignmentFromText, "near", 0},
        {StringAlignmentFromText, "2", 2},
        {LineAlignmentFromText, "bottom", 2},
        {LineAlignmentFromText, "down", 2},
        {LineAlignmentFromText, "far", 2},
        {LineAlignmentFromText, "center", 1},
        {LineAlignmentFromText, "centre", 1},
        {LineAlignmentFromText, "top", 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.pfn(CString(c.pszText)), c.expected) << '"' << c.pszText << '"';
}

TEST(StringFormatWords, DescribeNumbers)
{
    EXPECT_EQ(StringFormatFlagsText(4099).str(), "righttoleft, vertical, nowrap");
    EXPECT_EQ(StringFormatFlagsText(4098).str(), "vertical, nowrap");
    EXPECT_EQ(StringFormatFlagsText(4).str(), "4");
    EXPECT_EQ(StringFormatFlagsText(0).str(), "");
    EXPECT_EQ(StringAlignmentText(2).str(), "right");
    EXPECT_EQ(StringAlignmentText(7).str(), "left");
    EXPECT_EQ(LineAlignmentText(7).str(), "top");
    EXPECT_EQ(LineAlignmentText(1).str(), "center");
}

class StringFormatComponentsTest : public EngineModuleFixture {
protected:
    // A string format fed with the three texts.
    CInst* Format(const char* pszFlags, const char* pszAlign, const char* pszLine)
    {
        CInst* p = Make(kStringFormat);
        const char* texts[] = {pszFlags, pszAlign, pszLine};
        for (int n = 0; n < 3; ++n) {
            auto* pSource = Add(new CTextValueSource(m_root.get(), kConnectorString));
            pSource->m_text = texts[n];
            m_root->AddLink(pSource->GetOutput(0), p->GetInput(n));
        }
        return p;
    }
    static std::vector<int> Numbers(const Gdiplus::StringFormat* p)
    {
        if (!p)
            return {};
        return {p->GetFormatFlags(), p->GetAlignment(), p->GetLineAlignment()};
    }
};

TEST_F(StringFormatComponentsTest, BuildsAtATriggerAndFiresOutputZero)
{
    CInst* p = Format("vertical", "Center", "bottom");
    EXPECT_EQ(p->R2L_GetStringFormat(0, 0), nullptr) << "none before the first build";
    auto* pRecorder = Add(new CTriggerRecorder(m_root.get(), 1));
    m_root->AddLink(p->GetOutput(0), pRecorder->GetInput(0));
    p->L2R_TriggerId(77, 1);
    EXPECT_EQ(Numbers(p->R2L_GetStringFormat(0, 0)), (std::vector<int>{2, 1, 2}));
    EXPECT_EQ(pRecorder->m_triggers, (std::vector<std::pair<DWORD, int>>{{77, 0}}));
}

TEST_F(StringFormatComponentsTest, AttributesDescribeAndFeedBackTheSameFormat)
{
    CInst* pUnlinked = Make(kAttributes);
    EXPECT_EQ(pUnlinked->R2L_GetString(1, 0).str(), "");
    EXPECT_EQ(pUnlinked->R2L_GetString(1, 1).str(), "left");
    EXPECT_EQ(pUnlinked->R2L_GetString(1, 2).str(), "top");
    EXPECT_EQ(pUnlinked->R2L_GetString(1, 3).str(), "");

    for (int align = 0; align <= 2; ++align) {
        SCOPED_TRACE(align);
        CInst* pAttributes = Make(kAttributes);
        auto* pSource = Add(new CFormatSource(m_root.get()));
        pSource->m_format.SetFormatFlags(4099);
        pSource->m_format.SetAlignment(static_cast<Gdiplus::StringAlignment>(align));
        pSource->m_format.SetLineAlignment(static_cast<Gdiplus::StringAlignment>(2 - align));
        m_root->AddLink(pSource->GetOutput(0), pAttributes->GetInput(0));
        auto* pRecorder = Add(new CTriggerRecorder(m_root.get(), 3));
        for (int n = 0; n < 3; ++n)
            m_root->AddLink(pAttributes->GetOutput(n), pRecorder->GetInput(n));
        pAttributes->L2R_TriggerId(5, 0);
        EXPECT_EQ(pRecorder->m_triggers, (std::vector<std::pair<DWORD, int>>{{5, 0}, {5, 1}, {5, 2}}));
        CInst* pFormat = Format(pAttributes->R2L_GetString(6, 0), pAttributes->R2L_GetString(6, 1),
                                pAttributes->R2L_GetString(6, 2));
        pFormat->L2R_TriggerId(8, 0);
        EXPECT_EQ(Numbers(pFormat->R2L_GetStringFormat(0, 0)), Numbers(&pSource->m_format));
        // The stored texts stay until a trigger describes again.
        pSource->m_format.SetAlignment(Gdiplus::StringAlignmentCenter);
        EXPECT_EQ(pAttributes->R2L_GetString(9, 1), StringAlignmentText(align));
    }
}

TEST_F(StringFormatComponentsTest, RecordByFileVersion)
{
    CInst* p = Format("nowrap", "right", "center");
    p->L2R_TriggerId(3, 0);
    const Bytes bytes = Write([&](CArchive& ar) { p->SaveData(ar); });
    CInst* pCopy = Make(kStringFormat);
    EXPECT_EQ(Read(bytes, [&](CArchive& ar) { pCopy->LoadData(ar, 171); }), 0u);
    EXPECT_EQ(Numbers(pCopy->R2L_GetStringFormat(0, 0)), (std::vector<int>{4096, 2, 1}));

    const Bytes empty = Write([&](CArchive& ar) { Make(kStringFormat)->SaveData(ar); });
    CInst* pZero = Make(kStringFormat);
    EXPECT_EQ(Read(empty, [&](CArchive& ar) { pZero->LoadData(ar, 159); }), 0u);
    EXPECT_EQ(Numbers(pZero->R2L_GetStringFormat(0, 0)), (std::vector<int>{0, 0, 0}));

    CInst* pOld = Format("vertical", "far", "down");
    EXPECT_EQ(Read({1, 2, 3}, [&](CArchive& ar) { pOld->LoadData(ar, 158); }), 3u) << "reads nothing";
    EXPECT_EQ(pOld->R2L_GetStringFormat(0, 0), nullptr);
    pOld->Init();
    EXPECT_EQ(Numbers(pOld->R2L_GetStringFormat(0, 0)), (std::vector<int>{2, 2, 2}));
}

// Records (of schematics and toolbox files) may hold any number where an alignment goes: one out of
// range leaves that alignment near and the rest of the format stands.
TEST_F(StringFormatComponentsTest, RecordedAlignmentsOutOfRangeAreNear)
{
    struct Case {
        int alignment, lineAlignment;
        std::vector<int> numbers;
    };
    const Case cases[] = {
        {2, 1, {4096, 2, 1}},
        {3, 2, {4096, 0, 2}},
        {-1, 7, {4096, 0, 0}},
        {INT_MIN, INT_MAX, {4096, 0, 0}},
    };
    CInst* p = Format("nowrap", "", "");
    p->L2R_TriggerId(3, 0);
    Bytes bytes = Write([&](CArchive& ar) { p->SaveData(ar); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        // The record ends with the two alignments.
        for (int i = 0; i < 4; ++i) {
            bytes[bytes.size() - 8 + i] = BYTE(DWORD(c.alignment) >> (8 * i));
            bytes[bytes.size() - 4 + i] = BYTE(DWORD(c.lineAlignment) >> (8 * i));
        }
        CInst* pCopy = Make(kStringFormat);
        EXPECT_EQ(Read(bytes, [&](CArchive& ar) { pCopy->LoadData(ar, 171); }), 0u);
        EXPECT_EQ(Numbers(pCopy->R2L_GetStringFormat(0, 0)), c.numbers);
    }

    std::ifstream in(std::filesystem::path(QUARNEL_FIXTURES) / "records" / "string-format-alignment-out-of-range.rec",
                     std::ios::binary);
    const Bytes record((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(record.empty());
    std::unique_ptr<CInst> pLoaded;
    Read(record, [&](CArchive& ar) { pLoaded.reset(ReadInstFromArchive(ar, 171, m_root.get())); });
    ASSERT_NE(pLoaded, nullptr);
    const std::vector<int> numbers = Numbers(pLoaded->R2L_GetStringFormat(0, 0));
    ASSERT_EQ(numbers.size(), 3u);
    EXPECT_EQ(numbers[1], 0);
    EXPECT_EQ(numbers[2], 0);
}

TEST_F(StringFormatComponentsTest, PropertyPanelWithoutAFormatKeepsTheCurrentOneAndFires)
{
    auto* p = dynamic_cast<CInstStringFormat*>(Format("vertical", "", ""));
    ASSERT_NE(p, nullptr);
    auto* pRecorder = Add(new CTriggerRecorder(m_root.get(), 1));
    m_root->AddLink(p->GetOutput(0), pRecorder->GetInput(0));
    p->OnPropertyValueChanged(4, 0);
    EXPECT_TRUE(pRecorder->m_triggers.empty()) << "nothing without a property link";

    p->CreatePropertyLink();
    p->CreatePropertyModule();
    CInstCustom* pPanel = p->GetPropertyLink()->GetModule();
    ASSERT_NE(pPanel, nullptr) << "the panel of resource 4007";
    // Its output cut off from what builds the format.
    ASSERT_EQ(pPanel->GetAllOuts().size(), 1u);
    CConnectorIn* pPanelOut = pPanel->GetAllOuts()[0]->GetInput(0);
    while (pPanelOut->GetLinkCount() > 0) {
        CLink* pLink = pPanelOut->GetLink(0);
        pLink->Disconnect(true);
        delete pLink;
    }
    p->OnPropertyValueChanged(5, 0);
    EXPECT_EQ(Numbers(p->R2L_GetStringFormat(0, 0)), (std::vector<int>{0, 0, 0})) << "a default one";
    p->L2R_TriggerId(6, 0);
    p->OnPropertyValueChanged(7, 0);
    EXPECT_EQ(Numbers(p->R2L_GetStringFormat(0, 0)), (std::vector<int>{2, 0, 0}));
    EXPECT_EQ(pRecorder->m_triggers, (std::vector<std::pair<DWORD, int>>{{5, 0}, {6, 0}, {7, 0}}));
}

TEST_F(StringFormatComponentsTest, APanelChoiceFiresOutputZeroWithThePanelsFormat)
{
    InstallPropertyLinkSeams();
    auto* p = dynamic_cast<CInstStringFormat*>(Format("vertical", "center", "bottom"));
    ASSERT_NE(p, nullptr);
    p->L2R_TriggerId(3, 0);
    auto* pRecorder = Add(new CTriggerRecorder(m_root.get(), 1));
    m_root->AddLink(p->GetOutput(0), pRecorder->GetInput(0));
    p->CreatePropertyLink();
    p->CreatePropertyModule();
    CInstCustom* pPanel = p->GetPropertyLink()->GetModule();
    ASSERT_NE(pPanel, nullptr) << "the panel of resource 4007";
    // The panel's choices, by label.
    std::map<std::string, CInstGuiDropList*> lists;
    for (CInst* pPart : pPanel->GetModuleContents().GetInsts())
        if (auto* pList = dynamic_cast<CInstGuiDropList*>(pPart))
            lists[pList->GetLabel().GetString()] = pList;
    ASSERT_EQ(lists.size(), 3u);
    CInstGuiDropList* pAlign = lists["Alignment"];
    CInstGuiDropList* pLine = lists["Line alignment"];
    CInstGuiDropList* pFlags = lists["Flags"];
    ASSERT_TRUE(pAlign && pLine && pFlags);
    EXPECT_EQ(pAlign->GetSelected(), 1) << "center";
    EXPECT_EQ(pLine->GetSelected(), 2) << "bottom";
    EXPECT_EQ(pFlags->GetSelected(), 2) << "vertical alone";
    EXPECT_TRUE(pRecorder->m_triggers.empty());

    struct SChoice {
        CInstGuiDropList* pList;
        int item;
        std::vector<int> format;
    } choices[] = {
        {pFlags, 5, {4097, 1, 2}},  // right to left and no wrap
        {pAlign, 2, {4097, 2, 2}},
        {pLine, 0, {4097, 2, 0}},
        {pFlags, 0, {0, 2, 0}},
    };
    for (const SChoice& c : choices) {
        SCOPED_TRACE(c.item);
        pRecorder->m_triggers.clear();
        c.pList->SelectItem(c.item);
        EXPECT_EQ(Numbers(p->R2L_GetStringFormat(0, 0)), c.format);
        EXPECT_EQ(pRecorder->m_triggers.size(), 1u) << "output 0 fires once";
    }
    // The owner's own change moves the panel's choices.
    p->OnPropertyEdit();
    ASSERT_TRUE(p->IsPropertyMode());
    p->L2R_TriggerId(9, 0);
    EXPECT_EQ(pFlags->GetSelected(), 2);
    EXPECT_EQ(pAlign->GetSelected(), 1);
    GetPropertyLinkAccess() = SPropertyLinkAccess();
}
