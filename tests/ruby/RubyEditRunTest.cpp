#include <gtest/gtest.h>

#include <map>

#include "components/gui/PaintTool.h"
#include "components/stream/MultiLineStateData.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/Link.h"
#include "core/ModuleGuiRecords.h"
#include "core/ModuleContents.h"
#include "engine/Scheduler.h"
#include "editor/SchematicItem.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "plugin/AppSettings.h"
#include "ruby/RubyEdit.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubyThreadEvents.h"
#include "ruby/RubyValues.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/ImageProbe.h"
#include "RubySchematicFixture.h"

TEST(RubyEditRunTest, CodeIsEvaluatedAndErrorsNameTheirCodeLine)
{
    CRubySchematic s;
    struct Case {
        const char* code;
        const char* valueText;
        const char* errorText;
        int errorLine;
    };
    const Case cases[] = {
        {"a = 2\na * 21", "42", "", -1},
        {"def foo\nend", "foo", "", -1},
        {"x = 1\nnosuch_name", "", "Line 2: undefined local variable or method `nosuch_name'", 1},
        // The open bracket is closed by the end that wraps the code, one line below it.
        {"x = 1\ny = (\n", "", "Line 4: syntax error, unexpected `end'", 3},
        {"def init\n  nosuch_call(1)\nend", "", "Line 2: undefined method `nosuch_call' (in method 'init')", 1},
        {"raise 'boom'", "", "Line 1: boom", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        CInstRubyEdit* p = s.Add();
        CRubySchematic::SetCode(p, c.code);
        EXPECT_EQ(p->GetValueText(), c.valueText);
        EXPECT_EQ(p->GetErrorText(), c.errorText);
        EXPECT_EQ(p->GetErrorLine(), c.errorLine);
        EXPECT_EQ(p->HasError(), *c.errorText != 0);
    }
    // An error inside shows on the module; fixing the code clears it.
    EXPECT_TRUE(s.root.HasError());
    CInstRubyEdit* p = s.Add();
    CRubySchematic::SetCode(p, "nosuch_name");
    EXPECT_TRUE(p->HasError());
    CRubySchematic::SetCode(p, "def draw i, v\nend\n1");
    EXPECT_FALSE(p->HasError());
    EXPECT_TRUE(p->HasEventMethod("draw"));
    // A method deleted from the code no longer answers.
    CRubySchematic::SetCode(p, "respond_to?(:draw)");
    EXPECT_FALSE(p->HasEventMethod("draw"));
    EXPECT_EQ(p->GetValueText(), "");
}

TEST(RubyEditRunTest, ValuesTravelThroughTheEngineBetweenTwoScripts)
{
    CRubySchematic s;
    CInstRubyEdit* pSource = s.Add();
    CRubySchematic::AddInput(pSource, kConnectorTrigger, "go");
    CRubySchematic::AddOutput(pSource, kConnectorFloat, "out");
    CRubySchematic::SetCode(pSource, "def event i, v\n  output 0, 21.0\nend");
    CInstRubyEdit* pDouble = s.Add();
    CRubySchematic::AddInput(pDouble, kConnectorFloat, "x");
    CRubySchematic::AddOutput(pDouble, kConnectorFloat, "y");
    CRubySchematic::AddOutput(pDouble, kConnectorString, "text");
    CRubySchematic::SetCode(pDouble, "def event i, v, t\n  output 0, @x * 2\n  output 1, \"#{i.name}=#{v}\"\nend");
    ASSERT_FALSE(pSource->HasError()) << pSource->GetErrorText().GetString();
    ASSERT_FALSE(pDouble->HasError()) << pDouble->GetErrorText().GetString();
    s.Connect(pSource, 0, pDouble, 0);

    // Outputs sent while a trigger is handled fire when the handling ends, so the source's value
    // reaches the second script within the one trigger.
    pSource->L2R_TriggerId(pSource->NewTriggerId(), 0);
    EXPECT_EQ(s.Posted(), 0u);
    EXPECT_EQ(pSource->R2L_GetFloat(0, 0), 21.0f);
    EXPECT_EQ(pDouble->R2L_GetFloat(0, 0), 42.0f);
    EXPECT_EQ(pDouble->R2L_GetInt(0, 0), 42);
    EXPECT_EQ(pDouble->R2L_GetString(0, 1), "x=21.0");
    // Outside a trigger an output waits on the main-thread heap.
    CRubyEventValue v;
    v.SetFloat(5.0f);
    pDouble->PostInputEvent(0, v, 0.0);
    EXPECT_EQ(s.Posted(), 2u);
    s.synth.GetScheduler()->PumpPosted();
    EXPECT_EQ(s.Posted(), 0u);
    EXPECT_EQ(pDouble->R2L_GetFloat(0, 0), 10.0f);
    // Outputs the code never set answer their empty values.
    EXPECT_EQ(pDouble->R2L_GetFloat(0, 5), 0.0f);
    EXPECT_EQ(pDouble->R2L_GetFloatArray(0, 0), nullptr);
}

// Inputs or none, the code has its Arrays and the outputs' named variables.
TEST(RubyEditRunTest, AComponentWithoutInputsWritesItsOutputs)
{
    CRubySchematic s;
    CInstRubyEdit* p = s.Add();
    CRubySchematic::AddOutput(p, kConnectorInt, "n");
    CRubySchematic::SetCode(p, "@outs[0] = 5\n[@ins, @outs]");
    EXPECT_FALSE(p->HasError()) << p->GetErrorText().GetString();
    EXPECT_EQ(p->GetValueText(), "[[], [5]]");
    EXPECT_EQ(p->R2L_GetInt(0, 0), 5);
}

TEST(RubyEditRunTest, ConnectorEditsKeepTheInputArrayInStep)
{
    CRubySchematic s;
    CInstRubyEdit* p = s.Add();
    CRubySchematic::SetCode(p, "@ins.inspect");
    CRubyEventValue v;
    CRubySchematic::AddInput(p, kConnectorFloat, "a");
    // The first run made the Array empty; the edit's snippet makes room for the new input.
    EXPECT_EQ(p->GetValueText(), "[nil]");
    v.SetFloat(1.5f);
    p->PostInputEvent(0, v, 0.0);
    EXPECT_EQ(p->GetValueText(), "[1.5]");
    CRubySchematic::AddInput(p, kConnectorInt, "b");
    v.SetInt(7);
    p->PostInputEvent(1, v, 0.0);
    EXPECT_EQ(p->GetValueText(), "[1.5, 7]");
    p->OnInputMoved(0, false);
    EXPECT_EQ(p->GetValueText(), "[7, 1.5]");
    p->OnInputRemoved(0);
    EXPECT_EQ(p->GetValueText(), "[1.5]");
    p->OnInputInserted(1);
    EXPECT_EQ(p->GetValueText(), "[1.5, nil]");
}

// Through the schematic's item handle, as the connector popup and the label clicks edit them; the
// labels are the code's variables at its next run.
TEST(RubyEditRunTest, TheSchematicNamesAddsMovesAndDeletesScriptConnectors)
{
    CRubySchematic s;
    CInstRubyEdit* p = s.Add();
    const CSchematicItem item(p);
    EXPECT_TRUE(item.HasEditableConnectors());
    EXPECT_TRUE(p->RenamesConnectors());
    CRubySchematic::SetCode(p, "1");
    ASSERT_NE(item.InsertInput(-1), nullptr);
    ASSERT_NE(item.InsertInput(0), nullptr);
    ASSERT_NE(item.InsertOutput(-2), nullptr);
    for (int i : {0, 1, 2})
        EXPECT_TRUE(item.CanRenameConnector(i)) << i;
    item.SetConnectorName(0, "gain");
    item.SetConnectorName(1, "bias");
    item.SetConnectorName(2, "result");
    CRubyEventValue v;
    v.SetFloat(1.5f);
    p->PostInputEvent(0, v, 0.0);
    v.SetInt(2);
    p->PostInputEvent(1, v, 0.0);
    CRubySchematic::SetCode(p, "[@ins, @gain, @bias, @outs.size]");
    EXPECT_EQ(p->GetValueText(), "[[1.5, 2], 1.5, 2, 1]");
    ASSERT_TRUE(item.MoveConnector(0, false));
    item.SetConnectorName(0, "offset");
    CRubySchematic::SetCode(p, "[@ins, @offset, @gain]");
    EXPECT_EQ(p->GetValueText(), "[[2, 1.5], 2, 1.5]");
    ASSERT_NE(item.RemoveInput(0), nullptr);
    CRubySchematic::SetCode(p, "[@ins, @gain]");
    EXPECT_EQ(p->GetValueText(), "[[1.5], 1.5]");
}

TEST(RubyEditRunTest, SavedStateComesBackWithTheRecord)
{
    CRubySchematic s;
    CInstRubyEdit* p = s.Add();
    CRubySchematic::AddInput(p, kConnectorFloat, "x");
    CRubySchematic::AddOutput(p, kConnectorFloat, "y");
    CRubySchematic::SetCode(p, "def event i, v\n  @kept = v * 10\n  output 0, v\nend\n"
                               "def saveState\n  @kept\nend\ndef loadState v\n  @kept = v\nend");
    CRubyEventValue v;
    v.SetFloat(2.5f);
    p->PostInputEvent(0, v, 0.0);
    const Bytes record = SaveRecord(*p);

    CInstRubyEdit* pCopy = s.Add();
    EXPECT_EQ(LoadRecord(*pCopy, record, 171), CInstRubyEdit::kTypeId);
    EXPECT_FALSE(pCopy->HasError()) << pCopy->GetErrorText().GetString();
    EXPECT_EQ(pCopy->GetCode(), p->GetCode());
    ASSERT_EQ(pCopy->GetInputCount(), 1);
    EXPECT_EQ(pCopy->GetInput(0)->GetLabel(), "x");
    // @ins, @outs and the code's own state came back through the prelude.
    EXPECT_EQ(pCopy->R2L_GetFloat(0, 0), 2.5f);
    CRubyEventValue result;
    pCopy->PostRunMethod(result, "saveState", 0, nullptr);
    ASSERT_EQ(result.m_kind, kConnectorFloat);
    EXPECT_EQ(result.m_payload.f, 25.0f);
    CRubySchematic::SetCode(pCopy, pCopy->GetCode() + "\n[@kept, @ins[0]].inspect");
    EXPECT_EQ(pCopy->GetValueText(), "[25.0, 2.5]");
    EXPECT_TRUE(pCopy->GetKeptState().empty());
    EXPECT_EQ(SaveRecord(*pCopy), SaveRecord(*pCopy));
}

TEST(RubyEditRunTest, CodeInAnyObjectRefreshesTheInputVariablesAndClearsTheErrors)
{
    CRubySchematic s;
    CInstRubyEdit* p = s.Add();
    CRubySchematic::AddInput(p, kConnectorFloat, "gain");
    // The labelled variables follow a replaced @ins only when asked to.
    CRubySchematic::SetCode(p, "@ins.replace([4.5])\nbefore = @gain\n"
                               "Object.new.instance_eval { setupInputVariables }\n[before == @gain, @gain, @in].inspect");
    EXPECT_EQ(p->GetValueText(), "[false, 4.5, 4.5]");

    CRubySchematic::SetCode(p, "def boom\n  nosuch_name\nend\ndef tidy\n  Object.new.instance_eval { clearErrors }\nend");
    CRubyEventValue result;
    p->PostRunMethod(result, "boom", 0, nullptr);
    EXPECT_TRUE(p->HasError());
    p->PostRunMethod(result, "tidy", 0, nullptr);
    EXPECT_FALSE(p->HasError()) << p->GetErrorText().GetString();
}

TEST(RubyEditRunTest, ASwitchedOffComponentRunsOnlyForcedItems)
{
    CRubySchematic s;
    CInstRubyEdit* p = s.Add();
    CRubySchematic::SetCode(p, "1 + 1");
    EXPECT_EQ(p->GetValueText(), "2");
    p->SetInterpreterOff(true, false);
    EXPECT_FALSE(p->PostInitCode(true));
    int runs = 0;
    for (bool forced : {false, true}) {
        SCOPED_TRACE(forced);
        const bool ran = p->RunRubyEvent(new CRubyThreadEventCustom(p, [&runs] { ++runs; }, forced, "Probe"));
        EXPECT_EQ(ran, forced);
    }
    EXPECT_EQ(runs, 1);
    // A trigger while off changes nothing; switching back on lets the code run again.
    CRubySchematic::AddInput(p, kConnectorTrigger, "t");
    p->L2R_TriggerId(p->NewTriggerId(), 0);
    p->SetInterpreterOff(false, false);
    EXPECT_TRUE(p->PostInitCode(false));
    EXPECT_EQ(p->GetValueText(), "2");
}

TEST(RubyEditRunTest, OutputGettersConvertByTypeAndCacheUntilTheNextValue)
{
    CRubySchematic s;
    CInstRubyEdit* p = s.Add();
    CRubySchematic::AddOutput(p, kConnectorFloatArray, "list");
    CRubySchematic::AddOutput(p, kConnectorArea, "area");
    CRubySchematic::AddOutput(p, kConnectorArea, "text");
    CRubySchematic::SetCode(p, "output 0, [1, 2.5]\noutput 1, [1, 2.5]\noutput 2, 'abc'\n@list.inspect");
    ASSERT_FALSE(p->HasError()) << p->GetErrorText().GetString();
    EXPECT_EQ(p->GetValueText(), "[1, 2.5]");
    std::vector<float>* pList = p->R2L_GetFloatArray(0, 0);
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(*pList, (std::vector<float>{1.0f, 2.5f}));
    EXPECT_EQ(p->R2L_GetFloatArray(0, 0), pList);
    const Gdiplus::RectF* pArea = p->R2L_GetArea(0, 1);
    ASSERT_NE(pArea, nullptr);
    EXPECT_EQ(pArea->X, 1.0f);
    EXPECT_EQ(pArea->Y, 2.5f);
    EXPECT_EQ(pArea->Width, 0.0f);
    const Gdiplus::RectF* pText = p->R2L_GetArea(0, 2);
    ASSERT_NE(pText, nullptr);
    EXPECT_EQ(pText->X, 0.0f);
    // Each getter answers only for an output of its own type.
    EXPECT_EQ(p->R2L_GetFloatArray(0, 1), nullptr);
    // A new value makes the next answer a new conversion.
    CRubySchematic::SetCode(p, "output 0, [3]");
    pList = p->R2L_GetFloatArray(0, 0);
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(*pList, std::vector<float>{3.0f});
}

TEST(RubyEditRunTest, DrawPaintsThroughAViewThatEndsWithTheCall)
{
    CRubySchematic s;
    CInstRubyEdit* p = s.Add();
    CRubySchematic::AddInput(p, kConnectorView, "view");
    CRubySchematic::SetCode(p, "def draw i, v\n  @kept = v\n  @names = [i.name, v.gridStep]\n"
                               "  v.drawRectangle([255, 0, 0], [1, 1, 2, 2])\nend\n"
                               "def later\n  @kept.drawRectangle([0, 0, 255], [0, 0, 8, 8])\nend");
    ASSERT_FALSE(p->HasError()) << p->GetErrorText().GetString();
    Gdiplus::Bitmap bitmap(64, 64);
    {
        Gdiplus::Graphics g(&bitmap);
        g.Clear(Gdiplus::Color(255, 255, 255, 255));
        p->L2R_Draw(p->NewTriggerId(), &g, Gdiplus::PointF(0, 0), 8.0f, nullptr, 0, 0);
        // The View kept by the code no longer reaches the graphics.
        CRubyEventValue result;
        p->PostRunMethod(result, "later", 0, nullptr);
    }
    EXPECT_FALSE(p->HasError()) << p->GetErrorText().GetString();
    EXPECT_TRUE(probe::Near(probe::At(bitmap, 16, 16), 0xFFFF0000));
    EXPECT_TRUE(probe::Near(probe::At(bitmap, 9, 9), 0xFFFF0000));
    EXPECT_TRUE(probe::Near(probe::At(bitmap, 30, 30), 0xFFFFFFFF));
    EXPECT_TRUE(probe::Near(probe::At(bitmap, 2, 2), 0xFFFFFFFF));
    CRubySchematic::SetCode(p, "@names.inspect");
    EXPECT_EQ(p->GetValueText(), "[\"view\", 8.0]");

    // A failing draw is reported with its method.
    CRubySchematic::SetCode(p, "def draw v\n  v.nosuch\nend");
    Gdiplus::Graphics g(&bitmap);
    p->L2R_Draw(p->NewTriggerId(), &g, Gdiplus::PointF(0, 0), 8.0f, nullptr, 0, 0);
    EXPECT_EQ(p->GetErrorText().Find("(in method 'draw')") > 0, true) << p->GetErrorText().GetString();
}

TEST(RubyEditRunTest, ObjectOutputsAnswerOnlyObjectsOfTheirClass)
{
    CRubySchematic s;
    CInstRubyEdit* p = s.Add();
    CRubySchematic::AddOutput(p, kConnectorColour, "c");
    CRubySchematic::AddOutput(p, kConnectorColour, "n");
    CRubySchematic::AddOutput(p, kConnectorPaintTool, "t");
    CRubySchematic::AddOutput(p, kConnectorBitmap, "b");
    CRubySchematic::SetCode(p, "output 0, Color.new(255, 0, 128, 0)\noutput 1, 0xFF00FF00\n"
                               "output 2, Pen.new([0, 0, 255], 2)\noutput 3, Bitmap.new(3, 2)\n1");
    ASSERT_FALSE(p->HasError()) << p->GetErrorText().GetString();
    const Gdiplus::ARGB* pColor = p->R2L_GetColor(0, 0);
    ASSERT_NE(pColor, nullptr);
    EXPECT_EQ(*pColor, 0xFF008000u);
    EXPECT_EQ(p->R2L_GetColor(0, 1), nullptr);
    CPaintTool* pTool = p->R2L_GetPaintTool(0, 2);
    ASSERT_NE(pTool, nullptr);
    EXPECT_NE(pTool->GetPen(), nullptr);
    EXPECT_EQ(p->R2L_GetPaintTool(0, 2), pTool);
    Gdiplus::Bitmap* pBitmap = p->R2L_GetBitmap(0, 3);
    ASSERT_NE(pBitmap, nullptr);
    EXPECT_EQ(pBitmap->GetWidth(), 24u);
}

TEST(RubyEditRunTest, MouseEventsReachTheirMethodsAndReportHandling)
{
    CRubySchematic s;
    CInstRubyEdit* p = s.Add();
    CRubySchematic::AddInput(p, kConnectorView, "view");
    CRubySchematic::SetCode(p, "def isInMousePoint i, x, y\n  x < 10\nend\n"
                               "def mouseCursor i, x, y\n  5\nend\n"
                               "def mouseTooltip i, x, y\n  \"at #{x},#{y}\"\nend\n"
                               "def mouseLDown i, x, y\n  @log = \"down #{i.name} #{x} #{y}\"\n  1\nend\n"
                               "def mouseWheel i, x, y, d\n  @log = \"wheel #{d}\"\n  2\nend\n"
                               "def mouseLUpCaptured x, y\n  @log = \"upc #{x}\"\n  true\nend\n"
                               "def log\n  @log\nend");
    ASSERT_FALSE(p->HasError()) << p->GetErrorText().GetString();
    struct Case {
        int kind;
        float x;
        bool handled;
        const char* log;
    };
    const Case cases[] = {
        {kMouseLeftDown, 1, true, "down view 1.0 2.0"},
        {kMouseWheel, 1, false, "wheel 3.0"},           // 2 is no handled answer
        {kMouseLeftUpCaptured, 20, true, "upc 20.0"},  // captured: asked wherever the mouse is
        {kMouseLeftDown, 20, false, "upc 20.0"},       // outside the code's own point test
        {kMouseRightUp, 1, false, "upc 20.0"},         // no method
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CGuiMouseEvent event(c.kind, Gdiplus::PointF(c.x, 2));
        event.m_value = 3.0f;
        p->L2R_MouseEvent(p->NewTriggerId(), &event, 0);
        EXPECT_EQ(event.m_handled, c.handled);
        CRubyEventValue result;
        p->PostRunMethod(result, "log", 0, nullptr);
        EXPECT_EQ(result.m_text, c.log);
    }
    CMouseCursorInfo* pInfo = p->L2R_GetMousePositionInfo(p->NewTriggerId(), Gdiplus::PointF(1, 2), 0);
    ASSERT_NE(pInfo, nullptr);
    EXPECT_EQ(pInfo->m_cursorType, 5);
    EXPECT_EQ(pInfo->m_tooltip, "at 1.0,2.0");
    EXPECT_EQ(p->L2R_GetMousePositionInfo(p->NewTriggerId(), Gdiplus::PointF(11, 2), 0), nullptr);
}

TEST(RubyEditRunTest, AViewHoldingTheMouseCaptureAnswersBeforeTheOtherViews)
{
    CRubySchematic s;
    CInstRubyEdit* pSource = s.Add();
    CRubySchematic::AddOutput(pSource, kConnectorView, "a");
    CRubySchematic::AddOutput(pSource, kConnectorView, "b");
    CInstRubyEdit* views[2];
    for (int i = 0; i < 2; ++i) {
        views[i] = s.Add();
        CRubySchematic::AddInput(views[i], kConnectorView, "view");
        CString code;
        code.Format("def isInMousePoint i, x, y\n  true\nend\ndef mouseCursor i, x, y\n  %d\nend", 10 + i);
        CRubySchematic::SetCode(views[i], code);
        s.Connect(pSource, i, views[i], 0);
    }
    auto cursor = [&] {
        CMouseCursorInfo* pInfo = pSource->L2R_GetMousePositionInfo(pSource->NewTriggerId(), Gdiplus::PointF(1, 1), -1);
        return pInfo ? pInfo->m_cursorType : -1;
    };
    // The last view answers first, unless an earlier one holds the capture.
    EXPECT_EQ(cursor(), 11);
    views[0]->GetInput(0)->R2L_CaptureMouse(views[0]->NewTriggerId());
    EXPECT_EQ(cursor(), 10);
    views[0]->GetInput(0)->R2L_ReleaseMouse(views[0]->NewTriggerId());
    EXPECT_EQ(cursor(), 11);
}

TEST(RubyEditRunTest, SwitchingBackOnEvaluatesAgainAndRunsReady)
{
    CRubySchematic s;
    CInstRubyEdit* p = s.Add();
    CRubySchematic::SetCode(p, "def ready\n  $readyRuns = ($readyRuns || 0) + 1\nend\n$readyRuns = 0 unless $readyRuns\n:ok");
    p->SetInterpreterOff(true, false);
    EXPECT_EQ(p->GetValueText(), "");
    p->SetInterpreterOff(false, false);
    EXPECT_EQ(p->GetValueText(), "ok");
    CRubySchematic::SetCode(p, "$readyRuns");
    // Once after the first code change, once after switching back on.
    EXPECT_EQ(p->GetValueText(), "2");
}

TEST(RubyEditRunTest, CollectingTheObjectsOfReleasedAndDeletedComponentsIsSafe)
{
    auto collect = [] {
        ASSERT_TRUE(GetRubyInterpreter()->PostEvent(new CRubyThreadEventCustom(nullptr, [] {
            int state = 0;
            RubyEvalProtected("GC.start(full_mark: true, immediate_sweep: true)", state);
        }, true, "Collect")));
    };
    // Owned outright and deleted: its object must no longer lead to it.
    CInst* pLoose = CreateInstById(CInstRubyEdit::kTypeId, nullptr, nullptr);
    CRubySchematic::SetCode(dynamic_cast<CInstRubyEdit*>(pLoose), "@big = 'x' * 1000\n1");
    delete pLoose;
    collect();
    // Released by its module: it lives until the collector frees its object.
    {
        CRubySchematic s;
        for (int i = 0; i < 20; ++i)
            CRubySchematic::SetCode(s.Add(), "@big = 'x' * 1000\n1");
    }
    collect();
    collect();
    CRubySchematic s;
    CInstRubyEdit* p = s.Add();
    CRubySchematic::SetCode(p, "6 * 7");
    EXPECT_EQ(p->GetValueText(), "42");
}

TEST(RubyEditRunTest, ErrorLinesMarkTheCodeAndLongTextsAreCut)
{
    CRubySchematic s;
    CInstRubyEdit* p = s.Add();
    CRubySchematic::SetCode(p, "x = 1\ny = 2\nnosuch_name");
    EXPECT_EQ(p->GetErrorLine(), 2);
    s.synth.GetScheduler()->PumpPosted();
    EXPECT_EQ(p->GetState().m_lineFlags, (std::map<int, int>{{2, 1}}));
    CRubySchematic::SetCode(p, "clearErrors\n'x' * 30000");
    s.synth.GetScheduler()->PumpPosted();
    EXPECT_TRUE(p->GetState().m_lineFlags.empty());
    const CString value = p->GetValueText();
    EXPECT_EQ(value.GetLength(), 20005);
    EXPECT_EQ(value.Right(5), "\r\n...");

    struct Case {
        const char* text;
        int n;
        const char* kept;
    };
    const Case cases[] = {
        {"a\nb\nc\n", 2, "b\nc\n"},
        {"a\nb\nc", 1, "b\nc"},
        {"a\nb", 5, "a\nb"},
        {"a\nb", 0, ""},
    };
    for (const Case& c : cases) {
        CString text = c.text;
        CInstRubyEdit::KeepLastLines(text, c.n);
        EXPECT_EQ(text, c.kept) << c.text << " " << c.n;
    }
}

TEST(RubyEditRunTest, KeysReachTheCodeThroughTheEngine)
{
    CRubySchematic s;
    CInstRubyEdit* p = s.Add();
    CRubySchematic::SetCode(p, "def keyDown c, k, r, f\n  @keys = [c, k, r, f]\n  k == 65 ? 1 : (k == 66 ? true : 2)\nend\n"
                               "def keyUp c\n  @up = c\n  nil\nend\n"
                               "def keys\n  [@keys, @up].inspect\nend");
    ASSERT_FALSE(p->HasError()) << p->GetErrorText().GetString();
    struct Case {
        int key;
        bool handled;
    };
    for (const Case& c : {Case{65, true}, Case{66, true}, Case{67, false}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(s.synth.OnKeyDown(c.key, 1, 0x8001), c.handled);
    }
    EXPECT_FALSE(s.synth.OnKeyUp(65, 1, 0));
    CRubyEventValue result;
    p->PostRunMethod(result, "keys", 0, nullptr);
    EXPECT_EQ(result.m_text, "[[\"\", 67, 1, 1], \"\"]");
}
