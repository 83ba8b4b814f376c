#pragma once
// CInstVoiceFilterLayer (type id 488) passes every voice notice of input 0 on to output 0 with the
// layer value set from tables of note and velocity ranges (inputs 1 to 5). Voices are tagged, never
// dropped. Caller's thread; no lock of its own.

#include <vector>

#include "core/Inst.h"

class CInstVoiceFilterLayer : public CInst {
public:
    CInstVoiceFilterLayer(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    void Init() override;
    // Inputs 1 to 5 copy their array into the matching table.
    void L2R_TriggerId(DWORD id, int index) override;
    void L2R_VoiceNew(DWORD id, int voiceId, int note, int velocity, float layer, CVoiceContext* pContext,
                      int index) override;
    void L2R_VoiceAttack(DWORD id, int voiceId, int note, int velocity, float layer, int index) override;
    void L2R_VoiceUpdate(DWORD id, int voiceId, int note, int velocity, float layer, int index) override;
    void L2R_VoiceRelease(DWORD id, int voiceId, int note, int velocity, float layer, int index) override;

    // The layer value for the low bytes of note and velocity: the first matching layer's value (its
    // index without one), -1 when none matches.
    int ChooseLayer(int note, int velocity) const;

    std::vector<int> m_noteLow;
    std::vector<int> m_noteHigh;
    std::vector<int> m_velocityLow;
    std::vector<int> m_velocityHigh;
    std::vector<int> m_layerValues;
    int m_layerCount = 0;
};
