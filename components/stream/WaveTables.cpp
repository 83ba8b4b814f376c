#include "components/stream/WaveTables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "components/maths/Fft.h"
#include "components/stream/EventPulls.h"
#include "engine/EngineMutex.h"
#include "platform/win32/Resources.h"

using namespace eventpulls;

CInstCreateWaveTable::CInstCreateWaveTable(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    AddToSoundList();
}

CString CInstCreateWaveTable::GetName() { return LoadResString(25671); }
CString CInstCreateWaveTable::GetDescription() { return LoadResString(25670); }

int CInstCreateWaveTable::TableLength(size_t n)
{
    if (n < 2)
        return 0;
    return static_cast<int>(FloorPowerOfTwo(static_cast<uint32_t>(std::min<size_t>(n, kMaxTableLength))));
}

void CInstCreateWaveTable::Build(DWORD id)
{
    const std::vector<float>* pWave = PullFloatArray(this, 0, id);
    CConnectorIn* pList = GetInput(2);
    const std::vector<int>* pCounts = pList ? pList->GetIntArray(id) : nullptr;
    if (pCounts && pCounts->empty())
        pCounts = nullptr;
    const bool bKeepConstant = PullBoolean(this, 1, id);
    auto fire = [this, id] {
        Fire(this, 0, id);
        Fire(this, 1, id);
    };
    const int d = TableLength(pWave ? pWave->size() : 0);
    if (d == 0) {
        m_block.Replace(nullptr, nullptr, fire);
        return;
    }
    std::vector<double> re(pWave->begin(), pWave->begin() + d), im(static_cast<size_t>(d), 0.0);
    ComputeFFT(1, d, re.data(), im.data());
    const size_t tables = pCounts ? pCounts->size() : static_cast<size_t>(d / 2);
    auto harmonics = [&](size_t t) {
        if (!pCounts)
            return static_cast<int>(t);
        return std::clamp((*pCounts)[t], 0, d / 2);
    };
    // 4DT bytes must fit a block.
    if (tables > 0x7fffffffu / 4 / static_cast<size_t>(d)) {
        m_block.Replace(nullptr, nullptr, fire);
        return;
    }
    const size_t bytes = tables * static_cast<size_t>(d) * 4;
    std::vector<double> x(static_cast<size_t>(d)), y(static_cast<size_t>(d));
    auto fill = [&](BYTE* pBytes) {
        float* pOut = reinterpret_cast<float*>(pBytes);
        for (size_t t = 0; t < tables; ++t) {
            const int h = harmonics(t);
            std::fill(x.begin(), x.end(), 0.0);
            std::fill(y.begin(), y.end(), 0.0);
            for (int k = bKeepConstant ? 0 : 1; k <= h; ++k) {
                x[size_t(k)] = re[size_t(k)];
                y[size_t(k)] = im[size_t(k)];
            }
            for (int k = d - h; h > 0 && k < d; ++k) {
                x[size_t(k)] = re[size_t(k)];
                y[size_t(k)] = im[size_t(k)];
            }
            ComputeFFT(-1, d, x.data(), y.data());
            for (int k = 0; k < d; ++k)
                pOut[t * size_t(d) + size_t(k)] = static_cast<float>(x[size_t(k)]);
        }
    };
    CMemBlock* pOld = m_block.Get();
    if (tables > 0 && pOld && pOld->m_nSize / (4 * tables) == static_cast<size_t>(d)) {
        // The same shape: overwritten in place and no dependent is told; the copy is made under the
        // mutex that running code holds, so no sample reads a half-written table.
        std::vector<float> fresh(bytes / 4);
        fill(reinterpret_cast<BYTE*>(fresh.data()));
        {
            CEngineLock lock(g_engineMutex);
            std::memcpy(pOld->m_pData, fresh.data(), bytes);
        }
        m_block.Replace(m_block.GetBuffer(), pOld, fire);
        return;
    }
    m_block.ReplaceWithNew(bytes, 1, fill, fire);
}

void CInstCreateWaveTable::Init()
{
    CInst::Init();
    Build(NewTriggerId());
}

void CInstCreateWaveTable::L2R_TriggerId(DWORD id, int index)
{
    if (index == 3)
        Build(id);
}

CMemBlock* CInstCreateWaveTable::R2L_GetMem(DWORD id, int index)
{
    (void)id, (void)index;
    return m_block.Get();
}

// ---- mip-maps -------------------------------------------------------------------------------------

namespace {

// The level count and the filter follow these rates, not the engine's.
constexpr float kNyquist = 22050.0f;
constexpr float kRate = 44100.0f;
constexpr int kMaxStages = 5;

// Runs the samples through the stages as one signal, each stage two one-pole low-pass sections.
void LowPass(float* p, size_t n, int stages, double a)
{
    double u[kMaxStages] = {}, v[kMaxStages] = {};
    for (size_t k = 0; k < n; ++k) {
        double x = p[k];
        for (int s = 0; s < stages; ++s) {
            u[s] += (x - u[s]) * a;
            x = u[s];
            v[s] += (x - v[s]) * a;
            x = v[s];
        }
        p[k] = static_cast<float>(x);
    }
}

// Clears bins lo to n - lo of the wave's spectrum (the band and its mirror image, so the real
// result holds no part of a removed harmonic) over a transform of n, the wave padded with zeros.
void ClearBand(float* pWave, int w, int n, int lo, std::vector<double>& re, std::vector<double>& im)
{
    std::fill(re.begin(), re.end(), 0.0);
    std::fill(im.begin(), im.end(), 0.0);
    std::copy(pWave, pWave + w, re.begin());
    ComputeFFT(1, n, re.data(), im.data());
    for (int k = lo; k <= n - lo; ++k)
        re[size_t(k)] = im[size_t(k)] = 0.0;
    ComputeFFT(-1, n, re.data(), im.data());
    for (int k = 0; k < w; ++k)
        pWave[k] = static_cast<float>(re[size_t(k)]);
}

} // namespace

CInstMemToMipmap::CInstMemToMipmap(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    AddToAttachList();
    AddToSoundList();
}

CInstMemToMipmap::~CInstMemToMipmap() { CInstMemToMipmap::Detach(nullptr); }

CString CInstMemToMipmap::GetName() { return LoadResString(25533); }
CString CInstMemToMipmap::GetDescription() { return LoadResString(25532); }

int CInstMemToMipmap::LevelCount(int w, float p)
{
    if (w < 1)
        return 0;
    p = std::min(p, kMaxLevelsPerOctave);
    const float levels = std::log(kNyquist / (kRate / static_cast<float>(w))) / std::log(2.0f) * p;
    // Below 1, and NaN, give none.
    if (!(levels >= 1.0f))
        return 0;
    return static_cast<int>(std::trunc(levels));
}

void CInstMemToMipmap::Drop(std::vector<CMemBlock*>& levels, std::unique_ptr<float[]>& pMemory)
{
    if (levels.empty() && !pMemory)
        return;
    CEngineLock lock(g_engineMutex);
    for (CMemBlock* p : levels)
        delete p;
    levels.clear();
    pMemory.reset();
}

void CInstMemToMipmap::Unwatch()
{
    if (m_pSource)
        m_pSource->RemoveDependent(this);
    m_pSource = nullptr;
}

void CInstMemToMipmap::Rebuild(DWORD id)
{
    Drop(m_previous, m_pPreviousMemory);
    m_previous.swap(m_levels);
    m_pPreviousMemory = std::move(m_pMemory);
    Unwatch();
    m_pSource = PullMem(this, 0, id);
    if (!m_pSource)
        return;
    const int w = PullInt(this, 1, id);
    const float cutOff = PullFloat(this, 2, id);
    const int stages = std::clamp(PullInt(this, 4, id), 0, kMaxStages);
    const bool bFft = PullBoolean(this, 5, id);
    const float p = std::min(PullFloat(this, 3, id), kMaxLevelsPerOctave);
    m_pSource->AddDependent(this);
    if (w < 1 || !m_pSource->m_pData)
        return;
    const size_t waveLength = static_cast<size_t>(w);
    const size_t waves = m_pSource->m_nSize / (4 * waveLength);
    const int levels = LevelCount(w, p);
    if (levels < 1 || waves == 0)
        return;
    const size_t levelLength = waves * waveLength;
    if (static_cast<size_t>(levels) > SIZE_MAX / sizeof(float) / levelLength)
        return;
    // Without the memory there are no levels.
    m_pMemory.reset(new (std::nothrow) float[static_cast<size_t>(levels) * levelLength]);
    if (!m_pMemory)
        return;
    int n = 1;
    while (n < w)
        n <<= 1;
    std::vector<double> re, im;
    if (bFft) {
        re.resize(size_t(n));
        im.resize(size_t(n));
    }
    const float* pSource = static_cast<const float*>(m_pSource->m_pData);
    m_levels.reserve(static_cast<size_t>(levels) * waves);
    for (int j = 0; j < levels; ++j) {
        float* pLevel = m_pMemory.get() + static_cast<size_t>(j) * levelLength;
        std::memcpy(pLevel, pSource, levelLength * sizeof(float));
        const float octaves = static_cast<float>(j) * (1.0f / p);
        if (!bFft && stages > 0) {
            const float levelCutOff = cutOff / std::pow(2.0f, octaves);
            const double a = 1.0 - std::exp(-6.28318 * static_cast<double>(levelCutOff) / 44100.0);
            LowPass(pLevel, levelLength, stages, a);
        }
        const int hi = static_cast<int>(std::trunc((1.0f - 1.0f / std::pow(2.0f, octaves + 1.0f)) * float(w))) - 1;
        const int lo = (w - hi + 1) / 2;
        for (size_t i = 0; i < waves; ++i) {
            float* pWave = pLevel + i * waveLength;
            m_levels.push_back(new CMemBlock(pWave, static_cast<UINT>(4 * waveLength), 0));
            if (bFft && lo < hi)
                ClearBand(pWave, w, n, lo, re, im);
        }
    }
}

void CInstMemToMipmap::RebuildAndFire(DWORD id)
{
    Rebuild(id);
    Fire(this, 0, id);
    Drop(m_previous, m_pPreviousMemory);
}

void CInstMemToMipmap::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    RebuildAndFire(id);
}

void CInstMemToMipmap::OnInputLinkChanged(int inputIndex)
{
    CInst::OnInputLinkChanged(inputIndex);
    CConnectorIn* pIn = GetInput(0);
    if (inputIndex == 0 && pIn && pIn->GetLinkCount() == 0)
        RebuildAndFire(NewTriggerId());
}

void CInstMemToMipmap::Init()
{
    CInst::Init();
    RebuildAndFire(NewTriggerId());
}

void CInstMemToMipmap::Attach(CInst* pArg)
{
    (void)pArg;
    RebuildAndFire(NewTriggerId());
}

void CInstMemToMipmap::Detach(CInst* pArg)
{
    (void)pArg;
    Unwatch();
    Drop(m_previous, m_pPreviousMemory);
    Drop(m_levels, m_pMemory);
}

void CInstMemToMipmap::OnMemBlockDeleted(CMemBlock* pBlock)
{
    if (pBlock != m_pSource)
        return;
    m_pSource = nullptr;
    Drop(m_levels, m_pMemory);
}

std::vector<CMemBlock*>* CInstMemToMipmap::R2L_GetMemArray(DWORD id, int index)
{
    (void)id, (void)index;
    return m_levels.empty() ? nullptr : &m_levels;
}

int CInstMemToMipmap::R2L_GetInt(DWORD id, int index)
{
    (void)id, (void)index;
    return 0;
}

CString CInstMemToMipmap::R2L_GetString(DWORD id, int index)
{
    (void)id, (void)index;
    CString s, line;
    s.Format("n waves=%d\r\n", static_cast<int>(m_levels.size()));
    s += "index\tsize in bytes\r\n";
    for (size_t i = 0; i < m_levels.size(); ++i) {
        line.Format("%d\t\t%d\t\r\n", static_cast<int>(i), static_cast<int>(m_levels[i]->m_nSize));
        s += line;
    }
    return s;
}
