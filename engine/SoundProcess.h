#pragma once
// Sound processes: the data block compiled code runs on (its address is rdx of every code call),
// the code modules attached to it, the listeners told when it goes, and the editor's read-out
// request, which lives in the block's capture words.
//
// Threads: made, changed and deleted on the main thread under the global engine mutex; the audio
// thread runs code on the block under the same mutex.

#include <set>
#include <vector>

#include "core/Connector.h"
#include "platform/win32/Types.h"

class CCodeModule;
class IRemoveListener;

class CMonoSoundProcess {
public:
    // nDataSize: the bytes the compile passes placed; the block has at least the fixed area.
    explicit CMonoSoundProcess(int nDataSize);
    virtual ~CMonoSoundProcess();
    CMonoSoundProcess(const CMonoSoundProcess&) = delete;
    CMonoSoundProcess& operator=(const CMonoSoundProcess&) = delete;

    BYTE* GetDataBlock() const { return m_pBlock; }
    // The slot code modules read the block's address from.
    BYTE** GetDataBlockSlot() { return &m_pBlock; }
    int GetBlockSize() const { return m_nBlockSize; }
    // The size it was asked for, before the fixed area was added.
    int GetDataSize() const { return m_nDataSize; }

    // Lanes 0 to nLanes - 1 get all bits set in the channel mask, the others none.
    void SetSoundingLanes(int nLanes);

    // The module set only; the module keeps its own list (CCodeModule::AddSoundProcess).
    void AddCodeModule(CCodeModule* pModule) { m_modules.insert(pModule); }
    void RemoveCodeModule(CCodeModule* pModule) { m_modules.erase(pModule); }
    // Each module forgets the process, then the set is emptied.
    void ClearCodeModules();
    const std::set<CCodeModule*>& GetCodeModules() const { return m_modules; }

    // Added once.
    void AddRemoveListener(IRemoveListener* pListener);
    void RemoveRemoveListener(IRemoveListener* pListener);
    // Tells every listener OnRemove; a listener may leave the list while it is told.
    void NotifyRemoved();
    const std::vector<IRemoveListener*>& GetRemoveListeners() const { return m_removeListeners; }

    // Aims the capture at nOffset: offset and flag written, the counter at -1. Refused (false,
    // nothing changed) unless the value's entry lies inside the block.
    bool ReAimReadout(int nOffset, bool bDouble);
    // The request as the connectors see it: a re-aim they wrote into it is applied first, then it is
    // refreshed from the block (state -1 while re-aimed, the last ring slot once the code filled it).
    SStreamReadout* GetReadout();
    // Applies a re-aim the connectors wrote into the request, so the running code captures the new
    // value from the next sample on. Audio thread, before a run of samples, under the global mutex.
    void ApplyReadoutRequest();

    // The engine's process hooks for connectors and code modules; installed by the first process
    // made unless something else is in place. Main thread.
    static void InstallHooks();

private:
    void RefreshReadout();

    BYTE* m_pBlock = nullptr;
    void* m_pAllocation = nullptr;   // what m_pBlock lies in
    int m_nBlockSize = 0;
    int m_nDataSize = 0;
    std::set<CCodeModule*> m_modules;
    std::vector<IRemoveListener*> m_removeListeners;
    SStreamReadout m_readout;
};

// One voice's process: four lanes, with the poly flag set when its block is large enough.
class CPolySoundProcess : public CMonoSoundProcess {
public:
    CPolySoundProcess(int nDataSize, int nSoundingLanes);
};
