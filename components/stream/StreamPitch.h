#pragma once
// Pitch to frequency: a stream of MIDI note numbers (fractions allowed) to a frequency stream (the
// frequency divided by half the sample rate). The float class splits 2^((n - 69) / 12) into a
// power-of-two exponent and a polynomial; the Double class sums a twelve-term series of the
// exponential around note 57. Both multiply by a base value of the sample rate held in a cell that
// all instances of the class in one engine share (880 / rate in four floats, 440 / rate in two
// doubles), rewritten whenever an instance is made, attached or hears of a rate change.
//
// Constructed, attached and destroyed on the main thread; the cell is rewritten without a lock.

#include "components/stream/StreamFrame.h"
#include "core/Listeners.h"

class CEngineCells;

class CInstStreamPitchToFreqBase : public CInstStreamFrame, public ISampleRateListener {
public:
    ~CInstStreamPitchToFreqBase() override;

    void Attach(CInst* pArg) override;
    void Detach(CInst* pArg) override;
    void OnSampleRateChanged() override;

    const void* GetBaseCell() const { return m_pCell; }

protected:
    CInstStreamPitchToFreqBase(WORD typeId, CInstCustom* pParent, const float* pPosition, UINT nameId,
                               UINT descriptionId, const char* pszKey, TemplateFn pfnTemplate, CEngineCells& cells,
                               bool bDouble);

private:
    void WriteBase();

    CEngineCells& m_cells;
    void* m_pCell;
    bool m_bDouble;
};

// 35.
class CInstStreamPitchToFreq : public CInstStreamPitchToFreqBase {
public:
    CInstStreamPitchToFreq(WORD typeId, CInstCustom* pParent, const float* pPosition);
    // The shared cell of the engine, null when no instance of the engine holds it.
    static const float* FindBaseCell(const CSynth* pSynth);
};

// 1151.
class CInstStreamPitchToFreqDouble : public CInstStreamPitchToFreqBase {
public:
    CInstStreamPitchToFreqDouble(WORD typeId, CInstCustom* pParent, const float* pPosition);
    static const double* FindBaseCell(const CSynth* pSynth);
};

CString GetPitchToFreqTemplate();
CString GetPitchToFreqDoubleTemplate();
