#pragma once
// Small stream components whose whole behaviour is their text: a 0-to-1 phase ramp with a sync
// input, rounding in four modes (the type id picks the mode), a lane-wise selection between two
// streams by a boolean stream, and sine and tangent of a phase in cycles read from the 65,536-entry
// tables without interpolation.
//
// Rounding goes through 32-bit integers where that is exact; lanes already whole (magnitude at
// least 2^23 for floats, 2^52 for doubles) and NaN pass unchanged, and double lanes between 2^30
// and 2^52 are rounded without the integer detour.
//
// Constructed on the main thread; their code runs on the audio thread.

#include "components/stream/StreamFrame.h"

enum class ERoundMode { Floor, Ceil, Nearest, Trunc };

// 32: Stream frequency (1 is half the sample rate), StreamBoolean sync.
class CInstStreamRamp : public CInstStreamFrame {
public:
    CInstStreamRamp(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 1106 floor, 1108 ceil, 1121 nearest, 1122 trunc (any other id: nearest).
class CInstStreamRound : public CInstStreamFrame {
public:
    CInstStreamRound(WORD typeId, CInstCustom* pParent, const float* pPosition);
    static ERoundMode GetMode(WORD typeId);
    // "CInstStreamRound" with ":floor", ":ceil", ":nearest" or ":trunc".
    static CString GetCacheKey(WORD typeId);
    static CString GetTemplate(ERoundMode mode);
};

// 1105 floor, 1107 ceil, 523 nearest, 1120 trunc (any other id: nearest).
class CInstStreamRoundDouble : public CInstStreamFrame {
public:
    CInstStreamRoundDouble(WORD typeId, CInstCustom* pParent, const float* pPosition);
    static ERoundMode GetMode(WORD typeId);
    static CString GetCacheKey(WORD typeId);
    static CString GetTemplate(ERoundMode mode);
};

// 1139: input 1 where the boolean lane is not 0.0, else input 0.
class CInstStreamSelect : public CInstStreamFrame {
public:
    CInstStreamSelect(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 1140.
class CInstStreamSelectDouble : public CInstStreamFrame {
public:
    CInstStreamSelectDouble(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 42.
class CInstStreamSin1 : public CInstStreamFrame {
public:
    CInstStreamSin1(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 1145.
class CInstStreamSin1Double : public CInstStreamFrame {
public:
    CInstStreamSin1Double(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 44: the sine entry over the cosine entry.
class CInstStreamTan1 : public CInstStreamFrame {
public:
    CInstStreamTan1(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 1147.
class CInstStreamTan1Double : public CInstStreamFrame {
public:
    CInstStreamTan1Double(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

CString GetRampTemplate();
CString GetSelectTemplate();
CString GetSelectDoubleTemplate();
CString GetSin1Template();
CString GetSin1DoubleTemplate();
CString GetTan1Template();
CString GetTan1DoubleTemplate();
