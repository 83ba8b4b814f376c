#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/Inst.h"
#include "core/InstCustomFwd.h"
#include "core/InstSymbol.h"
#include "core/Link.h"
#include "core/SymbolTable.h"
#include "engine/Synth.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// Free slots of the descriptor table (no type uses 806 to 899).
constexpr WORD kLabelledId = 850;
constexpr WORD kValuesId = 851;
constexpr WORD kReceiverId = 852;

// The value source's outputs, in this order.
const int kValueTypes[] = {kConnectorFloat,       kConnectorInt,        kConnectorBoolean, kConnectorString,
                           kConnectorFloatArray,  kConnectorIntArray,   kConnectorStringArray,
                           kConnectorPointArray,  kConnectorPoint,      kConnectorTrigger, kConnectorMono};

int ValueOutput(int type)
{
    for (int i = 0; i < static_cast<int>(std::size(kValueTypes)); ++i)
        if (kValueTypes[i] == type)
            return i;
    return -1;
}

void RegisterDescriptors()
{
    if (!GetInstSymbol(kLabelledId)) {
        CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kLabelledId);
        p->SetFaceRect(RectF(-1, 0, 5.5f, 8));
        p->AddInput(1, kConnectorFloat, "Fr", "Freq");
        p->AddInput(3.7f, kConnectorInt, "", "Freq");
        p->AddInput(-1.5f, kConnectorString, "Lo", "");
        p->AddOutput(1, kConnectorFloat, "Out", "Signal");
    }
    if (!GetInstSymbol(kValuesId)) {
        CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kValuesId);
        p->SetFaceRect(RectF(-1, 0, 6, 24));
        float y = 1;
        for (int type : kValueTypes) {
            p->AddOutput(y, type, "", "");
            y += 2;
        }
    }
    if (!GetInstSymbol(kReceiverId)) {
        CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kReceiverId);
        p->SetFaceRect(RectF(-1, 0, 6, 8));
        p->AddInput(1, kConnectorFloat, "", "");
        p->AddInput(3, kConnectorMono, "", "");
        p->AddInput(5, kConnectorTemplate, "", "");
        p->AddInput(7, kConnectorTrigger, "", "");
    }
}

class CValues : public CInst {
public:
    explicit CValues(CInstCustom* pParent, const float* pPosition = nullptr) : CInst(kValuesId, pParent, pPosition) {}

    float R2L_GetFloat(DWORD, int) override { return m_f; }
    int R2L_GetInt(DWORD, int) override { return m_i; }
    bool R2L_GetBoolean(DWORD, int) override { return m_b; }
    CString R2L_GetString(DWORD, int) override { return m_s; }
    PointF R2L_GetPoint(DWORD, int) override { return m_point; }
    std::vector<float>* R2L_GetFloatArray(DWORD, int) override { return m_hasFloats ? &m_floats : nullptr; }
    std::vector<int>* R2L_GetIntArray(DWORD, int) override { return &m_ints; }
    std::vector<CString>* R2L_GetStringArray(DWORD, int) override { return &m_strings; }
    std::vector<PointF>* R2L_GetPointArray(DWORD, int) override { return &m_points; }
    int R2L_GetOffset(DWORD, int) override { return m_offset; }
    bool HasOutputMonoProcess(CMonoSoundProcess* pProcess) override { return pProcess && pProcess == m_pProcess; }

    float m_f = 0;
    int m_i = 0;
    bool m_b = false;
    CString m_s;
    PointF m_point;
    std::vector<float> m_floats;
    bool m_hasFloats = true;
    std::vector<int> m_ints;
    std::vector<CString> m_strings;
    std::vector<PointF> m_points;
    int m_offset = 0;
    CMonoSoundProcess* m_pProcess = nullptr;
};

// Records what a link reaching its inputs tells it.
class CReceiver : public CInst {
public:
    explicit CReceiver(CInstCustom* pParent) : CInst(kReceiverId, pParent, nullptr) {}

    void L2R_TriggerId(DWORD, int index) override { m_events.push_back(Event("trigger", index)); }
    void OnInputLinkChanged(int index) override { m_events.push_back(Event("changed", index)); }
    void L2R_ReLinkType(DWORD, int index) override { m_events.push_back(Event("relink", index)); }
    bool IsInputLinked(int index) override { return m_linkedAnswer && CInst::IsInputLinked(index); }

    static CString Event(const char* what, int index)
    {
        CString text;
        text.Format("%s %d", what, index);
        return text;
    }

    std::vector<CString> m_events;
    bool m_linkedAnswer = true;
};

class ConnectorTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterDescriptors(); }
    // The parts own the components: the module must not delete them again.
    void TearDown() override
    {
        m_parts.clear();
        m_module.GetContents().clear();
    }

    template <class T, class... Args> T* Add(Args&&... args)
    {
        auto p = std::make_unique<T>(&m_module, std::forward<Args>(args)...);
        T* raw = p.get();
        raw->SetContentsIndex(static_cast<short>(m_module.GetContents().size()));
        m_module.GetContents().push_back(raw);
        m_parts.push_back(std::move(p));
        return raw;
    }
    CLink* Connect(CConnectorOut* pFrom, CConnectorIn* pTo)
    {
        auto* pLink = new CLink(&m_module);
        pLink->SetFrom(pFrom);
        pLink->SetTo(pTo);
        m_module.GetLinks().push_back(pLink);
        return pLink;
    }
    std::vector<CLink*>& Links() { return m_module.GetLinks(); }
    static bool Contains(const std::vector<CLink*>& links, const CLink* pLink)
    {
        return std::find(links.begin(), links.end(), pLink) != links.end();
    }

    CSynth m_synth;
    CInstCustom m_module{0, nullptr, nullptr, &m_synth};
    std::vector<std::unique_ptr<CInst>> m_parts;
};

TEST_F(ConnectorTest, DescriptorMakesTypedConnectorsWithPinsCutTowardZero)
{
    const float at[2] = {10, 20};
    CInst inst(kLabelledId, nullptr, at);
    ASSERT_EQ(inst.GetInputCount(), 3);
    ASSERT_EQ(inst.GetOutputCount(), 1);
    const struct {
        CConnectorBase* pConnector;
        int type;
        PointF position;
    } cases[] = {
        {inst.GetInput(0), kConnectorFloat, PointF(10, 21)},
        {inst.GetInput(1), kConnectorInt, PointF(10, 23)},
        {inst.GetInput(2), kConnectorString, PointF(10, 19)},
        // Outputs sit at the face width less 2: 3.5, cut to 3.
        {inst.GetOutput(0), kConnectorFloat, PointF(13, 21)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.pConnector->GetOwner(), &inst);
        EXPECT_EQ(c.pConnector->GetType(), c.type);
        EXPECT_EQ(c.pConnector->GetPreviousType(), kConnectorNone);
        EXPECT_TRUE(c.pConnector->GetPosition().Equals(c.position));
        const RectF pin = c.pConnector->GetPinRect();
        EXPECT_TRUE(pin.Equals(RectF(c.position.X - 1, c.position.Y - 1, 2, 2)));
    }
    EXPECT_TRUE(inst.GetInput(0)->IsInput());
    EXPECT_TRUE(inst.GetOutput(0)->IsOutput());
    EXPECT_EQ(inst.GetInput(2)->GetIndex(), 2);
}

TEST_F(ConnectorTest, LabelsFallBackToTheDescriptorEntry)
{
    CInst inst(kLabelledId, nullptr, nullptr);
    CConnectorIn beyond(&inst, 7, 0, 0);
    CConnectorIn ownerless(nullptr, 0, 0, 0);
    struct Case {
        const char* name;
        CConnectorBase* pConnector;
        const char* ownLabel;
        const char* label;
        const char* description;
    };
    const Case cases[] = {
        {"label and description", inst.GetInput(0), "", "Freq", "Fr"},
        {"own label wins", inst.GetInput(0), "F", "F", "Fr"},
        {"description only", inst.GetInput(1), "", "Freq", "Freq"},
        {"face text only", inst.GetInput(2), "", "", "Lo"},
        {"output entry", inst.GetOutput(0), "", "Signal", "Out"},
        {"index beyond the entries", &beyond, "", "", ""},
        {"no owner", &ownerless, "Own", "Own", "Own"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.pConnector->SetLabel(c.ownLabel);
        EXPECT_EQ(c.pConnector->GetLabel(), c.label);
        EXPECT_EQ(c.pConnector->GetDescription(), c.description);
    }
}

TEST_F(ConnectorTest, SetTypeKeepsThePreviousTypeAndUnknownIdsLeaveNoSymbol)
{
    CConnectorIn in(nullptr, 0, 0, 0);
    in.SetType(kConnectorFloat);
    in.SetType(kConnectorInt);
    EXPECT_EQ(in.GetType(), kConnectorInt);
    EXPECT_EQ(in.GetPreviousType(), kConnectorFloat);
    EXPECT_TRUE(in.HasType(kConnectorInt));
    for (int id : {53, 10, -1}) {
        in.SetType(id);
        EXPECT_EQ(in.GetTypeSymbol(), nullptr) << id;
        EXPECT_EQ(in.GetType(), kConnectorNone) << id;
    }
    EXPECT_EQ(in.GetPreviousType(), kConnectorNone);
}

TEST_F(ConnectorTest, LinksAreNumberedByPositionAndKeepTheirPlaceWhenReattached)
{
    CValues* pSource = Add<CValues>();
    CReceiver* pSink = Add<CReceiver>();
    CConnectorIn* pIn = pSink->GetInput(0);
    CLink* pLinks[3];
    for (CLink*& p : pLinks)
        p = Connect(pSource->GetOutput(0), pIn);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pLinks[i]->GetToOrder(), i);
        EXPECT_EQ(pLinks[i]->GetFromOrder(), i);
    }
    pIn->RemoveLink(pLinks[1]);
    ASSERT_EQ(pIn->GetLinkCount(), 2);
    EXPECT_EQ(pLinks[2]->GetToOrder(), 1);
    pLinks[1]->SetToOrder(1);
    pIn->ReattachLink(pLinks[1]);
    EXPECT_EQ(pIn->GetLinks(), (std::vector<CLink*>{pLinks[0], pLinks[1], pLinks[2]}));
    EXPECT_EQ(pLinks[2]->GetToOrder(), 2);
    // A stored order past the end appends.
    pIn->RemoveLink(pLinks[0]);
    pLinks[0]->SetToOrder(9);
    pIn->ReattachLink(pLinks[0]);
    EXPECT_EQ(pIn->GetLinks(), (std::vector<CLink*>{pLinks[1], pLinks[2], pLinks[0]}));
}

TEST_F(ConnectorTest, SortedAddingOrdersByTheStoredOrders)
{
    struct Case {
        std::vector<int> stored;
        std::vector<int> expected;   // positions of the added links after sorting
    };
    const Case cases[] = {
        {{1, 0}, {1, 0}},
        {{0, 1}, {0, 1}},
        {{2, 0, 1}, {1, 2, 0}},
        {{3, 255, 0, 7}, {2, 0, 3, 1}},
    };
    for (const Case& c : cases) {
        CConnectorIn in(nullptr, 0, 0, 0);
        std::vector<std::unique_ptr<CLink>> links;
        for (int order : c.stored) {
            links.push_back(std::make_unique<CLink>(&m_module));
            links.back()->SetToOrder(static_cast<BYTE>(order));
            EXPECT_EQ(in.AddLink(links.back().get(), true), order);
        }
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(in.GetLink(static_cast<int>(i)), links[static_cast<size_t>(c.expected[i])].get()) << i;
        while (in.GetLinkCount() > 0)
            in.RemoveLink(in.GetLink(0));
    }
}

TEST_F(ConnectorTest, EveryLinkIsRenumberedEvenBeyond255)
{
    for (bool input : {true, false}) {
        SCOPED_TRACE(input ? "input" : "output");
        CConnectorIn in(nullptr, 0, 0, 0);
        CConnectorOut out(nullptr, 0, 0, 0);
        CConnectorBase& connector = input ? static_cast<CConnectorBase&>(in) : out;
        std::vector<std::unique_ptr<CLink>> links;
        for (int i = 0; i < 300; ++i) {
            links.push_back(std::make_unique<CLink>(&m_module));
            connector.AddLink(links.back().get(), false);
        }
        connector.RemoveLink(links[0].get());
        for (int position : {0, 254, 255, 256, 298}) {
            const CLink* p = connector.GetLink(position);
            EXPECT_EQ(input ? p->GetToOrder() : p->GetFromOrder(), position % 256) << position;
        }
        while (connector.GetLinkCount() > 0)
            connector.RemoveLink(connector.GetLink(0));
    }
}

TEST_F(ConnectorTest, ValueTextFollowsTheConnectorType)
{
    CValues* pSource = Add<CValues>();
    pSource->m_f = 2.5f;
    pSource->m_i = -7;
    pSource->m_b = true;
    pSource->m_s = "text";
    pSource->m_point = PointF(1, 2.5f);
    pSource->m_ints = {1, 2};
    pSource->m_points = {PointF(1, 2), PointF(3.5f, 4)};
    CString forty("[");
    for (int i = 0; i < 40; ++i)
        pSource->m_floats.push_back(static_cast<float>(i));
    for (int i = 0; i < 30; ++i) {
        CString n;
        n.Format(i ? ", %d" : "%d", i);
        forty += n;
    }
    forty += ",...]";

    struct Case {
        int type;
        CString expected;
    };
    const Case cases[] = {
        {kConnectorFloat, "2.5"},
        {kConnectorInt, "-7"},
        {kConnectorBoolean, "True"},
        {kConnectorString, "text"},
        {kConnectorFloatArray, forty},
        {kConnectorIntArray, "[1, 2]"},
        {kConnectorPointArray, "[(1, 2), (3.5, 4)]"},
        {kConnectorPoint, "(1, 2.5)"},
        {kConnectorTrigger, ""},
        {kConnectorMono, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(pSource->GetOutput(ValueOutput(c.type))->GetValueText(), c.expected);
    }

    CConnectorOut* pStrings = pSource->GetOutput(ValueOutput(kConnectorStringArray));
    pSource->m_strings = {CString('x', 35), "b"};
    EXPECT_EQ(pStrings->GetValueText(), "[" + CString('x', 30) + "..., b]");
    pSource->m_strings.assign(31, "s");
    CString thirty("[s");
    for (int i = 1; i < 30; ++i)
        thirty += ", s";
    EXPECT_EQ(pStrings->GetValueText(), thirty + ",...]");

    pSource->m_hasFloats = false;
    EXPECT_EQ(pSource->GetOutput(ValueOutput(kConnectorFloatArray))->GetValueText(), "[]");

    // An input shows its merged value.
    CReceiver* pSink = Add<CReceiver>();
    Connect(pSource->GetOutput(ValueOutput(kConnectorFloat)), pSink->GetInput(0));
    Connect(pSource->GetOutput(ValueOutput(kConnectorInt)), pSink->GetInput(0));
    EXPECT_EQ(pSink->GetInput(0)->GetValueText(), "-4.5");
}

TEST_F(ConnectorTest, ANewLinkTriggersItsInputUnlessStreamOrTemplate)
{
    struct Case {
        const char* name;
        int input;
        bool triggerSwitch;
        bool linkedAnswer;
        std::vector<const char*> events;
    };
    const Case cases[] = {
        {"float input", 0, true, true, {"relink 0", "trigger 0", "changed 0", "relink 0"}},
        {"switch off", 0, false, true, {"relink 0", "changed 0", "relink 0"}},
        {"component declines", 0, true, false, {"relink 0", "changed 0", "relink 0"}},
        {"mono input", 1, true, true, {"relink 1", "changed 1", "relink 1"}},
        {"template input", 2, true, true, {"relink 2", "changed 2", "relink 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CValues* pSource = Add<CValues>();
        CReceiver* pSink = Add<CReceiver>();
        pSink->m_linkedAnswer = c.linkedAnswer;
        SetTriggerOnLink(c.triggerSwitch);
        CLink* pLink = Connect(pSource->GetOutput(ValueOutput(kConnectorFloat)), pSink->GetInput(c.input));
        pLink->NotifyEnds();
        SetTriggerOnLink(true);
        ASSERT_EQ(pSink->m_events.size(), c.events.size());
        for (size_t i = 0; i < c.events.size(); ++i)
            EXPECT_EQ(pSink->m_events[i], c.events[i]) << i;
    }

    // Without an engine the input stays quiet; the output side still sends its wave.
    CInstCustom freeModule(0, nullptr, nullptr);
    CValues source(&freeModule);
    CReceiver sink(&freeModule);
    CLink* pLink = new CLink(&freeModule);
    pLink->SetFrom(source.GetOutput(0));
    pLink->SetTo(sink.GetInput(0));
    pLink->NotifyEnds();
    EXPECT_EQ(sink.m_events, (std::vector<CString>{"relink 0"}));
}

TEST_F(ConnectorTest, DetachedLinksLeaveTheFarEndAndComeBackAtTheirOrder)
{
    CValues* pSource = Add<CValues>();
    CValues* pOther = Add<CValues>();
    CReceiver* pSink = Add<CReceiver>();
    CReceiver* pElsewhere = Add<CReceiver>();
    CConnectorOut* pOut = pSource->GetOutput(ValueOutput(kConnectorMono));
    CLink* pFirst = Connect(pOut, pElsewhere->GetInput(1));
    CLink* pA = Connect(pOut, pSink->GetInput(1));
    CLink* pB = Connect(pOther->GetOutput(ValueOutput(kConnectorMono)), pSink->GetInput(1));

    pSink->GetInput(1)->DetachLinks();
    EXPECT_EQ(pOut->GetLinks(), (std::vector<CLink*>{pFirst}));
    EXPECT_EQ(pSink->GetInput(1)->GetLinkCount(), 2);
    EXPECT_FALSE(Contains(Links(), pA));
    EXPECT_FALSE(Contains(Links(), pB));
    EXPECT_TRUE(pA->IsDetachedFromOutput());

    pSink->GetInput(1)->ReattachLinks();
    EXPECT_EQ(pOut->GetLinks(), (std::vector<CLink*>{pFirst, pA}));
    EXPECT_EQ(pA->GetFromOrder(), 1);
    EXPECT_TRUE(Contains(Links(), pA));
    EXPECT_TRUE(Contains(Links(), pB));
    EXPECT_FALSE(pA->IsDetachedFromOutput());
}

TEST_F(ConnectorTest, DestroyingAComponentDeletesItsLinksFromBothEndsAndTheModule)
{
    CValues* pSource = Add<CValues>();
    CReceiver* pSink = Add<CReceiver>();
    Connect(pSource->GetOutput(0), pSink->GetInput(0));
    Connect(pSource->GetOutput(1), pSink->GetInput(0));
    CLink* pKept = Connect(pSource->GetOutput(0), pSink->GetInput(3));
    // Detached from its input: the input no longer lists it, the output still owns it.
    pKept->DetachFromInput(false);
    ASSERT_EQ(Links().size(), 2u);

    m_parts.erase(m_parts.begin() + 1);   // the sink
    EXPECT_EQ(pSource->GetOutput(1)->GetLinkCount(), 0);
    EXPECT_EQ(pSource->GetOutput(0)->GetLinks(), (std::vector<CLink*>{pKept}));
    EXPECT_TRUE(Links().empty());
    m_module.GetContents().erase(m_module.GetContents().begin() + 1);
}

TEST_F(ConnectorTest, StreamReadoutIsAimedFirstAndCopiedOldestFirstOnceFilled)
{
    struct SFakeProcess {
        BYTE block[64] = {};
        SStreamReadout readout;
        float ring[kReadoutRingLength * kReadoutLanes] = {};
        float summaryA[4] = {1, 2, 3, 4};
    };
    static SFakeProcess s_process;
    s_process = SFakeProcess();
    CMonoSoundProcess* pProcess = reinterpret_cast<CMonoSoundProcess*>(&s_process);
    SSoundProcessAccess& access = GetSoundProcessAccess();
    const SSoundProcessAccess saved = access;
    access.pfnGetDataBlock = [](CMonoSoundProcess*, int* pSize) {
        *pSize = static_cast<int>(sizeof(s_process.block));
        return s_process.block;
    };
    access.pfnGetReadout = [](CMonoSoundProcess*) { return &s_process.readout; };

    CValues* pSource = Add<CValues>();
    pSource->m_pProcess = pProcess;
    m_synth.m_pMainSoundProcess = pProcess;
    CConnectorOut* pOut = pSource->GetOutput(ValueOutput(kConnectorMono));
    std::vector<float> values(kReadoutRingLength * kReadoutLanes, -1);
    float summaryA[4] = {};

    pSource->m_offset = 64;   // outside the block
    EXPECT_FALSE(pOut->ReadStreamFloat(values.data(), summaryA, nullptr));
    EXPECT_EQ(s_process.readout.offset, -1);

    pSource->m_offset = 16;
    EXPECT_FALSE(pOut->ReadStreamFloat(values.data(), summaryA, nullptr));
    EXPECT_EQ(s_process.readout.offset, 16);
    EXPECT_EQ(s_process.readout.state, -1);
    EXPECT_FALSE(pOut->ReadStreamFloat(values.data(), summaryA, nullptr));

    // The running code fills the ring; slot 5 was written last.
    for (int slot = 0; slot < kReadoutRingLength; ++slot)
        for (int lane = 0; lane < kReadoutLanes; ++lane)
            s_process.ring[slot * kReadoutLanes + lane] = static_cast<float>(slot * 10 + lane);
    s_process.readout.pRing = s_process.ring;
    s_process.readout.pSummaryA = s_process.summaryA;
    s_process.readout.write = 5;
    s_process.readout.state = 0;
    ASSERT_TRUE(pOut->ReadStreamFloat(values.data(), summaryA, nullptr));
    EXPECT_EQ(values[0], 60);
    EXPECT_EQ(values[kReadoutRingLength - 1], 50);
    EXPECT_EQ(values[3 * kReadoutRingLength], 63);
    EXPECT_EQ(values[3 * kReadoutRingLength + 249], 2553);
    EXPECT_EQ(values[3 * kReadoutRingLength + 250], 3);
    EXPECT_EQ(summaryA[3], 4);
    // Asking for doubles re-aims the request.
    std::vector<double> doubles(kReadoutRingLength * kReadoutLanes);
    EXPECT_FALSE(pOut->ReadStreamDouble(doubles.data(), nullptr, nullptr));
    EXPECT_TRUE(s_process.readout.bDouble);

    m_synth.m_pMainSoundProcess = nullptr;
    access = saved;
}

TEST_F(ConnectorTest, InputTypeQueriesAndTheLinkedType)
{
    CValues* pSource = Add<CValues>();
    CReceiver* pSink = Add<CReceiver>();
    EXPECT_EQ(pSink->GetInput(2)->GetLinkedType(), kConnectorNone);
    Connect(pSource->GetOutput(ValueOutput(kConnectorPoint)), pSink->GetInput(2));
    Connect(pSource->GetOutput(ValueOutput(kConnectorInt)), pSink->GetInput(2));
    EXPECT_EQ(pSink->GetInput(2)->GetLinkedType(), kConnectorPoint);
    EXPECT_EQ(pSink->GetInput(0)->L2R_GetInputType(1), kConnectorFloat);
    // A Template input asks its owner, whose base answer is 0; the output looks for the first real answer.
    EXPECT_EQ(pSink->GetInput(2)->L2R_GetInputType(1), 0);
    Connect(pSource->GetOutput(ValueOutput(kConnectorPoint)), pSink->GetInput(1));
    EXPECT_EQ(pSource->GetOutput(ValueOutput(kConnectorPoint))->L2R_GetInputType(1), kConnectorMono);
}

} // namespace
