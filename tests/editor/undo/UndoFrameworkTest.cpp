#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/InstFactory.h"
#include "editor/support/undo/ItemActions.h"
#include "engine/Timers.h"
#include "platform/win32/MessageSink.h"
#include "plugin/AppInfo.h"
#include "plugin/AppSettings.h"
#include "plugin/Paths.h"
#include "plugin/RunMode.h"
#include "tests/editor/undo/UndoFixture.h"
#include "tests/support/TempDir.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

struct SProbeLog {
    std::vector<std::string> steps;
    int deleted = 0;
};

// Logs each phase it runs; its copies log into the same list.
class CProbeAction : public CSchematicAction {
public:
    CProbeAction(CSchematicViewport* pViewport, SProbeLog& log, const char* pszName = "Probe")
        : CSchematicAction(pViewport), m_log(log), m_name(pszName)
    {
    }
    ~CProbeAction() override { ++m_log.deleted; }
    CString GetName() const override { return m_name.c_str(); }
    void Execute(int type, int phase) override
    {
        m_log.steps.push_back(m_name + (IsSyncCopy() ? "'" : "") + " " + std::to_string(type) + std::to_string(phase));
        CSchematicAction::Execute(type, phase);
    }
    CSchematicAction* Clone(const CSchematicItem&, const CSchematicItem&) const override
    {
        return new CProbeAction(m_pViewport, m_log, m_name.c_str());
    }
    void Do() override {}
    void Undo() override {}
    void Redo() override {}

private:
    SProbeLog& m_log;
    std::string m_name;
};

class UndoFrameworkTest : public UndoFixture {
protected:
    // Three modules in the root sharing sync id 5, a counting box in each; the first is shown.
    void MakeSynced()
    {
        for (int k = 0; k < 3; ++k) {
            m_synced[k] = AddModule(m_pModule);
            m_synced[k]->SetSyncId(5);
            m_synced[k]->SetZoom(8.0f);
            m_boxes[k] = AddCounting(m_synced[k], 1, 1, RectF(4, 4, 4, 4));
        }
        View().OpenModule(CSchematicItem(m_synced[0]), false);
    }
    CSchematicActionMoveItems* MoveFirstBox(float dx)
    {
        std::vector<CSchematicItem> items{CSchematicItem(m_boxes[0])};
        return new CSchematicActionMoveItems(&View(), items, PointF(dx, 0));
    }

    CInstCustom* m_synced[3] = {};
    CCountingBox* m_boxes[3] = {};
    // Outlives the manager, which deletes the actions still recorded in TearDown.
    SProbeLog m_log;
};

} // namespace

TEST_F(UndoFrameworkTest, UnsyncedEditIsABatchOfOneRunPhaseByPhase)
{
    SProbeLog& log = m_log;
    m_pWnd->PerformEdit(new CProbeAction(&View(), log));
    m_pWnd->PerformEdit(nullptr);
    EXPECT_EQ(log.steps, (std::vector<std::string>{"Probe 00", "Probe 01", "Probe 02", "Probe 03", "Probe 04"}));
    ASSERT_EQ(Manager().GetUndoList().size(), 1u);
    EXPECT_TRUE(Manager().GetUndoList()[0]->IsDone());
    EXPECT_EQ(Manager().GetUndoName(), "Probe");
    EXPECT_EQ(Manager().GetAnchor(), Manager().GetUndoList()[0]);
}

TEST_F(UndoFrameworkTest, SyncedModulesGetCopiesThatSkipTheRefresh)
{
    MakeSynced();
    SProbeLog& log = m_log;
    m_pWnd->PerformEdit(new CProbeAction(&View(), log, "P"));
    // Phase by phase over the whole batch; only the first action refreshes.
    EXPECT_EQ(log.steps, (std::vector<std::string>{"P 00", "P' 00", "P' 00", "P 01", "P' 01", "P' 01", "P 02", "P' 02",
                                                   "P' 02", "P 03", "P' 03", "P' 03", "P 04", "P' 04", "P' 04"}));

    const int inits = m_boxes[0]->m_inits;
    m_pWnd->PerformEdit(MoveFirstBox(16));
    EXPECT_EQ(m_boxes[0]->m_inits, inits + 1);
    for (CCountingBox* pBox : m_boxes)
        EXPECT_EQ(pBox->GetX(), 6);
    EXPECT_EQ(Manager().GetUndoList().size(), 6u);

    // Undo and redo take the whole batch.
    ASSERT_TRUE(Manager().Undo());
    for (CCountingBox* pBox : m_boxes)
        EXPECT_EQ(pBox->GetX(), 4);
    EXPECT_EQ(Manager().GetUndoList().size(), 3u);
    EXPECT_EQ(Manager().GetRedoList().size(), 3u);
    ASSERT_TRUE(Manager().Redo());
    for (CCountingBox* pBox : m_boxes)
        EXPECT_EQ(pBox->GetX(), 6);
    EXPECT_FALSE(Manager().Redo());
}

TEST_F(UndoFrameworkTest, QuietActionLeavesViewSyncModeAndEngineAlone)
{
    CCountingBox* pBox = AddCounting(m_pModule, 0, 0, RectF(2, 2, 4, 4));
    m_pWnd->SetSyncSource(CSchematicItem(pBox));
    SProbeLog& log = m_log;
    auto* pQuiet = new CProbeAction(&View(), log);
    pQuiet->SetQuiet(true);
    m_pWnd->PerformEdit(pQuiet);
    EXPECT_EQ(pBox->m_inits, 0);
    EXPECT_FALSE(m_pWnd->GetSyncSource().IsEmpty());

    m_pWnd->PerformEdit(new CProbeAction(&View(), log));
    EXPECT_EQ(pBox->m_inits, 1);
    EXPECT_TRUE(m_pWnd->GetSyncSource().IsEmpty());
}

TEST_F(UndoFrameworkTest, RecordingAfterUndoDeletesTheRedoList)
{
    SProbeLog& log = m_log;
    m_pWnd->PerformEdit(new CProbeAction(&View(), log, "A"));
    m_pWnd->PerformEdit(new CProbeAction(&View(), log, "B"));
    Manager().Undo();
    Manager().Undo();
    EXPECT_EQ(Manager().GetRedoName(), "A");
    EXPECT_FALSE(Manager().CanUndo());
    m_pWnd->PerformEdit(new CProbeAction(&View(), log, "C"));
    EXPECT_EQ(log.deleted, 2);
    EXPECT_FALSE(Manager().CanRedo());
    EXPECT_EQ(Manager().GetUndoName(), "C");
    // The anchor went with the deleted actions.
    EXPECT_EQ(Manager().GetAnchor(), Manager().GetUndoList()[0]);
}

TEST_F(UndoFrameworkTest, LockedManagerRefusesTheBatchUnexecuted)
{
    CBox* pBox = AddBox(m_pModule, 1, 1, RectF(2, 2, 4, 4));
    const std::vector<BYTE> before = Saved();
    Manager().Lock();
    std::vector<CSchematicItem> items{CSchematicItem(pBox)};
    m_pWnd->PerformEdit(new CSchematicActionDeleteItems(&View(), items));
    EXPECT_EQ(Saved(), before);
    EXPECT_EQ(pBox->GetParent()->GetContents().back(), pBox);
    EXPECT_FALSE(Manager().CanUndo());
    Manager().Unlock();
}

TEST_F(UndoFrameworkTest, UndoShowsTheModuleOfTheEdit)
{
    MakeSynced();
    m_pWnd->PerformEdit(MoveFirstBox(8));
    View().OpenModule(CSchematicItem(m_pModule), false);
    Manager().Undo();
    EXPECT_EQ(View().GetModuleItem(), CSchematicItem(m_synced[0]));
    EXPECT_TRUE(View().GetSelection().empty());
}

TEST_F(UndoFrameworkTest, WithoutManagerTheEditStandsAndNothingIsKept)
{
    SetRunMode(kRunModeVst3);
    CSynth plugin;
    EXPECT_EQ(plugin.m_pActionManager, nullptr);
    SetRunMode(kRunModeEditor);

    delete m_pSynth->m_pActionManager;
    m_pSynth->m_pActionManager = nullptr;
    CBox* pBox = AddBox(m_pModule, 0, 0, RectF(2, 2, 4, 4));
    std::vector<CSchematicItem> items{CSchematicItem(pBox)};
    m_pWnd->PerformEdit(new CSchematicActionMoveItems(&View(), items, PointF(16, 8)));
    EXPECT_EQ(pBox->GetX(), 4);
    EXPECT_EQ(pBox->GetY(), 3);
}

// ---- auto recovery ------------------------------------------------------------------------------

namespace {

constexpr WORD kAddTypeId = 1042;

class AutoRecoveryTest : public UndoFixture {
protected:
    void SetUp() override
    {
        UndoFixture::SetUp();
        // A real component, so that the copy reads back.
        const float at[2] = {2, 2};
        m_pBox = CreateInstById(kAddTypeId, m_pModule, at);
        m_pModule->GetModuleContents().AddInst(m_pBox);
        SetMessageSinkHeadless(true);
        ClearMessageBoxes();
        m_savedSettings = GetAppSettings();
        std::filesystem::create_directories(m_dir.path() / "home");
        const char* pszHome = std::getenv("HOME");
        m_savedHome = pszHome ? pszHome : "";
        setenv("HOME", (m_dir.path() / "home").c_str(), 1);
        ForgetUserDataFolder();
        GetAppSettings().m_bEnableAutoRecovery = true;
        GetAppSettings().m_nRecoverySaveFrequency = 30;
        m_pSynth->SetSchematicPath("/somewhere/my:song.qsc");
        // Writes the root module record.
        SetRecoveryWriter([this](CSynth*, const CString& path) {
            const std::vector<BYTE> bytes = Saved();
            CFile file;
            if (!file.Open(path, CFile::modeCreate | CFile::modeWrite))
                return false;
            file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
            file.Close();
            return true;
        });
    }
    void TearDown() override
    {
        SetRecoveryWriter(nullptr);
        GetAppSettings() = m_savedSettings;
        setenv("HOME", m_savedHome.c_str(), 1);
        ForgetUserDataFolder();
        ClearMessageBoxes();
        UndoFixture::TearDown();
    }
    void Edit()
    {
        std::vector<CSchematicItem> items{CSchematicItem(m_pBox)};
        m_pWnd->PerformEdit(new CSchematicActionMoveItems(&View(), items, PointF(8, 0)));
    }
    static void Tick(UINT periodMs)
    {
        CThreadTimerTable& table = CThreadTimerTable::Get();
        table.Pump(table.GetNow() + periodMs);
    }

    TempDir m_dir;
    CAppSettings m_savedSettings;
    std::string m_savedHome;
    CInst* m_pBox = nullptr;
};

} // namespace

TEST_F(AutoRecoveryTest, FrequencyZeroNeverMakesATimer)
{
    GetAppSettings().m_nRecoverySaveFrequency = 0;
    Edit();
    Edit();
    EXPECT_EQ(Manager().GetAutoRecovery()->GetTimer(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(Manager().GetAutoRecovery()->GetRecoveryPath().GetString()));
}

TEST_F(AutoRecoveryTest, TickThenEditWritesACopyThatLoadsBack)
{
    Edit();
    CAutoRecoveryTimer* pRecovery = Manager().GetAutoRecovery();
    ASSERT_NE(pRecovery->GetTimer(), nullptr);
    EXPECT_EQ(pRecovery->GetTimer()->GetPeriod(), 30000u);
    const std::string path = pRecovery->GetRecoveryPath().GetString();
    EXPECT_EQ(std::filesystem::path(path).filename(), "my_song.qsc");
    EXPECT_FALSE(std::filesystem::exists(path));
    Tick(30000);
    EXPECT_TRUE(pRecovery->IsDue());
    Edit();
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    EXPECT_FALSE(pRecovery->IsDue());

    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    CArchive ar(&file, CArchive::load);
    std::unique_ptr<CInst> pLoaded(ReadInstFromArchive(ar, static_cast<WORD>(GetCurrentFileVersion()), nullptr));
    auto* pModule = dynamic_cast<CInstCustom*>(pLoaded.get());
    ASSERT_NE(pModule, nullptr);
    ASSERT_EQ(pModule->GetContents().size(), 1u);
    auto* pInner = dynamic_cast<CInstCustom*>(pModule->GetContents()[0]);
    ASSERT_NE(pInner, nullptr);
    ASSERT_EQ(pInner->GetContents().size(), 1u);
    EXPECT_EQ(pInner->GetContents()[0]->GetTypeId(), kAddTypeId);
    EXPECT_EQ(pInner->GetContents()[0]->GetX(), 4);
}

TEST_F(AutoRecoveryTest, UnwritableFolderSwitchesAutoRecoveryOffOnce)
{
    // A file where the folder belongs fails for every user, root included.
    const std::filesystem::path recovery = std::string(GetUserDataFolder().GetString()) + "/Recovery";
    { std::ofstream(recovery.string()) << "x"; }
    Edit();
    Tick(30000);
    Edit();
    Tick(30000);
    Edit();
    EXPECT_FALSE(GetAppSettings().m_bEnableAutoRecovery);
    const std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The auto-recovery copy could not be written, so auto recovery has been switched off.");
}
