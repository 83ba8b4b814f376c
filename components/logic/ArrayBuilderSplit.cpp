#include "components/logic/ArrayBuilderSplit.h"

#include <algorithm>

#include "core/Connector.h"
#include "core/ModuleIO.h"
#include "core/Wireless.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/Resources.h"

namespace {

constexpr UINT kIdsBuilderName = 20915;
constexpr UINT kIdsBuilderDescription = 20914;
constexpr UINT kIdsSplitName = 20084;
constexpr UINT kIdsSplitDescription = 20083;

constexpr short kFirstVersionWithoutSkip = 148;
constexpr short kFirstVersionWithFixed = 128;
// Pin x of the split's outputs; the builder's inputs sit at 0.
constexpr SHORT kSplitOutputPinX = 6;
// Rows the face keeps at least.
constexpr int kMinimumRows = 1;
// Room reserved beyond the inputs when the built array grows.
constexpr int kReserveSlack = 31;

template <class T> constexpr int KindOf();
template <> constexpr int KindOf<CString>() { return kConnectorString; }
template <> constexpr int KindOf<float>() { return kConnectorFloat; }
template <> constexpr int KindOf<int>() { return kConnectorInt; }
template <> constexpr int KindOf<Gdiplus::PointF>() { return kConnectorPoint; }

bool Has(const std::vector<int>& list, int type) { return std::find(list.begin(), list.end(), type) != list.end(); }

int ReadKind(CArchive& ar)
{
    const int stored = ReadConnectorType(ar);
    return IsElementKind(stored) ? stored : kElementUntyped;
}

// Whether a linked type decides the kind: d takes the first, a different one afterwards is a conflict.
bool Decide(int& d, int t)
{
    if (!Has(GetElementTypeList(), t) || t == kConnectorNone || t == kElementUntyped)
        return true;
    if (d == kConnectorNone || d == kElementUntyped)
        d = t;
    return d == t;
}

} // namespace

// ---- builder ----------------------------------------------------------------------------------------

CInstAllArrayBuilder::CInstAllArrayBuilder(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(kArrayBuilderId, pParent, pPosition)
{
    if (m_inputs.empty())
        m_inputs.push_back(MakeInput(0));
    if (m_outputs.empty()) {
        m_outputs.push_back(new CConnectorOut(this, 0, kSplitOutputPinX, 1));
        m_outputs.back()->SetType(kConnectorTemplate);
    }
    switch (typeId) {
    case 1007: SetInputType(0, kConnectorString); break;
    case 1008: SetInputType(0, kConnectorInt); break;
    case 1009: SetInputType(0, kConnectorFloat); break;
    default: break;
    }
}

CInstAllArrayBuilder::~CInstAllArrayBuilder() = default;

CString CInstAllArrayBuilder::GetName() { return LoadResString(kIdsBuilderName); }
CString CInstAllArrayBuilder::GetDescription() { return LoadResString(kIdsBuilderDescription); }

CConnectorIn* CInstAllArrayBuilder::MakeInput(int index)
{
    auto* p = new CConnectorIn(this, index, 0, SparePinY(index));
    p->SetType(m_elementKind);
    return p;
}

void CInstAllArrayBuilder::LoadData(CArchive& ar, short version)
{
    m_pArray.reset();
    int count = 0;
    int skipped = 0;
    if (version >= kFirstVersionWithoutSkip) {
        ar >> m_fixed;
        m_elementKind = ReadKind(ar);
        ar >> count;
    } else if (version >= kFirstVersionWithFixed) {
        ar >> m_fixed;
        m_elementKind = ReadKind(ar);
        ar >> count >> skipped;
    } else {
        m_fixed = 1;
        ar >> count >> skipped;
        m_elementKind = ReadKind(ar);
        if (count >= 0 && count < kMaxGrowingConnectors)
            ++count;
    }
    count = CheckedGrowingLastIndex(ar, count, GetInputCount());
    for (CConnectorIn* pIn : m_inputs)
        pIn->SetType(m_elementKind);
    while (GetInputCount() <= count)
        m_inputs.push_back(MakeInput(GetInputCount()));
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->SetType(ArrayTypeOfKind(m_elementKind));
}

void CInstAllArrayBuilder::SaveData(CArchive& ar)
{
    ar << m_fixed << static_cast<int>(m_elementKind) << static_cast<int>(GetInputCount() - 1);
}

Gdiplus::RectF CInstAllArrayBuilder::GetBodyRect(float scale) { return GrowingFaceBodyRect(*this, scale, kMinimumRows); }
Gdiplus::RectF CInstAllArrayBuilder::GetLabelRect(const Gdiplus::PointF& position)
{
    return GrowingFaceLabelRect(position);
}

void CInstAllArrayBuilder::Grow()
{
    if (IsSchematicLoading(*this))
        return;
    m_spares.Ensure(m_inputs, m_elementKind, [this](int index) { return MakeInput(index); });
    m_spares.Trim(m_inputs);
}

void CInstAllArrayBuilder::OnInputLinkChanged(int inputIndex)
{
    (void)inputIndex;
    Grow();
    ResolveElementKind();
}

void CInstAllArrayBuilder::OnOutputLinkChanged(int outputIndex)
{
    (void)outputIndex;
    ResolveElementKind();
}

void CInstAllArrayBuilder::ApplyKind(int kind)
{
    m_pArray.reset();
    m_elementKind = kind;
    for (CConnectorIn* pIn : m_inputs)
        pIn->SetType(kind);
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->SetType(ArrayTypeOfKind(kind));
}

void CInstAllArrayBuilder::ResolveElementKind()
{
    if (m_fixed)
        return;
    int d = KindOfArrayType(GetOutputLinkedType(GetOutput(0), NewTriggerId()));
    for (CConnectorIn* pIn : m_inputs)
        if (pIn->GetLinkCount() > 0 && !Decide(d, pIn->GetLinkedType()))
            return;
    ApplyKind(d);
}

void CInstAllArrayBuilder::SetInputType(int index, int connectorType)
{
    if (!GetInput(index) || !Has(GetElementTypeList(), connectorType))
        return;
    m_fixed = connectorType != kElementUntyped ? 1 : 0;
    if (m_fixed) {
        ApplyKind(connectorType);
        return;
    }
    Grow();
    ResolveElementKind();
}

void CInstAllArrayBuilder::SetOutputType(int index, int connectorType)
{
    if (index == 0 && GetOutput(0) && Has(GetArrayTypeList(), connectorType))
        SetInputType(0, KindOfArrayType(connectorType));
}

bool CInstAllArrayBuilder::CanOutputTakeType(int) { return true; }
bool CInstAllArrayBuilder::CanInputTakeType(int) { return true; }
std::vector<int> CInstAllArrayBuilder::GetInputTypes(int) { return GetElementTypeList(); }
std::vector<int> CInstAllArrayBuilder::GetOutputTypes(int) { return GetArrayTypeList(); }

void CInstAllArrayBuilder::Draw(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                                const Gdiplus::RectF* pClip, int flags)
{
    PrepareGrowingFace(*this);
    CInst::Draw(pGraphics, position, scale, pClip, flags);
}

void CInstAllArrayBuilder::DrawCustom(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                    const Gdiplus::RectF* pClip, int flags)
{
    (void)pClip, (void)flags;
    DrawIndexLabels(*this, false, pGraphics, position, scale);
}

template <class T> std::vector<T>* CInstAllArrayBuilder::Build(DWORD id, int index)
{
    CConnectorOut* pOut = GetOutput(index);
    if (!pOut || pOut->GetType() != ArrayTypeOfKind(KindOf<T>()))
        return nullptr;
    if (static_cast<int>(id) == m_lastTriggerId)
        return m_pArray ? m_pArray->Get<T>() : nullptr;
    m_lastTriggerId = static_cast<int>(id);
    if (m_pArray && m_pArray->GetKind() != KindOf<T>())
        m_pArray.reset();
    if (!m_pArray)
        m_pArray = std::make_unique<CElementArray>(KindOf<T>());
    std::vector<T>& elements = *m_pArray->Get<T>();
    elements.clear();
    const int count = GetInputCount() - 1;
    if (static_cast<int>(elements.capacity()) < count)
        elements.reserve(static_cast<size_t>(GetInputCount() + kReserveSlack));
    for (int i = 0; i < count; ++i)
        elements.push_back(ReadElement<T>(m_inputs[static_cast<size_t>(i)], id));
    return &elements;
}

std::vector<Gdiplus::PointF>* CInstAllArrayBuilder::R2L_GetPointArray(DWORD id, int index)
{
    return Build<Gdiplus::PointF>(id, index);
}
std::vector<int>* CInstAllArrayBuilder::R2L_GetIntArray(DWORD id, int index) { return Build<int>(id, index); }
std::vector<float>* CInstAllArrayBuilder::R2L_GetFloatArray(DWORD id, int index) { return Build<float>(id, index); }
std::vector<CString>* CInstAllArrayBuilder::R2L_GetStringArray(DWORD id, int index) { return Build<CString>(id, index); }

void CInstAllArrayBuilder::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(id);
}

// ---- split ------------------------------------------------------------------------------------------

CInstAllArraySplit::CInstAllArraySplit(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(kArraySplitId, pParent, pPosition)
{
    (void)typeId;
    if (m_inputs.empty()) {
        m_inputs.push_back(new CConnectorIn(this, 0, 0, 1));
        m_inputs.back()->SetType(kConnectorTemplate);
    }
    if (m_outputs.empty())
        m_outputs.push_back(MakeOutput(0));
}

CInstAllArraySplit::~CInstAllArraySplit() = default;

CString CInstAllArraySplit::GetName() { return LoadResString(kIdsSplitName); }
CString CInstAllArraySplit::GetDescription() { return LoadResString(kIdsSplitDescription); }

CConnectorOut* CInstAllArraySplit::MakeOutput(int index)
{
    auto* p = new CConnectorOut(this, index, kSplitOutputPinX, SparePinY(index));
    p->SetType(m_elementKind);
    return p;
}

void CInstAllArraySplit::LoadData(CArchive& ar, short version)
{
    int count = 0;
    int skipped = 0;
    if (version >= kFirstVersionWithoutSkip) {
        ar >> m_fixed;
        m_elementKind = ReadKind(ar);
        ar >> count;
    } else if (version >= kFirstVersionWithFixed) {
        ar >> m_fixed >> skipped >> count;
        m_elementKind = ReadKind(ar);
    } else {
        ar >> count;
        m_elementKind = ReadKind(ar);
    }
    count = CheckedGrowingLastIndex(ar, count, GetOutputCount());
    for (CConnectorOut* pOut : m_outputs)
        pOut->SetType(m_elementKind);
    while (GetOutputCount() <= count)
        m_outputs.push_back(MakeOutput(GetOutputCount()));
    if (CConnectorIn* pIn = GetInput(0))
        pIn->SetType(ArrayTypeOfKind(m_elementKind));
}

void CInstAllArraySplit::SaveData(CArchive& ar)
{
    ar << m_fixed << static_cast<int>(m_elementKind) << static_cast<int>(GetOutputCount() - 1);
}

Gdiplus::RectF CInstAllArraySplit::GetBodyRect(float scale) { return GrowingFaceBodyRect(*this, scale, kMinimumRows); }
Gdiplus::RectF CInstAllArraySplit::GetLabelRect(const Gdiplus::PointF& position) { return GrowingFaceLabelRect(position); }

void CInstAllArraySplit::Grow()
{
    if (IsSchematicLoading(*this))
        return;
    m_spares.Ensure(m_outputs, m_elementKind, [this](int index) { return MakeOutput(index); });
    m_spares.Trim(m_outputs);
}

void CInstAllArraySplit::OnInputLinkChanged(int inputIndex)
{
    (void)inputIndex;
    ResolveElementKind();
}

void CInstAllArraySplit::OnOutputLinkChanged(int outputIndex)
{
    (void)outputIndex;
    Grow();
    ResolveElementKind();
}

void CInstAllArraySplit::ApplyKind(int kind)
{
    m_elementKind = kind;
    for (CConnectorOut* pOut : m_outputs)
        pOut->SetType(kind);
    if (CConnectorIn* pIn = GetInput(0))
        pIn->SetType(ArrayTypeOfKind(kind));
}

void CInstAllArraySplit::ResolveElementKind()
{
    if (m_fixed)
        return;
    const DWORD id = NewTriggerId();
    CConnectorIn* pIn = GetInput(0);
    int d = KindOfArrayType(pIn ? pIn->GetLinkedType() : kConnectorNone);
    for (CConnectorOut* pOut : m_outputs)
        if (pOut->GetLinkCount() > 0 && !Decide(d, GetOutputLinkedType(pOut, id)))
            return;
    ApplyKind(d);
}

void CInstAllArraySplit::SetOutputType(int index, int connectorType)
{
    if (!GetOutput(index) || !Has(GetElementTypeList(), connectorType))
        return;
    m_fixed = connectorType != kElementUntyped ? 1 : 0;
    if (m_fixed) {
        ApplyKind(connectorType);
        return;
    }
    Grow();
    ResolveElementKind();
}

void CInstAllArraySplit::SetInputType(int index, int connectorType)
{
    if (index == 0 && GetInput(0) && Has(GetArrayTypeList(), connectorType))
        SetOutputType(0, KindOfArrayType(connectorType));
}

bool CInstAllArraySplit::CanOutputTakeType(int) { return true; }
bool CInstAllArraySplit::CanInputTakeType(int) { return true; }
std::vector<int> CInstAllArraySplit::GetInputTypes(int) { return GetArrayTypeList(); }
std::vector<int> CInstAllArraySplit::GetOutputTypes(int) { return GetElementTypeList(); }

void CInstAllArraySplit::Draw(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                              const Gdiplus::RectF* pClip, int flags)
{
    PrepareGrowingFace(*this);
    CInst::Draw(pGraphics, position, scale, pClip, flags);
}

void CInstAllArraySplit::DrawCustom(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                    const Gdiplus::RectF* pClip, int flags)
{
    (void)pClip, (void)flags;
    DrawIndexLabels(*this, true, pGraphics, position, scale);
}

template <class T> T CInstAllArraySplit::Element(DWORD id, int index)
{
    const std::vector<T>* pArray = index >= 0 ? ReadArray<T>(GetInput(0), id) : nullptr;
    if (!pArray || index >= static_cast<int>(pArray->size()))
        return std::get<T>(DefaultValueOfKind(KindOf<T>()));
    return (*pArray)[static_cast<size_t>(index)];
}

int CInstAllArraySplit::R2L_GetInt(DWORD id, int index) { return Element<int>(id, index); }
float CInstAllArraySplit::R2L_GetFloat(DWORD id, int index) { return Element<float>(id, index); }
CString CInstAllArraySplit::R2L_GetString(DWORD id, int index) { return Element<CString>(id, index); }
Gdiplus::PointF CInstAllArraySplit::R2L_GetPoint(DWORD id, int index) { return Element<Gdiplus::PointF>(id, index); }

void CInstAllArraySplit::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    for (int i = 0; i + 1 < GetOutputCount(); ++i)
        m_outputs[static_cast<size_t>(i)]->Trigger(id);
}
