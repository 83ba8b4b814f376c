#include "core/ModuleIO.h"

#include <algorithm>
#include <memory>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/InstErrors.h"
#include "core/InstSymbol.h"
#include "core/Link.h"
#include "core/ModuleForwarders_p.h"
#include "core/StreamTyping.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/MessageSink.h"
#include "platform/win32/Resources.h"

namespace {

constexpr UINT kAllInNameString = 20111;
constexpr UINT kAllInDescriptionString = 20110;
constexpr UINT kAllOutNameString = 20166;
constexpr UINT kAllOutDescriptionString = 20165;

// Files up to this version keep the old record forms of module inputs and outputs.
constexpr short kLastOldRecordVersion = 144;
constexpr short kFirstFlagsVersion = 6;
constexpr short kFirstFullFlagsVersion = 60;
constexpr short kFirstPinLabelVersion = 11;
// Before this version the label and the pin label were stored the other way round.
constexpr short kFirstPinLabelOrderVersion = 127;
constexpr const char* kOldPinLabelMark = "{$ss$}";
constexpr const char* kPinLabelBreak = "\\n";

struct SLegacyType {
    WORD typeId;
    int connectorType;
};

constexpr SLegacyType kLegacyInputs[] = {
    {122, kConnectorNone}, {2, kConnectorString},   {3, kConnectorFloat},    {91, kConnectorInt},
    {73, kConnectorMidi},  {23, kConnectorPoly},    {75, kConnectorMono},    {60, kConnectorView},
    {82, kConnectorArea},  {112, kConnectorTrigger}, {80, kConnectorColour}, {114, kConnectorBitmap},
    {135, kConnectorBus},
};

constexpr SLegacyType kLegacyOutputs[] = {
    {123, kConnectorNone},  {4, kConnectorString},  {5, kConnectorFloat},    {92, kConnectorInt},
    {74, kConnectorMidi},   {24, kConnectorPoly},   {9, kConnectorMono},     {10, kConnectorMono},
    {76, kConnectorMono},   {61, kConnectorView},   {83, kConnectorArea},    {113, kConnectorTrigger},
    {81, kConnectorColour}, {115, kConnectorBitmap}, {136, kConnectorBus},
};

template <size_t N>
int FindLegacyType(const SLegacyType (&table)[N], WORD typeId)
{
    for (const SLegacyType& row : table) {
        if (row.typeId == typeId)
            return row.connectorType;
    }
    return -1;
}

void ReportUnassigned(const char* pszClass, const char* pszOperation, const char* pszCondition)
{
    CString text;
    text.Format("%s::%s> %s", pszClass, pszOperation, pszCondition);
    AfxMessageBox(text, MB_OK);
}

// The record's connector type, remapped; anything outside the type table is a broken record.
int ReadRecordType(CArchive& ar, bool wide)
{
    int type = 0;
    if (wide) {
        ar >> type;
    } else {
        BYTE narrow = 0;
        ar >> narrow;
        type = narrow;
    }
    type = RemapLegacyConnectorType(type);
    if (type < 0 || type >= kConnectorTypeSlots) {
        CString text;
        text.Format("Schematic Load: module connector type (%d) out of range", type);
        throw CInstLoadError(text);
    }
    return type;
}

void ReadFlags(CArchive& ar, short version, BYTE& flags)
{
    ar >> flags;
    if (version < kFirstFullFlagsVersion)
        flags = flags ? kIoFlagFixed : 0;
}

// Label text with a backslash-n splits into the label and the pin label.
void SplitLabel(const CString& text, CString& label, CString& pinLabel)
{
    const int at = text.Find(kPinLabelBreak);
    if (at < 0) {
        label = text;
        pinLabel.Empty();
        return;
    }
    label = text.Left(at);
    pinLabel = text.Mid(at + 2);
    if (pinLabel.IsEmpty())
        pinLabel = kEmptyPinLabel;
}

float FaceWidth(const CInstSymbol* pSymbol)
{
    return pSymbol ? pSymbol->GetFaceRect().Width : 6.0f;
}

template <class TInner, class TConnector>
void DropBoundary(std::vector<TInner*>& inners, std::vector<TConnector*>& connectors, TInner* pInner)
{
    auto it = std::find(inners.begin(), inners.end(), pInner);
    if (it == inners.end())
        return;
    const size_t at = static_cast<size_t>(it - inners.begin());
    inners.erase(it);
    if (at < connectors.size()) {
        TConnector* pConnector = connectors[at];
        connectors.erase(connectors.begin() + static_cast<std::ptrdiff_t>(at));
        delete pConnector;
    }
}

} // namespace

// ---- free helpers ------------------------------------------------------------------------------------

int GetLegacyInputType(WORD typeId) { return FindLegacyType(kLegacyInputs, typeId); }
int GetLegacyOutputType(WORD typeId) { return FindLegacyType(kLegacyOutputs, typeId); }

BYTE TypeFlagsForType(int connectorType)
{
    switch (connectorType) {
    case kConnectorTemplate:
        return 0;
    case kConnectorStream:
        return kIoFlagFixed | kIoFlagStream;
    case kConnectorStreamBoolean:
        return kIoFlagFixed | kIoFlagStreamBoolean;
    case kConnectorStreamDouble:
        return kIoFlagFixed | kIoFlagStreamDouble;
    default:
        return kIoFlagFixed;
    }
}

BYTE StreamFlagForType(int connectorType)
{
    if (IsConnectorTypeInGroup(connectorType, kGroupFloatStream))
        return kIoFlagStream;
    if (IsConnectorTypeInGroup(connectorType, kGroupBooleanStream))
        return kIoFlagStreamBoolean;
    if (IsConnectorTypeInGroup(connectorType, kGroupDoubleStream))
        return kIoFlagStreamDouble;
    return 0;
}

CString JoinPinLabel(const CString& label, const CString& pinLabel)
{
    if (pinLabel.IsEmpty())
        return label;
    CString text = label;
    text += kPinLabelBreak;
    if (pinLabel != kEmptyPinLabel)
        text += pinLabel;
    return text;
}

SPropertyLinkAccess& GetPropertyLinkAccess()
{
    static SPropertyLinkAccess access;
    return access;
}

int GetOutputLinkedType(CConnectorOut* pOut, DWORD id)
{
    CLink* pLink = pOut ? pOut->GetLink(0) : nullptr;
    return pLink && pLink->GetTo() ? pLink->L2R_GetInputType(id) : kConnectorNone;
}

// The input connector does the merging, the slots and the once-per-id guards; these only stand in
// for an input that is not there.
void PassAllocateOffsets(CConnectorIn* pIn, DWORD id, int& offset)
{
    if (pIn)
        pIn->R2L_AllocateOffsets(id, offset);
}

void PassBusAllocateOffsets(CConnectorIn* pIn, const CString& channel, DWORD id, int& offset)
{
    if (pIn)
        pIn->R2L_BusAllocateOffsets(channel, id, offset);
}

void PassCompile(CConnectorIn* pIn, DWORD id, int section, CCodeSink& sink)
{
    if (pIn)
        pIn->R2L_Compile(id, section, sink);
}

void PassBusCompile(CConnectorIn* pIn, const CString& channel, DWORD id, int section, CCodeSink& sink)
{
    if (pIn)
        pIn->R2L_BusCompile(channel, id, section, sink);
}

void PassInitSound(CConnectorIn* pIn, DWORD id, CPolyCodeSet* pCodeSet)
{
    if (pIn)
        pIn->R2L_InitSound(id, pCodeSet);
}

void PassInitData(CConnectorIn* pIn, DWORD id, CMonoSoundProcess* pProcess)
{
    if (pIn)
        pIn->R2L_InitData(id, pProcess);
}

void PassBusInitData(CConnectorIn* pIn, const CString& channel, DWORD id, CMonoSoundProcess* pProcess)
{
    if (pIn)
        pIn->R2L_BusInitData(channel, id, pProcess);
}

void PassBusInitSound(CConnectorIn* pIn, const CString& channel, DWORD id, CPolyCodeSet* pCodeSet)
{
    if (pIn)
        pIn->R2L_BusInitSound(channel, id, pCodeSet);
}

#define QN_VIA_INPUT(empty, call) return pIn ? pIn->call : empty;

int PassBusGetOffset(CConnectorIn* pIn, const CString& channel, DWORD id)
{
    QN_VIA_INPUT(0, R2L_BusGetOffset(channel, id))
}

float PassBusGetFloat(CConnectorIn* pIn, const CString& channel, DWORD id)
{
    QN_VIA_INPUT(0.0f, R2L_BusGetFloat(channel, id))
}

int PassBusGetInt(CConnectorIn* pIn, const CString& channel, DWORD id)
{
    QN_VIA_INPUT(0, R2L_BusGetInt(channel, id))
}

CString PassBusGetString(CConnectorIn* pIn, const CString& channel, DWORD id)
{
    QN_VIA_INPUT(CString(), R2L_BusGetString(channel, id))
}

Gdiplus::PointF PassBusGetPoint(CConnectorIn* pIn, const CString& channel, DWORD id)
{
    QN_VIA_INPUT(Gdiplus::PointF(0.0f, 0.0f), R2L_BusGetPoint(channel, id))
}

Gdiplus::RectF* PassBusGetArea(CConnectorIn* pIn, const CString& channel, DWORD id)
{
    QN_VIA_INPUT(nullptr, R2L_BusGetArea(channel, id))
}

Gdiplus::ARGB* PassBusGetColor(CConnectorIn* pIn, const CString& channel, DWORD id)
{
    QN_VIA_INPUT(nullptr, R2L_BusGetColor(channel, id))
}

CPaintTool* PassBusGetPaintTool(CConnectorIn* pIn, const CString& channel, DWORD id)
{
    QN_VIA_INPUT(nullptr, R2L_BusGetPaintTool(channel, id))
}

Gdiplus::ColorMatrix* PassBusGetColorMatrix(CConnectorIn* pIn, const CString& channel, DWORD id)
{
    QN_VIA_INPUT(nullptr, R2L_BusGetColorMatrix(channel, id))
}

std::vector<int>* PassBusGetIntArray(CConnectorIn* pIn, const CString& channel, DWORD id)
{
    QN_VIA_INPUT(nullptr, R2L_BusGetIntArray(channel, id))
}

std::vector<float>* PassBusGetFloatArray(CConnectorIn* pIn, const CString& channel, DWORD id)
{
    QN_VIA_INPUT(nullptr, R2L_BusGetFloatArray(channel, id))
}

std::vector<CString>* PassBusGetStringArray(CConnectorIn* pIn, const CString& channel, DWORD id)
{
    QN_VIA_INPUT(nullptr, R2L_BusGetStringArray(channel, id))
}

std::vector<Gdiplus::PointF>* PassBusGetPointArray(CConnectorIn* pIn, const CString& channel, DWORD id)
{
    QN_VIA_INPUT(nullptr, R2L_BusGetPointArray(channel, id))
}

#undef QN_VIA_INPUT

// ---- CInstAllIn ----------------------------------------------------------------------------------------

CInstAllIn::CInstAllIn(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(kAllInTypeId, pParent, pPosition)
{
    Construct(typeId, true);
}

CInstAllIn::CInstAllIn(WORD typeId, CInstCustom* pParent, const float* pPosition, SKeepBoundary)
    : CInst(kAllInTypeId, pParent, pPosition)
{
    Construct(typeId, false);
}

void CInstAllIn::Construct(WORD typeId, bool registerInModule)
{
    m_createdTypeId = typeId;
    const int legacy = GetLegacyInputType(typeId);
    if (legacy >= 0) {
        m_typeFlags = kIoFlagFixed;
        CInst::SetOutputType(0, legacy);
    }
    CInstCustom* pModule = m_pParentInstCustom;
    if (pModule && pModule->GetParent())
        pModule->UpdateInputTypes();
    if (!registerInModule || !pModule)
        return;
    const int index = pModule->GetInputCount();
    auto pOuter = std::make_unique<CConnectorIn>(pModule, index, SHORT(-1), static_cast<SHORT>(2 * index + 2));
    const CConnectorOut* pOut = GetOutput(0);
    pOuter->SetType(pOut ? pOut->GetType() : kConnectorTemplate);
    pModule->GetAllIns().push_back(this);
    pModule->GetInputs().push_back(pOuter.release());
    m_inIndex = index;
}

CInstAllIn::~CInstAllIn()
{
    // A removed input still holds its outer connector and the links that the undo would restore;
    // one that goes while registered (its record failed to load) takes its outer connector along,
    // so the module's lists stay parallel.
    if (m_pParked)
        delete m_pParked;
    else if (m_pParentInstCustom)
        DropBoundary(m_pParentInstCustom->GetAllIns(), m_pParentInstCustom->GetInputs(), this);
}

CString CInstAllIn::GetName() { return LoadResString(kAllInNameString); }
CString CInstAllIn::GetDescription() { return LoadResString(kAllInDescriptionString); }

CConnectorIn* CInstAllIn::GetOuterConnector() const
{
    return m_pParentInstCustom ? m_pParentInstCustom->GetOuterInput(const_cast<CInstAllIn*>(this)) : nullptr;
}

CConnectorIn* CInstAllIn::Outer(const char* pszOperation) const
{
    if (m_inIndex == -1) {
        ReportUnassigned("CInstAllIn", pszOperation, "m_inIndex==-1");
        return nullptr;
    }
    return m_pParentInstCustom ? m_pParentInstCustom->GetInput(m_inIndex) : nullptr;
}

bool CInstAllIn::IsFixedPolyMono()
{
    const CConnectorOut* pOut = GetOutput(0);
    return pOut && (m_typeFlags & kIoFlagFixed) && !(m_typeFlags & kIoFlagStream) &&
           IsConnectorTypeInGroup(pOut->GetType(), kGroupConcreteFloatStream);
}

bool CInstAllIn::IsFixedPolyMonoBoolean()
{
    const CConnectorOut* pOut = GetOutput(0);
    return pOut && (m_typeFlags & kIoFlagFixed) && !(m_typeFlags & kIoFlagStreamBoolean) &&
           IsConnectorTypeInGroup(pOut->GetType(), kGroupConcreteBooleanStream);
}

bool CInstAllIn::IsFixedPolyMonoDouble()
{
    const CConnectorOut* pOut = GetOutput(0);
    return pOut && (m_typeFlags & kIoFlagFixed) && !(m_typeFlags & kIoFlagStreamDouble) &&
           IsConnectorTypeInGroup(pOut->GetType(), kGroupConcreteDoubleStream);
}

void CInstAllIn::LoadData(CArchive& ar, short version)
{
    CConnectorOut* pOut = GetOutput(0);
    if (version > kLastOldRecordVersion) {
        const int type = ReadRecordType(ar, true);
        ar >> m_typeFlags;
        ar >> m_pinLabel;
        if (pOut)
            pOut->SetType(type);
        return;
    }
    if (m_createdTypeId == kAllInTypeId) {
        const int type = ReadRecordType(ar, false);
        if (pOut)
            pOut->SetType(type);
        if (version >= kFirstFlagsVersion)
            ReadFlags(ar, version, m_typeFlags);
        if (version >= kFirstPinLabelVersion)
            ar >> m_pinLabel;
    }
    if (version < kFirstPinLabelOrderVersion && !m_pinLabel.IsEmpty())
        std::swap(m_label, m_pinLabel);
}

void CInstAllIn::SaveData(CArchive& ar)
{
    const CConnectorOut* pOut = GetOutput(0);
    ar << static_cast<int>(pOut ? pOut->GetType() : kConnectorNone);
    ar << m_typeFlags;
    ar << m_pinLabel;
}

void CInstAllIn::Detach(CInst* pArg)
{
    (void)pArg;
    CInstCustom* pModule = m_pParentInstCustom;
    if (m_inIndex == -1 || m_pParked || !pModule)
        return;
    std::vector<CInstAllIn*>& allIns = pModule->GetAllIns();
    std::vector<CConnectorIn*>& inputs = pModule->GetInputs();
    const size_t at = static_cast<size_t>(m_inIndex);
    if (at >= allIns.size() || at >= inputs.size())
        return;
    m_pParked = inputs[at];
    m_pParked->DetachLinks();
    allIns.erase(allIns.begin() + static_cast<std::ptrdiff_t>(at));
    inputs.erase(inputs.begin() + static_cast<std::ptrdiff_t>(at));
    pModule->OnGuiChanged();
}

void CInstAllIn::Attach(CInst* pArg)
{
    (void)pArg;
    CInstCustom* pModule = m_pParentInstCustom;
    if (m_inIndex == -1 || !m_pParked || !pModule)
        return;
    std::vector<CInstAllIn*>& allIns = pModule->GetAllIns();
    std::vector<CConnectorIn*>& inputs = pModule->GetInputs();
    const size_t at = static_cast<size_t>(m_inIndex);
    inputs.insert(at < inputs.size() ? inputs.begin() + static_cast<std::ptrdiff_t>(at) : inputs.end(), m_pParked);
    allIns.insert(at < allIns.size() ? allIns.begin() + static_cast<std::ptrdiff_t>(at) : allIns.end(), this);
    CConnectorIn* pBack = m_pParked;
    m_pParked = nullptr;
    pModule->OnGuiChanged();
    pBack->ReattachLinks();
}

Gdiplus::RectF CInstAllIn::GetLabelRect(const Gdiplus::PointF& position)
{
    return Gdiplus::RectF(position.X - 1.0f, position.Y - 1.5f, FaceWidth(m_pSymbol) - 1.0f, 2.0f);
}

void CInstAllIn::SetLabel(const CString& text)
{
    CString label;
    SplitLabel(text, label, m_pinLabel);
    CInst::SetLabel(label);
}

void CInstAllIn::OnOutputLinkChanged(int outputIndex)
{
    (void)outputIndex;
    CInstCustom* pModule = m_pParentInstCustom;
    CConnectorIn* pOuter = GetOuterConnector();
    CConnectorOut* pOut = GetOutput(0);
    if (pOut && pOut->GetType() == kConnectorTemplate) {
        const int linked = GetOutputLinkedType(pOut, NewTriggerId());
        if (linked != kConnectorTemplate && linked != kConnectorNone) {
            pOut->SetType(linked);
            m_typeFlags |= StreamFlagForType(linked);
        }
    } else if (pOut && pOut->GetLinkCount() == 0) {
        if (m_typeFlags & kIoFlagStreamMask) {
            // A sound input keeps being a stream of its kind rather than forgetting its type.
            const int type = (m_typeFlags & kIoFlagStream)          ? kConnectorStream
                             : (m_typeFlags & kIoFlagStreamBoolean) ? kConnectorStreamBoolean
                                                                    : kConnectorStreamDouble;
            pOut->SetType(type);
            if (pOuter && m_inIndex != -1) {
                pOuter->SetType(type);
                pOuter->R2L_SetInOutType(NewTriggerId(), type);
            }
        } else if (!(m_typeFlags & kIoFlagFixed) && (!pOuter || pOuter->GetLinkCount() == 0)) {
            pOut->SetType(kConnectorTemplate);
            m_typeFlags = 0;
        }
    }
    if (pModule && pModule->GetParent())
        pModule->UpdateInputTypes();
}

void CInstAllIn::SetOutputType(int index, int connectorType)
{
    m_typeFlags = TypeFlagsForType(connectorType);
    CConnectorOut* pOut = GetOutput(0);
    if (connectorType == kConnectorTemplate && index == 0 && pOut) {
        const int linked = GetOutputLinkedType(pOut, NewTriggerId());
        if (linked != kConnectorTemplate && linked != kConnectorNone)
            connectorType = linked;
    }
    CInst::SetOutputType(index, connectorType);
    if (IsGenericStreamType(connectorType) && index == 0 && pOut) {
        pOut->L2R_ReLinkType(NewTriggerId());
        CConnectorIn* pOuter =
            m_inIndex != -1 && m_pParentInstCustom ? m_pParentInstCustom->GetInput(m_inIndex) : nullptr;
        if (pOuter && pOut->GetType() == connectorType)
            pOuter->R2L_SetInOutType(NewTriggerId(), connectorType);
    }
    if (m_pParentInstCustom && m_pParentInstCustom->GetParent())
        m_pParentInstCustom->UpdateInputTypes();
}

bool CInstAllIn::IsOutputTemplate(int index)
{
    return CInst::IsOutputTemplate(index) || !(m_typeFlags & kIoFlagFixed);
}

bool CInstAllIn::IsOutputStream(int index)
{
    return CInst::IsOutputStream(index) || (m_typeFlags & kIoFlagStream);
}

bool CInstAllIn::IsOutputStreamBoolean(int index)
{
    return CInst::IsOutputStreamBoolean(index) || (m_typeFlags & kIoFlagStreamBoolean);
}

bool CInstAllIn::IsOutputStreamDouble(int index)
{
    return CInst::IsOutputStreamDouble(index) || (m_typeFlags & kIoFlagStreamDouble);
}

std::vector<int> CInstAllIn::GetOutputTypes(int index)
{
    return index == 0 ? GetSelectableConnectorTypes() : std::vector<int>();
}

// Each request goes to outer input m_inIndex; while it is unassigned it is reported and answers empty.
#define QN_ALLIN_PASS(name, params, call)          \
    void CInstAllIn::name params                   \
    {                                              \
        (void)index;                               \
        if (CConnectorIn* pOuter = Outer(#name))   \
            call;                                  \
    }

#define QN_ALLIN_ANSWER(type, name, params, empty, call) \
    type CInstAllIn::name params                         \
    {                                                    \
        (void)index;                                     \
        CConnectorIn* pOuter = Outer(#name);             \
        if (!pOuter)                                     \
            return empty;                                \
        return call;                                     \
    }

QN_R2L_FORWARDERS(QN_ALLIN_PASS, QN_ALLIN_ANSWER, pOuter)

#undef QN_ALLIN_PASS
#undef QN_ALLIN_ANSWER

void CInstAllIn::R2L_InitData(DWORD id, CMonoSoundProcess* pProcess, int index)
{
    (void)index;
    CConnectorIn* pOuter = Outer("R2L_InitData");
    if (!pOuter)
        return;
    m_pMonoSoundProcess = pProcess;
    PassInitData(pOuter, id, pProcess);
}

CInstModuleGui* CInstAllIn::R2L_GetModuleGui(DWORD id, int index)
{
    (void)index;
    CConnectorIn* pOuter = m_inIndex != -1 && m_pParentInstCustom ? m_pParentInstCustom->GetInput(m_inIndex) : nullptr;
    return pOuter ? pOuter->R2L_GetModuleGui(id) : nullptr;
}

void CInstAllIn::R2L_SetInOutType(DWORD id, int connectorType, int index)
{
    CConnectorIn* pOuter = Outer("R2L_SetInOutType");
    CConnectorOut* pOut = GetOutput(index);
    if (!pOuter || !pOut)
        return;
    const int current = pOut->GetType();
    int type = connectorType;
    if (current == kConnectorStream || (m_typeFlags & kIoFlagStream)) {
        // Any sound type passes as it is.
    } else if (current == kConnectorStreamBoolean || (m_typeFlags & kIoFlagStreamBoolean)) {
        if (type == kConnectorPoly)
            type = kConnectorPolyBoolean;
        else if (type == kConnectorMono)
            type = kConnectorMonoBoolean;
        else if (type != kConnectorPolyBoolean && type != kConnectorMonoBoolean)
            type = kConnectorStreamBoolean;
    } else if (current == kConnectorStreamDouble || (m_typeFlags & kIoFlagStreamDouble)) {
        if (type == kConnectorPoly)
            type = kConnectorPolyDouble;
        else if (type == kConnectorMono)
            type = kConnectorMonoDouble;
        else if (type != kConnectorPolyDouble && type != kConnectorMonoDouble && type != kConnectorMono4Double)
            type = kConnectorStreamDouble;
    } else {
        return;
    }
    pOut->SetType(type);
    pOuter->SetType(type);
    pOuter->R2L_SetInOutType(id, type);
}

// ---- CInstAllOut ---------------------------------------------------------------------------------------

CInstAllOut::CInstAllOut(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(kAllOutTypeId, pParent, pPosition)
{
    Construct(typeId, true);
}

CInstAllOut::CInstAllOut(WORD typeId, CInstCustom* pParent, const float* pPosition, SKeepBoundary)
    : CInst(kAllOutTypeId, pParent, pPosition)
{
    Construct(typeId, false);
}

void CInstAllOut::Construct(WORD typeId, bool registerInModule)
{
    m_createdTypeId = typeId;
    const int legacy = GetLegacyOutputType(typeId);
    if (legacy >= 0) {
        CInst::SetInputType(0, legacy);
        m_typeFlags = kIoFlagFixed;
    }
    CInstCustom* pModule = m_pParentInstCustom;
    if (pModule && pModule->GetParent())
        pModule->UpdateOutputTypes();
    AddToSoundList();
    if (!registerInModule || !pModule)
        return;
    const int index = pModule->GetOutputCount();
    auto pOuter = std::make_unique<CConnectorOut>(pModule, index, SHORT(5), static_cast<SHORT>(2 * index + 2));
    const CConnectorIn* pIn = GetInput(0);
    pOuter->SetType(pIn ? pIn->GetType() : kConnectorTemplate);
    pModule->GetAllOuts().push_back(this);
    pModule->GetOutputs().push_back(pOuter.release());
    m_outIndex = index;
}

CInstAllOut::~CInstAllOut()
{
    if (m_pParked)
        delete m_pParked;
    else if (m_pParentInstCustom)
        DropBoundary(m_pParentInstCustom->GetAllOuts(), m_pParentInstCustom->GetOutputs(), this);
}

CString CInstAllOut::GetName() { return LoadResString(kAllOutNameString); }
CString CInstAllOut::GetDescription() { return LoadResString(kAllOutDescriptionString); }

CConnectorOut* CInstAllOut::GetOuterConnector() const
{
    return m_pParentInstCustom ? m_pParentInstCustom->GetOuterOutput(const_cast<CInstAllOut*>(this)) : nullptr;
}

CConnectorOut* CInstAllOut::Outer(const char* pszOperation) const
{
    if (m_outIndex == -1) {
        ReportUnassigned("CInstAllOut", pszOperation, "m_outIndex==-1");
        return nullptr;
    }
    return m_pParentInstCustom ? m_pParentInstCustom->GetOutput(m_outIndex) : nullptr;
}

bool CInstAllOut::IsFixedPolyMono()
{
    const CConnectorIn* pIn = GetInput(0);
    return pIn && (m_typeFlags & kIoFlagFixed) && !(m_typeFlags & kIoFlagStream) &&
           IsConnectorTypeInGroup(pIn->GetType(), kGroupConcreteFloatStream);
}

bool CInstAllOut::IsFixedPolyMonoBoolean()
{
    const CConnectorIn* pIn = GetInput(0);
    return pIn && (m_typeFlags & kIoFlagFixed) && !(m_typeFlags & kIoFlagStreamBoolean) &&
           IsConnectorTypeInGroup(pIn->GetType(), kGroupConcreteBooleanStream);
}

bool CInstAllOut::IsFixedPolyMonoDouble()
{
    const CConnectorIn* pIn = GetInput(0);
    return pIn && (m_typeFlags & kIoFlagFixed) && !(m_typeFlags & kIoFlagStreamDouble) &&
           IsConnectorTypeInGroup(pIn->GetType(), kGroupConcreteDoubleStream);
}

void CInstAllOut::LoadData(CArchive& ar, short version)
{
    CConnectorIn* pIn = GetInput(0);
    if (version > kLastOldRecordVersion) {
        const int type = ReadRecordType(ar, true);
        ar >> m_typeFlags;
        ar >> m_pinLabel;
        if (pIn)
            pIn->SetType(type);
        return;
    }
    if (m_createdTypeId == kAllOutTypeId) {
        const int type = ReadRecordType(ar, true);
        if (pIn)
            pIn->SetType(type);
        if (version >= kFirstFlagsVersion)
            ReadFlags(ar, version, m_typeFlags);
    }
    if (version < kFirstPinLabelOrderVersion && !m_pinLabel.IsEmpty())
        std::swap(m_label, m_pinLabel);
    const int mark = m_label.Find(kOldPinLabelMark);
    if (mark >= 0) {
        m_pinLabel = m_label.Mid(mark + 6);
        m_label = m_label.Left(mark);
    }
}

void CInstAllOut::SaveData(CArchive& ar)
{
    const CConnectorIn* pIn = GetInput(0);
    ar << static_cast<int>(pIn ? pIn->GetType() : kConnectorNone);
    ar << m_typeFlags;
    ar << m_pinLabel;
}

void CInstAllOut::Detach(CInst* pArg)
{
    (void)pArg;
    CInstCustom* pModule = m_pParentInstCustom;
    if (m_outIndex == -1 || m_pParked || !pModule)
        return;
    std::vector<CInstAllOut*>& allOuts = pModule->GetAllOuts();
    std::vector<CConnectorOut*>& outputs = pModule->GetOutputs();
    const size_t at = static_cast<size_t>(m_outIndex);
    if (at >= allOuts.size() || at >= outputs.size())
        return;
    m_pParked = outputs[at];
    m_pParked->DetachLinks();
    allOuts.erase(allOuts.begin() + static_cast<std::ptrdiff_t>(at));
    outputs.erase(outputs.begin() + static_cast<std::ptrdiff_t>(at));
    pModule->OnGuiChanged();
}

void CInstAllOut::Attach(CInst* pArg)
{
    (void)pArg;
    CInstCustom* pModule = m_pParentInstCustom;
    if (m_outIndex == -1 || !m_pParked || !pModule)
        return;
    std::vector<CInstAllOut*>& allOuts = pModule->GetAllOuts();
    std::vector<CConnectorOut*>& outputs = pModule->GetOutputs();
    const size_t at = static_cast<size_t>(m_outIndex);
    outputs.insert(at < outputs.size() ? outputs.begin() + static_cast<std::ptrdiff_t>(at) : outputs.end(),
                   m_pParked);
    allOuts.insert(at < allOuts.size() ? allOuts.begin() + static_cast<std::ptrdiff_t>(at) : allOuts.end(), this);
    CConnectorOut* pBack = m_pParked;
    m_pParked = nullptr;
    pModule->OnGuiChanged();
    pBack->ReattachLinks();
}

void CInstAllOut::Init()
{
    // The producers inside learn a fixed sound type from the turned-back wave.
    if (m_pSynth && IsFixedSoundType())
        L2R_ReLinkType(NewTriggerId(), 0);
}

Gdiplus::RectF CInstAllOut::GetLabelRect(const Gdiplus::PointF& position)
{
    return Gdiplus::RectF(position.X, position.Y - 1.5f, FaceWidth(m_pSymbol) - 1.0f, 2.0f);
}

void CInstAllOut::SetLabel(const CString& text)
{
    CString label;
    SplitLabel(text, label, m_pinLabel);
    CInst::SetLabel(label);
}

void CInstAllOut::OnInputLinkChanged(int inputIndex)
{
    (void)inputIndex;
    CInstCustom* pModule = m_pParentInstCustom;
    CConnectorOut* pOuter = GetOuterConnector();
    CConnectorIn* pIn = GetInput(0);
    if (pIn && pIn->GetType() == kConnectorTemplate) {
        const int linked = pIn->GetLinkedType();
        if (linked != kConnectorTemplate && linked != kConnectorNone) {
            pIn->SetType(linked);
            m_typeFlags |= StreamFlagForType(linked);
        }
    } else if (pIn && !(m_typeFlags & kIoFlagFixed) && pIn->GetLinkCount() == 0 &&
               (!pOuter || pOuter->GetLinkCount() == 0)) {
        pIn->SetType(kConnectorTemplate);
        m_typeFlags = 0;
    }
    if (pModule && pModule->GetParent())
        pModule->UpdateOutputTypes();
}

void CInstAllOut::SetInputType(int index, int connectorType, bool updateFlags)
{
    CInst::SetInputType(index, connectorType);
    if (updateFlags)
        m_typeFlags = connectorType == kConnectorTemplate ? 0 : kIoFlagFixed;
    if (IsGenericStreamType(connectorType)) {
        if (updateFlags)
            m_typeFlags = TypeFlagsForType(connectorType);
        CConnectorOut* pOuter =
            m_outIndex != -1 && m_pParentInstCustom ? m_pParentInstCustom->GetOutput(m_outIndex) : nullptr;
        if (pOuter)
            pOuter->L2R_ReLinkType(NewTriggerId());
    } else if (connectorType == kConnectorTemplate && index == 0) {
        const CConnectorIn* pIn = GetInput(0);
        const int linked = pIn ? pIn->GetLinkedType() : kConnectorNone;
        CInst::SetInputType(0, linked == kConnectorNone ? kConnectorTemplate : linked);
    }
    if (m_pParentInstCustom && m_pParentInstCustom->GetParent())
        m_pParentInstCustom->UpdateOutputTypes();
}

bool CInstAllOut::IsInputTemplate(int index)
{
    return CInst::IsInputTemplate(index) || !(m_typeFlags & kIoFlagFixed);
}

bool CInstAllOut::IsInputStream(int index)
{
    return CInst::IsInputStream(index) || (m_typeFlags & kIoFlagStream);
}

bool CInstAllOut::IsInputStreamBoolean(int index)
{
    return CInst::IsInputStreamBoolean(index) || (m_typeFlags & kIoFlagStreamBoolean);
}

bool CInstAllOut::IsInputStreamDouble(int index)
{
    return CInst::IsInputStreamDouble(index) || (m_typeFlags & kIoFlagStreamDouble);
}

std::vector<int> CInstAllOut::GetInputTypes(int index)
{
    return index == 0 ? GetSelectableConnectorTypes() : std::vector<int>();
}

// Each notice goes to outer output m_outIndex; while it is unassigned it is reported and answers empty.
#define QN_ALLOUT_PASS(name, params, call)         \
    void CInstAllOut::name params                  \
    {                                              \
        (void)index;                               \
        if (CConnectorOut* pOuter = Outer(#name))  \
            call;                                  \
    }

#define QN_ALLOUT_ANSWER(type, name, params, empty, call) \
    type CInstAllOut::name params                         \
    {                                                     \
        (void)index;                                      \
        CConnectorOut* pOuter = Outer(#name);             \
        if (!pOuter)                                      \
            return empty;                                 \
        return call;                                      \
    }

QN_L2R_FORWARDERS(QN_ALLOUT_PASS, QN_ALLOUT_ANSWER, pOuter)

#undef QN_ALLOUT_PASS
#undef QN_ALLOUT_ANSWER

bool CInstAllOut::L2R_StreamIsActive(DWORD id, int index)
{
    (void)index;
    CConnectorOut* pOuter = Outer("L2R_StreamIsActive");
    if (!pOuter)
        return false;
    if (static_cast<int>(id) != m_lastStreamActiveId) {
        m_lastStreamActiveId = static_cast<int>(id);
        m_streamActive = pOuter->L2R_StreamIsActive(id) ? 1 : 0;
    }
    return m_streamActive != 0;
}

void CInstAllOut::L2R_ReLinkType(DWORD id, int index)
{
    (void)index;
    CConnectorOut* pOuter = Outer("L2R_ReLinkType");
    if (!pOuter || static_cast<int>(id) == m_lastWaveId)
        return;
    m_lastWaveId = static_cast<int>(id);
    if (IsFixedSoundType()) {
        // A fixed sound type answers the wave itself; it does not leave the module.
        if (CConnectorIn* pIn = GetInput(0))
            pIn->R2L_SetInOutType(NewTriggerId(), pIn->GetType());
        return;
    }
    pOuter->L2R_ReLinkType(id);
}

void CInstAllOut::R2L_SetInOutType(DWORD id, int connectorType, int index)
{
    (void)index;
    if (static_cast<int>(id) == m_lastSetTypeId)
        return;
    m_lastSetTypeId = static_cast<int>(id);
    CConnectorIn* pIn = GetInput(0);
    if (!pIn || !(IsGenericStreamType(pIn->GetType()) || (m_typeFlags & kIoFlagStreamMask)))
        return;
    pIn->SetType(connectorType);
    if (m_outIndex != -1 && m_pParentInstCustom) {
        if (CConnectorOut* pOuter = m_pParentInstCustom->GetOutput(m_outIndex))
            pOuter->SetType(connectorType);
    }
    pIn->R2L_SetInOutType(id, connectorType);
}

// ---- property variants ---------------------------------------------------------------------------------

CInstAllInProp::CInstAllInProp(WORD typeId, CInstCustom* pParent, const float* pPosition, CPropertyLink* pLink)
    : CInstAllIn(typeId, pParent, pPosition, SKeepBoundary{}), m_pLink(pLink)
{
}

#define QN_OWNER_VALUE(type, name, getter, empty)                          \
    type CInstAllInProp::name(DWORD id, int index)                         \
    {                                                                      \
        (void)index;                                                       \
        const SPropertyLinkAccess& access = GetPropertyLinkAccess();      \
        return access.getter ? access.getter(m_pLink, id, PropertyIndex()) : empty; \
    }

QN_OWNER_VALUE(bool, R2L_GetBoolean, pfnGetOwnerBoolean, false)
QN_OWNER_VALUE(int, R2L_GetInt, pfnGetOwnerInt, 0)
QN_OWNER_VALUE(float, R2L_GetFloat, pfnGetOwnerFloat, 0.0f)
QN_OWNER_VALUE(Gdiplus::StringFormat*, R2L_GetStringFormat, pfnGetOwnerStringFormat, nullptr)
QN_OWNER_VALUE(Gdiplus::ARGB*, R2L_GetColor, pfnGetOwnerColor, nullptr)
QN_OWNER_VALUE(CPaintTool*, R2L_GetPaintTool, pfnGetOwnerPaintTool, nullptr)
QN_OWNER_VALUE(Gdiplus::Bitmap*, R2L_GetBitmap, pfnGetOwnerBitmap, nullptr)

#undef QN_OWNER_VALUE

CString CInstAllInProp::R2L_GetString(DWORD id, int index)
{
    (void)index;
    const SPropertyLinkAccess& access = GetPropertyLinkAccess();
    if (m_inIndex == 0)
        return access.pfnGetOwnerLabel ? access.pfnGetOwnerLabel(m_pLink) : CString();
    return access.pfnGetOwnerString ? access.pfnGetOwnerString(m_pLink, id, PropertyIndex()) : CString();
}

CFontSpec* CInstAllInProp::R2L_GetFont(DWORD id, CConnectorOut* pAsking, int index)
{
    (void)pAsking, (void)index;
    const SPropertyLinkAccess& access = GetPropertyLinkAccess();
    return access.pfnGetOwnerFont ? access.pfnGetOwnerFont(m_pLink, id, PropertyIndex()) : nullptr;
}

CInstAllOutProp::CInstAllOutProp(WORD typeId, CInstCustom* pParent, const float* pPosition, CPropertyLink* pLink)
    : CInstAllOut(typeId, pParent, pPosition, SKeepBoundary{}), m_pLink(pLink)
{
}

void CInstAllOutProp::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    const SPropertyLinkAccess& access = GetPropertyLinkAccess();
    if (access.pfnNotifyOwnerValueChanged)
        access.pfnNotifyOwnerValueChanged(m_pLink, id, m_outIndex);
}
