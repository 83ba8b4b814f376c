#include "components/logic/Selector.h"

#include <algorithm>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/ModuleIO.h"
#include "engine/EngineMutex.h"
#include "engine/PolyCodeSet.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/Resources.h"

namespace {

constexpr UINT kIdsName = 25209;
constexpr UINT kIdsDescription = 25210;
constexpr int kMinimumRows = 3;

bool IsRealType(int type) { return type != kConnectorTemplate && type != kConnectorNone; }

bool SameLaneFamily(int a, int b)
{
    return (IsConnectorTypeInGroup(a, kGroupFloatStream) && IsConnectorTypeInGroup(b, kGroupFloatStream)) ||
           (IsConnectorTypeInGroup(a, kGroupBooleanStream) && IsConnectorTypeInGroup(b, kGroupBooleanStream));
}

} // namespace

CInstSelector::CInstSelector(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(kSelectorId, pParent, pPosition)
{
    (void)typeId;
    AddToSoundList();
}

CInstSelector::~CInstSelector() = default;

CString CInstSelector::GetName() { return LoadResString(kIdsName); }
CString CInstSelector::GetDescription() { return LoadResString(kIdsDescription); }

bool CInstSelector::IsSound() const { return IsConnectorTypeInGroup(m_dataType, kGroupStream); }

bool CInstSelector::Once(int& last, DWORD id)
{
    if (static_cast<int>(id) == last)
        return false;
    last = static_cast<int>(id);
    return true;
}

CConnectorIn* CInstSelector::MakeInput(int index)
{
    auto* p = new CConnectorIn(this, index, 0, SparePinY(index));
    p->SetType(kConnectorTemplate);
    return p;
}

template <class Fn> void CInstSelector::ForEachDataInput(Fn fn)
{
    for (size_t i = 1; i < m_inputs.size(); ++i)
        fn(m_inputs[i]);
}

bool CInstSelector::UpdateIndex(DWORD id)
{
    CConnectorIn* pIndex = GetInput(0);
    const int v = pIndex ? pIndex->GetInt(id) : 0;
    const int n = GetInputCount() - 2;
    const int index = n <= 0 ? 0 : std::max(std::min(v, n - 1), 0);
    if (index == m_index)
        return false;
    m_index = index;
    RedrawIfShown(*this, true);
    return true;
}

void CInstSelector::ApplyType()
{
    ForEachDataInput([this](CConnectorIn* p) { p->SetType(m_dataType); });
    if (CConnectorOut* pOut = GetOutput(0)) {
        pOut->SetType(m_dataType);
        pOut->SetPinOffset(GrowingFaceOutputPinX(*this), pOut->GetPinY());
    }
}

void CInstSelector::ReturnToTemplateWhenUnlinked()
{
    CConnectorOut* pOut = GetOutput(0);
    if (GetInputCount() == 2 && m_inputs[1]->GetLinkCount() == 0 && (!pOut || pOut->GetLinkCount() == 0)) {
        m_dataType = kConnectorTemplate;
        ApplyType();
    }
}

void CInstSelector::LoadData(CArchive& ar, short version)
{
    (void)version;
    int count = 0;
    int type = 0;
    ar >> count >> type;
    const int last = CheckedGrowingLastIndex(ar, count, GetInputCount());
    m_dataType = RemapLegacyConnectorType(type);
    m_bUntypedAtLoad = m_dataType == kConnectorTemplate ? 1 : 0;
    while (GetInputCount() <= last)
        m_inputs.push_back(MakeInput(GetInputCount()));
    if (m_dataType != kConnectorTemplate)
        ApplyType();
    if (GetInputCount() > 1)
        m_inputs.back()->SetType(kConnectorTemplate);
}

void CInstSelector::SaveData(CArchive& ar) { ar << static_cast<int>(GetInputCount() - 2) << m_dataType; }

void CInstSelector::Init()
{
    if (m_bUntypedAtLoad)
        OnOutputLinkChanged(0);
    UpdateIndex(NewTriggerId());
}

Gdiplus::RectF CInstSelector::GetBodyRect(float scale) { return GrowingFaceBodyRect(*this, scale, kMinimumRows); }
Gdiplus::RectF CInstSelector::GetLabelRect(const Gdiplus::PointF& position) { return GrowingFaceLabelRect(position); }

void CInstSelector::OnInputLinkChanged(int inputIndex)
{
    m_spares.Ensure(m_inputs, m_dataType, [this](int index) { return MakeInput(index); });
    if (inputIndex >= 1 && m_dataType == kConnectorTemplate) {
        if (CConnectorIn* pIn = GetInput(inputIndex); pIn && IsRealType(pIn->GetLinkedType()))
            m_dataType = pIn->GetLinkedType();
    }
    ApplyType();
    m_spares.Trim(m_inputs);
    m_inputs.back()->SetType(kConnectorTemplate);
    ReturnToTemplateWhenUnlinked();
    UpdateIndex(NewTriggerId());
}

void CInstSelector::OnOutputLinkChanged(int outputIndex)
{
    (void)outputIndex;
    CConnectorOut* pOut = GetOutput(0);
    if (m_dataType == kConnectorTemplate && pOut) {
        const int t = GetOutputLinkedType(pOut, NewTriggerId());
        if (IsRealType(t)) {
            m_dataType = t;
            ApplyType();
        }
    }
    ReturnToTemplateWhenUnlinked();
    UpdateIndex(NewTriggerId());
    if (GetInputCount() > 1)
        m_inputs.back()->SetType(kConnectorTemplate);
}

void CInstSelector::Draw(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                         const Gdiplus::RectF* pClip, int flags)
{
    PrepareGrowingFace(*this);
    CInst::Draw(pGraphics, position, scale, pClip, flags);
}

void CInstSelector::DrawCustom(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                               const Gdiplus::RectF* pClip, int flags)
{
    (void)pClip, (void)flags;
    DrawRoutingLine(*this, pGraphics, position, scale, Gdiplus::PointF(0, 2.0f * static_cast<float>(m_index) + 5),
                    Gdiplus::PointF(GrowingFaceWidth(*this) - 2, 3));
}

void CInstSelector::R2L_SetInOutType(DWORD id, int connectorType, int)
{
    if (!Once(m_lastSetTypeId, id))
        return;
    CConnectorOut* pOut = GetOutput(0);
    if (!pOut || !SameLaneFamily(pOut->GetType(), connectorType))
        return;
    for (int i = 1; i + 1 < GetInputCount(); ++i) {
        m_inputs[static_cast<size_t>(i)]->SetType(connectorType);
        m_inputs[static_cast<size_t>(i)]->R2L_SetInOutType(id, connectorType);
    }
    pOut->SetType(connectorType);
    m_dataType = connectorType;
}

void CInstSelector::L2R_TriggerId(DWORD id, int index)
{
    CConnectorOut* pOut = GetOutput(0);
    if (index == 0) {
        if (!UpdateIndex(id) || !pOut)
            return;
        pOut->Trigger(NewTriggerId());
        RedrawIfShown(*this);
        if (!IsSound() || m_lastAllocateId < 0)
            return;
        pOut->L2R_OffsetChange(id, this);
        if (GetSynth() && !GetSynth()->m_loading) {
            CEngineLock lock(g_engineMutex);
            pOut->L2R_ReLink(NewTriggerId());
        }
        return;
    }
    if (pOut && IsSelected(index))
        pOut->Trigger(id);
}

// ---- requests answered by the selected input ----------------------------------------------------

#define QN_SELECTOR_ASK(selectId, empty, call) \
    UpdateIndex(selectId);                     \
    CConnectorIn* pIn = Selected();            \
    return pIn ? pIn->call : empty;

bool CInstSelector::R2L_GetBoolean(DWORD id, int) { QN_SELECTOR_ASK(id, false, GetBoolean(id)) }
int CInstSelector::R2L_GetInt(DWORD id, int) { QN_SELECTOR_ASK(id, 0, GetInt(id)) }
float CInstSelector::R2L_GetFloat(DWORD id, int) { QN_SELECTOR_ASK(id, 0.0f, GetFloat(id)) }
CString CInstSelector::R2L_GetString(DWORD id, int) { QN_SELECTOR_ASK(id, CString(), GetString(id)) }
Gdiplus::RectF* CInstSelector::R2L_GetArea(DWORD id, int) { QN_SELECTOR_ASK(id, nullptr, GetArea(id)) }
Gdiplus::StringFormat* CInstSelector::R2L_GetStringFormat(DWORD id, int)
{
    QN_SELECTOR_ASK(id, nullptr, GetStringFormat(id))
}
Gdiplus::PointF CInstSelector::R2L_GetPoint(DWORD id, int) { QN_SELECTOR_ASK(id, Gdiplus::PointF(0, 0), GetPoint(id)) }
std::vector<Gdiplus::PointF>* CInstSelector::R2L_GetPointArray(DWORD id, int)
{
    QN_SELECTOR_ASK(id, nullptr, GetPointArray(id))
}
Gdiplus::ARGB* CInstSelector::R2L_GetColor(DWORD id, int) { QN_SELECTOR_ASK(id, nullptr, GetColor(id)) }
CPaintTool* CInstSelector::R2L_GetPaintTool(DWORD id, int) { QN_SELECTOR_ASK(id, nullptr, GetPaintTool(id)) }
CFontSpec* CInstSelector::R2L_GetFont(DWORD id, CConnectorOut* pAsking, int)
{
    (void)pAsking;
    QN_SELECTOR_ASK(id, nullptr, GetFont(id))
}
Gdiplus::Bitmap* CInstSelector::R2L_GetBitmap(DWORD id, int) { QN_SELECTOR_ASK(id, nullptr, GetBitmap(id)) }
CMemBlock* CInstSelector::R2L_GetMem(DWORD id, int) { QN_SELECTOR_ASK(id, nullptr, GetMem(id)) }
std::vector<int>* CInstSelector::R2L_GetIntArray(DWORD id, int) { QN_SELECTOR_ASK(id, nullptr, GetIntArray(id)) }
std::vector<float>* CInstSelector::R2L_GetFloatArray(DWORD id, int) { QN_SELECTOR_ASK(id, nullptr, GetFloatArray(id)) }
std::vector<CString>* CInstSelector::R2L_GetStringArray(DWORD id, int)
{
    QN_SELECTOR_ASK(id, nullptr, GetStringArray(id))
}
std::vector<Gdiplus::Bitmap*>* CInstSelector::R2L_GetBitmapArray(DWORD id, int)
{
    QN_SELECTOR_ASK(id, nullptr, GetBitmapArray(id))
}
std::vector<CMemBlock*>* CInstSelector::R2L_GetMemArray(DWORD id, int) { QN_SELECTOR_ASK(id, nullptr, GetMemArray(id)) }
Gdiplus::ColorMatrix* CInstSelector::R2L_GetColorMatrix(DWORD id, int)
{
    QN_SELECTOR_ASK(id, nullptr, GetColorMatrix(id))
}
CInstModuleGui* CInstSelector::R2L_GetModuleGui(DWORD id, int) { QN_SELECTOR_ASK(id, nullptr, R2L_GetModuleGui(id)) }
Gdiplus::RectF* CInstSelector::R2L_GetViewArea(DWORD id, int) { QN_SELECTOR_ASK(id, nullptr, R2L_GetViewArea(id)) }
CSchematicControlArea* CInstSelector::R2L_GetWndArea(DWORD id, const Gdiplus::RectF& area, float scale, int)
{
    QN_SELECTOR_ASK(id, nullptr, R2L_GetWndArea(id, area, scale))
}
float CInstSelector::R2L_BusGetFloat(const CString& channel, DWORD id, int)
{
    QN_SELECTOR_ASK(id, 0.0f, R2L_BusGetFloat(channel, id))
}
int CInstSelector::R2L_BusGetInt(const CString& channel, DWORD id, int) { QN_SELECTOR_ASK(id, 0, R2L_BusGetInt(channel, id)) }
CString CInstSelector::R2L_BusGetString(const CString& channel, DWORD id, int)
{
    QN_SELECTOR_ASK(id, CString(), R2L_BusGetString(channel, id))
}
Gdiplus::PointF CInstSelector::R2L_BusGetPoint(const CString& channel, DWORD id, int)
{
    QN_SELECTOR_ASK(id, Gdiplus::PointF(0, 0), R2L_BusGetPoint(channel, id))
}
Gdiplus::RectF* CInstSelector::R2L_BusGetArea(const CString& channel, DWORD id, int)
{
    QN_SELECTOR_ASK(id, nullptr, R2L_BusGetArea(channel, id))
}
Gdiplus::ARGB* CInstSelector::R2L_BusGetColor(const CString& channel, DWORD id, int)
{
    QN_SELECTOR_ASK(id, nullptr, R2L_BusGetColor(channel, id))
}
CPaintTool* CInstSelector::R2L_BusGetPaintTool(const CString& channel, DWORD id, int)
{
    QN_SELECTOR_ASK(id, nullptr, R2L_BusGetPaintTool(channel, id))
}
std::vector<int>* CInstSelector::R2L_BusGetIntArray(const CString& channel, DWORD id, int)
{
    QN_SELECTOR_ASK(id, nullptr, R2L_BusGetIntArray(channel, id))
}
std::vector<float>* CInstSelector::R2L_BusGetFloatArray(const CString& channel, DWORD id, int)
{
    QN_SELECTOR_ASK(id, nullptr, R2L_BusGetFloatArray(channel, id))
}
std::vector<CString>* CInstSelector::R2L_BusGetStringArray(const CString& channel, DWORD id, int)
{
    QN_SELECTOR_ASK(id, nullptr, R2L_BusGetStringArray(channel, id))
}
std::vector<Gdiplus::PointF>* CInstSelector::R2L_BusGetPointArray(const CString& channel, DWORD id, int)
{
    QN_SELECTOR_ASK(id, nullptr, R2L_BusGetPointArray(channel, id))
}
Gdiplus::ColorMatrix* CInstSelector::R2L_BusGetColorMatrix(const CString& channel, DWORD id, int)
{
    QN_SELECTOR_ASK(id, nullptr, R2L_BusGetColorMatrix(channel, id))
}
void CInstSelector::R2L_BusSetInOutType(const CString& channel, DWORD id, int connectorType, int)
{
    QN_SELECTOR_ASK(id, void(), R2L_BusSetInOutType(channel, id, connectorType))
}
void CInstSelector::R2L_Redraw(DWORD id, int) { QN_SELECTOR_ASK(id, void(), R2L_Redraw(id)) }
void CInstSelector::R2L_RedrawArea(DWORD id, const Gdiplus::RectF& area, int)
{
    QN_SELECTOR_ASK(id, void(), R2L_RedrawArea(id, area))
}
void CInstSelector::R2L_CaptureMouse(DWORD id, CLink* pLink, int)
{
    (void)pLink;
    QN_SELECTOR_ASK(id, void(), R2L_CaptureMouse(id))
}
void CInstSelector::R2L_ReleaseMouse(DWORD id, CLink* pLink, int)
{
    (void)pLink;
    QN_SELECTOR_ASK(id, void(), R2L_ReleaseMouse(id))
}
int CInstSelector::R2L_GetOffset(DWORD id, int) { QN_SELECTOR_ASK(NewTriggerId(), 0, GetOffset(id)) }
int CInstSelector::R2L_BusGetOffset(const CString& channel, DWORD id, int)
{
    QN_SELECTOR_ASK(NewTriggerId(), 0, R2L_BusGetOffset(channel, id))
}
void CInstSelector::R2L_PresetFloatAutomation(int flatIndex, float value, int)
{
    QN_SELECTOR_ASK(NewTriggerId(), void(), R2L_PresetFloatAutomation(flatIndex, value))
}
void CInstSelector::R2L_PresetFloatAutomationRecording(int flatIndex, bool recording, int)
{
    QN_SELECTOR_ASK(NewTriggerId(), void(), R2L_PresetFloatAutomationRecording(flatIndex, recording))
}

#undef QN_SELECTOR_ASK

void CInstSelector::R2L_BusCompile(const CString& channel, DWORD id, int section, CCodeSink& sink, int)
{
    if (CConnectorIn* pIn = Selected())
        pIn->R2L_BusCompile(channel, id, section, sink);
}
void CInstSelector::R2L_BusAllocateOffsets(const CString& channel, DWORD id, int& offset, int)
{
    ForEachDataInput([&](CConnectorIn* p) { p->R2L_BusAllocateOffsets(channel, id, offset); });
}
void CInstSelector::R2L_BusInitData(const CString& channel, DWORD id, CMonoSoundProcess* pProcess, int)
{
    ForEachDataInput([&](CConnectorIn* p) { p->R2L_BusInitData(channel, id, pProcess); });
}
void CInstSelector::R2L_BusInitSound(const CString& channel, DWORD id, CPolyCodeSet* pCodeSet, int)
{
    ForEachDataInput([&](CConnectorIn* p) { p->R2L_BusInitSound(channel, id, pCodeSet); });
}
void CInstSelector::R2L_BusGetNames(DWORD id, std::vector<CString>& names, int)
{
    ForEachDataInput([&](CConnectorIn* p) { p->R2L_BusGetNames(id, names); });
}

// ---- notices from the selected input --------------------------------------------------------------

#define QN_SELECTOR_NOTICE(selectId, call)                    \
    UpdateIndex(selectId);                                    \
    CConnectorOut* pOut = GetOutput(0);                       \
    if (pOut && IsSelected(index))                            \
        pOut->call;

CMouseCursorInfo* CInstSelector::L2R_GetMousePositionInfo(DWORD id, const Gdiplus::PointF& point, int index)
{
    UpdateIndex(id);
    CConnectorOut* pOut = GetOutput(0);
    return pOut && IsSelected(index) ? pOut->L2R_GetMousePositionInfo(id, point) : nullptr;
}
void CInstSelector::L2R_BusTriggerId(DWORD id, const CString& channel, int index)
{
    QN_SELECTOR_NOTICE(id, L2R_BusTriggerId(id, channel))
}
void CInstSelector::L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index)
{
    QN_SELECTOR_NOTICE(id, L2R_MidiEvent(id, message))
}
void CInstSelector::L2R_GetGuiItems(DWORD id, std::vector<CGuiItemRef>& items, int index)
{
    QN_SELECTOR_NOTICE(id, L2R_GetGuiItems(id, items))
}
void CInstSelector::L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index)
{
    QN_SELECTOR_NOTICE(id, L2R_MouseEvent(id, pEvent))
}
void CInstSelector::L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float scale,
                             const Gdiplus::RectF* pClip, int flags, int index)
{
    QN_SELECTOR_NOTICE(id, L2R_Draw(id, pGraphics, origin, scale, pClip, flags))
}
void CInstSelector::L2R_VoiceNew(DWORD id, int voiceId, int note, int velocity, float layer, CVoiceContext* pContext,
                                 int index)
{
    QN_SELECTOR_NOTICE(id, L2R_VoiceNew(id, voiceId, note, velocity, layer, pContext))
}
void CInstSelector::L2R_VoiceAttack(DWORD id, int voiceId, int note, int velocity, float layer, int index)
{
    QN_SELECTOR_NOTICE(id, L2R_VoiceAttack(id, voiceId, note, velocity, layer))
}
void CInstSelector::L2R_VoiceUpdate(DWORD id, int voiceId, int note, int velocity, float layer, int index)
{
    QN_SELECTOR_NOTICE(id, L2R_VoiceUpdate(id, voiceId, note, velocity, layer))
}
void CInstSelector::L2R_VoiceRelease(DWORD id, int voiceId, int note, int velocity, float layer, int index)
{
    QN_SELECTOR_NOTICE(id, L2R_VoiceRelease(id, voiceId, note, velocity, layer))
}
void CInstSelector::L2R_BusOffsetChange(DWORD id, CInst* pOrigin, const CString& channel, int index)
{
    QN_SELECTOR_NOTICE(id, L2R_BusOffsetChange(id, pOrigin, channel))
}
void CInstSelector::T_Event(CTimedEventBase* pEvent, int index) { QN_SELECTOR_NOTICE(NewTriggerId(), T_Event(pEvent)) }
void CInstSelector::L2R_OffsetChange(DWORD id, CInst* pOrigin, int index)
{
    if (!Once(m_lastOffsetChangeId, id))
        return;
    QN_SELECTOR_NOTICE(id, L2R_OffsetChange(id, pOrigin))
}

#undef QN_SELECTOR_NOTICE

void CInstSelector::L2R_BusGetPolyStreamEndPoints(const CString& channel, DWORD id, CPolyEndPointSet& endPoints, int)
{
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->L2R_BusGetPolyStreamEndPoints(channel, id, endPoints);
}

// ---- stream code ---------------------------------------------------------------------------------

void CInstSelector::R2L_AllocateOffsets(DWORD id, int& offset, int)
{
    if (!IsSound() || !Once(m_lastAllocateId, id))
        return;
    UpdateIndex(id);
    CConnectorIn* pSelected = Selected();
    if (pSelected)
        pSelected->R2L_AllocateOffsets(id, offset);
    ForEachDataInput([&](CConnectorIn* p) {
        if (p != pSelected)
            p->R2L_AllocateOffsets(id, offset);
    });
}

void CInstSelector::R2L_Compile(DWORD id, int section, CCodeSink& sink, int)
{
    if (!IsSound() || section < 0 || section > 3 || !Once(m_lastCompileIds[section], id))
        return;
    if (section == 2 && UpdateIndex(id))
        if (CConnectorOut* pOut = GetOutput(0))
            pOut->L2R_OffsetChange(id, this);
    if (CConnectorIn* pIn = Selected())
        pIn->R2L_Compile(id, section, sink);
}

void CInstSelector::R2L_InitSound(DWORD id, CPolyCodeSet* pCodeSet, int)
{
    if (!IsSound() || !Once(m_lastInitSoundId, id))
        return;
    UpdateIndex(NewTriggerId());
    CConnectorIn* pSelected = Selected();
    if (pSelected)
        pSelected->R2L_InitSound(id, pCodeSet);
    if (!pCodeSet || pCodeSet->m_bSelective)
        return;
    const bool bEnvelopes = pCodeSet->m_bEnvelopes;
    ForEachDataInput([&](CConnectorIn* p) {
        if (p == pSelected)
            return;
        pCodeSet->m_bEnvelopes = false;
        p->R2L_InitSound(id, pCodeSet);
        pCodeSet->m_bEnvelopes = bEnvelopes;
    });
}

void CInstSelector::R2L_InitData(DWORD id, CMonoSoundProcess* pProcess, int)
{
    SetMonoSoundProcess(pProcess);
    if (!IsSound() || !Once(m_lastInitDataId, id))
        return;
    UpdateIndex(NewTriggerId());
    ForEachDataInput([&](CConnectorIn* p) { p->R2L_InitData(id, pProcess); });
}

void CInstSelector::L2R_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints, int)
{
    if (!IsSound() || !Once(m_lastPolyEndPointsId, id))
        return;
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->L2R_GetPolyStreamEndPoints(id, endPoints);
    ForEachDataInput([&](CConnectorIn* p) { p->R2L_GetPolyStreamEndPoints(id, endPoints); });
}

void CInstSelector::R2L_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints, int)
{
    if (!IsSound() || !Once(m_lastPolyEndPointsId, id))
        return;
    ForEachDataInput([&](CConnectorIn* p) { p->R2L_GetPolyStreamEndPoints(id, endPoints); });
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->L2R_GetPolyStreamEndPoints(id, endPoints);
}

void CInstSelector::R2L_BusGetPolyStreamEndPoints(const CString& channel, DWORD id, CPolyEndPointSet& endPoints, int)
{
    if (!Once(m_lastBusPolyEndPointsId, id))
        return;
    ForEachDataInput([&](CConnectorIn* p) { p->R2L_BusGetPolyStreamEndPoints(channel, id, endPoints); });
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->L2R_BusGetPolyStreamEndPoints(channel, id, endPoints);
}

void CInstSelector::L2R_ReLink(DWORD id, int)
{
    if (!Once(m_lastReLinkId, id))
        return;
    CConnectorOut* pOut = GetOutput(0);
    if (!pOut || m_lastAllocateId < 0 || (GetSynth() && GetSynth()->m_loading))
        return;
    pOut->L2R_OffsetChange(id, this);
    pOut->L2R_ReLink(id);
}

bool CInstSelector::L2R_StreamIsActive(DWORD id, int)
{
    if (static_cast<int>(id) == m_streamActiveId)
        return m_bStreamActive != 0;
    m_streamActiveId = static_cast<int>(id);
    CConnectorOut* pOut = GetOutput(0);
    m_bStreamActive = pOut && pOut->L2R_StreamIsActive(id) ? 1 : 0;
    return m_bStreamActive != 0;
}
