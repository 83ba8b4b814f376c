#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "catalogue/CatalogueRow.h"
#include "catalogue/ComponentTexts.h"
#include "catalogue/InstSymbolCatalogue.h"
#include "core/ConnectorTypes.h"
#include "core/InstErrors.h"
#include "core/InstSymbol.h"
#include "core/SymbolTable.h"
#include "editor/support/FacePrimitives.h"
#include "platform/win32/Resources.h"
#include "plugin/RunMode.h"

using Gdiplus::SizeF;

namespace {

// Every character is one grid unit wide.
class FixedWidthMeasurer : public ITextMeasurer {
public:
    SizeF MeasureString(const CString& text, const CFaceFont& font) override
    {
        return {static_cast<float>(text.GetLength()), font.m_size};
    }
};

// Every resource id a row names, with what names it.
std::map<UINT, std::string> RowResourceIds(const CCatalogueRow& row)
{
    std::map<UINT, std::string> ids;
    auto add = [&](const CCatalogueText& t, const char* what) {
        if (t.fromResource)
            ids[t.resourceId] = what;
    };
    add(row.title, "title");
    add(row.faceText, "face text");
    for (bool input : {true, false}) {
        const auto& list = input ? row.inputs : row.outputs;
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string what = (input ? "input " : "output ") + std::to_string(i);
            if (list[i].labelId)
                ids[list[i].labelId] = what + " label";
            if (list[i].descriptionId)
                ids[list[i].descriptionId] = what + " description";
        }
    }
    for (const CCatalogueGroupLabel& g : row.groupLabels)
        add(g.text, "group label");
    for (const CCatalogueRename& r : row.renames)
        ids[r.descriptionId] = "renamed description";
    for (WORD id : row.helpIds)
        ids[id] = "help";
    if (row.nameId)
        ids[row.nameId] = "name";
    if (row.descriptionId)
        ids[row.descriptionId] = "description";
    return ids;
}

class ComponentTextsTest : public ::testing::Test {
protected:
    // Other suites of this program register texts of their own under the same ids; the real ones
    // are put back first.
    static void SetUpTestSuite()
    {
        for (const CComponentTextRange& range : GetComponentTextRanges())
            for (const CComponentText& t : ReadComponentTexts(range.texts))
                RegisterStringResource(t.id, t.text.str().c_str());
    }

    void SetUp() override { m_savedMode = GetRunMode(); }
    void TearDown() override
    {
        SetRunMode(m_savedMode);
        SetSymbolMeasurerFactory(nullptr);
    }

    static std::unique_ptr<CInstSymbolTable> Build()
    {
        SetRunMode(kRunModeEditor);
        SetSymbolMeasurerFactory([] { return std::make_unique<FixedWidthMeasurer>(); });
        auto pTable = std::make_unique<CInstSymbolTable>();
        BuildSymbolTable(*pTable);
        return pTable;
    }

private:
    int m_savedMode = kRunModeUnset;
};

} // namespace

TEST_F(ComponentTextsTest, EveryFileReadsAndNoIdIsGivenTwice)
{
    std::map<UINT, int> firstFile;
    for (const CComponentTextRange& range : GetComponentTextRanges()) {
        SCOPED_TRACE(range.firstTypeId);
        std::vector<CComponentText> texts;
        ASSERT_NO_THROW(texts = ReadComponentTexts(range.texts));
        EXPECT_FALSE(texts.empty());
        for (const CComponentText& t : texts) {
            auto [it, inserted] = firstFile.emplace(t.id, range.firstTypeId);
            EXPECT_TRUE(inserted) << t.id << " also in the file of " << it->second;
        }
    }
}

TEST_F(ComponentTextsTest, MalformedLinesAreRefusedWithTheirLine)
{
    struct BadCase {
        const char* texts;
        const char* fault;
    };
    const BadCase cases[] = {
        {"20000 Saw", "line 1: expected \"id | text\""},
        {"# a type\nSaw | 20000", "line 2: expected an id"},
        {"0 | Saw", "line 1: expected an id"},
        {"70000 | Saw", "line 1: expected an id"},
        {"20000 |   ", "line 1: empty text"},
        {"20000 | Saw\n\n20000 | Sine", "line 3: id given twice"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.texts);
        try {
            ReadComponentTexts(c.texts);
            ADD_FAILURE() << "read";
        } catch (const CInstLoadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
        }
    }
    // The text stands as written: inner bars, quotes and a '#' after the bar are text.
    const std::vector<CComponentText> texts = ReadComponentTexts("  21 | A | B \"c\" #d  \r\n# 22 | skipped\n");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].id, 21u);
    EXPECT_EQ(texts[0].text.str(), "A | B \"c\" #d");
}

// Over the whole table: titles, the texts of every id a row names, and a text on every connector that
// its row gives one.
TEST_F(ComponentTextsTest, EveryDescriptorHasATitleAndEveryNamedTextResolves)
{
    auto pTable = Build();
    int descriptors = 0;
    for (int id = 1; id < kInstSymbolTableSize; ++id) {
        const CInstSymbol* d = pTable->Get(id);
        if (!d)
            continue;
        ++descriptors;
        EXPECT_FALSE(d->GetTitle().IsEmpty()) << "type " << id;
    }
    EXPECT_GE(descriptors, 462);

    // Looked up in the files, not in the resources: other suites of this program register stand-ins.
    std::set<UINT> written;
    for (const CComponentTextRange& range : GetComponentTextRanges())
        for (const CComponentText& t : ReadComponentTexts(range.texts))
            written.insert(t.id);
    std::vector<CCatalogueRange> ranges(GetCatalogueRanges().begin(), GetCatalogueRanges().end());
    ranges.push_back(GetUpperCatalogueRows());
    for (const CCatalogueRange& range : ranges) {
        for (const CCatalogueRow& row : ReadCatalogueRows(range.rows)) {
            SCOPED_TRACE(row.typeId);
            for (const auto& [resourceId, what] : RowResourceIds(row))
                EXPECT_TRUE(written.count(resourceId)) << resourceId << " (" << what << ")";
            const CInstSymbol* d = pTable->Get(row.typeId);
            ASSERT_NE(d, nullptr);
            for (bool input : {true, false}) {
                const auto& list = input ? row.inputs : row.outputs;
                for (size_t i = 0; i < list.size(); ++i) {
                    if (!list[i].hasTexts)
                        continue;
                    const CSymbolConnector* e = input ? d->GetInput(static_cast<int>(i)) : d->GetOutput(static_cast<int>(i));
                    ASSERT_NE(e, nullptr);
                    EXPECT_FALSE(e->GetLabel().IsEmpty() && e->GetDescription().IsEmpty())
                        << (input ? "input " : "output ") << i;
                }
            }
        }
    }
}

// Title, first input's label (its description where it has no label) and first output's label, as the
// face shows them.
TEST_F(ComponentTextsTest, SpotTypesShowTheirTitlesAndConnectorTexts)
{
    struct SpotCase {
        int id;
        const char* title;
        const char* firstInput;    // null: no input
        const char* firstOutput;   // null: no output
    };
    const SpotCase cases[] = {
        {27, "Saw", "Freq", "Sawtooth output"},
        {33, "Sine", "Freq", "Sine output"},
        {40, "Biquad Filter", "In", ""},
        {41, "Biquad Coefficients", "Freq", "Coefficient b0"},
        {18, "Message Box", "Show", "OK or Yes pressed"},
        {77, "Delay", "Signal in", "Delayed signal"},
        {64, "ARGB to Colour", "A", ""},
        {130, "Area to Float", "Area", "X"},
        {190, "Preset Manager", "Count", "Preset connection"},
        {15, "Add", "", ""},
        {214, "Pen", "Colour", "Pen"},
        {257, "Counter Up Down", "Step", "Count"},
        {288, "Text Load", "Path", "Text"},
        {326, "Counter", "Count", "Count"},
        {352, "Linear Gradient", "C1", "Brush"},
        {391, "Array", "Value", "Array"},
        {435, "Find", "Text", "Pos"},
        {462, "Preset Bool", "Preset connection", "Value"},
        {484, "System Time", "Read the clock", "Weekday"},
        {533, "Glide", "Target", "Output"},
        {544, "System Folders", "Id", "Docs"},
        {586, "Serial Port", "Port", "Open"},
        {620, "Queue", "Value", "Front"},
        {662, "Drop Files", "", "Files dropped"},
        {683, "HTTP Text Request", "URL", "Text"},
        {703, "Wireless Input (dynamic)", "Name", "Value"},
        {1055, "Background Colour", "", nullptr},
        {1072, "Goal Progress", "Update", "Done"},
        {1163, "Preset Load", "Path", "Presets"},
        {1191, "Module GUI", "The view that shows the panel", ""},
        {1091, "Joystick", "GUID", "Open"},
        {1193, "Folder Dialog", "Show", "Folder chosen"},
    };
    auto pTable = Build();
    for (const SpotCase& c : cases) {
        SCOPED_TRACE(c.id);
        const CInstSymbol* d = pTable->Get(c.id);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetTitle().str(), c.title);
        auto shown = [](const CSymbolConnector* e) {
            return e->GetLabel().IsEmpty() ? e->GetDescription().str() : e->GetLabel().str();
        };
        if (c.firstInput) {
            ASSERT_GT(d->GetInputCount(), 0);
            EXPECT_EQ(shown(d->GetInput(0)), c.firstInput);
        } else {
            EXPECT_EQ(d->GetInputCount(), 0);
        }
        if (c.firstOutput) {
            ASSERT_GT(d->GetOutputCount(), 0);
            EXPECT_EQ(shown(d->GetOutput(0)), c.firstOutput);
        } else {
            EXPECT_EQ(d->GetOutputCount(), 0);
        }
    }
}

// Labels take room on a standard face: the same connectors laid out with and without their texts.
TEST_F(ComponentTextsTest, LabelsWidenTheLaidOutFace)
{
    SetRunMode(kRunModeEditor);
    FixedWidthMeasurer measure;
    auto faceWidth = [&](bool withTexts) {
        CInstSymbol symbol(27);
        symbol.SetTitleFromResource(25179, true);
        symbol.AddInputRes(1, kConnectorStream, withTexts ? 25180 : 0, withTexts ? 25181 : 0, 0);
        symbol.AddInputRes(2, kConnectorStream, withTexts ? 25182 : 0, withTexts ? 25183 : 0, 0);
        symbol.AddOutputRes(1, kConnectorStream, 0, withTexts ? 25186 : 0, 0);
        LayoutInstSymbol(&measure, &symbol);
        return symbol.GetFaceRect().Width;
    };
    EXPECT_GT(faceWidth(true), faceWidth(false));
}
