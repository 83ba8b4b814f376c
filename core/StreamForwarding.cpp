#include "core/StreamForwarding.h"

#include <algorithm>
#include <memory>

#include "asm/CodeModule.h"
#include "asm/CodeStubCache.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/Inst.h"
#include "core/Link.h"
#include "core/StreamTyping.h"
#include "core/ValueConvert.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"

namespace {

// Lanes that are neither double nor boolean are float; Template and untyped inputs read float lanes.
EStreamValueKind LaneKind(int type)
{
    const EStreamValueKind kind = GetStreamValueKind(type);
    return kind == EStreamValueKind::None ? EStreamValueKind::Float : kind;
}

int SlotOf(const SInputBusMap& bus, const CString& channel)
{
    for (const auto& entry : bus.channels)
        if (entry.first == channel)
            return entry.second;
    return 0;
}

} // namespace

void AppendModuleSection(const CCodeModule* pModule, int nSection, CCodeSink& sink)
{
    if (!pModule)
        return;
    const int size = pModule->GetSectionSize(nSection);
    if (size > 0 && size <= sink.GetRoom())
        pModule->CopySection(sink.GetCursor(), nSection);
    sink.Advance(size);
}

void AppendStubSection(int nStub, CCodeSink& sink)
{
    if (auto pfn = GetCodeSeam().pfnCopyConversionStubSection) {
        sink.Advance(pfn(nStub, sink.GetCursor(), sink.GetRoom()));
        return;
    }
    AppendModuleSection(GetConversionStub(nStub, false), 1, sink);
}

void AppendConversionStub(CCodeModule* pStub, int nSection, CCodeSink& sink)
{
    std::unique_ptr<CCodeModule> pOwned(pStub);
    AppendModuleSection(pOwned.get(), nSection, sink);
}

// ---- inputs ----------------------------------------------------------------------------------------

SInputBusMap& CConnectorIn::BusMap()
{
    if (!m_pBusMap)
        m_pBusMap = std::make_unique<SInputBusMap>();
    return *m_pBusMap;
}

bool CConnectorIn::IsTransparent() const
{
    if (m_links.size() != 1 || !IsStreamForwardingType(GetType()))
        return false;
    const CConnectorOut* pSource = m_links[0]->GetFrom();
    return pSource && LaneKind(pSource->GetType()) == LaneKind(GetType());
}

void CConnectorIn::R2L_AllocateOffsets(DWORD id, int& offset)
{
    if (static_cast<int>(id) == m_lastAllocId)
        return;
    m_lastAllocId = static_cast<int>(id);
    if (!m_pTypeSymbol)
        return;
    if (m_links.empty()) {
        // The owner still reads an unlinked input: zero lanes in a slot of its own.
        Merge().slotOffset = offset;
        offset += kMergeSlotBytes;
        return;
    }
    if (!IsStreamForwardingType(GetType()))
        return;
    if (IsTransparent()) {
        if (CConnectorOut* pSource = FirstSource())
            pSource->R2L_AllocateOffsets(id, offset);
        return;
    }
    Merge().slotOffset = offset;
    offset += kMergeSlotBytes;
    for (size_t i = 0; i < m_links.size(); ++i)
        if (CConnectorOut* pSource = m_links[i]->GetFrom())
            pSource->R2L_AllocateOffsets(id, offset);
}

void CConnectorIn::R2L_Compile(DWORD id, int pass, CCodeSink& sink)
{
    if (pass < 0 || pass >= 4 || static_cast<int>(id) == m_lastCompileIds[pass])
        return;
    m_lastCompileIds[pass] = static_cast<int>(id);
    if (!m_pTypeSymbol || !IsStreamForwardingType(GetType()) || m_links.empty())
        return;
    if (IsTransparent()) {
        if (CConnectorOut* pSource = FirstSource())
            pSource->R2L_Compile(id, pass, sink);
        return;
    }
    const int slot = Merge().slotOffset;
    // The sources' code comes first, then the merge that reads their lanes.
    for (size_t i = 0; i < m_links.size(); ++i)
        if (CConnectorOut* pSource = m_links[i]->GetFrom())
            pSource->R2L_Compile(id, pass, sink);
    const int type = GetType();
    for (size_t i = 0; i < m_links.size(); ++i) {
        CConnectorOut* pSource = m_links[i]->GetFrom();
        if (!pSource)
            continue;
        const int fromType = pSource->GetType();
        const int fromOffset = pSource->GetOffset(id);
        AppendConversionStub(i == 0 ? GetLoadConversionStub(fromType, type, fromOffset, slot + kMergeWorkOffset)
                                    : GetMergeConversionStub(fromType, type, fromOffset, slot + kMergeWorkOffset),
                             pass, sink);
    }
    AppendConversionStub(GetStoreConversionStub(type, slot), pass, sink);
}

template <class Pass>
void CConnectorIn::PassInitToSources(DWORD id, Pass pass)
{
    if (!m_pTypeSymbol || !IsStreamForwardingType(GetType()) || m_links.empty())
        return;
    if (IsTransparent()) {
        if (CConnectorOut* pSource = FirstSource())
            pass(pSource);
        return;
    }
    SInputMerge& merge = Merge();
    if (static_cast<int>(id) == merge.lastInitId)
        return;
    merge.lastInitId = static_cast<int>(id);
    for (size_t i = 0; i < m_links.size(); ++i)
        if (CConnectorOut* pSource = m_links[i]->GetFrom())
            pass(pSource);
}

void CConnectorIn::R2L_InitData(DWORD id, CMonoSoundProcess* pProcess)
{
    PassInitToSources(id, [&](CConnectorOut* pSource) { pSource->R2L_InitData(id, pProcess); });
}

void CConnectorIn::R2L_InitSound(DWORD id, CPolyCodeSet* pCodeSet)
{
    PassInitToSources(id, [&](CConnectorOut* pSource) { pSource->R2L_InitSound(id, pCodeSet); });
}

// ---- bus inputs ------------------------------------------------------------------------------------

// With one link the bus call goes straight through; the caller handles none and several.
#define QN_BUS_SINGLE(call)                               \
    if (m_links.size() == 1) {                            \
        CConnectorOut* pSingle = FirstSource();           \
        if (pSingle)                                      \
            pSingle->call;                                \
        return;                                           \
    }

#define QN_BUS_EACH(call)                                 \
    for (size_t i = 0; i < m_links.size(); ++i)           \
        if (CConnectorOut* pEach = m_links[i]->GetFrom()) \
            pEach->call;

void CConnectorIn::R2L_BusAllocateOffsets(const CString& channel, DWORD id, int& offset)
{
    if (m_links.empty())
        return;
    QN_BUS_SINGLE(R2L_BusAllocateOffsets(channel, id, offset))
    if (static_cast<int>(id) == m_lastAllocId)
        return;
    m_lastAllocId = static_cast<int>(id);
    SInputBusMap& bus = BusMap();
    QN_BUS_EACH(R2L_BusAllocateOffsets(channel, id, offset))
    std::vector<CString> names;
    QN_BUS_EACH(R2L_BusGetNames(id, names))
    bus.slotOffset = offset;
    offset += kBusSlotBytes;
    bus.channels.clear();
    for (const CString& name : names) {
        const bool known = std::any_of(bus.channels.begin(), bus.channels.end(),
                                       [&](const auto& entry) { return entry.first == name; });
        if (known)
            continue;
        bus.channels.emplace_back(name, offset);
        offset += kBusSlotBytes;
    }
}

void CConnectorIn::R2L_BusCompile(const CString& channel, DWORD id, int pass, CCodeSink& sink)
{
    if (m_links.empty())
        return;
    QN_BUS_SINGLE(R2L_BusCompile(channel, id, pass, sink))
    SInputBusMap& bus = BusMap();
    QN_BUS_EACH(R2L_BusCompile(channel, id, pass, sink))
    const int channelSlot = SlotOf(bus, channel);
    const int type = m_pOwner ? m_pOwner->L2R_BusGetInputType(channel, id, m_index) : 0;
    bool first = true;
    for (size_t i = 0; i < m_links.size(); ++i) {
        CConnectorOut* pSource = m_links[i]->GetFrom();
        if (!pSource)
            continue;
        const int fromOffset = pSource->R2L_BusGetOffset(channel, id);
        AppendConversionStub(first ? GetLoadConversionStub(type, type, fromOffset, bus.slotOffset)
                                   : GetMergeConversionStub(type, type, fromOffset, bus.slotOffset),
                             pass, sink);
        first = false;
    }
    AppendConversionStub(GetStoreConversionStub(type, channelSlot), pass, sink);
}

int CConnectorIn::R2L_BusGetOffset(const CString& channel, DWORD id)
{
    if (m_links.empty())
        return 0;
    if (m_links.size() == 1) {
        CConnectorOut* pSource = FirstSource();
        return pSource ? pSource->R2L_BusGetOffset(channel, id) : 0;
    }
    return m_pBusMap ? SlotOf(*m_pBusMap, channel) : 0;
}

void CConnectorIn::R2L_BusInitData(const CString& channel, DWORD id, CMonoSoundProcess* pProcess)
{
    if (m_links.empty())
        return;
    QN_BUS_SINGLE(R2L_BusInitData(channel, id, pProcess))
    SInputBusMap& bus = BusMap();
    if (static_cast<int>(id) == bus.lastId && channel == bus.lastChannel)
        return;
    bus.lastId = static_cast<int>(id);
    bus.lastChannel = channel;
    QN_BUS_EACH(R2L_BusInitData(channel, id, pProcess))
}

void CConnectorIn::R2L_BusInitSound(const CString& channel, DWORD id, CPolyCodeSet* pCodeSet)
{
    if (m_links.empty())
        return;
    QN_BUS_SINGLE(R2L_BusInitSound(channel, id, pCodeSet))
    Merge();
    QN_BUS_EACH(R2L_BusInitSound(channel, id, pCodeSet))
}

float CConnectorIn::R2L_BusGetFloat(const CString& channel, DWORD id)
{
    float sum = 0.0f;
    for (size_t i = 0; i < m_links.size(); ++i)
        if (CConnectorOut* pSource = m_links[i]->GetFrom())
            sum += pSource->R2L_BusGetFloat(channel, id);
    return sum;
}

int CConnectorIn::R2L_BusGetInt(const CString& channel, DWORD id)
{
    int sum = 0;
    for (size_t i = 0; i < m_links.size(); ++i)
        if (CConnectorOut* pSource = m_links[i]->GetFrom())
            sum = WrappingAdd(sum, pSource->R2L_BusGetInt(channel, id));
    return sum;
}

Gdiplus::PointF CConnectorIn::R2L_BusGetPoint(const CString& channel, DWORD id)
{
    Gdiplus::PointF sum(0.0f, 0.0f);
    for (size_t i = 0; i < m_links.size(); ++i) {
        if (CConnectorOut* pSource = m_links[i]->GetFrom()) {
            const Gdiplus::PointF point = pSource->R2L_BusGetPoint(channel, id);
            sum.X += point.X;
            sum.Y += point.Y;
        }
    }
    return sum;
}

CString CConnectorIn::R2L_BusGetString(const CString& channel, DWORD id)
{
    CString text;
    for (size_t i = 0; i < m_links.size(); ++i)
        if (CConnectorOut* pSource = m_links[i]->GetFrom())
            text += pSource->R2L_BusGetString(channel, id);
    return text;
}

// One link answers with its own array; several merge element by element into this input's buffer.
#define QN_BUS_ARRAY(member, getter)                                         \
    if (m_links.empty())                                                     \
        return nullptr;                                                      \
    if (m_links.size() == 1) {                                               \
        CConnectorOut* pSource = FirstSource();                              \
        return pSource ? pSource->getter(channel, id) : nullptr;             \
    }                                                                        \
    auto& buffer = Merge().member;                                           \
    buffer.clear();                                                          \
    for (size_t i = 0; i < m_links.size(); ++i)                              \
        if (CConnectorOut* pSource = m_links[i]->GetFrom())                  \
            if (const auto* pAnswer = pSource->getter(channel, id))          \
                MergeInto(buffer, *pAnswer);                                 \
    return &buffer;

std::vector<float>* CConnectorIn::R2L_BusGetFloatArray(const CString& channel, DWORD id)
{
    QN_BUS_ARRAY(floats, R2L_BusGetFloatArray)
}
std::vector<int>* CConnectorIn::R2L_BusGetIntArray(const CString& channel, DWORD id)
{
    QN_BUS_ARRAY(ints, R2L_BusGetIntArray)
}
std::vector<Gdiplus::PointF>* CConnectorIn::R2L_BusGetPointArray(const CString& channel, DWORD id)
{
    QN_BUS_ARRAY(points, R2L_BusGetPointArray)
}
std::vector<CString>* CConnectorIn::R2L_BusGetStringArray(const CString& channel, DWORD id)
{
    QN_BUS_ARRAY(strings, R2L_BusGetStringArray)
}

// These ask the first link's source component directly.
#define QN_BUS_FIRST(call)                                             \
    CConnectorOut* pSource = FirstSource();                            \
    CInst* pSourceOwner = pSource ? pSource->GetOwner() : nullptr;     \
    return pSourceOwner ? pSourceOwner->call : nullptr;

Gdiplus::RectF* CConnectorIn::R2L_BusGetArea(const CString& channel, DWORD id)
{
    QN_BUS_FIRST(R2L_BusGetArea(channel, id, pSource->GetIndex()))
}
Gdiplus::ARGB* CConnectorIn::R2L_BusGetColor(const CString& channel, DWORD id)
{
    QN_BUS_FIRST(R2L_BusGetColor(channel, id, pSource->GetIndex()))
}
Gdiplus::ColorMatrix* CConnectorIn::R2L_BusGetColorMatrix(const CString& channel, DWORD id)
{
    QN_BUS_FIRST(R2L_BusGetColorMatrix(channel, id, pSource->GetIndex()))
}
CPaintTool* CConnectorIn::R2L_BusGetPaintTool(const CString& channel, DWORD id)
{
    QN_BUS_FIRST(R2L_BusGetPaintTool(channel, id, pSource->GetIndex()))
}

// ---- outputs ---------------------------------------------------------------------------------------

void CConnectorOut::DropStreamConstant()
{
    if (!m_pStreamConstant)
        return;
    const auto leave = GetSoundProcessAccess().pfnRemoveRemoveListener;
    if (m_pStreamConstant->pProcess && leave)
        leave(m_pStreamConstant->pProcess, this);
    m_pStreamConstant.reset();
}

void CConnectorOut::R2L_AllocateOffsets(DWORD id, int& offset)
{
    if (static_cast<int>(id) == m_lastAllocId)
        return;
    m_lastAllocId = static_cast<int>(id);
    if (!m_pOwner)
        return;
    if (!IsValueOutputType(GetType())) {
        m_pOwner->R2L_AllocateOffsets(id, offset, m_index);
        return;
    }
    if (!m_pStreamConstant) {
        m_pStreamConstant = std::make_unique<SStreamConstant>();
        m_pStreamConstant->value = GetFloat(NewTriggerId());
    }
    m_pStreamConstant->monoOffset = offset;
    CSynth* pSynth = m_pOwner->GetSynth();
    if (pSynth && pSynth->m_polyLayout)
        m_pStreamConstant->polyOffset = offset;
    offset += kStreamConstantBytes;
}

void CConnectorOut::R2L_Compile(DWORD id, int pass, CCodeSink& sink)
{
    if (pass < 0 || pass >= 4 || static_cast<int>(id) == m_lastCompileIds[pass])
        return;
    m_lastCompileIds[pass] = static_cast<int>(id);
    if (m_pOwner)
        m_pOwner->R2L_Compile(id, pass, sink, m_index);
}

void CConnectorOut::R2L_InitData(DWORD id, CMonoSoundProcess* pProcess)
{
    if (!m_pOwner)
        return;
    if (!IsValueOutputType(GetType())) {
        m_pOwner->R2L_InitData(id, pProcess, m_index);
        return;
    }
    if (!m_pStreamConstant || static_cast<int>(id) == m_pStreamConstant->lastId)
        return;
    SStreamConstant& constant = *m_pStreamConstant;
    constant.lastId = static_cast<int>(id);
    constant.value = GetFloat(id);
    const SSoundProcessAccess& access = GetSoundProcessAccess();
    if (pProcess != constant.pProcess) {
        // Leave the earlier process so it never calls back into an output that stopped writing to it.
        if (constant.pProcess && access.pfnRemoveRemoveListener)
            access.pfnRemoveRemoveListener(constant.pProcess, this);
        constant.pProcess = pProcess;
        if (pProcess && access.pfnAddRemoveListener)
            access.pfnAddRemoveListener(pProcess, this);
    }
    if (!pProcess || !access.pfnGetDataBlock)
        return;
    int size = 0;
    BYTE* pBlock = access.pfnGetDataBlock(pProcess, &size);
    if (!pBlock || constant.monoOffset < 0 || constant.monoOffset + kStreamConstantBytes > size)
        return;
    float* pLanes = reinterpret_cast<float*>(pBlock + constant.monoOffset);
    for (int lane = 0; lane < kReadoutLanes; ++lane)
        pLanes[lane] = constant.value;
}

void CConnectorOut::R2L_InitSound(DWORD id, CPolyCodeSet* pCodeSet)
{
    if (!m_pOwner)
        return;
    if (!IsValueOutputType(GetType())) {
        m_pOwner->R2L_InitSound(id, pCodeSet, m_index);
        return;
    }
    if (!m_pStreamConstant)
        m_pStreamConstant = std::make_unique<SStreamConstant>();
    SStreamConstant& constant = *m_pStreamConstant;
    const SSoundProcessAccess& access = GetSoundProcessAccess();
    const int codeSetId = pCodeSet && access.pfnGetCodeSetId ? access.pfnGetCodeSetId(pCodeSet) : -1;
    if (static_cast<int>(id) == constant.lastId || (codeSetId != -1 && constant.lastId == codeSetId))
        return;
    constant.lastId = static_cast<int>(id);
    if (!pCodeSet)
        return;
    if (access.pfnRegisterValueOutput)
        access.pfnRegisterValueOutput(pCodeSet, this);
    if (access.pfnGetCodeSetVoicePool)
        constant.pVoicePool = access.pfnGetCodeSetVoicePool(pCodeSet);
}

#define QN_OUT_TO_OWNER(call) \
    if (m_pOwner)             \
        m_pOwner->call;

void CConnectorOut::R2L_BusAllocateOffsets(const CString& channel, DWORD id, int& offset)
{
    QN_OUT_TO_OWNER(R2L_BusAllocateOffsets(channel, id, offset, m_index))
}
void CConnectorOut::R2L_BusCompile(const CString& channel, DWORD id, int pass, CCodeSink& sink)
{
    QN_OUT_TO_OWNER(R2L_BusCompile(channel, id, pass, sink, m_index))
}
int CConnectorOut::R2L_BusGetOffset(const CString& channel, DWORD id)
{
    return m_pOwner ? m_pOwner->R2L_BusGetOffset(channel, id, m_index) : 0;
}
void CConnectorOut::R2L_BusInitData(const CString& channel, DWORD id, CMonoSoundProcess* pProcess)
{
    QN_OUT_TO_OWNER(R2L_BusInitData(channel, id, pProcess, m_index))
}
void CConnectorOut::R2L_BusInitSound(const CString& channel, DWORD id, CPolyCodeSet* pCodeSet)
{
    QN_OUT_TO_OWNER(R2L_BusInitSound(channel, id, pCodeSet, m_index))
}
float CConnectorOut::R2L_BusGetFloat(const CString& channel, DWORD id)
{
    return m_pOwner ? m_pOwner->R2L_BusGetFloat(channel, id, m_index) : 0.0f;
}
int CConnectorOut::R2L_BusGetInt(const CString& channel, DWORD id)
{
    return m_pOwner ? m_pOwner->R2L_BusGetInt(channel, id, m_index) : 0;
}
Gdiplus::PointF CConnectorOut::R2L_BusGetPoint(const CString& channel, DWORD id)
{
    return m_pOwner ? m_pOwner->R2L_BusGetPoint(channel, id, m_index) : Gdiplus::PointF(0.0f, 0.0f);
}
CString CConnectorOut::R2L_BusGetString(const CString& channel, DWORD id)
{
    return m_pOwner ? m_pOwner->R2L_BusGetString(channel, id, m_index) : CString();
}
std::vector<float>* CConnectorOut::R2L_BusGetFloatArray(const CString& channel, DWORD id)
{
    return m_pOwner ? m_pOwner->R2L_BusGetFloatArray(channel, id, m_index) : nullptr;
}
std::vector<int>* CConnectorOut::R2L_BusGetIntArray(const CString& channel, DWORD id)
{
    return m_pOwner ? m_pOwner->R2L_BusGetIntArray(channel, id, m_index) : nullptr;
}
std::vector<Gdiplus::PointF>* CConnectorOut::R2L_BusGetPointArray(const CString& channel, DWORD id)
{
    return m_pOwner ? m_pOwner->R2L_BusGetPointArray(channel, id, m_index) : nullptr;
}
std::vector<CString>* CConnectorOut::R2L_BusGetStringArray(const CString& channel, DWORD id)
{
    return m_pOwner ? m_pOwner->R2L_BusGetStringArray(channel, id, m_index) : nullptr;
}
