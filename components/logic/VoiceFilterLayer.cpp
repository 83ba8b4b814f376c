#include "components/logic/VoiceFilterLayer.h"

#include <algorithm>

#include "core/Connector.h"
#include "platform/win32/Resources.h"

namespace {

// A bound whose table is too short does not limit.
bool Within(const std::vector<int>& lows, const std::vector<int>& highs, size_t i, int value)
{
    return (i >= lows.size() || value >= lows[i]) && (i >= highs.size() || value <= highs[i]);
}

} // namespace

CInstVoiceFilterLayer::CInstVoiceFilterLayer(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    AddToSoundList();
}

CString CInstVoiceFilterLayer::GetName() { return LoadResString(25996); }
CString CInstVoiceFilterLayer::GetDescription() { return LoadResString(25997); }

void CInstVoiceFilterLayer::Init()
{
    const DWORD id = NewTriggerId();
    for (int n = 1; n <= 5; ++n)
        L2R_TriggerId(id, n);
}

void CInstVoiceFilterLayer::L2R_TriggerId(DWORD id, int index)
{
    std::vector<int>* tables[] = {&m_noteLow, &m_noteHigh, &m_velocityLow, &m_velocityHigh, &m_layerValues};
    if (index < 1 || index > 5)
        return;
    std::vector<int>& table = *tables[index - 1];
    const std::vector<int>* pArray = index < GetInputCount() ? GetInput(index)->GetIntArray(id) : nullptr;
    if (pArray)
        table.assign(pArray->begin(), pArray->end());
    else
        table.clear();
    if (index <= 4) {
        const size_t longest = std::max({m_noteLow.size(), m_noteHigh.size(), m_velocityLow.size(),
                                         m_velocityHigh.size()});
        m_layerCount = static_cast<int>(std::min<size_t>(longest, 0x7FFFFFFF));
    }
}

int CInstVoiceFilterLayer::ChooseLayer(int note, int velocity) const
{
    const int n = note & 0xFF;
    const int v = velocity & 0xFF;
    for (size_t i = 0; i < static_cast<size_t>(m_layerCount); ++i) {
        if (Within(m_noteLow, m_noteHigh, i, n) && Within(m_velocityLow, m_velocityHigh, i, v))
            return i < m_layerValues.size() ? m_layerValues[i] : static_cast<int>(i);
    }
    return -1;
}

void CInstVoiceFilterLayer::L2R_VoiceNew(DWORD id, int voiceId, int note, int velocity, float layer,
                                         CVoiceContext* pContext, int index)
{
    (void)layer, (void)index;
    if (GetOutputCount() > 0)
        GetOutput(0)->L2R_VoiceNew(id, voiceId, note, velocity, static_cast<float>(ChooseLayer(note, velocity)),
                                   pContext);
}

void CInstVoiceFilterLayer::L2R_VoiceAttack(DWORD id, int voiceId, int note, int velocity, float layer, int index)
{
    (void)layer, (void)index;
    if (GetOutputCount() > 0)
        GetOutput(0)->L2R_VoiceAttack(id, voiceId, note, velocity, static_cast<float>(ChooseLayer(note, velocity)));
}

void CInstVoiceFilterLayer::L2R_VoiceUpdate(DWORD id, int voiceId, int note, int velocity, float layer, int index)
{
    (void)layer, (void)index;
    if (GetOutputCount() > 0)
        GetOutput(0)->L2R_VoiceUpdate(id, voiceId, note, velocity, static_cast<float>(ChooseLayer(note, velocity)));
}

void CInstVoiceFilterLayer::L2R_VoiceRelease(DWORD id, int voiceId, int note, int velocity, float layer,
                                             int index)
{
    (void)layer, (void)index;
    if (GetOutputCount() > 0)
        GetOutput(0)->L2R_VoiceRelease(id, voiceId, note, velocity,
                                       static_cast<float>(ChooseLayer(note, velocity)));
}
