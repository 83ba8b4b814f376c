#pragma once
// The stream envelope (481): inputs gate (StreamBoolean) and a Boolean, outputs the level (Stream)
// and whether it still sounds (StreamBoolean). In a poly section it registers with the code set as
// a voice envelope, so a released voice sounds until its active output is false in its lane.
// The level is 1 while the gate is on and 0 otherwise; active follows the gate.

#include "engine/StreamBase.h"

class CInstStreamEnvelope : public CInstStreamBase {
public:
    CInstStreamEnvelope(WORD typeId, CInstCustom* pParent, const float* pPosition);

    // Under the global engine mutex, from the voices component's InitSound rounds.
    void R2L_InitSound(DWORD id, CPolyCodeSet* pCodeSet, int index) override;

    // The code text for the connectors' variable names.
    CString GetCodeText() const;
};
