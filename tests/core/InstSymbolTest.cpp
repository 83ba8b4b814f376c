#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/ConnectorTypes.h"
#include "core/InstErrors.h"
#include "core/InstSymbol.h"
#include "core/SymbolTable.h"
#include "editor/support/FacePrimitives.h"
#include "platform/win32/Resources.h"
#include "plugin/RunMode.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

const StringResourceEntry kTexts[] = {
    {64001, "Gate"},
    {64002, "Opens the gate"},
};
const ResourceRegistrar g_texts(kTexts);

// The run mode is process-wide: every test leaves it as it found it.
class InstSymbolTest : public ::testing::Test {
protected:
    void SetUp() override { m_savedMode = GetRunMode(); }
    void TearDown() override { SetRunMode(m_savedMode); }

private:
    int m_savedMode = kRunModeUnset;
};

std::string Text(const CString& s) { return s.str(); }

// What an error must leave untouched.
struct Snapshot {
    RectF face;
    std::string title;
    int inputs, outputs, primitives;

    explicit Snapshot(const CInstSymbol& d)
        : face(d.GetFaceRect()), title(Text(d.GetTitle())), inputs(d.GetInputCount()),
          outputs(d.GetOutputCount()), primitives(d.GetPrimitiveCount())
    {
    }
    void ExpectSame(const CInstSymbol& d) const
    {
        EXPECT_TRUE(face.Equals(d.GetFaceRect()));
        EXPECT_EQ(title, Text(d.GetTitle()));
        EXPECT_EQ(inputs, d.GetInputCount());
        EXPECT_EQ(outputs, d.GetOutputCount());
        EXPECT_EQ(primitives, d.GetPrimitiveCount());
    }
};

std::string ErrorText(const std::function<void()>& op)
{
    try {
        op();
    } catch (const CInstLoadError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST_F(InstSymbolTest, CreateAcceptsOnlyIdsInsideTheTable)
{
    CInstSymbolTable table;
    for (int id : {0, 1, 1072, 1199}) {
        SCOPED_TRACE(id);
        CInstSymbol* p = CreateInstSymbol(table, id);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetTypeId(), id);
        EXPECT_EQ(table.Get(id), p);
    }
    for (int id : {1200, 40000, -1, -5000}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(ErrorText([&] { CreateInstSymbol(table, id); }), "Symbols array is too small");
        EXPECT_EQ(table.Get(id), nullptr);
    }
    EXPECT_NE(table.Get(1199), nullptr);
    table.Clear();
    EXPECT_EQ(table.Get(1199), nullptr);
}

TEST_F(InstSymbolTest, LookupOutsideOneTo1199GivesNull)
{
    for (int id : {0, -1, 1200, 65536})
        EXPECT_EQ(GetInstSymbol(id), nullptr) << id;
    EXPECT_NE(GetInstSymbol(1072), nullptr);
}

TEST_F(InstSymbolTest, ConnectorTypeWithoutSymbolIsRefusedAndChangesNothing)
{
    SetRunMode(kRunModeEditor);
    struct Case {
        const char* label;
        std::function<void(CInstSymbol&)> op;
        const char* text;
    };
    const Case cases[] = {
        {"input, retired type", [](CInstSymbol& d) { d.AddInput(3, 10, "a", "b"); },
         "Symbol 12: input symbol 10 not found"},
        {"output, empty slot", [](CInstSymbol& d) { d.AddOutput(3, 40, "a", "b"); },
         "Symbol 12: output symbol 40 not found"},
        {"input past the table", [](CInstSymbol& d) { d.AddInput(3, 53, "", ""); },
         "Symbol 12: input symbol 53 not found"},
        {"output, negative", [](CInstSymbol& d) { d.AddOutput(3, -1, "", ""); },
         "Symbol 12: output symbol -1 not found"},
        {"labelled input makes no label", [](CInstSymbol& d) { d.AddLabelledInput(2, 11, "In", "Input", 0); },
         "Symbol 12: input symbol 11 not found"},
        {"labelled output makes no label", [](CInstSymbol& d) { d.AddLabelledOutput(2, 22, "Out", "Output", 0); },
         "Symbol 12: output symbol 22 not found"},
        {"resource input", [](CInstSymbol& d) { d.AddInputRes(1, 19, 64001, 64002, 0); },
         "Symbol 12: input symbol 19 not found"},
        {"edit face", [](CInstSymbol& d) { d.MakeEditFace(26, "Edit"); }, "Symbol 12: input symbol 26 not found"},
        {"in/out face, bad output", [](CInstSymbol& d) { d.MakeInOutFace(2, 10, 0, "Link", 6); },
         "Symbol 12: output symbol 10 not found"},
        {"output face", [](CInstSymbol& d) { d.MakeOutputFace(11, 0, "Out", 6); },
         "Symbol 12: output symbol 11 not found"},
        {"inline 1 in 2 out, second output bad", [](CInstSymbol& d) { d.MakeInlineFace1In2Out(5, 6, 40, "t", "", 6); },
         "Symbol 12: output symbol 40 not found"},
        {"round face, second input bad", [](CInstSymbol& d) { d.MakeRoundFace2In1Out(39, 19, 39, 1, "Add", "Add"); },
         "Symbol 12: input symbol 19 not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CInstSymbol d(12);
        d.SetTitle("Title", true);
        d.AddLabelledInput(1, kConnectorFloat, "x", "X value", 0);
        const Snapshot before(d);
        EXPECT_EQ(ErrorText([&] { c.op(d); }), c.text);
        before.ExpectSame(d);
    }
}

TEST_F(InstSymbolTest, PinsFollowTheFaceWidthAtTheTimeOfTheCall)
{
    CInstSymbol d(22);
    d.AddInput(7, kConnectorString, "", "");
    d.AddOutput(1, kConnectorString, "", "");
    d.SetFaceRect(RectF(-1, 0, 24, 20));
    d.AddOutput(1, kConnectorString, "", "");
    EXPECT_EQ(d.GetInput(0)->GetPinX(), 0);
    EXPECT_EQ(d.GetInput(0)->GetPinY(), 7);
    EXPECT_EQ(d.GetOutput(0)->GetPinX(), -2);
    EXPECT_EQ(d.GetOutput(1)->GetPinX(), 22);
    EXPECT_EQ(d.GetOutput(1)->GetConnectorType(), kConnectorString);
    EXPECT_EQ(d.GetOutput(2), nullptr);
    EXPECT_EQ(d.GetInput(-1), nullptr);
}

TEST_F(InstSymbolTest, PinOffsetsAreCutTowardZero)
{
    const struct {
        float pin;
        SHORT offset;
    } cases[] = {{0, 0}, {3, 3}, {2.9f, 2}, {-1.5f, -1}, {-0.4f, 0}, {22.99f, 22}};
    for (const auto& c : cases) {
        CSymbolConnector entry(GetConnectorSymbol(kConnectorFloat), "", "", c.pin, c.pin);
        EXPECT_EQ(entry.GetPinOffsetX(), c.offset) << c.pin;
        EXPECT_EQ(entry.GetPinOffsetY(), c.offset) << c.pin;
    }
}

TEST_F(InstSymbolTest, LabelledConnectorsSplitTheirTexts)
{
    SetRunMode(kRunModeEditor);
    struct Case {
        const char* label;
        const char* description;
        const char* entryLabel;
        const char* entryDescription;
        bool makesLabel;
    };
    const Case cases[] = {
        {"Gate", "", "", "Gate", false},
        {"Gate", "Opens the gate", "Gate", "Opens the gate", true},
        {"", "Opens the gate", "", "Opens the gate", false},
        {"", "", "", "", false},
    };
    for (bool input : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(input ? "input " : "output ") + c.label + "/" + c.description);
            CInstSymbol d(30);
            d.SetTitle("T", true);
            if (input)
                d.AddLabelledInput(3, kConnectorBoolean, c.label, c.description, 1.5f);
            else
                d.AddLabelledOutput(3, kConnectorBoolean, c.label, c.description, 1.5f);
            const CSymbolConnector* e = input ? d.GetInput(0) : d.GetOutput(0);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(Text(e->GetLabel()), c.entryLabel);
            EXPECT_EQ(Text(e->GetDescription()), c.entryDescription);
            EXPECT_EQ(e->GetPinY(), 7);
            ASSERT_EQ(d.GetPrimitiveCount(), c.makesLabel ? 3 : 2);
            if (!c.makesLabel)
                continue;
            auto* pLabel = static_cast<CGOStdPrimitiveLabel*>(d.GetPrimitive(2));
            EXPECT_EQ(pLabel->GetKind(), input ? kKindStdPrimitiveInputLabel : kKindStdPrimitiveOutputLabel);
            EXPECT_EQ(pLabel->GetConnectorIndex(), 2);
            EXPECT_EQ(Text(pLabel->GetText()), c.label);
            EXPECT_EQ(pLabel->GetExtraWidth(), 1.5f);
            EXPECT_TRUE(pLabel->GetRect().Equals(RectF(0, 6.2f, 0, 1.6f)));
        }
    }
}

TEST_F(InstSymbolTest, ResourceFormsLoadBothTexts)
{
    CInstSymbol d(40);
    d.SetTitleFromResource(64001, true);
    d.AddInputRes(1, kConnectorTrigger, 64001, 64002, 0);
    d.AddOutputRes(1, kConnectorTrigger, 64002, 0, 0);
    d.AddInputRes(2, kConnectorTrigger, 0, 64999, 0);
    EXPECT_EQ(Text(d.GetTitle()), "Gate");
    EXPECT_EQ(Text(d.GetInput(0)->GetLabel()), "Gate");
    EXPECT_EQ(Text(d.GetInput(0)->GetDescription()), "Opens the gate");
    EXPECT_EQ(Text(d.GetOutput(0)->GetLabel()), "");
    EXPECT_EQ(Text(d.GetOutput(0)->GetDescription()), "Opens the gate");
    EXPECT_EQ(Text(d.GetInput(1)->GetDescription()), "");
    d.SetTitleFromResource(0, true);
    EXPECT_EQ(Text(d.GetTitle()), "");
}

// Faces belong to the editor; every other mode keeps titles, rectangles, connectors and flags.
TEST_F(InstSymbolTest, OnlyTheEditorMakesPrimitives)
{
    for (int mode : {kRunModeEditor, kRunModeExe, kRunModeVst2, kRunModeVst3, kRunModeUnset}) {
        SCOPED_TRACE(mode);
        SetRunMode(mode);
        const bool editor = mode == kRunModeEditor;

        CInstSymbol std(17);
        std.SetTitle("Button", true);
        std.AddLabelledInput(1, kConnectorTrigger, "a", "b", 0);
        std.AddInputGroupLabel(1, 1, "grp");
        std.AddOutputGroupLabel(1, 1, "grp");
        std.AddPrimitive(std::make_unique<CGOTriggerPrimitiveButton>(RectF(1, 2, 2, 2)));
        EXPECT_TRUE(std.GetFaceRect().Equals(RectF(-1, 0, 0, 2)));
        EXPECT_EQ(Text(std.GetTitle()), "Button");
        EXPECT_EQ(std.GetInputCount(), 1);
        // The builder's own primitive stays in every mode.
        ASSERT_EQ(std.GetPrimitiveCount(), editor ? 6 : 1);
        EXPECT_EQ(std.GetPrimitive(std.GetPrimitiveCount() - 1)->GetKind(), kKindTriggerPrimitiveButton);

        CInstSymbol round(15);
        round.MakeRoundFace2In1Out(kConnectorStream, kConnectorStream, kConnectorStream, 1, "Add", "Add");
        EXPECT_EQ(round.GetPrimitiveCount(), editor ? 1 : 0);
        EXPECT_EQ(round.GetInputCount(), 2);
        EXPECT_EQ(round.GetOutputCount(), 1);
    }
}

struct PinCase {
    int type;
    float x, y;
};

struct PrimitiveCase {
    int kind;
    RectF rect;
    int style;       // -1 where the class has none
    const char* text; // null where the class has none
};

struct FaceCase {
    const char* label;
    std::function<void(CInstSymbol&)> make;
    RectF face;
    const char* title;
    std::vector<PinCase> inputs, outputs;
    std::vector<PrimitiveCase> primitives;
};

int StyleOf(const CGOPrimitiveElement* p)
{
    if (auto* e = dynamic_cast<const CGOEditPrimitiveBackground*>(p))
        return e->GetStyleKind();
    if (auto* t = dynamic_cast<const CGOTextPrimitiveBackground*>(p))
        return t->GetStyleKind();
    if (auto* a = dynamic_cast<const CGOEditPrimitiveEditArea*>(p))
        return a->GetStyleKind();
    return -1;
}

const char* TextOf(const CGOPrimitiveElement* p)
{
    if (auto* t = dynamic_cast<const CGOTextPrimitiveBackground*>(p))
        return t->GetText();
    return nullptr;
}

TEST_F(InstSymbolTest, FaceOperationsSetFixedFaces)
{
    SetRunMode(kRunModeEditor);
    const FaceCase cases[] = {
        {"edit face, Float", [](CInstSymbol& d) { d.MakeEditFace(kConnectorFloat, "Float"); },
         RectF(-1, -1, 14, 4), "Float", {{2, 0, 1}}, {{2, 12, 1}},
         {{kKindEditPrimitiveBackground, RectF(0, -0.4f, 12, 2.8f), 0, nullptr},
          {kKindEditPrimitiveEditArea, RectF(1, 0, 9, 2), 0, nullptr},
          {kKindEditPrimitiveDragArea, RectF(10, 0, 1, 2), -1, nullptr}}},
        {"edit face, Boolean", [](CInstSymbol& d) { d.MakeEditFace(kConnectorBoolean, "Bool"); },
         RectF(-1, -1, 10, 4), "Bool", {{15, 0, 1}}, {{15, 8, 1}},
         {{kKindEditPrimitiveBackground, RectF(0, -0.4f, 8, 2.8f), 0, nullptr},
          {kKindEditPrimitiveEditArea, RectF(1, 0, 6, 2), 0, nullptr}}},
        {"edit face, String", [](CInstSymbol& d) { d.MakeEditFace(kConnectorString, "Text"); },
         RectF(-1, -1, 14, 4), "Text", {{1, 0, 1}}, {{1, 12, 1}},
         {{kKindEditPrimitiveBackground, RectF(0, -0.4f, 12, 2.8f), 0, nullptr},
          {kKindEditPrimitiveEditArea, RectF(1, 0, 10, 2), 0, nullptr}}},
        {"in/out face", [](CInstSymbol& d) { d.MakeInOutFace(kConnectorFloat, kConnectorInt, 2, "Goal", 7); },
         RectF(-1, 0, 7, 2), "Goal", {{2, 0, 1}}, {{3, 5, 1}},
         {{kKindInOutPrimitiveBackground, RectF(0, 0, 5, 2), 2, "Goal"}}},
        {"input face", [](CInstSymbol& d) { d.MakeInputFace(kConnectorTemplate, 0, "Out", 6); },
         RectF(-1, 0, 6, 2), "Out", {{20, 0, 1}}, {},
         {{kKindInOutPrimitiveBackground, RectF(0, 0, 5, 2), 0, "Out"}}},
        {"output face", [](CInstSymbol& d) { d.MakeOutputFace(kConnectorTemplate, 0, "In", 6); },
         RectF(-1, 0, 6, 2), "In", {}, {{20, 4, 1}},
         {{kKindInOutPrimitiveBackground, RectF(-1, 0, 5, 2), 0, "In"}}},
        {"inline 1 in 1 out", [](CInstSymbol& d) { d.MakeInlineFace1In1Out(kConnectorFloat, kConnectorFloat, "Inv", "1/x", 6); },
         RectF(-1, 0, 6, 2), "Inv", {{2, 0, 1}}, {{2, 4, 1}},
         {{kKindInlinePrimitiveBackground, RectF(0, 0.125f, 4, 1.75f), 0, "1/x"}}},
        {"inline 1 in 2 out", [](CInstSymbol& d) { d.MakeInlineFace1In2Out(kConnectorPoly, kConnectorMono, kConnectorString, "P2M", "", 6); },
         RectF(-1, 0, 6, 4), "P2M", {{5, 0, 1}}, {{6, 4, 1}, {1, 4, 3}},
         {{kKindInlinePrimitiveBackground, RectF(0, 0.125f, 4, 1.75f), 0, ""}}},
        {"round face", [](CInstSymbol& d) { d.MakeRoundFace2In1Out(kConnectorStream, kConnectorStream, kConnectorStream, 1, "Add", "Add"); },
         RectF(-1, 0, 6, 4), "Add", {{39, 0, 1}, {39, 0, 3}}, {{39, 4, 2}},
         {{kKindRoundPrimitiveBackground, RectF(1, 1, 2, 2), 1, "Add"}}},
    };
    auto expectPins = [](const CInstSymbol& d, bool input, const std::vector<PinCase>& pins) {
        ASSERT_EQ(input ? d.GetInputCount() : d.GetOutputCount(), static_cast<int>(pins.size()));
        for (size_t i = 0; i < pins.size(); ++i) {
            const CSymbolConnector* e = input ? d.GetInput(static_cast<int>(i)) : d.GetOutput(static_cast<int>(i));
            EXPECT_EQ(e->GetConnectorType(), pins[i].type) << i;
            EXPECT_EQ(e->GetPinX(), pins[i].x) << i;
            EXPECT_EQ(e->GetPinY(), pins[i].y) << i;
            EXPECT_TRUE(e->GetLabel().IsEmpty() && e->GetDescription().IsEmpty()) << i;
        }
    };
    for (const FaceCase& c : cases) {
        SCOPED_TRACE(c.label);
        CInstSymbol d(50);
        c.make(d);
        EXPECT_TRUE(d.GetFaceRect().Equals(c.face));
        EXPECT_EQ(Text(d.GetTitle()), c.title);
        expectPins(d, true, c.inputs);
        expectPins(d, false, c.outputs);
        ASSERT_EQ(d.GetPrimitiveCount(), static_cast<int>(c.primitives.size()));
        for (size_t i = 0; i < c.primitives.size(); ++i) {
            const CGOPrimitiveElement* p = d.GetPrimitive(static_cast<int>(i));
            const PrimitiveCase& want = c.primitives[i];
            EXPECT_EQ(p->GetKind(), want.kind) << i;
            EXPECT_TRUE(p->GetRect().Equals(want.rect)) << i;
            EXPECT_EQ(StyleOf(p), want.style) << i;
            if (want.text) {
                EXPECT_STREQ(TextOf(p), want.text) << i;
            }
        }
        // Fixed faces are never sized by a layout.
        EXPECT_EQ(d.FindPrimitive(kKindStdPrimitiveTitle), nullptr);
    }
}

TEST_F(InstSymbolTest, GenericStreamEntriesAdmitTheirGroup)
{
    const struct {
        int entryType;
        std::set<int> admitted;
    } cases[] = {
        {kConnectorStream, {5, 6, 28, 39}},
        {kConnectorStreamDouble, {45, 46, 47, 48}},
        {kConnectorStreamBoolean, {25, 31, 44}},
        {kConnectorMono, {6}},
        {kConnectorFloat, {2}},
        {kConnectorBoolean, {15}},
    };
    for (const auto& c : cases) {
        for (bool onInput : {true, false}) {
            CInstSymbol d(60);
            if (onInput)
                d.AddInput(1, c.entryType, "", "");
            else
                d.AddOutput(1, c.entryType, "", "");
            for (int type = -1; type <= kConnectorTypeSlots; ++type)
                EXPECT_EQ(d.HasConnectorOfType(type), c.admitted.count(type) == 1)
                    << "entry " << c.entryType << (onInput ? " in" : " out") << ", asked " << type;
        }
    }
    EXPECT_FALSE(CInstSymbol(61).HasConnectorOfType(0));
}

TEST_F(InstSymbolTest, LabelPrimitivesComeSortedByRowKeepingListOrder)
{
    SetRunMode(kRunModeEditor);
    CInstSymbol d(70);
    d.SetTitle("T", true);
    d.AddLabelledInput(3, kConnectorInt, "c", "C", 0);
    d.AddLabelledOutput(1, kConnectorInt, "o", "O", 0);
    d.AddLabelledInput(1, kConnectorInt, "a1", "A", 0);
    d.AddLabelledInput(2, kConnectorInt, "b", "B", 0);
    d.AddLabelledInput(1, kConnectorInt, "a2", "A", 0);
    std::vector<std::string> texts;
    for (CGOStdPrimitiveLabel* p : d.GetLabelPrimitives(true))
        texts.push_back(Text(p->GetText()));
    EXPECT_EQ(texts, (std::vector<std::string>{"a1", "a2", "b", "c"}));
    ASSERT_EQ(d.GetLabelPrimitives(false).size(), 1u);
    EXPECT_EQ(Text(d.GetLabelPrimitives(false)[0]->GetText()), "o");
}

// Counts what the descriptor asks of a body.
class CountingBackground : public CGOPrimitiveBackground {
public:
    explicit CountingBackground(int kind) : m_kind(kind) {}
    int GetKind() const override { return m_kind; }
    void Draw(Gdiplus::Graphics*, float, const PointF&) override { ++draws; }
    void DrawShadow(Gdiplus::Graphics*, float, const PointF&) override { ++shadows; }
    void AddOutline(Gdiplus::GraphicsPath*, float, const PointF&) override {}
    int draws = 0, shadows = 0;

private:
    int m_kind;
};

class CountingElement : public CGOPrimitiveElement {
public:
    int GetKind() const override { return kKindTriggerPrimitiveButton; }
    void Draw(Gdiplus::Graphics*, float, const PointF&) override { ++draws; }
    int draws = 0;
};

TEST_F(InstSymbolTest, BackgroundLookupAndBothDrawingPasses)
{
    CInstSymbol d(80);
    auto element = std::make_unique<CountingElement>();
    auto hidden = std::make_unique<CountingBackground>(kKindEditPrimitiveBackground);
    auto body = std::make_unique<CountingBackground>(kKindInlinePrimitiveBackground);
    CountingElement* pElement = element.get();
    CountingBackground* pHidden = hidden.get();
    CountingBackground* pBody = body.get();
    pHidden->SetVisible(false);
    d.AddPrimitive(std::move(element));
    d.AddPrimitive(std::move(hidden));
    d.AddPrimitive(std::move(body));

    EXPECT_EQ(d.FindBackgroundPrimitive(), pHidden);
    EXPECT_EQ(d.FindPrimitive(kKindInlinePrimitiveBackground), pBody);
    EXPECT_EQ(d.FindPrimitive(kKindStdPrimitiveBackground), nullptr);

    d.DrawPrimitives(nullptr, 8, PointF(3, 4), true);
    EXPECT_EQ(pElement->draws, 0);
    EXPECT_EQ(pHidden->shadows, 0);
    EXPECT_EQ(pBody->shadows, 1);
    EXPECT_EQ(pBody->draws, 0);

    d.DrawPrimitives(nullptr, 8, PointF(3, 4), false);
    EXPECT_EQ(pElement->draws, 1);
    EXPECT_EQ(pHidden->draws, 0);
    EXPECT_EQ(pBody->draws, 1);
    EXPECT_EQ(pBody->shadows, 1);
}

TEST_F(InstSymbolTest, PropertyTabHangsBelowTheBodysRightEdge)
{
    CGOStdPrimitiveBackground body(RectF(0, 0, 9, 11));
    const RectF tab = body.GetPropertyTabRect(8, PointF(1, 2));
    EXPECT_FLOAT_EQ(tab.Width, 22.4f);
    EXPECT_FLOAT_EQ(tab.Height, 20);
    EXPECT_FLOAT_EQ(tab.X, 80 - 22.4f);
    EXPECT_FLOAT_EQ(tab.Y, (2 + 11) * 8 - 10);
}

TEST_F(InstSymbolTest, HelpLinesSkipEmptyTextsAndTagsMatchExactly)
{
    CInstSymbol d(90);
    d.AddHelpText("");
    d.AddHelpText("first");
    d.AddHelpText(LoadResString(64999));
    d.AddHelpText("second");
    EXPECT_EQ(d.GetHelpLines(), (std::vector<CString>{"first", "second"}));
    d.GetTags().push_back("Audio");
    EXPECT_TRUE(d.HasTag("Audio"));
    EXPECT_FALSE(d.HasTag("audio"));
    EXPECT_FALSE(d.HasTag("Aud"));
    AddSymbolFlags(&d, 0x8);
    AddSymbolFlags(&d, 0x1);
    EXPECT_EQ(d.GetFlags(), 0x9u);
}

TEST_F(InstSymbolTest, ToolboxListingFollowsTheFlagBitsAndPreferences)
{
    const struct {
        const char* label;
        DWORD flags;
        std::set<DWORD> shown;
        bool listed;
    } cases[] = {
        {"nothing set", 0, {}, false},
        {"carried bits only", 0x2 | 0x4, {}, false},
        {"superseded only", 0x8, {}, false},
        {"listed", 0x1, {}, true},
        {"listed and superseded", 0x9, {}, true},
        {"SDK module", 0x10000, {}, true},
        {"experimental, preference off", 0x10, {}, false},
        {"experimental, preference on", 0x10, {0x10}, true},
        {"listed experimental, preference off", 0x11, {}, true},
        {"DMX, preference off", 0x21, {}, false},
        {"DMX, preference on", 0x21, {0x20}, true},
        {"Ximea, preference on", 0x8001, {0x8000}, true},
        {"two vendors, one on", 0x1000 | 0x2000 | 0x1, {0x1000}, false},
        {"two vendors, both on", 0x1000 | 0x2000 | 0x1, {0x1000, 0x2000}, true},
        {"vendor bit alone is not a listing", 0x100, {0x100}, false},
        {"experimental vendor", 0x10 | 0x80, {0x10, 0x80}, true},
        {"bits above the SDK bit are ignored", 0x20001, {}, true},
    };
    for (const auto& c : cases) {
        auto isShown = [&c](DWORD bit) { return c.shown.count(bit) == 1; };
        EXPECT_EQ(IsListedInToolbox(c.flags, isShown), c.listed) << c.label;
    }
}

} // namespace
