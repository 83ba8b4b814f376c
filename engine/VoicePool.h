#pragma once
// The voices of one voices component: a table of voice processes (four voices each, one per lane)
// that the main code reads through bound addresses, the template block new voices start from, and
// the code modules whose variables the voices hold.
//
// Threads: changed under the global engine mutex; voices start and end on whichever thread delivers
// the notes (the audio thread for timed MIDI). Starting a voice takes a spare process made in
// Prepare; only when none is left is a new one made.

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "engine/CodeBuffer.h"
#include "platform/win32/Types.h"

class CCodeModule;
class CPolyCodeSet;
class CPolySoundProcess;
class CSynth;
class CVar;
struct CVoiceNote;

constexpr int kMaxVoiceProcesses = 1024;
constexpr int kVoiceLanes = 4;

// What compiled code reads: the block pointers of the live processes, then their count.
struct SVoiceTable {
    BYTE* blocks[kMaxVoiceProcesses];
    int count;
};

// A started voice: its process and lane; a null process when none could start.
struct SVoiceSlot {
    CPolySoundProcess* pProcess = nullptr;
    int lane = -1;
};

class CPolyVoicePool {
public:
    // Joins the engine's live pools (may be null in tools).
    explicit CPolyVoicePool(CSynth* pSynth);
    // Leaves the live pools and every module's pool set, then frees the voices.
    ~CPolyVoicePool();
    CPolyVoicePool(const CPolyVoicePool&) = delete;
    CPolyVoicePool& operator=(const CPolyVoicePool&) = delete;

    // Leaves the modules of the previous code set and joins those of the new one, builds the
    // template block and makes spare processes for nVoices voices. A negative nVoices keeps the spares
    // (re-link). Under the global engine mutex.
    void Prepare(int nVoices, CPolyCodeSet* pCodeSet, int nDataSize);
    // What Prepare leaves for the same code set and data size, in place: the template takes the
    // code set's starting values of its pass again; spares and live voices stay. Allocates nothing.
    void RenewTemplate();
    bool HasTemplate() const { return !m_template.empty(); }
    int GetDataSize() const { return m_nDataSize; }

    // Starts a voice in a free lane of the newest process, else in a new process; its gate lane is
    // all ones, its trigger lane all ones for the first sample. Null when there is no template or the
    // table is full. Under the global engine mutex.
    CPolySoundProcess* AcquireVoice(const CVoiceNote* pNote, int* pLane = nullptr);
    // Clears the gate lane (note released); the voice sounds on.
    void GateOff(CPolySoundProcess* pProcess, int lane);
    // Ends the voice: its lane leaves the mask; a process with no lane left leaves the table.
    void ReleaseVoice(CPolySoundProcess* pProcess, int lane);
    // Ends every voice.
    void ReleaseAll();

    SVoiceTable* GetVoiceTable() { return &m_table; }
    int GetProcessCount() const { return m_table.count; }
    int GetVoiceCount() const;
    // The lanes in use of table entry i, bit n for lane n.
    int GetLaneBits(int i) const;

    // The variable's lanes into every voice, in voice order.
    void WriteVariable(DWORD triggerId, CVar* pVar);
    // Four lanes of the value at the offset into every voice and into the template, so voices that
    // start later get it too (refresh of a value output).
    void WriteValue(int nOffset, float value);
    // After a bulk change that did not recompile: the code set's value outputs read their values
    // again into the template and every live voice. Nothing else of a running voice changes (its
    // variables, lanes, gate, trigger and start position stay). Main thread, under the global
    // engine mutex.
    void RefreshValues(DWORD id);
    // Starting data again for every live voice (after a re-link), lanes and masks kept; then the
    // init code, when given, once per process for all its lanes.
    void ReinitialiseVoices(DWORD passId, const CCodeBuffer* pInit = nullptr);
    // The init code once for the voice just started in the lane, after its starting data and
    // values are written, with the counter its next sample sees (0 for a new process). A lane that
    // joins a process whose other lanes play runs it on a copy of the block and takes back only
    // its own lane of every code part, so the other voices keep their state. Under the global
    // engine mutex; allocates nothing.
    void RunVoiceInit(const CCodeBuffer& init, CPolySoundProcess* pProcess, int lane);
    // The module leaves the pool's set (the module is going).
    void RemoveCodeModule(CCodeModule* pModule);
    const std::set<CCodeModule*>& GetCodeModules() const { return m_modules; }
    // Block-pointer slots of the live voices, in voice order.
    void GetVoiceDataBlocks(std::vector<BYTE**>& blocks);

    // The connector and code-module hooks for pools and code sets; kept when something else is in
    // place. Main thread.
    static void InstallHooks();

private:
    CPolySoundProcess* TakeSpare();
    int FindProcess(const CPolySoundProcess* pProcess) const;
    // The 32-bit counter the voice code of the process sees in the next sample.
    std::int64_t NextVoiceCounter(const CPolySoundProcess* pProcess) const;
    void StartLane(CPolySoundProcess* pProcess, int lane);
    void LeaveModules();

    CSynth* m_pSynth;
    CPolyCodeSet* m_pCodeSet = nullptr;
    int m_nDataSize = 0;
    std::vector<BYTE> m_template;
    std::set<CCodeModule*> m_modules;
    // Generated code indexes the table: its end touches a guard page, so a read past it faults
    // instead of picking up a neighbour's bytes. The heap copy serves only when no page is had.
    CCodeStagingArea m_tableArea;
    std::unique_ptr<SVoiceTable> m_pHeapTable;
    SVoiceTable& m_table;
    // Parallel to the table: the owned processes and their lane bits.
    std::vector<std::unique_ptr<CPolySoundProcess>> m_processes;
    std::vector<int> m_laneBits;
    std::vector<std::unique_ptr<CPolySoundProcess>> m_spares;
    // Where a joining lane's init code runs; made in Prepare for the data size.
    std::unique_ptr<CPolySoundProcess> m_pScratch;
};
