#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/Inst.h"
#include "core/InstCustomFwd.h"
#include "core/InstErrors.h"
#include "core/InstSymbol.h"
#include "core/Link.h"
#include "core/SymbolTable.h"
#include "editor/support/Styles.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/File.h"
#include "plugin/RunMode.h"

using Gdiplus::PointF;
using Gdiplus::RectF;
using Bytes = std::vector<BYTE>;

namespace {

// A free slot of the descriptor table (no type uses 806 to 899).
constexpr WORD kLooperId = 870;

// Inputs and outputs: Trigger, Float, FloatArray.
void RegisterDescriptors()
{
    if (GetInstSymbol(kLooperId))
        return;
    CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kLooperId);
    p->SetFaceRect(RectF(-1, 0, 6, 6));
    const int types[] = {kConnectorTrigger, kConnectorFloat, kConnectorFloatArray};
    for (int i = 0; i < 3; ++i) {
        p->AddInput(2.0f * i + 1, types[i], "", "");
        p->AddOutput(2.0f * i + 1, types[i], "", "");
    }
}

CLink* g_pWatched = nullptr;

// Wired back onto itself, every pass through this component goes round again.
class CLooper : public CInst {
public:
    explicit CLooper(CInstCustom* pParent) : CInst(kLooperId, pParent, nullptr) {}

    void L2R_TriggerId(DWORD id, int index) override
    {
        m_arrivals.push_back(id);
        if (index == 0 && m_refire)
            GetOutput(0)->Trigger(id);
    }
    float R2L_GetFloat(DWORD id, int index) override
    {
        if (index != 1)
            return 0;
        ++m_floatPulls;
        return GetInput(1)->GetFloat(id) + 1.0f;
    }
    std::vector<float>* R2L_GetFloatArray(DWORD id, int) override
    {
        m_loopingSeen.push_back(g_pWatched && g_pWatched->IsValueLooping());
        GetInput(2)->GetFloatArray(id);
        return &m_array;
    }
    void L2R_MouseEvent(DWORD, CGuiMouseEvent*, int) override { ++m_mouseEvents; }

    std::vector<DWORD> m_arrivals;
    bool m_refire = true;
    std::vector<bool> m_loopingSeen;
    std::vector<float> m_array{1};
    int m_floatPulls = 0;
    int m_mouseEvents = 0;
};

struct SModuleLog {
    int setErrorInside = 0;
    int updateErrorInside = 0;
    int creationVersion = 0;
};
SModuleLog g_module;

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterDescriptors();
        m_savedMode = GetRunMode();
        SetRunMode(kRunModeEditor);
        m_savedAccess = GetLinkModuleAccess();
        g_module = SModuleLog();
        GetLinkModuleAccess().pfnSetErrorInside = [](CInstCustom*) { ++g_module.setErrorInside; };
        GetLinkModuleAccess().pfnUpdateErrorInside = [](CInstCustom*, bool propagate) {
            EXPECT_TRUE(propagate);
            ++g_module.updateErrorInside;
        };
        GetLinkModuleAccess().pfnGetCreationVersion = [](CInstCustom*) { return g_module.creationVersion; };
    }
    void TearDown() override
    {
        m_parts.clear();
        m_module.GetContents().clear();
        GetLinkModuleAccess() = m_savedAccess;
        SetRunMode(m_savedMode);
        g_pWatched = nullptr;
    }

    CLooper* Add()
    {
        auto p = std::make_unique<CLooper>(&m_module);
        CLooper* raw = p.get();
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
    static Bytes Save(CLink& link)
    {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            link.Save(ar);
            ar.Close();
        }
        return Bytes(file.GetData(), file.GetData() + file.GetLength());
    }
    static void Load(CLink& link, const Bytes& bytes, short version)
    {
        CMemFile file;
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        link.Load(ar, version);
    }

    CSynth m_synth;
    CInstCustom m_module{0, nullptr, nullptr, &m_synth};
    std::vector<std::unique_ptr<CInst>> m_parts;

private:
    int m_savedMode = kRunModeUnset;
    SLinkModuleAccess m_savedAccess;
};

TEST_F(LinkTest, ATriggerLoopPassesTwentyTimesMarksTheLinkAndStops)
{
    CLooper* pLooper = Add();
    CLink* pLink = Connect(pLooper, 0, pLooper, 0);

    pLooper->GetOutput(0)->Trigger(5);
    EXPECT_EQ(pLooper->m_arrivals.size(), 20u);
    EXPECT_TRUE(pLink->IsTriggerLooping());
    EXPECT_EQ(pLink->GetTriggerDepth(), 0);
    EXPECT_EQ(g_module.setErrorInside, 1);
    EXPECT_EQ(m_synth.m_loopChanged, 1);

    // A pass that does not loop clears the flag again.
    m_synth.m_loopChanged = 0;
    pLooper->m_refire = false;
    pLooper->GetOutput(0)->Trigger(6);
    EXPECT_FALSE(pLink->IsTriggerLooping());
    EXPECT_EQ(g_module.updateErrorInside, 1);
    EXPECT_EQ(m_synth.m_loopChanged, 1);
}

TEST_F(LinkTest, AFloatLoopAnswersZeroAtTheTwentyFirstLevel)
{
    CLooper* pLooper = Add();
    CLink* pLink = Connect(pLooper, 1, pLooper, 1);
    // Levels 1 to 20 each add one to what the level below answers; level 21 answers 0.
    EXPECT_FLOAT_EQ(pLooper->GetInput(1)->GetFloat(1), 20.0f);
    EXPECT_TRUE(pLink->IsValueLooping());
    EXPECT_EQ(pLink->GetValueDepth(), 0);
    EXPECT_FALSE(pLink->IsTriggerLooping());
}

TEST_F(LinkTest, AnArrayLoopMarksTheLinkOnlyWhenTheOutermostPullReturns)
{
    CLooper* pLooper = Add();
    CLink* pLink = Connect(pLooper, 2, pLooper, 2);
    g_pWatched = pLink;
    EXPECT_EQ(pLooper->GetInput(2)->GetFloatArray(1), &pLooper->m_array);
    // The pass entering at depth 20 still asks: 21 levels, none of which saw the flag.
    EXPECT_EQ(pLooper->m_loopingSeen, std::vector<bool>(21, false));
    EXPECT_TRUE(pLink->IsValueLooping());
    EXPECT_EQ(pLink->GetValueDepth(), 0);
    EXPECT_EQ(g_module.setErrorInside, 1);
}

TEST_F(LinkTest, NotifyingALoopingLinkRerunsOnePassAndLetsTheModuleReconsider)
{
    CLooper* pSource = Add();
    CLooper* pSink = Add();
    pSink->m_refire = false;
    CLink* pLink = Connect(pSource, 1, pSink, 0);
    pLink->SetLooping(true, false);
    EXPECT_EQ(g_module.setErrorInside, 1);
    const size_t arrivals = pSink->m_arrivals.size();
    pLink->NotifyEnds();
    // The link-made trigger of the input, then the looping re-run.
    EXPECT_EQ(pSink->m_arrivals.size(), arrivals + 2);
    EXPECT_EQ(pSource->m_floatPulls, 1);
    EXPECT_EQ(g_module.updateErrorInside, 1);
}

TEST_F(LinkTest, DisconnectAndReconnectRestoreBothEndsAndTheContents)
{
    CLooper* pA = Add();
    CLooper* pB = Add();
    CLink* pFirst = Connect(pA, 1, pB, 1);
    CLink* pLink = Connect(pA, 1, pB, 1);
    pLink->SetLooping(true, true);

    pLink->Disconnect(false);
    EXPECT_EQ(pA->GetOutput(1)->GetLinks(), (std::vector<CLink*>{pFirst}));
    EXPECT_EQ(pB->GetInput(1)->GetLinks(), (std::vector<CLink*>{pFirst}));
    EXPECT_EQ(m_module.GetLinks(), (std::vector<CLink*>{pFirst}));
    EXPECT_TRUE(pLink->IsDetachedFromInput() && pLink->IsDetachedFromOutput());

    const int shown = g_module.setErrorInside;
    pLink->Reconnect(true);
    EXPECT_EQ(pA->GetOutput(1)->GetLinks(), (std::vector<CLink*>{pFirst, pLink}));
    EXPECT_EQ(pB->GetInput(1)->GetLinks(), (std::vector<CLink*>{pFirst, pLink}));
    EXPECT_EQ(m_module.GetLinks(), (std::vector<CLink*>{pFirst, pLink}));
    EXPECT_FALSE(pLink->IsDetachedFromInput() || pLink->IsDetachedFromOutput());
    EXPECT_EQ(g_module.setErrorInside, shown + 1);

    // Taken off its input only, and back.
    pLink->DetachFromInput(false);
    EXPECT_EQ(pA->GetOutput(1)->GetLinkCount(), 2);
    EXPECT_EQ(pB->GetInput(1)->GetLinkCount(), 1);
    pLink->ReattachToInput(false);
    EXPECT_EQ(pB->GetInput(1)->GetLinks(), (std::vector<CLink*>{pFirst, pLink}));
    EXPECT_EQ(m_module.GetLinks().size(), 2u);
}

TEST_F(LinkTest, PinIndexCountsTheInputsFirst)
{
    CLooper* pA = Add();
    CLink* pLink = Connect(pA, 1, pA, 0);
    EXPECT_EQ(pLink->GetFromPinIndex(), 4);
    EXPECT_EQ(pLink->GetToIndex(), 0);
    EXPECT_EQ(pLink->GetLinkedType(), kConnectorFloat);
    CLink loose(&m_module);
    EXPECT_EQ(loose.GetFromPinIndex(), 0);
    EXPECT_EQ(loose.GetFloat(1), 0.0f);
    EXPECT_EQ(loose.GetFloatArray(1), nullptr);
}

// Components 0 (A), 1 (B), 2 (C); the link goes from A's output 1 to C's input 1.
Bytes RecordBytes(short version, Bytes points)
{
    Bytes b = std::move(points);
    const Bytes ends = {0, 0, 1, 2, 0, 1};
    b.insert(b.end(), ends.begin(), ends.end());
    if (version >= 62)
        b.insert(b.end(), {1, 0});
    if (version >= 165)
        b.insert(b.end(), {1, 0});
    return b;
}

TEST_F(LinkTest, ARecordWritesTheExactBytesAndReadsBackEqual)
{
    CLooper* pA = Add();
    Add();
    CLooper* pC = Add();
    Connect(pA, 1, pA, 1);
    CLink* pLink = Connect(pA, 1, pC, 1);
    pLink->EnsurePoints().Add(PointF(3, 4));
    pLink->EnsurePoints().Add(PointF(5, 6));
    pLink->SetStraight(true);
    pLink->SetLooping(true, false);

    const Bytes expected = RecordBytes(171, {3, 3, 0, 4, 0, 5, 0, 6, 0, 0x19, 0xFC, 0x19, 0xFC});
    ASSERT_EQ(Save(*pLink), expected);

    CLink copy(&m_module);
    Load(copy, expected, 171);
    ASSERT_NE(copy.GetPoints(), nullptr);
    EXPECT_EQ(copy.GetPoints()->GetCount(), 2);
    EXPECT_EQ(copy.GetPoints()->GetY(1), 6);
    EXPECT_TRUE(copy.IsStraight());
    EXPECT_TRUE(copy.IsTriggerLooping());
    EXPECT_FALSE(copy.IsValueLooping());
    EXPECT_EQ(copy.GetFrom(), pA->GetOutput(1));
    EXPECT_EQ(copy.GetTo(), pC->GetInput(1));
    EXPECT_EQ(copy.GetFromOrder(), 1);
    EXPECT_EQ(Save(copy), expected);

    // A link without points writes count 0 even when straight.
    CLink bare(&m_module);
    bare.SetStraight(true);
    bare.SetFrom(pA->GetOutput(0));
    bare.SetTo(pC->GetInput(0));
    EXPECT_EQ(Save(bare)[0], 0);
}

TEST_F(LinkTest, OlderRecordsReadTheFieldsTheirVersionHas)
{
    struct Case {
        const char* name;
        short version;
        int creationVersion;
        int runMode;
        Bytes points;
        std::vector<PointF> kept;   // empty with no points record expected
        bool pointsRecord;
        bool straight;
        bool triggerLooping;
        int fromOrder;
    };
    const Case cases[] = {
        {"current", 171, 0, kRunModeEditor, {2, 7, 0, 8, 0, 0x19, 0xFC, 0x19, 0xFC}, {PointF(7, 8)}, true, true, true,
         1},
        {"plug-in drops points", 171, 0, kRunModeVst3, {2, 7, 0, 8, 0, 0x19, 0xFC, 0x19, 0xFC}, {}, false, true, true,
         1},
        {"165 has looping bytes", 165, 0, kRunModeEditor, {0}, {}, false, false, true, 1},
        {"164 has none", 164, 0, kRunModeEditor, {0}, {}, false, false, false, 1},
        {"126 drops off-grid points", 126, 0, kRunModeEditor,
         {3, 0xFD, 0x03, 5, 0, 0xFF, 0xFF, 3, 0, 7, 0, 8, 0}, {PointF(7, 8)}, true, false, false, 1},
        {"125 reads byte points", 125, 0, kRunModeEditor, {2, 200, 7, 1, 2}, {PointF(200, 7), PointF(1, 2)}, true,
         false, false, 1},
        {"62 has orders", 62, 0, kRunModeEditor, {0}, {}, false, false, false, 1},
        {"61 renumbers", 61, 0, kRunModeEditor, {0}, {}, false, false, false, 0},
        {"oldest skips two bytes", 1, 2, kRunModeEditor, {9, 9}, {}, false, false, false, 0},
        {"oldest in a newer module reads points", 1, 3, kRunModeEditor, {1, 4, 5}, {PointF(4, 5)}, true, false, false,
         0},
        {"a count with nothing kept still makes the list", 171, 0, kRunModeEditor, {1, 0xFD, 0x03, 0, 0}, {}, true,
         false, true, 1},
    };
    CLooper* pA = Add();
    Add();
    CLooper* pC = Add();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetRunMode(c.runMode);
        g_module.creationVersion = c.creationVersion;
        CLink link(&m_module);
        Load(link, RecordBytes(c.version, c.points), c.version);
        EXPECT_EQ(link.GetPoints() != nullptr, c.pointsRecord);
        if (link.GetPoints()) {
            ASSERT_EQ(link.GetPoints()->GetCount(), static_cast<int>(c.kept.size()));
            for (size_t i = 0; i < c.kept.size(); ++i) {
                EXPECT_EQ(link.GetPoints()->GetX(static_cast<int>(i)), c.kept[i].X);
                EXPECT_EQ(link.GetPoints()->GetY(static_cast<int>(i)), c.kept[i].Y);
            }
        }
        EXPECT_EQ(link.IsStraight(), c.straight);
        EXPECT_EQ(link.IsTriggerLooping(), c.triggerLooping);
        EXPECT_EQ(link.GetFrom(), pA->GetOutput(1));
        EXPECT_EQ(link.GetTo(), pC->GetInput(1));
        EXPECT_EQ(link.GetFromOrder(), c.fromOrder);
        EXPECT_EQ(pC->GetInput(1)->GetLinks(), (std::vector<CLink*>{&link}));
    }
}

TEST_F(LinkTest, RecordsNamingNoComponentFailTheLoad)
{
    Add();
    Add();
    m_module.GetContents().push_back(nullptr);
    struct Case {
        const char* name;
        Bytes record;
    };
    const Case cases[] = {
        {"from index past the end", {0, 5, 0, 1, 0, 0, 1, 0, 0}},
        {"negative to index", {0, 0, 0, 1, 0xFF, 0xFF, 1, 0, 0}},
        {"empty slot", {0, 2, 0, 1, 0, 0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLink link(&m_module);
        EXPECT_THROW(Load(link, c.record, 62), CInstLoadError);
    }
    m_module.GetContents().pop_back();

    CLink truncated(&m_module);
    EXPECT_THROW(Load(truncated, {200, 1, 2}, 171), CArchiveException);

    CLink orphan(nullptr);
    EXPECT_THROW(Load(orphan, {0, 0, 0, 0, 0, 0, 0}, 171), CInstLoadError);
}

TEST_F(LinkTest, ALinkKeepsNoMoreBendPointsThanItsRecordHolds)
{
    CLooper* pA = Add();
    CLink* pLink = Connect(pA, 1, pA, 1);
    for (int i = 0; i < 300; ++i)
        pLink->EnsurePoints().Add(PointF(static_cast<float>(i % 1000), 1));
    EXPECT_EQ(pLink->GetPoints()->GetCount(), kLinkMaxRecordEntries);
    pLink->SetStraight(true);
    EXPECT_EQ(pLink->GetPoints()->GetCount(), kLinkMaxRecordEntries - 1);
    pLink->GetPoints()->Insert(3, PointF(1, 1));
    EXPECT_EQ(pLink->GetPoints()->GetCount(), kLinkMaxRecordEntries - 1);

    const Bytes saved = Save(*pLink);
    EXPECT_EQ(saved[0], 255);
    CLink copy(&m_module);
    Load(copy, saved, 171);
    EXPECT_EQ(copy.GetPoints()->GetCount(), kLinkMaxRecordEntries - 1);
    EXPECT_TRUE(copy.IsStraight());
    EXPECT_EQ(Save(copy), saved);
}

TEST(LinkPointsTest, EditsNeedAnExistingPointAndTheListStaysBounded)
{
    CLinkPoints points;
    points.Insert(0, PointF(1, 1));
    EXPECT_EQ(points.GetCount(), 0);
    points.Add(PointF(1.9f, -2.9f));
    points.Add(PointF(5, 6));
    EXPECT_EQ(points.GetX(0), 1);
    EXPECT_EQ(points.GetY(0), -2);
    points.Insert(2, PointF(9, 9));   // past the last point
    points.Set(2, PointF(9, 9));
    points.Remove(2);
    EXPECT_EQ(points.GetCount(), 2);
    EXPECT_EQ(points.GetX(2), 0);
    points.Insert(-3, PointF(7, 7));   // counts as 0
    EXPECT_EQ(points.GetX(0), 7);
    points.Remove(0);
    points.Set(1, PointF(8, 9));
    EXPECT_EQ(points.GetY(1), 9);
    points.Offset(PointF(1.9f, -1.9f));
    EXPECT_EQ(points.GetX(0), 2);
    EXPECT_EQ(points.GetY(1), 8);

    points.Clear();
    for (int i = 0; i < 20000; ++i)
        points.Add(PointF(1, 1));
    EXPECT_EQ(points.GetCount() * 2, CLinkPoints::kMaxValues);
    points.Insert(0, PointF(2, 2));
    EXPECT_EQ(points.GetCount() * 2, CLinkPoints::kMaxValues);
}

TEST_F(LinkTest, ReleasesAndCapturedMovesPassOnlyWhileTheLinkHoldsTheCapture)
{
    SGuiRecordAccess& gui = GetGuiRecordAccess();
    const SGuiRecordAccess saved = gui;
    gui.pfnGetMouseEventCode = [](CGuiMouseEvent* p) { return *reinterpret_cast<int*>(p); };
    CLooper* pA = Add();
    CLooper* pB = Add();
    CLink* pLink = Connect(pA, 0, pB, 0);
    const auto send = [&](int code) {
        const int before = pB->m_mouseEvents;
        pA->GetOutput(0)->L2R_MouseEvent(1, reinterpret_cast<CGuiMouseEvent*>(&code));
        return pB->m_mouseEvents > before;
    };
    EXPECT_FALSE(send(2));
    EXPECT_FALSE(send(4));
    EXPECT_TRUE(send(1));
    pB->GetInput(0)->R2L_CaptureMouse(1);
    EXPECT_TRUE(pLink->IsMouseCaptured());
    EXPECT_TRUE(send(4));
    EXPECT_TRUE(send(0));
    EXPECT_FALSE(pLink->IsMouseCaptured());
    EXPECT_FALSE(send(2));
    gui = saved;
}

} // namespace

// Without an output end the colours are the style's defaults; the width is always the style's.
TEST_F(LinkTest, LinkStyleComesFromTheSchematicStyles)
{
    SetRunMode(kRunModeEditor);
    CLink link(&m_module);
    const DWORD colour = GetSchematicStyle(SchematicStyle::ColorLinkDefault).m_color;
    const DWORD contrast = GetSchematicStyle(SchematicStyle::ColorLinkContrastDefault).m_color;
    EXPECT_NE(colour, Gdiplus::Color().GetValue());
    EXPECT_NE(contrast, Gdiplus::Color().GetValue());
    EXPECT_EQ(link.GetColor(0.0f).GetValue(), colour);
    EXPECT_EQ(link.GetContrastColor(1.0f).GetValue(), contrast);

    CStyleSet& theme = GetSchematicThemeStyles();
    const CStyleValue saved = theme.Lookup(SchematicStyle::FloatLinkWidth);
    EXPECT_EQ(link.GetLinkWidth(), saved.m_float);
    theme.SetValue(SchematicStyle::FloatLinkWidth, CStyleValue("FloatLinkWidth", 0.4f));
    EXPECT_EQ(link.GetLinkWidth(), 0.4f);
    theme.SetValue(SchematicStyle::FloatLinkWidth, saved);
}
