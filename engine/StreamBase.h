#pragma once
// The base of the stream components: one owned code module (a clone of a cached one or freshly
// assembled), its offsets in the data block, and the passes that place, copy and initialise its
// code. Each pass acts once per pass id (and section), inputs first.
//
// Threads: the passes run on the main thread under the global engine mutex.

#include <vector>

#include "core/Inst.h"
#include "platform/mfc/CString.h"

class CCodeModule;

class CInstStreamBase : public CInst {
public:
    CInstStreamBase(WORD typeId, CInstCustom* pParent, const float* pPosition, CSynth* pSynth = nullptr);
    ~CInstStreamBase() override;

    CCodeModule* GetCodeModule() const { return m_pCodeModule; }
    // Takes the module; the one held before is detached and deleted.
    void SetCodeModule(CCodeModule* pModule);

    // Activation: the parent hears of the change; leaving also detaches the code from every process.
    void Attach(CInst* pArg) override;
    void Detach(CInst* pArg) override;

    // "out" or "in" followed by digits only.
    virtual bool IsOutputVariable(const CString& name) const;
    virtual bool IsInputStreamVariable(const CString& name) const;

    void R2L_AllocateOffsets(DWORD id, int& offset, int index) override;
    void R2L_Compile(DWORD id, int section, CCodeSink& sink, int index) override;
    void R2L_InitData(DWORD id, CMonoSoundProcess* pProcess, int index) override;
    void R2L_InitSound(DWORD id, CPolyCodeSet* pCodeSet, int index) override;
    int R2L_GetOffset(DWORD id, int index) override;
    void L2R_ReLink(DWORD id, int index) override;
    void L2R_OffsetChange(DWORD id, CInst* pOrigin, int index) override;
    // The poly end-point search floods the stream graph: once per id, outputs then inputs (the
    // R2L_ form inputs first).
    void L2R_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints, int index) override;
    void R2L_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints, int index) override;
    // Whether anything downstream consumes the streams: true when an output answers true. Asked
    // once per id, so a feedback loop ends.
    bool L2R_StreamIsActive(DWORD id, int index) override;

    // Under the global engine mutex; false (nothing changed) without an engine or a cached module.
    bool UseCachedAsm(const CString& key);
    // Under the global engine mutex: the cached module of the key, assembled and cached on a miss,
    // replaces the component's own by a clone. Nothing without an engine.
    void CompileAsm(const CString& key, const CString& text);

    void AdaptInputType(int input, int incomingType, DWORD triggerId, int declaredType);
    void AdaptOutputType(int output, int incomingType, int declaredType);
    // The type a declared Stream, StreamBoolean or StreamDouble connector takes for an incoming type.
    static int AdaptedType(int incomingType, int declaredType);

    void SetCodeError();
    void ClearCodeError();
    bool HasCodeError() const { return m_codeError != 0; }

    const std::vector<int>& GetInputOffsets() const { return m_inputOffsets; }
    const std::vector<int>& GetOutputOffsets() const { return m_outputOffsets; }

protected:
    // The variable an input or output connector feeds: its label, else "in%d" / "out%d". Classes
    // whose fixed texts name their streams by position override both.
    virtual CString InputVariableName(int index) const;
    virtual CString OutputVariableName(int index) const;
    // The parent module hears that this component's stream code came or went.
    virtual void NotifyStreamCodeChanged() {}
    // Whether the variables that the code of a cached module only reads may sit once per class in
    // a data block, shared by every instance whose module came from the same cache key. Only for
    // classes whose own C++ code never writes a variable of the data block.
    virtual bool SharesReadOnlyVariables() const { return false; }
    // Whether only the module's code reads and writes its variables (the class's C++ code touches
    // none in the data block but to initialise them), so that the rewrites of a buffer may take
    // the unwritten ones as constants and drop stores to the others that no code reads.
    virtual bool KeepsVariablesToItself() const { return false; }

    CCodeModule* m_pCodeModule = nullptr;
    // The cache key the module was cloned under; empty for a module of the component's own.
    CString m_codeKey;
    std::vector<int> m_inputOffsets;
    std::vector<int> m_outputOffsets;
    int m_lastAllocId = -1;
    int m_lastReLinkId = -1;
    int m_lastCompileIds[4] = {-1, -1, -1, -1};
    int m_lastInitDataId = -1;
    int m_lastInitSoundId = -1;
    int m_lastOffsetChangeId = -1;
    int m_lastPolyEndPointsId = -1;
    int m_lastActiveId = -1;
    bool m_bStreamActive = false;
    BYTE m_codeError = 0;
};

// A new layout of a data block begins: the places of the read-only variables shared in the ones
// before are forgotten. Called where a layout starts its running offset, under the global mutex.
void BeginDataBlockLayout();

// Bytes a stream value of the connector type takes in a data block: 32 for the double streams,
// 16 for the others, 0 for any other type.
int GetStreamSlotSize(int connectorType);
