#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/system/PresetFileComponents.h"
#include "tests/components/system/PresetFileTestFixture.h"

namespace {

class PresetTableTest : public PresetFileFixture {
protected:
    void SetUp() override
    {
        PresetFileFixture::SetUp();
        m_pStorage = AddStorage<CInstPresetToPlainText>(1160);
        ASSERT_NE(m_pStorage, nullptr);
    }
    CInstPresetBase* Add(WORD typeId, const char* pszName, int programs = 2)
    {
        return AddPreset(m_pStorage, typeId, pszName, programs);
    }
    CString Write(std::vector<CString> names, bool bCurrentOnly = false)
    {
        CString text;
        m_pStorage->WritePresetTable(text, names, bCurrentOnly);
        return text;
    }
    bool Read(CString text, bool bCurrentOnly = false)
    {
        std::vector<CString> names;
        return m_pStorage->ReadPresetTable(text, names, bCurrentOnly);
    }

    CInstPresetStorage* m_pStorage = nullptr;
};

const char kHeader2[] = "Preset Table Format\r\nNumber of programs = 2\r\nNumber of parameters = 2\r\n\r\n"
                        "Parameter\tType\tProgram 1\tProgram 2\r\n";

// ---- writing -------------------------------------------------------------------------------------------

TEST_F(PresetTableTest, WritesTheExampleTableByteForByte)
{
    CInstPresetBase* pVolume = Add(kFloatId, "Volume");
    CInstPresetBase* pMute = Add(kBoolId, "Mute");
    ASSERT_NE(pVolume, nullptr);
    ASSERT_NE(pMute, nullptr);
    SetNumbers(pVolume, {0.5f, 0.75f});
    SetNumbers(pMute, {0.0f, 1.0f});

    std::vector<CString> names = {"Program 1", "Program 2"};
    CString text;
    EXPECT_EQ(m_pStorage->WritePresetTable(text, names, false), 2);
    EXPECT_EQ(text, CString(kHeader2) + "Volume\tFloat\t0.500000\t0.750000\r\nMute\tBool\t0\t1\r\n");
}

TEST_F(PresetTableTest, ProgramNamesAreCompletedOrCutToTheProgramCount)
{
    ASSERT_NE(Add(kFloatId, "Gain", 3), nullptr);
    struct SCase {
        std::vector<CString> given;
        std::vector<CString> written;
    };
    const SCase cases[] = {
        {{}, {"Program 0", "Program 1", "Program 2"}},
        {{"A"}, {"A", "Program 1", "Program 2"}},
        {{"A", "B", "C", "D"}, {"A", "B", "C"}},
    };
    for (const SCase& c : cases) {
        std::vector<CString> names = c.given;
        CString text;
        m_pStorage->WritePresetTable(text, names, false);
        EXPECT_EQ(names, c.written);
        CString header = "Parameter\tType";
        for (const CString& name : c.written)
            header += "\t" + name;
        EXPECT_NE(text.Find(header + "\r\n"), -1) << text.GetString();
    }
}

TEST_F(PresetTableTest, CurrentProgramTableHoldsTheLiveValuesUnderOneName)
{
    CInstPresetBase* pVolume = Add(kFloatId, "Volume", 3);
    ASSERT_NE(pVolume, nullptr);
    SetNumbers(pVolume, {0.1f, 0.2f, 0.3f});
    pVolume->L2R_SetCurrentProg(1, true, 0);

    struct SCase {
        std::vector<CString> given;
        CString name;
    };
    const SCase cases[] = {
        {{"Only"}, "Only"},             // exactly one name is taken whatever the current program
        {{"A", "B", "C"}, "B"},         // else the current program's entry
        {{"A"}, "A"},
        {{}, "Program"},
    };
    for (const SCase& c : cases) {
        std::vector<CString> names = c.given;
        CString text;
        EXPECT_EQ(m_pStorage->WritePresetTable(text, names, true), 1);
        EXPECT_EQ(names, std::vector<CString>{c.name});
        EXPECT_EQ(text, "Preset Table Format\r\nNumber of programs = 1\r\nNumber of parameters = 1\r\n\r\n"
                        "Parameter\tType\t" + c.name + "\r\nVolume\tFloat\t0.200000\r\n");
    }
}

TEST_F(PresetTableTest, WithoutComponentsOnlyTheCountLinesAreWritten)
{
    std::vector<CString> names = {"A"};
    CString text = "old";
    EXPECT_EQ(m_pStorage->WritePresetTable(text, names, false), 0);
    EXPECT_EQ(text, "Preset Table Format\r\nNumber of programs = 0\r\nNumber of parameters = 0\r\n");
    EXPECT_EQ(m_pStorage->WritePresetTable(text, names, true), 1);
    EXPECT_EQ(text, "Preset Table Format\r\nNumber of programs = 1\r\nNumber of parameters = 0\r\n");
}

TEST_F(PresetTableTest, RowsFollowTheOrderInputNotTheLinkOrder)
{
    CInstPresetBase* pLate = Add(kFloatId, "Late");
    CInstPresetBase* pEarly = Add(kFloatId, "Early");
    ASSERT_NE(pLate, nullptr);
    ASSERT_NE(pEarly, nullptr);
    Source(pLate, 9, kConnectorFloat, pLate->GetParent())->m_float = 2.0f;
    pLate->L2R_TriggerId(pLate->NewTriggerId(), 9);
    Source(pEarly, 9, kConnectorFloat, pEarly->GetParent())->m_float = 1.0f;
    pEarly->L2R_TriggerId(pEarly->NewTriggerId(), 9);

    const CString text = Write({"Program 1", "Program 2"});
    EXPECT_LT(text.Find("Early\tFloat"), text.Find("Late\tFloat"));
}

// ---- reading ---------------------------------------------------------------------------------------

TEST_F(PresetTableTest, WrittenTableReadsBackIntoTheStoredPrograms)
{
    CInstPresetBase* pVolume = Add(kFloatId, "Vol\tume");
    CInstPresetBase* pMute = Add(kBoolId, "Mute");
    CInstPresetBase* pTitle = Add(kStringId, "Title");
    ASSERT_NE(pVolume, nullptr);
    ASSERT_NE(pMute, nullptr);
    ASSERT_NE(pTitle, nullptr);
    SetNumbers(pVolume, {0.5f, -0.25f});
    SetNumbers(pMute, {1.0f, 0.0f});
    SetTexts(pTitle, {"a\\b", "tab\there\r\nline"});

    const CString text = Write({"First\tOne", "Second"});
    // Names and texts are escaped, so each row stays on one line with its cells intact.
    EXPECT_NE(text.Find("Parameter\tType\tFirst\\tOne\tSecond\r\n"), -1) << text.GetString();
    EXPECT_NE(text.Find("Vol\\tume\tFloat\t"), -1);
    EXPECT_NE(text.Find("Title\tString\ta\\\\b\ttab\\there\\r\\nline\r\n"), -1) << text.GetString();

    SetNumbers(pVolume, {9.0f, 9.0f});
    SetNumbers(pMute, {0.0f, 1.0f});
    SetTexts(pTitle, {"x", "y"});

    std::vector<CString> names;
    CString copy = text;
    ASSERT_TRUE(m_pStorage->ReadPresetTable(copy, names, false));
    EXPECT_EQ(names, (std::vector<CString>{"First\tOne", "Second"}));
    EXPECT_EQ(Numbers(pVolume), (std::vector<float>{0.5f, -0.25f}));
    EXPECT_EQ(Numbers(pMute), (std::vector<float>{1.0f, 0.0f}));
    EXPECT_EQ(Texts(pTitle), (std::vector<CString>{"a\\b", "tab\there\r\nline"}));
}

TEST_F(PresetTableTest, ReadingCasesOfOneFloatRow)
{
    struct SCase {
        const char* pszName;
        const char* pszText;
        bool ok;
        std::vector<float> values;
    };
    const SCase cases[] = {
        {"exact", "Preset Table Format\r\nNumber of programs = 2\r\nNumber of parameters = 1\r\n\r\n"
                  "Parameter\tType\tA\tB\r\nVolume\tFloat\t0.1\t0.2\r\n",
         true, {0.1f, 0.2f}},
        {"lower-case header", "preset table format\r\nnumber of programs = 2\r\nNUMBER OF PARAMETERS=1\r\n"
                              "parameter\ttype\tA\tB\r\nVolume\tFloat\t0.1\t0.2\r\n",
         true, {0.1f, 0.2f}},
        {"surplus values are ignored", "Preset Table Format\r\nNumber of programs = 2\r\nNumber of parameters = 1\r\n"
                                       "Parameter\tType\tA\tB\r\nVolume\tFloat\t0.1\t0.2\t0.3\t0.4\r\n",
         true, {0.1f, 0.2f}},
        {"missing values take the default", "Preset Table Format\r\nNumber of programs = 2\r\n"
                                            "Number of parameters = 1\r\nParameter\tType\tA\tB\r\nVolume\tFloat\t0.1\r\n",
         true, {0.1f, 0.25f}},
        {"a lower-case type word matches no component",
         "Preset Table Format\r\nNumber of programs = 2\r\nNumber of parameters = 1\r\n"
         "Parameter\tType\tA\tB\r\nVolume\tfloat\t0.1\t0.2\r\n",
         true, {7.0f, 8.0f}},
        {"leading blanks and blank lines", "  \r\n Preset Table Format \r\n\r\n Number of programs =  2\r\n"
                                           " Number of parameters = 1\r\n\r\n\r\n  Parameter  \t Type\tA\tB\r\n"
                                           "\r\n  Volume \tFloat\t 0.1\t0.2\r\n",
         true, {0.1f, 0.2f}},
        {"no rows at all", "Preset Table Format\r\nNumber of programs = 2\r\nNumber of parameters = 1\r\n"
                           "Parameter\tType\tA\tB\r\n",
         true, {7.0f, 8.0f}},
        {"wrong first line", "Preset Table\r\nNumber of programs = 2\r\nNumber of parameters = 1\r\n"
                             "Parameter\tType\tA\tB\r\nVolume\tFloat\t0.1\t0.2\r\n",
         false, {7.0f, 8.0f}},
        {"no equals sign", "Preset Table Format\r\nNumber of programs 2\r\nNumber of parameters = 1\r\n"
                           "Parameter\tType\tA\tB\r\nVolume\tFloat\t0.1\t0.2\r\n",
         false, {7.0f, 8.0f}},
        {"no program", "Preset Table Format\r\nNumber of programs = 0\r\nNumber of parameters = 1\r\n"
                       "Parameter\tType\tA\tB\r\nVolume\tFloat\t0.1\t0.2\r\n",
         false, {7.0f, 8.0f}},
        {"no parameter count", "Preset Table Format\r\nNumber of programs = 2\r\nNumber of parameters = x\r\n"
                               "Parameter\tType\tA\tB\r\nVolume\tFloat\t0.1\t0.2\r\n",
         false, {7.0f, 8.0f}},
        {"no Type header", "Preset Table Format\r\nNumber of programs = 2\r\nNumber of parameters = 1\r\n"
                           "Parameter\tKind\tA\tB\r\nVolume\tFloat\t0.1\t0.2\r\n",
         false, {7.0f, 8.0f}},
        {"an unmatched Bool row fails", "Preset Table Format\r\nNumber of programs = 2\r\nNumber of parameters = 1\r\n"
                                        "Parameter\tType\tA\tB\r\nVolume\tFloat\t0.1\t0.2\r\nSwitch\tBool\t1\t0\r\n",
         false, {0.1f, 0.2f}},
        {"an unknown type word fails", "Preset Table Format\r\nNumber of programs = 2\r\nNumber of parameters = 1\r\n"
                                       "Parameter\tType\tA\tB\r\nOther\tColour\t1\t0\r\nVolume\tFloat\t0.1\t0.2\r\n",
         false, {7.0f, 8.0f}},
        {"ordering column", "Preset Table Format with Ordering\r\nNumber of programs = 2\r\nNumber of parameters = 1\r\n"
                            "Parameter\tType\tOrder\tA\tB\r\nVolume\tFloat\t3\t0.1\t0.2\r\n",
         true, {0.1f, 0.2f}},
        {"ordering without its Order header", "Preset Table Format with Ordering\r\nNumber of programs = 2\r\n"
                                              "Number of parameters = 1\r\nParameter\tType\tA\tB\r\n"
                                              "Volume\tFloat\t3\t0.1\t0.2\r\n",
         false, {7.0f, 8.0f}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Each case reads through a storage and a component of its own.
        auto* pStorage = AddStorage<CInstPresetToPlainText>(1160);
        ASSERT_NE(pStorage, nullptr);
        CInstPresetBase* pVolume = AddPreset(pStorage, kFloatId, "Volume", 2);
        ASSERT_NE(pVolume, nullptr);
        Source(pVolume, 7, kConnectorFloat, m_pModule.get())->m_float = 0.25f;
        SetNumbers(pVolume, {7.0f, 8.0f});
        CString text = c.pszText;
        std::vector<CString> names;
        EXPECT_EQ(pStorage->ReadPresetTable(text, names, false), c.ok);
        EXPECT_EQ(Numbers(pVolume), c.values);
    }
}

TEST_F(PresetTableTest, HeaderNamesAreAppendedWithoutEmptyCells)
{
    ASSERT_NE(Add(kFloatId, "Volume", 3), nullptr);
    std::vector<CString> names = {"kept"};
    CString text = "Preset Table Format\r\nNumber of programs = 3\r\nNumber of parameters = 1\r\n"
                   "Parameter\tType\tOne\t\tTwo\\tx\r\nVolume\tFloat\t1\t2\t3\r\n";
    ASSERT_TRUE(m_pStorage->ReadPresetTable(text, names, false));
    EXPECT_EQ(names, (std::vector<CString>{"kept", "One", "Two\tx"}));
}

TEST_F(PresetTableTest, EmptyStringCellMovesTheFollowingTextsLeft)
{
    CInstPresetBase* pTitle = Add(kStringId, "Title", 3);
    ASSERT_NE(pTitle, nullptr);
    Source(pTitle, 3, kConnectorString, m_pModule.get())->m_text = "dflt";
    SetTexts(pTitle, {"a", "", "c"});
    const CString text = Write({});
    EXPECT_NE(text.Find("Title\tString\ta\t\tc\r\n"), -1) << text.GetString();

    EXPECT_TRUE(Read(text));
    EXPECT_EQ(Texts(pTitle), (std::vector<CString>{"a", "c", "dflt"}));
}

TEST_F(PresetTableTest, RowsOfOneNameGoToTheComponentsInListOrder)
{
    CInstPresetBase* pFirst = Add(kFloatId, "Gain");
    CInstPresetBase* pSecond = Add(kFloatId, "Gain");
    CInstPresetBase* pOther = Add(kStringId, "Gain");
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pSecond, nullptr);
    ASSERT_NE(pOther, nullptr);
    EXPECT_TRUE(Read(CString(kHeader2) + "Gain\tString\tx\ty\r\nGain\tFloat\t1\t2\r\nGain\tFloat\t3\t4\r\n"
                                         "Gain\tFloat\t5\t6\r\n"));
    EXPECT_EQ(Numbers(pFirst), (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(Numbers(pSecond), (std::vector<float>{3.0f, 4.0f}));
    EXPECT_EQ(Texts(pOther), (std::vector<CString>{"x", "y"}));
}

TEST_F(PresetTableTest, UnmatchedRowsOfEveryStandInKindAreConsumed)
{
    CInstPresetBase* pVolume = Add(kFloatId, "Volume");
    ASSERT_NE(pVolume, nullptr);
    // Each stand-in row is followed by a matched row that must still be read correctly.
    EXPECT_TRUE(Read(CString(kHeader2) + "Lost\tFloat\t1\t2\r\nLost\tString\tx\ty\r\n"
                                         "Lost\tFloat Array\t(2)\r\n1\t\t1\t1\r\n2\t\t2\t2\r\n"
                                         "Volume\tFloat\t0.5\t0.6\r\n"));
    EXPECT_EQ(Numbers(pVolume), (std::vector<float>{0.5f, 0.6f}));
}

TEST_F(PresetTableTest, FloatArrayRowsRoundTripInBothTypeCellForms)
{
    CInstPresetBase* pArray = Add(kFloatArrayId, "Gains");
    CInstPresetBase* pVolume = Add(kFloatId, "Volume");
    ASSERT_NE(pArray, nullptr);
    ASSERT_NE(pVolume, nullptr);
    SetLength(pArray, 2);
    ASSERT_EQ(pArray->GetParameterCount(), 2);
    for (int program = 0; program < 2; ++program) {
        pArray->L2R_SetCurrentProg(program, true, 0);
        for (int e = 0; e < 2; ++e)
            pArray->SetHostValue(pArray->ElementToFlatIndex(e), static_cast<float>(10 * program + e + 1));
    }
    SetNumbers(pVolume, {0.5f, 0.75f});

    const CString text = Write({"Program 1", "Program 2"});
    EXPECT_NE(text.Find("Gains\tFloat Array\t(2)\r\n1\t\t1.000000\t11.000000\r\n2\t\t2.000000\t12.000000\r\n"), -1)
        << text.GetString();

    struct SCase {
        const char* pszName;
        CString table;
    };
    CString joined = text;
    joined.Replace("Float Array\t(2)", "Float Array (2)");
    const SCase cases[] = {{"two cells", text}, {"one cell", joined}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        for (int program = 0; program < 2; ++program) {
            pArray->L2R_SetCurrentProg(program, true, 0);
            for (int e = 0; e < 2; ++e)
                pArray->SetHostValue(pArray->ElementToFlatIndex(e), -1.0f);
        }
        SetNumbers(pVolume, {0.0f, 0.0f});
        EXPECT_TRUE(Read(c.table));
        EXPECT_EQ(Numbers(pArray, 0), (std::vector<float>{1.0f, 11.0f}));
        EXPECT_EQ(Numbers(pArray, 1), (std::vector<float>{2.0f, 12.0f}));
        EXPECT_EQ(Numbers(pVolume), (std::vector<float>{0.5f, 0.75f}));
    }
    // A missing bracket fails the read.
    EXPECT_FALSE(Read(CString(kHeader2) + "Gains\tFloat Array\t2\r\n1\t\t1\t1\r\n"));
}

// Megabytes of table are read from a moving position: reading each cell by cutting it off the front
// of the text took about a minute for 5 MB.
TEST_F(PresetTableTest, AFloatArrayRowOfManyLinesIsReadInOnePass)
{
    CInstPresetBase* pArray = Add(kFloatArrayId, "Gains");
    CInstPresetBase* pVolume = Add(kFloatId, "Volume");
    ASSERT_NE(pArray, nullptr);
    ASSERT_NE(pVolume, nullptr);
    SetLength(pArray, 2);
    constexpr int kLines = 400000;
    std::string table = std::string(kHeader2) + "Gains\tFloat Array (" + std::to_string(kLines) + ")\r\n";
    table.reserve(table.size() + kLines * 16 + 64);
    for (int line = 1; line <= kLines; ++line)
        table += std::to_string(line) + "\t\t" + std::to_string(line) + "\t7\r\n";
    table += "Volume\tFloat\t0.25\t0.5\r\n";
    ASSERT_GT(table.size(), 5u << 20);
    EXPECT_TRUE(Read(CString(table)));
    EXPECT_EQ(Numbers(pArray, 0), (std::vector<float>{1.0f, 7.0f}));
    EXPECT_EQ(Numbers(pArray, 1), (std::vector<float>{2.0f, 7.0f}));
    EXPECT_EQ(Numbers(pVolume), (std::vector<float>{0.25f, 0.5f}));
}

TEST_F(PresetTableTest, CurrentProgramTableReadsIntoTheCurrentProgramOnly)
{
    CInstPresetBase* pVolume = Add(kFloatId, "Volume", 3);
    CInstPresetBase* pMute = Add(kBoolId, "Mute", 3);
    ASSERT_NE(pVolume, nullptr);
    ASSERT_NE(pMute, nullptr);
    SetNumbers(pVolume, {0.1f, 0.2f, 0.3f});
    SetNumbers(pMute, {0.0f, 0.0f, 1.0f});
    pVolume->L2R_SetCurrentProg(2, true, 0);
    pMute->L2R_SetCurrentProg(2, true, 0);
    const CString table = Write({}, true);

    SetNumbers(pVolume, {5.0f, 6.0f, 7.0f});
    SetNumbers(pMute, {1.0f, 0.0f, 0.0f});
    pVolume->L2R_SetCurrentProg(1, true, 0);
    pMute->L2R_SetCurrentProg(1, true, 0);
    EXPECT_TRUE(Read(table, true));
    EXPECT_EQ(Numbers(pVolume), (std::vector<float>{5.0f, 0.3f, 7.0f}));
    EXPECT_EQ(Numbers(pMute), (std::vector<float>{1.0f, 1.0f, 0.0f}));
}

TEST_F(PresetTableTest, ComponentWithoutAValidCurrentProgramFailsTheCurrentProgramRead)
{
    CInstPresetBase* pVolume = Add(kFloatId, "Volume", 3);
    ASSERT_NE(pVolume, nullptr);
    pVolume->L2R_SetCurrentProg(2, true, 0);
    pVolume->L2R_SetNProgs(1, false, 0);
    ASSERT_EQ(pVolume->GetCurrentIndex(), 2);
    EXPECT_FALSE(Read("Preset Table Format\r\nNumber of programs = 1\r\nNumber of parameters = 1\r\n"
                      "Parameter\tType\tA\r\nVolume\tFloat\t0.5\r\n",
                      true));
}

TEST_F(PresetTableTest, WithoutComponentsReadingFails)
{
    EXPECT_FALSE(Read(kHeader2));
}

} // namespace
