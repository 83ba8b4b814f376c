#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalogue/CatalogueBuilder.h"
#include "catalogue/CatalogueRow.h"
#include "catalogue/InstSymbolCatalogue.h"
#include "core/ConnectorTypes.h"
#include "core/InstErrors.h"
#include "core/InstSymbol.h"
#include "core/SymbolTable.h"
#include "editor/support/FacePrimitives.h"
#include "platform/win32/Resources.h"
#include "plugin/RunMode.h"

using Gdiplus::RectF;
using Gdiplus::SizeF;

namespace {

// Every character is one grid unit wide; heights are the font size.
class FixedWidthMeasurer : public ITextMeasurer {
public:
    SizeF MeasureString(const CString& text, const CFaceFont& font) override
    {
        return {static_cast<float>(text.GetLength()), font.m_size};
    }
};

// The text every catalogue string resource gets in these tests: "r" and the id, so that a label, a
// description or a help line shows where it came from.
std::string ResText(UINT id) { return "r" + std::to_string(id); }

std::vector<std::string> ResTexts(const std::vector<UINT>& ids)
{
    std::vector<std::string> texts;
    for (UINT id : ids)
        texts.push_back(ResText(id));
    return texts;
}

std::vector<int> Kinds(const CInstSymbol* d)
{
    std::vector<int> kinds;
    for (int i = 0; i < d->GetPrimitiveCount(); ++i)
        kinds.push_back(d->GetPrimitive(i)->GetKind());
    return kinds;
}

std::vector<CCatalogueRow> AllRows()
{
    std::vector<CCatalogueRow> rows;
    for (const CCatalogueRange& range : GetCatalogueRanges())
        for (CCatalogueRow& row : ReadCatalogueRows(range.rows))
            rows.push_back(std::move(row));
    return rows;
}

class CatalogueTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        for (UINT id = 11100; id <= 11121; ++id)
            RegisterStringResource(id, ResText(id).c_str());
        for (UINT id = 20000; id <= 26500; ++id)
            RegisterStringResource(id, ResText(id).c_str());
    }

    void SetUp() override { m_savedMode = GetRunMode(); }
    void TearDown() override
    {
        SetRunMode(m_savedMode);
        SetSymbolMeasurerFactory(nullptr);
    }

    // A table of its own, built in mode with the fixed-width measurer.
    static std::unique_ptr<CInstSymbolTable> Build(int mode)
    {
        SetRunMode(mode);
        SetSymbolMeasurerFactory([] { return std::make_unique<FixedWidthMeasurer>(); });
        auto pTable = std::make_unique<CInstSymbolTable>();
        BuildSymbolTable(*pTable);
        return pTable;
    }

private:
    int m_savedMode = kRunModeUnset;
};

TEST_F(CatalogueTest, EachRangeHoldsItsRowCount)
{
    struct RangeCase {
        int first, last, count;
    };
    const RangeCase ranges[] = {
        {1, 190, 68}, {191, 295, 69}, {318, 418, 65}, {419, 500, 52}, {501, 599, 65}, {600, 805, 81},
        // Between and after the ranges nothing has a descriptor.
        {296, 317, 0}, {806, 899, 0},
    };
    auto pTable = Build(kRunModeEditor);
    int total = 0;
    for (const RangeCase& r : ranges) {
        int count = 0;
        for (int id = r.first; id <= r.last; ++id)
            count += pTable->Get(id) != nullptr;
        EXPECT_EQ(count, r.count) << r.first << " to " << r.last;
        total += count;
    }
    EXPECT_EQ(total, 400);
    ASSERT_EQ(GetCatalogueRanges().size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        const CCatalogueRange& range = GetCatalogueRanges()[i];
        EXPECT_EQ(range.firstId, ranges[i].first);
        EXPECT_EQ(ReadCatalogueRows(range.rows).size(), static_cast<size_t>(ranges[i].count));
    }
}

TEST_F(CatalogueTest, ProcessTableAnswersByTypeId)
{
    SetRunMode(kRunModeEditor);
    BuildSymbolTable(GetInstSymbolTable());
    for (int id : {-1, 0, 2, 14, 191, 300, 322, 1200})
        EXPECT_EQ(GetInstSymbol(id), nullptr) << id;
    for (int id : {1, 138, 318, 805}) {
        ASSERT_NE(GetInstSymbol(id), nullptr) << id;
        EXPECT_EQ(GetInstSymbol(id)->GetTypeId(), id);
    }
}

// Every descriptor: typed entries, texts as the face shows them, pins on the laid-out face, help lines.
TEST_F(CatalogueTest, EveryEntryIsTypedLabelledAndOnItsFace)
{
    auto pTable = Build(kRunModeEditor);
    for (const CCatalogueRow& row : AllRows()) {
        SCOPED_TRACE(row.typeId);
        const CInstSymbol* d = pTable->Get(row.typeId);
        ASSERT_NE(d, nullptr);
        const RectF face = d->GetFaceRect();
        EXPECT_GT(face.Width, 0);
        EXPECT_GT(face.Height, 0);
        EXPECT_NE(d->GetFlags(), 0u);
        EXPECT_EQ(d->GetHelpLines().size(), row.helpIds.size());

        for (bool input : {true, false}) {
            SCOPED_TRACE(input ? "input" : "output");
            const int count = input ? d->GetInputCount() : d->GetOutputCount();
            ASSERT_EQ(static_cast<size_t>(count), (input ? row.inputs : row.outputs).size());
            std::vector<std::pair<int, std::string>> shownLabels;
            for (int i = 0; i < count; ++i) {
                const CSymbolConnector* e = input ? d->GetInput(i) : d->GetOutput(i);
                ASSERT_NE(e->GetSymbol(), nullptr);
                EXPECT_FALSE(GetConnectorTypeName(e->GetConnectorType()).IsEmpty());
                // A lone text is the description; a label never stands without one.
                if (!e->GetLabel().IsEmpty()) {
                    EXPECT_FALSE(e->GetDescription().IsEmpty());
                    shownLabels.emplace_back(static_cast<int>(e->GetPinY() - 3) / 2, e->GetLabel().str());
                }
                EXPECT_EQ(e->GetPinX(), input ? 0.0f : face.Width - 2);
                EXPECT_GE(e->GetPinY(), face.Y);
                EXPECT_LT(e->GetPinY(), face.Y + face.Height);
            }
            std::vector<std::pair<int, std::string>> labelPrimitives;
            for (const CGOStdPrimitiveLabel* p : d->GetLabelPrimitives(input))
                labelPrimitives.emplace_back(p->GetConnectorIndex(), p->GetText().str());
            EXPECT_EQ(labelPrimitives, shownLabels);
        }

        if (row.face == ECatalogueFace::Std) {
            ASSERT_GE(d->GetPrimitiveCount(), 2);
            EXPECT_EQ(d->GetPrimitive(0)->GetKind(), kKindStdPrimitiveBackground);
            EXPECT_TRUE(d->GetPrimitive(0)->GetRect().Equals(RectF(0, 0, face.Width - 2, face.Height)));
            EXPECT_EQ(d->GetPrimitive(1)->GetKind(), kKindStdPrimitiveTitle);
        } else if (row.face != ECatalogueFace::Custom || !row.primitives.empty()) {
            EXPECT_NE(d->FindBackgroundPrimitive(), nullptr);
        }
    }
}

struct SpotPin {
    int type;
    float x, y;
};

struct SpotRow {
    int id;
    const char* title;
    std::vector<SpotPin> inputs;
    std::vector<SpotPin> outputs;
    RectF face;
    DWORD flags;
    std::vector<UINT> help;
    std::vector<int> kinds;    // in the editor
    const char* faceText;      // of the text body; null where the face has none
};

// Std faces are sized by the fixed-width measurer: titles "r" + 5 digits measure 7 (9 with the badge),
// connector labels 7.75, and a row needs its input and output label plus 2, cut to whole units.
TEST_F(CatalogueTest, SpotRowsHaveTheirTypesPinsFacesAndFlags)
{
    constexpr int kBg = kKindStdPrimitiveBackground, kTitle = kKindStdPrimitiveTitle;
    constexpr int kIn = kKindStdPrimitiveInputLabel, kOut = kKindStdPrimitiveOutputLabel;
    const std::vector<SpotRow> rows = {
        {1, "r23005", {}, {}, RectF(-1, -2, 9, 4), 0x5, {11101}, {}, nullptr},
        {8, "Poly", {{kConnectorPoly, 0, 1}}, {{kConnectorMono, 4, 1}, {kConnectorString, 4, 3}}, RectF(-1, 0, 6, 4),
         0x3, {11114}, {kKindInlinePrimitiveBackground}, ""},
        {11, "Float", {{kConnectorFloat, 0, 1}}, {{kConnectorFloat, 12, 1}}, RectF(-1, -1, 14, 4), 0x3, {11117},
         {kKindEditPrimitiveBackground, kKindEditPrimitiveEditArea, kKindEditPrimitiveDragArea}, nullptr},
        {12, "r20050",
         {{kConnectorView, 0, 3}, {kConnectorFloat, 0, 5}, {kConnectorFloat, 0, 7}, {kConnectorTrigger, 0, 9}},
         {{kConnectorView, 9, 3}}, RectF(-1, 0, 11, 11), 0x1, {11108}, {kBg, kTitle, kIn, kIn, kIn}, nullptr},
        {15, "Add", {{kConnectorStream, 0, 1}, {kConnectorStream, 0, 3}}, {{kConnectorStream, 4, 2}},
         RectF(-1, 0, 6, 4), 0x1, {11103}, {kKindRoundPrimitiveBackground}, "Add"},
        {17, "r25806", {}, {{kConnectorTrigger, 7, 3}}, RectF(-1, 0, 9, 5), 0x3, {11115},
         {kBg, kTitle, kKindTriggerPrimitiveButton}, nullptr},
        {30, "r21242", {{kConnectorStream, 0, 1}}, {{kConnectorStream, 6, 1}}, RectF(-1, 0, 8, 2), 0x3, {11106},
         {kKindInlinePrimitiveBackground}, "r21242"},
        {154, "r20880", {}, {{kConnectorString, 22, 1}}, RectF(-1, 0, 24, 20), 0x1, {11117},
         {kKindEditPrimitiveBackground, kKindEditPrimitiveEditArea}, nullptr},
        {236, "r23646", {{kConnectorString, 0, 1}}, {{kConnectorString, 12, 1}}, RectF(-1, 0, 14, 16), 0x3, {11117},
         {kKindEditPrimitiveBackground, kKindEditPrimitiveEditArea}, nullptr},
        {250, "r24901", {{kConnectorRule, 0, 1}},
         {{kConnectorRule, 7, 1}, {kConnectorRule, 7, 3}, {kConnectorString, 7, 5}}, RectF(-1, 0, 9, 6), 0x8,
         {11112}, {kKindInlinePrimitiveBackground}, "Action"},
        {246, "r25060", {{kConnectorRule, 0, 1}}, {{kConnectorRule, 4, 1}, {kConnectorRule, 4, 3}},
         RectF(-1, 0, 6, 4), 0x8, {11112}, {kKindInlinePrimitiveBackground}, "|"},
        {248, "r25500", {{kConnectorRule, 0, 1}}, {{kConnectorRule, 4, 1}}, RectF(-1, 0, 6, 2), 0x8, {11112},
         {kKindRoundPrimitiveBackground}, "Star"},
        {318, "Less", {{kConnectorStream, 0, 1}, {kConnectorStream, 0, 3}}, {{kConnectorStreamBoolean, 4, 2}},
         RectF(-1, 0, 6, 4), 0x3, {11116}, {kKindRoundPrimitiveBackground}, "<"},
        // Width 5 and height 4 written before the layout: the face keeps the height 6 that this gives.
        {403, "r20920", {{kConnectorColour, 0, 3}}, {{kConnectorColour, 7, 3}}, RectF(-1, 0, 9, 6), 0x1, {11108},
         {kBg, kTitle}, nullptr},
        {405, "r20627", {}, {}, RectF(-1, 0, 9, 4), 0xA, {11101}, {kBg, kTitle}, nullptr},
        {406, "Boolean", {{kConnectorBoolean, 0, 1}}, {{kConnectorBoolean, 8, 1}}, RectF(-1, -1, 10, 4), 0x3, {11117},
         {kKindEditPrimitiveBackground, kKindEditPrimitiveEditArea}, nullptr},
        {438, "S2SA", {{kConnectorString, 0, 1}}, {{kConnectorStringArray, 4, 1}}, RectF(-1, 0, 6, 2), 0x1,
         {11114, 11104, 11113}, {kKindInlinePrimitiveBackground}, ""},
        {477, "r23807", {}, {{kConnectorBoolean, 7, 1}}, RectF(-1, 0, 9, 2), 0x12, {11108},
         {kKindInOutPrimitiveBackground}, "r23807"},
        {544, "r25615", {{kConnectorInt, 0, 7}},
         {{kConnectorString, 17, 3}, {kConnectorString, 17, 5}, {kConnectorString, 17, 7}}, RectF(-1, 0, 19, 9), 0x1,
         {11109}, {kBg, kTitle, kIn, kOut, kOut, kOut}, nullptr},
        // The badge of title flag 0 makes the title 9 wide; the rows still need more.
        {595, "r22354",
         {{kConnectorBitmap, 0, 3}, {kConnectorInt, 0, 5}, {kConnectorInt, 0, 7}, {kConnectorFloat, 0, 9},
          {kConnectorFloat, 0, 11}},
         {{kConnectorBitmap, 17, 3}}, RectF(-1, 0, 19, 13), 0x8, {11107}, {kBg, kTitle, kIn, kIn, kIn, kIn, kIn, kOut},
         nullptr},
        {677, "Or", {{kConnectorTemplate, 0, 1}, {kConnectorTemplate, 0, 3}}, {{kConnectorTemplate, 4, 2}},
         RectF(-1, 0, 6, 4), 0x1, {11103, 11116}, {kKindRoundPrimitiveBackground}, "BitOr"},
        {805, "Track", {{kConnectorMidi, 0, 1}}, {{kConnectorMidi, 8, 1}}, RectF(-1, 0, 10, 2), 0x5, {11102},
         {kKindInOutPrimitiveBackground}, "Track"},
    };
    auto pTable = Build(kRunModeEditor);
    for (const SpotRow& want : rows) {
        SCOPED_TRACE(want.id);
        const CInstSymbol* d = pTable->Get(want.id);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetTitle().str(), want.title);
        EXPECT_TRUE(d->GetFaceRect().Equals(want.face))
            << d->GetFaceRect().X << ", " << d->GetFaceRect().Y << ", " << d->GetFaceRect().Width << ", "
            << d->GetFaceRect().Height;
        EXPECT_EQ(d->GetFlags(), want.flags);
        std::vector<std::string> help;
        for (const CString& line : d->GetHelpLines())
            help.push_back(line.str());
        EXPECT_EQ(help, ResTexts(want.help));
        EXPECT_EQ(Kinds(d), want.kinds);
        for (bool input : {true, false}) {
            const std::vector<SpotPin>& pins = input ? want.inputs : want.outputs;
            ASSERT_EQ(input ? d->GetInputCount() : d->GetOutputCount(), static_cast<int>(pins.size()));
            for (size_t i = 0; i < pins.size(); ++i) {
                const CSymbolConnector* e = input ? d->GetInput(static_cast<int>(i)) : d->GetOutput(static_cast<int>(i));
                EXPECT_EQ(e->GetConnectorType(), pins[i].type) << (input ? "input " : "output ") << i;
                EXPECT_EQ(e->GetPinX(), pins[i].x) << (input ? "input " : "output ") << i;
                EXPECT_EQ(e->GetPinY(), pins[i].y) << (input ? "input " : "output ") << i;
            }
        }
        if (want.faceText) {
            auto* pBody = dynamic_cast<const CGOTextPrimitiveBackground*>(d->FindBackgroundPrimitive());
            ASSERT_NE(pBody, nullptr);
            EXPECT_EQ(pBody->GetText().str(), want.faceText);
        }
    }
}

TEST_F(CatalogueTest, ConnectorsSitOnTheirListedRows)
{
    struct RowsCase {
        int id;
        bool inputs;
        std::vector<int> rows;
    };
    const RowsCase cases[] = {
        {544, true, {3}},
        {564, false, {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}},
        {645, true, {1, 2, 10, 11, 12, 13, 14, 15, 16, 17}},
    };
    auto pTable = Build(kRunModeVst3);
    for (const RowsCase& c : cases) {
        SCOPED_TRACE(c.id);
        const CInstSymbol* d = pTable->Get(c.id);
        ASSERT_NE(d, nullptr);
        std::vector<int> rows;
        for (int i = 0; i < (c.inputs ? d->GetInputCount() : d->GetOutputCount()); ++i)
            rows.push_back(static_cast<int>((c.inputs ? d->GetInput(i) : d->GetOutput(i))->GetPinY() - 1) / 2);
        EXPECT_EQ(rows, c.rows);
    }
}

TEST_F(CatalogueTest, ConnectorTextsComeFromTheirResources)
{
    struct TextCase {
        int id;
        bool input;
        int index;
        UINT label;         // 0: no label
        UINT description;   // 0: no description
    };
    const TextCase cases[] = {
        {12, true, 0, 0, 0},             // a bare type
        {12, true, 1, 20051, 20052},
        {16, true, 0, 0, 23359},         // a lone text names the connector
        {249, true, 0, 0, 23806},        // set after the face is made
        {249, false, 0, 0, 0},
        {365, true, 1, 23034, 23039},
        {541, true, 0, 0, 23050},
        {663, false, 0, 0, 0},
        {688, false, 0, 22139, 21661},
    };
    auto pTable = Build(kRunModeEditor);
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.id);
        const CInstSymbol* d = pTable->Get(c.id);
        ASSERT_NE(d, nullptr);
        const CSymbolConnector* e = c.input ? d->GetInput(c.index) : d->GetOutput(c.index);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->GetLabel().str(), c.label ? ResText(c.label) : "");
        EXPECT_EQ(e->GetDescription().str(), c.description ? ResText(c.description) : "");
    }
}

TEST_F(CatalogueTest, GroupLabelsPrecedeTheirFirstRowAndSpanTheirRows)
{
    struct GroupCase {
        int id;
        int kind;
        int firstIndex, count;
        std::string caption;
        float x, width;
    };
    // 584: output labels 7.75 wide under "DotN" (5.5) on a face of W 17; 607: input labels under "r2603N" (7.5).
    const GroupCase cases[] = {
        {584, kKindStdPrimitiveOutputGroupLabel, 1, 3, "Dot1", 3.75f, 13.25f},
        {584, kKindStdPrimitiveOutputGroupLabel, 4, 3, "Dot2", 3.75f, 13.25f},
        {584, kKindStdPrimitiveOutputGroupLabel, 7, 3, "Dot3", 3.75f, 13.25f},
        {584, kKindStdPrimitiveOutputGroupLabel, 10, 3, "Dot4", 3.75f, 13.25f},
        {607, kKindStdPrimitiveInputGroupLabel, 4, 1, "r26033", 0, 15.25f},
        {607, kKindStdPrimitiveInputGroupLabel, 5, 4, "r26034", 0, 15.25f},
    };
    auto pTable = Build(kRunModeEditor);
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.caption);
        const CInstSymbol* d = pTable->Get(c.id);
        ASSERT_NE(d, nullptr);
        int found = -1;
        for (int i = 0; i < d->GetPrimitiveCount(); ++i) {
            auto* p = dynamic_cast<const CGOStdPrimitiveGroupLabel*>(d->GetPrimitive(i));
            if (p && p->GetCaption().str() == c.caption)
                found = i;
        }
        ASSERT_GE(found, 0);
        auto* pGroup = static_cast<const CGOStdPrimitiveGroupLabel*>(d->GetPrimitive(found));
        EXPECT_EQ(pGroup->GetKind(), c.kind);
        EXPECT_EQ(pGroup->GetFirstIndex(), c.firstIndex);
        EXPECT_EQ(pGroup->GetCount(), c.count);
        EXPECT_EQ(pGroup->GetRect().X, c.x);
        EXPECT_EQ(pGroup->GetRect().Width, c.width);
        auto* pNext = dynamic_cast<const CGOStdPrimitiveLabel*>(d->GetPrimitive(found + 1));
        ASSERT_NE(pNext, nullptr);
        EXPECT_EQ(pNext->GetConnectorIndex(), c.firstIndex);
    }
}

// Outside the editor the faces are not made or laid out, but what connectors need is all there.
TEST_F(CatalogueTest, RuntimeDescriptorsKeepTypesPinsFacesAndFlags)
{
    auto pEditor = Build(kRunModeEditor);
    auto pRuntime = Build(kRunModeVst3);
    for (const CCatalogueRow& row : AllRows()) {
        SCOPED_TRACE(row.typeId);
        const CInstSymbol* e = pEditor->Get(row.typeId);
        const CInstSymbol* r = pRuntime->Get(row.typeId);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->GetFlags(), e->GetFlags());
        const bool isStd = row.face == ECatalogueFace::Std;
        RectF face = e->GetFaceRect();
        if (isStd)
            face = row.sizeBeforeLayout ? RectF(-1, 0, row.sizeBeforeLayoutValue.Width, row.sizeBeforeLayoutValue.Height)
                                        : RectF(-1, 0, 0, 2);
        EXPECT_TRUE(r->GetFaceRect().Equals(face));
        for (bool input : {true, false}) {
            const int count = input ? r->GetInputCount() : r->GetOutputCount();
            ASSERT_EQ(count, input ? e->GetInputCount() : e->GetOutputCount());
            for (int i = 0; i < count; ++i) {
                const CSymbolConnector* pe = input ? e->GetInput(i) : e->GetOutput(i);
                const CSymbolConnector* pr = input ? r->GetInput(i) : r->GetOutput(i);
                EXPECT_EQ(pr->GetConnectorType(), pe->GetConnectorType());
                EXPECT_EQ(pr->GetPinY(), pe->GetPinY());
                // A std face's outputs stay where the unsized face put them.
                EXPECT_EQ(pr->GetPinX(), input ? 0.0f : (isStd ? -2.0f : pe->GetPinX()));
            }
        }
        std::vector<int> ownKinds;
        for (const CCataloguePrimitive& p : row.primitives)
            ownKinds.push_back(p.kind);
        EXPECT_EQ(Kinds(r), ownKinds);
    }
}

TEST_F(CatalogueTest, MalformedRowsAreRefusedWithTheirId)
{
    struct BadRow {
        const char* text;
        const char* message;
    };
    const BadRow rows[] = {
        {"12 | std | res 1 | Wire (res 1 / 2) | - | flags 1", "Catalogue row 12, inputs: unknown connector type \"Wire\""},
        {"12 | std | res 1 | - | -", "Catalogue row 12, row: expected 6 columns, found 5"},
        {"1300 | std | res 1 | - | - | flags 1", "id: number out of range 1 to 1199"},
        {"12 | oval | res 1 | - | - | flags 1", "Catalogue row 12, face: unknown face"},
        {"15 | round 6 x 4, style 1, \"Add\" | \"Add\" | Stream | Stream | flags 1", "a round face is 6 x 4"},
        {"15 | inline 7 x 2, \"x\" | \"x\" | Stream (res 5) | Stream | flags 1", "have no texts"},
        {"11 | edit 14 x 4 | \"B\" | Boolean | Boolean | flags 1", "10 x 4 for Boolean"},
        {"22 | custom 24 x 20 | res 1 | - | String | flags 1", "needs \"at y\""},
        {"22 | std | res 1 | - | String at y 1 | flags 1", "only custom faces place pins"},
        {"22 | custom 6 x 2: CGOFancy ((0, 0, 1, 1)) | res 1 | - | - | flags 1", "unknown primitive class"},
        {"22 | custom 6 x 2: CGOTriggerPrimitiveButton (2, (0, 0, 1, 1)) | res 1 | - | - | flags 1", "wrong arguments"},
        {"5 | std | res 1 | Int; Int | - | inputs on rows 1", "the row list does not match"},
        {"5 | std | res 1 | Int; Int | - | inputs on rows 2, 1", "connector rows must rise"},
        {"5 | std | res 1 | Int | - | output group label \"G\" over rows 1 to 2", "on a row without connector"},
        {"5 | std | res 1 | Int | - | input 2 description then set to res 7", "renamed connector does not exist"},
        {"5 | std | \"open | - | - | flags 1", "expected 6 columns"},
        {"5 | std | res 1 | - | - | colour 3", "unknown note"},
        {"5 | std | res 1 | - | - | name res 7", "expected \"/\""},
        {"5 | in/out 9 x 2, style 0 | \"In\" | - | - | flags 1", "at most one input and one output"},
    };
    for (const BadRow& bad : rows) {
        SCOPED_TRACE(bad.text);
        try {
            ReadCatalogueRow(bad.text);
            ADD_FAILURE() << "read";
        } catch (const CInstLoadError& e) {
            EXPECT_NE(std::string(e.what()).find(bad.message), std::string::npos) << e.what();
        }
    }
}

TEST_F(CatalogueTest, BuildRefusesBadTextsBeforeMakingAnything)
{
    struct BadText {
        const char* rows;
        const char* message;
    };
    const BadText texts[] = {
        {"5 | std | res 1 | - | - | flags 1\n4 | std | res 1 | - | - | flags 1", "Catalogue row 4: ids must rise"},
        {"5 | std | res 1 | - | - | flags 1\n12 | std | res 1 | - | - | flags 1", "Catalogue row 12: outside the ids"},
        {"5 | std | res 1 | - | - | flags 1\n\n6 | std | res 1 | Float | - | flag 1", "Catalogue row 6, notes"},
    };
    SetRunMode(kRunModeEditor);
    FixedWidthMeasurer measure;
    for (const BadText& bad : texts) {
        SCOPED_TRACE(bad.rows);
        CInstSymbolTable table;
        try {
            BuildCatalogueRows(table, &measure, bad.rows, 1, 10);
            ADD_FAILURE() << "built";
        } catch (const CInstLoadError& e) {
            EXPECT_NE(std::string(e.what()).find(bad.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(table.Get(5), nullptr);
    }
}

} // namespace

// A plug-in unloaded and loaded again in one process clears the table at shut-down and needs it back.
TEST(CatalogueTableTest, ClearedTableIsBuiltAgainOnTheNextLookup)
{
    ASSERT_NE(GetInstSymbol(12), nullptr);
    ClearInstSymbolTable();
    CInstSymbol* pAgain = GetInstSymbol(12);
    ASSERT_NE(pAgain, nullptr);
    EXPECT_EQ(12, pAgain->GetTypeId());
}
