#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/Inst.h"
#include "core/InstCustomFwd.h"
#include "core/InstSymbol.h"
#include "core/Link.h"
#include "core/SymbolTable.h"
#include "core/ValueConvert.h"
#include "engine/Synth.h"
#include "plugin/AppSettings.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// Free slots of the descriptor table (no type uses 806 to 899).
constexpr WORD kSourceId = 860;
constexpr WORD kSinkId = 861;

// The source has one output of each of these types, in this order.
const int kSourceTypes[] = {kConnectorString,      kConnectorFloat,      kConnectorInt,        kConnectorBoolean,
                            kConnectorTrigger,     kConnectorFloatArray, kConnectorIntArray,   kConnectorStringArray,
                            kConnectorPointArray,  kConnectorArea,       kConnectorPoint,      kConnectorValue,
                            kConnectorColour,      kConnectorTemplate};

int SourceOutput(int type)
{
    for (int i = 0; i < static_cast<int>(std::size(kSourceTypes)); ++i)
        if (kSourceTypes[i] == type)
            return i;
    ADD_FAILURE() << "no source output of type " << type;
    return 0;
}

// Sink inputs: 0 Float (the merging input), 1 and 2 Trigger.
void RegisterDescriptors()
{
    if (!GetInstSymbol(kSourceId)) {
        CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kSourceId);
        p->SetFaceRect(RectF(-1, 0, 6, 30));
        float y = 1;
        for (int type : kSourceTypes) {
            p->AddOutput(y, type, "", "");
            y += 2;
        }
    }
    if (!GetInstSymbol(kSinkId)) {
        CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kSinkId);
        p->SetFaceRect(RectF(-1, 0, 6, 6));
        p->AddInput(1, kConnectorFloat, "", "");
        p->AddInput(3, kConnectorTrigger, "", "");
        p->AddInput(5, kConnectorTrigger, "", "");
    }
}

// What a source answers on every output; null arrays and areas unless set.
struct SAnswers {
    float f = 0;
    int i = 0;
    bool b = false;
    CString s;
    std::vector<float> floats;
    std::vector<int> ints;
    std::vector<CString> strings;
    std::vector<PointF> points;
    bool hasFloats = false, hasInts = false, hasStrings = false, hasPoints = false;
    PointF point;
    RectF area;
    bool hasArea = false;
    Gdiplus::ARGB color = 0;
    bool hasColor = false;
};

class CSource : public CInst {
public:
    explicit CSource(CInstCustom* pParent) : CInst(kSourceId, pParent, nullptr) {}

    bool R2L_GetBoolean(DWORD, int) override { return ++m_asks, m_v.b; }
    int R2L_GetInt(DWORD, int) override { return ++m_asks, m_v.i; }
    float R2L_GetFloat(DWORD, int) override { return ++m_asks, m_v.f; }
    CString R2L_GetString(DWORD, int) override { return ++m_asks, m_v.s; }
    PointF R2L_GetPoint(DWORD, int) override { return ++m_asks, m_v.point; }
    RectF* R2L_GetArea(DWORD, int) override { return ++m_asks, m_v.hasArea ? &m_v.area : nullptr; }
    Gdiplus::ARGB* R2L_GetColor(DWORD, int) override { return ++m_asks, m_v.hasColor ? &m_v.color : nullptr; }
    std::vector<float>* R2L_GetFloatArray(DWORD, int) override
    {
        return ++m_asks, m_v.hasFloats ? &m_v.floats : nullptr;
    }
    std::vector<int>* R2L_GetIntArray(DWORD, int) override { return ++m_asks, m_v.hasInts ? &m_v.ints : nullptr; }
    std::vector<CString>* R2L_GetStringArray(DWORD, int) override
    {
        return ++m_asks, m_v.hasStrings ? &m_v.strings : nullptr;
    }
    std::vector<PointF>* R2L_GetPointArray(DWORD, int) override
    {
        return ++m_asks, m_v.hasPoints ? &m_v.points : nullptr;
    }

    SAnswers m_v;
    int m_asks = 0;
};

struct SArrival {
    const CInst* pInst;
    int index;
    DWORD id;
};

class CSink : public CInst {
public:
    CSink(CInstCustom* pParent, std::vector<SArrival>* pLog) : CInst(kSinkId, pParent, nullptr), m_pLog(pLog) {}

    void L2R_TriggerId(DWORD id, int index) override
    {
        m_pLog->push_back({this, index, id});
        m_fanOutSeen.push_back(IsInTriggerFanOut(this));
    }

    std::vector<SArrival>* m_pLog;
    std::vector<bool> m_fanOutSeen;
};

class ValuePullTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterDescriptors(); }
    // The parts own the components: the module must not delete them again.
    void TearDown() override
    {
        m_parts.clear();
        m_module.GetContents().clear();
    }

    CSource* AddSource()
    {
        auto p = std::make_unique<CSource>(&m_module);
        return Place(std::move(p));
    }
    CSink* AddSink()
    {
        auto p = std::make_unique<CSink>(&m_module, &m_log);
        return Place(std::move(p));
    }
    template <class T> T* Place(std::unique_ptr<T> p)
    {
        T* raw = p.get();
        raw->SetContentsIndex(static_cast<short>(m_module.GetContents().size()));
        m_module.GetContents().push_back(raw);
        m_parts.push_back(std::move(p));
        return raw;
    }
    CLink* Connect(CInst* pFrom, int output, CInst* pTo, int input)
    {
        auto* pLink = new CLink(&m_module);
        pLink->SetFrom(pFrom->GetOutput(output));
        pLink->SetTo(pTo->GetInput(input));
        m_module.GetLinks().push_back(pLink);
        return pLink;
    }

    CSynth m_synth;
    CInstCustom m_module{0, nullptr, nullptr, &m_synth};
    std::vector<SArrival> m_log;
    // Destroyed before the module; their connectors delete the links.
    std::vector<std::unique_ptr<CInst>> m_parts;
};

enum class Ask { Float, Int, Bool, String, Point, FloatArray, IntArray, StringArray, PointArray };

template <class T, class F> CString ArrayText(const std::vector<T>* p, F format)
{
    if (!p)
        return "null";
    CString text("[");
    for (size_t i = 0; i < p->size(); ++i)
        text += (i ? "|" : "") + format((*p)[i]);
    return text + "]";
}

CString G(float v)
{
    CString t;
    t.Format("%.9g", static_cast<double>(v));
    return t;
}

CString PointText(const PointF& p) { return "(" + G(p.X) + "," + G(p.Y) + ")"; }

// The answer of one getter as comparable text.
CString AskText(CConnectorBase* pConnector, Ask ask, DWORD id)
{
    CString t;
    switch (ask) {
    case Ask::Float:
        return G(pConnector->GetFloat(id));
    case Ask::Int:
        t.Format("%d", pConnector->GetInt(id));
        return t;
    case Ask::Bool:
        return pConnector->GetBoolean(id) ? "true" : "false";
    case Ask::String:
        return pConnector->GetString(id);
    case Ask::Point:
        return PointText(pConnector->GetPoint(id));
    case Ask::FloatArray:
        return ArrayText(pConnector->GetFloatArray(id), G);
    case Ask::IntArray:
        return ArrayText(pConnector->GetIntArray(id), [](int v) {
            CString s;
            s.Format("%d", v);
            return s;
        });
    case Ask::StringArray:
        return ArrayText(pConnector->GetStringArray(id), [](const CString& s) { return s; });
    case Ask::PointArray:
        return ArrayText(pConnector->GetPointArray(id), PointText);
    }
    return CString();
}

TEST_F(ValuePullTest, OutputsConvertFromTheirOwnTypeToTheKindAsked)
{
    struct Case {
        const char* name;
        int type;
        void (*setup)(SAnswers&);
        Ask ask;
        const char* expected;
    };
    const Case cases[] = {
        {"float 2.99999 to int", kConnectorFloat, [](SAnswers& v) { v.f = 2.99999f; }, Ask::Int, "3"},
        {"float 2.5 to int", kConnectorFloat, [](SAnswers& v) { v.f = 2.5f; }, Ask::Int, "2"},
        {"float -2.99999 to int", kConnectorFloat, [](SAnswers& v) { v.f = -2.99999f; }, Ask::Int, "-3"},
        {"float NaN to int", kConnectorFloat, [](SAnswers& v) { v.f = std::numeric_limits<float>::quiet_NaN(); },
         Ask::Int, "-2147483648"},
        {"float 3e9 to int", kConnectorFloat, [](SAnswers& v) { v.f = 3e9f; }, Ask::Int, "-2147483648"},
        {"float third to string", kConnectorFloat, [](SAnswers& v) { v.f = 1.0f / 3.0f; }, Ask::String, "0.333333"},
        {"float 0 to bool", kConnectorFloat, [](SAnswers& v) { v.f = 0; }, Ask::Bool, "false"},
        {"float NaN to bool", kConnectorFloat, [](SAnswers& v) { v.f = std::numeric_limits<float>::quiet_NaN(); },
         Ask::Bool, "true"},
        {"float to point", kConnectorFloat, [](SAnswers& v) { v.f = 1.5f; }, Ask::Point, "(1.5,1.5)"},
        {"float to one-element float array", kConnectorFloat, [](SAnswers& v) { v.f = 2.5f; }, Ask::FloatArray,
         "[2.5]"},
        {"float to one-element int array", kConnectorFloat, [](SAnswers& v) { v.f = 2.5f; }, Ask::IntArray, "[2]"},
        {"string yes to float", kConnectorString, [](SAnswers& v) { v.s = "yes"; }, Ask::Float, "1"},
        {"string 2.5abc to float", kConnectorString, [](SAnswers& v) { v.s = "2.5abc"; }, Ask::Float, "2.5"},
        {"string abc to float", kConnectorString, [](SAnswers& v) { v.s = "abc"; }, Ask::Float, "0"},
        {"string On to int", kConnectorString, [](SAnswers& v) { v.s = "On"; }, Ask::Int, "1"},
        {"string 42x to int", kConnectorString, [](SAnswers& v) { v.s = "42x"; }, Ask::Int, "42"},
        {"string t to bool", kConnectorString, [](SAnswers& v) { v.s = "t"; }, Ask::Bool, "true"},
        {"string no to bool", kConnectorString, [](SAnswers& v) { v.s = "no"; }, Ask::Bool, "false"},
        {"string asks its float array", kConnectorString,
         [](SAnswers& v) { v.floats = {1, 2}, v.hasFloats = true; }, Ask::FloatArray, "[1|2]"},
        {"int to float", kConnectorInt, [](SAnswers& v) { v.i = 7; }, Ask::Float, "7"},
        {"int 0 to bool", kConnectorInt, [](SAnswers& v) { v.i = 0; }, Ask::Bool, "false"},
        {"int to string", kConnectorInt, [](SAnswers& v) { v.i = -5; }, Ask::String, "-5"},
        {"int to point", kConnectorInt, [](SAnswers& v) { v.i = 3; }, Ask::Point, "(3,3)"},
        {"int to one-element string array", kConnectorInt, [](SAnswers& v) { v.i = 9; }, Ask::StringArray, "[9]"},
        {"boolean to float", kConnectorBoolean, [](SAnswers& v) { v.b = true; }, Ask::Float, "1"},
        {"boolean to int", kConnectorBoolean, [](SAnswers& v) { v.b = true; }, Ask::Int, "1"},
        {"boolean to string", kConnectorBoolean, [](SAnswers& v) { v.b = true; }, Ask::String, "True"},
        {"boolean false to string", kConnectorBoolean, [](SAnswers& v) { v.b = false; }, Ask::String, "False"},
        {"boolean to point", kConnectorBoolean, [](SAnswers& v) { v.b = true; }, Ask::Point, "(1,1)"},
        {"boolean to point array", kConnectorBoolean, [](SAnswers& v) { v.b = true; }, Ask::PointArray, "[(1,1)]"},
        {"trigger to float", kConnectorTrigger, [](SAnswers& v) { v.f = 5; }, Ask::Float, "0"},
        {"trigger to int", kConnectorTrigger, [](SAnswers& v) { v.i = 5; }, Ask::Int, "0"},
        {"trigger to bool", kConnectorTrigger, [](SAnswers& v) { v.b = true; }, Ask::Bool, "false"},
        {"trigger to string", kConnectorTrigger, [](SAnswers& v) { v.s = "x"; }, Ask::String, ""},
        {"trigger to point", kConnectorTrigger, [](SAnswers& v) { v.point = PointF(1, 1); }, Ask::Point, "(0,0)"},
        {"trigger to float array", kConnectorTrigger, [](SAnswers& v) { v.f = 1; }, Ask::FloatArray, "null"},
        {"float array to string", kConnectorFloatArray, [](SAnswers& v) { v.floats = {1, 2}, v.hasFloats = true; },
         Ask::String, "1\r\n2\r\n"},
        {"float array to float counts", kConnectorFloatArray,
         [](SAnswers& v) { v.floats = {1, 2, 3}, v.hasFloats = true; }, Ask::Float, "3"},
        {"float array to int counts", kConnectorFloatArray,
         [](SAnswers& v) { v.floats = {1, 2}, v.hasFloats = true; }, Ask::Int, "2"},
        {"empty float array to bool", kConnectorFloatArray, [](SAnswers& v) { v.hasFloats = true; }, Ask::Bool,
         "false"},
        {"null float array to float", kConnectorFloatArray, [](SAnswers&) {}, Ask::Float, "0"},
        {"int array to float counts", kConnectorIntArray, [](SAnswers& v) { v.ints = {4, 5, 6}, v.hasInts = true; },
         Ask::Float, "3"},
        {"int array to int asks the int", kConnectorIntArray,
         [](SAnswers& v) { v.ints = {4}, v.hasInts = true, v.i = 11; }, Ask::Int, "11"},
        {"int array to string", kConnectorIntArray, [](SAnswers& v) { v.ints = {4, 5}, v.hasInts = true; },
         Ask::String, "4\r\n5\r\n"},
        {"string array to int counts", kConnectorStringArray,
         [](SAnswers& v) { v.strings = {"a", "b"}, v.hasStrings = true; }, Ask::Int, "2"},
        {"string array to bool", kConnectorStringArray, [](SAnswers& v) { v.strings = {"a"}, v.hasStrings = true; },
         Ask::Bool, "true"},
        {"string array to string", kConnectorStringArray,
         [](SAnswers& v) { v.strings = {"a", "b"}, v.hasStrings = true; }, Ask::String, "a\r\nb\r\n"},
        {"point array to string", kConnectorPointArray,
         [](SAnswers& v) { v.points = {PointF(1, 2.5f)}, v.hasPoints = true; }, Ask::String, "1, 2.5\r\n"},
        {"area to string", kConnectorArea, [](SAnswers& v) { v.area = RectF(1, 2, 3, 4.5f), v.hasArea = true; },
         Ask::String, "1, 2, 3, 4.5"},
        {"no area to string", kConnectorArea, [](SAnswers&) {}, Ask::String, "0, 0, 0, 0"},
        {"point to string", kConnectorPoint, [](SAnswers& v) { v.point = PointF(1.5f, 2); }, Ask::String, "1.5, 2"},
        {"value to float", kConnectorValue, [](SAnswers& v) { v.f = 4.5f; }, Ask::Float, "4.5"},
        {"value to point", kConnectorValue, [](SAnswers& v) { v.f = 4.5f; }, Ask::Point, "(4.5,4.5)"},
        {"value to string asks the string", kConnectorValue, [](SAnswers& v) { v.s = "held"; }, Ask::String, "held"},
        {"template asks its string array", kConnectorTemplate,
         [](SAnswers& v) { v.strings = {"x"}, v.hasStrings = true; }, Ask::StringArray, "[x]"},
    };
    CSource* pSource = AddSource();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pSource->m_v = SAnswers();
        c.setup(pSource->m_v);
        CConnectorOut* pOut = pSource->GetOutput(SourceOutput(c.type));
        ASSERT_EQ(pOut->GetType(), c.type);
        EXPECT_EQ(AskText(pOut, c.ask, pSource->NewTriggerId()), c.expected);
    }
}

TEST_F(ValuePullTest, ExactFloatsPreferenceWidensNumberTexts)
{
    CSource* pSource = AddSource();
    pSource->m_v.f = 1.0f / 3.0f;
    CConnectorOut* pOut = pSource->GetOutput(SourceOutput(kConnectorFloat));
    BYTE& exact = GetAppSettings().m_bDisplayExactFloats;
    const BYTE saved = exact;
    exact = 0;
    EXPECT_EQ(pOut->GetString(1), "0.333333");
    exact = 1;
    EXPECT_EQ(pOut->GetString(2), "0.33333334");
    exact = saved;
}

TEST_F(ValuePullTest, AnInputMergesItsLinksInLinkOrder)
{
    struct Case {
        const char* name;
        int type;
        std::vector<void (*)(SAnswers&)> links;
        Ask ask;
        const char* expected;
    };
    const Case cases[] = {
        {"no link float", kConnectorFloat, {}, Ask::Float, "0"},
        {"no link array", kConnectorFloatArray, {}, Ask::FloatArray, "null"},
        {"floats add", kConnectorFloat, {[](SAnswers& v) { v.f = 1.5f; }, [](SAnswers& v) { v.f = 2.25f; }},
         Ask::Float, "3.75"},
        {"ints wrap", kConnectorInt, {[](SAnswers& v) { v.i = INT_MAX; }, [](SAnswers& v) { v.i = 1; }}, Ask::Int,
         "-2147483648"},
        {"texts concatenate", kConnectorString, {[](SAnswers& v) { v.s = "ab"; }, [](SAnswers& v) { v.s = "cd"; }},
         Ask::String, "abcd"},
        {"points add", kConnectorPoint,
         {[](SAnswers& v) { v.point = PointF(1, 2); }, [](SAnswers& v) { v.point = PointF(3, 4); }}, Ask::Point,
         "(4,6)"},
        {"booleans or", kConnectorBoolean, {[](SAnswers& v) { v.b = false; }, [](SAnswers& v) { v.b = true; }},
         Ask::Bool, "true"},
        {"float arrays 3 and 5", kConnectorFloatArray,
         {[](SAnswers& v) { v.floats = {1, 2, 3}, v.hasFloats = true; },
          [](SAnswers& v) { v.floats = {10, 20, 30, 40, 50}, v.hasFloats = true; }},
         Ask::FloatArray, "[11|22|33|40|50]"},
        {"int arrays skip null", kConnectorIntArray,
         {[](SAnswers& v) { v.ints = {1}, v.hasInts = true; }, [](SAnswers&) {},
          [](SAnswers& v) { v.ints = {INT_MAX, 3}, v.hasInts = true; }},
         Ask::IntArray, "[-2147483648|3]"},
        {"only null arrays give an empty buffer", kConnectorIntArray, {[](SAnswers&) {}, [](SAnswers&) {}},
         Ask::IntArray, "[]"},
        {"string arrays append", kConnectorStringArray,
         {[](SAnswers& v) { v.strings = {"a", "b"}, v.hasStrings = true; },
          [](SAnswers& v) { v.strings = {"c"}, v.hasStrings = true; }},
         Ask::StringArray, "[ac|b]"},
        {"point arrays add", kConnectorPointArray,
         {[](SAnswers& v) { v.points = {PointF(1, 1)}, v.hasPoints = true; },
          [](SAnswers& v) { v.points = {PointF(2, 3), PointF(5, 5)}, v.hasPoints = true; }},
         Ask::PointArray, "[(3,4)|(5,5)]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSink* pSink = AddSink();
        for (auto setup : c.links) {
            CSource* pSource = AddSource();
            setup(pSource->m_v);
            Connect(pSource, SourceOutput(c.type), pSink, 0);
        }
        EXPECT_EQ(AskText(pSink->GetInput(0), c.ask, m_synth.m_triggerId + 1), c.expected);
    }
}

TEST_F(ValuePullTest, EachLinkConvertsAtItsOwnOutputBeforeTheMerge)
{
    CSink* pSink = AddSink();
    CSource* pFloat = AddSource();
    CSource* pInt = AddSource();
    CSource* pText = AddSource();
    pFloat->m_v.f = 1.5f;
    pInt->m_v.i = 2;
    pText->m_v.s = "on";
    Connect(pFloat, SourceOutput(kConnectorFloat), pSink, 0);
    Connect(pInt, SourceOutput(kConnectorInt), pSink, 0);
    Connect(pText, SourceOutput(kConnectorString), pSink, 0);
    EXPECT_FLOAT_EQ(pSink->GetInput(0)->GetFloat(1), 4.5f);
}

TEST_F(ValuePullTest, BooleanMergeStopsAtTheFirstTrue)
{
    CSink* pSink = AddSink();
    CSource* pSources[3] = {AddSource(), AddSource(), AddSource()};
    pSources[1]->m_v.b = true;
    for (CSource* p : pSources)
        Connect(p, SourceOutput(kConnectorBoolean), pSink, 0);
    EXPECT_TRUE(pSink->GetInput(0)->GetBoolean(1));
    EXPECT_EQ(pSources[0]->m_asks, 1);
    EXPECT_EQ(pSources[1]->m_asks, 1);
    EXPECT_EQ(pSources[2]->m_asks, 0);
}

TEST_F(ValuePullTest, OneLinkAnswersTheSourcesOwnArrayAndSeveralTheMergeBuffer)
{
    CSink* pSink = AddSink();
    CSource* pFirst = AddSource();
    pFirst->m_v.floats = {1, 2};
    pFirst->m_v.hasFloats = true;
    Connect(pFirst, SourceOutput(kConnectorFloatArray), pSink, 0);
    EXPECT_EQ(pSink->GetInput(0)->GetFloatArray(1), &pFirst->m_v.floats);

    CSource* pSecond = AddSource();
    pSecond->m_v.floats = {5};
    pSecond->m_v.hasFloats = true;
    Connect(pSecond, SourceOutput(kConnectorFloatArray), pSink, 0);
    std::vector<float>* pMerged = pSink->GetInput(0)->GetFloatArray(2);
    ASSERT_NE(pMerged, nullptr);
    EXPECT_EQ(*pMerged, (std::vector<float>{6, 2}));
    // The buffer is reused: a new merge starts empty.
    pFirst->m_v.floats = {1};
    EXPECT_EQ(pSink->GetInput(0)->GetFloatArray(3), pMerged);
    EXPECT_EQ(*pMerged, (std::vector<float>{6}));
}

TEST_F(ValuePullTest, ObjectGettersAskTheFirstSourceDirectly)
{
    CSink* pSink = AddSink();
    CSource* pFirst = AddSource();
    CSource* pSecond = AddSource();
    pFirst->m_v.color = 0xFF102030;
    pFirst->m_v.hasColor = true;
    pSecond->m_v.color = 0xFFFFFFFF;
    pSecond->m_v.hasColor = true;
    // The first link leaves a Float output: no conversion applies to a colour request.
    Connect(pFirst, SourceOutput(kConnectorFloat), pSink, 0);
    Connect(pSecond, SourceOutput(kConnectorColour), pSink, 0);
    EXPECT_EQ(pSink->GetInput(0)->GetColor(1), &pFirst->m_v.color);
    EXPECT_EQ(pSecond->m_asks, 0);
    EXPECT_EQ(pSink->GetInput(1)->GetColor(2), nullptr);
}

TEST_F(ValuePullTest, ColourOutputMakesASolidPaintToolOpaqueBlackWithoutColour)
{
    static std::vector<Gdiplus::ARGB> s_made;
    static int s_tool;
    s_made.clear();
    SGuiRecordAccess& gui = GetGuiRecordAccess();
    const SGuiRecordAccess saved = gui;
    gui.pfnMakeSolidPaintTool = [](CPaintTool*, Gdiplus::ARGB argb) {
        s_made.push_back(argb);
        return reinterpret_cast<CPaintTool*>(&s_tool);
    };
    gui.pfnFreePaintTool = [](CPaintTool*) {};
    {
        CSource* pSource = AddSource();
        CConnectorOut* pOut = pSource->GetOutput(SourceOutput(kConnectorColour));
        EXPECT_EQ(pOut->GetPaintTool(1), reinterpret_cast<CPaintTool*>(&s_tool));
        pSource->m_v.color = 0x80112233;
        pSource->m_v.hasColor = true;
        pOut->GetPaintTool(2);
        EXPECT_EQ(s_made, (std::vector<Gdiplus::ARGB>{0xFF000000, 0x80112233}));
        m_parts.clear();
    }
    gui = saved;
}

TEST_F(ValuePullTest, TriggersReachEveryLinkedInputInLinkOrder)
{
    CSource* pSource = AddSource();
    CSink* pA = AddSink();
    CSink* pB = AddSink();
    const int out = SourceOutput(kConnectorTrigger);
    Connect(pSource, out, pA, 1);
    Connect(pSource, out, pB, 2);
    Connect(pSource, out, pA, 2);

    pSource->GetOutput(out)->Trigger(77);
    ASSERT_EQ(m_log.size(), 3u);
    const SArrival expected[] = {{pA, 1, 77}, {pB, 2, 77}, {pA, 2, 77}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(m_log[i].pInst, expected[i].pInst) << i;
        EXPECT_EQ(m_log[i].index, expected[i].index) << i;
        EXPECT_EQ(m_log[i].id, expected[i].id) << i;
    }
    EXPECT_EQ(pSource->GetOutput(out)->GetTriggerCount(), 1u);
    EXPECT_EQ(pA->GetInput(2)->GetTriggerCount(), 1u);
}

TEST_F(ValuePullTest, FanOutCounterIsRaisedOnlyWhileAnOutputFiresTwoOrMoreLinks)
{
    CSource* pSource = AddSource();
    CSink* pSinks[3] = {AddSink(), AddSink(), AddSink()};
    const int out = SourceOutput(kConnectorTrigger);
    Connect(pSource, out, pSinks[0], 1);
    pSource->GetOutput(out)->Trigger(1);
    EXPECT_EQ(pSinks[0]->m_fanOutSeen, (std::vector<bool>{false}));

    Connect(pSource, out, pSinks[1], 1);
    Connect(pSource, out, pSinks[2], 1);
    pSource->GetOutput(out)->Trigger(2);
    for (CSink* p : pSinks)
        EXPECT_TRUE(p->m_fanOutSeen.back());
    EXPECT_EQ(m_synth.m_fanOut, 0);
    EXPECT_FALSE(IsInTriggerFanOut(pSource));

    CInst free(kSinkId, nullptr, nullptr);
    EXPECT_TRUE(IsInTriggerFanOut(&free));
}

TEST_F(ValuePullTest, UniqueIdComponentsAreAskedForTheirIntOnAnyOutput)
{
    class CNumbered : public CInst {
    public:
        explicit CNumbered(WORD typeId) : CInst(typeId, nullptr, nullptr) {}
        int R2L_GetInt(DWORD, int) override { return 42; }
        float R2L_GetFloat(DWORD, int) override { return 2.0f; }
    };
    struct Case {
        WORD typeId;
        const char* label;
        int expected;
    };
    const Case cases[] = {{1074, "Unique id", 42}, {1074, "Uniqu", 2}, {1074, "", 2}, {kSinkId, "Unique id", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CNumbered inst(c.typeId);
        inst.SetLabel(c.label);
        CConnectorOut out(&inst, 0, 0, 0);
        out.SetType(kConnectorFloat);
        EXPECT_EQ(out.GetInt(1), c.expected);
    }
}

TEST(ValueConvertTest, TextsAndNumbers)
{
    EXPECT_EQ(FloatToIntNudged(2.99999f), 3);
    EXPECT_EQ(FloatToIntNudged(-2.99999f), -3);
    EXPECT_EQ(FloatToIntNudged(2.5f), 2);
    EXPECT_EQ(FloatToIntNudged(-0.0f), 0);
    EXPECT_EQ(FloatToIntNudged(std::numeric_limits<float>::infinity()), INT_MIN);
    EXPECT_EQ(TextToInt("99999999999"), INT_MAX);
    EXPECT_EQ(TextToInt("-99999999999"), INT_MIN);
    EXPECT_EQ(TextToInt("  12"), 12);
    EXPECT_FALSE(IsTrueText("TRUEX"));
    EXPECT_TRUE(IsTrueText("yEs"));
}

} // namespace
