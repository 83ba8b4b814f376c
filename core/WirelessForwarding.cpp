// What crosses a wireless link: notices at a sender go to its receivers' outputs, requests at a
// receiver go to its senders' inputs, and the answers of several senders merge as at an input.
// Thread of the request, under the engine lock the caller holds; the merge buffers take no lock.

#include <algorithm>

#include "asm/CodeStubCache.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/Link.h"
#include "core/ModuleIO.h"
#include "core/StreamForwarding.h"
#include "core/Wireless.h"
#include "engine/Synth.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// Each linked receiver's output, in list order (over a copy: a notice may relink). A list of a
// usual length is copied onto the stack, so a notice on the audio thread allocates nothing.
template <class F> void ForEachReceiverOut(const std::vector<CInstWirelessIn*>& ins, F f)
{
    constexpr size_t kOnStack = 32;
    CInstWirelessIn* onStack[kOnStack];
    std::vector<CInstWirelessIn*> onHeap;
    const size_t n = ins.size();
    CInstWirelessIn** pCopy = onStack;
    if (n <= kOnStack) {
        std::copy(ins.begin(), ins.end(), onStack);
    } else {
        onHeap = ins;
        pCopy = onHeap.data();
    }
    for (size_t i = 0; i < n; ++i) {
        if (CConnectorOut* pOut = pCopy[i]->GetOutput(0))
            f(pOut);
    }
}

template <class F> void ForEachSenderIn(const std::vector<CInstWirelessOut*>& outs, F f)
{
    const std::vector<CInstWirelessOut*> copy = outs;
    for (CInstWirelessOut* pOut : copy) {
        if (CConnectorIn* pIn = pOut->GetInput(0))
            f(pIn);
    }
}

CConnectorIn* FirstSenderIn(const std::vector<CInstWirelessOut*>& outs)
{
    return outs.empty() ? nullptr : outs.front()->GetInput(0);
}

// The element-wise merge of an input: grow to the longer length, add element by element.
template <class T, class Add>
std::vector<T>* MergeArrays(std::vector<T>& buffer, const std::vector<CInstWirelessOut*>& outs,
                            std::vector<T>* (*pfnAsk)(CConnectorIn*, void*), void* pContext, Add add)
{
    buffer.clear();
    ForEachSenderIn(outs, [&](CConnectorIn* pIn) {
        const std::vector<T>* pAnswer = pfnAsk(pIn, pContext);
        if (!pAnswer)
            return;
        if (pAnswer->size() > buffer.size())
            buffer.resize(pAnswer->size(), T());
        for (size_t i = 0; i < pAnswer->size(); ++i)
            add(buffer[i], (*pAnswer)[i]);
    });
    return &buffer;
}

struct SAsk {
    DWORD id;
    const CString* pChannel;
};

void AddInt(int& a, int b) { a = static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b)); }
void AddFloat(float& a, float b) { a += b; }
void AddPoint(PointF& a, const PointF& b) { a = PointF(a.X + b.X, a.Y + b.Y); }
void AddString(CString& a, const CString& b) { a += b; }

} // namespace

// ---- notices through a sender ------------------------------------------------------------------------

#define QN_WIRELESS_NOTICE(call) ForEachReceiverOut(m_linkedIns, [&](CConnectorOut* pOut) { pOut->call; })

CMouseCursorInfo* CInstWirelessOut::L2R_GetMousePositionInfo(DWORD id, const PointF& point, int)
{
    for (auto it = m_linkedIns.rbegin(); it != m_linkedIns.rend(); ++it) {
        CConnectorOut* pOut = (*it)->GetOutput(0);
        if (CMouseCursorInfo* pInfo = pOut ? pOut->L2R_GetMousePositionInfo(id, point) : nullptr)
            return pInfo;
    }
    return nullptr;
}

void CInstWirelessOut::L2R_TriggerId(DWORD id, int) { QN_WIRELESS_NOTICE(Trigger(id)); }
void CInstWirelessOut::L2R_BusTriggerId(DWORD id, const CString& channel, int)
{
    QN_WIRELESS_NOTICE(L2R_BusTriggerId(id, channel));
}
void CInstWirelessOut::L2R_MidiEvent(DWORD id, const CMidiMessage& message, int)
{
    QN_WIRELESS_NOTICE(L2R_MidiEvent(id, message));
}
void CInstWirelessOut::L2R_MidiAllNotesOff(DWORD id, int) { QN_WIRELESS_NOTICE(L2R_MidiAllNotesOff(id)); }
void CInstWirelessOut::L2R_GetGuiItems(DWORD id, std::vector<CGuiItemRef>& items, int)
{
    QN_WIRELESS_NOTICE(L2R_GetGuiItems(id, items));
}
void CInstWirelessOut::L2R_GetPresetInsts(std::vector<CInst*>& insts, int)
{
    QN_WIRELESS_NOTICE(L2R_GetPresetInsts(insts));
}

void CInstWirelessOut::L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int)
{
    const std::vector<CInstWirelessIn*> copy = m_linkedIns;
    for (auto it = copy.rbegin(); it != copy.rend(); ++it) {
        if (CConnectorOut* pOut = (*it)->GetOutput(0))
            pOut->L2R_MouseEvent(id, pEvent);
    }
}

void CInstWirelessOut::L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const PointF& origin, float scale,
                                const RectF* pClip, int flags, int)
{
    QN_WIRELESS_NOTICE(L2R_Draw(id, pGraphics, origin, scale, pClip, flags));
}
void CInstWirelessOut::L2R_SetVstParameter(int parameter, float value, int)
{
    QN_WIRELESS_NOTICE(L2R_SetVstParameter(parameter, value));
}
void CInstWirelessOut::L2R_SetNProgs(int count, bool clear, int) { QN_WIRELESS_NOTICE(L2R_SetNProgs(count, clear)); }
void CInstWirelessOut::L2R_SetCurrentProg(int program, bool fire, int)
{
    QN_WIRELESS_NOTICE(L2R_SetCurrentProg(program, fire));
}
void CInstWirelessOut::L2R_ClearCurrentProg(bool notify, int) { QN_WIRELESS_NOTICE(L2R_ClearCurrentProg(notify)); }
void CInstWirelessOut::L2R_SaveCurrentProg(int) { QN_WIRELESS_NOTICE(L2R_SaveCurrentProg()); }
void CInstWirelessOut::L2R_SetLock(bool locked, int) { QN_WIRELESS_NOTICE(L2R_SetLock(locked)); }

CRule* CInstWirelessOut::L2R_GetRule(DWORD id, int)
{
    CConnectorOut* pOut = m_linkedIns.empty() ? nullptr : m_linkedIns.front()->GetOutput(0);
    return pOut ? pOut->L2R_GetRule(id) : nullptr;
}

void CInstWirelessOut::L2R_ReLink(DWORD id, int) { QN_WIRELESS_NOTICE(L2R_ReLink(id)); }
void CInstWirelessOut::L2R_OffsetChange(DWORD id, CInst* pOrigin, int)
{
    QN_WIRELESS_NOTICE(L2R_OffsetChange(id, pOrigin));
}

void CInstWirelessOut::L2R_ReLinkType(DWORD id, int)
{
    if (IsFixedStreamFamily() || IsFixedStreamFamilyBoolean() || IsFixedStreamFamilyDouble()) {
        if (static_cast<int>(id) == m_lastWirelessWaveId)
            return;
        m_lastWirelessWaveId = static_cast<int>(id);
        if (CConnectorIn* pIn = GetInput(0))
            pIn->R2L_SetInOutType(NewTriggerId(), pIn->GetType());
        return;
    }
    QN_WIRELESS_NOTICE(L2R_ReLinkType(id));
}

void CInstWirelessOut::L2R_BusReLink(const CString& channel, DWORD id, int)
{
    QN_WIRELESS_NOTICE(L2R_BusReLink(channel, id));
}
void CInstWirelessOut::L2R_BusOffsetChange(DWORD id, CInst* pOrigin, const CString& channel, int)
{
    QN_WIRELESS_NOTICE(L2R_BusOffsetChange(id, pOrigin, channel));
}

void CInstWirelessOut::R2L_SetInOutType(DWORD id, int connectorType, int)
{
    CConnectorIn* pIn = GetInput(0);
    if (!pIn)
        return;
    const int ch = pIn->GetType();
    const bool accepted = ch == kConnectorStream || ch == kConnectorStreamBoolean || ch == kConnectorStreamDouble ||
                          (IsConnectorTypeInGroup(ch, 7) && (!(m_typeFlags & kIoFlagFixed) || (m_typeFlags & kIoFlagStream))) ||
                          (IsConnectorTypeInGroup(ch, 9) &&
                           (!(m_typeFlags & kIoFlagFixed) || (m_typeFlags & kIoFlagStreamBoolean))) ||
                          (IsConnectorTypeInGroup(ch, 8) &&
                           (!(m_typeFlags & kIoFlagFixed) || (m_typeFlags & kIoFlagStreamDouble)));
    if (!accepted)
        return;
    pIn->SetType(connectorType);
    pIn->R2L_SetInOutType(id, connectorType);
}

void CInstWirelessOut::L2R_GetWirelessOuts(DWORD id, std::vector<CInstWirelessOut*>& outs, int)
{
    if (static_cast<int>(id) == m_lastWirelessWaveId)
        return;
    m_lastWirelessWaveId = static_cast<int>(id);
    outs.push_back(this);
}

void CInstWirelessOut::L2R_ViewAreaChanged(DWORD id, int) { QN_WIRELESS_NOTICE(L2R_ViewAreaChanged(id)); }
void CInstWirelessOut::L2R_VoiceNew(DWORD id, int voiceId, int note, int velocity, float layer,
                                    CVoiceContext* pContext, int)
{
    QN_WIRELESS_NOTICE(L2R_VoiceNew(id, voiceId, note, velocity, layer, pContext));
}
void CInstWirelessOut::L2R_VoiceAttack(DWORD id, int voiceId, int note, int velocity, float layer, int)
{
    QN_WIRELESS_NOTICE(L2R_VoiceAttack(id, voiceId, note, velocity, layer));
}
void CInstWirelessOut::L2R_VoiceUpdate(DWORD id, int voiceId, int note, int velocity, float layer, int)
{
    QN_WIRELESS_NOTICE(L2R_VoiceUpdate(id, voiceId, note, velocity, layer));
}
void CInstWirelessOut::L2R_VoiceRelease(DWORD id, int voiceId, int note, int velocity, float layer, int)
{
    QN_WIRELESS_NOTICE(L2R_VoiceRelease(id, voiceId, note, velocity, layer));
}
void CInstWirelessOut::T_Event(CTimedEventBase* pEvent, int) { QN_WIRELESS_NOTICE(T_Event(pEvent)); }

bool CInstWirelessOut::L2R_StreamIsActive(DWORD id, int)
{
    for (CInstWirelessIn* pIn : m_linkedIns) {
        CConnectorOut* pOut = pIn->GetOutput(0);
        if (pOut && pOut->L2R_StreamIsActive(id))
            return true;
    }
    return false;
}

void CInstWirelessOut::L2R_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints, int)
{
    QN_WIRELESS_NOTICE(L2R_GetPolyStreamEndPoints(id, endPoints));
}
void CInstWirelessOut::L2R_BusGetPolyStreamEndPoints(const CString& channel, DWORD id, CPolyEndPointSet& endPoints,
                                                     int)
{
    QN_WIRELESS_NOTICE(L2R_BusGetPolyStreamEndPoints(channel, id, endPoints));
}

#undef QN_WIRELESS_NOTICE

// ---- value requests through a receiver -------------------------------------------------------------------

#define QN_WIRELESS_FIRST(expr, empty)                                                                       \
    do {                                                                                                     \
        CConnectorIn* pIn = FirstSenderIn(m_linkedOuts);                                                     \
        return pIn ? pIn->expr : empty;                                                                      \
    } while (0)
#define QN_WIRELESS_EACH(call) ForEachSenderIn(m_linkedOuts, [&](CConnectorIn* pIn) { pIn->call; })

bool CInstWirelessIn::R2L_GetBoolean(DWORD id, int)
{
    for (CInstWirelessOut* pOut : m_linkedOuts) {
        CConnectorIn* pIn = pOut->GetInput(0);
        if (pIn && pIn->GetBoolean(id))
            return true;
    }
    return false;
}

int CInstWirelessIn::R2L_GetInt(DWORD id, int)
{
    int sum = 0;
    ForEachSenderIn(m_linkedOuts, [&](CConnectorIn* pIn) { AddInt(sum, pIn->GetInt(id)); });
    return sum;
}

int CInstWirelessIn::R2L_BusGetInt(const CString& channel, DWORD id, int)
{
    int sum = 0;
    ForEachSenderIn(m_linkedOuts, [&](CConnectorIn* pIn) { AddInt(sum, pIn->R2L_BusGetInt(channel, id)); });
    return sum;
}

float CInstWirelessIn::R2L_GetFloat(DWORD id, int)
{
    float sum = 0.0f;
    ForEachSenderIn(m_linkedOuts, [&](CConnectorIn* pIn) { sum += pIn->GetFloat(id); });
    return sum;
}

float CInstWirelessIn::R2L_BusGetFloat(const CString& channel, DWORD id, int)
{
    float sum = 0.0f;
    ForEachSenderIn(m_linkedOuts, [&](CConnectorIn* pIn) { sum += pIn->R2L_BusGetFloat(channel, id); });
    return sum;
}

PointF CInstWirelessIn::R2L_GetPoint(DWORD id, int)
{
    PointF sum(0, 0);
    ForEachSenderIn(m_linkedOuts, [&](CConnectorIn* pIn) { AddPoint(sum, pIn->GetPoint(id)); });
    return sum;
}

PointF CInstWirelessIn::R2L_BusGetPoint(const CString& channel, DWORD id, int)
{
    PointF sum(0, 0);
    ForEachSenderIn(m_linkedOuts, [&](CConnectorIn* pIn) { AddPoint(sum, pIn->R2L_BusGetPoint(channel, id)); });
    return sum;
}

CString CInstWirelessIn::R2L_GetString(DWORD id, int)
{
    CString text;
    ForEachSenderIn(m_linkedOuts, [&](CConnectorIn* pIn) { text += pIn->GetString(id); });
    return text;
}

CString CInstWirelessIn::R2L_BusGetString(const CString& channel, DWORD id, int)
{
    CString text;
    ForEachSenderIn(m_linkedOuts, [&](CConnectorIn* pIn) { text += pIn->R2L_BusGetString(channel, id); });
    return text;
}

// One sender answers straight through; several merge into the receiver's buffer of the kind.
#define QN_WIRELESS_ARRAY(buffer, T, ask, add)                                                                \
    do {                                                                                                     \
        if (m_linkedOuts.empty())                                                                            \
            return nullptr;                                                                                  \
        if (m_linkedOuts.size() == 1) {                                                                      \
            CConnectorIn* pIn = m_linkedOuts.front()->GetInput(0);                                           \
            return pIn ? pIn->ask : nullptr;                                                                 \
        }                                                                                                    \
        SAsk ctx{id, pChannel};                                                                              \
        return MergeArrays<T>(                                                                               \
            buffer, m_linkedOuts,                                                                            \
            [](CConnectorIn* pIn, void* p) -> std::vector<T>* {                                              \
                const SAsk& c = *static_cast<SAsk*>(p);                                                      \
                const DWORD id = c.id;                                                                       \
                const CString& channel = *c.pChannel;                                                        \
                (void)channel;                                                                               \
                return pIn->ask;                                                                             \
            },                                                                                               \
            &ctx, add);                                                                                      \
    } while (0)

namespace {
const CString g_noChannel;
}

std::vector<float>* CInstWirelessIn::R2L_GetFloatArray(DWORD id, int)
{
    const CString* pChannel = &g_noChannel;
    QN_WIRELESS_ARRAY(m_floats, float, GetFloatArray(id), AddFloat);
}

std::vector<float>* CInstWirelessIn::R2L_BusGetFloatArray(const CString& channel, DWORD id, int)
{
    const CString* pChannel = &channel;
    QN_WIRELESS_ARRAY(m_floats, float, R2L_BusGetFloatArray(channel, id), AddFloat);
}

std::vector<int>* CInstWirelessIn::R2L_GetIntArray(DWORD id, int)
{
    const CString* pChannel = &g_noChannel;
    QN_WIRELESS_ARRAY(m_ints, int, GetIntArray(id), AddInt);
}

std::vector<int>* CInstWirelessIn::R2L_BusGetIntArray(const CString& channel, DWORD id, int)
{
    const CString* pChannel = &channel;
    QN_WIRELESS_ARRAY(m_ints, int, R2L_BusGetIntArray(channel, id), AddInt);
}

std::vector<PointF>* CInstWirelessIn::R2L_GetPointArray(DWORD id, int)
{
    const CString* pChannel = &g_noChannel;
    QN_WIRELESS_ARRAY(m_points, PointF, GetPointArray(id), AddPoint);
}

std::vector<PointF>* CInstWirelessIn::R2L_BusGetPointArray(const CString& channel, DWORD id, int)
{
    const CString* pChannel = &channel;
    QN_WIRELESS_ARRAY(m_points, PointF, R2L_BusGetPointArray(channel, id), AddPoint);
}

std::vector<CString>* CInstWirelessIn::R2L_GetStringArray(DWORD id, int)
{
    const CString* pChannel = &g_noChannel;
    QN_WIRELESS_ARRAY(m_strings, CString, GetStringArray(id), AddString);
}

std::vector<CString>* CInstWirelessIn::R2L_BusGetStringArray(const CString& channel, DWORD id, int)
{
    const CString* pChannel = &channel;
    QN_WIRELESS_ARRAY(m_strings, CString, R2L_BusGetStringArray(channel, id), AddString);
}

#undef QN_WIRELESS_ARRAY

// ---- requests the first sender answers --------------------------------------------------------------------

RectF* CInstWirelessIn::R2L_GetArea(DWORD id, int) { QN_WIRELESS_FIRST(GetArea(id), nullptr); }
Gdiplus::StringFormat* CInstWirelessIn::R2L_GetStringFormat(DWORD id, int)
{
    QN_WIRELESS_FIRST(GetStringFormat(id), nullptr);
}
Gdiplus::ARGB* CInstWirelessIn::R2L_GetColor(DWORD id, int) { QN_WIRELESS_FIRST(GetColor(id), nullptr); }
CPaintTool* CInstWirelessIn::R2L_GetPaintTool(DWORD id, int) { QN_WIRELESS_FIRST(GetPaintTool(id), nullptr); }
CFontSpec* CInstWirelessIn::R2L_GetFont(DWORD id, CConnectorOut*, int) { QN_WIRELESS_FIRST(GetFont(id), nullptr); }
Gdiplus::Bitmap* CInstWirelessIn::R2L_GetBitmap(DWORD id, int) { QN_WIRELESS_FIRST(GetBitmap(id), nullptr); }
CMemBlock* CInstWirelessIn::R2L_GetMem(DWORD id, int) { QN_WIRELESS_FIRST(GetMem(id), nullptr); }
std::vector<Gdiplus::Bitmap*>* CInstWirelessIn::R2L_GetBitmapArray(DWORD id, int)
{
    QN_WIRELESS_FIRST(GetBitmapArray(id), nullptr);
}
std::vector<CMemBlock*>* CInstWirelessIn::R2L_GetMemArray(DWORD id, int) { QN_WIRELESS_FIRST(GetMemArray(id), nullptr); }
CInstCustom* CInstWirelessIn::R2L_GetInstCustom(DWORD id, int) { QN_WIRELESS_FIRST(R2L_GetInstCustom(id), nullptr); }
RectF* CInstWirelessIn::R2L_GetViewArea(DWORD id, int) { QN_WIRELESS_FIRST(R2L_GetViewArea(id), nullptr); }
Gdiplus::ColorMatrix* CInstWirelessIn::R2L_GetColorMatrix(DWORD id, int)
{
    QN_WIRELESS_FIRST(GetColorMatrix(id), nullptr);
}
CInstModuleGui* CInstWirelessIn::R2L_GetModuleGui(DWORD id, int) { QN_WIRELESS_FIRST(R2L_GetModuleGui(id), nullptr); }
Gdiplus::ColorMatrix* CInstWirelessIn::R2L_BusGetColorMatrix(const CString& channel, DWORD id, int)
{
    QN_WIRELESS_FIRST(R2L_BusGetColorMatrix(channel, id), nullptr);
}
RectF* CInstWirelessIn::R2L_BusGetArea(const CString& channel, DWORD id, int)
{
    QN_WIRELESS_FIRST(R2L_BusGetArea(channel, id), nullptr);
}
Gdiplus::ARGB* CInstWirelessIn::R2L_BusGetColor(const CString& channel, DWORD id, int)
{
    QN_WIRELESS_FIRST(R2L_BusGetColor(channel, id), nullptr);
}
CPaintTool* CInstWirelessIn::R2L_BusGetPaintTool(const CString& channel, DWORD id, int)
{
    QN_WIRELESS_FIRST(R2L_BusGetPaintTool(channel, id), nullptr);
}
void CInstWirelessIn::R2L_BusGetNames(DWORD id, std::vector<CString>& names, int)
{
    if (CConnectorIn* pIn = FirstSenderIn(m_linkedOuts))
        pIn->R2L_BusGetNames(id, names);
}
void CInstWirelessIn::R2L_BusGetPolyStreamEndPoints(const CString& channel, DWORD id, CPolyEndPointSet& endPoints,
                                                    int)
{
    if (CConnectorIn* pIn = FirstSenderIn(m_linkedOuts))
        pIn->R2L_BusGetPolyStreamEndPoints(channel, id, endPoints);
}

// The answer of the engine's latest mouse source wins; otherwise the first one given.
CSchematicControlArea* CInstWirelessIn::R2L_GetWndArea(DWORD id, const RectF& area, float scale, int)
{
    const auto ownerOf = GetGuiRecordAccess().pfnGetControlAreaOwner;
    CSchematicControlArea* pFirst = nullptr;
    for (CInstWirelessOut* pOut : m_linkedOuts) {
        CConnectorIn* pIn = pOut->GetInput(0);
        CSchematicControlArea* pAnswer = pIn ? pIn->R2L_GetWndArea(id, area, scale) : nullptr;
        if (!pAnswer)
            continue;
        if (m_pSynth && ownerOf && ownerOf(pAnswer) == m_pSynth->m_pMouseSource)
            return pAnswer;
        if (!pFirst)
            pFirst = pAnswer;
    }
    return pFirst;
}

// ---- requests every sender receives -------------------------------------------------------------------------

void CInstWirelessIn::R2L_CaptureMouse(DWORD id, CLink*, int) { QN_WIRELESS_EACH(R2L_CaptureMouse(id)); }
void CInstWirelessIn::R2L_ReleaseMouse(DWORD id, CLink*, int) { QN_WIRELESS_EACH(R2L_ReleaseMouse(id)); }
void CInstWirelessIn::R2L_Redraw(DWORD id, int) { QN_WIRELESS_EACH(R2L_Redraw(id)); }
void CInstWirelessIn::R2L_RedrawArea(DWORD id, const RectF& area, int) { QN_WIRELESS_EACH(R2L_RedrawArea(id, area)); }
void CInstWirelessIn::R2L_PresetFloatAutomation(int flatIndex, float value, int)
{
    QN_WIRELESS_EACH(R2L_PresetFloatAutomation(flatIndex, value));
}
void CInstWirelessIn::R2L_PresetFloatAutomationRecording(int flatIndex, bool recording, int)
{
    QN_WIRELESS_EACH(R2L_PresetFloatAutomationRecording(flatIndex, recording));
}
void CInstWirelessIn::R2L_BusSetInOutType(const CString& channel, DWORD id, int connectorType, int)
{
    QN_WIRELESS_EACH(R2L_BusSetInOutType(channel, id, connectorType));
}

// ---- type negotiation at a receiver ------------------------------------------------------------------------

void CInstWirelessIn::R2L_SetInOutType(DWORD id, int connectorType, int index)
{
    CConnectorOut* pOut = GetOutput(index);
    if (!pOut)
        return;
    const int ch = pOut->GetType();
    const bool fixed = (m_typeFlags & kIoFlagFixed) != 0;
    int type = connectorType;
    if (ch == kConnectorStream || ((!fixed || (m_typeFlags & kIoFlagStream)) && IsConnectorTypeInGroup(ch, 7))) {
        if (type == kConnectorNone)
            return;
    } else if (ch == kConnectorStreamBoolean ||
               ((!fixed || (m_typeFlags & kIoFlagStreamBoolean)) && IsConnectorTypeInGroup(ch, 9))) {
        if (type == kConnectorPoly)
            type = kConnectorPolyBoolean;
        else if (type == kConnectorMono)
            type = kConnectorMonoBoolean;
        else if (type != kConnectorPolyBoolean && type != kConnectorMonoBoolean)
            type = kConnectorStreamBoolean;
    } else if (ch == kConnectorStreamDouble ||
               ((!fixed || (m_typeFlags & kIoFlagStreamDouble)) && IsConnectorTypeInGroup(ch, 8))) {
        if (type == kConnectorPoly)
            type = kConnectorPolyDouble;
        else if (type == kConnectorMono)
            type = kConnectorMonoDouble;
        else if (type == kConnectorMono4)
            type = kConnectorMono4Double;
        else if (type < kConnectorPolyDouble || type > kConnectorMono4Double)
            type = kConnectorStreamDouble;
    } else {
        return;
    }
    pOut->SetType(type);
    const std::vector<CInstWirelessOut*> outs = m_linkedOuts;
    for (CInstWirelessOut* pSender : outs)
        pSender->R2L_SetInOutType(id, type, 0);
}

// ---- stream requests at a receiver ---------------------------------------------------------------------------

void CInstWirelessIn::R2L_AllocateOffsets(DWORD id, int& offset, int)
{
    if (!HasStreamOutput() || m_linkedOuts.empty())
        return;
    if (m_linkedOuts.size() == 1) {
        if (CConnectorIn* pIn = m_linkedOuts.front()->GetInput(0))
            pIn->R2L_AllocateOffsets(id, offset);
        return;
    }
    SWirelessStreamMerge& merge = StreamMerge();
    if (merge.lastAllocId == static_cast<int>(id))
        return;
    merge.lastAllocId = static_cast<int>(id);
    merge.slotOffset = offset;
    offset += GetStreamSlotSize();
    QN_WIRELESS_EACH(R2L_AllocateOffsets(id, offset));
}

void CInstWirelessIn::R2L_Compile(DWORD id, int section, CCodeSink& sink, int)
{
    if (!HasStreamOutput() || m_linkedOuts.empty())
        return;
    if (m_linkedOuts.size() == 1) {
        if (CConnectorIn* pIn = m_linkedOuts.front()->GetInput(0))
            pIn->R2L_Compile(id, section, sink);
        return;
    }
    SWirelessStreamMerge& merge = StreamMerge();
    if (section >= 0 && section < 4) {
        if (merge.lastCompileIds[section] == static_cast<int>(id))
            return;
        merge.lastCompileIds[section] = static_cast<int>(id);
    }
    QN_WIRELESS_EACH(R2L_Compile(id, section, sink));
    // Load the first sender's lanes, merge each further one, storing into the own slot after each.
    const int type = OutputType();
    bool first = true;
    ForEachSenderIn(m_linkedOuts, [&](CConnectorIn* pIn) {
        const int from = pIn->GetOffset(id);
        AppendConversionStub(first ? GetLoadConversionStub(type, type, from, -1)
                                   : GetMergeConversionStub(type, type, from, -1),
                             section, sink);
        AppendConversionStub(GetStoreConversionStub(type, merge.slotOffset), section, sink);
        first = false;
    });
}

void CInstWirelessIn::R2L_BusCompile(const CString& channel, DWORD id, int section, CCodeSink& sink, int)
{
    if (m_linkedOuts.empty())
        return;
    if (m_linkedOuts.size() == 1) {
        if (CConnectorIn* pIn = m_linkedOuts.front()->GetInput(0))
            pIn->R2L_BusCompile(channel, id, section, sink);
        return;
    }
    QN_WIRELESS_EACH(R2L_BusCompile(channel, id, section, sink));
    CConnectorOut* pOwnOut = GetOutput(0);
    const int type = pOwnOut ? pOwnOut->L2R_BusGetInputType(channel, id) : kConnectorNone;
    SWirelessBusMerge& merge = BusMerge();
    bool first = true;
    ForEachSenderIn(m_linkedOuts, [&](CConnectorIn* pIn) {
        const int from = pIn->R2L_BusGetOffset(channel, id);
        AppendConversionStub(first ? GetLoadConversionStub(type, type, from, merge.baseOffset)
                                   : GetMergeConversionStub(type, type, from, merge.baseOffset),
                             section, sink);
        first = false;
    });
    auto it = merge.slots.find(channel);
    AppendConversionStub(GetStoreConversionStub(type, it != merge.slots.end() ? it->second : 0), section, sink);
}

void CInstWirelessIn::R2L_InitData(DWORD id, CMonoSoundProcess* pProcess, int)
{
    m_pMonoSoundProcess = pProcess;
    if (!HasStreamOutput() || m_linkedOuts.empty())
        return;
    if (m_linkedOuts.size() > 1) {
        SWirelessStreamMerge& merge = StreamMerge();
        if (merge.lastInitId == static_cast<int>(id))
            return;
        merge.lastInitId = static_cast<int>(id);
    }
    QN_WIRELESS_EACH(R2L_InitData(id, pProcess));
}

void CInstWirelessIn::R2L_InitSound(DWORD id, CPolyCodeSet* pCodeSet, int)
{
    if (!HasStreamOutput() || m_linkedOuts.empty())
        return;
    if (m_linkedOuts.size() > 1) {
        SWirelessStreamMerge& merge = StreamMerge();
        if (merge.lastInitId == static_cast<int>(id))
            return;
        merge.lastInitId = static_cast<int>(id);
    }
    QN_WIRELESS_EACH(R2L_InitSound(id, pCodeSet));
}

int CInstWirelessIn::R2L_GetOffset(DWORD id, int)
{
    if (!HasStreamOutput() || m_linkedOuts.empty())
        return 0;
    if (m_linkedOuts.size() == 1) {
        CConnectorIn* pIn = m_linkedOuts.front()->GetInput(0);
        return pIn ? pIn->GetOffset(id) : 0;
    }
    return StreamMerge().slotOffset;
}

void CInstWirelessIn::R2L_BusAllocateOffsets(const CString& channel, DWORD id, int& offset, int)
{
    if (m_linkedOuts.empty())
        return;
    if (m_linkedOuts.size() == 1) {
        if (CConnectorIn* pIn = m_linkedOuts.front()->GetInput(0))
            pIn->R2L_BusAllocateOffsets(channel, id, offset);
        return;
    }
    SWirelessBusMerge& merge = BusMerge();
    if (merge.lastAllocId == static_cast<int>(id))
        return;
    merge.lastAllocId = static_cast<int>(id);
    std::vector<CString> names;
    ForEachSenderIn(m_linkedOuts, [&](CConnectorIn* pIn) {
        pIn->R2L_BusAllocateOffsets(channel, id, offset);
        pIn->R2L_BusGetNames(id, names);
    });
    merge.baseOffset = offset;
    offset += kBusSlotBytes;
    merge.slots.clear();
    for (const CString& name : names) {
        if (merge.slots.find(name) != merge.slots.end())
            continue;
        merge.slots[name] = offset;
        offset += kBusSlotBytes;
    }
}

int CInstWirelessIn::R2L_BusGetOffset(const CString& channel, DWORD id, int)
{
    if (m_pBusMerge && m_linkedOuts.size() > 1) {
        auto it = m_pBusMerge->slots.find(channel);
        if (it != m_pBusMerge->slots.end())
            return it->second;
    }
    QN_WIRELESS_FIRST(R2L_BusGetOffset(channel, id), 0);
}

void CInstWirelessIn::R2L_BusInitData(const CString& channel, DWORD id, CMonoSoundProcess* pProcess, int)
{
    if (m_linkedOuts.size() > 1) {
        SWirelessBusMerge& merge = BusMerge();
        if (merge.lastInitId == static_cast<int>(id) && merge.lastInitName == channel)
            return;
        merge.lastInitId = static_cast<int>(id);
        merge.lastInitName = channel;
    }
    QN_WIRELESS_EACH(R2L_BusInitData(channel, id, pProcess));
}

void CInstWirelessIn::R2L_BusInitSound(const CString& channel, DWORD id, CPolyCodeSet* pCodeSet, int)
{
    QN_WIRELESS_EACH(R2L_BusInitSound(channel, id, pCodeSet));
}

#undef QN_WIRELESS_FIRST
#undef QN_WIRELESS_EACH
