#pragma once
// The result of assembling one text: four code sections, the variables they use, the declared
// connectors and the symbol references that are bound later.

#include <set>
#include <vector>

#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

class CArchive;
class CCodeModule;
class CVar;
class CMonoSoundProcess;
class CPolyVoicePool;

struct CConnectorDeclaration {
    CString name;  // connector label and name of the variable behind it
    int type = 0;  // connector type index
};

// A place in a section that holds the value of a named symbol (+ addend).
struct CSymbolRef {
    CString name;
    bool is64 = false;
    int section = 0;
    int offset = 0;
    int addend = 0;
};

// What the module needs of the engine's sound processes and voice pools and of the wave tables.
// Unset hooks do nothing (or give null), so a module works on its own in tools and tests.
struct CCodeModuleHooks {
    void (*pfnProcessAddModule)(CMonoSoundProcess* pProcess, CCodeModule* pModule) = nullptr;
    void (*pfnProcessRemoveModule)(CMonoSoundProcess* pProcess, CCodeModule* pModule) = nullptr;
    void (*pfnPoolRemoveModule)(CPolyVoicePool* pPool, CCodeModule* pModule) = nullptr;
    // The base pointer of the process's data block.
    BYTE** (*pfnProcessDataBlock)(CMonoSoundProcess* pProcess) = nullptr;
    // The base pointers of the pool's voices' data blocks, in voice order.
    void (*pfnPoolVoiceDataBlocks)(CPolyVoicePool* pPool, std::vector<BYTE**>& blocks) = nullptr;
    // Address of a wave table by name, null for other names; GetWaveTable unless replaced.
    const void* (*pfnGetWaveTable)(const CString& name) = nullptr;
};
CCodeModuleHooks& GetCodeModuleHooks();

// Offset of a stream-field name in a sound process's data block, -1 for other names.
int LookupStreamFieldOffset(const CString& name);
// A new variable for a predefined constant name (four equal lanes), null for other names.
CVar* CreatePredefinedConstant(CCodeModule* pModule, const CString& name);

// No lock of its own: callers hold the engine mutex for every change.
class CCodeModule {
public:
    enum { kSectionCount = 4, kMinSectionCapacity = 1024 };

    CCodeModule();
    ~CCodeModule();
    CCodeModule(const CCodeModule&) = delete;
    CCodeModule& operator=(const CCodeModule&) = delete;

    void Reset();
    CCodeModule* Clone() const;

    void SelectSection(int index);
    void EmitByte(BYTE b);
    void EmitDword(DWORD value);
    void EmitQword(ULONGLONG value);
    void EmitSymbolRef32(const CString& name, int addend);
    void EmitSymbolRef64(const CString& name, int addend);
    void ReferenceVariable(const CString& name, int addend);
    BYTE* GetSectionData(int index);
    int GetSectionSize(int index) const;

    CVar* FindVariable(const CString& name) const;
    void SetVariableOffset(const CString& name, int offset);
    void BindSymbol(const CString& name, ULONGLONG value);
    void InitVariableInProcesses(const CString& name, DWORD triggerId);
    int CopySection(BYTE* pBuffer, int index) const;

    bool AddSoundProcess(CMonoSoundProcess* pProcess);
    void RemoveSoundProcess(CMonoSoundProcess* pProcess);
    bool AddVoicePool(CPolyVoicePool* pPool);
    void RemoveVoicePool(CPolyVoicePool* pPool);
    void DetachAll();

    // Raises CArchiveException for a wrong archive mode, the end of the data or a malformed record,
    // std::runtime_error for an unknown variable kind; the module must then be dropped.
    void Save(CArchive& ar);
    void Load(CArchive& ar, int version);
    CString Dump() const;

    std::vector<CVar*> m_variables;
    std::vector<CConnectorDeclaration> m_inputs;
    std::vector<CConnectorDeclaration> m_outputs;
    std::vector<CSymbolRef> m_symbolRefs;
    // Scalar variables the code only reads, as the assembler found them; empty for a stored module.
    std::set<CString> m_readOnlyVariables;
    int m_currentSection = 1;
    std::vector<BYTE> m_sections[kSectionCount];
    std::set<CMonoSoundProcess*> m_soundProcesses;
    std::set<CPolyVoicePool*> m_voicePools;
    int m_target = 2;
    bool m_failed = false;

private:
    void Append(const void* p, size_t n);
    bool PlaceInSection(int section, int offset, int width) const;
};
