#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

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

// Every character is one grid unit wide unless the test names the text's width; heights are the font size.
class FixedWidthMeasurer : public ITextMeasurer {
public:
    std::map<std::string, float> widths;
    std::vector<std::pair<std::string, int>> asked;   // text and style font, in call order

    SizeF MeasureString(const CString& text, const CFaceFont& font) override
    {
        asked.emplace_back(text.str(), font.m_styleFont);
        auto it = widths.find(text.str());
        return {it != widths.end() ? it->second : static_cast<float>(text.GetLength()), font.m_size};
    }
};

class SymbolLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedMode = GetRunMode();
        SetRunMode(kRunModeEditor);
    }
    void TearDown() override
    {
        SetRunMode(m_savedMode);
        SetSymbolMeasurerFactory(nullptr);
    }

    FixedWidthMeasurer m_measure;

private:
    int m_savedMode = kRunModeUnset;
};

struct RectCase {
    int index;   // primitive index
    RectF rect;
};

struct LayoutCase {
    const char* label;
    std::map<std::string, float> widths;
    std::function<void(CInstSymbol&)> build;
    RectF face;
    std::vector<RectCase> rects;
};

// Measured widths: title text + 1 (+ 3 without the 64-bit flag), label + 1.75, group label + 1.5.
TEST_F(SymbolLayoutTest, StandardFacesAreSizedFromTheirTexts)
{
    const LayoutCase cases[] = {
        {"title only, rounded up", {{"Title", 5.2f}},
         [](CInstSymbol& d) { d.SetTitle("Title", true); },
         RectF(-1, 0, 9, 4),
         {{0, RectF(0, 0, 7, 4)}, {1, RectF(0, 0, 7, 1.5f)}}},
        {"title of a 32-bit-only type asks for the badge", {},
         [](CInstSymbol& d) { d.SetTitle("Abc", false); },
         RectF(-1, 0, 8, 4), {}},
        {"two input rows", {},
         [](CInstSymbol& d) {
             d.SetTitle("T", true);
             d.AddLabelledInput(1, kConnectorFloat, "", "", 0);
             d.AddLabelledInput(2, kConnectorFloat, "", "", 0);
             d.AddLabelledOutput(1, kConnectorFloat, "", "", 0);
         },
         RectF(-1, 0, 4, 7), {{0, RectF(0, 0, 2, 7)}}},
        {"row of input and output labels", {{"in", 4.25f}, {"out", 5.25f}},
         [](CInstSymbol& d) {
             d.SetTitle("T", true);
             d.AddLabelledInput(1, kConnectorFloat, "in", "In", 0);
             d.AddLabelledOutput(1, kConnectorFloat, "out", "Out", 0);
         },
         // 6 + 7 + 2 = 15; labels keep width 0, so the output label sits at x = W.
         RectF(-1, 0, 17, 5), {{2, RectF(0, 2.2f, 0, 1.6f)}, {3, RectF(15, 2.2f, 0, 1.6f)}}},
        {"middle width doubles the wider side", {{"in", 2.25f}, {"out", 3.25f}},
         [](CInstSymbol& d) {
             d.SetTitle("T", true);
             d.AddLabelledInput(1, kConnectorFloat, "in", "In", 3);
             d.AddLabelledOutput(1, kConnectorFloat, "out", "Out", 0);
         },
         // input 4, output 5, middle 3: 2 x 5 + 3 + 2 = 15.
         RectF(-1, 0, 17, 5), {}},
        {"row need is cut, not rounded up", {{"in", 6.85f}},
         [](CInstSymbol& d) {
             d.SetTitle("T", true);
             d.AddLabelledInput(1, kConnectorFloat, "in", "In", 0);
         },
         // 8.6 + 2 = 10.6 gives 10.
         RectF(-1, 0, 12, 5), {}},
        {"output group label ends at the right edge", {{"grp", 2.5f}, {"Title", 11}},
         [](CInstSymbol& d) {
             d.SetTitle("Title", true);
             d.AddLabelledOutput(1, kConnectorInt, "", "", 0);
             d.AddLabelledOutput(2, kConnectorInt, "", "", 0);
             d.AddOutputGroupLabel(1, 2, "grp");
         },
         RectF(-1, 0, 14, 7), {{2, RectF(8, 2.2f, 4, 3.6f)}}},
        {"group labels add to every row they cover", {{"g", 2.5f}, {"a", 3.25f}},
         [](CInstSymbol& d) {
             d.SetTitle("T", true);
             d.AddInputGroupLabel(1, 2, "g");
             d.AddLabelledInput(1, kConnectorInt, "", "", 0);
             d.AddLabelledInput(2, kConnectorInt, "a", "A", 0);
         },
         // row 2: 4 + 5 + 2 = 11; the group takes its widest row, 9.
         RectF(-1, 0, 13, 7), {{2, RectF(0, 2.2f, 9, 3.6f)}}},
        {"group label without text spans the face", {{"Title", 9}},
         [](CInstSymbol& d) {
             d.SetTitle("Title", true);
             d.AddLabelledInput(1, kConnectorInt, "", "", 0);
             d.AddOutputGroupLabel(1, 1, "");
             d.AddInputGroupLabel(1, 1, "");
         },
         RectF(-1, 0, 12, 5), {{2, RectF(0, 2.2f, 10, 1.6f)}, {3, RectF(0, 2.2f, 10, 1.6f)}}},
        {"labels on rows past the pins are skipped", {{"far", 30}},
         [](CInstSymbol& d) {
             d.SetTitle("T", true);
             d.AddLabelledInput(1, kConnectorInt, "", "", 0);
             d.AddInputGroupLabel(4, 2, "far");
         },
         RectF(-1, 0, 4, 5), {{2, RectF(0, 8.2f, 0, 3.6f)}}},
        {"a preset face size is where the layout starts", {},
         [](CInstSymbol& d) {
             d.SetTitle("T", true);
             d.AddLabelledInput(1, kConnectorInt, "", "", 0);
             d.SetFaceRect(RectF(-1, 0, 5, 4));
         },
         RectF(-1, 0, 7, 6), {{0, RectF(0, 0, 5, 6)}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.label);
        m_measure.widths = c.widths;
        CInstSymbol d(12);
        c.build(d);
        LayoutInstSymbol(&m_measure, &d);
        const RectF face = d.GetFaceRect();
        EXPECT_TRUE(face.Equals(c.face)) << face.X << " " << face.Y << " " << face.Width << " " << face.Height;
        for (int i = 0; i < d.GetOutputCount(); ++i)
            EXPECT_EQ(d.GetOutput(i)->GetPinX(), face.Width - 2) << i;
        for (const RectCase& r : c.rects) {
            ASSERT_LT(r.index, d.GetPrimitiveCount());
            const RectF got = d.GetPrimitive(r.index)->GetRect();
            EXPECT_TRUE(std::fabs(got.X - r.rect.X) < 1e-5f && std::fabs(got.Y - r.rect.Y) < 1e-5f &&
                        std::fabs(got.Width - r.rect.Width) < 1e-5f && std::fabs(got.Height - r.rect.Height) < 1e-5f)
                << "primitive " << r.index << ": " << got.X << " " << got.Y << " " << got.Width << " " << got.Height;
        }
    }
}

TEST_F(SymbolLayoutTest, EachTextIsMeasuredInItsOwnFont)
{
    CInstSymbol d(20);
    d.SetTitle("title", true);
    d.AddInputGroupLabel(1, 1, "group");
    d.AddLabelledInput(1, kConnectorInt, "label", "L", 0);
    LayoutInstSymbol(&m_measure, &d);
    std::map<std::string, int> fonts(m_measure.asked.begin(), m_measure.asked.end());
    EXPECT_EQ(fonts, (std::map<std::string, int>{{"title", 6}, {"group", 10}, {"label", 8}}));
}

TEST_F(SymbolLayoutTest, OnlyTheEditorWithAMeasurerLaysOut)
{
    for (int mode : {kRunModeExe, kRunModeVst2, kRunModeVst3, kRunModeUnset, kRunModeEditor}) {
        SCOPED_TRACE(mode);
        SetRunMode(mode);
        CInstSymbol d(12);
        d.SetTitle("Title", true);
        d.AddLabelledInput(1, kConnectorFloat, "", "", 0);
        d.AddLabelledOutput(1, kConnectorFloat, "", "", 0);
        if (mode == kRunModeEditor) {
            LayoutInstSymbol(nullptr, &d);
        } else {
            LayoutInstSymbol(&m_measure, &d);
            EXPECT_EQ(d.GetPrimitiveCount(), 0);
        }
        EXPECT_TRUE(d.GetFaceRect().Equals(RectF(-1, 0, 0, 2)));
        EXPECT_EQ(d.GetOutput(0)->GetPinX(), -2);
        EXPECT_EQ(d.GetInput(0)->GetPinY(), 3);
    }
}

TEST_F(SymbolLayoutTest, AFaceWithoutStandardPrimitivesIsRefusedUnchanged)
{
    const struct {
        const char* label;
        std::function<void(CInstSymbol&)> build;
    } cases[] = {
        {"no primitives", [](CInstSymbol&) {}},
        {"edit face", [](CInstSymbol& d) { d.MakeEditFace(kConnectorFloat, "Float"); }},
        {"custom face", [](CInstSymbol& d) {
             d.SetTitleText("Code");
             d.AddPrimitive(std::make_unique<CGOEditPrimitiveBackground>(2, RectF(0, -0.4f, 22, 18.8f)));
             d.AddPrimitive(std::make_unique<CGOEditPrimitiveEditArea>(2, RectF(1, 0, 20, 16)));
             d.SetFaceRect(RectF(-1, 0, 24, 20));
         }},
        {"title before background", [](CInstSymbol& d) {
             d.AddPrimitive(std::make_unique<CGOStdPrimitiveTitle>(RectF(0, 0, 9, 0), "T", 1));
             d.AddPrimitive(std::make_unique<CGOStdPrimitiveBackground>(RectF(0, 0, 9, 11)));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CInstSymbol d(33);
        c.build(d);
        const RectF before = d.GetFaceRect();
        try {
            LayoutInstSymbol(&m_measure, &d);
            ADD_FAILURE() << "no error";
        } catch (const CInstLoadError& e) {
            EXPECT_EQ(e.GetCode(), kInstErrorNotStandardFace);
        }
        EXPECT_TRUE(d.GetFaceRect().Equals(before));
    }
}

// The builders lay a block out when it ends, also when an error leaves it.
TEST_F(SymbolLayoutTest, LayoutAtTheEndOfABlockLetsThePassingErrorThrough)
{
    CInstSymbolTable table;
    std::string caught;
    try {
        CInstSymbol* p = CreateInstSymbol(table, 12);
        CInstSymbolLayoutGuard layout(&m_measure, p);
        p->SetTitle("Title", true);
        p->AddLabelledInput(1, kConnectorFloat, "", "", 0);
        p->AddLabelledInput(2, kConnectorFloat, "", "", 0);
        p->AddLabelledInput(3, 10, "", "", 0);
    } catch (const CInstLoadError& e) {
        caught = e.what();
    }
    EXPECT_EQ(caught, "Symbol 12: input symbol 10 not found");
    CInstSymbol* p = table.Get(12);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetInputCount(), 2);
    EXPECT_TRUE(p->GetFaceRect().Equals(RectF(-1, 0, 8, 7)));

    // A layout that fails while an error passes must not end the process; the first error arrives.
    caught.clear();
    try {
        CInstSymbol* q = CreateInstSymbol(table, 13);
        CInstSymbolLayoutGuard layout(&m_measure, q);
        q->AddInput(1, 26, "", "");
    } catch (const CInstLoadError& e) {
        caught = e.what();
    }
    EXPECT_EQ(caught, "Symbol 13: input symbol 26 not found");

    // Without an error passing, a layout fault is the block's error.
    int code = 0;
    try {
        CInstSymbol* q = CreateInstSymbol(table, 14);
        CInstSymbolLayoutGuard layout(&m_measure, q);
        q->MakeEditFace(kConnectorInt, "Int");
    } catch (const CInstLoadError& e) {
        code = e.GetCode();
    }
    EXPECT_EQ(code, kInstErrorNotStandardFace);
}

struct EntryCase {
    int type;
    unsigned labelId;         // 0: empty label
    unsigned descriptionId;   // 0: empty description
};

struct RowCase {
    int typeId;
    unsigned titleId;
    std::vector<EntryCase> inputs, outputs;
    DWORD flags;
    unsigned helpId;   // 0: none
};

// After a lone text becomes the description.
void ExpectEntry(const CSymbolConnector* e, const EntryCase& want, float pinY)
{
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetConnectorType(), want.type);
    const CString label = want.labelId ? LoadResString(want.labelId) : CString();
    const CString description = want.descriptionId ? LoadResString(want.descriptionId) : CString();
    if (description.IsEmpty()) {
        EXPECT_EQ(e->GetLabel().str(), "");
        EXPECT_EQ(e->GetDescription().str(), label.str());
    } else {
        EXPECT_EQ(e->GetLabel().str(), label.str());
        EXPECT_EQ(e->GetDescription().str(), description.str());
    }
    EXPECT_EQ(e->GetPinY(), pinY);
}

TEST_F(SymbolLayoutTest, BuildMakesThePanelAndGoalRowsInEveryMode)
{
    const RowCase rows[] = {
        {1072, 22369, {{kConnectorTrigger, 22372, 22373}},
         {{kConnectorInt, 22374, 22375}, {kConnectorInt, 22376, 22377}, {kConnectorString, 22378, 22379}}, 0x2, 11101},
        {1191, 23358,
         {{kConnectorView, 23359, 0}, {kConnectorBoolean, 23367, 23368}, {kConnectorBoolean, 23365, 23366}},
         {{kConnectorView, 0, 0}}, 0x2, 0},
        {1192, 24820, {{kConnectorView, 24821, 0}, {kConnectorBoolean, 24826, 24827}}, {{kConnectorView, 0, 0}}, 0x2, 0},
    };
    SetSymbolMeasurerFactory([] { return std::make_unique<FixedWidthMeasurer>(); });
    for (int mode : {kRunModeEditor, kRunModeVst3}) {
        SCOPED_TRACE(mode);
        SetRunMode(mode);
        CInstSymbolTable table;
        CreateInstSymbol(table, 1019);   // a build starts from an empty table (1019 never has one)
        BuildSymbolTable(table);
        EXPECT_EQ(table.Get(1019), nullptr);
        for (const RowCase& row : rows) {
            SCOPED_TRACE(row.typeId);
            const CInstSymbol* d = table.Get(row.typeId);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->GetTitle().str(), LoadResString(row.titleId).str());
            EXPECT_EQ(d->GetFlags(), row.flags);
            const bool hasHelp = row.helpId && !LoadResString(row.helpId).IsEmpty();
            EXPECT_EQ(d->GetHelpLines().size(), hasHelp ? 1u : 0u);
            ASSERT_EQ(d->GetInputCount(), static_cast<int>(row.inputs.size()));
            ASSERT_EQ(d->GetOutputCount(), static_cast<int>(row.outputs.size()));
            for (size_t i = 0; i < row.inputs.size(); ++i)
                ExpectEntry(d->GetInput(static_cast<int>(i)), row.inputs[i], 2.0f * static_cast<float>(i) + 3);
            for (size_t i = 0; i < row.outputs.size(); ++i)
                ExpectEntry(d->GetOutput(static_cast<int>(i)), row.outputs[i], 2.0f * static_cast<float>(i) + 3);

            const float rowsBottom = 2.0f * static_cast<float>(std::max(row.inputs.size(), row.outputs.size())) + 1;
            const RectF face = d->GetFaceRect();
            if (mode == kRunModeEditor) {
                // Laid out: the face ends below the last pin and is at least as wide as the title needs.
                EXPECT_EQ(face.Height, rowsBottom + 2);
                EXPECT_GE(face.Width - 2, std::ceil(static_cast<float>(d->GetTitle().GetLength()) + 1));
                EXPECT_EQ(d->GetOutput(0)->GetPinX(), face.Width - 2);
                EXPECT_EQ(d->GetPrimitive(0)->GetKind(), kKindStdPrimitiveBackground);
                EXPECT_EQ(d->GetPrimitive(1)->GetKind(), kKindStdPrimitiveTitle);
            } else {
                EXPECT_TRUE(face.Equals(RectF(-1, 0, 0, 2)));
                EXPECT_EQ(d->GetPrimitiveCount(), 0);
                EXPECT_EQ(d->GetOutput(0)->GetPinX(), -2);
            }
        }
    }
}

} // namespace
