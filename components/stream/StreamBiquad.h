#pragma once
// The biquad: a second-order recursive filter (inputs signal, b0, b1, b2, a1, a2; the two delayed
// intermediate values per lane are template variables), and the companion that turns a cutoff
// (1.0 is half the sample rate, held to 0.01 .. 0.997) and a resonance Q into the low-pass
// coefficients for it, every 4th sample. Each as a float class and a Double twin. Q is raised to a
// tiny floor (which also stands in for a NaN) before k/Q, so that a Q of 0 or below gives finite
// coefficients rather than a NaN that the filter would keep in its state for ever.
//
// Constructed on the main thread; their code runs on the audio thread.

#include "components/stream/StreamFrame.h"

// 40.
class CInstStreamBiquad : public CInstStreamFrame {
public:
    CInstStreamBiquad(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 1157.
class CInstStreamBiquadDouble : public CInstStreamFrame {
public:
    CInstStreamBiquadDouble(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 41: outputs b0, b1, b2, a1, a2 in the order of the filter's inputs 1 to 5.
class CInstStreamBiquadCoefs : public CInstStreamFrame {
public:
    CInstStreamBiquadCoefs(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 1158.
class CInstStreamBiquadCoefsDouble : public CInstStreamFrame {
public:
    CInstStreamBiquadCoefsDouble(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// The assembler texts, for listings and tests.
CString GetBiquadTemplate();
CString GetBiquadDoubleTemplate();
CString GetBiquadCoefsTemplate();
CString GetBiquadCoefsDoubleTemplate();
