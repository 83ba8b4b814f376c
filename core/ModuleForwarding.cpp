// The module's side of its boundary: calls arriving at outer input n go to inner CInstAllIn n and
// over its output's links, requests arriving at outer output n go to inner CInstAllOut n and over
// its input's links; and the types of each outer connector and its inner partner are kept in step.

#include <algorithm>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/ModuleForwarders_p.h"
#include "core/ModuleIO.h"
#include "core/ModuleRecord.h"

namespace {

// The inner output connector serving outer input n, or null for an invalid index.
CConnectorOut* InnerOutput(const CInstCustom* pModule, int n)
{
    CInstAllIn* pInner = pModule->GetAllIn(n);
    return pInner ? pInner->GetOutput(0) : nullptr;
}

CConnectorIn* InnerInput(const CInstCustom* pModule, int n)
{
    CInstAllOut* pInner = pModule->GetAllOut(n);
    return pInner ? pInner->GetInput(0) : nullptr;
}

bool HasLinks(const CConnectorBase* pConnector)
{
    return pConnector->GetLinkCount() > 0;
}

} // namespace

// ---- pairing ---------------------------------------------------------------------------------------------

CConnectorIn* CInstCustom::GetOuterInput(CInstAllIn* pInner)
{
    auto it = std::find(m_allIns.begin(), m_allIns.end(), pInner);
    return it == m_allIns.end() ? nullptr : GetInput(static_cast<int>(it - m_allIns.begin()));
}

CConnectorOut* CInstCustom::GetOuterOutput(CInstAllOut* pInner)
{
    auto it = std::find(m_allOuts.begin(), m_allOuts.end(), pInner);
    return it == m_allOuts.end() ? nullptr : GetOutput(static_cast<int>(it - m_allOuts.begin()));
}

// ---- typing ----------------------------------------------------------------------------------------------

void CInstCustom::UpdateInputTypes()
{
    for (int n = 0; n < static_cast<int>(m_allIns.size()); ++n) {
        CInstAllIn* pInner = m_allIns[static_cast<size_t>(n)];
        CConnectorOut* pInnerOut = pInner ? pInner->GetOutput(0) : nullptr;
        CConnectorIn* pOuter = GetInput(n);
        if (!pInnerOut || !pOuter)
            continue;
        int type = pInnerOut->GetType();
        if (pInner->IsOutputTemplate(0)) {
            if (type == kConnectorTemplate) {
                if (!HasLinks(pInnerOut)) {
                    if (HasLinks(pOuter) && m_pSynth)
                        type = pOuter->GetLinkedType();
                } else if (!HasLinks(pOuter) && m_pSynth) {
                    type = GetOutputLinkedType(pInnerOut, NewTriggerId());
                }
            } else if (!HasLinks(pInnerOut) && !HasLinks(pOuter) && !IsTypesFromLoad()) {
                // Linked on neither side: the pair forgets what it adopted.
                type = kConnectorTemplate;
                pInner->SetTypeFlags(0);
            }
        } else if (pInner->IsFixedSoundType()) {
            pOuter->R2L_SetInOutType(NewTriggerId(), type);
        }
        if (type == kConnectorNone)
            type = kConnectorTemplate;
        pOuter->SetType(type);
        pInnerOut->SetType(type);
    }
}

void CInstCustom::UpdateOutputTypes()
{
    struct SStreamForm {
        bool (CInstAllOut::*pfnQuery)(int);
        int type;
    };
    static constexpr SStreamForm kStreamForms[] = {
        {&CInstAllOut::IsInputStream, kConnectorStream},
        {&CInstAllOut::IsInputStreamBoolean, kConnectorStreamBoolean},
        {&CInstAllOut::IsInputStreamDouble, kConnectorStreamDouble},
    };
    for (int n = 0; n < static_cast<int>(m_allOuts.size()); ++n) {
        CInstAllOut* pInner = m_allOuts[static_cast<size_t>(n)];
        CConnectorIn* pInnerIn = pInner ? pInner->GetInput(0) : nullptr;
        CConnectorOut* pOuter = GetOutput(n);
        if (!pInnerIn || !pOuter)
            continue;
        int type = pInnerIn->GetType();
        bool streamForm = false;
        for (const SStreamForm& form : kStreamForms) {
            if (!(pInner->*form.pfnQuery)(0))
                continue;
            pInnerIn->SetType(form.type);
            pOuter->L2R_ReLinkType(NewTriggerId());
            type = pInnerIn->GetType();
            if (!(HasLinks(pOuter) && type != form.type) && m_pSynth)
                pInnerIn->R2L_SetInOutType(NewTriggerId(), type);
            streamForm = true;
            break;
        }
        if (!streamForm && pInner->IsFixedSoundType())
            pInnerIn->R2L_SetInOutType(NewTriggerId(), type);
        if (pInner->IsInputTemplate(0)) {
            if (type == kConnectorTemplate) {
                if (!HasLinks(pInnerIn)) {
                    if (HasLinks(pOuter) && m_pSynth)
                        type = GetOutputLinkedType(pOuter, NewTriggerId());
                } else if (!HasLinks(pOuter) && m_pSynth) {
                    type = pInnerIn->GetLinkedType();
                }
            } else if (!HasLinks(pInnerIn) && !HasLinks(pOuter) && !IsTypesFromLoad()) {
                type = kConnectorTemplate;
                pInner->SetTypeFlags(0);
            }
        }
        if (type == kConnectorNone)
            type = kConnectorTemplate;
        pOuter->SetType(type);
        pInnerIn->SetType(type);
    }
}

void CInstCustom::OnInputLinkChanged(int inputIndex)
{
    CInstAllIn* pInner = GetAllIn(inputIndex);
    CConnectorOut* pInnerOut = InnerOutput(this, inputIndex);
    CConnectorIn* pOuter = GetInput(inputIndex);
    if (pInner && pInnerOut && pOuter && IsInputTemplate(inputIndex) && pInnerOut->GetType() == kConnectorTemplate) {
        const int type = pOuter->GetLinkedType();
        if (type != kConnectorTemplate && type != kConnectorNone) {
            pInnerOut->SetType(type);
            // Still adaptable: only the stream kind is remembered.
            pInner->SetTypeFlags(static_cast<BYTE>(pInner->GetTypeFlags() | StreamFlagForType(type)));
        }
    }
    UpdateInputTypes();
}

void CInstCustom::OnOutputLinkChanged(int outputIndex)
{
    CInstAllOut* pInner = GetAllOut(outputIndex);
    CConnectorIn* pInnerIn = InnerInput(this, outputIndex);
    CConnectorOut* pOuter = GetOutput(outputIndex);
    if (pInner && pInnerIn && pOuter) {
        if (IsOutputStream(outputIndex)) {
            pInner->SetInputType(0, kConnectorStream, false);
        } else if (pOuter->GetType() == kConnectorStreamBoolean) {
            pInner->SetInputType(0, kConnectorStreamBoolean, false);
        } else if (pOuter->GetType() == kConnectorStreamDouble) {
            pInner->SetInputType(0, kConnectorStreamDouble, false);
        } else if (IsOutputTemplate(outputIndex) && pInnerIn->GetType() == kConnectorTemplate) {
            const int type = GetOutputLinkedType(pOuter, NewTriggerId());
            if (type != kConnectorTemplate && type != kConnectorNone) {
                pInnerIn->SetType(type);
                pInner->SetTypeFlags(static_cast<BYTE>(pInner->GetTypeFlags() | StreamFlagForType(type)));
            }
        }
    }
    UpdateOutputTypes();
}

void CInstCustom::SetInputType(int index, int connectorType)
{
    if (CInstAllIn* pInner = GetAllIn(index); pInner && pInner->GetOutput(0))
        pInner->SetOutputType(0, connectorType);
    else
        CInst::SetInputType(index, connectorType);
}

void CInstCustom::SetOutputType(int index, int connectorType)
{
    if (CInstAllOut* pInner = GetAllOut(index); pInner && pInner->GetInput(0))
        pInner->SetInputType(0, connectorType);
    else
        CInst::SetOutputType(index, connectorType);
}

bool CInstCustom::IsInputTemplate(int index)
{
    CInstAllIn* pInner = GetAllIn(index);
    return pInner && pInner->GetOutput(0) && pInner->IsOutputTemplate(0);
}

bool CInstCustom::IsOutputTemplate(int index)
{
    CInstAllOut* pInner = GetAllOut(index);
    return pInner && pInner->GetInput(0) && pInner->IsInputTemplate(0);
}

bool CInstCustom::IsInputStream(int index)
{
    CInstAllIn* pInner = GetAllIn(index);
    return pInner && pInner->GetOutput(0) && pInner->IsOutputStream(0);
}

bool CInstCustom::IsOutputStream(int index)
{
    CInstAllOut* pInner = GetAllOut(index);
    return pInner && pInner->GetInput(0) && pInner->IsInputStream(0);
}

std::vector<int> CInstCustom::GetInputTypes(int index)
{
    CInstAllIn* pInner = GetAllIn(index);
    return pInner && pInner->GetOutput(0) ? pInner->GetOutputTypes(0) : std::vector<int>();
}

std::vector<int> CInstCustom::GetOutputTypes(int index)
{
    CInstAllOut* pInner = GetAllOut(index);
    return pInner && pInner->GetInput(0) ? pInner->GetInputTypes(0) : std::vector<int>();
}

// The process belongs to the module's inputs when one of its inner inputs serves it.
bool CInstCustom::HasInputMonoProcess(CMonoSoundProcess* pProcess)
{
    return std::any_of(m_allIns.begin(), m_allIns.end(),
                       [pProcess](CInstAllIn* pInner) { return pInner && pInner->HasOutputMonoProcess(pProcess); });
}

bool CInstCustom::HasOutputMonoProcess(CMonoSoundProcess* pProcess)
{
    return std::any_of(m_allOuts.begin(), m_allOuts.end(),
                       [pProcess](CInstAllOut* pInner) { return pInner && pInner->HasInputMonoProcess(pProcess); });
}

// ---- requests at outer output n: over the links of inner CInstAllOut n's input ---------------------------

#define QN_OUT_PASS(name, params, call)                         \
    void CInstCustom::name params                               \
    {                                                           \
        if (CConnectorIn* pInner = InnerInput(this, index))     \
            call;                                               \
    }

#define QN_OUT_ANSWER(type, name, params, empty, call)          \
    type CInstCustom::name params                               \
    {                                                           \
        CConnectorIn* pInner = InnerInput(this, index);         \
        if (!pInner)                                            \
            return empty;                                       \
        return call;                                            \
    }

QN_R2L_FORWARDERS(QN_OUT_PASS, QN_OUT_ANSWER, pInner)

// CInstAllIn answers this one without reporting an unassigned index.
QN_OUT_ANSWER(CInstModuleGui*, R2L_GetModuleGui, (DWORD id, int index), nullptr, pInner->R2L_GetModuleGui(id))

#undef QN_OUT_PASS
#undef QN_OUT_ANSWER

void CInstCustom::R2L_InitData(DWORD id, CMonoSoundProcess* pProcess, int index)
{
    CInstAllOut* pInnerInst = GetAllOut(index);
    CConnectorIn* pInner = InnerInput(this, index);
    if (!pInner)
        return;
    // Kept even when nothing inside is linked: the engine asks the component for it later.
    pInnerInst->SetMonoSoundProcess(pProcess);
    PassInitData(pInner, id, pProcess);
}

void CInstCustom::R2L_SetInOutType(DWORD id, int connectorType, int index)
{
    CInstAllOut* pInner = GetAllOut(index);
    if (pInner && pInner->GetInput(0))
        pInner->R2L_SetInOutType(id, connectorType, index);
}

// ---- notices at outer input n: over the links of inner CInstAllIn n's output ----------------------------

#define QN_IN_PASS(name, params, call)                          \
    void CInstCustom::name params                               \
    {                                                           \
        if (CConnectorOut* pInner = InnerOutput(this, index))   \
            call;                                               \
    }

#define QN_IN_ANSWER(type, name, params, empty, call)           \
    type CInstCustom::name params                               \
    {                                                           \
        CConnectorOut* pInner = InnerOutput(this, index);       \
        if (!pInner)                                            \
            return empty;                                       \
        return call;                                            \
    }

QN_L2R_FORWARDERS(QN_IN_PASS, QN_IN_ANSWER, pInner)

// CInstAllOut has no counterpart for the first two and keeps the answer of the third.
QN_IN_ANSWER(int, L2R_GetInputType, (DWORD id, int index), 0, pInner->L2R_GetInputType(id))
QN_IN_PASS(L2R_Spare, (DWORD id, int index), pInner->L2R_Spare(id))
QN_IN_ANSWER(bool, L2R_StreamIsActive, (DWORD id, int index), false, pInner->L2R_StreamIsActive(id))

#undef QN_IN_PASS
#undef QN_IN_ANSWER

void CInstCustom::L2R_ReLinkType(DWORD id, int index)
{
    CInstAllIn* pInnerInst = GetAllIn(index);
    CConnectorOut* pInner = InnerOutput(this, index);
    CConnectorIn* pOuter = GetInput(index);
    if (!pInner || !pOuter)
        return;
    if (pInnerInst->IsFixedSoundType()) {
        // A fixed sound type inside sends the wave back to the producers outside, once per wave.
        if (static_cast<int>(id) == m_lastWaveId)
            return;
        m_lastWaveId = static_cast<int>(id);
        pOuter->R2L_SetInOutType(NewTriggerId(), pOuter->GetType());
        return;
    }
    pInner->L2R_ReLinkType(id);
}
