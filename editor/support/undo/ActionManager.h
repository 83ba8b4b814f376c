#pragma once
// The engine's undo and redo lists, and the auto-recovery copy that recording drives. The editor
// application's engine has one manager (made with the engine in run mode 0); the plug-in and the
// exported program have none. User-interface thread only.

#include <functional>

#include "editor/support/undo/Action.h"
#include "engine/Timers.h"
#include "platform/mfc/CString.h"

class CSynth;
class CInstCustom;

// WM_NOTIFY identifier the main window gets after the undo state changed.
constexpr UINT_PTR kUndoStateNotifyId = 99006;
constexpr UINT kRecoveryFailedStringId = 11248;

// Writes the open schematic to path; the editor application installs the writer of its file format.
using RecoveryWriter = std::function<bool(CSynth* pSynth, const CString& path)>;
void SetRecoveryWriter(RecoveryWriter writer);

class CAutoRecoveryTimer : public IWindowsTimer {
public:
    explicit CAutoRecoveryTimer(CSynth* pSynth) : m_pSynth(pSynth) {}
    ~CAutoRecoveryTimer() override;

    void OnTimer(CWindowsTimer* pTimer) override;
    // Into "Recovery" below the user data folder, under the schematic's file name; false when it
    // could not be written.
    virtual bool WriteRecovery();

    void MarkDirty() { m_dirty = true; }
    void Restart(bool stop);
    void SaveNow();
    void StopTimer();

    CWindowsTimer* GetTimer() const { return m_pTimer; }
    bool IsDirty() const { return m_dirty; }
    bool IsDue() const { return m_due; }
    // The file WriteRecovery writes; "" without a user data folder.
    CString GetRecoveryPath() const;

private:
    CSynth* m_pSynth;
    CWindowsTimer* m_pTimer = nullptr;
    bool m_dirty = false;
    bool m_due = false;
};

class CActionManager {
public:
    explicit CActionManager(CSynth* pSynth);
    ~CActionManager();
    CActionManager(const CActionManager&) = delete;
    CActionManager& operator=(const CActionManager&) = delete;

    // Takes and executes the batch; false (the caller keeps it) while locked.
    bool Record(CActionBatch& batch);
    // The last batch of the undo list (the first of the redo list); false when there is none.
    bool Undo();
    bool Redo();
    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    // The label of the step Undo (Redo) would take; "" when there is none.
    CString GetUndoName() const;
    CString GetRedoName() const;

    void Lock() { m_locked = true; }
    void Unlock() { m_locked = false; }
    bool IsLocked() const { return m_locked; }

    const CActionBatch& GetUndoList() const { return m_undo; }
    const CActionBatch& GetRedoList() const { return m_redo; }
    CAutoRecoveryTimer* GetAutoRecovery() const { return m_pAutoRecovery; }
    CAction* GetAnchor() const { return m_pAnchor; }

private:
    void PushBatch(CActionBatch& batch);

    CAutoRecoveryTimer* m_pAutoRecovery;
    CAction* m_pAnchor = nullptr;
    CActionBatch m_undo;
    CActionBatch m_redo;
    bool m_locked = false;
};

// The main window, when there is one, hears that the undo state changed.
void NotifyUndoStateChanged();
