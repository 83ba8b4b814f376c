// Mouse components on a view: area hit tests for events and cursor questions, the pass-through
// kinds, buttons by type id, drags with the engine's capture, the drag accumulator (factor, clamp,
// set value, the hidden cursor's wrap on the headless screen, its record), dropped files, info and
// wheel.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "components/gui/MouseComponents.h"
#include "core/Link.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/Headless.h"
#include "platform/win32/Window.h"
#include "tests/components/gui/ViewChainFixture.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/TempDir.h"

using namespace viewtest;

namespace {

// A handler behind a Mouse output: records events, accepts them when told.
class CMouseEnd : public CInst {
public:
    explicit CMouseEnd(CInstCustom* pParent) : CInst(0, pParent, nullptr) { AddIn(this, kConnectorMouse); }
    void L2R_MouseEvent(DWORD, CGuiMouseEvent* pEvent, int) override
    {
        m_kinds.push_back(pEvent->m_kind);
        m_points.push_back(pEvent->m_point);
        if (m_bAccept)
            pEvent->m_accepted = true;
    }
    CMouseCursorInfo* L2R_GetMousePositionInfo(DWORD, const PointF&, int) override
    {
        return m_bAnswer ? &m_cursor : nullptr;
    }
    std::vector<int> m_kinds;
    std::vector<PointF> m_points;
    bool m_bAccept = false;
    bool m_bAnswer = false;
    CMouseCursorInfo m_cursor;
};

// Records the order in which outputs fire.
class CFireLog : public CInst {
public:
    CFireLog(CInstCustom* pParent, int inputs) : CInst(0, pParent, nullptr)
    {
        for (int i = 0; i < inputs; ++i)
            AddIn(this, kConnectorTrigger);
    }
    void L2R_TriggerId(DWORD, int index) override { m_fired.push_back(index); }
    std::vector<int> m_fired;
};

class MouseComponentsTest : public EngineViewChainTest {
protected:
    CMouseEnd* MouseEnd() { return Put(new CMouseEnd(Root())); }
    // A rectangle area on the top's view with its area from a source.
    CInst* RectArea(CViewTop* pTop, const RectF& area)
    {
        CInst* p = Make(394);
        Link(pTop->GetOutput(0), p->GetInput(0));
        CValueSource* pSource = Source();
        pSource->V(Feed(pSource, kConnectorArea, p, 1)).area = area;
        return p;
    }
    // Each output of p linked to an input of a log of its own index.
    CFireLog* LogOutputs(CInst* p)
    {
        CFireLog* pLog = Put(new CFireLog(Root(), p->GetOutputCount()));
        for (int i = 0; i < p->GetOutputCount(); ++i)
            Link(p->GetOutput(i), pLog->GetInput(i));
        return pLog;
    }
    static void Send(CInst* p, int kind, PointF point, DWORD id = 1)
    {
        CGuiMouseEvent event(kind, point);
        p->L2R_MouseEvent(id, &event, 0);
    }
};

TEST_F(MouseComponentsTest, RectangleAreaLetsThroughHalfOpenAndAnswersCursorsClosed)
{
    CViewTop* pTop = Top();
    CInst* pArea = RectArea(pTop, RectF(1, 1, 4, 2));
    CMouseEnd* pEnd = MouseEnd();
    Link(pArea->GetOutput(0), pEnd->GetInput(0));
    struct Case {
        PointF point;
        bool passes;
    };
    const Case cases[] = {{PointF(1, 1), true}, {PointF(4.99f, 2.99f), true}, {PointF(5, 2), false},
                          {PointF(2, 3), false}, {PointF(0.99f, 2), false}};
    for (const Case& c : cases) {
        pEnd->m_kinds.clear();
        Send(pArea, kMouseLeftDown, c.point);
        EXPECT_EQ(pEnd->m_kinds.size(), c.passes ? 1u : 0u) << c.point.X << ", " << c.point.Y;
    }
    // The right edge answers the cursor question: the area's own cursor of type 0.
    CMouseCursorInfo* pInfo = pArea->L2R_GetMousePositionInfo(NewId(), PointF(5, 2), 0);
    ASSERT_NE(pInfo, nullptr);
    EXPECT_EQ(pInfo->m_cursorType, 0);
    EXPECT_EQ(pArea->L2R_GetMousePositionInfo(NewId(), PointF(5.01f, 2), 0), nullptr);
    pEnd->m_bAnswer = true;
    EXPECT_EQ(pArea->L2R_GetMousePositionInfo(NewId(), PointF(3, 3), 0), &pEnd->m_cursor);

    // Releases of a capture and moves pass without a hit test; a captured move also as a plain one,
    // which reaches the hover states behind links that hold no capture.
    pEnd->m_kinds.clear();
    for (int kind : {kMouseLeftUpCaptured, kMouseMove, kMouseCapturedMove, kMouseRightDown})
        Send(pArea, kind, PointF(40, 40));
    EXPECT_EQ(pEnd->m_kinds, (std::vector<int>{kMouseMove, kMouseMove}));
    pArea->GetOutput(0)->GetLink(0)->R2L_CaptureMouse(NewId());
    pEnd->m_kinds.clear();
    for (int kind : {kMouseCapturedMove, kMouseLeftUpCaptured})
        Send(pArea, kind, PointF(40, 40));
    EXPECT_EQ(pEnd->m_kinds, (std::vector<int>{kMouseCapturedMove, kMouseMove, kMouseLeftUpCaptured}));

    // Without an area nothing passes.
    CInst* pBare = Make(394);
    Link(pBare->GetOutput(0), pEnd->GetInput(0));
    pEnd->m_kinds.clear();
    Send(pBare, kMouseLeftDown, PointF(0, 0));
    EXPECT_TRUE(pEnd->m_kinds.empty());
}

TEST_F(MouseComponentsTest, OfTwoAreasOverOneSpotTheLaterTakesAnAcceptedPress)
{
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        CViewTop* pTop = Top();
        CInst* pEarly = RectArea(pTop, RectF(0, 0, 4, 4));
        CInst* pLate = RectArea(pTop, RectF(0, 0, 4, 4));
        CMouseEnd* pEarlyEnd = MouseEnd();
        CMouseEnd* pLateEnd = MouseEnd();
        Link(pEarly->GetOutput(0), pEarlyEnd->GetInput(0));
        Link(pLate->GetOutput(0), pLateEnd->GetInput(0));
        pLateEnd->m_bAccept = accept;
        CGuiMouseEvent press(kMouseLeftDown, PointF(2, 2));
        pTop->GetOutput(0)->L2R_MouseEvent(NewId(), &press);
        EXPECT_EQ(pLateEnd->m_kinds.size(), 1u);
        EXPECT_EQ(pEarlyEnd->m_kinds.size(), accept ? 0u : 1u);
        EXPECT_EQ(press.m_handled, accept);
    }
}

TEST_F(MouseComponentsTest, PolygonAreaNeedsThreePointsAndTestsTheInside)
{
    CViewTop* pTop = Top();
    CInst* p = Make(398);
    Link(pTop->GetOutput(0), p->GetInput(0));
    CValueSource* pSource = Source();
    const int points = Feed(pSource, kConnectorPointArray, p, 1);
    CMouseEnd* pEnd = MouseEnd();
    Link(p->GetOutput(0), pEnd->GetInput(0));
    pSource->V(points).points = std::vector<PointF>{PointF(0, 0), PointF(4, 0)};
    Send(p, kMouseLeftDown, PointF(1, 0.5f));
    EXPECT_TRUE(pEnd->m_kinds.empty());
    pSource->V(points).points = std::vector<PointF>{PointF(0, 0), PointF(4, 0), PointF(0, 4)};
    Send(p, kMouseLeftDown, PointF(1, 1));
    Send(p, kMouseLeftDown, PointF(3, 3));
    EXPECT_EQ(pEnd->m_kinds.size(), 1u);
    EXPECT_NE(p->L2R_GetMousePositionInfo(NewId(), PointF(1, 1), 0), nullptr);
    EXPECT_EQ(p->L2R_GetMousePositionInfo(NewId(), PointF(3, 3), 0), nullptr);
}

TEST_F(MouseComponentsTest, ButtonsReactToTheKindOfTheirTypeId)
{
    struct Case {
        WORD typeId;
        int kind;
    };
    const Case cases[] = {{634, kMouseLeftDown}, {635, kMouseLeftUp}, {636, kMouseLeftDoubleClick},
                          {637, kMouseRightDown}, {638, kMouseRightUp}, {639, kMouseRightDoubleClick}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeId);
        CInst* p = Make(c.typeId);
        EXPECT_FALSE(p->GetName().IsEmpty());
        for (int kind = 0; kind <= kMouseDrop; ++kind) {
            CGuiMouseEvent event(kind, PointF(static_cast<float>(kind), 1));
            p->L2R_MouseEvent(NewId(), &event, 0);
            EXPECT_EQ(event.m_accepted, kind == c.kind) << kind;
        }
        EXPECT_EQ(p->GetOutput(0)->GetTriggerCount(), 1u);
        EXPECT_TRUE(p->R2L_GetPoint(NewId(), 0).Equals(PointF(static_cast<float>(c.kind), 1)));
    }
}

TEST_F(MouseComponentsTest, DragCapturesThroughTheLinksAndTheEngine)
{
    CViewTop* pTop = Top();
    CInst* pArea = RectArea(pTop, RectF(0, 0, 10, 10));
    CInst* pDrag = Make(396);
    Link(pArea->GetOutput(0), pDrag->GetInput(0));
    CValueSource* pSource = Source();
    pSource->V(Feed(pSource, kConnectorString, pDrag, 1)).s = "  hand ";
    CFireLog* pLog = LogOutputs(pDrag);

    CGuiMouseEvent press(kMouseLeftDown, PointF(2, 3));
    pTop->GetOutput(0)->L2R_MouseEvent(NewId(), &press);
    EXPECT_TRUE(press.m_accepted);
    EXPECT_TRUE(press.m_handled);
    EXPECT_EQ(pLog->m_fired, (std::vector<int>{3, 0, 1}));
    EXPECT_TRUE(pDrag->R2L_GetBoolean(NewId(), 3));
    EXPECT_EQ(m_pSynth->m_pCaptureHolder, pDrag);
    EXPECT_EQ(m_pSynth->m_captureList, std::vector<CInst*>{pDrag});
    EXPECT_NE(pTop->m_pCapture, nullptr);
    CMouseCursorInfo* pInfo = pDrag->L2R_GetMousePositionInfo(NewId(), PointF(0, 0), 0);
    ASSERT_NE(pInfo, nullptr);
    EXPECT_EQ(pInfo->m_cursorType, CursorTypeFromName("hand"));

    // Outside the area the captured move still arrives.
    pLog->m_fired.clear();
    CGuiMouseEvent move(kMouseCapturedMove, PointF(30, 40));
    pTop->m_pCapture->L2R_MouseEvent(NewId(), &move);
    EXPECT_EQ(pLog->m_fired, std::vector<int>{1});
    EXPECT_TRUE(pDrag->R2L_GetPoint(NewId(), 1).Equals(PointF(30, 40)));

    pLog->m_fired.clear();
    CGuiMouseEvent release(kMouseLeftUpCaptured, PointF(31, 41));
    pTop->m_pCapture->L2R_MouseEvent(NewId(), &release);
    EXPECT_EQ(pLog->m_fired, (std::vector<int>{2, 3}));
    EXPECT_FALSE(pDrag->R2L_GetBoolean(NewId(), 3));
    EXPECT_TRUE(pDrag->R2L_GetPoint(NewId(), 0).Equals(PointF(2, 3)));
    EXPECT_TRUE(pDrag->R2L_GetPoint(NewId(), 2).Equals(PointF(31, 41)));
    EXPECT_EQ(m_pSynth->m_pCaptureHolder, nullptr);
    EXPECT_TRUE(m_pSynth->m_captureList.empty());
    EXPECT_EQ(pTop->m_releases, 1);
    EXPECT_EQ(pDrag->L2R_GetMousePositionInfo(NewId(), PointF(0, 0), 0), nullptr);
}

class DragAccuTest : public MouseComponentsTest {
protected:
    void SetUp() override
    {
        MouseComponentsTest::SetUp();
        Headless::Reset(800, 600);
        m_pAccu = static_cast<CInstMouseDragAccu*>(Make(397));
        m_pSource = Source();
        m_cursorName = Feed(m_pSource, kConnectorString, m_pAccu, 1);
        m_setValue = Feed(m_pSource, kConnectorPoint, m_pAccu, 4);
        m_pLog = LogOutputs(m_pAccu);
        m_pAccu->SetValue(PointF(0.5f, 0.5f));
    }
    void TearDown() override
    {
        Headless::Reset();
        MouseComponentsTest::TearDown();
    }
    PointF Value() { return m_pAccu->R2L_GetPoint(NewId(), 1); }
    void MoveTo(float x, float y) { Send(m_pAccu, kMouseCapturedMove, PointF(x, y), NewId()); }

    CInstMouseDragAccu* m_pAccu = nullptr;
    CValueSource* m_pSource = nullptr;
    int m_cursorName = 0;
    int m_setValue = 0;
    CFireLog* m_pLog = nullptr;
};

void ExpectPoint(const PointF& p, float x, float y)
{
    EXPECT_NEAR(p.X, x, 1e-5);
    EXPECT_NEAR(p.Y, y, 1e-5);
}

TEST_F(DragAccuTest, MovesTheValueByTheStepFactorAndClampsWithoutMovingTheReference)
{
    Send(m_pAccu, kMouseLeftDown, PointF(10, 10), NewId());
    EXPECT_EQ(m_pLog->m_fired, (std::vector<int>{3, 0, 1}));
    MoveTo(14, 10);
    ExpectPoint(Value(), 0.7f, 0.5f);
    MoveTo(50, 10);
    ExpectPoint(Value(), 1.0f, 0.5f);
    MoveTo(14, 10);
    ExpectPoint(Value(), 0.7f, 0.5f);
    MoveTo(14, 12);   // moving down raises y
    ExpectPoint(Value(), 0.7f, 0.6f);
    MoveTo(14, -100);
    ExpectPoint(Value(), 0.7f, 0.0f);
    Send(m_pAccu, kMouseLeftUpCaptured, PointF(0, 0), NewId());
    ExpectPoint(m_pAccu->R2L_GetPoint(NewId(), 0), 0.5f, 0.5f);
    ExpectPoint(m_pAccu->R2L_GetPoint(NewId(), 2), 0.7f, 0.0f);
    EXPECT_FALSE(m_pAccu->R2L_GetBoolean(NewId(), 3));
}

TEST_F(DragAccuTest, ANewFactorMidDragContinuesFromTheValueReached)
{
    const int factor = Feed(m_pSource, kConnectorPoint, m_pAccu, 3);
    m_pSource->V(factor).point = PointF(0.1f, 0.1f);
    Send(m_pAccu, kMouseLeftDown, PointF(0, 0), NewId());
    MoveTo(2, 0);
    ExpectPoint(Value(), 0.7f, 0.5f);
    m_pSource->V(factor).point = PointF(0.01f, 0.1f);
    MoveTo(3, 0);   // re-based here: the move itself adds nothing
    ExpectPoint(Value(), 0.7f, 0.5f);
    MoveTo(13, 0);
    ExpectPoint(Value(), 0.8f, 0.5f);
}

TEST_F(DragAccuTest, SetValueClampsAndFiresNothingAndWaitsOutADrag)
{
    m_pSource->V(m_setValue).point = PointF(1.5f, -2);
    m_pAccu->L2R_TriggerId(NewId(), 4);
    ExpectPoint(Value(), 1, 0);
    EXPECT_TRUE(m_pLog->m_fired.empty());
    m_pAccu->SetValue(PointF(std::nanf(""), 0.25f));
    ExpectPoint(Value(), 0, 0.25f);
    Send(m_pAccu, kMouseLeftDown, PointF(0, 0), NewId());
    m_pSource->V(m_setValue).point = PointF(0.9f, 0.9f);
    m_pAccu->L2R_TriggerId(NewId(), 4);
    ExpectPoint(Value(), 0, 0.25f);
}

TEST_F(DragAccuTest, AHiddenCursorIsPutBackWhenItLeavesTheWorkAreaLessFivePixels)
{
    m_pSource->V(m_cursorName).s = "hidden";
    SetCursorPos(400, 300);
    Send(m_pAccu, kMouseLeftDown, PointF(0, 0), NewId());
    MONITORINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetMonitorInfo(MonitorFromWindow(GetDesktopWindow(), MONITOR_DEFAULTTONEAREST), &info));
    const RECT work = info.rcWork;

    // Inside the margin: the cursor stays.
    SetCursorPos(work.right - 6, 300);
    MoveTo(2, 0);
    POINT at{};
    GetCursorPos(&at);
    EXPECT_EQ(at.x, work.right - 6);
    ExpectPoint(Value(), 0.6f, 0.5f);

    // Past it: back at the start, and the value goes on from where it was.
    SetCursorPos(work.right - 3, 300);
    MoveTo(4, 0);
    GetCursorPos(&at);
    EXPECT_EQ(at.x, 400);
    EXPECT_EQ(at.y, 300);
    ExpectPoint(Value(), 0.8f, 0.5f);
    MoveTo(5, 0);
    ExpectPoint(Value(), 0.85f, 0.5f);
}

TEST_F(DragAccuTest, ItsValueSurvivesSaveAndLoadAndTheNextComponentStillLoads)
{
    CInstCustom module(kModuleTypeId, nullptr, nullptr);
    auto* pAccu = static_cast<CInstMouseDragAccu*>(CreateInstById(397, &module, nullptr));
    module.GetModuleContents().AddInst(pAccu);
    module.GetModuleContents().AddInst(CreateInstById(1111, &module, nullptr));
    module.GetModuleContents().AddInst(CreateInstById(634, &module, nullptr));
    pAccu->SetValue(PointF(0.25f, 0.75f));
    const Bytes saved = Write([&](CArchive& ar) { module.Save(ar); });

    CInstCustom loaded(kModuleTypeId, nullptr, nullptr);
    const ULONGLONG left = Read(saved, [&](CArchive& ar) {
        WORD typeId = 0;
        ar >> typeId;
        loaded.Load(ar, 171);
    });
    EXPECT_EQ(left, 0u);
    ASSERT_EQ(loaded.GetContents().size(), 3u);
    auto* pCopy = dynamic_cast<CInstMouseDragAccu*>(loaded.GetContents()[0]);
    ASSERT_NE(pCopy, nullptr);
    ExpectPoint(pCopy->GetValue(), 0.25f, 0.75f);
    EXPECT_NE(dynamic_cast<CInstMouseWheel*>(loaded.GetContents()[1]), nullptr);
    EXPECT_EQ(loaded.GetContents()[2]->GetAskedTypeId(), 634);
    EXPECT_EQ(Write([&](CArchive& ar) { loaded.Save(ar); }), saved);
}

TEST_F(MouseComponentsTest, CaptureComponentRewritesCapturedKindsWhileItCaptures)
{
    CViewTop* pTop = Top();
    CInst* p = Make(426);
    Link(pTop->GetOutput(0), p->GetInput(0));
    CMouseEnd* pEnd = MouseEnd();
    Link(p->GetOutput(0), pEnd->GetInput(0));
    Send(p, kMouseCapturedMove, PointF(1, 1));
    p->L2R_TriggerId(NewId(), 1);
    EXPECT_EQ(m_pSynth->m_pCaptureHolder, p);
    EXPECT_EQ(pTop->m_captures, 1);
    Send(p, kMouseCapturedMove, PointF(1, 1));
    Send(p, kMouseLeftUpCaptured, PointF(1, 1));
    p->L2R_TriggerId(NewId(), 2);
    EXPECT_EQ(m_pSynth->m_pCaptureHolder, nullptr);
    EXPECT_EQ(pTop->m_releases, 1);
    Send(p, kMouseLeftUpCaptured, PointF(1, 1));
    // Links that hold no capture stop the captured kinds; rewritten, they pass.
    EXPECT_EQ(pEnd->m_kinds, (std::vector<int>{kMouseMove, kMouseLeftUp}));
}

TEST_F(MouseComponentsTest, DropFilterTakesExtensionsFoldersAndACount)
{
    TempDir dir;
    const CString folder = (dir.path() / "samples").string().c_str();
    std::filesystem::create_directory(dir.path() / "samples");
    const CString folderWav = (dir.path() / "kit.wav").string().c_str();
    std::filesystem::create_directory(dir.path() / "kit.wav");
    struct Case {
        const char* what;
        std::vector<CString> files;
        const char* filter;
        bool folders;
        int count;
        std::vector<CString> accepted;
    };
    const std::vector<CString> five = {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"};
    const Case cases[] = {
        {"the filter as typed", {"C:\\a\\b.wav", "x.MP3", "song.flac"}, " *.WAV, mp3", false, 5,
         {"C:\\a\\b.wav", "x.MP3"}},
        {"names without a dot", {"README", "wav"}, "wav", false, 0, {}},
        {"a folder only with folders allowed", {folder}, "wav", true, 0, {folder}},
        {"or when its name ends in an accepted extension", {folder, folderWav}, "wav", false, 5, {folderWav}},
        {"no filter takes every file but no folder", {"a.txt", folder}, "", false, 5, {"a.txt"}},
        {"no filter, folders allowed", {"a.txt", folder}, " ", true, 5, {"a.txt", folder}},
        {"the count unlinked keeps the first", five, "wav", false, 0, {"a.wav"}},
        {"a count of 3", five, "wav", false, 3, {"a.wav", "b.wav", "c.wav"}},
        {"odd characters in names are only compared", {CString(std::string(5000, 'x').c_str()) + ".w?v|;\n"},
         "wav", false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CInstMouseDropFiles::AcceptedFiles(c.files, c.filter, c.folders, c.count), c.accepted);
    }
}

TEST_F(MouseComponentsTest, FilesDraggedAcrossAndDroppedFireInOrder)
{
    CViewTop* pTop = Top();
    CInst* p = Make(662);
    Link(pTop->GetOutput(0), p->GetInput(0));
    CValueSource* pSource = Source();
    pSource->V(Feed(pSource, kConnectorArea, p, 1)).area = RectF(0, 0, 10, 10);
    pSource->V(Feed(pSource, kConnectorString, p, 2)).s = "wav";
    CFireLog* pLog = LogOutputs(p);
    auto send = [&](int kind, PointF point, std::vector<CString> files = {"a.wav", "b.txt"}) {
        pLog->m_fired.clear();
        CGuiMouseEvent event(kind, point);
        event.m_files = std::move(files);
        p->L2R_MouseEvent(NewId(), &event, 0);
        return event.m_accepted;
    };
    EXPECT_FALSE(send(kMouseDragOver, PointF(20, 20)));
    EXPECT_TRUE(pLog->m_fired.empty());
    EXPECT_TRUE(send(kMouseDragOver, PointF(1, 2)));
    EXPECT_EQ(pLog->m_fired, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(p->R2L_GetBoolean(NewId(), 3));
    EXPECT_EQ(*p->R2L_GetStringArray(NewId(), 0), std::vector<CString>{"a.wav"});
    EXPECT_TRUE(send(kMouseDragOver, PointF(3, 4)));
    EXPECT_EQ(pLog->m_fired, (std::vector<int>{1, 2}));
    EXPECT_FLOAT_EQ(p->R2L_GetFloat(NewId(), 1), 3);
    EXPECT_FLOAT_EQ(p->R2L_GetFloat(NewId(), 2), 4);
    EXPECT_TRUE(send(kMouseDragOver, PointF(11, 4)));
    EXPECT_EQ(pLog->m_fired, std::vector<int>{3});
    EXPECT_FALSE(p->R2L_GetBoolean(NewId(), 3));

    EXPECT_TRUE(send(kMouseDragOver, PointF(1, 1)));
    EXPECT_TRUE(send(kMouseDrop, PointF(2, 2)));
    EXPECT_EQ(pLog->m_fired, (std::vector<int>{0, 1, 2, 4, 3}));
    EXPECT_FALSE(p->R2L_GetBoolean(NewId(), 3));

    // Nothing acceptable counts as outside; leaving the view ends the files-over state.
    EXPECT_FALSE(send(kMouseDragOver, PointF(1, 1), {"x.txt"}));
    EXPECT_TRUE(send(kMouseDragOver, PointF(1, 1)));
    EXPECT_TRUE(send(kMouseDragLeave, PointF(1, 1)));
    EXPECT_EQ(pLog->m_fired, std::vector<int>{3});
    EXPECT_FALSE(send(kMouseLeftDown, PointF(1, 1)));
}

TEST_F(MouseComponentsTest, InfoAnswersItsCursorAndTooltipWithLineBreaks)
{
    CInst* p = Make(393);
    CValueSource* pSource = Source();
    pSource->V(Feed(pSource, kConnectorString, p, 1)).s = "hand";
    pSource->V(Feed(pSource, kConnectorString, p, 2)).s = "Gain\\nin dB\\n";
    CMouseCursorInfo* pInfo = p->L2R_GetMousePositionInfo(NewId(), PointF(100, 100), 0);
    ASSERT_NE(pInfo, nullptr);
    EXPECT_EQ(pInfo->m_cursorType, CursorTypeFromName("hand"));
    EXPECT_EQ(pInfo->m_tooltip, CString("Gain\nin dB\n"));
}

TEST_F(MouseComponentsTest, WheelKeepsTheNotchesAndTruncatesTowardZero)
{
    CInst* p = Make(1111);
    EXPECT_EQ(p->GetName(), CString("Mouse Wheel"));
    struct Case {
        int kind;
        float value;
        float expected;
        int truncated;
    };
    const Case cases[] = {{kMouseWheel, 1, 1, 1}, {kMouseWheel, -1, -1, -1}, {kMouseWheelCaptured, -0.5f, -0.5f, 0},
                          {kMouseLeftDown, 3, -0.5f, 0}};
    for (const Case& c : cases) {
        CGuiMouseEvent event(c.kind, PointF(0, 0));
        event.m_value = c.value;
        p->L2R_MouseEvent(NewId(), &event, 0);
        EXPECT_EQ(event.m_accepted, c.kind != kMouseLeftDown);
        EXPECT_FLOAT_EQ(p->R2L_GetFloat(NewId(), 0), c.expected);
        EXPECT_EQ(p->R2L_GetInt(NewId(), 0), c.truncated);
    }
    EXPECT_EQ(p->GetOutput(0)->GetTriggerCount(), 3u);
}

} // namespace
