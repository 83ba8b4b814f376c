#include "sequencer/WaveFileComponents.h"

#include <cstring>
#include <memory>
#include <new>

#include "components/maths/TextFile.h"
#include "components/stream/EventPulls.h"
#include "core/Connector.h"
#include "engine/EngineMutex.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "platform/win32/Resources.h"
#include "plugin/Paths.h"
#include "sequencer/AudioFileReader.h"
#include "sequencer/WaveFileWriter.h"

using namespace eventpulls;

namespace {

// The array's record gained its channel mode with this version, and rates and frame counts with the next.
constexpr short kModeVersion = 85;
constexpr short kRatesVersion = 88;

CString PullString(CInst* pInst, int input, DWORD id)
{
    CConnectorIn* pIn = pInst->GetInput(input);
    return pIn ? pIn->GetString(id) : CString();
}

float* NewSamples(size_t n) { return static_cast<float*>(CMemBlockOwner::AllocateBuffer(n * sizeof(float))); }

// The whole file as samples; null when it does not open or gives none.
struct SFileSamples {
    bool bOpened = false;
    float* pData = nullptr;
    unsigned nSamples = 0;
    int nRate = 0;
    int nChannels = 0;
};

SFileSamples ReadWholeFile(CInst* pInst, const CString& path, const std::function<void()>& onOpened = nullptr)
{
    SFileSamples s;
    std::unique_ptr<AudioFile::CAbstractAudioFileReader> pReader(OpenAudioFileReader(ResolveTextFilePath(pInst, path)));
    if (!pReader)
        return s;
    s.bOpened = true;
    if (onOpened)
        onOpened();
    s.nRate = pReader->GetSampleRate();
    s.nChannels = pReader->GetChannels();
    s.nSamples = pReader->ReadAll(&s.pData, 0xFFFFFFFF);
    pReader->Close();
    if (!s.pData)
        s.nSamples = 0;
    return s;
}

// Frames of interleaved samples, one float per frame: channel pick >= 0, or the mean of all (-1).
float* PickOrMix(const float* pIn, size_t frames, int channels, int pick)
{
    float* pOut = NewSamples(frames);
    if (!pOut)
        return nullptr;
    for (size_t i = 0; i < frames; ++i) {
        const float* pFrame = pIn + i * size_t(channels);
        if (pick >= 0) {
            pOut[i] = pFrame[pick];
        } else {
            float sum = 0.0f;
            for (int k = 0; k < channels; ++k)
                sum += pFrame[k];
            pOut[i] = sum / float(channels);
        }
    }
    return pOut;
}

} // namespace

// ---- wave load ------------------------------------------------------------------------------------

CInstWaveLoad::CInstWaveLoad(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    AddToSoundList();
}

CString CInstWaveLoad::GetName() { return LoadResString(26069); }
CString CInstWaveLoad::GetDescription() { return LoadResString(26070); }

void CInstWaveLoad::Init()
{
    CInst::Init();
    Fire(this, 0, NewTriggerId());
}

void CInstWaveLoad::SetStatus(int status)
{
    m_nStatus = status;
    Fire(this, 4, NewTriggerId());
}

void CInstWaveLoad::L2R_TriggerId(DWORD id, int index)
{
    if (index == 1)
        Load(id);
    else if (index == 2)
        Clear(id);
}

void CInstWaveLoad::Load(DWORD id)
{
    SFileSamples file = ReadWholeFile(this, PullString(this, 0, id), [this] { SetStatus(kReading); });
    if (!file.bOpened) {
        SetStatus(kNotOpened);
        return;
    }
    if (!file.pData) {
        SetStatus(kNoSamples);
        return;
    }
    const int C = file.nChannels;
    const int g = PullInt(this, 3, id);
    float* pData = file.pData;
    size_t nSamples = file.nSamples;
    int channels = C;
    if (C > 1 && g != 0 && g <= C) {
        const size_t frames = nSamples / size_t(C);
        float* pPicked = frames ? PickOrMix(file.pData, frames, C, g > 0 ? g - 1 : -1) : nullptr;
        CMemBlockOwner::FreeBuffer(file.pData);
        if (!pPicked) {
            SetStatus(kNoSamples);
            return;
        }
        pData = pPicked;
        nSamples = frames;
        channels = 1;
    }
    m_nSampleRate = file.nRate;
    m_nChannels = channels;
    m_nSampleCount = static_cast<int>(nSamples);
    auto* pBlock = new CMemBlock(pData, static_cast<UINT>(nSamples * sizeof(float)), channels);
    m_block.Replace(pData, pBlock, [this, id] {
        for (int k = 0; k < 4; ++k)
            Fire(this, k, id);
    });
    SetStatus(kLoaded);
}

void CInstWaveLoad::Clear(DWORD id)
{
    m_nSampleRate = m_nChannels = m_nSampleCount = 0;
    m_block.Replace(nullptr, nullptr, [this, id] {
        for (int k = 0; k < 4; ++k)
            Fire(this, k, id);
        SetStatus(kEmpty);
    });
}

int CInstWaveLoad::R2L_GetInt(DWORD id, int index)
{
    (void)id;
    switch (index) {
    case 1: return m_nSampleRate;
    case 2: return m_nChannels;
    case 3: return m_nChannels != 0 ? m_nSampleCount / m_nChannels : 0;
    case 4: return m_nStatus;
    default: return 0;
    }
}

CMemBlock* CInstWaveLoad::R2L_GetMem(DWORD id, int index)
{
    (void)id, (void)index;
    return m_block.Get();
}

void CInstWaveLoad::SaveData(CArchive& ar)
{
    const CMemBlock* pBlock = m_block.Get();
    const int n = pBlock ? static_cast<int>(pBlock->m_nSize / sizeof(float)) : 0;
    ar << m_nSampleRate << m_nChannels << n;
    if (n > 0)
        ar.Write(pBlock->m_pData, static_cast<UINT>(n) * sizeof(float));
}

void CInstWaveLoad::LoadData(CArchive& ar, short version)
{
    (void)version;
    int rate = 0, channels = 0, n = 0;
    ar >> rate >> channels >> n;
    if (n <= 0) {
        m_nStatus = kEmpty;
        return;
    }
    ar.CheckAvailable(static_cast<ULONGLONG>(n), sizeof(float));
    float* pData = NewSamples(size_t(n));
    if (!pData) {
        CMemBlockOwner::SkipBytes(ar, size_t(n) * sizeof(float));
        m_nStatus = kEmpty;
        return;
    }
    try {
        if (ar.Read(pData, static_cast<UINT>(n) * sizeof(float)) != static_cast<UINT>(n) * sizeof(float))
            AfxThrowArchiveException(CArchiveException::endOfFile);
    } catch (...) {
        CMemBlockOwner::FreeBuffer(pData);
        throw;
    }
    m_nSampleRate = rate;
    m_nChannels = channels;
    m_nSampleCount = n;
    m_nStatus = kLoaded;
    m_block.Replace(pData, new CMemBlock(pData, static_cast<UINT>(n) * sizeof(float), m_nChannels), nullptr);
}

// ---- wave file array ------------------------------------------------------------------------------

CInstWaveFileArray::CInstWaveFileArray(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    AddToSoundList();
}

CInstWaveFileArray::~CInstWaveFileArray() { Release(m_blocks, m_data); }

CString CInstWaveFileArray::GetName() { return LoadResString(26046); }
CString CInstWaveFileArray::GetDescription() { return LoadResString(26045); }

void CInstWaveFileArray::Init()
{
    CInst::Init();
    Fire(this, 0, NewTriggerId());
}

void CInstWaveFileArray::Release(const std::vector<CMemBlock*>& blocks, const std::vector<float*>& arrays)
{
    CEngineLock lock(g_engineMutex);
    for (CMemBlock* p : blocks)
        delete p;
    for (float* p : arrays)
        CMemBlockOwner::FreeBuffer(p);
}

void CInstWaveFileArray::L2R_TriggerId(DWORD id, int index)
{
    switch (index) {
    case 1: Resize(id); break;
    case 2: ClearEntry(id); break;
    case 5: LoadEntry(id); break;
    case 6: {
        const bool bMono = PullBoolean(this, 6, id);
        if (bMono && m_nChannelMode == 2)
            ToMono(id);
        else if (!bMono && m_nChannelMode == 1)
            ToStereo(id);
        break;
    }
    case 7: ClearAll(id); break;
    default: break;
    }
}

void CInstWaveFileArray::Resize(DWORD id)
{
    const size_t now = m_blocks.size();
    const int asked = PullInt(this, 0, id);
    const size_t n = asked > 0 ? size_t(asked) : 0;
    if (n == now)
        return;
    std::vector<CMemBlock*> cutBlocks;
    std::vector<float*> cutData;
    if (n > now) {
        // A count the memory cannot hold leaves the array as it was.
        try {
            m_blocks.reserve(n);
            m_data.reserve(n);
            m_rates.reserve(n);
            m_frames.reserve(n);
        } catch (const std::bad_alloc&) {
            return;
        }
        m_blocks.resize(n, nullptr);
        m_data.resize(n, nullptr);
        m_rates.resize(n, 0);
        m_frames.resize(n, 0);
    } else {
        cutBlocks.assign(m_blocks.begin() + long(n), m_blocks.end());
        cutData.assign(m_data.begin() + long(n), m_data.end());
        m_blocks.resize(n);
        m_data.resize(n);
        m_rates.resize(n);
        m_frames.resize(n);
    }
    Fire(this, 0, NewTriggerId());
    Fire(this, 1, id);
    Fire(this, 2, id);
    Release(cutBlocks, cutData);
}

void CInstWaveFileArray::ClearEntry(DWORD id)
{
    const int i = PullInt(this, 3, id);
    if (i < 0 || size_t(i) >= m_blocks.size())
        return;
    CMemBlock* pOldBlock = m_blocks[size_t(i)];
    float* pOldData = m_data[size_t(i)];
    m_blocks[size_t(i)] = nullptr;
    m_data[size_t(i)] = nullptr;
    m_rates[size_t(i)] = 0;
    m_frames[size_t(i)] = 0;
    Fire(this, 0, NewTriggerId());
    Fire(this, 1, id);
    Fire(this, 2, id);
    Release({pOldBlock}, {pOldData});
}

void CInstWaveFileArray::LoadEntry(DWORD id)
{
    const int i = PullInt(this, 3, id);
    if (i < 0 || size_t(i) >= m_blocks.size())
        return;
    SFileSamples file = ReadWholeFile(this, PullString(this, 4, id));
    // A file that reports no channels cannot be laid out in frames.
    if (!file.pData || file.nChannels < 1) {
        CMemBlockOwner::FreeBuffer(file.pData);
        return;
    }
    const int C = file.nChannels;
    const int M = m_nChannelMode;
    float* pData = file.pData;
    size_t nSamples = file.nSamples;
    if (C != M) {
        const size_t frames = nSamples / size_t(C);
        if (M == 2) {
            pData = frames ? NewSamples(frames * 2) : nullptr;
            for (size_t f = 0; pData && f < frames; ++f) {
                const float* pFrame = file.pData + f * size_t(C);
                pData[2 * f] = pFrame[0];
                pData[2 * f + 1] = C == 1 ? pFrame[0] : pFrame[1];
            }
            nSamples = frames * 2;
        } else {
            pData = frames ? PickOrMix(file.pData, frames, C, -1) : nullptr;
            nSamples = frames;
        }
        CMemBlockOwner::FreeBuffer(file.pData);
        if (!pData)
            return;
    }
    CMemBlock* pOldBlock = m_blocks[size_t(i)];
    float* pOldData = m_data[size_t(i)];
    m_blocks[size_t(i)] = new CMemBlock(pData, static_cast<UINT>(nSamples * sizeof(float)), M);
    m_data[size_t(i)] = pData;
    m_rates[size_t(i)] = file.nRate;
    m_frames[size_t(i)] = static_cast<int>(nSamples / size_t(M > 0 ? M : 1));
    Fire(this, 0, id);
    Fire(this, 1, id);
    Fire(this, 2, id);
    Release({pOldBlock}, {pOldData});
}

void CInstWaveFileArray::ClearAll(DWORD id)
{
    std::vector<CMemBlock*> oldBlocks(m_blocks.size(), nullptr);
    std::vector<float*> oldData(m_data.size(), nullptr);
    oldBlocks.swap(m_blocks);
    oldData.swap(m_data);
    std::fill(m_rates.begin(), m_rates.end(), 0);
    std::fill(m_frames.begin(), m_frames.end(), 0);
    Fire(this, 0, NewTriggerId());
    Fire(this, 1, id);
    Fire(this, 2, id);
    Release(oldBlocks, oldData);
}

void CInstWaveFileArray::Remake(DWORD id, int mode, size_t (*newCount)(size_t), float (*sample)(const float*, size_t))
{
    std::vector<CMemBlock*> blocks(m_blocks.size(), nullptr);
    std::vector<float*> data(m_data.size(), nullptr);
    for (size_t e = 0; e < m_blocks.size(); ++e) {
        const CMemBlock* pOld = m_blocks[e];
        if (!pOld)
            continue;
        const size_t n = newCount(pOld->m_nSize);
        float* p = n ? NewSamples(n) : nullptr;
        if (!p)
            continue;
        const auto* pIn = static_cast<const float*>(pOld->m_pData);
        for (size_t i = 0; i < n; ++i)
            p[i] = sample(pIn, i);
        data[e] = p;
        blocks[e] = new CMemBlock(p, static_cast<UINT>(n * sizeof(float)), mode);
    }
    m_nChannelMode = mode;
    blocks.swap(m_blocks);
    data.swap(m_data);
    Fire(this, 0, id);
    Fire(this, 3, id);
    Release(blocks, data);
}

void CInstWaveFileArray::ToMono(DWORD id)
{
    Remake(
        id, 1, [](size_t bytes) { return bytes / 8; },
        [](const float* p, size_t i) { return 0.5f * (p[2 * i] + p[2 * i + 1]); });
}

void CInstWaveFileArray::ToStereo(DWORD id)
{
    Remake(
        id, 2, [](size_t bytes) { return bytes / 2; }, [](const float* p, size_t i) { return p[i / 2]; });
}

int CInstWaveFileArray::R2L_GetInt(DWORD id, int index)
{
    (void)id;
    return index == 3 ? m_nChannelMode : 0;
}

std::vector<int>* CInstWaveFileArray::R2L_GetIntArray(DWORD id, int index)
{
    (void)id;
    return index == 1 ? &m_rates : index == 2 ? &m_frames : nullptr;
}

std::vector<CMemBlock*>* CInstWaveFileArray::R2L_GetMemArray(DWORD id, int index)
{
    (void)id, (void)index;
    return &m_blocks;
}

void CInstWaveFileArray::SaveData(CArchive& ar)
{
    const bool bWithoutSamples = PullBoolean(this, 8, NewTriggerId());
    ar << m_nChannelMode << static_cast<int>(m_blocks.size());
    for (size_t e = 0; e < m_blocks.size(); ++e) {
        const CMemBlock* p = bWithoutSamples ? nullptr : m_blocks[e];
        const int n = p ? static_cast<int>(p->m_nSize / sizeof(float)) : 0;
        ar << n;
        if (n > 0)
            ar.Write(p->m_pData, static_cast<UINT>(n) * sizeof(float));
        ar << (p ? m_rates[e] : 0) << (p ? m_frames[e] : 0);
    }
}

void CInstWaveFileArray::LoadData(CArchive& ar, short version)
{
    std::vector<CMemBlock*> oldBlocks;
    std::vector<float*> oldData;
    oldBlocks.swap(m_blocks);
    oldData.swap(m_data);
    m_rates.clear();
    m_frames.clear();
    Release(oldBlocks, oldData);

    if (version >= kModeVersion)
        ar >> m_nChannelMode;
    int m = 0;
    ar >> m;
    if (m <= 0)
        return;
    // Every entry takes at least its count: a larger count is a truncated record.
    ar.CheckAvailable(static_cast<ULONGLONG>(m), version >= kRatesVersion ? 12 : 4);
    const int mode = m_nChannelMode;
    for (int e = 0; e < m; ++e) {
        int n = 0;
        ar >> n;
        float* pData = nullptr;
        if (n > 0) {
            ar.CheckAvailable(static_cast<ULONGLONG>(n), sizeof(float));
            pData = NewSamples(size_t(n));
            if (!pData) {
                CMemBlockOwner::SkipBytes(ar, size_t(n) * sizeof(float));
            } else {
                // Entry by entry, so that what a truncated record has already given is kept and freed.
                m_data.push_back(pData);
                m_blocks.push_back(new CMemBlock(pData, static_cast<UINT>(n) * sizeof(float), mode));
                m_rates.push_back(0);
                m_frames.push_back(0);
                if (ar.Read(pData, static_cast<UINT>(n) * sizeof(float)) != static_cast<UINT>(n) * sizeof(float))
                    AfxThrowArchiveException(CArchiveException::endOfFile);
            }
        }
        if (!pData) {
            m_data.push_back(nullptr);
            m_blocks.push_back(nullptr);
            m_rates.push_back(0);
            m_frames.push_back(0);
        }
        int rate = 0, frames = n > 0 && mode >= 1 ? n / mode : 0;
        if (version >= kRatesVersion)
            ar >> rate >> frames;
        m_rates.back() = rate;
        m_frames.back() = frames;
    }
    // Only the two modes exist; any other stored value is read as stereo.
    if (m_nChannelMode != 1)
        m_nChannelMode = 2;
}

// ---- wave save ------------------------------------------------------------------------------------

CString CInstWaveSave::GetName() { return LoadResString(26084); }
CString CInstWaveSave::GetDescription() { return LoadResString(26085); }

int CInstWaveSave::FormatOfText(const CString& text)
{
    if (text.CompareNoCase("float32") == 0)
        return WAVE_SAMPLE_FLOAT32;
    if (text.CompareNoCase("int24") == 0)
        return WAVE_SAMPLE_INT24;
    if (text.CompareNoCase("int32") == 0)
        return WAVE_SAMPLE_INT32;
    if (text.CompareNoCase("int8") == 0)
        return WAVE_SAMPLE_UINT8;
    return WAVE_SAMPLE_INT16;
}

void CInstWaveSave::L2R_TriggerId(DWORD id, int index)
{
    if (index != 1)
        return;
    Fire(this, Save(id) ? 0 : 1, NewTriggerId());
}

bool CInstWaveSave::Save(DWORD id)
{
    CMemBlock* pBlock = PullMem(this, 0, id);
    if (!pBlock)
        return false;
    const CString path = PullString(this, 2, id);
    const CString folder = GetFolderPart(path);
    // A new folder is made and written into at once.
    if (!CreateFolderPath(folder))
        return false;
    CString name = GetFileNamePart(path);
    StripFileExtension(name);
    if (name.IsEmpty())
        return false;
    const CString file = folder + "\\" + name + ".wav";
    CWaveFileWriter writer;
    bool bWritten = false;
    if (writer.Open(file, FormatOfText(PullString(this, 4, id)), PullInt(this, 3, id), pBlock->m_nTag))
        bWritten = writer.WriteSamples(static_cast<const float*>(pBlock->m_pData), pBlock->m_nSize / 4);
    writer.Close();
    return bWritten;
}
