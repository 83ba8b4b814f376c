#pragma once
// Mono to poly (1167): a mono stream of the main process made available in every voice. The mono
// module, compiled into the main code as an end point, copies lane 0 of input 0 into all four lanes
// of a cell; the poly module, compiled into the voices' code through output 0, copies the cell into
// each voice's output. Voices read the value the main code wrote most recently; before it first
// ran, 1, 2, 3, 4. Without an engine there are no modules: output 0 still takes 32 bytes of voice
// data and no code is written.
//
// Threads: constructed on the main thread (the modules are taken under the global engine mutex);
// the passes run under that mutex; the code runs on the audio thread.

#include "core/Inst.h"
#include "core/Listeners.h"

class CCodeModule;

class CInstStreamMonoToPoly : public CInst, public IStreamEndPoint {
public:
    CInstStreamMonoToPoly(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstStreamMonoToPoly() override;

    CString GetName() override;
    CString GetDescription() override;
    void Attach(CInst* pArg) override;
    void Detach(CInst* pArg) override;
    void L2R_ReLink(DWORD id, int index) override;
    bool L2R_StreamIsActive(DWORD id, int index) override;
    // The search passes through once per id, whichever side it comes from.
    void L2R_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints, int index) override;
    void R2L_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints, int index) override;

    // The voices' side.
    void R2L_AllocateOffsets(DWORD id, int& offset, int index) override;
    void R2L_Compile(DWORD id, int section, CCodeSink& sink, int index) override;
    void R2L_InitSound(DWORD id, CPolyCodeSet* pCodeSet, int index) override;
    int R2L_GetOffset(DWORD id, int index) override;
    void L2R_OffsetChange(DWORD id, CInst* pOrigin, int index) override;

    // The main code's side.
    void AllocateOffsets(DWORD id, int& offset) override;
    void Compile(DWORD id, int section, CCodeSink& sink) override;
    void InitData(DWORD id, CMonoSoundProcess* pProcess) override;

    const float* GetCell() const { return m_pCell; }
    CCodeModule* GetMonoModule() const { return m_pMono; }
    CCodeModule* GetPolyModule() const { return m_pPoly; }

private:
    void PlaceInput(DWORD id);

    float* m_pCell;
    CCodeModule* m_pMono = nullptr;
    CCodeModule* m_pPoly = nullptr;
    int m_outOffset = 0;
    int m_searchId = -1;
    int m_allocateId = -1;
    int m_initSoundId = -1;
    int m_offsetChangeId = -1;
    int m_compileIds[4] = {-1, -1, -1, -1};
    int m_endAllocateId = -1;
    int m_endCompileIds[4] = {-1, -1, -1, -1};
    int m_endInitDataId = -1;
};
