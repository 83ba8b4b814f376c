#pragma once
// Stream components that copy one value kept outside the per-sample code into every lane each
// sample: the host's bar start, playing state, song position, tempo and time signature (bound
// straight to the float or double copy in the process-wide host time store) and the engine's play
// position in samples. The play position is a float field of the main sound process's data block,
// which the engine replaces on rebuilds; a position cell shared by all instances of a class in one
// engine points at that field (or at a zero float), and the instances listen for new main processes.
//
// Constructed, attached and detached on the main thread; their code runs on the audio thread.

#include "components/stream/StreamFrame.h"
#include "core/Listeners.h"

class CEngineCells;

// The classes that bind host store items; none owns a cell.
class CInstStreamHostValue : public CInstStreamFrame {
public:
    struct SBinding {
        const char* pszName;
        int item;
    };
    struct SClass {
        UINT nameId;
        UINT descriptionId;
        const char* pszKey;
        TemplateFn pfnTemplate;
        bool bDouble;
        SBinding bindings[2];
    };

protected:
    CInstStreamHostValue(WORD typeId, CInstCustom* pParent, const float* pPosition, const SClass& cls);
};

// 468.
class CInstStreamBarStartPos : public CInstStreamHostValue {
public:
    CInstStreamBarStartPos(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 1154.
class CInstStreamBarStartPosDouble : public CInstStreamHostValue {
public:
    CInstStreamBarStartPosDouble(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 1142: all bits set in every lane while the host plays.
class CInstStreamIsPlaying : public CInstStreamHostValue {
public:
    CInstStreamIsPlaying(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 467: song position in quarter notes.
class CInstStreamPPQPos : public CInstStreamHostValue {
public:
    CInstStreamPPQPos(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 1153.
class CInstStreamPPQPosDouble : public CInstStreamHostValue {
public:
    CInstStreamPPQPosDouble(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 470: beats per minute.
class CInstStreamTempo : public CInstStreamHostValue {
public:
    CInstStreamTempo(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 1156.
class CInstStreamTempoDouble : public CInstStreamHostValue {
public:
    CInstStreamTempoDouble(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 469: numerator on output 0, denominator on output 1.
class CInstStreamTimeSignature : public CInstStreamHostValue {
public:
    CInstStreamTimeSignature(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 1155.
class CInstStreamTimeSignatureDouble : public CInstStreamHostValue {
public:
    CInstStreamTimeSignatureDouble(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// The play position classes: the code reads the float the position cell points at.
class CInstStreamSamplePosBase : public CInstStreamFrame, public IMainSoundProcessListener {
public:
    ~CInstStreamSamplePosBase() override;

    void Attach(CInst* pArg) override;
    // Points the cell at the zero float for every instance of the class in this engine.
    void Detach(CInst* pArg) override;
    // Under the global engine mutex.
    void OnMainSoundProcessCreated() override;

    // What the cell points at now.
    const float* GetPositionSource() const { return *m_pCell; }

    // The classes' cells and zero floats.
    struct SClassCells;

protected:
    CInstStreamSamplePosBase(WORD typeId, CInstCustom* pParent, const float* pPosition, UINT nameId,
                             UINT descriptionId, const char* pszKey, TemplateFn pfnTemplate, SClassCells& cells);

private:
    void PointCell();
    void PointCellAtZero();

    SClassCells& m_cells;
    const float** m_pCell;
};

// 180.
class CInstStreamSamplePos : public CInstStreamSamplePosBase {
public:
    CInstStreamSamplePos(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 1152: the same float position, as doubles.
class CInstStreamSamplePosDouble : public CInstStreamSamplePosBase {
public:
    CInstStreamSamplePosDouble(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// The assembler texts, for listings and tests.
CString GetHostValueTemplate();
CString GetHostValueDoubleTemplate();
CString GetTimeSignatureTemplate();
CString GetTimeSignatureDoubleTemplate();
CString GetSamplePosTemplate();
CString GetSamplePosDoubleTemplate();
