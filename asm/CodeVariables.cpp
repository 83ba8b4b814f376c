#include "asm/CodeVariables.h"

#include "asm/CodeModule.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/Connector.h"
#include "core/FloatToInt.h"
#include "core/Listeners.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/CrtFormat.h"
#include "platform/mfc/Exceptions.h"
#include "platform/win32/MessageSink.h"
#include "plugin/AppSettings.h"

namespace {

constexpr int kLargeArrayCount = 6000000;
constexpr UINT kIdsLargeArray = 11229;

// Versions at which the stored records changed.
constexpr int kVersionFourLanes = 142;
constexpr int kVersionFloatArrayInit = 38;
constexpr int kVersionFloatArrayInputIndex = 138;
constexpr int kVersionFixUpFullAddend = 140;
constexpr int kVersionFixUpIntOffset = 39;

template <class T>
void Put(BYTE* p, T value)
{
    std::memcpy(p, &value, sizeof(T));
}

void WarnLargeArray(int count)
{
    if (count <= kLargeArrayCount)
        return;
    CAppSettings& settings = GetAppSettings();
    if (settings.m_bLargeArrayWarned)
        return;
    settings.m_bLargeArrayWarned = 1;
    AfxMessageBox(kIdsLargeArray, MB_OK);
}

// Four stored lanes, or one lane repeated before per-lane values were kept.
template <class T>
void LoadLanes(CArchive& ar, int version, T (&values)[4])
{
    if (version < kVersionFourLanes) {
        ar >> values[0];
        values[1] = values[2] = values[3] = values[0];
        return;
    }
    for (T& v : values)
        ar >> v;
}

// The last frame index a memory reference exposes for a block.
float LastFrameIndex(long long size, int channels)
{
    // Readers take every block of two or more channels as pairs, so its frames are pairs too.
    long long frames = channels >= 2 ? size / 8 : size / 4;
    return static_cast<float>(frames - 1);
}

template <class T>
void SetFromFloat(T& dst, float v)
{
    if constexpr (std::is_same_v<T, int>)
        dst = FloatToIntTrunc(v);
    else
        dst = static_cast<T>(v);
}

template <class T>
void SetFromInt(T& dst, int v)
{
    dst = static_cast<T>(v);
}

void AppendValue(CString& s, float v) { s.AppendFormat("%f", static_cast<double>(v)); }
void AppendValue(CString& s, double v) { s.AppendFormat("%f", v); }
void AppendValue(CString& s, int v) { s.AppendFormat("%d", v); }

template <class T>
CString FourLanes(const T (&values)[4])
{
    CString s("{");
    for (int i = 0; i < 4; ++i) {
        if (i)
            s += ",";
        AppendValue(s, values[i]);
    }
    s += "}\r\n";
    return s;
}

} // namespace

// ---- CVar ----

CVar::CVar(CCodeModule* pModule, const CString& name, int kind) : m_pModule(pModule), m_name(name), m_kind(kind) {}

CVar::~CVar()
{
    for (CVarFixUp* p : m_fixUps)
        delete p;
}

void CVar::SetConnector(CConnectorBase* pConnector)
{
    m_pConnector = pConnector;
}

void CVar::WriteLane(DWORD, BYTE*&, int) {}

void CVar::WriteLanes(DWORD triggerId, BYTE*& pBlock)
{
    for (int lane = 0; lane < 4; ++lane)
        WriteLane(triggerId, pBlock, lane);
}

void CVar::Save(CArchive&) {}

void CVar::Load(CArchive&, int) {}

CVar* CVar::Clone(CCodeModule*)
{
    return nullptr;
}

void CVar::AddFixUp(int offset, int addend, int section)
{
    m_fixUps.push_back(new CVarFixUp{offset, static_cast<BYTE>(section), addend});
}

CVarFixUp* CVar::GetFixUp(int index)
{
    if (index < 0 || index >= static_cast<int>(m_fixUps.size()))
        return nullptr;
    return m_fixUps[index];
}

int CVar::GetFixUpCount()
{
    return static_cast<int>(m_fixUps.size());
}

int CVar::GetElementSize()
{
    return 0;
}

int CVar::GetDataSize()
{
    return GetElementSize() * 4;
}

CString CVar::Dump()
{
    return CString("CVar\r\n") + DumpFixUps();
}

void CVar::SaveFixUps(CArchive& ar)
{
    // The count is 16 bits; a longer list could not be read back.
    if (m_fixUps.size() > 32767)
        AfxThrowArchiveException(CArchiveException::badIndex);
    ar << static_cast<short>(m_fixUps.size());
    for (const CVarFixUp* p : m_fixUps)
        ar << p->offset << p->section << p->addend;
}

void CVar::LoadFixUps(CArchive& ar, int version)
{
    for (CVarFixUp* p : m_fixUps)
        delete p;
    m_fixUps.clear();
    short count = 0;
    ar >> count;
    if (count <= 0)
        return;
    ULONGLONG recordSize = version >= kVersionFixUpFullAddend ? 9 : version >= kVersionFixUpIntOffset ? 6 : 4;
    ar.CheckAvailable(static_cast<ULONGLONG>(count), recordSize);
    for (int i = 0; i < count; ++i) {
        CVarFixUp fix{};
        if (version >= kVersionFixUpFullAddend) {
            ar >> fix.offset >> fix.section >> fix.addend;
        } else {
            BYTE units = 0;
            if (version >= kVersionFixUpIntOffset) {
                ar >> fix.offset;
            } else {
                short offset16 = 0;
                ar >> offset16;
                fix.offset = offset16;
            }
            ar >> fix.section >> units;
            fix.addend = units * 4;
        }
        m_fixUps.push_back(new CVarFixUp(fix));
    }
}

void CVar::CopyFixUpsTo(CVar* pOther)
{
    for (CVarFixUp* p : pOther->m_fixUps)
        delete p;
    pOther->m_fixUps.clear();
    for (const CVarFixUp* p : m_fixUps)
        pOther->m_fixUps.push_back(new CVarFixUp(*p));
}

CString CVar::DumpFixUps()
{
    if (m_fixUps.empty())
        return CString();
    CString s("  ");
    for (const CVarFixUp* p : m_fixUps)
        s.AppendFormat("%d.%d,", static_cast<int>(p->section), p->offset);
    s += "\r\n";
    return s;
}

bool CVar::ComputeArrayDataSize(int elementSize, long long count, int& size)
{
    if (count < 0 || elementSize < 0)
        return false;
    long long bytes = static_cast<long long>(elementSize) * 4;
    if (count != 0 && bytes > INT_MAX / count)
        return false;
    size = static_cast<int>(bytes * count);
    return true;
}

CVar* CVar::CreateOfKind(CCodeModule* pModule, int kind)
{
    const CString name("load");
    switch (kind) {
    case CVAR_FLOAT: return new CVarFloat(pModule, name, 0.0f, 0.0f, 0.0f, 0.0f);
    case CVAR_FLOAT_ARRAY: return new CVarFloatArray(pModule, name, 0);
    case CVAR_INT: return new CVarInt(pModule, name, 0, 0, 0, 0);
    case CVAR_DOUBLE: return new CVarDouble(pModule, name, 0.0, 0.0, 0.0, 0.0);
    case CVAR_DOUBLE_ARRAY: return new CVarDoubleArray(pModule, name, 0);
    case CVAR_INT_ARRAY: return new CVarIntArray(pModule, name, 0);
    case CVAR_MEM_REF: return new CVarMemRef(pModule, name);
    case CVAR_MEM_ARRAY_REF: return new CVarMemArrayRef(pModule, name);
    default: return nullptr;
    }
}

// ---- four-lane scalars ----

template <class T, int KIND>
CVarScalar32<T, KIND>::CVarScalar32(CCodeModule* pModule, const CString& name, T v0, T v1, T v2, T v3)
    : CVar(pModule, name, KIND), m_values{v0, v1, v2, v3}
{
}

template <class T, int KIND>
void CVarScalar32<T, KIND>::WriteLane(DWORD, BYTE*& pBlock, int lane)
{
    if (lane >= 0 && lane < 4)
        Put(Place(pBlock) + 4 * lane, m_values[lane]);
}

template <class T, int KIND>
void CVarScalar32<T, KIND>::WriteLanes(DWORD triggerId, BYTE*& pBlock)
{
    for (int lane = 0; lane < 4; ++lane)
        CVarScalar32::WriteLane(triggerId, pBlock, lane);
}

template <class T, int KIND>
void CVarScalar32<T, KIND>::Save(CArchive& ar)
{
    ar << static_cast<BYTE>(KIND) << m_name;
    for (T v : m_values)
        ar << v;
    ar << m_offset;
    SaveFixUps(ar);
}

template <class T, int KIND>
void CVarScalar32<T, KIND>::Load(CArchive& ar, int version)
{
    ar >> m_name;
    LoadLanes(ar, version, m_values);
    ar >> m_offset;
    LoadFixUps(ar, version);
}

template <class T, int KIND>
CVar* CVarScalar32<T, KIND>::Clone(CCodeModule* pModule)
{
    CVarScalar32* pCopy = nullptr;
    if constexpr (KIND == CVAR_FLOAT)
        pCopy = new CVarFloat(pModule, m_name, m_values[0], m_values[1], m_values[2], m_values[3]);
    else
        pCopy = new CVarInt(pModule, m_name, m_values[0], m_values[1], m_values[2], m_values[3]);
    pCopy->m_offset = m_offset;
    CopyFixUpsTo(pCopy);
    return pCopy;
}

template <class T, int KIND>
CString CVarScalar32<T, KIND>::Dump()
{
    return m_name + "=" + FourLanes(m_values) + DumpFixUps();
}

template class CVarScalar32<float, CVAR_FLOAT>;
template class CVarScalar32<int, CVAR_INT>;

// ---- CVarDouble ----

CVarDouble::CVarDouble(CCodeModule* pModule, const CString& name, double v0, double v1, double v2, double v3)
    : CVar(pModule, name, CVAR_DOUBLE), m_values{v0, v1, v2, v3}
{
}

void CVarDouble::WriteLane(DWORD, BYTE*& pBlock, int lane)
{
    if (lane >= 0 && lane < 4)
        Put(Place(pBlock) + 8 * lane, m_values[lane]);
}

void CVarDouble::WriteLanes(DWORD triggerId, BYTE*& pBlock)
{
    for (int lane = 0; lane < 4; ++lane)
        CVarDouble::WriteLane(triggerId, pBlock, lane);
}

void CVarDouble::Save(CArchive& ar)
{
    ar << static_cast<BYTE>(CVAR_DOUBLE) << m_name;
    for (double v : m_values)
        ar << v;
    ar << m_offset;
    SaveFixUps(ar);
}

void CVarDouble::Load(CArchive& ar, int version)
{
    ar >> m_name;
    LoadLanes(ar, version, m_values);
    ar >> m_offset;
    LoadFixUps(ar, version);
}

CVar* CVarDouble::Clone(CCodeModule* pModule)
{
    auto* pCopy = new CVarDouble(pModule, m_name, m_values[0], m_values[1], m_values[2], m_values[3]);
    pCopy->m_offset = m_offset;
    CopyFixUpsTo(pCopy);
    return pCopy;
}

CString CVarDouble::Dump()
{
    return m_name + "=" + FourLanes(m_values) + DumpFixUps();
}

// ---- arrays ----

namespace {

template <class T>
T DefaultRandMin()
{
    if constexpr (std::is_same_v<T, int>)
        return INT_MIN;
    else
        return T(0);
}

template <class T>
T DefaultRandMax()
{
    if constexpr (std::is_same_v<T, int>)
        return INT_MAX;
    else
        return T(1.0);
}

// The Windows runtime's generator (0 to 32767); the scaling below relies on that range.
int RandomDraw()
{
    return CrtRand();
}

float RandomIn(float lo, float hi) { return static_cast<float>(RandomDraw()) / 32767.0f * (hi - lo) + lo; }
double RandomIn(double lo, double hi) { return static_cast<double>(RandomDraw()) / 32767.0 * (hi - lo) + lo; }

// r mod (max - min + 1) + min in wrapping 32-bit arithmetic; a range of width 0 (as 32 bits) gives min.
int RandomIn(int lo, int hi)
{
    int r = RandomDraw();
    int width = static_cast<int>(static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo) + 1u);
    if (width == 0)
        return lo;
    return static_cast<int>(static_cast<uint32_t>(r % width) + static_cast<uint32_t>(lo));
}

} // namespace

template <class T, int KIND>
CVarArray<T, KIND>::CVarArray(CCodeModule* pModule, const CString& name, int count)
    : CVar(pModule, name, KIND), m_count(count), m_randMin(DefaultRandMin<T>()), m_randMax(DefaultRandMax<T>())
{
    WarnLargeArray(count);
}

template <class T, int KIND>
void CVarArray<T, KIND>::WriteLane(DWORD triggerId, BYTE*& pBlock, int lane)
{
    if (lane < 0 || lane >= 4)
        return;
    BYTE* pBase = Place(pBlock) + sizeof(T) * lane;
    auto element = [&](int j) { return pBase + sizeof(T) * 4 * static_cast<size_t>(j); };
    auto fill = [&](T value) {
        for (int j = 0; j < m_count; ++j)
            Put(element(j), value);
    };

    switch (m_initKind) {
    case CVAR_INIT_VALUES:
        fill(m_values[lane]);
        return;
    case CVAR_INIT_RAND:
        for (int j = 0; j < m_count; ++j)
            Put(element(j), RandomIn(m_randMin, m_randMax));
        return;
    case CVAR_INIT_INPUT:
        break;
    default:
        fill(T(0));
        return;
    }

    CConnectorIn* pIn = dynamic_cast<CConnectorIn*>(m_pConnector);
    if (pIn) {
        int type = pIn->GetType();
        const float* pFloats = nullptr;
        const int* pInts = nullptr;
        long long n = 0;
        if (type == 35) {
            CMemBlock* pMem = pIn->GetMem(triggerId);
            if (pMem && pMem->m_pData) {
                pFloats = static_cast<const float*>(pMem->m_pData);
                n = static_cast<int>(pMem->m_nSize) / 4;
            }
        } else if (type == 23) {
            if (std::vector<float>* pList = pIn->GetFloatArray(triggerId)) {
                pFloats = pList->data();
                n = static_cast<long long>(pList->size());
            }
        } else if (type == 24) {
            if (std::vector<int>* pList = pIn->GetIntArray(triggerId)) {
                pInts = pList->data();
                n = static_cast<long long>(pList->size());
            }
        }
        if (pFloats || pInts) {
            long long count = n < m_count ? n : m_count;
            for (long long j = 0; j < count; ++j) {
                T v{};
                if (pFloats)
                    SetFromFloat(v, pFloats[j]);
                else
                    SetFromInt(v, pInts[j]);
                Put(element(static_cast<int>(j)), v);
            }
            return;
        }
    }
    fill(T(0));
}

template <class T, int KIND>
void CVarArray<T, KIND>::Save(CArchive& ar)
{
    ar << static_cast<BYTE>(KIND) << m_name << m_count << m_offset;
    SaveFixUps(ar);
    ar << static_cast<BYTE>(m_initKind);
    switch (m_initKind) {
    case CVAR_INIT_VALUES:
        for (T v : m_values)
            ar << v;
        break;
    case CVAR_INIT_RAND:
        ar << m_randMin << m_randMax;
        break;
    case CVAR_INIT_INPUT:
        ar << m_inputIndex;
        break;
    default:
        break;
    }
}

template <class T, int KIND>
void CVarArray<T, KIND>::Load(CArchive& ar, int version)
{
    ar >> m_name >> m_count;
    int size = 0;
    if (!ComputeArrayDataSize(GetElementSize(), m_count, size)) {
        m_count = 0;
        AfxThrowArchiveException(CArchiveException::badSchema);
    }
    ar >> m_offset;
    LoadFixUps(ar, version);
    if (KIND == CVAR_FLOAT_ARRAY && version < kVersionFloatArrayInit)
        return;
    BYTE initKind = 0;
    ar >> initKind;
    m_initKind = initKind;
    switch (m_initKind) {
    case CVAR_INIT_VALUES:
        LoadLanes(ar, version, m_values);
        break;
    case CVAR_INIT_RAND:
        ar >> m_randMin >> m_randMax;
        break;
    case CVAR_INIT_INPUT:
        if (KIND != CVAR_FLOAT_ARRAY || version >= kVersionFloatArrayInputIndex)
            ar >> m_inputIndex;
        break;
    default:
        break;
    }
}

template <class T, int KIND>
CVar* CVarArray<T, KIND>::Clone(CCodeModule* pModule)
{
    CVar* pCopy = nullptr;
    if constexpr (KIND == CVAR_FLOAT_ARRAY)
        pCopy = new CVarFloatArray(pModule, m_name, m_count);
    else if constexpr (KIND == CVAR_DOUBLE_ARRAY)
        pCopy = new CVarDoubleArray(pModule, m_name, m_count);
    else
        pCopy = new CVarIntArray(pModule, m_name, m_count);
    pCopy->m_offset = m_offset;
    CopyFixUpsTo(pCopy);
    return pCopy;
}

template <class T, int KIND>
int CVarArray<T, KIND>::GetDataSize()
{
    int size = 0;
    return ComputeArrayDataSize(GetElementSize(), m_count, size) ? size : INT_MAX;
}

template <class T, int KIND>
CString CVarArray<T, KIND>::Dump()
{
    CString s;
    s.Format("%s[%d]", static_cast<const char*>(m_name), m_count);
    switch (m_initKind) {
    case CVAR_INIT_ZERO:
        s += "=Zero\r\n";
        break;
    case CVAR_INIT_VALUES:
        s += "=";
        s += FourLanes(m_values);
        break;
    case CVAR_INIT_RAND:
        s += "=rand(";
        AppendValue(s, m_randMin);
        s += ",";
        AppendValue(s, m_randMax);
        s += ")\r\n";
        break;
    default:
        break;
    }
    return s + DumpFixUps();
}

template class CVarArray<float, CVAR_FLOAT_ARRAY>;
template class CVarArray<double, CVAR_DOUBLE_ARRAY>;
template class CVarArray<int, CVAR_INT_ARRAY>;

// ---- memory references ----

void CVarMemBase::WriteLanes(DWORD triggerId, BYTE*& pBlock)
{
    WriteLane(triggerId, pBlock, 0);
}

void CVarMemBase::Save(CArchive& ar)
{
    ar << static_cast<BYTE>(m_kind) << m_name << m_offset;
    SaveFixUps(ar);
    ar << m_inputIndex;
}

void CVarMemBase::Load(CArchive& ar, int version)
{
    ar >> m_name >> m_offset;
    LoadFixUps(ar, version);
    ar >> m_inputIndex;
}

CString CVarMemBase::Dump()
{
    return m_name + "\r\n" + DumpFixUps();
}

CVarMemRef::~CVarMemRef() { Watch(nullptr); }

void CVarMemRef::Watch(CMemBlock* pBlock)
{
    if (pBlock == m_pWatched)
        return;
    if (m_pWatched)
        m_pWatched->RemoveDependent(this);
    m_pWatched = pBlock;
    if (m_pWatched)
        m_pWatched->AddDependent(this);
}

void CVarMemRef::OnMemBlockDeleted(CMemBlock* pBlock)
{
    if (pBlock != m_pWatched)
        return;
    // The block is going: forget it and write the empty content, without pulling, everywhere.
    m_pWatched = nullptr;
    m_bBlank = true;
    if (m_pModule)
        m_pModule->InitVariableInProcesses(m_name, 0);
    m_bBlank = false;
}

void CVarMemRef::WriteLane(DWORD triggerId, BYTE*& pBlock, int lane)
{
    if (lane != 0)
        return;
    BYTE* p = Place(pBlock);
    CConnectorIn* pIn = m_bBlank ? nullptr : dynamic_cast<CConnectorIn*>(m_pConnector);
    CMemBlock* pMem = pIn ? pIn->GetMem(triggerId) : nullptr;
    if (!m_bBlank)
        Watch(pMem);
    if (!pMem) {
        std::memset(p, 0, 48);
        return;
    }
    long long size = static_cast<int>(pMem->m_nSize);
    long long channels = pMem->m_nTag;
    Put(p + 0, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pMem->m_pData)));
    Put(p + 8, static_cast<int64_t>(size));
    Put(p + 16, static_cast<uint64_t>(size / 4));
    Put(p + 24, static_cast<int64_t>(channels));
    float last = LastFrameIndex(size, pMem->m_nTag);
    for (int i = 0; i < 4; ++i)
        Put(p + 32 + 4 * i, last);
}

CVar* CVarMemRef::Clone(CCodeModule* pModule)
{
    auto* pCopy = new CVarMemRef(pModule, m_name);
    pCopy->m_offset = m_offset;
    CopyFixUpsTo(pCopy);
    return pCopy;
}

CVarMemArrayRef::~CVarMemArrayRef()
{
    WatchOnly({});
    std::free(m_pBlockData);
    std::free(m_pBlockChannels);
    std::free(m_pBlockSizes);
    std::free(m_pBlockLastIndex);
}

namespace {

template <class T>
bool AllocTable(T*& p)
{
    if (!p) {
        constexpr size_t bytes = sizeof(T) * CVarMemArrayRef::kMaxBlocks;
        static_assert(bytes % 16 == 0);
        p = static_cast<T*>(std::aligned_alloc(16, bytes));
        if (p)
            std::memset(static_cast<void*>(p), 0, bytes);
    }
    return p != nullptr;
}

} // namespace

bool CVarMemArrayRef::EnsureTables()
{
    bool ok = AllocTable(m_pBlockData);
    ok = AllocTable(m_pBlockChannels) && ok;
    ok = AllocTable(m_pBlockSizes) && ok;
    ok = AllocTable(m_pBlockLastIndex) && ok;
    return ok;
}

void CVarMemArrayRef::WriteLane(DWORD triggerId, BYTE*& pBlock, int lane)
{
    if (lane != 0)
        return;
    BYTE* p = Place(pBlock);
    CConnectorIn* pIn = dynamic_cast<CConnectorIn*>(m_pConnector);
    std::vector<CMemBlock*>* pList = pIn ? pIn->GetMemArray(triggerId) : nullptr;
    // Without its tables the code would read through null pointers; expose nothing instead.
    if (!pList || !EnsureTables()) {
        m_exposed.clear();
        WatchOnly({});
        std::memset(p, 0, 64);
        return;
    }
    int n = pList->size() < kMaxBlocks ? static_cast<int>(pList->size()) : kMaxBlocks;
    m_exposed.assign(pList->begin(), pList->begin() + n);
    WatchOnly(m_exposed);
    for (int i = 0; i < n; ++i) {
        const CMemBlock* pMem = (*pList)[i];
        if (!pMem) {
            ClearEntry(i);
            continue;
        }
        int size = static_cast<int>(pMem->m_nSize);
        m_pBlockData[i] = pMem->m_pData;
        m_pBlockChannels[i] = pMem->m_nTag;
        m_pBlockSizes[i] = size;
        m_pBlockLastIndex[i] = LastFrameIndex(size, pMem->m_nTag);
    }
    for (int i = 0; i < 4; ++i) {
        Put(p + 4 * i, n);
        Put(p + 16 + 4 * i, static_cast<float>(n - 1));
    }
    Put(p + 32, m_pBlockChannels);
    Put(p + 40, m_pBlockData);
    Put(p + 48, m_pBlockSizes);
    Put(p + 56, m_pBlockLastIndex);
}

void CVarMemArrayRef::WatchOnly(const std::vector<CMemBlock*>& blocks)
{
    std::vector<CMemBlock*> next;
    for (CMemBlock* pBlock : blocks)
        if (pBlock && std::find(next.begin(), next.end(), pBlock) == next.end())
            next.push_back(pBlock);
    for (CMemBlock* pBlock : m_watched)
        if (std::find(next.begin(), next.end(), pBlock) == next.end())
            pBlock->RemoveDependent(this);
    for (CMemBlock* pBlock : next)
        if (std::find(m_watched.begin(), m_watched.end(), pBlock) == m_watched.end())
            pBlock->AddDependent(this);
    m_watched = std::move(next);
}

void CVarMemArrayRef::ClearEntry(int i)
{
    m_pBlockData[i] = nullptr;
    m_pBlockChannels[i] = 0;
    m_pBlockSizes[i] = 0;
    m_pBlockLastIndex[i] = 0.0f;
}

void CVarMemArrayRef::OnMemBlockDeleted(CMemBlock* pBlock)
{
    std::erase(m_watched, pBlock);
    // Every process reads the same tables: clearing the entry reaches them all.
    for (size_t i = 0; i < m_exposed.size(); ++i) {
        if (m_exposed[i] != pBlock)
            continue;
        m_exposed[i] = nullptr;
        if (m_pBlockData)
            ClearEntry(static_cast<int>(i));
    }
}

CVar* CVarMemArrayRef::Clone(CCodeModule* pModule)
{
    auto* pCopy = new CVarMemArrayRef(pModule, m_name);
    pCopy->m_offset = m_offset;
    CopyFixUpsTo(pCopy);
    return pCopy;
}
