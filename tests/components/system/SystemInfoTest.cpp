#include <gtest/gtest.h>

#include <vector>

#include "components/system/SystemInfo.h"
#include "engine/AppHost.h"
#include "engine/EngineSeams.h"
#include "platform/mfc/Exceptions.h"
#include "platform/win32/Window.h"
#include "plugin/AppSettings.h"
#include "plugin/FontStore.h"
#include "plugin/Paths.h"
#include "plugin/RunMode.h"
#include "tests/components/maths/AllMathsFixture.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/RunModeScope.h"

namespace {

class SystemInfoTest : public AllMathsFixture {
protected:
    CMathsSink* Watch(CInst* p, int output)
    {
        CMathsSink* pSink = Sink(kConnectorTrigger);
        Connect(p, output, pSink, 0);
        pSink->m_triggers.clear();
        return pSink;
    }
};

TEST_F(SystemInfoTest, SystemFoldersByOutputAndId)
{
    CRunModeScope mode(kRunModeVst3);
    auto* p = Make<CInst>(544);
    ASSERT_TRUE(dynamic_cast<CInstSystemFolders*>(p));
    CMathsSource* pId = Feed(p, 0, kConnectorInt);
    EXPECT_EQ(p->R2L_GetString(NewId(), 0), GetDocumentsPath());
    const CString appData = p->R2L_GetString(NewId(), 1);
    EXPECT_EQ(appData, GetAppDataPath());

    struct SCase {
        int id;
        CString expected;
    };
    const SCase cases[] = {{26, appData}, {-1, CString()}, {12345, CString()}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.id);
        pId->m_i = c.id;
        EXPECT_EQ(p->R2L_GetString(NewId(), 2), c.expected);
    }
    EXPECT_EQ(p->R2L_GetString(NewId(), 3), CString());

    // After the load all three fire with one id; a trigger fires the id-dependent output only.
    std::vector<CMathsSink*> sinks = {Watch(p, 0), Watch(p, 1), Watch(p, 2)};
    p->Init();
    for (CMathsSink* pSink : sinks)
        EXPECT_EQ(pSink->m_triggers.size(), 1u);
    EXPECT_EQ(sinks[0]->m_triggers, sinks[2]->m_triggers);
    const DWORD id = NewId();
    p->L2R_TriggerId(id, 0);
    EXPECT_EQ(sinks[1]->m_triggers.size(), 1u);
    EXPECT_EQ(sinks[2]->m_triggers.back(), id);
}

TEST_F(SystemInfoTest, PluginFolderFollowsTheRunMode)
{
    auto* p = Make<CInstPluginFolder>(456);
    ASSERT_TRUE(p);
    {
        CRunModeScope mode(kRunModeEditor);
        CString& setting = GetAppSettings().m_exportVst.m_vst2[1].m_folder;
        const CString before = setting;
        setting = "/home/user/.vst/64";
        // Unlinked, the editor answers the folder the 64-bit plug-ins are exported to.
        EXPECT_EQ(p->R2L_GetString(NewId(), 0), CString("/home/user/.vst/64"));
        setting = before;
        Feed(p, 0, kConnectorString)->m_s = "C:\\Work\\Plugins";
        EXPECT_EQ(p->R2L_GetString(NewId(), 0), CString("C:\\Work\\Plugins"));
    }
    {
        CRunModeScope mode(kRunModeVst2);
        EXPECT_EQ(p->R2L_GetString(NewId(), 0), GetPluginFolder());
    }
    CMathsSink* pSink = Watch(p, 0);
    const DWORD id = NewId();
    p->L2R_TriggerId(id, 0);
    EXPECT_EQ(pSink->m_triggers, std::vector<DWORD>{id});
}

TEST_F(SystemInfoTest, SystemFontsRebuildAfterATriggerOrAFontChange)
{
    CFontStore store;
    m_synth.m_pFontStore = &store;
    auto* p = Make<CInstSystemFonts>(445);
    ASSERT_TRUE(p);
    CMathsSink* pSink = Watch(p, 0);
    std::vector<CString> expected;
    store.AppendFamilyNames(expected, kFontNamesEmbedded | kFontNamesInstalled);

    std::vector<CString>* pNames = p->R2L_GetStringArray(NewId(), 0);
    ASSERT_TRUE(pNames);
    EXPECT_EQ(*pNames, expected);

    const DWORD id = NewId();
    p->L2R_TriggerId(id, 0);
    EXPECT_EQ(pSink->m_triggers, std::vector<DWORD>{id});
    EXPECT_EQ(*p->R2L_GetStringArray(NewId(), 0), expected);

    m_synth.SignalSynthEvent(1);
    EXPECT_EQ(pSink->m_triggers.size(), 2u);
    m_synth.SignalSynthEvent(0);
    EXPECT_EQ(pSink->m_triggers.size(), 2u);

    m_synth.m_pFontStore = nullptr;
    p->L2R_TriggerId(NewId(), 0);
    EXPECT_TRUE(p->R2L_GetStringArray(NewId(), 0)->empty());
}

TEST_F(SystemInfoTest, SystemTimeKeepsItsSavedFields)
{
    auto* p = Make<CInstSystemTime>(484);
    ASSERT_TRUE(p);
    std::vector<CMathsSink*> sinks;
    for (int n = 0; n < 8; ++n)
        sinks.push_back(Watch(p, n));
    const DWORD id = NewId();
    p->L2R_TriggerId(id, 0);
    for (CMathsSink* pSink : sinks)
        EXPECT_EQ(pSink->m_triggers, std::vector<DWORD>{id});
    const SYSTEMTIME& now = p->GetTime();
    EXPECT_GE(now.wMonth, 1);
    EXPECT_LE(now.wMonth, 12);
    EXPECT_EQ(p->R2L_GetInt(NewId(), 2), now.wMonth);
    EXPECT_EQ(p->R2L_GetInt(NewId(), 8), 0);

    const short fields[8] = {3, 14, 7, 2021, 9, 30, 15, 250};
    const Bytes bytes = Write([&](CArchive& ar) {
        for (short f : fields)
            ar << f;
    });
    EXPECT_EQ(Read(bytes, [&](CArchive& ar) { p->LoadData(ar, 0); }), 0u);
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(p->R2L_GetInt(NewId(), n), fields[n]) << n;
    EXPECT_EQ(Write([&](CArchive& ar) { p->SaveData(ar); }), bytes);

    // A short record is refused and leaves the kept time alone.
    const Bytes cut(bytes.begin(), bytes.end() - 2);
    EXPECT_ANY_THROW(Read(cut, [&](CArchive& ar) { p->LoadData(ar, 0); }));
    EXPECT_EQ(p->R2L_GetInt(NewId(), 3), 2021);
}

TEST_F(SystemInfoTest, GenerateGuidGivesNewTextsAndKeepsTheSavedOne)
{
    auto* p = Make<CInstGenerateGuid>(606);
    ASSERT_TRUE(p);
    const CString first = p->R2L_GetString(NewId(), 0);
    ASSERT_EQ(first.GetLength(), 38);
    EXPECT_EQ(first[0], '{');
    EXPECT_EQ(first[37], '}');
    CString upper = first;
    upper.MakeUpper();
    EXPECT_EQ(first, upper);
    EXPECT_EQ(p->R2L_GetString(NewId(), 1), CString());

    const Bytes saved = Write([&](CArchive& ar) { p->SaveData(ar); });
    CMathsSink* pSink = Watch(p, 0);
    const DWORD id = NewId();
    p->L2R_TriggerId(id, 0);
    EXPECT_EQ(pSink->m_triggers, std::vector<DWORD>{id});
    EXPECT_NE(p->R2L_GetString(NewId(), 0), first);

    auto* pLoaded = Make<CInstGenerateGuid>(606);
    ASSERT_TRUE(pLoaded);
    EXPECT_EQ(Read(saved, [&](CArchive& ar) { pLoaded->LoadData(ar, 0); }), 0u);
    EXPECT_EQ(pLoaded->R2L_GetString(NewId(), 0), first);
}

TEST_F(SystemInfoTest, SchematicFolderSplitsTheEnginePath)
{
    auto* p = Make<CInstSchematicFolder>(1066);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->GetOutputCount(), 2);
    EXPECT_EQ(p->R2L_GetString(NewId(), 0), CString());
    EXPECT_EQ(p->R2L_GetString(NewId(), 1), CString());

    m_synth.SetSchematicPath("C:\\Songs\\Live\\set.fsm");
    EXPECT_EQ(p->R2L_GetString(NewId(), 0), CString("C:\\Songs\\Live"));
    EXPECT_EQ(p->R2L_GetString(NewId(), 1), CString("set.fsm"));

    CMathsSink* pFolder = Watch(p, 0);
    CMathsSink* pName = Watch(p, 1);
    m_synth.SignalSynthEvent(0);
    EXPECT_EQ(pFolder->m_triggers.size(), 1u);
    EXPECT_EQ(pFolder->m_triggers, pName->m_triggers);
    m_synth.SignalSynthEvent(1);
    EXPECT_EQ(pName->m_triggers.size(), 1u);
    m_synth.SetSchematicPath(CString());
}

// Records the display-counter changes the cursor component asks for.
class CCursorLog : public IWindowSeam {
public:
    bool IsVisible(CSchematicWnd*) override { return false; }
    void RedrawItem(CSchematicWnd*, CInst*) override {}
    void RedrawItemRect(CSchematicWnd*, CInst*, const CRect&) override {}
    void RedrawItemSides(CSchematicWnd*, CInst*, bool) override {}
    void RedrawView(CSchematicWnd*, UINT) override {}
    int ShowCursor(bool bShow) override
    {
        m_calls.push_back(bShow);
        return 0;
    }
    std::vector<bool> m_calls;
};

TEST_F(SystemInfoTest, ShowCursorNeverHidesOrShowsTwiceInARow)
{
    CCursorLog log;
    IWindowSeam* pBefore = GetWindowSeam();
    SetWindowSeam(&log);
    auto* p = Make<CInstShowCursor>(329);
    ASSERT_TRUE(p);
    EXPECT_TRUE(CInstShowCursor::IsCursorShown());
    // Unlinked: a trigger only brings a hidden cursor back.
    p->L2R_TriggerId(NewId(), 0);
    EXPECT_TRUE(log.m_calls.empty());

    CMathsSource* pShow = Feed(p, 0, kConnectorBoolean);
    const struct {
        bool bShow;
        std::vector<bool> calls;
    } steps[] = {{false, {false}}, {false, {false}}, {true, {false, true}}, {true, {false, true}}};
    for (const auto& step : steps) {
        pShow->m_b = step.bShow;
        p->L2R_TriggerId(NewId(), 0);
        EXPECT_EQ(log.m_calls, step.calls);
        EXPECT_EQ(CInstShowCursor::IsCursorShown(), step.bShow);
    }
    // Only input 0 acts.
    pShow->m_b = false;
    p->L2R_TriggerId(NewId(), 1);
    EXPECT_TRUE(CInstShowCursor::IsCursorShown());
    SetWindowSeam(pBefore);
}

TEST_F(SystemInfoTest, ShowCursorPutsTheCursorBackWhereItWasHiddenWhenAsked)
{
    CCursorLog log;
    IWindowSeam* pBefore = GetWindowSeam();
    SetWindowSeam(&log);
    auto* p = Make<CInstShowCursor>(329);
    CMathsSource* pShow = Feed(p, 0, kConnectorBoolean);
    CMathsSource* pRestore = Feed(p, 1, kConnectorBoolean);
    // The new links may have hidden it already.
    pShow->m_b = true;
    p->L2R_TriggerId(NewId(), 0);
    log.m_calls.clear();
    struct Case {
        bool bRestore;
        POINT expected;
    };
    for (const Case& c : {Case{true, {40, 30}}, Case{false, {7, 9}}}) {
        SCOPED_TRACE(c.bRestore);
        ::SetCursorPos(40, 30);
        pRestore->m_b = c.bRestore;
        pShow->m_b = false;
        p->L2R_TriggerId(NewId(), 0);
        ::SetCursorPos(7, 9);
        pShow->m_b = true;
        p->L2R_TriggerId(NewId(), 0);
        POINT now{};
        ::GetCursorPos(&now);
        EXPECT_EQ(now.x, c.expected.x);
        EXPECT_EQ(now.y, c.expected.y);
    }
    // A saved place is used once: hidden without asking, the cursor stays where it was moved.
    EXPECT_EQ(log.m_calls, (std::vector<bool>{false, true, false, true}));
    SetWindowSeam(pBefore);
}

// Records the quit requests it is handed.
class CQuitLog : public CAppHost {
public:
    void Quit(DWORD id, int index) override { m_calls.emplace_back(id, index); }
    std::vector<std::pair<DWORD, int>> m_calls;
};

TEST_F(SystemInfoTest, QuitPassesTheTriggerToTheApplication)
{
    auto* p = Make<CInstQuitExe>(558);
    ASSERT_TRUE(p);
    // The plug-in has no application around it: nothing happens.
    p->L2R_TriggerId(NewId(), 0);
    CQuitLog host;
    m_synth.m_pAppHost = &host;
    const DWORD id = NewId();
    p->L2R_TriggerId(id, 0);
    m_synth.m_pAppHost = nullptr;
    EXPECT_EQ(host.m_calls, (std::vector<std::pair<DWORD, int>>{{id, 0}}));
}

} // namespace
