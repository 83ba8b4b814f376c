#pragma once
// Edits as objects: each action captures what it needs when it is made, then does, undoes and redoes
// its change in five phases (0 the change, 1 wireless relinking, 2 re-triggering, 3 nothing, 4 the
// refresh of the view and the engine), and copies itself onto modules synchronised with the edited
// one. User-interface thread only.

#include <vector>

#include "editor/SchematicItem.h"
#include "platform/mfc/CString.h"

class CSchematicViewport;
class CInstModuleGui;

enum EActionType { kActionDo = 0, kActionUndo = 1, kActionRedo = 2 };
constexpr int kActionPhaseCount = 5;

class CAction {
public:
    CAction() = default;
    virtual ~CAction() = default;
    CAction(const CAction&) = delete;
    CAction& operator=(const CAction&) = delete;

    virtual int GetActionKind() const { return 0; }
    virtual CString GetName() const = 0;
    virtual void SetQuiet(bool quiet) { m_quiet = quiet; }
    virtual bool IsQuiet() const { return m_quiet; }
    virtual bool SkipsRefresh() const { return m_quiet; }
    virtual void Execute(int type, int phase) = 0;

    bool IsDone() const { return m_done; }

protected:
    bool m_done = false;
    bool m_quiet = false;
};

using CActionBatch = std::vector<CAction*>;

class CSchematicAction : public CAction {
public:
    explicit CSchematicAction(CSchematicViewport* pViewport);

    int GetActionKind() const override { return 1; }
    bool SkipsRefresh() const override { return m_quiet || m_syncCopy; }
    void Execute(int type, int phase) override;

    // A fresh action for the same items at the same places below to; null when there is no copy.
    virtual CSchematicAction* Clone(const CSchematicItem& from, const CSchematicItem& to) const
    {
        (void)from, (void)to;
        return nullptr;
    }
    virtual void SetSyncCopy(bool copy) { m_syncCopy = copy; }
    virtual bool IsSyncCopy() const { return m_syncCopy; }
    virtual bool ReplicatesToSyncedModules() const { return true; }
    virtual bool TargetsSelectedModule() const { return false; }
    virtual bool KeepsSyncMode() const { return false; }
    virtual bool NeedsRecompile() const { return false; }
    virtual void Do() = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    virtual void RelinkPhase(int type) { (void)type; }
    virtual void RetriggerPhase(int type) { (void)type; }

    CSchematicViewport* GetViewport() const { return m_pViewport; }
    const CSchematicItem& GetModuleItem() const { return m_moduleItem; }

protected:
    // A copy made for another module shows that module when it is undone.
    void SetModuleItem(const CSchematicItem& module) { m_moduleItem = module; }

    bool m_syncCopy = false;
    CSchematicViewport* m_pViewport;
    CSchematicItem m_moduleItem;
};

class CSchematicGuiAction : public CSchematicAction {
public:
    // pGuiComponent: the component of the GUI item, whose input 0 leads to the module GUI.
    CSchematicGuiAction(CSchematicViewport* pViewport, CInst* pGuiComponent);

    int GetActionKind() const override { return 2; }
    void Execute(int type, int phase) override;

    CInstModuleGui* GetModuleGui() const { return m_pModuleGui; }

protected:
    CInstModuleGui* m_pModuleGui = nullptr;
};

// True for the stream types and Bus: changing a link or connector of such a type recompiles.
bool IsRecompileType(int connectorType);

// Phases 0 to 4 over the batch, each phase for every action before the next.
void ExecuteActionBatch(const CActionBatch& batch, int type);
// A copy of the action for every module below node that shares source's sync id, in tree order;
// source's own contents are not searched.
void AddSyncedActionCopies(CActionBatch& batch, CSchematicAction* pAction, const CSchematicItem& source,
                           const CSchematicItem& node);
void DeleteActionBatch(CActionBatch& batch);
