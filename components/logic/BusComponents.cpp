#include "components/logic/BusComponents.h"

#include <algorithm>
#include <cmath>

#include "asm/CodeStubCache.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstSymbol.h"
#include "core/ModuleIO.h"
#include "core/StreamForwarding.h"
#include "editor/support/FacePrimitives.h"
#include "engine/EngineMutex.h"
#include "engine/PolyCodeSet.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/Resources.h"
#include "plugin/StringHelpers.h"

namespace {

constexpr UINT kIdsCreateName = 21851;
constexpr UINT kIdsCreateDescription = 21852;
constexpr UINT kIdsExtractName = 21847;
constexpr UINT kIdsExtractDescription = 21848;

constexpr short kFirstVersionWithWidth = 91;
// The extractor's scratch variable, and each sound output's variable after it.
constexpr int kExtractVariableBytes = 32;

const char kNotApplicable[] = "*not applicable";
const char kNotApplicableShort[] = "*n/a";

bool IsSoundType(int type) { return IsConnectorTypeInGroup(type, kGroupStream); }

int TemplateWhenNone(int type) { return type == kConnectorNone ? kConnectorTemplate : type; }

bool IsBulkChange(CSynth* pSynth) { return pSynth && pSynth->m_bulkChangeActive; }

} // namespace

// ---- shared ------------------------------------------------------------------------------------

CInstBusBase::CInstBusBase(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    m_width = GrowingFaceWidth(*this) - 2;
    AddToSoundList();
}

const std::vector<CString>& CInstBusBase::GetNames()
{
    EnsureNames();
    return m_names;
}

void CInstBusBase::ParseNames()
{
    CConnectorIn* pIn = GetInput(0);
    const CString text = pIn ? pIn->GetString(NewTriggerId()) : CString();
    m_names.clear();
    m_bNamesParsed = 1;
    if (!text.IsEmpty())
        SplitString(text, m_names, ",", true, true);
}

int CInstBusBase::WantedMembers() const { return std::min(static_cast<int>(m_names.size()), kMaxBusMembers); }

int CInstBusBase::LoadCountAndWidth(CArchive& ar, short version)
{
    BYTE count = 0;
    ar >> count;
    if (version >= kFirstVersionWithWidth) {
        float width = 0.0f;
        ar >> width;
        const float minimum = GrowingFaceWidth(*this) - 2;
        m_width = std::isfinite(width) ? std::max(width, minimum) : minimum;
        // Pins are 16-bit grid offsets.
        m_width = std::min(m_width, 32000.0f);
    }
    return count;
}

void CInstBusBase::SaveData(CArchive& ar)
{
    const int members = static_cast<int>(Members().size());
    ar << static_cast<BYTE>(std::min(members, kMaxBusMembers)) << m_width;
}

bool CInstBusBase::Resize(const Gdiplus::SizeF& size)
{
    const float wanted = std::round(std::min(std::max(GrowingFaceWidth(*this), size.Width), 32000.0f) - 2);
    const bool changed = wanted != m_width;
    m_width = wanted;
    for (CConnectorOut* pOut : m_outputs)
        pOut->SetPinOffset(static_cast<SHORT>(m_width), pOut->GetPinY());
    return changed;
}

Gdiplus::RectF CInstBusBase::GetLabelRect(const Gdiplus::PointF& position)
{
    return Gdiplus::RectF(position.X, position.Y - 1.5f, m_width + 2, 2.0f);
}

void CInstBusBase::Draw(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                        const Gdiplus::RectF* pClip, int flags)
{
    PrepareGrowingFace(*this, m_width);
    CInst::Draw(pGraphics, position, scale, pClip, flags);
}

std::vector<std::unique_ptr<CGOStdPrimitiveLabel>> CInstBusBase::LayOutMemberLabels(ITextMeasurer* pMeasure)
{
    std::vector<std::unique_ptr<CGOStdPrimitiveLabel>> labels;
    EnsureNames();
    const bool bOutputs = !Members().empty() && Members().front()->IsOutput();
    const std::vector<CConnectorBase*> members = Members();
    const float room = m_width - 2;
    for (size_t n = 0; n < members.size(); ++n) {
        const CString text = static_cast<int>(n) < WantedMembers() ? members[n]->GetLabel() : CString(kNotApplicableShort);
        if (text.IsEmpty() || m_width <= 2)
            continue;
        const int index = members[n]->GetIndex();
        std::unique_ptr<CGOStdPrimitiveLabel> pLabel;
        if (bOutputs)
            pLabel = std::make_unique<CGOStdPrimitiveOutputLabel>(index, text, 0.0f);
        else
            pLabel = std::make_unique<CGOStdPrimitiveInputLabel>(index, text, 0.0f);
        Gdiplus::RectF r = pLabel->GetRect();
        if (bOutputs)
            r.X += 2;
        r.Width = room;
        pLabel->SetRect(r);
        const CString fitted = CGOStdPrimitiveLabel::FitText(text, room, pMeasure);
        if (fitted.IsEmpty())
            continue;
        pLabel->SetText(fitted);
        labels.push_back(std::move(pLabel));
    }
    return labels;
}

void CInstBusBase::DrawCustom(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                              const Gdiplus::RectF* pClip, int flags)
{
    (void)pClip, (void)flags;
    const CGrowingFaceMeasure measure;
    for (const auto& pLabel : LayOutMemberLabels(measure.Get()))
        if (pLabel->IsVisible())
            pLabel->Draw(pGraphics, scale, position);
}

void CInstBusBase::Recompile()
{
    CSynth* pSynth = GetSynth();
    if (!pSynth)
        return;
    // The bulk change around this one compiles the new bus in full.
    pSynth->MarkSoundCodeStale();
    if (IsBulkChange(pSynth))
        return;
    CEngineLock lock(g_engineMutex);
    pSynth->RecompileAll();
}

// ---- creator -----------------------------------------------------------------------------------

CInstBusCreate::CInstBusCreate(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstBusBase(kBusCreateId, pParent, pPosition)
{
    (void)typeId;
}

CInstBusCreate::~CInstBusCreate() = default;

CString CInstBusCreate::GetName() { return LoadResString(kIdsCreateName); }
CString CInstBusCreate::GetDescription() { return LoadResString(kIdsCreateDescription); }

std::vector<CConnectorBase*> CInstBusCreate::Members()
{
    std::vector<CConnectorBase*> members;
    for (size_t i = 1; i < m_inputs.size(); ++i)
        members.push_back(m_inputs[i]);
    return members;
}

void CInstBusCreate::LoadData(CArchive& ar, short version)
{
    const int count = LoadCountAndWidth(ar, version);
    for (int n = 0; n < count; ++n) {
        const int index = GetInputCount();
        auto* pIn = new CConnectorIn(this, index, 0, SparePinY(index));
        pIn->SetType(kConnectorTemplate);
        m_inputs.push_back(pIn);
    }
    for (size_t i = 0; i < m_outputs.size(); ++i) {
        m_outputs[i]->SetIndex(static_cast<int>(i));
        m_outputs[i]->SetPinOffset(static_cast<SHORT>(m_width), m_outputs[i]->GetPinY());
    }
}

void CInstBusCreate::Init()
{
    ParseNames();
    AddConnectorsForNames();
    LabelConnectors();
}

Gdiplus::RectF CInstBusCreate::GetBodyRect(float scale)
{
    Gdiplus::RectF r = GrowingFaceBodyRect(*this, scale, 2);
    r.Width = (m_width + 2) * scale;
    return r;
}

void CInstBusCreate::AddConnectorsForNames()
{
    m_spares.RestoreLinked(m_inputs, [](CConnectorIn* p) { return TemplateWhenNone(p->GetLinkedType()); });
    const int wanted = WantedMembers();
    while (GetInputCount() - 1 < wanted && m_spares.Reuse(m_inputs, kConnectorTemplate))
        ;
    while (GetInputCount() - 1 < wanted) {
        const int index = GetInputCount();
        auto* pIn = new CConnectorIn(this, index, 0, SparePinY(index));
        pIn->SetType(kConnectorTemplate);
        m_inputs.push_back(pIn);
    }
}

void CInstBusCreate::RemoveSurplusConnectors()
{
    while (GetInputCount() - 1 > WantedMembers() && m_inputs.back()->GetLinkCount() == 0)
        m_spares.Park(m_inputs);
}

void CInstBusCreate::LabelConnectors()
{
    for (int i = 1; i < GetInputCount(); ++i) {
        CConnectorIn* pIn = m_inputs[static_cast<size_t>(i)];
        if (i - 1 < WantedMembers()) {
            pIn->SetLabel(m_names[static_cast<size_t>(i - 1)]);
            if (pIn->GetPreviousType() == kConnectorNone)
                pIn->SetType(TemplateWhenNone(pIn->GetLinkedType()));
        } else {
            pIn->SetType(kConnectorTemplate);
            pIn->SetLabel(kNotApplicable);
        }
    }
}

void CInstBusCreate::Sync()
{
    AddConnectorsForNames();
    RemoveSurplusConnectors();
    LabelConnectors();
}

void CInstBusCreate::OnInputLinkChanged(int inputIndex)
{
    if (inputIndex <= 0)
        return;
    EnsureNames();
    if (CConnectorIn* pIn = GetInput(inputIndex))
        pIn->SetType(TemplateWhenNone(pIn->GetLinkedType()));
    Sync();
}

void CInstBusCreate::OnOutputLinkChanged(int outputIndex)
{
    CInst::OnOutputLinkChanged(outputIndex);
    EnsureNames();
    LabelConnectors();
}

template <class Fn> void CInstBusCreate::ForEachMember(const CString& channel, bool bWildcard, Fn fn)
{
    EnsureNames();
    const int members = std::min(GetInputCount() - 1, WantedMembers());
    for (int i = 1; i <= members; ++i)
        if ((bWildcard && channel.IsEmpty()) || m_names[static_cast<size_t>(i - 1)] == channel)
            fn(m_inputs[static_cast<size_t>(i)], i);
}

CConnectorIn* CInstBusCreate::FirstMember(const CString& channel)
{
    CConnectorIn* pFirst = nullptr;
    ForEachMember(channel, false, [&](CConnectorIn* pIn, int) {
        if (!pFirst)
            pFirst = pIn;
    });
    return pFirst;
}

void CInstBusCreate::R2L_BusAllocateOffsets(const CString& channel, DWORD id, int& offset, int)
{
    ForEachMember(channel, true, [&](CConnectorIn* pIn, int) { pIn->R2L_AllocateOffsets(id, offset); });
}

void CInstBusCreate::R2L_BusCompile(const CString& channel, DWORD id, int section, CCodeSink& sink, int)
{
    ForEachMember(channel, false, [&](CConnectorIn* pIn, int) { pIn->R2L_Compile(id, section, sink); });
}

void CInstBusCreate::R2L_BusInitData(const CString& channel, DWORD id, CMonoSoundProcess* pProcess, int)
{
    ForEachMember(channel, false, [&](CConnectorIn* pIn, int) { pIn->R2L_InitData(id, pProcess); });
}

void CInstBusCreate::R2L_BusInitSound(const CString& channel, DWORD id, CPolyCodeSet* pCodeSet, int)
{
    const bool bSelective = pCodeSet && pCodeSet->m_bSelective;
    if (static_cast<int>(id) != m_initSoundMarksId && bSelective) {
        m_initSoundMarksId = static_cast<int>(id);
        m_initSoundMarks.assign(m_inputs.size(), false);
    }
    if (!channel.IsEmpty()) {
        ForEachMember(channel, false, [&](CConnectorIn* pIn, int i) {
            pIn->R2L_InitSound(id, pCodeSet);
            if (static_cast<size_t>(i) < m_initSoundMarks.size())
                m_initSoundMarks[static_cast<size_t>(i)] = true;
        });
        return;
    }
    if (pCodeSet && static_cast<int>(pCodeSet->GetPassId()) != m_initSoundMarksId)
        m_initSoundMarks.clear();
    ForEachMember(channel, true, [&](CConnectorIn* pIn, int i) {
        const bool bMarked = static_cast<size_t>(i) < m_initSoundMarks.size() && m_initSoundMarks[static_cast<size_t>(i)];
        if (bMarked || !pCodeSet) {
            pIn->R2L_InitSound(id, pCodeSet);
            return;
        }
        // Members no selective visit reached by name do not decide the voice's lifetime.
        const bool bEnvelopes = pCodeSet->m_bEnvelopes;
        pCodeSet->m_bEnvelopes = false;
        pIn->R2L_InitSound(id, pCodeSet);
        pCodeSet->m_bEnvelopes = bEnvelopes;
    });
    m_initSoundMarks.clear();
}

int CInstBusCreate::R2L_BusGetOffset(const CString& channel, DWORD id, int)
{
    for (int i = 1; i <= std::min(GetInputCount() - 1, WantedMembers()); ++i)
        if (m_names[static_cast<size_t>(i - 1)] == channel)
            return m_inputs[static_cast<size_t>(i)]->GetOffset(id);
    return 0;
}

// The first member of the name answers with a trigger id of its own.
#define QN_BUS_MEMBER_VALUE(empty, call)          \
    CConnectorIn* pIn = FirstMember(channel);     \
    (void)id;                                     \
    return pIn ? pIn->call(NewTriggerId()) : empty;

float CInstBusCreate::R2L_BusGetFloat(const CString& channel, DWORD id, int) { QN_BUS_MEMBER_VALUE(0.0f, GetFloat) }
int CInstBusCreate::R2L_BusGetInt(const CString& channel, DWORD id, int) { QN_BUS_MEMBER_VALUE(0, GetInt) }
CString CInstBusCreate::R2L_BusGetString(const CString& channel, DWORD id, int)
{
    QN_BUS_MEMBER_VALUE(CString(), GetString)
}
Gdiplus::PointF CInstBusCreate::R2L_BusGetPoint(const CString& channel, DWORD id, int)
{
    QN_BUS_MEMBER_VALUE(Gdiplus::PointF(0, 0), GetPoint)
}
Gdiplus::RectF* CInstBusCreate::R2L_BusGetArea(const CString& channel, DWORD id, int)
{
    QN_BUS_MEMBER_VALUE(nullptr, GetArea)
}
Gdiplus::ARGB* CInstBusCreate::R2L_BusGetColor(const CString& channel, DWORD id, int)
{
    QN_BUS_MEMBER_VALUE(nullptr, GetColor)
}
CPaintTool* CInstBusCreate::R2L_BusGetPaintTool(const CString& channel, DWORD id, int)
{
    QN_BUS_MEMBER_VALUE(nullptr, GetPaintTool)
}
std::vector<int>* CInstBusCreate::R2L_BusGetIntArray(const CString& channel, DWORD id, int)
{
    QN_BUS_MEMBER_VALUE(nullptr, GetIntArray)
}
std::vector<float>* CInstBusCreate::R2L_BusGetFloatArray(const CString& channel, DWORD id, int)
{
    QN_BUS_MEMBER_VALUE(nullptr, GetFloatArray)
}
std::vector<CString>* CInstBusCreate::R2L_BusGetStringArray(const CString& channel, DWORD id, int)
{
    QN_BUS_MEMBER_VALUE(nullptr, GetStringArray)
}
std::vector<Gdiplus::PointF>* CInstBusCreate::R2L_BusGetPointArray(const CString& channel, DWORD id, int)
{
    QN_BUS_MEMBER_VALUE(nullptr, GetPointArray)
}
Gdiplus::ColorMatrix* CInstBusCreate::R2L_BusGetColorMatrix(const CString& channel, DWORD id, int)
{
    QN_BUS_MEMBER_VALUE(nullptr, GetColorMatrix)
}

#undef QN_BUS_MEMBER_VALUE

void CInstBusCreate::R2L_BusSetInOutType(const CString& channel, DWORD id, int connectorType, int)
{
    ForEachMember(channel, false, [&](CConnectorIn* pIn, int) {
        pIn->SetType(connectorType);
        pIn->R2L_SetInOutType(id, connectorType);
    });
}

void CInstBusCreate::R2L_BusGetNames(DWORD id, std::vector<CString>& names, int)
{
    (void)id;
    EnsureNames();
    names.insert(names.end(), m_names.begin(), m_names.end());
}

void CInstBusCreate::R2L_BusGetPolyStreamEndPoints(const CString& channel, DWORD id, CPolyEndPointSet& endPoints,
                                                   int)
{
    ForEachMember(channel, true, [&](CConnectorIn* pIn, int) { pIn->R2L_GetPolyStreamEndPoints(id, endPoints); });
}

void CInstBusCreate::L2R_TriggerId(DWORD id, int index)
{
    if (index == 0) {
        ParseNames();
        Sync();
        Recompile();
        return;
    }
    CConnectorIn* pIn = GetInput(index);
    CConnectorOut* pOut = GetOutput(0);
    if (!pIn || !pOut)
        return;
    EnsureNames();
    pOut->L2R_BusTriggerId(id, pIn->GetLabel());
}

void CInstBusCreate::L2R_ReLink(DWORD id, int index)
{
    if (static_cast<int>(id) == m_lastReLinkId)
        return;
    m_lastReLinkId = static_cast<int>(id);
    EnsureNames();
    CConnectorOut* pOut = GetOutput(0);
    if (pOut && index >= 1 && index <= WantedMembers() && index < GetInputCount())
        pOut->L2R_BusReLink(m_inputs[static_cast<size_t>(index)]->GetLabel(), id);
}

void CInstBusCreate::L2R_OffsetChange(DWORD id, CInst* pOrigin, int index)
{
    CConnectorOut* pOut = GetOutput(0);
    if (pOut && index >= 1 && index < GetInputCount())
        pOut->L2R_BusOffsetChange(id, pOrigin, m_inputs[static_cast<size_t>(index)]->GetLabel());
}

bool CInstBusCreate::L2R_StreamIsActive(DWORD id, int)
{
    CConnectorOut* pOut = GetOutput(0);
    return pOut && pOut->L2R_StreamIsActive(id);
}

void CInstBusCreate::L2R_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints, int index)
{
    EnsureNames();
    CConnectorOut* pOut = GetOutput(0);
    if (pOut && index >= 1 && index <= WantedMembers())
        pOut->L2R_BusGetPolyStreamEndPoints(m_names[static_cast<size_t>(index - 1)], id, endPoints);
}

// ---- extractor ---------------------------------------------------------------------------------

CInstBusExtract::CInstBusExtract(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstBusBase(kBusExtractId, pParent, pPosition)
{
    (void)typeId;
}

CInstBusExtract::~CInstBusExtract() = default;

CString CInstBusExtract::GetName() { return LoadResString(kIdsExtractName); }
CString CInstBusExtract::GetDescription() { return LoadResString(kIdsExtractDescription); }

std::vector<CConnectorBase*> CInstBusExtract::Members()
{
    return std::vector<CConnectorBase*>(m_outputs.begin(), m_outputs.end());
}

void CInstBusExtract::ParseNames()
{
    CInstBusBase::ParseNames();
    m_lastTriggerIds.assign(m_names.size(), -1);
}

const CString* CInstBusExtract::NameOf(int n)
{
    EnsureNames();
    return n >= 0 && n < WantedMembers() && n < GetOutputCount() ? &m_names[static_cast<size_t>(n)] : nullptr;
}

void CInstBusExtract::LoadData(CArchive& ar, short version)
{
    const int count = LoadCountAndWidth(ar, version);
    for (int n = 0; n < count; ++n) {
        const int index = GetOutputCount();
        auto* pOut = new CConnectorOut(this, index, static_cast<SHORT>(m_width), SparePinY(index));
        pOut->SetType(kConnectorTemplate);
        m_outputs.push_back(pOut);
    }
}

void CInstBusExtract::Init()
{
    ParseNames();
    AddConnectorsForNames();
    LabelConnectors();
}

Gdiplus::RectF CInstBusExtract::GetBodyRect(float scale)
{
    Gdiplus::RectF r = GrowingFaceBodyRect(*this, scale, 3);
    r.Width = (m_width + 2) * scale;
    return r;
}

void CInstBusExtract::AddConnectorsForNames()
{
    const DWORD id = NewTriggerId();
    m_spares.RestoreLinked(m_outputs,
                           [id](CConnectorOut* p) { return TemplateWhenNone(GetOutputLinkedType(p, id)); });
    const int wanted = WantedMembers();
    while (GetOutputCount() < wanted && m_spares.Reuse(m_outputs, kConnectorTemplate))
        ;
    while (GetOutputCount() < wanted) {
        const int index = GetOutputCount();
        auto* pOut = new CConnectorOut(this, index, static_cast<SHORT>(m_width), SparePinY(index));
        pOut->SetType(kConnectorTemplate);
        m_outputs.push_back(pOut);
    }
}

void CInstBusExtract::RemoveSurplusConnectors()
{
    while (GetOutputCount() > WantedMembers() && m_outputs.back()->GetLinkCount() == 0)
        m_spares.Park(m_outputs);
}

void CInstBusExtract::TypeFromLinks(int n, DWORD id)
{
    CConnectorOut* pOut = GetOutput(n);
    CConnectorIn* pBus = GetInput(1);
    const CString* pName = NameOf(n);
    if (!pOut)
        return;
    int t = GetOutputLinkedType(pOut, id);
    if (t == kConnectorNone) {
        if (pBus && pName && pOut->GetLinkCount() == 0 && IsConnectorTypeInGroup(pOut->GetType(), kGroupFloatStream))
            pBus->R2L_BusSetInOutType(*pName, id, kConnectorStream);
        t = kConnectorTemplate;
    }
    pOut->SetType(t);
}

void CInstBusExtract::LabelConnectors()
{
    const DWORD id = NewTriggerId();
    CConnectorIn* pBus = GetInput(1);
    for (int n = 0; n < GetOutputCount(); ++n) {
        CConnectorOut* pOut = m_outputs[static_cast<size_t>(n)];
        const CString* pName = NameOf(n);
        if (!pName) {
            pOut->SetType(kConnectorTemplate);
            pOut->SetLabel(kNotApplicable);
            continue;
        }
        pOut->SetLabel(*pName);
        TypeFromLinks(n, id);
        if (pBus && IsSoundType(pOut->GetType()))
            pBus->R2L_BusSetInOutType(*pName, id, pOut->GetType());
    }
}

void CInstBusExtract::Sync()
{
    AddConnectorsForNames();
    RemoveSurplusConnectors();
    LabelConnectors();
}

void CInstBusExtract::OnOutputLinkChanged(int outputIndex)
{
    EnsureNames();
    if (GetOutput(outputIndex))
        TypeFromLinks(outputIndex, NewTriggerId());
    Sync();
}

void CInstBusExtract::R2L_AllocateOffsets(DWORD id, int& offset, int index)
{
    if (!NameOf(index) || static_cast<int>(id) == m_lastAllocateId)
        return;
    m_lastAllocateId = static_cast<int>(id);
    m_dataOffset = offset;
    offset += kExtractVariableBytes;
    for (CConnectorOut* pOut : m_outputs)
        if (IsSoundType(pOut->GetType()))
            offset += kExtractVariableBytes;
    if (CConnectorIn* pBus = GetInput(1))
        pBus->R2L_BusAllocateOffsets(CString(), id, offset);
}

int CInstBusExtract::R2L_GetOffset(DWORD id, int index)
{
    (void)id;
    int offset = m_dataOffset + kExtractVariableBytes;
    for (int n = 0; n < index && n < GetOutputCount(); ++n)
        if (IsSoundType(m_outputs[static_cast<size_t>(n)]->GetType()))
            offset += kExtractVariableBytes;
    return offset;
}

void CInstBusExtract::R2L_Compile(DWORD id, int section, CCodeSink& sink, int index)
{
    const CString* pName = NameOf(index);
    CConnectorIn* pBus = GetInput(1);
    if (!pName || !pBus)
        return;
    const CString name = *pName;
    pBus->R2L_BusCompile(name, id, section, sink);
    // Double and boolean stream types move their own lanes; everything else moves float lanes.
    const int type = GetOutput(index)->GetType();
    const int laneType = IsConnectorTypeInGroup(type, kGroupDoubleStream)    ? kConnectorStreamDouble
                         : IsConnectorTypeInGroup(type, kGroupBooleanStream) ? kConnectorStreamBoolean
                                                                              : kConnectorStream;
    const int memberOffset = pBus->R2L_BusGetOffset(name, id);
    AppendConversionStub(GetLoadConversionStub(laneType, laneType, memberOffset, m_dataOffset), section, sink);
    AppendConversionStub(GetStoreConversionStub(laneType, R2L_GetOffset(id, index)), section, sink);
}

void CInstBusExtract::R2L_InitData(DWORD id, CMonoSoundProcess* pProcess, int index)
{
    SetMonoSoundProcess(pProcess);
    const CString* pName = NameOf(index);
    if (CConnectorIn* pBus = GetInput(1); pBus && pName)
        pBus->R2L_BusInitData(*pName, id, pProcess);
}

void CInstBusExtract::R2L_InitSound(DWORD id, CPolyCodeSet* pCodeSet, int index)
{
    const CString* pName = NameOf(index);
    CConnectorIn* pBus = GetInput(1);
    if (!pBus || !pName)
        return;
    pBus->R2L_BusInitSound(pCodeSet && pCodeSet->m_bSelective ? *pName : CString(), id, pCodeSet);
}

template <class T, class Get> T CInstBusExtract::Named(int index, T empty, Get get)
{
    const CString* pName = NameOf(index);
    CConnectorIn* pBus = GetInput(1);
    return pName && pBus ? get(pBus, *pName) : empty;
}

#define QN_EXTRACT_VALUE(T, empty, getter) \
    return Named<T>(index, empty, [id](CConnectorIn* p, const CString& name) { return p->getter(name, id); });

bool CInstBusExtract::R2L_GetBoolean(DWORD id, int index) { return R2L_GetInt(id, index) != 0; }
int CInstBusExtract::R2L_GetInt(DWORD id, int index) { QN_EXTRACT_VALUE(int, 0, R2L_BusGetInt) }
float CInstBusExtract::R2L_GetFloat(DWORD id, int index) { QN_EXTRACT_VALUE(float, 0.0f, R2L_BusGetFloat) }
CString CInstBusExtract::R2L_GetString(DWORD id, int index) { QN_EXTRACT_VALUE(CString, CString(), R2L_BusGetString) }
Gdiplus::RectF* CInstBusExtract::R2L_GetArea(DWORD id, int index)
{
    QN_EXTRACT_VALUE(Gdiplus::RectF*, nullptr, R2L_BusGetArea)
}
Gdiplus::PointF CInstBusExtract::R2L_GetPoint(DWORD id, int index)
{
    QN_EXTRACT_VALUE(Gdiplus::PointF, Gdiplus::PointF(0, 0), R2L_BusGetPoint)
}
std::vector<Gdiplus::PointF>* CInstBusExtract::R2L_GetPointArray(DWORD id, int index)
{
    QN_EXTRACT_VALUE(std::vector<Gdiplus::PointF>*, nullptr, R2L_BusGetPointArray)
}
Gdiplus::ARGB* CInstBusExtract::R2L_GetColor(DWORD id, int index)
{
    QN_EXTRACT_VALUE(Gdiplus::ARGB*, nullptr, R2L_BusGetColor)
}
CPaintTool* CInstBusExtract::R2L_GetPaintTool(DWORD id, int index)
{
    QN_EXTRACT_VALUE(CPaintTool*, nullptr, R2L_BusGetPaintTool)
}
std::vector<int>* CInstBusExtract::R2L_GetIntArray(DWORD id, int index)
{
    QN_EXTRACT_VALUE(std::vector<int>*, nullptr, R2L_BusGetIntArray)
}
std::vector<float>* CInstBusExtract::R2L_GetFloatArray(DWORD id, int index)
{
    QN_EXTRACT_VALUE(std::vector<float>*, nullptr, R2L_BusGetFloatArray)
}
std::vector<CString>* CInstBusExtract::R2L_GetStringArray(DWORD id, int index)
{
    QN_EXTRACT_VALUE(std::vector<CString>*, nullptr, R2L_BusGetStringArray)
}
Gdiplus::ColorMatrix* CInstBusExtract::R2L_GetColorMatrix(DWORD id, int index)
{
    QN_EXTRACT_VALUE(Gdiplus::ColorMatrix*, nullptr, R2L_BusGetColorMatrix)
}

#undef QN_EXTRACT_VALUE

void CInstBusExtract::FireMembers(DWORD id)
{
    for (int n = 0; n < std::min(GetOutputCount(), WantedMembers()); ++n)
        m_outputs[static_cast<size_t>(n)]->Trigger(id);
}

void CInstBusExtract::L2R_TriggerId(DWORD id, int index)
{
    if (index == 1) {
        EnsureNames();
        FireMembers(id);
        return;
    }
    if (index != 0)
        return;
    ParseNames();
    Sync();
    FireMembers(id);
    const bool bSound = std::any_of(m_outputs.begin(), m_outputs.end(), [](CConnectorOut* p) {
        return IsSoundType(p->GetType()) || p->GetType() == kConnectorTemplate;
    });
    if (bSound)
        Recompile();
}

void CInstBusExtract::L2R_BusTriggerId(DWORD id, const CString& channel, int)
{
    EnsureNames();
    for (int n = 0; n < std::min(GetOutputCount(), WantedMembers()); ++n) {
        if (m_names[static_cast<size_t>(n)] != channel || static_cast<size_t>(n) >= m_lastTriggerIds.size())
            continue;
        if (m_lastTriggerIds[static_cast<size_t>(n)] == static_cast<int>(id))
            continue;
        m_lastTriggerIds[static_cast<size_t>(n)] = static_cast<int>(id);
        m_outputs[static_cast<size_t>(n)]->Trigger(id);
    }
}

void CInstBusExtract::L2R_BusReLink(const CString& channel, DWORD id, int)
{
    (void)channel;
    for (CConnectorOut* pOut : m_outputs)
        if (IsConnectorTypeInGroup(pOut->GetType(), kGroupFloatStream))
            pOut->L2R_ReLink(id);
}

void CInstBusExtract::L2R_BusOffsetChange(DWORD id, CInst* pOrigin, const CString& channel, int)
{
    for (int n = 0; n < GetOutputCount(); ++n)
        if (const CString* pName = NameOf(n); pName && *pName == channel)
            m_outputs[static_cast<size_t>(n)]->L2R_OffsetChange(id, pOrigin);
}

void CInstBusExtract::R2L_SetInOutType(DWORD id, int connectorType, int index)
{
    if (static_cast<int>(id) == m_lastSetTypeId)
        return;
    m_lastSetTypeId = static_cast<int>(id);
    if (CConnectorOut* pOut = GetOutput(index))
        pOut->SetType(connectorType);
    EnsureNames();
    CConnectorIn* pNames = GetInput(0);
    if (m_names.empty() && pNames && pNames->GetLinkCount() > 0) {
        ParseNames();
        AddConnectorsForNames();
        LabelConnectors();
    }
    const CString* pName = NameOf(index);
    if (CConnectorIn* pBus = GetInput(1); pBus && pName)
        pBus->R2L_BusSetInOutType(*pName, id, connectorType);
}

int CInstBusExtract::L2R_BusGetInputType(const CString& channel, DWORD id, int)
{
    for (int n = 0; n < GetOutputCount(); ++n)
        if (const CString* pName = NameOf(n); pName && *pName == channel)
            return GetOutputLinkedType(m_outputs[static_cast<size_t>(n)], id);
    return 0;
}

bool CInstBusExtract::L2R_StreamIsActive(DWORD id, int)
{
    if (static_cast<int>(id) == m_streamActiveId)
        return m_bStreamActive != 0;
    m_streamActiveId = static_cast<int>(id);
    m_bStreamActive = 0;
    for (CConnectorOut* pOut : m_outputs) {
        const int type = pOut->GetType();
        if ((IsConnectorTypeInGroup(type, kGroupFloatStream) || type == kConnectorTemplate) &&
            pOut->L2R_StreamIsActive(id)) {
            m_bStreamActive = 1;
            break;
        }
    }
    return m_bStreamActive != 0;
}

void CInstBusExtract::L2R_BusGetPolyStreamEndPoints(const CString& channel, DWORD id, CPolyEndPointSet& endPoints,
                                                    int)
{
    for (int n = 0; n < GetOutputCount(); ++n) {
        const CString* pName = NameOf(n);
        if (channel.IsEmpty() || (pName && *pName == channel))
            m_outputs[static_cast<size_t>(n)]->L2R_GetPolyStreamEndPoints(id, endPoints);
    }
}

void CInstBusExtract::R2L_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints, int index)
{
    const CString* pName = NameOf(index);
    if (CConnectorIn* pBus = GetInput(1); pBus && pName)
        pBus->R2L_BusGetPolyStreamEndPoints(*pName, id, endPoints);
}
