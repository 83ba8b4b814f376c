#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/Inst.h"
#include "core/InstCustomFwd.h"
#include "core/InstSymbol.h"
#include "core/Link.h"
#include "core/StreamTyping.h"
#include "core/SymbolTable.h"
#include "engine/Synth.h"

using Gdiplus::RectF;

namespace {

constexpr WORD kTypingSourceId = 890;
constexpr WORD kTypingGenericId = 891;
constexpr WORD kTypingSinkId = 892;

// The generic component's connectors: three generic inputs and a Float one, three generic outputs.
const int kGenericIns[] = {kConnectorStream, kConnectorStreamBoolean, kConnectorStreamDouble, kConnectorFloat};
const int kGenericOuts[] = {kConnectorStream, kConnectorStreamBoolean, kConnectorStreamDouble};
// The sink's fixed inputs.
const int kSinkIns[] = {kConnectorMono4, kConnectorMono, kConnectorPoly, kConnectorMonoDouble};

int SinkInput(int type)
{
    for (int i = 0; i < static_cast<int>(std::size(kSinkIns)); ++i)
        if (kSinkIns[i] == type)
            return i;
    return -1;
}

void RegisterDescriptors()
{
    if (!GetInstSymbol(kTypingSourceId)) {
        CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kTypingSourceId);
        p->SetFaceRect(RectF(-1, 0, 6, 4));
        p->AddOutput(1, kConnectorPoly, "", "");
    }
    if (!GetInstSymbol(kTypingGenericId)) {
        CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kTypingGenericId);
        p->SetFaceRect(RectF(-1, 0, 6, 10));
        float y = 1;
        for (int type : kGenericIns)
            p->AddInput(y += 2, type, "", "");
        y = 1;
        for (int type : kGenericOuts)
            p->AddOutput(y += 2, type, "", "");
    }
    if (!GetInstSymbol(kTypingSinkId)) {
        CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kTypingSinkId);
        p->SetFaceRect(RectF(-1, 0, 6, 10));
        float y = 1;
        for (int type : kSinkIns)
            p->AddInput(y += 2, type, "", "");
    }
}

// Records the set-type waves that reach it from the right.
class CTypingSource : public CInst {
public:
    explicit CTypingSource(CInstCustom* pParent) : CInst(kTypingSourceId, pParent, nullptr) {}
    void R2L_SetInOutType(DWORD id, int connectorType, int index) override
    {
        m_received.push_back(connectorType);
        CInst::R2L_SetInOutType(id, connectorType, index);
    }
    std::vector<int> m_received;
};

class CTypingGeneric : public CInst {
public:
    explicit CTypingGeneric(CInstCustom* pParent) : CInst(kTypingGenericId, pParent, nullptr) {}
    std::vector<int> Types()
    {
        std::vector<int> types;
        for (int n = 0; n < GetInputCount(); ++n)
            types.push_back(GetInput(n)->GetType());
        for (int n = 0; n < GetOutputCount(); ++n)
            types.push_back(GetOutput(n)->GetType());
        return types;
    }
};

class CTypingSink : public CInst {
public:
    explicit CTypingSink(CInstCustom* pParent) : CInst(kTypingSinkId, pParent, nullptr) {}
};

class StreamTypingTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterDescriptors(); }
    void TearDown() override
    {
        m_parts.clear();
        m_module.GetContents().clear();
    }

    template <class T> T* Add()
    {
        auto p = std::make_unique<T>(&m_module);
        T* raw = p.get();
        raw->SetContentsIndex(static_cast<short>(m_module.GetContents().size()));
        m_module.GetContents().push_back(raw);
        m_parts.push_back(std::move(p));
        return raw;
    }
    // Made as the editor makes a link: both ends are told.
    CLink* Connect(CConnectorOut* pFrom, CConnectorIn* pTo)
    {
        CLink* pLink = m_module.AddLink(pFrom, pTo);
        pLink->NotifyEnds();
        return pLink;
    }
    void Remove(CLink* pLink)
    {
        pLink->Disconnect(true);
        delete pLink;
    }

    CSynth m_synth;
    CInstCustom m_module{0, nullptr, nullptr, &m_synth};
    std::vector<std::unique_ptr<CInst>> m_parts;
};

// Generic connectors in order: in Stream, in StreamBoolean, in StreamDouble, in Float, out Stream,
// out StreamBoolean, out StreamDouble.
using Types = std::vector<int>;
const Types kDeclared = {39, 44, 45, 2, 39, 44, 45};

TEST(StreamTypeRulesTest, AdaptedTypeFollowsTheDeclaredTypeAndTheWaveClass)
{
    struct Case {
        int wave;
        int stream, boolean, dbl;
    } cases[] = {
        {kConnectorMono4, 28, 31, 48},       {kConnectorMono4Double, 28, 31, 48}, {kConnectorPoly, 5, 25, 46},
        {kConnectorPolyBoolean, 5, 25, 46},  {kConnectorPolyDouble, 5, 25, 46},   {kConnectorMono, 6, 31, 47},
        {kConnectorMonoBoolean, 6, 31, 47},  {kConnectorMonoInt, 6, 31, 47},      {kConnectorMonoDouble, 6, 31, 47},
        {kConnectorStream, 39, 44, 45},      {kConnectorStreamDouble, 39, 44, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wave);
        EXPECT_EQ(c.stream, AdaptedStreamType(kConnectorStream, c.wave));
        EXPECT_EQ(c.boolean, AdaptedStreamType(kConnectorStreamBoolean, c.wave));
        EXPECT_EQ(c.dbl, AdaptedStreamType(kConnectorStreamDouble, c.wave));
        EXPECT_EQ(kConnectorFloat, AdaptedStreamType(kConnectorFloat, c.wave));
    }
}

TEST_F(StreamTypingTest, SetTypeWaveRetypesOnlyTheGenericConnectors)
{
    struct Case {
        int wave;
        Types expected;
    } cases[] = {
        {kConnectorMono4, {28, 31, 48, 2, 28, 31, 48}},
        {kConnectorMono, {6, 31, 47, 2, 6, 31, 47}},
        {kConnectorPoly, {5, 25, 46, 2, 5, 25, 46}},
        {kConnectorMonoDouble, {6, 31, 47, 2, 6, 31, 47}},
        {kConnectorStream, kDeclared},
        {kConnectorFloat, kDeclared}, // not a sound type: nothing changes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wave);
        CTypingGeneric* pGeneric = Add<CTypingGeneric>();
        pGeneric->R2L_SetInOutType(1000, c.wave, 0);
        EXPECT_EQ(c.expected, pGeneric->Types());
        EXPECT_EQ(1000, pGeneric->GetLastWaveId());
    }
}

TEST_F(StreamTypingTest, AWaveIdIsHandledOnceEvenWhenItChangedNothing)
{
    CTypingGeneric* pGeneric = Add<CTypingGeneric>();
    pGeneric->R2L_SetInOutType(77, kConnectorFloat, 0);
    pGeneric->R2L_SetInOutType(77, kConnectorPoly, 0);
    EXPECT_EQ(kDeclared, pGeneric->Types());
    pGeneric->R2L_SetInOutType(78, kConnectorPoly, 0);
    EXPECT_EQ(kConnectorPoly, pGeneric->GetOutput(0)->GetType());
}

TEST_F(StreamTypingTest, LinkingAFixedConsumerTypesTheGenericComponent)
{
    struct Case {
        int sinkType;
        int genericOutput;
        Types expected;
    } cases[] = {
        {kConnectorMono4, 2, {28, 31, 48, 2, 28, 31, 48}}, // Mono4 into StreamDouble
        {kConnectorMono, 1, {6, 31, 47, 2, 6, 31, 47}},    // Mono into StreamBoolean
        {kConnectorPoly, 0, {5, 25, 46, 2, 5, 25, 46}},
        {kConnectorMonoDouble, 2, {6, 31, 47, 2, 6, 31, 47}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sinkType);
        CTypingGeneric* pGeneric = Add<CTypingGeneric>();
        CTypingSink* pSink = Add<CTypingSink>();
        Connect(pGeneric->GetOutput(c.genericOutput), pSink->GetInput(SinkInput(c.sinkType)));
        EXPECT_EQ(c.expected, pGeneric->Types());
    }
}

TEST_F(StreamTypingTest, PolyPassesThroughAGenericFilterAndLeavesWithTheLastLink)
{
    CTypingSource* pSource = Add<CTypingSource>();
    CTypingGeneric* pFilter = Add<CTypingGeneric>();
    CTypingSink* pSink = Add<CTypingSink>();
    Connect(pSource->GetOutput(0), pFilter->GetInput(0));
    EXPECT_EQ(kDeclared, pFilter->Types());

    CLink* pToSink = Connect(pFilter->GetOutput(0), pSink->GetInput(SinkInput(kConnectorPoly)));
    EXPECT_EQ(kConnectorPoly, pFilter->GetInput(0)->GetType());
    EXPECT_EQ(kConnectorPoly, pFilter->GetOutput(0)->GetType());
    ASSERT_FALSE(pSource->m_received.empty());
    EXPECT_EQ(kConnectorPoly, pSource->m_received.back());

    Remove(pToSink);
    EXPECT_EQ(kDeclared, pFilter->Types());
    // The filter's input went back to Stream and said so upstream.
    EXPECT_EQ(kConnectorStream, pSource->m_received.back());
}

TEST_F(StreamTypingTest, AnOutputThatKeepsALinkKeepsItsType)
{
    CTypingGeneric* pFilter = Add<CTypingGeneric>();
    CTypingSink* pFirst = Add<CTypingSink>();
    CTypingSink* pSecond = Add<CTypingSink>();
    const int polyIn = SinkInput(kConnectorPoly);
    Connect(pFilter->GetOutput(0), pFirst->GetInput(polyIn));
    CLink* pLast = Connect(pFilter->GetOutput(0), pSecond->GetInput(polyIn));
    Remove(pLast);
    EXPECT_EQ(kConnectorPoly, pFilter->GetOutput(0)->GetType());
    EXPECT_EQ(kConnectorPoly, pFilter->GetInput(0)->GetType());
}

TEST_F(StreamTypingTest, InitStartsTheWaveFromFixedInputs)
{
    CTypingGeneric* pFilter = Add<CTypingGeneric>();
    CTypingSink* pSink = Add<CTypingSink>();
    // Made without telling the ends, as a schematic reader does before Init.
    m_module.AddLink(pFilter->GetOutput(1), pSink->GetInput(SinkInput(kConnectorMono)));
    EXPECT_EQ(kDeclared, pFilter->Types());
    pSink->Init();
    EXPECT_EQ((Types{6, 31, 47, 2, 6, 31, 47}), pFilter->Types());
}

} // namespace
