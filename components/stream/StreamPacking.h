#pragma once
// Stream components that move values between stream shapes: four mono streams packed into the four
// lanes of one, one four-lane stream unpacked into four mono streams, float lanes widened to
// doubles and double lanes rounded to floats, and the read of a float array, copied into a table of
// 2,048 entries, at a stream index.
//
// Constructed on the main thread; their code runs on the audio thread. The array table is filled on
// the thread that delivers the trigger, without a lock.

#include "components/stream/StreamFrame.h"

// 205: lane k of the output is lane 0 of input k.
class CInstStreamPack : public CInstStreamFrame {
public:
    CInstStreamPack(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 1130.
class CInstStreamPackDouble : public CInstStreamFrame {
public:
    CInstStreamPackDouble(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 206: output k carries lane k in its lane 0, zeros elsewhere.
class CInstStreamUnpack : public CInstStreamFrame {
public:
    CInstStreamUnpack(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 1131: only doubles 0 and 1 of each output are written.
class CInstStreamUnpackDouble : public CInstStreamFrame {
public:
    CInstStreamUnpackDouble(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 520.
class CInstStreamToDouble : public CInstStreamFrame {
public:
    CInstStreamToDouble(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 521: each lane rounded to the nearest float.
class CInstStreamDoubleToStream : public CInstStreamFrame {
public:
    CInstStreamDoubleToStream(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 1129: FloatArray values, Stream index; lane k reads entry (index rounded to nearest) & 2047.
class CInstStreamFloatArrayRead : public CInstStreamFrame {
public:
    static constexpr int kTableSize = 2048;

    CInstStreamFloatArrayRead(WORD typeId, CInstCustom* pParent, const float* pPosition);

    void Init() override;
    // A trigger at any input copies the array in again.
    void L2R_TriggerId(DWORD id, int index) override;

    const float* GetTable() const { return m_pTable; }

private:
    void FillTable(DWORD triggerId);

    float* m_pTable;
};

CString GetPackTemplate();
CString GetPackDoubleTemplate();
CString GetUnpackTemplate();
CString GetUnpackDoubleTemplate();
CString GetToDoubleTemplate();
CString GetDoubleToStreamTemplate();
CString GetFloatArrayReadTemplate();
