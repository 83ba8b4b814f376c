// Key down and key up components (enabled flag, key filter, the outputs of each key, the answer that
// keeps a key from the host, listening between detach and attach) and the key test of
// is-key-pressed over the headless keyboard state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/gui/KeyboardComponents.h"
#include "platform/win32/WinConstants.h"
#include "tests/components/gui/InteractionFixture.h"

namespace {

class KeyboardComponentsTest : public InteractionFixture {
protected:
    // A key component with its enabled input and key list fed, its outputs watched.
    CInstKeyBase* MakeKey(WORD typeId, bool bEnabled, std::vector<int> keys, bool bKeysSet = true)
    {
        auto* p = static_cast<CInstKeyBase*>(Make(typeId));
        m_enabled = Feed(p, 0, kConnectorBoolean);
        m_keysOut = Feed(p, 1, kConnectorIntArray);
        m_pValues->At(m_enabled).b = bEnabled;
        m_pValues->At(m_keysOut).ints = std::move(keys);
        m_pValues->At(m_keysOut).bIntsSet = bKeysSet;
        p->Init();
        m_firstWatch = Watch(p, 0);
        for (int out = 1; out < 4; ++out)
            Watch(p, out);
        m_pLog->m_log.clear();
        return p;
    }

    int m_enabled = 0;
    int m_keysOut = 0;
    int m_firstWatch = 0;
};

TEST_F(KeyboardComponentsTest, TheFilterDecidesWhichKeysFireAndStayWithUs)
{
    struct Case {
        const char* what;
        std::vector<int> keys;
        bool keysSet;
        int vk;
        bool fires;
    };
    const Case cases[] = {
        {"A in [65, 66]", {65, 66}, true, 'A', true},
        {"B in [65, 66]", {65, 66}, true, 'B', true},
        {"C not in [65, 66]", {65, 66}, true, 'C', false},
        {"an empty list takes every key", {}, true, VK_F5, true},
        {"no list takes every key", {}, false, 'Q', true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInstKeyBase* p = MakeKey(210, true, c.keys, c.keysSet);
        EXPECT_EQ(m_pSynth->OnKeyDown(c.vk, 1, 0x1E), c.fires);
        const int w = m_firstWatch;
        EXPECT_EQ(m_pLog->Inputs(), c.fires ? (std::vector<int>{w, w + 1, w + 2, w + 3}) : std::vector<int>{});
        if (c.fires) {
            for (const auto& e : m_pLog->m_log)
                EXPECT_EQ(e.second, m_pLog->m_log[0].second) << "one trigger id for the four outputs";
            EXPECT_EQ(p->R2L_GetInt(0, 0), c.vk);
            EXPECT_EQ(p->R2L_GetInt(0, 2), 0x1E);
        }
        EXPECT_FALSE(m_pSynth->OnKeyUp(c.vk, 1, 0)) << "a key-down component ignores releases";
        p->Detach(nullptr);
    }
}

TEST_F(KeyboardComponentsTest, OutputsCarryEachKeyMessage)
{
    CInstKeyBase* p = MakeKey(210, true, {});
    for (int repeat : {1, 2, 7}) {
        m_pSynth->OnKeyDown('A', repeat, 0x401E);
        EXPECT_EQ(p->R2L_GetInt(0, 1), repeat);
    }
    EXPECT_EQ(p->R2L_GetInt(0, 2), 0x401E);
    EXPECT_EQ(p->R2L_GetString(0, 3), CString("a"));
    // a key that types nothing still gives one character, of code 0
    m_pSynth->OnKeyDown(VK_LEFT, 1, 0x14B);
    const CString text = p->R2L_GetString(0, 3);
    ASSERT_EQ(text.GetLength(), 1);
    EXPECT_EQ(text[0], '\0');
    EXPECT_EQ(p->R2L_GetString(0, 0), CString(""));
    EXPECT_EQ(p->R2L_GetInt(0, 3), 0);
}

TEST_F(KeyboardComponentsTest, EnabledIsReadAtTriggersAndListeningStopsWhileDetached)
{
    CInstKeyBase* p = MakeKey(211, false, {});
    EXPECT_FALSE(m_pSynth->OnKeyUp('A', 1, 0));
    EXPECT_TRUE(m_pLog->m_log.empty());
    // the value alone changes nothing until a trigger reads it
    m_pValues->At(m_enabled).b = true;
    EXPECT_FALSE(m_pSynth->OnKeyUp('A', 1, 0));
    p->L2R_TriggerId(p->NewTriggerId(), 0);
    EXPECT_TRUE(m_pSynth->OnKeyUp('A', 1, 0));
    EXPECT_FALSE(m_pSynth->OnKeyDown('A', 1, 0)) << "a key-up component ignores presses";

    p->Detach(nullptr);
    EXPECT_FALSE(m_pSynth->OnKeyUp('A', 1, 0));
    p->Attach(nullptr);
    p->Attach(nullptr);
    m_pLog->m_log.clear();
    EXPECT_TRUE(m_pSynth->OnKeyUp('A', 1, 0));
    EXPECT_EQ(m_pLog->m_log.size(), 4u) << "registered once however often attached";
    const size_t listening = m_pSynth->GetKeyboardListeners().size();
    delete new CInstKeyUp(211, m_pModule, nullptr);
    EXPECT_EQ(m_pSynth->GetKeyboardListeners().size(), listening);
}

TEST_F(KeyboardComponentsTest, KeyTextsNameTheirKeys)
{
    struct Case {
        const char* text;
        int vk;
    };
    const Case cases[] = {{"ctrl", VK_CONTROL}, {"Control", VK_CONTROL}, {"left shift", VK_SHIFT},
                          {"Alternative", VK_MENU}, {"65", 'A'}, {"a", 'A'}, {"A", 'A'}, {"1", VK_LBUTTON},
                          {" 17", VK_CONTROL}, {"0", 0}, {"", 0}, {"-5", 0}, {"5x", 5}, {"9", 9}, {" ", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(KeyTextToVirtualKey(c.text), c.vk) << '"' << c.text << '"';
}

TEST_F(KeyboardComponentsTest, IsKeyPressedAsksTheKeyboardState)
{
    CInst* p = Make(253);
    const int key = Feed(p, 0, kConnectorString);
    const int out = Watch(p, 0);
    (void)out;
    Headless::Key(VK_CONTROL, true);
    Headless::Key('A', true);
    Headless::RunUntilIdle();
    struct Case {
        const char* text;
        bool pressed;
    };
    for (const Case& c : {Case{"ctrl", true}, Case{"a", true}, Case{"65", true}, Case{"shift", false},
                          Case{"b", false}, Case{"0", false}, Case{"", false}, Case{"-5", false}}) {
        m_pValues->At(key).s = c.text;
        EXPECT_EQ(p->R2L_GetBoolean(p->NewTriggerId(), 0), c.pressed) << c.text;
    }
    Headless::Key('A', false);
    Headless::RunUntilIdle();
    m_pValues->At(key).s = "a";
    EXPECT_FALSE(p->R2L_GetBoolean(p->NewTriggerId(), 0));

    // a trigger at either input fires the output with the same id
    m_pLog->m_log.clear();
    p->L2R_TriggerId(77, 1);
    p->L2R_TriggerId(78, 0);
    ASSERT_EQ(m_pLog->m_log.size(), 2u);
    EXPECT_EQ(m_pLog->m_log[0].second, 77u);
    EXPECT_EQ(m_pLog->m_log[1].second, 78u);
    Headless::Key(VK_CONTROL, false);
}

} // namespace
