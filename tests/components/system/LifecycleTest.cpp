#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "components/system/Lifecycle.h"
#include "core/InstSymbol.h"
#include "core/SymbolTable.h"
#include "platform/win32/Resources.h"
#include "tests/components/maths/AllMathsFixture.h"

namespace {

// A trigger input that writes its tag into a log shared by several sinks, to show firing order.
class COrderSink : public CMathsSink {
public:
    COrderSink(CInstCustom* pParent, int tag, std::vector<int>* pLog)
        : CMathsSink(pParent, kConnectorTrigger), m_tag(tag), m_pLog(pLog)
    {
    }
    void L2R_TriggerId(DWORD id, int index) override
    {
        CMathsSink::L2R_TriggerId(id, index);
        m_pLog->push_back(m_tag);
    }
    int m_tag;
    std::vector<int>* m_pLog;
};

class LifecycleTest : public AllMathsFixture {
protected:
    COrderSink* Watch(CInst* p, int tag)
    {
        COrderSink* pSink = Adopt(std::make_unique<COrderSink>(&m_module, tag, &m_log));
        Connect(p, 0, pSink, 0);
        pSink->m_triggers.clear();
        m_log.clear();
        return pSink;
    }
    void AnnounceClose()
    {
        const auto listeners = m_synth.GetAboutToCloseListeners();
        for (IAboutToCloseListener* p : listeners)
            p->OnAboutToClose();
    }

    std::vector<int> m_log;
};

TEST_F(LifecycleTest, AfterLoadComponentsFireOnceInCreationOrder)
{
    m_synth.m_loading = 1;
    auto* pFirst = Make<CInstAfterLoad>(258);
    auto* pSecond = Make<CInstAfterLoad>(258);
    ASSERT_TRUE(pFirst && pSecond);
    ASSERT_EQ(pFirst->GetOutputCount(), 1);
    COrderSink* pSinkFirst = Watch(pFirst, 1);
    Watch(pSecond, 2);
    m_log.clear();
    m_synth.m_loading = 0;

    m_synth.NotifyAfterLoad();
    EXPECT_EQ(m_log, (std::vector<int>{1, 2}));
    ASSERT_EQ(pSinkFirst->m_triggers.size(), 1u);
    EXPECT_NE(pSinkFirst->m_triggers[0], 0u);
}

TEST_F(LifecycleTest, AfterLoadListensOnlyWhileAttached)
{
    auto* p = Make<CInstAfterLoad>(258);
    ASSERT_TRUE(p);
    Watch(p, 1);

    p->Detach(nullptr);
    m_synth.NotifyAfterLoad();
    EXPECT_TRUE(m_log.empty());

    // A second attach outside a load must not enter it twice.
    p->Attach(nullptr);
    p->Attach(nullptr);
    m_synth.NotifyAfterLoad();
    EXPECT_EQ(m_log, std::vector<int>{1});

    // Destruction leaves the engine's list.
    const size_t before = m_synth.GetAfterLoadListeners().size();
    {
        CInstAfterLoad gone(258, &m_module, nullptr);
        EXPECT_EQ(m_synth.GetAfterLoadListeners().size(), before + 1);
    }
    EXPECT_EQ(m_synth.GetAfterLoadListeners().size(), before);
}

TEST_F(LifecycleTest, AfterDuplicateFiresOnlyWhenInitialisedOutsideALoad)
{
    auto* p = Make<CInstAfterDuplicate>(551);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->GetOutputCount(), 1);
    Watch(p, 1);

    m_synth.m_loading = 1;
    m_module.Init();
    m_synth.NotifyAfterLoad();
    EXPECT_TRUE(m_log.empty());

    m_synth.m_loading = 0;
    m_module.Init();
    EXPECT_EQ(m_log, std::vector<int>{1});
}

TEST_F(LifecycleTest, AboutToCloseKeepsTheAnswer)
{
    struct SCase {
        const char* pszWhat;
        bool bLinked;
        bool bInput;
        bool bClearAfter;
        BOOL expected;
    };
    const SCase cases[] = {
        {"input true", true, true, false, TRUE},
        {"input false", true, false, false, FALSE},
        {"unlinked", false, false, false, FALSE},
        {"cleared after a true answer", true, true, true, FALSE},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        auto* p = Make<CInstAboutToClose>(1068);
        ASSERT_TRUE(p);
        ASSERT_EQ(p->GetInputCount(), 2);
        ASSERT_EQ(p->GetOutputCount(), 1);
        EXPECT_EQ(p->GetInput(0)->GetType(), kConnectorBoolean);
        EXPECT_EQ(p->GetInput(1)->GetType(), kConnectorTrigger);
        EXPECT_FALSE(p->GetCloseAnswer());
        if (c.bLinked)
            Feed(p, 0, kConnectorBoolean)->m_b = c.bInput;
        COrderSink* pSink = Watch(p, 1);

        AnnounceClose();
        EXPECT_EQ(pSink->m_triggers.size(), 1u);
        if (c.bClearAfter) {
            // A trigger at the answer input is ignored; the clear input resets.
            p->L2R_TriggerId(NewId(), 0);
            EXPECT_TRUE(p->GetCloseAnswer());
            p->L2R_TriggerId(NewId(), 1);
        }
        EXPECT_EQ(p->GetCloseAnswer(), c.expected);
        p->Detach(nullptr);
    }
}

TEST_F(LifecycleTest, AboutToCloseTextsAndTheListenersDefaultAnswer)
{
    auto* p = Make<CInstAboutToClose>(1068);
    ASSERT_TRUE(p);
    EXPECT_EQ(LoadResString(20544), p->GetName());
    EXPECT_EQ(LoadResString(20543), p->GetDescription());
    EXPECT_EQ(p->GetName(), "About To Close");
    ASSERT_TRUE(GetInstSymbol(1068));
    EXPECT_EQ(GetInstSymbol(1068)->GetTitle(), "About To Close");
    // A listener that keeps no answer of its own does not agree to the close.
    IAboutToCloseListener plain(&m_synth);
    EXPECT_FALSE(plain.GetCloseAnswer());
}

TEST_F(LifecycleTest, AboutToCloseLeavesTheListWhenDetached)
{
    auto* p = Make<CInstAboutToClose>(1068);
    ASSERT_TRUE(p);
    Feed(p, 0, kConnectorBoolean)->m_b = true;
    p->Detach(nullptr);
    AnnounceClose();
    EXPECT_FALSE(p->GetCloseAnswer());
    p->Attach(nullptr);
    AnnounceClose();
    EXPECT_TRUE(p->GetCloseAnswer());
}

} // namespace
