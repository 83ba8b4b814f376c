#include "editor/support/undo/ActionManager.h"

#include <algorithm>
#include <utility>

#include "engine/Synth.h"
#include "plugin/AppMessageBox.h"
#include "plugin/AppSettings.h"
#include "plugin/Paths.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Window.h"

namespace {

RecoveryWriter& Writer()
{
    static RecoveryWriter s_writer;
    return s_writer;
}

// The start of the last batch of a list: the last action that is no sync copy.
size_t LastBatchStart(const CActionBatch& list)
{
    size_t start = list.size();
    while (start > 0) {
        --start;
        auto* pAction = dynamic_cast<CSchematicAction*>(list[start]);
        if (!pAction || !pAction->IsSyncCopy())
            break;
    }
    return start;
}

// The end of the first batch of a list.
size_t FirstBatchEnd(const CActionBatch& list)
{
    size_t end = list.empty() ? 0 : 1;
    while (end < list.size()) {
        auto* pAction = dynamic_cast<CSchematicAction*>(list[end]);
        if (!pAction || !pAction->IsSyncCopy())
            break;
        ++end;
    }
    return end;
}

} // namespace

void SetRecoveryWriter(RecoveryWriter writer) { Writer() = std::move(writer); }

void NotifyUndoStateChanged()
{
    CWnd* pMain = AfxGetMainWnd();
    if (!pMain || !::IsWindow(pMain->GetSafeHwnd()))
        return;
    NMHDR header{pMain->GetSafeHwnd(), 0, 0};
    pMain->SendMessage(WM_NOTIFY, kUndoStateNotifyId, reinterpret_cast<LPARAM>(&header));
}

// ---- CAutoRecoveryTimer -------------------------------------------------------------------------

CAutoRecoveryTimer::~CAutoRecoveryTimer() { StopTimer(); }

void CAutoRecoveryTimer::OnTimer(CWindowsTimer* pTimer)
{
    (void)pTimer;
    m_due = true;
}

void CAutoRecoveryTimer::Restart(bool stop)
{
    const CAppSettings& settings = GetAppSettings();
    if (!settings.m_bEnableAutoRecovery || settings.m_nRecoverySaveFrequency * 1000 <= 0)
        return;
    if (!stop && m_dirty && m_due)
        SaveNow();
    m_dirty = m_due = false;
    if (stop)
        StopTimer();
    // Saving may have switched auto recovery off; the timer then stays off too.
    if (!m_pTimer && GetAppSettings().m_bEnableAutoRecovery)
        m_pTimer = new CWindowsTimer(static_cast<UINT>(settings.m_nRecoverySaveFrequency * 1000), this);
}

void CAutoRecoveryTimer::SaveNow()
{
    CAppSettings& settings = GetAppSettings();
    if (!settings.m_bEnableAutoRecovery)
        return;
    settings.m_bEnableAutoRecovery = WriteRecovery();
    if (!settings.m_bEnableAutoRecovery)
        AppMessageBox(kRecoveryFailedStringId, MB_OK);
}

void CAutoRecoveryTimer::StopTimer()
{
    delete m_pTimer;
    m_pTimer = nullptr;
}

CString CAutoRecoveryTimer::GetRecoveryPath() const
{
    if (!HasUserDataFolder())
        return CString();
    CString name = m_pSynth ? GetFileNamePart(m_pSynth->GetSchematicPath()) : CString();
    if (name.IsEmpty())
        name = "noname";
    return AddTrailingBackslash(AddTrailingBackslash(GetUserDataFolder()) + "Recovery") + MakeSafeFileName(name);
}

bool CAutoRecoveryTimer::WriteRecovery()
{
    const CString path = GetRecoveryPath();
    if (path.IsEmpty() || !Writer() || !m_pSynth)
        return false;
    CreateDirectoryTree(GetFolderPart(path));
    // A crash halfway through writing must not spoil the previous copy.
    const CString temporary = path + ".tmp";
    if (!Writer()(m_pSynth, temporary)) {
        ::DeleteFile(temporary);
        return false;
    }
    if (!::MoveFileEx(temporary, path, MOVEFILE_REPLACE_EXISTING)) {
        ::DeleteFile(temporary);
        return false;
    }
    return true;
}

// ---- CActionManager -----------------------------------------------------------------------------

CActionManager::CActionManager(CSynth* pSynth) : m_pAutoRecovery(new CAutoRecoveryTimer(pSynth)) {}

CActionManager::~CActionManager()
{
    DeleteActionBatch(m_redo);
    DeleteActionBatch(m_undo);
    m_pAnchor = nullptr;
    delete m_pAutoRecovery;
}

bool CActionManager::Record(CActionBatch& batch)
{
    if (m_locked)
        return false;
    m_pAutoRecovery->MarkDirty();
    PushBatch(batch);
    NotifyUndoStateChanged();
    m_pAutoRecovery->Restart(false);
    return true;
}

void CActionManager::PushBatch(CActionBatch& batch)
{
    m_undo.insert(m_undo.end(), batch.begin(), batch.end());
    for (CAction* pAction : m_redo) {
        if (pAction == m_pAnchor)
            m_pAnchor = nullptr;
        delete pAction;
    }
    m_redo.clear();
    if (!m_pAnchor && !batch.empty())
        m_pAnchor = batch.front();
    const CActionBatch taken = std::move(batch);
    batch.clear();
    ExecuteActionBatch(taken, kActionDo);
}

bool CActionManager::Undo()
{
    if (m_undo.empty())
        return false;
    const size_t start = LastBatchStart(m_undo);
    CActionBatch steps(m_undo.begin() + static_cast<std::ptrdiff_t>(start), m_undo.end());
    m_undo.erase(m_undo.begin() + static_cast<std::ptrdiff_t>(start), m_undo.end());
    // Moved before executing, so that nothing an action does can delete it while in neither list.
    m_redo.insert(m_redo.begin(), steps.begin(), steps.end());
    ExecuteActionBatch(steps, kActionUndo);
    NotifyUndoStateChanged();
    return true;
}

bool CActionManager::Redo()
{
    if (m_redo.empty())
        return false;
    const size_t end = FirstBatchEnd(m_redo);
    CActionBatch steps(m_redo.begin(), m_redo.begin() + static_cast<std::ptrdiff_t>(end));
    m_redo.erase(m_redo.begin(), m_redo.begin() + static_cast<std::ptrdiff_t>(end));
    m_undo.insert(m_undo.end(), steps.begin(), steps.end());
    ExecuteActionBatch(steps, kActionRedo);
    NotifyUndoStateChanged();
    return true;
}

CString CActionManager::GetUndoName() const
{
    return m_undo.empty() ? CString() : m_undo[LastBatchStart(m_undo)]->GetName();
}

CString CActionManager::GetRedoName() const { return m_redo.empty() ? CString() : m_redo.front()->GetName(); }
