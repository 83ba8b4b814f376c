#pragma once
// Poly-to-mono end points: where a poly section turns back into a stream of the main sound process.
// The voices component finds them at their poly input (0) and has them place, compile and prepare
// the poly section in its voices; their own code runs in the main per-sample code, calls the voices'
// code once per voice process (only the first end point of a pass gets that code) and folds every
// process's "inPoly", masked by its lane mask, into output 0. Output 1 shows the voices' listing.
//
//   8, 1173     sum                         1113, 1175  maximum (silent lanes never count)
//   1112, 1174  minimum                     1165, 1176  sum on every 2^k-th sample, held between
//   1177        one voice process, chosen by input 1
// The first id of each pair folds the four lanes into one value in every lane (Mono); the second
// keeps the voice lanes apart (Mono4).
//
// Threads: constructed on the main thread; the passes and the voices component's calls come under
// the global engine mutex; the code runs on the audio thread under the same mutex.

#include "core/Inst.h"
#include "engine/VoicesComponents.h"

class CCodeModule;

class CInstStreamPolyToMonoBase : public CInst, public IPolyStreamEndPoint {
public:
    CInstStreamPolyToMonoBase(WORD typeId, CInstCustom* pParent, const float* pPosition, UINT nameId,
                              UINT descriptionId);
    ~CInstStreamPolyToMonoBase() override;

    CString GetName() override;
    CString GetDescription() override;
    void Init() override;
    // Leaves the voices component: it must not call an end point that left the schematic.
    void Detach(CInst* pArg) override;

    void R2L_AllocateOffsets(DWORD id, int& offset, int index) override;
    void R2L_Compile(DWORD id, int section, CCodeSink& sink, int index) override;
    void R2L_InitData(DWORD id, CMonoSoundProcess* pProcess, int index) override;
    int R2L_GetOffset(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    void L2R_ReLink(DWORD id, int index) override;
    void L2R_OffsetChange(DWORD id, CInst* pOrigin, int index) override;
    void L2R_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints, int index) override;

    bool IsSelfCompiled() override { return false; }
    int GetEndPointKind() override { return 0; }
    void AttachVoices(CInstVoicesToPoly* pVoices) override;
    void DetachVoices(CInstVoicesToPoly* pVoices) override;
    bool IsActive() override;
    void AllocateOffsets(DWORD id, int& nSize) override;
    void InitSound(DWORD id, CPolyCodeSet* pCodeSet) override;
    void Compile(DWORD id, int section, CCodeSink& sink) override;
    void ReLink(DWORD id) override;
    void OnCompiled(DWORD id) override;

    // Places the inputs other than the poly one; nothing here.
    virtual void PlaceExtraInputs(DWORD id);

    CCodeModule* GetCodeModule() const { return m_pCode; }
    CInstVoicesToPoly* GetVoices() const { return m_pVoices; }
    const SVoiceTable* GetBoundVoiceTable() const { return m_pVoiceTable; }
    // Whether the lanes are folded into one value (the Mono ids).
    bool FoldsLanes() const;

    // The assembler text of a type id's class and form; empty for other ids.
    static CString GetTemplate(WORD typeId);
    // Its cache key; empty for other ids.
    static CString GetCacheKey(WORD typeId);

protected:
    void RebindVoiceTable();
    void PlaceVariable(const char* pszName, int offset);

    CCodeModule* m_pCode = nullptr;

private:
    void BindAddress(const char* pszName, const void* p);

    UINT m_nameId;
    UINT m_descriptionId;
    // The table while no voices component is attached: its count is 0, so no pointer is read.
    SVoiceTable m_emptyVoiceTable{};
    SVoiceTable* m_pVoiceTable = &m_emptyVoiceTable;
    // The compiled code reads this cell: the voices' per-sample code for the end point that calls it.
    const BYTE* m_pVoiceCode = nullptr;
    CInstVoicesToPoly* m_pVoices = nullptr;
    int m_outOffset = 0;
    int m_compileId = -1;
    int m_allocateId = -1;
    int m_initDataId = -1;
    int m_offsetChangeId = -1;
};

// 8, 1173.
class CInstStreamPolyToMono : public CInstStreamPolyToMonoBase {
public:
    CInstStreamPolyToMono(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 1113, 1175.
class CInstStreamPolyToMonoMax : public CInstStreamPolyToMonoBase {
public:
    CInstStreamPolyToMonoMax(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 1112, 1174.
class CInstStreamPolyToMonoMin : public CInstStreamPolyToMonoBase {
public:
    CInstStreamPolyToMonoMin(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 1165, 1176. Input 1 (Int) is the hop length h: the sum is collected on the samples whose counter
// AND the mask is 0, with mask 0 for h < 1, 1 for h = 1 and 2, else the next power of two at or
// above h, minus 1, at most 4,095.
class CInstStreamPolyToMonoHop : public CInstStreamPolyToMonoBase {
public:
    CInstStreamPolyToMonoHop(WORD typeId, CInstCustom* pParent, const float* pPosition);
    // Input 1, with an engine: the mask, set under the global engine mutex.
    void L2R_TriggerId(DWORD id, int index) override;
    int GetHopMask() const { return m_hopMask; }
    static int HopMask(int hopLength);

private:
    alignas(16) int m_hopMask = 0;
};

// 1177. Input 1 (Mono) selects the voice process by its lane 0, rounded to the nearest integer
// (halves to even); one outside 0 .. n - 1, negative or not a number gives 0.
class CInstStreamPolyToMonoSelective : public CInstStreamPolyToMonoBase {
public:
    CInstStreamPolyToMonoSelective(WORD typeId, CInstCustom* pParent, const float* pPosition);
    void Init() override;
    void R2L_AllocateOffsets(DWORD id, int& offset, int index) override;
    void R2L_Compile(DWORD id, int section, CCodeSink& sink, int index) override;
    void R2L_InitData(DWORD id, CMonoSoundProcess* pProcess, int index) override;
    void PlaceExtraInputs(DWORD id) override;
};
