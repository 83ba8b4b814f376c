// The multiplexer and the selector: the selection from input 0, what the selected and the other
// connectors answer, triggers, the growing lists and their types, the stream passes and the records.
#include <gtest/gtest.h>

#include "asm/CodeVariables.h"
#include "components/logic/Multiplexer.h"
#include "components/logic/Selector.h"
#include "tests/components/logic/RoutingFixture.h"
#include "tests/support/ArchiveBytes.h"

namespace {

class MultiplexerSelectorTest : public RoutingFixture {
protected:
    // A multiplexer with count routed outputs (and the free one) and an index source on input 0.
    CInstMultiplexer* Mux(int routed, int dataType = kConnectorFloat)
    {
        CInstMultiplexer* p = Make<CInstMultiplexer>(kMultiplexerId);
        m_pIndex = Feed(p, 0, kConnectorInt);
        m_pData = Source(dataType);
        Connect(m_pData, 0, p, 1);
        m_pWatch = Adopt(std::make_unique<CNoticeRecorder>(&m_module, std::vector<int>(8, dataType)));
        for (int n = 0; n < routed; ++n)
            Connect(p, n, m_pWatch, n);
        return p;
    }
    CInstSelector* Selector() { return Make<CInstSelector>(kSelectorId); }

    CArraySource* m_pIndex = nullptr;
    CArraySource* m_pData = nullptr;
    CNoticeRecorder* m_pWatch = nullptr;
};

} // namespace

TEST_F(MultiplexerSelectorTest, TheIndexIsClampedToTheRoutedOutputs)
{
    CInstMultiplexer* p = Mux(3);
    ASSERT_EQ(p->GetOutputCount(), 4) << "three routed and the free one";
    struct SCase {
        int index;
        int selected;
    };
    for (const SCase& c : {SCase{5, 2}, SCase{-1, 0}, SCase{1, 1}, SCase{2, 2}}) {
        SCOPED_TRACE(c.index);
        m_pIndex->m_i = c.index;
        p->SelectOutput(NewId());
        EXPECT_EQ(p->GetIndex(), c.selected);
    }
    // Only the free output: it is selected.
    CInstMultiplexer* pBare = Make<CInstMultiplexer>(kMultiplexerId);
    Feed(pBare, 0, kConnectorInt)->m_i = 3;
    pBare->SelectOutput(NewId());
    EXPECT_EQ(pBare->GetIndex(), 0);
}

TEST_F(MultiplexerSelectorTest, OnlyTheSelectedOutputAnswersAndFires)
{
    CInstMultiplexer* p = Mux(3);
    m_pData->m_f = 3.5f;
    m_pIndex->m_i = 1;
    EXPECT_EQ(p->R2L_GetFloat(NewId(), 1), 3.5f);
    EXPECT_EQ(p->R2L_GetFloat(NewId(), 0), 0.0f);
    m_pWatch->m_triggers.clear();
    Fire(p, 1);
    EXPECT_EQ(m_pWatch->Fired(), (std::vector<int>{1}));

    // A new index by trigger fires the newly selected output once with that id; the same index again
    // fires nothing.
    m_pWatch->m_triggers.clear();
    m_pIndex->m_i = 2;
    const DWORD id = NewId();
    p->L2R_TriggerId(id, 0);
    ASSERT_EQ(m_pWatch->m_triggers.size(), 1u);
    EXPECT_EQ(m_pWatch->m_triggers[0], std::make_pair(id, 2));
    Fire(p, 0);
    EXPECT_EQ(m_pWatch->m_triggers.size(), 1u);
}

TEST_F(MultiplexerSelectorTest, AMonoStreamReachesTheSelectedOutputAndZerosTheOthers)
{
    CInstMultiplexer* p = Make<CInstMultiplexer>(kMultiplexerId);
    m_pIndex = Feed(p, 0, kConnectorInt);
    CStreamProbe* pProducer = Probe(kConnectorMono, "src");
    Connect(pProducer, 0, p, 1);
    CNoticeRecorder* pWatch = Consumers(p, {kConnectorMono});
    Connect(p, 1, pWatch, 0);
    ASSERT_EQ(p->GetDataType(), kConnectorMono);
    ASSERT_EQ(p->GetOutputCount(), 3);

    const DWORD id = NewId();
    int offset = 2000;
    m_log.clear();
    p->R2L_AllocateOffsets(id, offset, 0);
    EXPECT_EQ(m_log, "src:alloc ");
    EXPECT_EQ(p->GetZero().m_offset, 2032);
    EXPECT_EQ(offset, 2064) << "the zero variable holds four doubles";
    EXPECT_EQ(p->R2L_GetOffset(id, 0), 2000);
    EXPECT_EQ(p->R2L_GetOffset(id, 1), 2032);

    // After an index change every output's consumers are told to read their offsets again.
    m_pIndex->m_i = 1;
    pWatch->m_log.clear();
    p->L2R_TriggerId(NewId(), 0);
    EXPECT_EQ(pWatch->m_log, "offset0 offset0 relink0 relink0 ");
    EXPECT_EQ(p->R2L_GetOffset(id, 1), 2000);
    EXPECT_EQ(p->R2L_GetOffset(id, 0), 2032);
}

TEST_F(MultiplexerSelectorTest, TheMultiplexersListAndTypeFollowItsLinks)
{
    CInstMultiplexer* p = Make<CInstMultiplexer>(kMultiplexerId);
    CLink* pIn = Connect(Source(kConnectorFloat), 0, p, 1);
    EXPECT_EQ(p->GetDataType(), kConnectorFloat);
    CArrayRecorder* pWatch = Adopt(std::make_unique<CArrayRecorder>(&m_module, std::vector<int>(2, kConnectorFloat)));
    CLink* pA = Connect(p, 0, pWatch, 0);
    CConnectorOut* pSpare = p->GetOutput(1);
    CLink* pB = Connect(p, 1, pWatch, 1);
    ASSERT_EQ(p->GetOutputCount(), 3);
    EXPECT_EQ(p->GetOutput(2)->GetType(), kConnectorTemplate);
    Disconnect(pB);
    EXPECT_EQ(p->GetOutputCount(), 2);
    Disconnect(pA);
    Disconnect(pIn);
    EXPECT_EQ(p->GetOutputCount(), 1);
    EXPECT_EQ(p->GetDataType(), kConnectorTemplate);
    Connect(p, 0, pWatch, 0);
    EXPECT_EQ(p->GetOutput(1), pSpare) << "spares are reused from the end";

    // Records: the routed count and the type; a retired type code is mapped.
    const Bytes saved = SaveRecord(*p);
    CInstMultiplexer* pCopy = Make<CInstMultiplexer>(kMultiplexerId);
    LoadRecord(*pCopy, saved, 171);
    EXPECT_EQ(pCopy->GetOutputCount(), 2);
    EXPECT_EQ(pCopy->GetDataType(), p->GetDataType());
    EXPECT_EQ(SaveRecord(*pCopy), saved);
    CInstMultiplexer* pOld = Make<CInstMultiplexer>(kMultiplexerId);
    EXPECT_EQ(Read(Write([](CArchive& ar) { ar << 2 << 10; }), [&](CArchive& ar) { pOld->LoadData(ar, 171); }), 0u);
    EXPECT_EQ(pOld->GetDataType(), kConnectorFloatArray);
    EXPECT_EQ(pOld->GetOutputCount(), 3);
    EXPECT_EQ(pOld->GetOutput(1)->GetType(), kConnectorFloatArray);
    EXPECT_EQ(pOld->GetOutput(2)->GetType(), kConnectorTemplate);
    CInstMultiplexer* pBad = Make<CInstMultiplexer>(kMultiplexerId);
    EXPECT_THROW(Read(Write([](CArchive& ar) { ar << 40000 << 2; }), [&](CArchive& ar) { pBad->LoadData(ar, 171); }),
                 CArchiveException);
}

TEST_F(MultiplexerSelectorTest, ASelectorWithoutLinkedDataAnswersFromItsFreeInput)
{
    CInstSelector* p = Selector();
    CArraySource* pIndex = Feed(p, 0, kConnectorInt);
    pIndex->m_i = 4;
    EXPECT_EQ(p->R2L_GetFloat(NewId(), 0), 0.0f);
    EXPECT_TRUE(p->R2L_GetString(NewId(), 0).IsEmpty());
    EXPECT_EQ(p->R2L_GetFloatArray(NewId(), 0), nullptr);
    EXPECT_EQ(p->GetIndex(), 0);
}

TEST_F(MultiplexerSelectorTest, TheSelectorFollowsItsIndexAndDropsOtherTriggers)
{
    CInstSelector* p = Selector();
    CArraySource* pIndex = Feed(p, 0, kConnectorInt);
    CArraySource* pA = Source(kConnectorFloat);
    CArraySource* pB = Source(kConnectorFloat);
    pA->m_f = 1;
    pB->m_f = 2;
    Connect(pA, 0, p, 1);
    Connect(pB, 0, p, 2);
    ASSERT_EQ(p->GetInputCount(), 4) << "index, two data inputs, the free one";
    EXPECT_EQ(p->GetDataType(), kConnectorFloat);
    CArrayRecorder* pWatch = Watch(p);

    pIndex->m_i = 1;
    EXPECT_EQ(p->R2L_GetFloat(NewId(), 0), 2.0f);
    Fire(p, 1);
    EXPECT_TRUE(pWatch->m_triggers.empty()) << "input 1 is not selected";
    const DWORD id = NewId();
    p->L2R_TriggerId(id, 2);
    ASSERT_EQ(pWatch->m_triggers.size(), 1u);
    EXPECT_EQ(pWatch->m_triggers[0].first, id);

    // An index change fires with a new id, even toward an unlinked input; a clamped repeat does not.
    pWatch->m_triggers.clear();
    pIndex->m_i = 0;
    const DWORD change = NewId();
    p->L2R_TriggerId(change, 0);
    ASSERT_EQ(pWatch->m_triggers.size(), 1u);
    EXPECT_NE(pWatch->m_triggers[0].first, change);
    pIndex->m_i = -7;
    Fire(p, 0);
    EXPECT_EQ(pWatch->m_triggers.size(), 1u);
}

TEST_F(MultiplexerSelectorTest, OnlyTheSelectedInputCompilesWhileEveryDataInputAllocates)
{
    CInstSelector* p = Selector();
    Feed(p, 0, kConnectorInt)->m_i = 1;
    Connect(Probe(kConnectorMono, "a"), 0, p, 1);
    Connect(Probe(kConnectorMono, "b"), 0, p, 2);
    Consumers(p, {kConnectorMono});
    ASSERT_EQ(p->GetDataType(), kConnectorMono);
    m_log.clear();
    const DWORD id = NewId();
    int offset = 100;
    p->R2L_AllocateOffsets(id, offset, 0);
    EXPECT_EQ(m_log, "b:alloc a:alloc ") << "the selected input first";
    m_log.clear();
    CCodeSink sink;
    for (int section = 0; section < 4; ++section)
        p->R2L_Compile(id, section, sink, 0);
    p->R2L_Compile(id, 1, sink, 0);
    EXPECT_EQ(m_log, "b:compile0 b:compile1 b:compile2 b:compile3 ");
}

TEST_F(MultiplexerSelectorTest, ASelectorSavedUntypedTakesItsTypeFromTheOutputAtInit)
{
    CInstSelector* p = Selector();
    Connect(Source(kConnectorInt), 0, p, 1);
    Connect(Source(kConnectorInt), 0, p, 2);
    const Bytes saved = SaveRecord(*p);
    CInstSelector* pCopy = Selector();
    LoadRecord(*pCopy, saved, 171);
    EXPECT_EQ(pCopy->GetInputCount(), 4);
    EXPECT_EQ(pCopy->GetDataType(), kConnectorInt);
    EXPECT_EQ(pCopy->GetInput(3)->GetType(), kConnectorTemplate);
    EXPECT_EQ(SaveRecord(*pCopy), saved);

    CInstSelector* pUntyped = Selector();
    EXPECT_EQ(Read(Write([](CArchive& ar) { ar << 1 << 20; }), [&](CArchive& ar) { pUntyped->LoadData(ar, 171); }),
              0u);
    CArrayRecorder* pWatch = Adopt(std::make_unique<CArrayRecorder>(&m_module, std::vector<int>{kConnectorString}));
    Wire(pUntyped, 0, pWatch, 0);
    pUntyped->Init();
    EXPECT_EQ(pUntyped->GetDataType(), kConnectorString);
    EXPECT_EQ(pUntyped->GetInput(1)->GetType(), kConnectorString);
    EXPECT_EQ(pUntyped->GetInput(2)->GetType(), kConnectorTemplate);
}
