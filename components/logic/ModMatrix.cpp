#include "components/logic/ModMatrix.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/ModuleIO.h"
#include "core/StreamForwarding.h"
#include "engine/EngineMutex.h"
#include "engine/PolyCodeSet.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/Resources.h"
#include "plugin/StringHelpers.h"

namespace {

constexpr UINT kIdsName = 23047;
constexpr UINT kIdsDescription = 23048;
constexpr SHORT kNewOutputPinX = 6;
constexpr int kMinimumRows = 3;
// Each output's variable: four float lanes.
constexpr int kOutputBytes = 16;
// The four zero floats every sound-process block holds.
constexpr int kZeroVectorOffset = 4096;

// movaps xmm0,[rbp+d]; addps xmm0,[rbp+d]; movaps [rbp+d],xmm0.
constexpr BYTE kLoad[3] = {0x0F, 0x28, 0x85};
constexpr BYTE kAdd[3] = {0x0F, 0x58, 0x85};
constexpr BYTE kStore[3] = {0x0F, 0x29, 0x85};

bool IsRealType(int type) { return type != kConnectorTemplate && type != kConnectorNone; }

// The sums are written as float lanes; double streams would read a neighbour's variable.
bool IsFloatLaneSound(int type)
{
    return IsConnectorTypeInGroup(type, kGroupStream) && !IsConnectorTypeInGroup(type, kGroupDoubleStream);
}

void Emit(CCodeSink& sink, const BYTE (&opcode)[3], int displacement)
{
    BYTE bytes[7];
    std::memcpy(bytes, opcode, 3);
    // Little-endian, as the machine reads it.
    for (int i = 0; i < 4; ++i)
        bytes[3 + i] = static_cast<BYTE>((static_cast<unsigned>(displacement) >> (8 * i)) & 0xFF);
    sink.AppendBytes(bytes, sizeof bytes);
}

} // namespace

CInstModMatrix::CInstModMatrix(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(kModMatrixId, pParent, pPosition)
{
    (void)typeId;
}

CInstModMatrix::~CInstModMatrix() = default;

CString CInstModMatrix::GetName() { return LoadResString(kIdsName); }
CString CInstModMatrix::GetDescription() { return LoadResString(kIdsDescription); }

bool CInstModMatrix::IsSound() const { return IsConnectorTypeInGroup(m_outputType, kGroupStream); }

CConnectorIn* CInstModMatrix::MakeInput(int index)
{
    auto* p = new CConnectorIn(this, index, 0, SparePinY(index));
    p->SetType(kConnectorTemplate);
    return p;
}

CConnectorOut* CInstModMatrix::MakeOutput(int index)
{
    auto* p = new CConnectorOut(this, index, kNewOutputPinX, SparePinY(index));
    p->SetType(kConnectorTemplate);
    return p;
}

void CInstModMatrix::ParseRoutes(const CString& text)
{
    const size_t sources = static_cast<size_t>(std::max(GetInputCount() - 2, 0));
    const size_t outputs = static_cast<size_t>(std::max(GetOutputCount() - 1, 0));
    m_sourceRoutes.assign(sources, {});
    m_outputSources.assign(outputs, {});
    std::vector<CString> pieces;
    if (!text.IsEmpty())
        SplitString(text, pieces, ",", true, true);
    for (size_t i = 0; i + 1 < pieces.size(); i += 2) {
        const long s = std::atol(pieces[i].GetString());
        const long o = std::atol(pieces[i + 1].GetString());
        if (s < 0 || o < 0 || static_cast<size_t>(s) >= sources || static_cast<size_t>(o) >= outputs)
            continue;
        m_sourceRoutes[static_cast<size_t>(s)].push_back(static_cast<int>(o));
        m_outputSources[static_cast<size_t>(o)].push_back(static_cast<int>(s));
    }
    m_bRoutesDirty = 0;
}

void CInstModMatrix::EmptyRoutes()
{
    m_sourceRoutes.assign(static_cast<size_t>(std::max(GetInputCount() - 2, 0)), {});
    m_outputSources.assign(static_cast<size_t>(std::max(GetOutputCount() - 1, 0)), {});
}

bool CInstModMatrix::ReadRoutes(DWORD id)
{
    CConnectorIn* pIn = GetInput(0);
    const CString text = pIn ? pIn->GetString(id) : CString();
    ParseRoutes(text);
    if (text == m_text)
        return false;
    m_text = text;
    RedrawIfShown(*this);
    return true;
}

// ---- connectors and types ------------------------------------------------------------------------

void CInstModMatrix::GrowConnectors()
{
    const auto grow = [this](auto& live, auto& spares, auto make) {
        if (spares.GetSpares().empty()) {
            if (live.back()->GetLinkCount() > 0) {
                live.back()->SetType(m_inputType);
                live.push_back(make(static_cast<int>(live.size())));
            }
            return;
        }
        spares.RestoreLinked(live, [this](auto*) { return m_inputType; });
        // One free connector ends the side, taken from the spares while there are any.
        if (live.back()->GetLinkCount() > 0 && !spares.Reuse(live, kConnectorTemplate))
            live.push_back(make(static_cast<int>(live.size())));
    };
    grow(m_inputs, m_spareInputs, [this](int index) { return MakeInput(index); });
    grow(m_outputs, m_spareOutputs, [this](int index) { return MakeOutput(index); });
}

void CInstModMatrix::TrimConnectors()
{
    m_spareInputs.Trim(m_inputs);
    m_inputs.back()->SetType(kConnectorTemplate);
    m_spareOutputs.Trim(m_outputs);
    m_outputs.back()->SetType(kConnectorTemplate);
}

void CInstModMatrix::ApplyTypes()
{
    if (!IsFloatLaneSound(m_outputType) && IsRealType(m_outputType))
        m_inputType = m_outputType = kConnectorStream;
    for (int i = 1; i < GetInputCount(); ++i)
        m_inputs[static_cast<size_t>(i)]->SetType(m_inputType);
    const SHORT pinX = GrowingFaceOutputPinX(*this);
    for (CConnectorOut* pOut : m_outputs) {
        pOut->SetType(m_outputType);
        pOut->SetPinOffset(pinX, pOut->GetPinY());
    }
}

void CInstModMatrix::ReturnToTemplateWhenUnlinked()
{
    if (GetInputCount() == 2 && GetOutputCount() == 1 && m_inputs[1]->GetLinkCount() == 0 &&
        m_outputs[0]->GetLinkCount() == 0) {
        m_inputType = m_outputType = kConnectorTemplate;
        ApplyTypes();
    }
}

void CInstModMatrix::OnInputLinkChanged(int inputIndex)
{
    GrowConnectors();
    if (inputIndex == 0 && m_inputs[0]->GetLinkCount() == 0) {
        EmptyRoutes();
        m_bRoutesDirty = 1;
    }
    CConnectorIn* pIn = GetInput(inputIndex);
    const int t = pIn ? pIn->GetLinkedType() : kConnectorTemplate;
    if (m_outputType == kConnectorTemplate && IsRealType(t))
        m_inputType = m_outputType = t;
    if (t == kConnectorTemplate && GetInputCount() > 2)
        m_inputType = m_outputType = m_loadedType;
    ApplyTypes();
    TrimConnectors();
    ReturnToTemplateWhenUnlinked();
    ReadRoutes(NewTriggerId());
}

void CInstModMatrix::OnOutputLinkChanged(int outputIndex)
{
    GrowConnectors();
    CConnectorOut* pOut = GetOutput(outputIndex);
    const int t = pOut ? GetOutputLinkedType(pOut, NewTriggerId()) : kConnectorTemplate;
    if (m_inputType == kConnectorTemplate && IsRealType(t))
        m_inputType = t;
    ApplyTypes();
    TrimConnectors();
    ReturnToTemplateWhenUnlinked();
    ReadRoutes(NewTriggerId());
}

void CInstModMatrix::R2L_SetInOutType(DWORD id, int connectorType, int)
{
    if (static_cast<int>(id) == m_lastSetTypeId)
        return;
    m_lastSetTypeId = static_cast<int>(id);
    const int current = m_outputs[0]->GetType();
    const bool bFloat = IsConnectorTypeInGroup(current, kGroupFloatStream) &&
                        IsConnectorTypeInGroup(connectorType, kGroupFloatStream);
    const bool bBoolean = IsConnectorTypeInGroup(current, kGroupBooleanStream) &&
                          IsConnectorTypeInGroup(connectorType, kGroupBooleanStream);
    if (!bFloat && !bBoolean)
        return;
    for (int i = 1; i + 1 < GetInputCount(); ++i) {
        m_inputs[static_cast<size_t>(i)]->SetType(connectorType);
        m_inputs[static_cast<size_t>(i)]->R2L_SetInOutType(id, connectorType);
    }
    for (int o = 0; o + 1 < GetOutputCount(); ++o)
        m_outputs[static_cast<size_t>(o)]->SetType(connectorType);
    m_inputType = m_outputType = connectorType;
}

// ---- records -----------------------------------------------------------------------------------

void CInstModMatrix::LoadData(CArchive& ar, short version)
{
    (void)version;
    int type = 0;
    int inputs = 0;
    int outputs = 0;
    ar >> type >> inputs >> outputs;
    const int lastInput = CheckedGrowingLastIndex(ar, inputs, GetInputCount());
    const int lastOutput = CheckedGrowingLastIndex(ar, outputs, GetOutputCount());
    m_outputType = m_inputType = m_loadedType = RemapLegacyConnectorType(type);
    while (GetInputCount() <= lastInput)
        m_inputs.push_back(MakeInput(GetInputCount()));
    while (GetOutputCount() <= lastOutput) {
        CConnectorOut* pOut = MakeOutput(GetOutputCount());
        pOut->SetType(m_outputType);
        m_outputs.push_back(pOut);
    }
    ar >> m_text;
    ApplyTypes();
    m_inputs.back()->SetType(kConnectorTemplate);
    m_outputs.back()->SetType(kConnectorTemplate);
    ParseRoutes(m_text);
}

void CInstModMatrix::SaveData(CArchive& ar)
{
    ar << m_inputType << static_cast<int>(GetInputCount() - 2) << static_cast<int>(GetOutputCount() - 2) << m_text;
}

// ---- face ----------------------------------------------------------------------------------------

Gdiplus::RectF CInstModMatrix::GetBodyRect(float scale) { return GrowingFaceBodyRect(*this, scale, kMinimumRows); }
Gdiplus::RectF CInstModMatrix::GetLabelRect(const Gdiplus::PointF& position) { return GrowingFaceLabelRect(position); }

void CInstModMatrix::Draw(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                          const Gdiplus::RectF* pClip, int flags)
{
    PrepareGrowingFace(*this);
    CInst::Draw(pGraphics, position, scale, pClip, flags);
}

void CInstModMatrix::DrawCustom(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                                const Gdiplus::RectF* pClip, int flags)
{
    (void)pClip, (void)flags;
    if (m_bRoutesDirty)
        ReadRoutes(NewTriggerId());
    const float right = GrowingFaceWidth(*this) - 2;
    for (size_t k = 0; k < m_sourceRoutes.size(); ++k)
        for (int o : m_sourceRoutes[k])
            DrawRoutingLine(*this, pGraphics, position, scale, Gdiplus::PointF(0, 5.0f + 2.0f * static_cast<float>(k)),
                            Gdiplus::PointF(right, 3.0f + 2.0f * static_cast<float>(o)));
}

// ---- routing changes -------------------------------------------------------------------------------

void CInstModMatrix::L2R_TriggerId(DWORD id, int index)
{
    if (index != 0 || !ReadRoutes(id))
        return;
    CSynth* pSynth = GetSynth();
    // Other routes are other code, compiled here or by the bulk change around this one.
    if (pSynth && m_bOffsetsAllocated && IsSound())
        pSynth->MarkSoundCodeStale();
    if (pSynth && m_bOffsetsAllocated && !pSynth->m_bulkChangeActive && IsSound()) {
        for (CConnectorOut* pOut : m_outputs) {
            pOut->L2R_OffsetChange(id, this);
            CEngineLock lock(g_engineMutex);
            pOut->L2R_ReLink(id);
        }
    }
    RedrawIfShown(*this);
}

void CInstModMatrix::L2R_ReLink(DWORD id, int)
{
    if (static_cast<int>(id) == m_lastReLinkId)
        return;
    m_lastReLinkId = static_cast<int>(id);
    for (size_t o = 0; o < m_outputSources.size() && o + 1 < m_outputs.size(); ++o) {
        if (m_outputSources[o].empty())
            continue;
        m_outputs[o]->L2R_OffsetChange(id, this);
        m_outputs[o]->L2R_ReLink(id);
    }
}

bool CInstModMatrix::L2R_StreamIsActive(DWORD id, int)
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

void CInstModMatrix::L2R_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints, int)
{
    if (!IsSound() || static_cast<int>(id) == m_lastPolyEndPointsId)
        return;
    m_lastPolyEndPointsId = static_cast<int>(id);
    for (CConnectorOut* pOut : m_outputs)
        pOut->L2R_GetPolyStreamEndPoints(id, endPoints);
    for (int i = 1; i < GetInputCount(); ++i)
        m_inputs[static_cast<size_t>(i)]->R2L_GetPolyStreamEndPoints(id, endPoints);
}

void CInstModMatrix::R2L_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints, int)
{
    if (!IsSound() || static_cast<int>(id) == m_lastPolyEndPointsId)
        return;
    m_lastPolyEndPointsId = static_cast<int>(id);
    for (int i = 1; i < GetInputCount(); ++i)
        m_inputs[static_cast<size_t>(i)]->R2L_GetPolyStreamEndPoints(id, endPoints);
    for (CConnectorOut* pOut : m_outputs)
        pOut->L2R_GetPolyStreamEndPoints(id, endPoints);
}

// ---- stream code ---------------------------------------------------------------------------------

void CInstModMatrix::R2L_AllocateOffsets(DWORD id, int& offset, int)
{
    if (!IsSound() || static_cast<int>(id) == m_lastAllocateId)
        return;
    m_lastAllocateId = static_cast<int>(id);
    m_outputOffsets.clear();
    for (size_t o = 0; o < m_outputs.size(); ++o) {
        m_outputOffsets.push_back(offset);
        offset += kOutputBytes;
    }
    for (int i = 1; i < GetInputCount(); ++i)
        m_inputs[static_cast<size_t>(i)]->R2L_AllocateOffsets(id, offset);
    m_bOffsetsAllocated = 1;
}

int CInstModMatrix::R2L_GetOffset(DWORD id, int index)
{
    (void)id;
    return index >= 0 && static_cast<size_t>(index) < m_outputOffsets.size() ? m_outputOffsets[static_cast<size_t>(index)]
                                                                               : 0;
}

void CInstModMatrix::R2L_Compile(DWORD id, int section, CCodeSink& sink, int)
{
    if (!IsSound() || section < 0 || section > 3 || static_cast<int>(id) == m_lastCompileIds[section])
        return;
    m_lastCompileIds[section] = static_cast<int>(id);
    for (size_t s = 0; s < m_sourceRoutes.size(); ++s)
        if (!m_sourceRoutes[s].empty() && s + 1 < m_inputs.size())
            m_inputs[s + 1]->R2L_Compile(id, section, sink);
    for (size_t o = 0; o < m_outputSources.size() && o < m_outputOffsets.size(); ++o) {
        const std::vector<int>& sources = m_outputSources[o];
        if (sources.empty())
            continue;
        for (size_t k = 0; k < sources.size(); ++k)
            Emit(sink, k == 0 ? kLoad : kAdd, m_inputs[static_cast<size_t>(sources[k]) + 1]->GetOffset(id));
        Emit(sink, kStore, m_outputOffsets[o]);
    }
    if (section != 1)
        return;
    bool bZeroLoaded = false;
    for (size_t o = 0; o < m_outputSources.size() && o < m_outputOffsets.size(); ++o) {
        if (!m_outputSources[o].empty())
            continue;
        if (!bZeroLoaded) {
            Emit(sink, kLoad, kZeroVectorOffset);
            bZeroLoaded = true;
        }
        Emit(sink, kStore, m_outputOffsets[o]);
    }
}

void CInstModMatrix::R2L_InitData(DWORD id, CMonoSoundProcess* pProcess, int)
{
    SetMonoSoundProcess(pProcess);
    if (static_cast<int>(id) == m_lastInitDataId)
        return;
    m_lastInitDataId = static_cast<int>(id);
    for (int i = 1; i + 1 < GetInputCount(); ++i)
        m_inputs[static_cast<size_t>(i)]->R2L_InitData(id, pProcess);
}

void CInstModMatrix::R2L_InitSound(DWORD id, CPolyCodeSet* pCodeSet, int index)
{
    if (GetInputCount() < 3)
        return;
    const std::vector<int>* pRouted =
        index >= 0 && static_cast<size_t>(index) < m_outputSources.size() ? &m_outputSources[static_cast<size_t>(index)]
                                                                           : nullptr;
    for (int i = 1; i + 1 < GetInputCount(); ++i) {
        CConnectorIn* pIn = m_inputs[static_cast<size_t>(i)];
        const bool bRouted = pRouted && std::find(pRouted->begin(), pRouted->end(), i - 1) != pRouted->end();
        if (bRouted || !pCodeSet) {
            pIn->R2L_InitSound(id, pCodeSet);
            continue;
        }
        if (pCodeSet->m_bSelective)
            continue;
        const bool bEnvelopes = pCodeSet->m_bEnvelopes;
        pCodeSet->m_bEnvelopes = false;
        pIn->R2L_InitSound(id, pCodeSet);
        pCodeSet->m_bEnvelopes = bEnvelopes;
    }
}
