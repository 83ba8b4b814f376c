#include "components/stream/WaveTables.h"

#include <algorithm>
#include <cstring>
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
