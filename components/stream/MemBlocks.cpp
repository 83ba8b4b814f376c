#include "components/stream/MemBlocks.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "components/stream/EventPulls.h"
#include "core/Connector.h"
#include "engine/EngineMutex.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "platform/win32/Resources.h"

using namespace eventpulls;

namespace {

// The record's channel count came with this file version.
constexpr short kChannelsVersion = 106;

// The element count of the array, and a writer of its 32-bit values as they are.
template <class T> size_t CopyAsIs(const std::vector<T>* pArray, std::function<void(BYTE*)>& fill)
{
    static_assert(sizeof(T) == 4);
    if (!pArray)
        return 0;
    fill = [pArray](BYTE* p) { std::memcpy(p, pArray->data(), pArray->size() * 4); };
    return pArray->size();
}

int BlockSize(const CMemBlock* pBlock) { return pBlock ? static_cast<int>(pBlock->m_nSize) : 0; }

} // namespace

// ---- owner ----------------------------------------------------------------------------------------

CMemBlockOwner::~CMemBlockOwner()
{
    CEngineLock lock(g_engineMutex);
    delete m_pBlock;
    FreeBuffer(m_pBuffer);
}

void* CMemBlockOwner::AllocateBuffer(size_t nBytes)
{
    if (nBytes == 0 || nBytes > SIZE_MAX - 15)
        return nullptr;
    const size_t size = (nBytes + 15) / 16 * 16;
    void* p = std::aligned_alloc(16, size);
    if (p)
        std::memset(p, 0, size);
    return p;
}

void CMemBlockOwner::FreeBuffer(void* pBuffer) { std::free(pBuffer); }

void CMemBlockOwner::SkipBytes(CArchive& ar, size_t n)
{
    BYTE skipped[4096];
    for (size_t left = n; left > 0;) {
        const UINT piece = static_cast<UINT>(std::min(left, sizeof skipped));
        if (ar.Read(skipped, piece) != piece)
            AfxThrowArchiveException(CArchiveException::endOfFile);
        left -= piece;
    }
}

void CMemBlockOwner::Replace(void* pBuffer, CMemBlock* pBlock, const std::function<void()>& fire)
{
    void* pOldBuffer = m_pBuffer;
    CMemBlock* pOldBlock = m_pBlock;
    m_pBuffer = pBuffer;
    m_pBlock = pBlock;
    if (fire)
        fire();
    if (pOldBlock == pBlock && pOldBuffer == pBuffer)
        return;
    CEngineLock lock(g_engineMutex);
    if (pOldBlock != pBlock)
        delete pOldBlock;
    if (pOldBuffer != pBuffer)
        FreeBuffer(pOldBuffer);
}

void CMemBlockOwner::ReplaceWithNew(size_t nBytes, int channels, const std::function<void(BYTE*)>& fill,
                                    const std::function<void()>& fire)
{
    void* pBuffer = nBytes <= 0x7fffffffu ? AllocateBuffer(nBytes) : nullptr;
    CMemBlock* pBlock = nullptr;
    if (pBuffer) {
        if (fill)
            fill(static_cast<BYTE*>(pBuffer));
        pBlock = new CMemBlock(pBuffer, static_cast<UINT>(nBytes), channels);
    }
    Replace(pBuffer, pBlock, fire);
}

// ---- create ---------------------------------------------------------------------------------------

CInstMemCreate::CInstMemCreate(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    AddToSoundList();
}

CString CInstMemCreate::GetName() { return LoadResString(23305); }
CString CInstMemCreate::GetDescription() { return LoadResString(23306); }

void CInstMemCreate::Init()
{
    CInst::Init();
    Fire(this, 0, NewTriggerId());
}

void CInstMemCreate::L2R_TriggerId(DWORD id, int index)
{
    auto fire = [this, id] { Fire(this, 0, id); };
    switch (index) {
    case 1: {
        const int size = PullInt(this, 0, NewTriggerId());
        if (size <= 0) {
            m_block.Replace(nullptr, nullptr, fire);
            return;
        }
        void* pBuffer = CMemBlockOwner::AllocateBuffer(static_cast<size_t>(size));
        CMemBlock* pBlock = nullptr;
        if (pBuffer) {
            const bool bStereo = PullBoolean(this, 3, id);
            pBlock = new CMemBlock(pBuffer, static_cast<UINT>(size), bStereo ? 2 : 1);
        }
        m_block.Replace(pBuffer, pBlock, fire);
        break;
    }
    case 2:
        m_block.Replace(nullptr, nullptr, fire);
        break;
    case 3: {
        CMemBlock* pOld = m_block.Get();
        if (!pOld)
            return;
        const bool bStereo = PullBoolean(this, 3, id);
        // Relabelled, not converted: the same bytes under a new block.
        m_block.Replace(m_block.GetBuffer(), new CMemBlock(pOld->m_pData, pOld->m_nSize, bStereo ? 2 : 1), fire);
        break;
    }
    default:
        break;
    }
}

CMemBlock* CInstMemCreate::R2L_GetMem(DWORD id, int index)
{
    (void)id, (void)index;
    return m_block.Get();
}

void CInstMemCreate::SaveData(CArchive& ar)
{
    const CMemBlock* pBlock = m_block.Get();
    const int size = BlockSize(pBlock);
    ar << size;
    if (size <= 0)
        return;
    ar << pBlock->m_nTag;
    ar.Write(pBlock->m_pData, static_cast<UINT>(size));
}

void CInstMemCreate::LoadData(CArchive& ar, short version)
{
    int size = 0;
    ar >> size;
    if (size <= 0) {
        m_block.Replace(nullptr, nullptr, nullptr);
        return;
    }
    const bool bChannels = version >= kChannelsVersion;
    // A count larger than the record is a truncated record: nothing is allocated for it.
    ar.CheckAvailable(static_cast<ULONGLONG>(size) + (bChannels ? 4u : 0u));
    int channels = 1;
    if (bChannels)
        ar >> channels;
    void* pBuffer = CMemBlockOwner::AllocateBuffer(static_cast<size_t>(size));
    if (!pBuffer) {
        // No memory: the record is passed over and the component has no block.
        CMemBlockOwner::SkipBytes(ar, static_cast<size_t>(size));
        m_block.Replace(nullptr, nullptr, nullptr);
        return;
    }
    try {
        if (ar.Read(pBuffer, static_cast<UINT>(size)) != static_cast<UINT>(size))
            AfxThrowArchiveException(CArchiveException::endOfFile);
    } catch (...) {
        CMemBlockOwner::FreeBuffer(pBuffer);
        throw;
    }
    m_block.Replace(pBuffer, new CMemBlock(pBuffer, static_cast<UINT>(size), channels), nullptr);
}

// ---- copy, info, bytes ----------------------------------------------------------------------------

CInstMemCopy::CInstMemCopy(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CString CInstMemCopy::GetName() { return LoadResString(23338); }
CString CInstMemCopy::GetDescription() { return LoadResString(23339); }

void CInstMemCopy::L2R_TriggerId(DWORD id, int index)
{
    if (index != 3)
        return;
    CMemBlock* pTarget = PullMem(this, 0, id);
    CMemBlock* pSource = PullMem(this, 2, id);
    const int offset = std::max(0, PullInt(this, 1, id));
    if (!pTarget || !pSource || BlockSize(pSource) < 1 || !pTarget->m_pData || !pSource->m_pData)
        return;
    const int targetSize = BlockSize(pTarget);
    if (offset >= targetSize)
        return;
    const int n = std::min(targetSize - offset, BlockSize(pSource));
    // memmove: the source may be the target or overlap it.
    std::memmove(static_cast<BYTE*>(pTarget->m_pData) + offset, pSource->m_pData, static_cast<size_t>(n));
}

CInstMemInfo::CInstMemInfo(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CString CInstMemInfo::GetName() { return LoadResString(20130); }
CString CInstMemInfo::GetDescription() { return LoadResString(20131); }

void CInstMemInfo::Update(DWORD id)
{
    const CMemBlock* pBlock = PullMem(this, 0, NewTriggerId());
    m_address = pBlock ? static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(pBlock->m_pData)) : 0;
    m_size = BlockSize(pBlock);
    m_channels = pBlock ? pBlock->m_nTag : 0;
    for (int output = 0; output < 4; ++output)
        Fire(this, output, id);
}

void CInstMemInfo::L2R_TriggerId(DWORD id, int index)
{
    if (index == 0)
        Update(id);
}

void CInstMemInfo::L2R_ReLinkType(DWORD id, int index)
{
    if (index == 0)
        Update(id);
}

int CInstMemInfo::R2L_GetInt(DWORD id, int index)
{
    (void)id;
    switch (index) {
    case 0:
        return static_cast<int>(static_cast<uint32_t>(m_address >> 32));
    case 1:
        return static_cast<int>(static_cast<uint32_t>(m_address));
    case 2:
        return m_size;
    case 3:
        return m_channels;
    default:
        return 0;
    }
}

CInstMemReadByte::CInstMemReadByte(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CString CInstMemReadByte::GetName() { return LoadResString(25539); }
CString CInstMemReadByte::GetDescription() { return LoadResString(25538); }

void CInstMemReadByte::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    Fire(this, 0, id);
}

int CInstMemReadByte::R2L_GetInt(DWORD id, int index)
{
    (void)id, (void)index;
    const int at = PullInt(this, 1, NewTriggerId());
    const CMemBlock* pBlock = PullMem(this, 0, NewTriggerId());
    if (!pBlock || !pBlock->m_pData)
        return -9999;
    if (at < 0 || at >= BlockSize(pBlock))
        return 9999;
    return static_cast<const BYTE*>(pBlock->m_pData)[at];
}

CInstMemWriteByte::CInstMemWriteByte(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CString CInstMemWriteByte::GetName() { return LoadResString(25535); }
CString CInstMemWriteByte::GetDescription() { return LoadResString(25534); }

void CInstMemWriteByte::L2R_TriggerId(DWORD id, int index)
{
    (void)id;
    if (index != 3)
        return;
    CMemBlock* pBlock = PullMem(this, 0, NewTriggerId());
    const int at = PullInt(this, 1, NewTriggerId());
    const int value = PullInt(this, 2, NewTriggerId());
    if (pBlock && pBlock->m_pData && at >= 0 && at < BlockSize(pBlock))
        static_cast<BYTE*>(pBlock->m_pData)[at] = static_cast<BYTE>(value & 0xff);
}

// ---- section and float array ----------------------------------------------------------------------

CInstMemSection::CInstMemSection(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CString CInstMemSection::GetName() { return LoadResString(23327); }
CString CInstMemSection::GetDescription() { return LoadResString(23328); }

void CInstMemSection::L2R_TriggerId(DWORD id, int index)
{
    if (index != 3)
        return;
    const CMemBlock* pSource = PullMem(this, 0, id);
    const int offset = std::max(0, PullInt(this, 1, id));
    int length = PullInt(this, 2, id);
    auto fire = [this, id] { Fire(this, 0, id); };
    const int size = BlockSize(pSource);
    if (!pSource || !pSource->m_pData || offset >= size) {
        m_block.Replace(nullptr, nullptr, fire);
        return;
    }
    if (length < 1 || length > size - offset)
        length = size - offset;
    const BYTE* pFrom = static_cast<const BYTE*>(pSource->m_pData) + offset;
    m_block.ReplaceWithNew(static_cast<size_t>(length), pSource->m_nTag,
                           [pFrom, length](BYTE* p) { std::memcpy(p, pFrom, static_cast<size_t>(length)); }, fire);
}

CMemBlock* CInstMemSection::R2L_GetMem(DWORD id, int index)
{
    (void)id, (void)index;
    return m_block.Get();
}

CInstMemToFloatArray::CInstMemToFloatArray(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CString CInstMemToFloatArray::GetName() { return LoadResString(23316); }
CString CInstMemToFloatArray::GetDescription() { return LoadResString(23317); }

void CInstMemToFloatArray::L2R_TriggerId(DWORD id, int index)
{
    if (index != 3)
        return;
    m_values.clear();
    const CMemBlock* pBlock = PullMem(this, 0, id);
    const int offset = std::max(0, PullInt(this, 1, id));
    int count = PullInt(this, 2, id);
    const int floats = BlockSize(pBlock) / 4;
    if (pBlock && pBlock->m_pData && offset < floats) {
        if (count < 1 || count > floats - offset)
            count = floats - offset;
        m_values.resize(static_cast<size_t>(count));
        std::memcpy(m_values.data(), static_cast<const BYTE*>(pBlock->m_pData) + static_cast<size_t>(offset) * 4,
                    static_cast<size_t>(count) * 4);
    }
    Fire(this, 0, NewTriggerId());
}

std::vector<float>* CInstMemToFloatArray::R2L_GetFloatArray(DWORD id, int index)
{
    (void)id, (void)index;
    return &m_values;
}

int CInstMemToFloatArray::R2L_GetInt(DWORD id, int index)
{
    (void)id, (void)index;
    return static_cast<int>(m_values.size());
}

// ---- arrays to memory -----------------------------------------------------------------------------

CInstArrayToMemBase::CInstArrayToMemBase(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    AddToSoundList();
}

void CInstArrayToMemBase::Rebuild(DWORD id)
{
    std::function<void(BYTE*)> fill;
    const size_t n = ReadInput(id, fill);
    auto fire = [this, id] { Fire(this, 0, id); };
    // 4n bytes must fit the block's 32-bit size.
    if (n == 0 || n > 0x7fffffffu / 4) {
        m_block.Replace(nullptr, nullptr, fire);
        return;
    }
    m_block.ReplaceWithNew(n * 4, 1, fill, fire);
}

void CInstArrayToMemBase::Init()
{
    CInst::Init();
    Rebuild(NewTriggerId());
}

void CInstArrayToMemBase::L2R_TriggerId(DWORD id, int index)
{
    if (index == 0)
        Rebuild(id);
}

CMemBlock* CInstArrayToMemBase::R2L_GetMem(DWORD id, int index)
{
    (void)id, (void)index;
    return m_block.Get();
}

CInstFloatArrayToFloatMem::CInstFloatArrayToFloatMem(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstArrayToMemBase(typeId, pParent, pPosition)
{
}

CString CInstFloatArrayToFloatMem::GetName() { return LoadResString(20112); }
CString CInstFloatArrayToFloatMem::GetDescription() { return LoadResString(20113); }

size_t CInstFloatArrayToFloatMem::ReadInput(DWORD id, std::function<void(BYTE*)>& fill)
{
    CConnectorIn* pIn = GetInput(0);
    return CopyAsIs(pIn ? pIn->GetFloatArray(id) : nullptr, fill);
}

CInstIntArrayToFloatMem::CInstIntArrayToFloatMem(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstArrayToMemBase(typeId, pParent, pPosition)
{
}

CString CInstIntArrayToFloatMem::GetName() { return LoadResString(20118); }
CString CInstIntArrayToFloatMem::GetDescription() { return LoadResString(20119); }

size_t CInstIntArrayToFloatMem::ReadInput(DWORD id, std::function<void(BYTE*)>& fill)
{
    CConnectorIn* pIn = GetInput(0);
    const std::vector<int>* pArray = pIn ? pIn->GetIntArray(id) : nullptr;
    if (!pArray)
        return 0;
    fill = [pArray](BYTE* p) {
        float* pOut = reinterpret_cast<float*>(p);
        for (size_t i = 0; i < pArray->size(); ++i)
            pOut[i] = static_cast<float>((*pArray)[i]);
    };
    return pArray->size();
}

CInstIntArrayToIntMem::CInstIntArrayToIntMem(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstArrayToMemBase(typeId, pParent, pPosition)
{
}

CString CInstIntArrayToIntMem::GetName() { return LoadResString(20124); }
CString CInstIntArrayToIntMem::GetDescription() { return LoadResString(20125); }

size_t CInstIntArrayToIntMem::ReadInput(DWORD id, std::function<void(BYTE*)>& fill)
{
    CConnectorIn* pIn = GetInput(0);
    return CopyAsIs(pIn ? pIn->GetIntArray(id) : nullptr, fill);
}

// ---- overview -------------------------------------------------------------------------------------

CInstMemMinMax::CInstMemMinMax(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CString CInstMemMinMax::GetName() { return LoadResString(23453); }
CString CInstMemMinMax::GetDescription() { return LoadResString(23454); }

void CInstMemMinMax::Recompute(DWORD id)
{
    for (std::vector<float>& a : m_arrays)
        a.clear();
    const CMemBlock* pBlock = PullMem(this, 0, id);
    const int g = pBlock ? PullInt(this, 1, id) : 0;
    if (pBlock && pBlock->m_pData && g >= 1) {
        const bool bMono = pBlock->m_nTag == 1;
        const int floats = BlockSize(pBlock) / 4;
        const int frames = bMono ? floats : floats / 2;
        if (frames > 0) {
            const int h = std::min(g, frames);
            const size_t points = static_cast<size_t>((frames + h - 1) / h);
            for (std::vector<float>& a : m_arrays)
                a.reserve(points + 5);
            const float* p = static_cast<const float*>(pBlock->m_pData);
            float v[4] = {};
            for (int i = 0; i < frames; ++i) {
                const float left = bMono ? p[i] : p[2 * i];
                const float right = bMono ? p[i] : p[2 * i + 1];
                if (i % h == 0) {
                    v[0] = v[1] = left;
                    v[2] = v[3] = right;
                }
                if (left < v[0])
                    v[0] = left;
                if (left > v[1])
                    v[1] = left;
                if (right < v[2])
                    v[2] = right;
                if (right > v[3])
                    v[3] = right;
                if (i % h == h - 1 || i == frames - 1)
                    for (int k = 0; k < 4; ++k)
                        m_arrays[k].push_back(v[k]);
            }
        }
    }
    for (int output = 0; output < 5; ++output)
        Fire(this, output, id);
}

void CInstMemMinMax::L2R_TriggerId(DWORD id, int index)
{
    if (index == 0 || index == 1)
        Recompute(id);
}

void CInstMemMinMax::OnInputLinkChanged(int inputIndex)
{
    CInst::OnInputLinkChanged(inputIndex);
    Recompute(NewTriggerId());
}

std::vector<float>* CInstMemMinMax::R2L_GetFloatArray(DWORD id, int index)
{
    (void)id;
    return index >= 0 && index < 4 ? &m_arrays[index] : nullptr;
}

int CInstMemMinMax::R2L_GetInt(DWORD id, int index)
{
    (void)id;
    return index == 4 ? static_cast<int>(m_arrays[0].size()) : 0;
}
