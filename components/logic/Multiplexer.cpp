#include "components/logic/Multiplexer.h"

#include <algorithm>

#include "asm/CodeVariables.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/ModuleIO.h"
#include "engine/EngineMutex.h"
#include "engine/PolyCodeSet.h"
#include "engine/SoundProcess.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/Resources.h"

namespace {

constexpr UINT kIdsName = 23640;
constexpr UINT kIdsDescription = 23641;
// Pin x of an output made at run time; ApplyType moves it to the face's edge.
constexpr SHORT kNewOutputPinX = 6;
constexpr int kMinimumRows = 3;

bool IsRealType(int type) { return type != kConnectorTemplate && type != kConnectorNone; }

} // namespace

CInstMultiplexer::CInstMultiplexer(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(kMultiplexerId, pParent, pPosition),
      m_pZero(std::make_unique<CVarDouble>(nullptr, "zero", 0.0, 0.0, 0.0, 0.0))
{
    (void)typeId;
    AddToSoundList();
}

CInstMultiplexer::~CInstMultiplexer() = default;

CString CInstMultiplexer::GetName() { return LoadResString(kIdsName); }
CString CInstMultiplexer::GetDescription() { return LoadResString(kIdsDescription); }

bool CInstMultiplexer::IsSound() const { return IsConnectorTypeInGroup(m_dataType, kGroupStream); }

CConnectorOut* CInstMultiplexer::MakeOutput(int index)
{
    auto* p = new CConnectorOut(this, index, kNewOutputPinX, SparePinY(index));
    p->SetType(kConnectorTemplate);
    return p;
}

bool CInstMultiplexer::SelectOutput(DWORD id)
{
    CConnectorIn* pIndex = GetInput(0);
    const int v = pIndex ? pIndex->GetInt(id) : 0;
    const int selected = std::max(0, std::min(v, GetOutputCount() - 2));
    if (selected == m_index)
        return false;
    m_index = selected;
    RedrawIfShown(*this);
    if (IsSound() && m_lastAllocateId >= 0)
        for (CConnectorOut* pOut : m_outputs)
            pOut->L2R_OffsetChange(id, this);
    return true;
}

void CInstMultiplexer::ApplyType()
{
    const SHORT pinX = GrowingFaceOutputPinX(*this);
    for (CConnectorOut* pOut : m_outputs) {
        pOut->SetType(m_dataType);
        pOut->SetPinOffset(pinX, pOut->GetPinY());
    }
    if (CConnectorIn* pIn = GetInput(1))
        pIn->SetType(m_dataType);
}

void CInstMultiplexer::ReturnToTemplateWhenUnlinked()
{
    CConnectorIn* pIn = GetInput(1);
    if (GetOutputCount() == 1 && m_outputs[0]->GetLinkCount() == 0 && (!pIn || pIn->GetLinkCount() == 0)) {
        m_dataType = kConnectorTemplate;
        ApplyType();
    }
}

void CInstMultiplexer::LoadData(CArchive& ar, short version)
{
    (void)version;
    int count = 0;
    int type = 0;
    ar >> count >> type;
    const int last = CheckedGrowingLastIndex(ar, count, GetOutputCount());
    m_dataType = RemapLegacyConnectorType(type);
    while (GetOutputCount() <= last) {
        CConnectorOut* pOut = MakeOutput(GetOutputCount());
        pOut->SetType(m_dataType == kConnectorNone ? kConnectorTemplate : m_dataType);
        m_outputs.push_back(pOut);
    }
    ApplyType();
    m_outputs.back()->SetType(kConnectorTemplate);
}

void CInstMultiplexer::SaveData(CArchive& ar) { ar << static_cast<int>(GetOutputCount() - 1) << m_dataType; }

void CInstMultiplexer::Init() { SelectOutput(NewTriggerId()); }

Gdiplus::RectF CInstMultiplexer::GetBodyRect(float scale) { return GrowingFaceBodyRect(*this, scale, kMinimumRows); }
Gdiplus::RectF CInstMultiplexer::GetLabelRect(const Gdiplus::PointF& position) { return GrowingFaceLabelRect(position); }

void CInstMultiplexer::OnInputLinkChanged(int inputIndex)
{
    (void)inputIndex;
    CConnectorIn* pIn = GetInput(1);
    const int t = pIn ? pIn->GetLinkedType() : kConnectorNone;
    if (m_dataType == kConnectorTemplate && IsRealType(t)) {
        m_dataType = t;
        ApplyType();
    }
    m_spares.Ensure(m_outputs, m_dataType, [this](int index) { return MakeOutput(index); });
    m_spares.Trim(m_outputs);
    ReturnToTemplateWhenUnlinked();
    SelectOutput(NewTriggerId());
    m_outputs.back()->SetType(kConnectorTemplate);
}

void CInstMultiplexer::OnOutputLinkChanged(int outputIndex)
{
    m_spares.Ensure(m_outputs, m_dataType, [this](int index) { return MakeOutput(index); });
    CConnectorOut* pOut = GetOutput(outputIndex);
    const int t = pOut ? GetOutputLinkedType(pOut, NewTriggerId()) : kConnectorTemplate;
    if (m_dataType == kConnectorTemplate && IsRealType(t))
        m_dataType = t;
    ApplyType();
    m_spares.Trim(m_outputs);
    ReturnToTemplateWhenUnlinked();
    SelectOutput(NewTriggerId());
    m_outputs.back()->SetType(kConnectorTemplate);
}

void CInstMultiplexer::Draw(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                            const Gdiplus::RectF* pClip, int flags)
{
    PrepareGrowingFace(*this);
    CInst::Draw(pGraphics, position, scale, pClip, flags);
}

void CInstMultiplexer::DrawCustom(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                                  const Gdiplus::RectF* pClip, int flags)
{
    (void)pClip, (void)flags;
    DrawRoutingLine(*this, pGraphics, position, scale, Gdiplus::PointF(0, 5),
                    Gdiplus::PointF(GrowingFaceWidth(*this) - 2, 3.0f + 2.0f * static_cast<float>(m_index)));
}

// ---- stream code -------------------------------------------------------------------------------

void CInstMultiplexer::R2L_AllocateOffsets(DWORD id, int& offset, int)
{
    if (!IsSound() || static_cast<int>(id) == m_lastAllocateId)
        return;
    m_lastAllocateId = static_cast<int>(id);
    if (CConnectorIn* pIn = GetInput(1))
        pIn->R2L_AllocateOffsets(id, offset);
    m_pZero->m_offset = offset;
    offset += m_pZero->GetDataSize();
}

int CInstMultiplexer::R2L_GetOffset(DWORD id, int index)
{
    SelectOutput(NewTriggerId());
    CConnectorIn* pIn = GetInput(1);
    return index == m_index && pIn ? pIn->GetOffset(id) : m_pZero->m_offset;
}

void CInstMultiplexer::R2L_Compile(DWORD id, int section, CCodeSink& sink, int)
{
    if (!IsSound() || section < 0 || section > 3 || static_cast<int>(id) == m_lastCompileIds[section])
        return;
    m_lastCompileIds[section] = static_cast<int>(id);
    if (CConnectorIn* pIn = GetInput(1))
        pIn->R2L_Compile(id, section, sink);
}

void CInstMultiplexer::R2L_InitData(DWORD id, CMonoSoundProcess* pProcess, int)
{
    SetMonoSoundProcess(pProcess);
    if (!IsSound() || static_cast<int>(id) == m_lastInitDataId)
        return;
    m_lastInitDataId = static_cast<int>(id);
    if (CConnectorIn* pIn = GetInput(1))
        pIn->R2L_InitData(id, pProcess);
    if (pProcess && pProcess->GetDataBlock() && m_pZero->m_offset >= 0 &&
        m_pZero->m_offset + m_pZero->GetDataSize() <= pProcess->GetBlockSize()) {
        BYTE* pBlock = pProcess->GetDataBlock();
        m_pZero->WriteLanes(id, pBlock);
    }
}

void CInstMultiplexer::R2L_InitSound(DWORD id, CPolyCodeSet* pCodeSet, int index)
{
    if (!IsSound())
        return;
    if (pCodeSet)
        pCodeSet->AddCodePart(m_pZero.get());
    SelectOutput(NewTriggerId());
    CConnectorIn* pIn = GetInput(1);
    if (!pIn)
        return;
    if (index == m_index) {
        pIn->R2L_InitSound(id, pCodeSet);
        return;
    }
    if (!pCodeSet || pCodeSet->m_bSelective)
        return;
    // The producer's code is initialised, but on this path its envelopes do not decide the voice's lifetime.
    const bool bEnvelopes = pCodeSet->m_bEnvelopes;
    pCodeSet->m_bEnvelopes = false;
    pIn->R2L_InitSound(id, pCodeSet);
    pCodeSet->m_bEnvelopes = bEnvelopes;
}

void CInstMultiplexer::L2R_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints, int)
{
    if (!IsSound() || static_cast<int>(id) == m_lastPolyEndPointsId)
        return;
    m_lastPolyEndPointsId = static_cast<int>(id);
    for (CConnectorOut* pOut : m_outputs)
        pOut->L2R_GetPolyStreamEndPoints(id, endPoints);
    if (CConnectorIn* pIn = GetInput(1))
        pIn->R2L_GetPolyStreamEndPoints(id, endPoints);
}

void CInstMultiplexer::R2L_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints, int)
{
    if (!IsSound() || static_cast<int>(id) == m_lastPolyEndPointsId)
        return;
    m_lastPolyEndPointsId = static_cast<int>(id);
    if (CConnectorIn* pIn = GetInput(1))
        pIn->R2L_GetPolyStreamEndPoints(id, endPoints);
    for (CConnectorOut* pOut : m_outputs)
        pOut->L2R_GetPolyStreamEndPoints(id, endPoints);
}

void CInstMultiplexer::R2L_BusGetPolyStreamEndPoints(const CString& channel, DWORD id, CPolyEndPointSet& endPoints,
                                                     int)
{
    if (static_cast<int>(id) == m_lastPolyEndPointsId)
        return;
    m_lastPolyEndPointsId = static_cast<int>(id);
    if (CConnectorIn* pIn = GetInput(1))
        pIn->R2L_BusGetPolyStreamEndPoints(channel, id, endPoints);
    for (CConnectorOut* pOut : m_outputs)
        pOut->L2R_BusGetPolyStreamEndPoints(channel, id, endPoints);
}

// ---- requests passed to input 1 ----------------------------------------------------------------

// Whatever output asks.
#define QN_MUX_PASS(call)                  \
    if (CConnectorIn* pIn = GetInput(1))   \
        pIn->call;

void CInstMultiplexer::R2L_BusAllocateOffsets(const CString& channel, DWORD id, int& offset, int)
{
    QN_MUX_PASS(R2L_BusAllocateOffsets(channel, id, offset))
}
void CInstMultiplexer::R2L_BusCompile(const CString& channel, DWORD id, int section, CCodeSink& sink, int)
{
    QN_MUX_PASS(R2L_BusCompile(channel, id, section, sink))
}
void CInstMultiplexer::R2L_BusInitData(const CString& channel, DWORD id, CMonoSoundProcess* pProcess, int)
{
    QN_MUX_PASS(R2L_BusInitData(channel, id, pProcess))
}
void CInstMultiplexer::R2L_BusInitSound(const CString& channel, DWORD id, CPolyCodeSet* pCodeSet, int)
{
    QN_MUX_PASS(R2L_BusInitSound(channel, id, pCodeSet))
}
int CInstMultiplexer::R2L_BusGetOffset(const CString& channel, DWORD id, int)
{
    CConnectorIn* pIn = GetInput(1);
    return pIn ? pIn->R2L_BusGetOffset(channel, id) : 0;
}
void CInstMultiplexer::R2L_ReleaseMouse(DWORD id, CLink* pLink, int)
{
    (void)pLink;
    QN_MUX_PASS(R2L_ReleaseMouse(id))
}
void CInstMultiplexer::R2L_BusGetNames(DWORD id, std::vector<CString>& names, int) { QN_MUX_PASS(R2L_BusGetNames(id, names)) }

#undef QN_MUX_PASS

// Only the selected output; selectId is the trigger id the selection reads input 0 with.
#define QN_MUX_SELECTED(selectId, empty, call)                  \
    SelectOutput(selectId);                                     \
    CConnectorIn* pIn = GetInput(1);                            \
    if (index != m_index || !pIn)                               \
        return empty;                                           \
    return pIn->call;

void CInstMultiplexer::R2L_CaptureMouse(DWORD id, CLink* pLink, int index)
{
    (void)pLink;
    QN_MUX_SELECTED(id, void(), R2L_CaptureMouse(id))
}
void CInstMultiplexer::R2L_Redraw(DWORD id, int index) { QN_MUX_SELECTED(id, void(), R2L_Redraw(id)) }
void CInstMultiplexer::R2L_RedrawArea(DWORD id, const Gdiplus::RectF& area, int index)
{
    QN_MUX_SELECTED(id, void(), R2L_RedrawArea(id, area))
}
void CInstMultiplexer::R2L_PresetFloatAutomation(int flatIndex, float value, int index)
{
    QN_MUX_SELECTED(NewTriggerId(), void(), R2L_PresetFloatAutomation(flatIndex, value))
}
void CInstMultiplexer::R2L_PresetFloatAutomationRecording(int flatIndex, bool recording, int index)
{
    QN_MUX_SELECTED(NewTriggerId(), void(), R2L_PresetFloatAutomationRecording(flatIndex, recording))
}

bool CInstMultiplexer::R2L_GetBoolean(DWORD id, int index) { QN_MUX_SELECTED(id, false, GetBoolean(id)) }
int CInstMultiplexer::R2L_GetInt(DWORD id, int index) { QN_MUX_SELECTED(id, 0, GetInt(id)) }
float CInstMultiplexer::R2L_GetFloat(DWORD id, int index) { QN_MUX_SELECTED(id, 0.0f, GetFloat(id)) }
CString CInstMultiplexer::R2L_GetString(DWORD id, int index) { QN_MUX_SELECTED(id, CString(), GetString(id)) }
Gdiplus::RectF* CInstMultiplexer::R2L_GetArea(DWORD id, int index) { QN_MUX_SELECTED(id, nullptr, GetArea(id)) }
Gdiplus::StringFormat* CInstMultiplexer::R2L_GetStringFormat(DWORD id, int index)
{
    QN_MUX_SELECTED(id, nullptr, GetStringFormat(id))
}
Gdiplus::PointF CInstMultiplexer::R2L_GetPoint(DWORD id, int index)
{
    QN_MUX_SELECTED(id, Gdiplus::PointF(0, 0), GetPoint(id))
}
std::vector<Gdiplus::PointF>* CInstMultiplexer::R2L_GetPointArray(DWORD id, int index)
{
    QN_MUX_SELECTED(id, nullptr, GetPointArray(id))
}
Gdiplus::ARGB* CInstMultiplexer::R2L_GetColor(DWORD id, int index) { QN_MUX_SELECTED(id, nullptr, GetColor(id)) }
CPaintTool* CInstMultiplexer::R2L_GetPaintTool(DWORD id, int index) { QN_MUX_SELECTED(id, nullptr, GetPaintTool(id)) }
CFontSpec* CInstMultiplexer::R2L_GetFont(DWORD id, CConnectorOut* pAsking, int index)
{
    (void)pAsking;
    QN_MUX_SELECTED(id, nullptr, GetFont(id))
}
Gdiplus::Bitmap* CInstMultiplexer::R2L_GetBitmap(DWORD id, int index) { QN_MUX_SELECTED(id, nullptr, GetBitmap(id)) }
CMemBlock* CInstMultiplexer::R2L_GetMem(DWORD id, int index) { QN_MUX_SELECTED(id, nullptr, GetMem(id)) }
std::vector<int>* CInstMultiplexer::R2L_GetIntArray(DWORD id, int index)
{
    QN_MUX_SELECTED(id, nullptr, GetIntArray(id))
}
std::vector<float>* CInstMultiplexer::R2L_GetFloatArray(DWORD id, int index)
{
    QN_MUX_SELECTED(id, nullptr, GetFloatArray(id))
}
std::vector<CString>* CInstMultiplexer::R2L_GetStringArray(DWORD id, int index)
{
    QN_MUX_SELECTED(id, nullptr, GetStringArray(id))
}
std::vector<Gdiplus::Bitmap*>* CInstMultiplexer::R2L_GetBitmapArray(DWORD id, int index)
{
    QN_MUX_SELECTED(id, nullptr, GetBitmapArray(id))
}
std::vector<CMemBlock*>* CInstMultiplexer::R2L_GetMemArray(DWORD id, int index)
{
    QN_MUX_SELECTED(id, nullptr, GetMemArray(id))
}
Gdiplus::ColorMatrix* CInstMultiplexer::R2L_GetColorMatrix(DWORD id, int index)
{
    QN_MUX_SELECTED(id, nullptr, GetColorMatrix(id))
}
CInstModuleGui* CInstMultiplexer::R2L_GetModuleGui(DWORD id, int index)
{
    QN_MUX_SELECTED(id, nullptr, R2L_GetModuleGui(id))
}
CSchematicControlArea* CInstMultiplexer::R2L_GetWndArea(DWORD id, const Gdiplus::RectF& area, float scale, int index)
{
    QN_MUX_SELECTED(id, nullptr, R2L_GetWndArea(id, area, scale))
}
Gdiplus::RectF* CInstMultiplexer::R2L_GetViewArea(DWORD id, int index)
{
    QN_MUX_SELECTED(id, nullptr, R2L_GetViewArea(id))
}

float CInstMultiplexer::R2L_BusGetFloat(const CString& channel, DWORD id, int index)
{
    QN_MUX_SELECTED(id, 0.0f, R2L_BusGetFloat(channel, id))
}
int CInstMultiplexer::R2L_BusGetInt(const CString& channel, DWORD id, int index)
{
    QN_MUX_SELECTED(id, 0, R2L_BusGetInt(channel, id))
}
CString CInstMultiplexer::R2L_BusGetString(const CString& channel, DWORD id, int index)
{
    QN_MUX_SELECTED(id, CString(), R2L_BusGetString(channel, id))
}
Gdiplus::PointF CInstMultiplexer::R2L_BusGetPoint(const CString& channel, DWORD id, int index)
{
    QN_MUX_SELECTED(id, Gdiplus::PointF(0, 0), R2L_BusGetPoint(channel, id))
}
Gdiplus::RectF* CInstMultiplexer::R2L_BusGetArea(const CString& channel, DWORD id, int index)
{
    QN_MUX_SELECTED(id, nullptr, R2L_BusGetArea(channel, id))
}
Gdiplus::ARGB* CInstMultiplexer::R2L_BusGetColor(const CString& channel, DWORD id, int index)
{
    QN_MUX_SELECTED(id, nullptr, R2L_BusGetColor(channel, id))
}
CPaintTool* CInstMultiplexer::R2L_BusGetPaintTool(const CString& channel, DWORD id, int index)
{
    QN_MUX_SELECTED(id, nullptr, R2L_BusGetPaintTool(channel, id))
}
std::vector<int>* CInstMultiplexer::R2L_BusGetIntArray(const CString& channel, DWORD id, int index)
{
    QN_MUX_SELECTED(id, nullptr, R2L_BusGetIntArray(channel, id))
}
std::vector<float>* CInstMultiplexer::R2L_BusGetFloatArray(const CString& channel, DWORD id, int index)
{
    QN_MUX_SELECTED(id, nullptr, R2L_BusGetFloatArray(channel, id))
}
std::vector<CString>* CInstMultiplexer::R2L_BusGetStringArray(const CString& channel, DWORD id, int index)
{
    QN_MUX_SELECTED(id, nullptr, R2L_BusGetStringArray(channel, id))
}
std::vector<Gdiplus::PointF>* CInstMultiplexer::R2L_BusGetPointArray(const CString& channel, DWORD id, int index)
{
    QN_MUX_SELECTED(id, nullptr, R2L_BusGetPointArray(channel, id))
}
Gdiplus::ColorMatrix* CInstMultiplexer::R2L_BusGetColorMatrix(const CString& channel, DWORD id, int index)
{
    QN_MUX_SELECTED(id, nullptr, R2L_BusGetColorMatrix(channel, id))
}
void CInstMultiplexer::R2L_BusSetInOutType(const CString& channel, DWORD id, int connectorType, int index)
{
    QN_MUX_SELECTED(id, void(), R2L_BusSetInOutType(channel, id, connectorType))
}

#undef QN_MUX_SELECTED

// ---- notices out of the selected output ----------------------------------------------------------

#define QN_MUX_NOTICE(selectId, call)             \
    SelectOutput(selectId);                       \
    if (CConnectorOut* pOut = Selected())         \
        pOut->call;

CMouseCursorInfo* CInstMultiplexer::L2R_GetMousePositionInfo(DWORD id, const Gdiplus::PointF& point, int)
{
    SelectOutput(id);
    CConnectorOut* pOut = Selected();
    return pOut ? pOut->L2R_GetMousePositionInfo(id, point) : nullptr;
}
void CInstMultiplexer::L2R_BusTriggerId(DWORD id, const CString& channel, int)
{
    QN_MUX_NOTICE(id, L2R_BusTriggerId(id, channel))
}
void CInstMultiplexer::L2R_MidiEvent(DWORD id, const CMidiMessage& message, int)
{
    QN_MUX_NOTICE(id, L2R_MidiEvent(id, message))
}
void CInstMultiplexer::L2R_GetGuiItems(DWORD id, std::vector<CGuiItemRef>& items, int)
{
    QN_MUX_NOTICE(id, L2R_GetGuiItems(id, items))
}
void CInstMultiplexer::L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int) { QN_MUX_NOTICE(id, L2R_MouseEvent(id, pEvent)) }
void CInstMultiplexer::L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float scale,
                                const Gdiplus::RectF* pClip, int flags, int)
{
    QN_MUX_NOTICE(id, L2R_Draw(id, pGraphics, origin, scale, pClip, flags))
}
void CInstMultiplexer::L2R_GetWirelessOuts(DWORD id, std::vector<CInstWirelessOut*>& outs, int)
{
    QN_MUX_NOTICE(id, L2R_GetWirelessOuts(id, outs))
}
void CInstMultiplexer::L2R_ViewAreaChanged(DWORD id, int) { QN_MUX_NOTICE(id, L2R_ViewAreaChanged(id)) }
void CInstMultiplexer::L2R_VoiceNew(DWORD id, int voiceId, int note, int velocity, float layer,
                                    CVoiceContext* pContext, int)
{
    QN_MUX_NOTICE(id, L2R_VoiceNew(id, voiceId, note, velocity, layer, pContext))
}
void CInstMultiplexer::L2R_VoiceAttack(DWORD id, int voiceId, int note, int velocity, float layer, int)
{
    QN_MUX_NOTICE(id, L2R_VoiceAttack(id, voiceId, note, velocity, layer))
}
void CInstMultiplexer::L2R_VoiceUpdate(DWORD id, int voiceId, int note, int velocity, float layer, int)
{
    QN_MUX_NOTICE(id, L2R_VoiceUpdate(id, voiceId, note, velocity, layer))
}
void CInstMultiplexer::L2R_VoiceRelease(DWORD id, int voiceId, int note, int velocity, float layer, int)
{
    QN_MUX_NOTICE(id, L2R_VoiceRelease(id, voiceId, note, velocity, layer))
}
void CInstMultiplexer::L2R_BusGetPolyStreamEndPoints(const CString& channel, DWORD id, CPolyEndPointSet& endPoints,
                                                     int)
{
    QN_MUX_NOTICE(NewTriggerId(), L2R_BusGetPolyStreamEndPoints(channel, id, endPoints))
}
void CInstMultiplexer::T_Event(CTimedEventBase* pEvent, int index)
{
    if (index != 1)
        return;
    QN_MUX_NOTICE(NewTriggerId(), T_Event(pEvent))
}
void CInstMultiplexer::L2R_ReLink(DWORD id, int)
{
    if (static_cast<int>(id) == m_lastReLinkId)
        return;
    m_lastReLinkId = static_cast<int>(id);
    QN_MUX_NOTICE(id, L2R_ReLink(id))
}

#undef QN_MUX_NOTICE

void CInstMultiplexer::L2R_TriggerId(DWORD id, int index)
{
    const bool changed = SelectOutput(id);
    CConnectorOut* pOut = Selected();
    if (index != 0) {
        if (pOut)
            pOut->Trigger(id);
        return;
    }
    if (!changed)
        return;
    if (pOut)
        pOut->Trigger(id);
    CSynth* pSynth = GetSynth();
    if (!IsSound() || m_lastAllocateId < 0 || !pSynth)
        return;
    // Another route is other code, compiled here or by the bulk change around this one.
    pSynth->MarkSoundCodeStale();
    if (pSynth->m_bulkChangeActive)
        return;
    for (CConnectorOut* pEach : m_outputs) {
        CEngineLock lock(g_engineMutex);
        pEach->L2R_ReLink(id);
    }
}

void CInstMultiplexer::R2L_SetInOutType(DWORD id, int connectorType, int)
{
    if (static_cast<int>(id) == m_lastSetTypeId)
        return;
    m_lastSetTypeId = static_cast<int>(id);
    for (int n = 0; n + 1 < GetOutputCount(); ++n)
        m_outputs[static_cast<size_t>(n)]->SetType(connectorType);
    if (CConnectorIn* pIn = GetInput(1)) {
        pIn->SetType(connectorType);
        pIn->R2L_SetInOutType(id, connectorType);
    }
    m_dataType = connectorType;
}

bool CInstMultiplexer::L2R_StreamIsActive(DWORD id, int)
{
    if (static_cast<int>(id) == m_streamActiveId)
        return m_bStreamActive != 0;
    m_streamActiveId = static_cast<int>(id);
    m_bStreamActive = std::any_of(m_outputs.begin(), m_outputs.end(),
                                  [id](CConnectorOut* p) { return p->L2R_StreamIsActive(id); })
                          ? 1
                          : 0;
    return m_bStreamActive != 0;
}
