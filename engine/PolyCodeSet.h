#pragma once
// What the compile passes of a poly section register for its voices: the variables whose starting
// values every new voice gets, the value outputs written at their poly offsets at voice start, and
// the envelopes met on the way.
//
// Threads: filled and read under the global engine mutex (main thread while compiling; the thread
// that starts a voice reads it).

#include <vector>

#include "core/StreamForwarding.h"
#include "platform/win32/Types.h"

class CCodeModule;
class CConnectorOut;
class CInst;
class CPolyVoicePool;
class CVar;

class CPolyCodeSet {
public:
    CPolyCodeSet() = default;
    CPolyCodeSet(const CPolyCodeSet&) = delete;
    CPolyCodeSet& operator=(const CPolyCodeSet&) = delete;

    // Forgets every registration and starts a round with the pass id.
    void Reset(DWORD passId);
    DWORD GetPassId() const { return m_passId; }
    void SetPassId(DWORD passId) { m_passId = passId; }

    // Each registration is kept once.
    void AddCodePart(CVar* pVar);
    void RegisterValueOutput(CConnectorOut* pOut);
    // Only while the envelope flag is set. The code set keeps the envelope's active-lane offset in
    // the voice block, never the envelope itself, so an envelope may go before the next rebuild.
    bool AddEnvelope(const CInst* pEnvelope, int nActiveOffset);
    // A module that goes away takes its variables out of the set.
    void RemoveCodeModule(CCodeModule* pModule);
    // An output that goes away is no longer written at voice start.
    void RemoveValueOutput(CConnectorOut* pOut);

    // Starting values of every code part that lies inside the block, then each value output's value
    // in four lanes at its poly offset.
    void InitVoiceData(DWORD passId, BYTE* pBlock, int nBlockSize) const;
    // The same for one lane only, so the other voices of the process keep their state.
    void InitVoiceLane(DWORD passId, BYTE* pBlock, int nBlockSize, int lane) const;
    // Copies one lane of every code part from one block to another (lane n of element j lies at
    // element size x (4j + n)); memory references, which have no lanes, stay.
    void CopyVoiceLane(const BYTE* pFrom, BYTE* pTo, int nBlockSize, int lane) const;

    const std::vector<CVar*>& GetCodeParts() const { return m_codeParts; }
    const std::vector<CConnectorOut*>& GetValueOutputs() const { return m_valueOutputs; }
    const std::vector<int>& GetEnvelopeOffsets() const { return m_envelopeOffsets; }

    CPolyVoicePool* GetVoicePool() const { return m_pPool; }
    void SetVoicePool(CPolyVoicePool* pPool) { m_pPool = pPool; }

    // Envelopes met on the way register as voice envelopes.
    bool m_bEnvelopes = true;
    // The pass visits only what feeds one end point.
    bool m_bSelective = false;
    // The pass id the voices were last prepared for; -1 before.
    int m_preparedFor = -1;

private:
    void InitLanes(DWORD passId, BYTE* pBlock, int nBlockSize, int onlyLane) const;

    DWORD m_passId = 0;
    std::vector<CVar*> m_codeParts;
    std::vector<CConnectorOut*> m_valueOutputs;
    std::vector<const CInst*> m_envelopes;
    std::vector<int> m_envelopeOffsets;
    CPolyVoicePool* m_pPool = nullptr;
};
