#pragma once
// The stream oscillators: band-limited sawtooth and triangle (table rows chosen by the frequency,
// read with interpolation) and a sine, each as a float class and a Double twin. Inputs: frequency
// (1.0 is half the sample rate), phase offset in cycles, sync (a lane restarts its phase where its
// mask turns true); one output. The phase ramp and the previous sync mask are per-lane template
// variables, so an instance has no cells of its own.
//
// Constructed on the main thread; their code runs on the audio thread.

#include "components/stream/StreamFrame.h"

// 27 (72, 157 and 196 are built as 27).
class CInstStreamOscSaw : public CInstStreamFrame {
public:
    CInstStreamOscSaw(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 1149.
class CInstStreamOscSawDouble : public CInstStreamFrame {
public:
    CInstStreamOscSawDouble(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 165.
class CInstStreamOscTriangle : public CInstStreamFrame {
public:
    CInstStreamOscTriangle(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 1150.
class CInstStreamOscTriangleDouble : public CInstStreamFrame {
public:
    CInstStreamOscTriangleDouble(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 33.
class CInstStreamOscSine : public CInstStreamFrame {
public:
    CInstStreamOscSine(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 1148.
class CInstStreamOscSineDouble : public CInstStreamFrame {
public:
    CInstStreamOscSineDouble(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// The assembler texts, for listings and tests.
CString GetOscSawTemplate();
CString GetOscTriangleTemplate();
CString GetOscSawDoubleTemplate();
CString GetOscTriangleDoubleTemplate();
CString GetOscSineTemplate();
CString GetOscSineDoubleTemplate();
