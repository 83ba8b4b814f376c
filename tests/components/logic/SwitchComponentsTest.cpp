#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

#include "components/gui/PaintTool.h"
#include "components/logic/SwitchComponents.h"
#include "platform/mfc/Exceptions.h"
#include "plugin/FontDescription.h"
#include "tests/components/maths/AllMathsFixture.h"
#include "tests/support/ArchiveBytes.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class SwitchTest : public AllMathsFixture {
protected:
    // A sink on output 0, emptied of what the link itself sent.
    CMathsSink* Watch(CInst* p, int type)
    {
        CMathsSink* pSink = Sink(type);
        Connect(p, 0, pSink, 0);
        pSink->m_triggers.clear();
        return pSink;
    }
};

// A consumer that sends every trigger it gets straight back into input n of the switch.
class CEcho : public CInst {
public:
    CEcho(CInstCustom* pParent, CInst* pTarget, int input) : CInst(0, pParent, nullptr), m_pTarget(pTarget), m_input(input)
    {
        auto* pIn = new CConnectorIn(this, 0, 0, 0);
        pIn->SetType(kConnectorFloat);
        m_inputs.push_back(pIn);
    }
    void L2R_TriggerId(DWORD id, int) override
    {
        ++m_count;
        m_pTarget->L2R_TriggerId(id, m_input);
    }
    CInst* m_pTarget;
    int m_input;
    int m_count = 0;
};

TEST_F(SwitchTest, LastSwitchFollowsTheInputTriggeredLast)
{
    auto* p = Make<CInstAllLSwitch>(1054);
    CMathsSource* pA = Feed(p, 0, kConnectorFloat);
    CMathsSource* pB = Feed(p, 1, kConnectorFloat);
    ASSERT_EQ(Types(p), (std::vector<int>{kConnectorFloat, kConnectorFloat, kConnectorFloat}));
    CMathsSink* pSink = Watch(p, kConnectorFloat);
    pA->m_f = 1;
    pB->m_f = 2;
    p->L2R_TriggerId(100, 1);
    EXPECT_EQ(p->R2L_GetFloat(NewId(), 0), 2.0f);
    EXPECT_EQ(pSink->m_triggers, (std::vector<DWORD>{100}));
    pB->m_f = 3;
    EXPECT_EQ(p->R2L_GetFloat(NewId(), 0), 2.0f);
    p->L2R_TriggerId(101, 0);
    EXPECT_EQ(p->R2L_GetFloat(NewId(), 0), 1.0f);
    // The same id again at the same input neither latches nor fires; at the other input it does both.
    pA->m_f = 5;
    p->L2R_TriggerId(101, 0);
    EXPECT_EQ(p->R2L_GetFloat(NewId(), 0), 1.0f);
    p->L2R_TriggerId(101, 1);
    EXPECT_EQ(p->R2L_GetFloat(NewId(), 0), 3.0f);
    EXPECT_EQ(pSink->m_triggers, (std::vector<DWORD>{100, 101, 101}));
    // A request of another type answers the default.
    EXPECT_EQ(p->R2L_GetInt(NewId(), 0), 0);
    EXPECT_EQ(p->R2L_GetFloat(NewId(), 1), 0.0f);
}

TEST_F(SwitchTest, LastSwitchCopiesTheSelectedInputAtTheFirstRequest)
{
    // Links made while loading send no trigger, so nothing is latched before the request.
    auto* p = Make<CInstAllLSwitch>(1054);
    CMathsSource* pA = Source(kConnectorString);
    Wire(pA, 0, p, 0);
    Wire(Source(kConnectorString), 0, p, 1);
    p->SetInputType(0, kConnectorString);
    ASSERT_EQ(Types(p), (std::vector<int>{kConnectorString, kConnectorString, kConnectorString}));
    pA->m_s = "first";
    EXPECT_EQ(p->R2L_GetString(NewId(), 0), CString("first"));
    pA->m_s = "second";
    EXPECT_EQ(p->R2L_GetString(NewId(), 0), CString("first"));

    // After a load the saved selected input is copied.
    auto* pSaved = Make<CInstAllLSwitch>(1054);
    Feed(pSaved, 0, kConnectorInt);
    pSaved->L2R_TriggerId(NewId(), 1);
    const Bytes data = Write([&](CArchive& ar) { pSaved->SaveData(ar); });
    auto* pLoaded = Make<CInstAllLSwitch>(1054);
    CMathsSource* pA2 = Source(kConnectorInt);
    CMathsSource* pB2 = Source(kConnectorInt);
    Wire(pA2, 0, pLoaded, 0);
    Wire(pB2, 0, pLoaded, 1);
    EXPECT_EQ(Read(data, [&](CArchive& ar) { pLoaded->LoadData(ar, 171); }), 0u);
    EXPECT_EQ(pLoaded->GetSelectedInput(), 1);
    pA2->m_i = 7;
    pB2->m_i = 8;
    EXPECT_EQ(pLoaded->R2L_GetInt(NewId(), 0), 8);
}

TEST_F(SwitchTest, LastSwitchIgnoresATriggerComingBackWhileItFires)
{
    auto* p = Make<CInstAllLSwitch>(1054);
    CMathsSource* pA = Feed(p, 0, kConnectorFloat);
    CMathsSource* pB = Feed(p, 1, kConnectorFloat);
    auto* pEcho = Adopt(std::make_unique<CEcho>(&m_module, p, 1));
    Connect(p, 0, pEcho, 0);
    pEcho->m_count = 0;
    pA->m_f = 1;
    pB->m_f = 2;
    p->L2R_TriggerId(200, 0);
    EXPECT_EQ(pEcho->m_count, 1);
    EXPECT_EQ(p->R2L_GetFloat(NewId(), 0), 1.0f);
}

TEST_F(SwitchTest, OlderIdsFixInputZero)
{
    struct SCase {
        WORD oldId;
        WORD currentId;
        int input0;
    };
    const SCase cases[] = {{93, 1054, kConnectorInt},           {404, 1054, kConnectorColour},
                           {1017, 1054, kConnectorStringArray}, {90, 1053, kConnectorInt},
                           {129, 1053, kConnectorArea},         {498, 1053, kConnectorStringArray}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.oldId);
        auto* p = Make(c.oldId);
        EXPECT_EQ(p->GetTypeId(), c.currentId);
        EXPECT_EQ(p->GetInput(0)->GetType(), c.input0);
        EXPECT_EQ(p->GetFixedInputs(), (std::vector<int>{0}));
    }
}

TEST_F(SwitchTest, SampleSwitchHoldsTheValueOfTheLastTrigger)
{
    auto* p = Make<CInstAllTSwitch>(1053);
    CMathsSource* pValue = Feed(p, 0, kConnectorInt);
    ASSERT_EQ(Types(p), (std::vector<int>{kConnectorInt, kConnectorTrigger, kConnectorInt}));
    CMathsSink* pSink = Watch(p, kConnectorInt);
    pValue->m_i = 4;
    EXPECT_EQ(p->R2L_GetInt(NewId(), 0), 0);
    p->L2R_TriggerId(300, 0);
    EXPECT_EQ(p->R2L_GetInt(NewId(), 0), 0);
    EXPECT_TRUE(pSink->m_triggers.empty());
    p->L2R_TriggerId(301, 1);
    EXPECT_EQ(p->R2L_GetInt(NewId(), 0), 4);
    const int asks = pValue->m_asks;
    pValue->m_i = 9;
    EXPECT_EQ(p->R2L_GetInt(NewId(), 0), 4);
    EXPECT_EQ(pValue->m_asks, asks);
    // An unchanged value still fires.
    pValue->m_i = 4;
    p->L2R_TriggerId(302, 1);
    EXPECT_EQ(pSink->m_triggers, (std::vector<DWORD>{301, 302}));
}

TEST_F(SwitchTest, SampleReportsChangesByOrderedEquality)
{
    struct SCase {
        const char* pszWhat;
        int type;
        std::function<void(CMathsSource&)> first;
        std::function<void(CMathsSource&)> second;
        bool changed;
    };
    const SCase cases[] = {
        {"same float", kConnectorFloat, [](auto& s) { s.m_f = 1; }, [](auto& s) { s.m_f = 1; }, false},
        {"NaN float", kConnectorFloat, [](auto& s) { s.m_f = kNaN; }, [](auto& s) { s.m_f = kNaN; }, true},
        {"same text", kConnectorString, [](auto& s) { s.m_s = "ab"; }, [](auto& s) { s.m_s = "ab"; }, false},
        {"text case", kConnectorString, [](auto& s) { s.m_s = "ab"; }, [](auto& s) { s.m_s = "AB"; }, true},
        {"same ints", kConnectorIntArray, [](auto& s) { s.m_ints = {1, 2}; }, [](auto& s) { s.m_ints = {1, 2}; }, false},
        {"longer ints", kConnectorIntArray, [](auto& s) { s.m_ints = {1}; }, [](auto& s) { s.m_ints = {1, 2}; }, true},
        {"NaN in floats", kConnectorFloatArray, [](auto& s) { s.m_floats = {kNaN}; }, [](auto&) {}, true},
        {"same point", kConnectorPoint, [](auto& s) { s.m_point = {1, 2}; }, [](auto&) {}, false},
        {"moved point", kConnectorPoint, [](auto& s) { s.m_point = {1, 2}; }, [](auto& s) { s.m_point = {1, 3}; }, true},
        {"missing area", kConnectorArea, [](auto& s) { s.m_bArea = false; }, [](auto&) {}, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        auto* p = Make<CInstAllTSwitch>(1053);
        CMathsSource* pValue = Feed(p, 0, c.type);
        c.first(*pValue);
        EXPECT_TRUE(p->SampleInput(NewId()));
        c.second(*pValue);
        EXPECT_EQ(p->SampleInput(NewId()), c.changed);
    }
}

TEST_F(SwitchTest, SampleSwitchRecordsTheHeldValue)
{
    struct SCase {
        const char* pszWhat;
        int type;
        std::function<void(CMathsSource&)> set;
        std::function<void(CInstAllTSwitch&)> check;
    };
    const SCase cases[] = {
        {"text", kConnectorString, [](auto& s) { s.m_s = "kept"; },
         [](auto& p) { EXPECT_EQ(p.R2L_GetString(1, 0), CString("kept")); }},
        {"text never sampled", kConnectorString, nullptr, [](auto& p) { EXPECT_EQ(p.R2L_GetString(1, 0), CString()); }},
        {"float", kConnectorFloat, [](auto& s) { s.m_f = 2.5f; }, [](auto& p) { EXPECT_EQ(p.R2L_GetFloat(1, 0), 2.5f); }},
        {"area", kConnectorArea, [](auto& s) { s.m_area = Gdiplus::RectF(1, 2, 3, 4); },
         [](auto& p) { ASSERT_NE(p.R2L_GetArea(1, 0), nullptr); EXPECT_EQ(p.R2L_GetArea(1, 0)->Height, 4.0f); }},
        {"strings", kConnectorStringArray, [](auto& s) { s.m_strings = {"a", "bc"}; },
         [](auto& p) { EXPECT_EQ(*p.R2L_GetStringArray(1, 0), (std::vector<CString>{"a", "bc"})); }},
        {"points", kConnectorPointArray, [](auto& s) { s.m_points = {{1, 2}}; },
         [](auto& p) { EXPECT_EQ(p.R2L_GetPointArray(1, 0)->at(0).Y, 2.0f); }},
        {"bool", kConnectorBoolean, [](auto& s) { s.m_b = true; }, [](auto& p) { EXPECT_TRUE(p.R2L_GetBoolean(1, 0)); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        auto* p = Make<CInstAllTSwitch>(1053);
        CMathsSource* pValue = Feed(p, 0, c.type);
        if (c.set) {
            c.set(*pValue);
            p->SampleInput(NewId());
        }
        const Bytes data = Write([&](CArchive& ar) { p->SaveData(ar); });
        auto* pCopy = Make<CInstAllTSwitch>(1053);
        EXPECT_EQ(Read(data, [&](CArchive& ar) { pCopy->LoadData(ar, 171); }), 0u);
        ASSERT_EQ(pCopy->GetInput(0)->GetType(), c.type);
        c.check(*pCopy);
        // A truncated record raises the archive's error rather than reading past the end.
        if (data.size() > 1) {
            const Bytes part(data.begin(), data.end() - 1);
            auto* pShort = Make<CInstAllTSwitch>(1053);
            EXPECT_THROW(Read(part, [&](CArchive& ar) { pShort->LoadData(ar, 171); }), CArchiveException);
        }
    }
}

TEST_F(SwitchTest, SampleSwitchRecordEdgeCases)
{
    // Files before 128 hold no area: the held area is four zeros.
    auto* pOld = Make<CInstAllTSwitch>(129);
    EXPECT_EQ(Read({}, [&](CArchive& ar) { pOld->LoadData(ar, 127); }), 0u);
    ASSERT_NE(pOld->R2L_GetArea(1, 0), nullptr);
    EXPECT_EQ(pOld->R2L_GetArea(1, 0)->Width, 0.0f);

    // 148 to 150 read the one-type layout, then the held value.
    const Bytes middle = Write([](CArchive& ar) { ar << BYTE(1) << int(kConnectorInt) << 42; });
    auto* pMiddle = Make<CInstAllTSwitch>(1053);
    EXPECT_EQ(Read(middle, [&](CArchive& ar) { pMiddle->LoadData(ar, 150); }), 0u);
    EXPECT_EQ(pMiddle->R2L_GetInt(1, 0), 42);

    // A negative or oversized count is refused before anything is allocated.
    for (int count : {-1, 1 << 28}) {
        SCOPED_TRACE(count);
        const Bytes bad = Write([&](CArchive& ar) { ar << BYTE(1) << int(kConnectorFloatArray) << count; });
        auto* pBad = Make<CInstAllTSwitch>(1053);
        EXPECT_THROW(Read(bad, [&](CArchive& ar) { pBad->LoadData(ar, 140); }), CArchiveException);
    }
}

TEST(HeldValueTest, SwitchingKindsKeepsOneObject)
{
    CHeldValue held;
    held.SwitchTo(CHeldValue::kColour);
    ASSERT_TRUE(held.Has(CHeldValue::kColour));
    EXPECT_EQ(held.As<Gdiplus::ARGB>(), 0xFF000000u);
    held.As<Gdiplus::ARGB>() = 5;
    held.SwitchTo(CHeldValue::kColour);
    EXPECT_EQ(held.As<Gdiplus::ARGB>(), 5u);
    held.SwitchTo(CHeldValue::kFont);
    EXPECT_EQ(held.Get<Gdiplus::ARGB>(CHeldValue::kColour), nullptr);
    EXPECT_EQ(held.As<CFontSpec>().GetFace(), CString("Arial"));
    held.SwitchTo(CHeldValue::KindOfType(kConnectorTemplate));
    EXPECT_EQ(held.GetKind(), CHeldValue::kNone);
}

} // namespace

namespace {

std::vector<int> FormatNumbers(const Gdiplus::StringFormat* p)
{
    if (!p)
        return {};
    return {p->GetFormatFlags(), p->GetAlignment(), p->GetLineAlignment()};
}

} // namespace

TEST_F(SwitchTest, SampleSwitchComparesStringFormatsByFlagsAndAlignments)
{
    auto* p = Make<CInstAllTSwitch>(1053);
    CMathsSource* pValue = Feed(p, 0, kConnectorStringFormat);
    CMathsSink* pSink = Watch(p, kConnectorStringFormat);
    pValue->m_format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
    pValue->m_format.SetTrimming(Gdiplus::StringTrimmingWord);
    EXPECT_TRUE(p->SampleInput(NewId()));
    EXPECT_FALSE(p->SampleInput(NewId())) << "an equal format";
    const Gdiplus::StringFormat* pHeld = p->R2L_GetStringFormat(1, 0);
    ASSERT_NE(pHeld, nullptr);
    EXPECT_NE(pHeld, &pValue->m_format);
    EXPECT_EQ(pHeld->GetTrimming(), Gdiplus::StringTrimmingCharacter) << "only the three are set";
    pSink->m_triggers.clear();
    p->L2R_TriggerId(NewId(), 1);
    EXPECT_EQ(pSink->m_triggers.size(), 1u) << "fires without a change";
    pValue->m_format.SetAlignment(Gdiplus::StringAlignmentFar);
    EXPECT_TRUE(p->SampleInput(NewId()));
    EXPECT_EQ(FormatNumbers(p->R2L_GetStringFormat(1, 0)), (std::vector<int>{4096, 2, 0}));
    EXPECT_EQ(p->R2L_GetFont(1, nullptr, 0), nullptr) << "another type's request";

    pValue->m_bFormat = false;
    EXPECT_TRUE(p->SampleInput(NewId())) << "no format samples the default";
    EXPECT_EQ(FormatNumbers(p->R2L_GetStringFormat(1, 0)), (std::vector<int>{0, 0, 0}));
}

TEST_F(SwitchTest, LastSwitchLatchesAWholeCopyOfAStringFormat)
{
    auto* p = Make<CInstAllLSwitch>(1054);
    CMathsSource* pA = Feed(p, 0, kConnectorStringFormat);
    Feed(p, 1, kConnectorStringFormat)->m_bFormat = false;
    pA->m_format.SetFormatFlags(Gdiplus::StringFormatFlagsDirectionVertical);
    pA->m_format.SetTrimming(Gdiplus::StringTrimmingWord);
    p->L2R_TriggerId(NewId(), 0);
    const Gdiplus::StringFormat* pHeld = p->R2L_GetStringFormat(1, 0);
    ASSERT_NE(pHeld, nullptr);
    EXPECT_NE(pHeld, &pA->m_format);
    EXPECT_EQ(pHeld->GetFormatFlags(), Gdiplus::StringFormatFlagsDirectionVertical);
    EXPECT_EQ(pHeld->GetTrimming(), Gdiplus::StringTrimmingWord) << "a clone";
    p->L2R_TriggerId(NewId(), 1);
    EXPECT_EQ(FormatNumbers(p->R2L_GetStringFormat(1, 0)), (std::vector<int>{0, 0, 0})) << "a new default one";
}

TEST_F(SwitchTest, StringFormatRecordsRoundTrip)
{
    auto* p = Make<CInstAllTSwitch>(1053);
    CMathsSource* pValue = Feed(p, 0, kConnectorStringFormat);
    pValue->m_format.SetFormatFlags(4099);
    pValue->m_format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    p->SampleInput(NewId());
    const Bytes data = Write([&](CArchive& ar) { p->SaveData(ar); });
    auto* pCopy = Make<CInstAllTSwitch>(1053);
    EXPECT_EQ(Read(data, [&](CArchive& ar) { pCopy->LoadData(ar, 171); }), 0u);
    EXPECT_EQ(FormatNumbers(pCopy->R2L_GetStringFormat(1, 0)), (std::vector<int>{4099, 0, 1}));

    auto* pEmpty = Make<CInstAllTSwitch>(1053);
    Feed(pEmpty, 0, kConnectorStringFormat);
    const Bytes empty = Write([&](CArchive& ar) { pEmpty->SaveData(ar); });
    auto* pEmptyCopy = Make<CInstAllTSwitch>(1053);
    EXPECT_EQ(Read(empty, [&](CArchive& ar) { pEmptyCopy->LoadData(ar, 171); }), 0u);
    EXPECT_EQ(FormatNumbers(pEmptyCopy->R2L_GetStringFormat(1, 0)), (std::vector<int>{0, 0, 0}));
}

namespace {

// The pen of a held paint tool as (kind, colour, width); kind -1 when there is none.
std::tuple<int, Gdiplus::ARGB, float> PenOf(const CPaintTool* p)
{
    if (!p)
        return {-1, 0, 0.0f};
    Gdiplus::Color c;
    const Gdiplus::Pen* pPen = p->GetPen();
    if (!pPen)
        return {p->GetKind(), 0, 0.0f};
    pPen->GetColor(&c);
    return {p->GetKind(), c.GetValue(), pPen->GetWidth()};
}

CPaintTool RedPen(float width)
{
    CPaintTool tool;
    tool.SetPen(new Gdiplus::Pen(Gdiplus::Color(255, 255, 0, 0), width));
    return tool;
}

} // namespace

TEST_F(SwitchTest, PaintToolsAreHeldAsCopiesAndAlwaysChange)
{
    CPaintTool pen = RedPen(2);
    auto* pSample = Make<CInstAllTSwitch>(1053);
    CMathsSource* pValue = Feed(pSample, 0, kConnectorPaintTool);
    Watch(pSample, kConnectorPaintTool);
    pValue->m_pPaintTool = &pen;
    EXPECT_TRUE(pSample->SampleInput(NewId()));
    EXPECT_TRUE(pSample->SampleInput(NewId())) << "paint tools never compare equal";
    const CPaintTool* pHeld = pSample->R2L_GetPaintTool(1, 0);
    ASSERT_NE(pHeld, nullptr);
    EXPECT_NE(pHeld, &pen);
    EXPECT_NE(pHeld->GetPen(), pen.GetPen()) << "a copy shares nothing";
    EXPECT_EQ(PenOf(pHeld), PenOf(&pen));
    EXPECT_EQ(pSample->R2L_GetStringFormat(1, 0), nullptr) << "another type's request";
    pValue->m_pPaintTool = nullptr;
    EXPECT_TRUE(pSample->SampleInput(NewId()));
    EXPECT_EQ(std::get<0>(PenOf(pSample->R2L_GetPaintTool(1, 0))), CPaintTool::kNone);

    auto* pLast = Make<CInstAllLSwitch>(1054);
    Feed(pLast, 0, kConnectorPaintTool)->m_pPaintTool = &pen;
    Feed(pLast, 1, kConnectorPaintTool);
    Watch(pLast, kConnectorPaintTool);
    pLast->L2R_TriggerId(NewId(), 0);
    EXPECT_EQ(PenOf(pLast->R2L_GetPaintTool(1, 0)), PenOf(&pen));
    EXPECT_NE(pLast->R2L_GetPaintTool(1, 0)->GetPen(), pen.GetPen());
    pLast->L2R_TriggerId(NewId(), 1);
    EXPECT_EQ(std::get<0>(PenOf(pLast->R2L_GetPaintTool(1, 0))), CPaintTool::kNone) << "an input without one";
}

TEST_F(SwitchTest, PaintToolRecordsRoundTrip)
{
    CPaintTool pen = RedPen(3);
    auto* p = Make<CInstAllTSwitch>(1053);
    Feed(p, 0, kConnectorPaintTool)->m_pPaintTool = &pen;
    p->SampleInput(NewId());
    const Bytes data = Write([&](CArchive& ar) { p->SaveData(ar); });
    auto* pCopy = Make<CInstAllTSwitch>(1053);
    EXPECT_EQ(Read(data, [&](CArchive& ar) { pCopy->LoadData(ar, 171); }), 0u);
    EXPECT_EQ(PenOf(pCopy->R2L_GetPaintTool(1, 0)), PenOf(&pen));

    auto* pEmpty = Make<CInstAllLSwitch>(1054);
    Feed(pEmpty, 0, kConnectorPaintTool);
    const Bytes empty = Write([&](CArchive& ar) { pEmpty->SaveData(ar); });
    auto* pEmptyCopy = Make<CInstAllLSwitch>(1054);
    EXPECT_EQ(Read(empty, [&](CArchive& ar) { pEmptyCopy->LoadData(ar, 171); }), 0u);
    EXPECT_EQ(std::get<0>(PenOf(pEmptyCopy->R2L_GetPaintTool(1, 0))), CPaintTool::kNone);
}
