#include "components/stream/MemArrays.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "components/stream/EventPulls.h"
#include "components/stream/MemBlocks.h"
#include "engine/EngineMutex.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "platform/win32/Resources.h"

using namespace eventpulls;

namespace {

// The record's channel mode came with version 85, the frames with 88.
constexpr short kModeVersion = 85;
constexpr short kFramesVersion = 88;
// A block's size is a 32-bit signed count of bytes.
constexpr size_t kMaxFloats = 0x7fffffffu / 4;

void DeleteBlocks(std::vector<CMemBlock*>& blocks)
{
    if (blocks.empty())
        return;
    CEngineLock lock(g_engineMutex);
    for (CMemBlock* p : blocks)
        delete p;
    blocks.clear();
}

enum class EConversion { copy, toMono, toStereo };

size_t ConvertedFloats(size_t floats, EConversion kind)
{
    switch (kind) {
    case EConversion::toMono:
        return floats / 2;
    case EConversion::toStereo:
        return floats * 2;
    default:
        return floats;
    }
}

void Convert(const float* pFrom, size_t n, EConversion kind, float* pTo)
{
    for (size_t k = 0; k < n; ++k) {
        switch (kind) {
        case EConversion::toMono:
            pTo[k] = (pFrom[2 * k] + pFrom[2 * k + 1]) * 0.5f;
            break;
        case EConversion::toStereo:
            pTo[k] = pFrom[k / 2];
            break;
        default:
            pTo[k] = pFrom[k];
            break;
        }
    }
}

// A converted copy of the block with the channel count; an empty slot when nothing is left of it,
// nothing when the bytes cannot be had.
std::optional<CInstMemArraySetAt::SSlot> MakeSlot(const CMemBlock* pFrom, EConversion kind, int channels)
{
    const size_t floats = pFrom->m_pData ? pFrom->m_nSize / 4 : 0;
    const size_t n = ConvertedFloats(floats, kind);
    if (n == 0)
        return CInstMemArraySetAt::SSlot{};
    void* pBuffer = n <= kMaxFloats ? CMemBlockOwner::AllocateBuffer(n * 4) : nullptr;
    if (!pBuffer)
        return std::nullopt;
    Convert(static_cast<const float*>(pFrom->m_pData), n, kind, static_cast<float*>(pBuffer));
    return CInstMemArraySetAt::SSlot{new CMemBlock(pBuffer, static_cast<UINT>(n * 4), channels), pBuffer};
}

int FramesOf(size_t floats, int mode) { return mode < 1 ? 0 : static_cast<int>(floats / static_cast<size_t>(mode)); }

} // namespace

// ---- block to slices ------------------------------------------------------------------------------

CInstMemToMemArray::CInstMemToMemArray(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    AddToAttachList();
    AddToSoundList();
}

CInstMemToMemArray::~CInstMemToMemArray() { CInstMemToMemArray::Detach(nullptr); }

CString CInstMemToMemArray::GetName() { return LoadResString(25531); }
CString CInstMemToMemArray::GetDescription() { return LoadResString(25530); }

void CInstMemToMemArray::Unwatch()
{
    if (m_pSource)
        m_pSource->RemoveDependent(this);
    m_pSource = nullptr;
}

void CInstMemToMemArray::DeleteRetired() { DeleteBlocks(m_retired); }

void CInstMemToMemArray::Rebuild(DWORD id)
{
    m_retired.insert(m_retired.end(), m_slices.begin(), m_slices.end());
    m_slices.clear();
    Unwatch();
    m_pSource = PullMem(this, 0, id);
    if (!m_pSource)
        return;
    m_pSource->AddDependent(this);
    const long long c = PullInt(this, 1, id);
    if (c < 1 || !m_pSource->m_pData)
        return;
    const long long bytes = 4 * c;
    const long long count = static_cast<long long>(m_pSource->m_nSize) / bytes;
    BYTE* pData = static_cast<BYTE*>(m_pSource->m_pData);
    for (long long i = 0; i < count; ++i)
        m_slices.push_back(new CMemBlock(pData + i * bytes, static_cast<UINT>(bytes), 1));
}

void CInstMemToMemArray::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    Rebuild(id);
    Fire(this, 0, id);
    DeleteRetired();
}

void CInstMemToMemArray::Init()
{
    CInst::Init();
    const DWORD id = NewTriggerId();
    Rebuild(id);
    Fire(this, 0, id);
}

void CInstMemToMemArray::Attach(CInst* pArg)
{
    (void)pArg;
    const DWORD id = NewTriggerId();
    Rebuild(id);
    Fire(this, 0, id);
}

void CInstMemToMemArray::Detach(CInst* pArg)
{
    (void)pArg;
    Unwatch();
    DeleteRetired();
    DeleteBlocks(m_slices);
}

void CInstMemToMemArray::OnMemBlockDeleted(CMemBlock* pBlock)
{
    if (pBlock != m_pSource)
        return;
    // Called while the source is deleted (under the engine mutex its owner holds): no slice may
    // outlive this notice, since the bytes under them go next.
    m_pSource = nullptr;
    m_retired.insert(m_retired.end(), m_slices.begin(), m_slices.end());
    m_slices.clear();
    DeleteRetired();
}

std::vector<CMemBlock*>* CInstMemToMemArray::R2L_GetMemArray(DWORD id, int index)
{
    (void)id, (void)index;
    return m_slices.empty() ? nullptr : &m_slices;
}

// ---- one block of a list --------------------------------------------------------------------------

CInstMemArrayGetAt::CInstMemArrayGetAt(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CInstMemArrayGetAt::~CInstMemArrayGetAt()
{
    if (m_pSelected)
        m_pSelected->RemoveDependent(this);
}

CString CInstMemArrayGetAt::GetName() { return LoadResString(22226); }
CString CInstMemArrayGetAt::GetDescription() { return LoadResString(22227); }

void CInstMemArrayGetAt::L2R_TriggerId(DWORD id, int index)
{
    if (index != 2)
        return;
    CMemBlock* pOld = m_pSelected;
    m_pSelected = nullptr;
    if (const std::vector<CMemBlock*>* pList = PullMemArray(this, 0, id)) {
        const int at = PullInt(this, 1, id);
        if (at >= 0 && static_cast<size_t>(at) < pList->size())
            m_pSelected = (*pList)[static_cast<size_t>(at)];
    }
    if (m_pSelected != pOld) {
        if (m_pSelected)
            m_pSelected->AddDependent(this);
        if (pOld)
            pOld->RemoveDependent(this);
    }
    const DWORD fresh = NewTriggerId();
    Fire(this, 0, fresh);
    Fire(this, 1, fresh);
}

CMemBlock* CInstMemArrayGetAt::R2L_GetMem(DWORD id, int index)
{
    (void)id, (void)index;
    return m_pSelected;
}

void CInstMemArrayGetAt::OnMemBlockDeleted(CMemBlock* pBlock)
{
    if (pBlock == m_pSelected)
        m_pSelected = nullptr;
}

// ---- wave array -----------------------------------------------------------------------------------

CInstMemArraySetAt::CInstMemArraySetAt(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    AddToSoundList();
}

CInstMemArraySetAt::~CInstMemArraySetAt()
{
    std::vector<SSlot> slots;
    for (size_t i = 0; i < m_blocks.size(); ++i)
        slots.push_back({m_blocks[i], m_buffers[i]});
    Release(slots);
}

CString CInstMemArraySetAt::GetName() { return LoadResString(25529); }
CString CInstMemArraySetAt::GetDescription() { return LoadResString(25528); }

void CInstMemArraySetAt::Release(const std::vector<SSlot>& slots)
{
    CEngineLock lock(g_engineMutex);
    for (const SSlot& slot : slots) {
        delete slot.pBlock;
        CMemBlockOwner::FreeBuffer(slot.pBuffer);
    }
}

void CInstMemArraySetAt::Init()
{
    CInst::Init();
    Fire(this, 0, NewTriggerId());
}

void CInstMemArraySetAt::L2R_TriggerId(DWORD id, int index)
{
    switch (index) {
    case 1:
        Resize(id);
        break;
    case 2:
        Clear(id);
        break;
    case 5:
        Store(id);
        break;
    case 6:
        ChangeMode(id);
        break;
    default:
        break;
    }
}

void CInstMemArraySetAt::Store(DWORD id)
{
    const CMemBlock* pWave = PullMem(this, 4, NewTriggerId());
    if (!pWave)
        return;
    const int at = PullInt(this, 3, id);
    if (at < 0 || static_cast<size_t>(at) >= m_blocks.size())
        return;
    EConversion kind = EConversion::copy;
    if (pWave->m_nTag == 2 && m_mode == 1)
        kind = EConversion::toMono;
    else if (pWave->m_nTag == 1 && m_mode == 2)
        kind = EConversion::toStereo;
    const std::optional<SSlot> made = MakeSlot(pWave, kind, m_mode);
    // Without memory the slot keeps its wave, and nobody is told of a change.
    if (!made)
        return;
    const size_t i = static_cast<size_t>(at);
    const SSlot old{m_blocks[i], m_buffers[i]};
    m_blocks[i] = made->pBlock;
    m_buffers[i] = made->pBuffer;
    m_frames[i] = FramesOf(made->pBlock ? made->pBlock->m_nSize / 4 : 0, m_mode);
    Fire(this, 0, id);
    Fire(this, 1, id);
    Release({old});
}

void CInstMemArraySetAt::Resize(DWORD id)
{
    const size_t m = static_cast<size_t>(std::max(0, PullInt(this, 0, id)));
    const size_t n = m_blocks.size();
    if (m == n)
        return;
    std::vector<SSlot> removed;
    for (size_t i = m; i < n; ++i)
        removed.push_back({m_blocks[i], m_buffers[i]});
    m_blocks.resize(m, nullptr);
    m_buffers.resize(m, nullptr);
    m_frames.resize(m, 0);
    Fire(this, 0, id);
    Fire(this, 1, id);
    Release(removed);
}

void CInstMemArraySetAt::Clear(DWORD id)
{
    const int at = PullInt(this, 3, id);
    if (at < 0 || static_cast<size_t>(at) >= m_blocks.size())
        return;
    const size_t i = static_cast<size_t>(at);
    const SSlot old{m_blocks[i], m_buffers[i]};
    m_blocks[i] = nullptr;
    m_buffers[i] = nullptr;
    Fire(this, 0, NewTriggerId());
    m_frames[i] = 0;
    Fire(this, 1, id);
    Release({old});
}

void CInstMemArraySetAt::ChangeMode(DWORD id)
{
    const bool bMono = PullBoolean(this, 6, id);
    EConversion kind;
    if (bMono && m_mode == 2)
        kind = EConversion::toMono;
    else if (!bMono && m_mode == 1)
        kind = EConversion::toStereo;
    else
        return;
    const int mode = bMono ? 1 : 2;
    std::vector<SSlot> made(m_blocks.size());
    for (size_t i = 0; i < m_blocks.size(); ++i) {
        if (!m_blocks[i])
            continue;
        std::optional<SSlot> slot = MakeSlot(m_blocks[i], kind, mode);
        if (!slot) {
            // All or nothing: the array stays in its mode.
            Release(made);
            return;
        }
        made[i] = *slot;
    }
    std::vector<SSlot> old;
    for (size_t i = 0; i < m_blocks.size(); ++i) {
        old.push_back({m_blocks[i], m_buffers[i]});
        m_blocks[i] = made[i].pBlock;
        m_buffers[i] = made[i].pBuffer;
    }
    m_mode = mode;
    Fire(this, 0, id);
    Fire(this, 2, id);
    Release(old);
}

std::vector<CMemBlock*>* CInstMemArraySetAt::R2L_GetMemArray(DWORD id, int index)
{
    (void)id, (void)index;
    return &m_blocks;
}

std::vector<int>* CInstMemArraySetAt::R2L_GetIntArray(DWORD id, int index)
{
    (void)id, (void)index;
    return &m_frames;
}

int CInstMemArraySetAt::R2L_GetInt(DWORD id, int index)
{
    (void)id;
    return index == 2 ? m_mode : 0;
}

CString CInstMemArraySetAt::R2L_GetString(DWORD id, int index)
{
    (void)id, (void)index;
    if (m_blocks.empty())
        return "Empty wave array";
    CString s, line;
    s.Format("%d Waves\r\n", static_cast<int>(m_blocks.size()));
    s += "index\tbytes\tsamples\tchannels\r\n";
    for (size_t i = 0; i < m_blocks.size(); ++i) {
        line.Format("%d\t\t", static_cast<int>(i));
        s += line;
        if (const CMemBlock* p = m_blocks[i]) {
            const int size = static_cast<int>(p->m_nSize);
            line.Format("%d\t%d\t%d", size, p->m_nTag > 0 ? size / (p->m_nTag * 4) : 0, p->m_nTag);
            s += line;
        } else {
            s += "<empty>";
        }
        s += "\r\n";
    }
    return s;
}

void CInstMemArraySetAt::SaveData(CArchive& ar)
{
    ar << m_mode << static_cast<int>(m_blocks.size());
    for (size_t i = 0; i < m_blocks.size(); ++i) {
        const CMemBlock* p = m_blocks[i];
        const int floats = p && p->m_pData ? static_cast<int>(p->m_nSize / 4) : 0;
        ar << floats;
        if (floats > 0)
            ar.Write(p->m_pData, static_cast<UINT>(floats) * 4);
        ar << m_frames[i];
    }
}

void CInstMemArraySetAt::LoadData(CArchive& ar, short version)
{
    int mode = m_mode;
    if (version >= kModeVersion)
        ar >> mode;
    int count = 0;
    ar >> count;
    const bool bFrames = version >= kFramesVersion;
    std::vector<SSlot> slots;
    std::vector<int> frames;
    try {
        if (count > 0) {
            // Every slot takes at least its float count (and its frames).
            ar.CheckAvailable(static_cast<ULONGLONG>(count), bFrames ? 8 : 4);
            slots.reserve(static_cast<size_t>(count));
            frames.reserve(static_cast<size_t>(count));
        }
        for (int i = 0; i < count; ++i) {
            int n = 0;
            ar >> n;
            if (n < 0 || static_cast<size_t>(n) > kMaxFloats)
                AfxThrowArchiveException(CArchiveException::badIndex);
            SSlot slot;
            if (n > 0) {
                ar.CheckAvailable(static_cast<ULONGLONG>(n) * 4 + (bFrames ? 4 : 0));
                slot.pBuffer = CMemBlockOwner::AllocateBuffer(static_cast<size_t>(n) * 4);
                slots.push_back(slot);
                if (!slot.pBuffer) {
                    // No memory: the wave is passed over and its slot stays empty.
                    CMemBlockOwner::SkipBytes(ar, static_cast<size_t>(n) * 4);
                } else {
                    if (ar.Read(slot.pBuffer, static_cast<UINT>(n) * 4) != static_cast<UINT>(n) * 4)
                        AfxThrowArchiveException(CArchiveException::endOfFile);
                    slots.back().pBlock = new CMemBlock(slot.pBuffer, static_cast<UINT>(n) * 4, mode);
                }
            } else {
                slots.push_back(slot);
            }
            int f = FramesOf(static_cast<size_t>(n), mode);
            if (bFrames)
                ar >> f;
            frames.push_back(n > 0 && !slots.back().pBlock ? 0 : f);
        }
    } catch (...) {
        Release(slots);
        throw;
    }
    std::vector<SSlot> old;
    for (size_t i = 0; i < m_blocks.size(); ++i)
        old.push_back({m_blocks[i], m_buffers[i]});
    m_blocks.clear();
    m_buffers.clear();
    for (const SSlot& slot : slots) {
        m_blocks.push_back(slot.pBlock);
        m_buffers.push_back(slot.pBuffer);
    }
    m_frames = std::move(frames);
    m_mode = mode;
    Release(old);
}
