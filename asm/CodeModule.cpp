#include "asm/CodeModule.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "asm/CodeVariables.h"
#include "asm/PredefinedConstants.h"
#include "asm/WaveTables.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"

namespace {

constexpr int kVersionTargetByte = 154;
constexpr int kVersionSectionZero = 37;
constexpr int kVersionNamedRefs = 143;
constexpr int kVersionCodedRefs = 141;
constexpr int kVersionSecondRefList = 92;
constexpr int kLegacyPolyType = 26;
constexpr int kPolyType = 5;

// Wave-table names of the coded references of old records.
CString WaveTableNameOfCode(int code)
{
    switch (code) {
    case 1: return CString("sine");
    case 2: return CString("sawtooth");
    case 3: return CString("triangle");
    default: return CString();
    }
}

const void* WaveTableOf(const CString& name)
{
    auto pfn = GetCodeModuleHooks().pfnGetWaveTable;
    return pfn ? pfn(name) : nullptr;
}

int SectionOfStage(int stage)
{
    static const int kSections[4] = {0, 2, 1, 3};
    return kSections[stage];
}

void ReadDeclarations(CArchive& ar, std::vector<CConnectorDeclaration>& list)
{
    BYTE count = 0;
    ar >> count;
    ar.CheckAvailable(count, 2);
    for (int i = 0; i < count; ++i) {
        BYTE type = 0;
        CConnectorDeclaration decl;
        ar >> type >> decl.name;
        decl.type = type == kLegacyPolyType ? kPolyType : type;
        list.push_back(decl);
    }
}

void WriteDeclarations(CArchive& ar, const std::vector<CConnectorDeclaration>& list)
{
    ar << static_cast<BYTE>(list.size());
    for (const CConnectorDeclaration& decl : list)
        ar << static_cast<BYTE>(decl.type) << decl.name;
}

void ReadCodedRefs(CArchive& ar, std::vector<CSymbolRef>& refs, bool firstList)
{
    BYTE count = 0;
    ar >> count;
    ar.CheckAvailable(count, 3);
    for (int i = 0; i < count; ++i) {
        BYTE code = 0;
        short offset = 0;
        ar >> code >> offset;
        CSymbolRef ref;
        ref.name = WaveTableNameOfCode(firstList ? code % 50 : code);
        ref.section = firstList ? code / 50 + 1 : 0;
        ref.offset = offset;
        refs.push_back(ref);
    }
}

} // namespace

CCodeModuleHooks& GetCodeModuleHooks()
{
    static CCodeModuleHooks hooks = [] {
        CCodeModuleHooks h;
        h.pfnGetWaveTable = &GetWaveTable;
        return h;
    }();
    return hooks;
}

int LookupStreamFieldOffset(const CString& name)
{
    return GetStreamOffset(name);
}

CVar* CreatePredefinedConstant(CCodeModule* pModule, const CString& name)
{
    int kind = 0;
    uint64_t bits = 0;
    if (!GetPredefinedConstant(name, kind, bits))
        return nullptr;
    if (kind == kPredefinedKindDouble) {
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return new CVarDouble(pModule, name, v, v, v, v);
    }
    uint32_t bits32 = static_cast<uint32_t>(bits);
    float v;
    std::memcpy(&v, &bits32, sizeof v);
    return new CVarFloat(pModule, name, v, v, v, v);
}

CCodeModule::CCodeModule()
{
    Reset();
}

CCodeModule::~CCodeModule()
{
    Reset();
}

void CCodeModule::Reset()
{
    m_target = 2;
    m_failed = false;
    for (std::vector<BYTE>& section : m_sections) {
        section.clear();
        if (section.capacity() < kMinSectionCapacity)
            section.reserve(kMinSectionCapacity);
    }
    m_currentSection = 1;
    for (CVar* p : m_variables)
        delete p;
    DetachAll();
    m_variables.clear();
    m_inputs.clear();
    m_outputs.clear();
    m_symbolRefs.clear();
    m_readOnlyVariables.clear();
}

CCodeModule* CCodeModule::Clone() const
{
    auto* pCopy = new CCodeModule;
    for (int i = 0; i < kSectionCount; ++i)
        pCopy->m_sections[i] = m_sections[i];
    pCopy->m_inputs = m_inputs;
    pCopy->m_outputs = m_outputs;
    for (CVar* p : m_variables)
        if (CVar* pVar = p->Clone(pCopy))
            pCopy->m_variables.push_back(pVar);
    pCopy->m_symbolRefs = m_symbolRefs;
    pCopy->m_readOnlyVariables = m_readOnlyVariables;
    return pCopy;
}

void CCodeModule::SelectSection(int index)
{
    m_currentSection = index < 0 ? 0 : index > 3 ? 3 : index;
}

void CCodeModule::Append(const void* p, size_t n)
{
    std::vector<BYTE>& section = m_sections[m_currentSection];
    const BYTE* pBytes = static_cast<const BYTE*>(p);
    section.insert(section.end(), pBytes, pBytes + n);
}

void CCodeModule::EmitByte(BYTE b)
{
    Append(&b, 1);
}

void CCodeModule::EmitDword(DWORD value)
{
    BYTE bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<BYTE>(value >> (8 * i));
    Append(bytes, 4);
}

void CCodeModule::EmitQword(ULONGLONG value)
{
    BYTE bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<BYTE>(value >> (8 * i));
    Append(bytes, 8);
}

void CCodeModule::EmitSymbolRef32(const CString& name, int addend)
{
    m_symbolRefs.push_back({name, false, m_currentSection, GetSectionSize(m_currentSection), addend});
    uintptr_t table = reinterpret_cast<uintptr_t>(WaveTableOf(name));
    EmitDword(static_cast<DWORD>(table + static_cast<uintptr_t>(static_cast<intptr_t>(addend))));
}

void CCodeModule::EmitSymbolRef64(const CString& name, int addend)
{
    m_symbolRefs.push_back({name, true, m_currentSection, GetSectionSize(m_currentSection), addend});
    uintptr_t table = reinterpret_cast<uintptr_t>(WaveTableOf(name));
    EmitQword(static_cast<ULONGLONG>(table + static_cast<uintptr_t>(static_cast<intptr_t>(addend))));
}

void CCodeModule::ReferenceVariable(const CString& name, int addend)
{
    CVar* pVar = FindVariable(name);
    if (!pVar) {
        int streamOffset = LookupStreamFieldOffset(name);
        if (streamOffset >= 0) {
            // The displacement is the field itself; stream fields take no addend.
            EmitDword(static_cast<DWORD>(streamOffset));
            return;
        }
        pVar = CreatePredefinedConstant(this, name);
        if (!pVar)
            pVar = new CVarFloat(this, name, 0.0f, 0.0f, 0.0f, 0.0f);
        m_variables.push_back(pVar);
    }
    pVar->AddFixUp(GetSectionSize(m_currentSection), addend, m_currentSection);
    EmitDword(0);
}

BYTE* CCodeModule::GetSectionData(int index)
{
    if (index < 0 || index >= kSectionCount)
        return nullptr;
    return m_sections[index].data();
}

int CCodeModule::GetSectionSize(int index) const
{
    if (index < 0 || index >= kSectionCount)
        return 0;
    return static_cast<int>(m_sections[index].size());
}

CVar* CCodeModule::FindVariable(const CString& name) const
{
    for (CVar* p : m_variables)
        if (p->m_name == name)
            return p;
    return nullptr;
}

bool CCodeModule::PlaceInSection(int section, int offset, int width) const
{
    if (section < 0 || section >= kSectionCount || offset < 0)
        return false;
    return static_cast<size_t>(offset) + static_cast<size_t>(width) <= m_sections[section].size();
}

void CCodeModule::SetVariableOffset(const CString& name, int offset)
{
    CVar* pVar = FindVariable(name);
    if (!pVar)
        return;
    pVar->m_offset = offset;
    for (int i = 0; i < pVar->GetFixUpCount(); ++i) {
        const CVarFixUp* pFix = pVar->GetFixUp(i);
        if (!PlaceInSection(pFix->section, pFix->offset, 4))
            continue;
        DWORD value = static_cast<DWORD>(offset) + static_cast<DWORD>(pFix->addend);
        std::memcpy(m_sections[pFix->section].data() + pFix->offset, &value, 4);
    }
}

void CCodeModule::BindSymbol(const CString& name, ULONGLONG value)
{
    for (const CSymbolRef& ref : m_symbolRefs) {
        if (ref.name != name || !PlaceInSection(ref.section, ref.offset, ref.is64 ? 8 : 4))
            continue;
        BYTE* p = m_sections[ref.section].data() + ref.offset;
        if (ref.is64) {
            ULONGLONG v = value + static_cast<ULONGLONG>(static_cast<LONGLONG>(ref.addend));
            std::memcpy(p, &v, 8);
        } else {
            DWORD v = static_cast<DWORD>(ref.addend) + static_cast<DWORD>(value);
            std::memcpy(p, &v, 4);
        }
    }
}

void CCodeModule::InitVariableInProcesses(const CString& name, DWORD triggerId)
{
    CVar* pVar = FindVariable(name);
    if (!pVar)
        return;
    const CCodeModuleHooks& hooks = GetCodeModuleHooks();
    if (hooks.pfnProcessDataBlock)
        for (CMonoSoundProcess* pProcess : m_soundProcesses)
            if (BYTE** ppBlock = hooks.pfnProcessDataBlock(pProcess))
                pVar->WriteLanes(triggerId, *ppBlock);
    if (hooks.pfnPoolVoiceDataBlocks) {
        std::vector<BYTE**> blocks;
        for (CPolyVoicePool* pPool : m_voicePools) {
            blocks.clear();
            hooks.pfnPoolVoiceDataBlocks(pPool, blocks);
            for (BYTE** ppBlock : blocks)
                if (ppBlock)
                    pVar->WriteLanes(triggerId, *ppBlock);
        }
    }
}

int CCodeModule::CopySection(BYTE* pBuffer, int index) const
{
    if (index < 0 || index >= kSectionCount)
        return 0;
    const std::vector<BYTE>& section = m_sections[index];
    if (!section.empty())
        std::memcpy(pBuffer, section.data(), section.size());
    return static_cast<int>(section.size());
}

bool CCodeModule::AddSoundProcess(CMonoSoundProcess* pProcess)
{
    if (!m_soundProcesses.insert(pProcess).second)
        return false;
    if (auto pfn = GetCodeModuleHooks().pfnProcessAddModule)
        pfn(pProcess, this);
    return true;
}

void CCodeModule::RemoveSoundProcess(CMonoSoundProcess* pProcess)
{
    m_soundProcesses.erase(pProcess);
}

bool CCodeModule::AddVoicePool(CPolyVoicePool* pPool)
{
    return m_voicePools.insert(pPool).second;
}

void CCodeModule::RemoveVoicePool(CPolyVoicePool* pPool)
{
    m_voicePools.erase(pPool);
}

void CCodeModule::DetachAll()
{
    const CCodeModuleHooks& hooks = GetCodeModuleHooks();
    // The callbacks may call back into Remove*, so walk copies.
    std::set<CMonoSoundProcess*> processes;
    processes.swap(m_soundProcesses);
    std::set<CPolyVoicePool*> pools;
    pools.swap(m_voicePools);
    if (hooks.pfnProcessRemoveModule)
        for (CMonoSoundProcess* p : processes)
            hooks.pfnProcessRemoveModule(p, this);
    if (hooks.pfnPoolRemoveModule)
        for (CPolyVoicePool* p : pools)
            hooks.pfnPoolRemoveModule(p, this);
    m_soundProcesses.clear();
    m_voicePools.clear();
}

void CCodeModule::Save(CArchive& ar)
{
    if (!ar.IsStoring())
        AfxThrowArchiveException(CArchiveException::readOnly);
    // Counts that do not fit their fields would make the record unreadable.
    if (m_inputs.size() > 255 || m_outputs.size() > 255 || m_variables.size() > 32767)
        AfxThrowArchiveException(CArchiveException::badIndex);
    ar << static_cast<BYTE>(m_target);
    WriteDeclarations(ar, m_inputs);
    WriteDeclarations(ar, m_outputs);
    ar << static_cast<short>(m_variables.size());
    for (CVar* p : m_variables)
        p->Save(ar);
    for (const std::vector<BYTE>& section : m_sections) {
        ar << static_cast<int>(section.size());
        if (!section.empty())
            ar.Write(section.data(), static_cast<UINT>(section.size()));
    }
    ar << static_cast<int>(m_symbolRefs.size());
    for (const CSymbolRef& ref : m_symbolRefs)
        ar << ref.name << static_cast<BYTE>(ref.is64 ? 1 : 0) << static_cast<BYTE>(ref.section) << ref.offset
           << ref.addend;
}

void CCodeModule::Load(CArchive& ar, int version)
{
    if (!ar.IsLoading())
        AfxThrowArchiveException(CArchiveException::writeOnly);
    Reset();
    if (version >= kVersionTargetByte) {
        BYTE target = 0;
        ar >> target;
        m_target = target;
    }
    ReadDeclarations(ar, m_inputs);
    ReadDeclarations(ar, m_outputs);

    short varCount = 0;
    ar >> varCount;
    for (int i = 0; i < varCount; ++i) {
        BYTE kind = 0;
        ar >> kind;
        CVar* pVar = CVar::CreateOfKind(this, kind);
        if (!pVar)
            throw std::runtime_error("Missing Loader for VarType");
        m_variables.push_back(pVar);
        pVar->Load(ar, version);
    }

    for (int i = version < kVersionSectionZero ? 1 : 0; i < kSectionCount; ++i) {
        int size = 0;
        ar >> size;
        if (size < 0)
            AfxThrowArchiveException(CArchiveException::badSchema);
        ar.CheckAvailable(static_cast<ULONGLONG>(size));
        m_sections[i].resize(static_cast<size_t>(size));
        if (size > 0 && ar.Read(m_sections[i].data(), static_cast<UINT>(size)) != static_cast<UINT>(size))
            AfxThrowArchiveException(CArchiveException::endOfFile);
    }

    if (version >= kVersionNamedRefs) {
        int count = 0;
        ar >> count;
        if (count < 0)
            AfxThrowArchiveException(CArchiveException::badSchema);
        ar.CheckAvailable(static_cast<ULONGLONG>(count), 11);
        for (int i = 0; i < count; ++i) {
            CSymbolRef ref;
            BYTE is64 = 0, section = 0;
            ar >> ref.name >> is64 >> section >> ref.offset >> ref.addend;
            ref.is64 = is64 != 0;
            ref.section = section;
            m_symbolRefs.push_back(ref);
        }
    } else if (version >= kVersionCodedRefs) {
        int count = 0;
        ar >> count;
        if (count < 0)
            AfxThrowArchiveException(CArchiveException::badSchema);
        ar.CheckAvailable(static_cast<ULONGLONG>(count), 10);
        for (int i = 0; i < count; ++i) {
            CSymbolRef ref;
            BYTE code = 0, section = 0;
            ar >> code >> section >> ref.offset >> ref.addend;
            ref.name = WaveTableNameOfCode(code);
            ref.section = section;
            m_symbolRefs.push_back(ref);
        }
    } else {
        ReadCodedRefs(ar, m_symbolRefs, true);
        if (version >= kVersionSecondRefList)
            ReadCodedRefs(ar, m_symbolRefs, false);
    }

    // A patch outside its section would write past the code; such a record is not taken.
    for (const CSymbolRef& ref : m_symbolRefs)
        if (!PlaceInSection(ref.section, ref.offset, ref.is64 ? 8 : 4))
            AfxThrowArchiveException(CArchiveException::badSchema);
    for (CVar* pVar : m_variables)
        for (int i = 0; i < pVar->GetFixUpCount(); ++i) {
            const CVarFixUp* pFix = pVar->GetFixUp(i);
            if (!PlaceInSection(pFix->section, pFix->offset, 4))
                AfxThrowArchiveException(CArchiveException::badSchema);
        }

    for (size_t i = 0; i < m_symbolRefs.size(); ++i) {
        CString name = m_symbolRefs[i].name;
        if (const void* pTable = WaveTableOf(name))
            BindSymbol(name, reinterpret_cast<uintptr_t>(pTable));
    }
}

CString CCodeModule::Dump() const
{
    CString s("----- inputs -----\r\n");
    for (const CConnectorDeclaration& decl : m_inputs)
        s.AppendFormat("type=%d name=%s\r\n", decl.type, static_cast<const char*>(decl.name));
    s += "----- outputs -----\r\n";
    for (const CConnectorDeclaration& decl : m_outputs)
        s.AppendFormat("type=%d name=%s\r\n", decl.type, static_cast<const char*>(decl.name));
    s += "----- vars -----\r\n";
    for (CVar* p : m_variables)
        s += p->Dump();
    for (int stage = 0; stage < 4; ++stage) {
        const std::vector<BYTE>& section = m_sections[SectionOfStage(stage)];
        s.AppendFormat("\r\n----- stage%d -----", stage);
        s.AppendFormat("\r\nsize=%d", static_cast<int>(section.size()));
        for (size_t n = 0; n < section.size(); ++n) {
            if (n % 10 == 0)
                s.AppendFormat("\r\n%.3d--", static_cast<int>(n));
            s.AppendFormat("%.2X ", static_cast<unsigned>(section[n]));
        }
    }
    return s;
}
