// The module's side of its boundary: calls arriving at outer input n go to inner CInstAllIn n and
// over its output's links, requests arriving at outer output n go to inner CInstAllOut n and over
// its input's links; and the types of each outer connector and its inner partner are kept in step.

#include <algorithm>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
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

QN_OUT_PASS(R2L_AllocateOffsets, (DWORD id, int& offset, int index), PassAllocateOffsets(pInner, id, offset))
QN_OUT_PASS(R2L_BusAllocateOffsets, (DWORD id, int& offset, int index), PassBusAllocateOffsets(pInner, id, offset))
QN_OUT_PASS(R2L_Compile, (DWORD id, int section, CCodeSink& sink, int index), PassCompile(pInner, id, section, sink))
QN_OUT_PASS(R2L_BusCompile, (const CString& channel, DWORD id, int section, CCodeSink& sink, int index),
            PassBusCompile(pInner, channel, id, section, sink))
QN_OUT_PASS(R2L_InitSound, (DWORD id, CPolyCodeSet* pCodeSet, int index), PassInitSound(pInner, id, pCodeSet))
QN_OUT_PASS(R2L_BusInitData, (const CString& channel, DWORD id, CMonoSoundProcess* pProcess, int index),
            PassBusInitData(pInner, channel, id, pProcess))
QN_OUT_PASS(R2L_BusInitSound, (const CString& channel, DWORD id, CPolyCodeSet* pCodeSet, int index),
            PassBusInitSound(pInner, channel, id, pCodeSet))
QN_OUT_ANSWER(int, R2L_GetOffset, (DWORD id, int index), 0, pInner->GetOffset(id))
QN_OUT_ANSWER(int, R2L_BusGetOffset, (const CString& channel, DWORD id, int index), 0,
              PassBusGetOffset(pInner, channel, id))
QN_OUT_PASS(R2L_CaptureMouse, (DWORD id, CLink* pLink, int index), ((void)pLink, pInner->R2L_CaptureMouse(id)))
QN_OUT_PASS(R2L_ReleaseMouse, (DWORD id, CLink* pLink, int index), ((void)pLink, pInner->R2L_ReleaseMouse(id)))
QN_OUT_ANSWER(bool, R2L_GetBoolean, (DWORD id, int index), false, pInner->GetBoolean(id))
QN_OUT_ANSWER(int, R2L_GetInt, (DWORD id, int index), 0, pInner->GetInt(id))
QN_OUT_ANSWER(float, R2L_GetFloat, (DWORD id, int index), 0.0f, pInner->GetFloat(id))
QN_OUT_ANSWER(CString, R2L_GetString, (DWORD id, int index), CString(), pInner->GetString(id))
QN_OUT_ANSWER(Gdiplus::RectF*, R2L_GetArea, (DWORD id, int index), nullptr, pInner->GetArea(id))
QN_OUT_ANSWER(Gdiplus::StringFormat*, R2L_GetStringFormat, (DWORD id, int index), nullptr,
              pInner->GetStringFormat(id))
QN_OUT_ANSWER(Gdiplus::PointF, R2L_GetPoint, (DWORD id, int index), Gdiplus::PointF(0.0f, 0.0f),
              pInner->GetPoint(id))
QN_OUT_ANSWER(std::vector<Gdiplus::PointF>*, R2L_GetPointArray, (DWORD id, int index), nullptr,
              pInner->GetPointArray(id))
QN_OUT_ANSWER(Gdiplus::ARGB*, R2L_GetColor, (DWORD id, int index), nullptr, pInner->GetColor(id))
QN_OUT_ANSWER(CPaintTool*, R2L_GetPaintTool, (DWORD id, int index), nullptr, pInner->GetPaintTool(id))
QN_OUT_ANSWER(CFontSpec*, R2L_GetFont, (DWORD id, CConnectorOut* pAsking, int index), nullptr,
              ((void)pAsking, pInner->GetFont(id)))
QN_OUT_ANSWER(Gdiplus::Bitmap*, R2L_GetBitmap, (DWORD id, int index), nullptr, pInner->GetBitmap(id))
QN_OUT_ANSWER(CMemBlock*, R2L_GetMem, (DWORD id, int index), nullptr, pInner->GetMem(id))
QN_OUT_ANSWER(std::vector<int>*, R2L_GetIntArray, (DWORD id, int index), nullptr, pInner->GetIntArray(id))
QN_OUT_ANSWER(std::vector<float>*, R2L_GetFloatArray, (DWORD id, int index), nullptr, pInner->GetFloatArray(id))
QN_OUT_ANSWER(std::vector<CString>*, R2L_GetStringArray, (DWORD id, int index), nullptr,
              pInner->GetStringArray(id))
QN_OUT_ANSWER(std::vector<Gdiplus::Bitmap*>*, R2L_GetBitmapArray, (DWORD id, int index), nullptr,
              pInner->GetBitmapArray(id))
QN_OUT_ANSWER(std::vector<CMemBlock*>*, R2L_GetMemArray, (DWORD id, int index), nullptr, pInner->GetMemArray(id))
QN_OUT_ANSWER(float, R2L_BusGetFloat, (const CString& channel, DWORD id, int index), 0.0f,
              PassBusGetFloat(pInner, channel, id))
QN_OUT_ANSWER(int, R2L_BusGetInt, (const CString& channel, DWORD id, int index), 0, PassBusGetInt(pInner, channel, id))
QN_OUT_ANSWER(CString, R2L_BusGetString, (const CString& channel, DWORD id, int index), CString(),
              PassBusGetString(pInner, channel, id))
QN_OUT_ANSWER(Gdiplus::PointF, R2L_BusGetPoint, (const CString& channel, DWORD id, int index),
              Gdiplus::PointF(0.0f, 0.0f), PassBusGetPoint(pInner, channel, id))
QN_OUT_ANSWER(Gdiplus::RectF*, R2L_BusGetArea, (const CString& channel, DWORD id, int index), nullptr,
              PassBusGetArea(pInner, channel, id))
QN_OUT_ANSWER(Gdiplus::ARGB*, R2L_BusGetColor, (const CString& channel, DWORD id, int index), nullptr,
              PassBusGetColor(pInner, channel, id))
QN_OUT_ANSWER(CPaintTool*, R2L_BusGetPaintTool, (const CString& channel, DWORD id, int index), nullptr,
              PassBusGetPaintTool(pInner, channel, id))
QN_OUT_ANSWER(std::vector<int>*, R2L_BusGetIntArray, (const CString& channel, DWORD id, int index), nullptr,
              PassBusGetIntArray(pInner, channel, id))
QN_OUT_ANSWER(std::vector<float>*, R2L_BusGetFloatArray, (const CString& channel, DWORD id, int index), nullptr,
              PassBusGetFloatArray(pInner, channel, id))
QN_OUT_ANSWER(std::vector<CString>*, R2L_BusGetStringArray, (const CString& channel, DWORD id, int index), nullptr,
              PassBusGetStringArray(pInner, channel, id))
QN_OUT_ANSWER(std::vector<Gdiplus::PointF>*, R2L_BusGetPointArray, (const CString& channel, DWORD id, int index),
              nullptr, PassBusGetPointArray(pInner, channel, id))
QN_OUT_ANSWER(CInstCustom*, R2L_GetInstCustom, (DWORD id, int index), nullptr, pInner->R2L_GetInstCustom(id))
QN_OUT_PASS(R2L_Redraw, (DWORD id, int index), pInner->R2L_Redraw(id))
QN_OUT_PASS(R2L_RedrawArea, (DWORD id, const Gdiplus::RectF& area, int index), pInner->R2L_RedrawArea(id, area))
QN_OUT_PASS(R2L_PresetFloatAutomation, (DWORD id, float value, int index),
            pInner->R2L_PresetFloatAutomation(id, value))
QN_OUT_PASS(R2L_PresetFloatAutomationRecording, (DWORD id, bool recording, int index),
            pInner->R2L_PresetFloatAutomationRecording(id, recording))
QN_OUT_ANSWER(CSchematicControlArea*, R2L_GetWndArea, (DWORD id, const Gdiplus::RectF& area, float scale, int index),
              nullptr, pInner->R2L_GetWndArea(id, area, scale))
QN_OUT_ANSWER(Gdiplus::RectF*, R2L_GetViewArea, (DWORD id, int index), nullptr, pInner->R2L_GetViewArea(id))
QN_OUT_PASS(R2L_BusSetInOutType, (const CString& channel, DWORD id, int connectorType, int index),
            pInner->R2L_BusSetInOutType(channel, id, connectorType))
QN_OUT_ANSWER(Gdiplus::ColorMatrix*, R2L_GetColorMatrix, (DWORD id, int index), nullptr, pInner->GetColorMatrix(id))
QN_OUT_ANSWER(Gdiplus::ColorMatrix*, R2L_BusGetColorMatrix, (const CString& channel, DWORD id, int index), nullptr,
              PassBusGetColorMatrix(pInner, channel, id))
QN_OUT_PASS(R2L_BusGetNames, (DWORD id, std::vector<CString>& names, int index), pInner->R2L_BusGetNames(id, names))
QN_OUT_ANSWER(CInstModuleGui*, R2L_GetModuleGui, (DWORD id, int index), nullptr, pInner->R2L_GetModuleGui(id))
QN_OUT_PASS(R2L_GetPolyStreamEndPoints, (DWORD id, CPolyEndPointSet& endPoints, int index),
            pInner->R2L_GetPolyStreamEndPoints(id, endPoints))
QN_OUT_PASS(R2L_BusGetPolyStreamEndPoints, (DWORD id, CPolyEndPointSet& endPoints, int index),
            pInner->R2L_BusGetPolyStreamEndPoints(id, endPoints))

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

QN_IN_ANSWER(CMousePositionInfo*, L2R_GetMousePositionInfo, (DWORD id, const Gdiplus::PointF& point, int index),
             nullptr, pInner->L2R_GetMousePositionInfo(id, point))
QN_IN_PASS(L2R_TriggerId, (DWORD id, int index), pInner->Trigger(id))
QN_IN_PASS(L2R_BusTriggerId, (DWORD id, const CString& channel, int index), pInner->L2R_BusTriggerId(id, channel))
QN_IN_PASS(L2R_MidiEvent, (DWORD id, const CMidiMessage& message, int index), pInner->L2R_MidiEvent(id, message))
QN_IN_PASS(L2R_MidiAllNotesOff, (DWORD id, int index), pInner->L2R_MidiAllNotesOff(id))
QN_IN_PASS(L2R_GetGuiItems, (DWORD id, std::vector<CGuiItemRef>& items, int index), pInner->L2R_GetGuiItems(id, items))
QN_IN_PASS(L2R_GetPresetInsts, (std::vector<CInst*>& insts, int index), pInner->L2R_GetPresetInsts(insts))
QN_IN_PASS(L2R_MouseEvent, (DWORD id, CGuiMouseEvent* pEvent, int index), pInner->L2R_MouseEvent(id, pEvent))
QN_IN_PASS(L2R_Draw,
           (DWORD id, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float scale,
            const Gdiplus::RectF* pClip, int flags, int index),
           pInner->L2R_Draw(id, pGraphics, origin, scale, pClip, flags))
QN_IN_ANSWER(int, L2R_GetInputType, (DWORD id, int index), 0, pInner->L2R_GetInputType(id))
QN_IN_PASS(L2R_SetVstParameter, (int parameter, float value, int index), pInner->L2R_SetVstParameter(parameter, value))
QN_IN_PASS(L2R_SetNProgs, (int count, int index), pInner->L2R_SetNProgs(count))
QN_IN_PASS(L2R_SetCurrentProg, (int program, bool fire, int index), pInner->L2R_SetCurrentProg(program, fire))
QN_IN_PASS(L2R_ClearCurrentProg, (int program, int index), pInner->L2R_ClearCurrentProg(program))
QN_IN_PASS(L2R_SaveCurrentProg, (int program, int index), pInner->L2R_SaveCurrentProg(program))
QN_IN_PASS(L2R_SetLock, (bool locked, int index), pInner->L2R_SetLock(locked))
QN_IN_ANSWER(CRule*, L2R_GetRule, (DWORD id, int index), nullptr, pInner->L2R_GetRule(id))
QN_IN_PASS(L2R_ReLink, (DWORD id, int index), pInner->L2R_ReLink(id))
QN_IN_PASS(L2R_OffsetChange, (DWORD id, CInst* pOrigin, int index), pInner->L2R_OffsetChange(id, pOrigin))
QN_IN_PASS(L2R_BusReLink, (const CString& channel, DWORD id, int index), pInner->L2R_BusReLink(channel, id))
QN_IN_PASS(L2R_BusOffsetChange, (DWORD id, CInst* pOrigin, const CString& channel, int index),
           pInner->L2R_BusOffsetChange(id, pOrigin, channel))
QN_IN_PASS(L2R_GetWirelessOuts, (DWORD id, std::vector<CInstWirelessOut*>& outs, int index),
           pInner->L2R_GetWirelessOuts(id, outs))
QN_IN_PASS(L2R_ViewAreaChanged, (DWORD id, int index), pInner->L2R_ViewAreaChanged(id))
QN_IN_PASS(L2R_Spare, (DWORD id, int index), pInner->L2R_Spare(id))
QN_IN_PASS(L2R_VoiceNew,
           (DWORD id, int voiceId, int note, int velocity, float layer, CVoiceContext* pContext, int index),
           pInner->L2R_VoiceNew(id, voiceId, note, velocity, layer, pContext))
QN_IN_PASS(L2R_VoiceAttack, (DWORD id, int voiceId, int note, int velocity, float layer, int index),
           pInner->L2R_VoiceAttack(id, voiceId, note, velocity, layer))
QN_IN_PASS(L2R_VoiceUpdate, (DWORD id, int voiceId, int note, int velocity, float layer, int index),
           pInner->L2R_VoiceUpdate(id, voiceId, note, velocity, layer))
QN_IN_PASS(L2R_VoiceRelease, (DWORD id, int voiceId, int note, int velocity, float layer, int index),
           pInner->L2R_VoiceRelease(id, voiceId, note, velocity, layer))
QN_IN_ANSWER(int, L2R_BusGetInputType, (const CString& channel, DWORD id, int index), 0,
             pInner->L2R_BusGetInputType(channel, id))
QN_IN_PASS(T_Event, (CTimedEventBase * pEvent, int index), pInner->T_Event(pEvent))
QN_IN_ANSWER(bool, L2R_StreamIsActive, (DWORD id, int index), false, pInner->L2R_StreamIsActive(id))
QN_IN_PASS(L2R_GetPolyStreamEndPoints, (DWORD id, CPolyEndPointSet& endPoints, int index),
           pInner->L2R_GetPolyStreamEndPoints(id, endPoints))
QN_IN_PASS(L2R_BusGetPolyStreamEndPoints, (DWORD id, CPolyEndPointSet& endPoints, int index),
           pInner->L2R_BusGetPolyStreamEndPoints(id, endPoints))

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
