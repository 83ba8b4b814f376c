#include "core/Connector.h"

#include <algorithm>
#include <cstring>

#include "core/ConnectorSymbol.h"
#include "core/ConnectorTypes.h"
#include "core/Inst.h"
#include "core/InstSymbol.h"
#include "core/Link.h"
#include "core/StreamTyping.h"
#include "core/ValueConvert.h"
#include "engine/EngineMutex.h"
#include "engine/Synth.h"

namespace {

bool g_triggerOnLink = true;

// A component of this type whose label begins with "Unique" is asked for its int whatever the output's type.
constexpr WORD kUniqueIdTypeId = 1074;

// Holds the engine's own mutex for an array merge.
class CEngineMergeLock {
public:
    explicit CEngineMergeLock(CInst* pOwner) : m_pOwner(pOwner)
    {
        if (m_pOwner)
            m_pOwner->LockEngine();
    }
    ~CEngineMergeLock()
    {
        if (m_pOwner)
            m_pOwner->UnlockEngine();
    }
    CEngineMergeLock(const CEngineMergeLock&) = delete;
    CEngineMergeLock& operator=(const CEngineMergeLock&) = delete;

private:
    CInst* m_pOwner;
};

} // namespace

SSoundProcessAccess& GetSoundProcessAccess()
{
    static SSoundProcessAccess access;
    return access;
}

SGuiRecordAccess& GetGuiRecordAccess()
{
    static SGuiRecordAccess access;
    return access;
}

void SetTriggerOnLink(bool on) { g_triggerOnLink = on; }
bool GetTriggerOnLink() { return g_triggerOnLink; }

bool IsInTriggerFanOut(CInst* pInst)
{
    CSynth* pSynth = pInst ? pInst->GetSynth() : nullptr;
    return !pSynth || pSynth->m_fanOut > 0;
}

// ---- CConnectorBase --------------------------------------------------------------------------------

CConnectorBase::CConnectorBase(CInst* pOwner, int index, SHORT pinX, SHORT pinY)
    : m_pOwner(pOwner), m_index(index), m_pinX(pinX), m_pinY(pinY)
{
    m_links.reserve(4);
}

CConnectorBase::~CConnectorBase() = default;

bool CConnectorBase::IsOutput() const { return !IsInput(); }
CString CConnectorBase::GetLabel() const { return m_label; }
void CConnectorBase::SetLabel(const CString& label) { m_label = label; }
CString CConnectorBase::GetDescription() const { return GetLabel(); }

Gdiplus::PointF CConnectorBase::GetPosition() const
{
    const float x = m_pOwner ? static_cast<float>(m_pOwner->GetX()) : 0.0f;
    const float y = m_pOwner ? static_cast<float>(m_pOwner->GetY()) : 0.0f;
    return {x + m_pinX, y + m_pinY};
}

Gdiplus::RectF CConnectorBase::GetPinRect() const
{
    const Gdiplus::PointF p = GetPosition();
    return {p.X - 1.0f, p.Y - 1.0f, 2.0f, 2.0f};
}

bool CConnectorBase::IsOwnedBy(const CInst* pInst) const { return pInst == m_pOwner; }
WORD CConnectorBase::GetOwnerIndex() const
{
    return m_pOwner ? static_cast<WORD>(m_pOwner->GetContentsIndex()) : 0;
}
CInst* CConnectorBase::GetOwner() const { return m_pOwner; }
void CConnectorBase::SetIndex(int index) { m_index = index; }
int CConnectorBase::GetIndex() const { return m_index; }

void CConnectorBase::Draw(Gdiplus::Graphics* pGraphics, float scale, const Gdiplus::PointF& position, bool shadow)
{
    if (!m_pTypeSymbol)
        return;
    const Gdiplus::PointF pin(m_pinX + position.X, m_pinY + position.Y);
    if (shadow)
        m_pTypeSymbol->DrawShadow(pGraphics, scale, pin);
    else if (m_pTypeSymbol->IsVisible())
        m_pTypeSymbol->Draw(pGraphics, scale, pin);
}

void CConnectorBase::SetType(int connectorType)
{
    m_previousType = GetType();
    m_pTypeSymbol = GetConnectorSymbol(connectorType);
}

int CConnectorBase::GetType() const { return m_pTypeSymbol ? m_pTypeSymbol->GetTypeId() : kConnectorNone; }
int CConnectorBase::GetPreviousType() const { return m_previousType; }
bool CConnectorBase::HasType(int connectorType) const { return GetType() == connectorType; }
void CConnectorBase::SetTypeSymbol(CGOConnectorSymbol* pSymbol) { m_pTypeSymbol = pSymbol; }
CGOConnectorSymbol* CConnectorBase::GetTypeSymbol() const { return m_pTypeSymbol; }

Gdiplus::Color CConnectorBase::GetLinkColor(float state) const
{
    return m_pTypeSymbol ? m_pTypeSymbol->GetLinkColor(state) : Gdiplus::Color();
}

Gdiplus::Color CConnectorBase::GetLinkContrastColor(float state) const
{
    return m_pTypeSymbol ? m_pTypeSymbol->GetLinkContrastColor(state) : Gdiplus::Color();
}

ULONGLONG CConnectorBase::GetTriggerCount() const { return m_triggerCount; }

Gdiplus::Color CConnectorBase::GetSecondaryColor() const { return GetLinkContrastColor(1.0f); }

CString CConnectorBase::GetValueText()
{
    const DWORD id = NewTriggerId();
    switch (GetType()) {
    case kConnectorString:
        return GetString(id);
    case kConnectorFloat:
        return FloatToText(GetFloat(id));
    case kConnectorInt:
        return IntToText(GetInt(id));
    case kConnectorBoolean:
        return BoolToText(GetBoolean(id));
    case kConnectorFloatArray:
        return FloatListText(GetFloatArray(id));
    case kConnectorIntArray:
        return IntListText(GetIntArray(id));
    case kConnectorPointArray:
        return PointListText(GetPointArray(id));
    case kConnectorStringArray:
        return StringListText(GetStringArray(id));
    case kConnectorPoint:
        return PointValueText(GetPoint(id));
    default:
        return CString();
    }
}

SStreamReadout* CConnectorBase::FindReadout(CMonoSoundProcess* pProcess, bool bDouble)
{
    if (!pProcess || !IsInProcess(pProcess))
        return nullptr;
    const SSoundProcessAccess& access = GetSoundProcessAccess();
    if (!access.pfnGetDataBlock || !access.pfnGetReadout)
        return nullptr;
    const int offset = GetOffset(NewTriggerId());
    int size = 0;
    if (!access.pfnGetDataBlock(pProcess, &size) || offset < 0 || offset >= size)
        return nullptr;
    SStreamReadout* pReadout = access.pfnGetReadout(pProcess);
    if (!pReadout)
        return nullptr;
    if (pReadout->offset != offset || pReadout->bDouble != bDouble) {
        // The running code fills the new request; until then there is nothing to show.
        pReadout->offset = offset;
        pReadout->bDouble = bDouble;
        pReadout->state = -1;
        return nullptr;
    }
    return pReadout->state >= 0 ? pReadout : nullptr;
}

template <class T> bool CConnectorBase::ReadStream(T* pValues, T* pSummaryA, T* pSummaryB, bool bDouble)
{
    CSynth* pSynth = m_pOwner ? m_pOwner->GetSynth() : nullptr;
    if (!pSynth)
        return false;
    // The audio thread writes the ring.
    CEngineLock lock(g_engineMutex);
    const SStreamReadout* pReadout = FindReadout(pSynth->GetMainSoundProcess(), bDouble);
    if (!pReadout || !pReadout->pRing)
        return false;
    const T* pRing = static_cast<const T*>(pReadout->pRing);
    if (pValues) {
        const int start = pReadout->write + 1;
        for (int k = 0; k < kReadoutRingLength; ++k) {
            const int slot = ((start + k) % kReadoutRingLength + kReadoutRingLength) % kReadoutRingLength;
            for (int lane = 0; lane < kReadoutLanes; ++lane)
                pValues[lane * kReadoutRingLength + k] = pRing[slot * kReadoutLanes + lane];
        }
    }
    if (pSummaryA && pReadout->pSummaryA)
        std::memcpy(pSummaryA, pReadout->pSummaryA, sizeof(T) * kReadoutLanes);
    if (pSummaryB && pReadout->pSummaryB)
        std::memcpy(pSummaryB, pReadout->pSummaryB, sizeof(T) * kReadoutLanes);
    return true;
}

bool CConnectorBase::ReadStreamFloat(float* pValues, float* pSummaryA, float* pSummaryB)
{
    return ReadStream(pValues, pSummaryA, pSummaryB, false);
}

bool CConnectorBase::ReadStreamDouble(double* pValues, double* pSummaryA, double* pSummaryB)
{
    return ReadStream(pValues, pSummaryA, pSummaryB, true);
}

void CConnectorBase::Trigger(DWORD) { ++m_triggerCount; }

DWORD CConnectorBase::NewTriggerId() { return m_pOwner ? m_pOwner->NewTriggerId() : 0; }

BYTE CConnectorBase::GetSideOrder(const CLink* pLink) const
{
    return IsInput() ? pLink->GetToOrder() : pLink->GetFromOrder();
}

void CConnectorBase::SetSideOrder(CLink* pLink, BYTE order) const
{
    if (IsInput())
        pLink->SetToOrder(order);
    else
        pLink->SetFromOrder(order);
}

void CConnectorBase::RenumberLinks()
{
    for (size_t i = 0; i < m_links.size(); ++i)
        SetSideOrder(m_links[i], static_cast<BYTE>(i));
}

int CConnectorBase::AddLink(CLink* pLink, bool sort)
{
    m_links.push_back(pLink);
    if (!sort) {
        RenumberLinks();
    } else if (m_links.size() == 2) {
        if (GetSideOrder(m_links[1]) < GetSideOrder(m_links[0]))
            std::swap(m_links[0], m_links[1]);
    } else if (m_links.size() > 2) {
        std::sort(m_links.begin(), m_links.end(),
                  [this](const CLink* a, const CLink* b) { return GetSideOrder(a) < GetSideOrder(b); });
    }
    return GetSideOrder(pLink);
}

void CConnectorBase::ReattachLink(CLink* pLink)
{
    if (std::find(m_links.begin(), m_links.end(), pLink) == m_links.end()) {
        const size_t order = GetSideOrder(pLink);
        if (order < m_links.size())
            m_links.insert(m_links.begin() + static_cast<std::ptrdiff_t>(order), pLink);
        else
            m_links.push_back(pLink);
    }
    RenumberLinks();
}

void CConnectorBase::MoveLink(int from, int to)
{
    const int count = GetLinkCount();
    if (from < 0 || from >= count || to < 0 || to >= count)
        return;
    CLink* pLink = m_links[static_cast<size_t>(from)];
    m_links.erase(m_links.begin() + from);
    m_links.insert(m_links.begin() + to, pLink);
    RenumberLinks();
}

void CConnectorBase::DetachLinks()
{
    // Notifications may change the list; walk a copy.
    const std::vector<CLink*> links = m_links;
    for (CLink* pLink : links) {
        if (IsInput())
            pLink->DetachFromOutput(true);
        else
            pLink->DetachFromInput(true);
    }
}

void CConnectorBase::ReattachLinks()
{
    const std::vector<CLink*> links = m_links;
    for (CLink* pLink : links) {
        if (IsInput())
            pLink->ReattachToOutput(true);
        else
            pLink->ReattachToInput(true);
    }
}

CLink* CConnectorBase::GetLink(int i) const
{
    return i >= 0 && i < GetLinkCount() ? m_links[static_cast<size_t>(i)] : nullptr;
}

void CConnectorBase::DeleteAllLinks()
{
    // Each link takes itself out of this list as it goes; the guard covers one that does not.
    while (!m_links.empty()) {
        CLink* pLink = m_links.back();
        delete pLink;
        if (!m_links.empty() && m_links.back() == pLink)
            m_links.pop_back();
    }
}

CString CConnectorBase::EntryText(bool description) const
{
    const CInstSymbol* pSymbol = m_pOwner ? m_pOwner->GetSymbol() : nullptr;
    if (!pSymbol)
        return CString();
    const CSymbolConnector* pEntry = IsInput() ? pSymbol->GetInput(m_index) : pSymbol->GetOutput(m_index);
    if (!pEntry)
        return CString();
    return description ? pEntry->GetDescription() : pEntry->GetLabel();
}

// ---- CConnectorIn ----------------------------------------------------------------------------------

CConnectorIn::CConnectorIn(CInst* pOwner, int index, SHORT pinX, SHORT pinY)
    : CConnectorBase(pOwner, index, pinX, pinY)
{
}

CConnectorIn::~CConnectorIn()
{
    DeleteAllLinks();
}

CString CConnectorIn::GetLabel() const { return m_label.IsEmpty() ? EntryText(true) : m_label; }

CString CConnectorIn::GetDescription() const
{
    CString text = EntryText(false);
    return text.IsEmpty() ? GetLabel() : text;
}

void CConnectorIn::RemoveLink(CLink* pLink)
{
    auto it = std::find(m_links.begin(), m_links.end(), pLink);
    if (it != m_links.end())
        m_links.erase(it);
    RenumberLinks();
}

bool CConnectorIn::IsInProcess(CMonoSoundProcess* pProcess)
{
    return m_pOwner && m_pOwner->HasInputMonoProcess(pProcess);
}

void CConnectorIn::Trigger(DWORD id)
{
    CConnectorBase::Trigger(id);
    if (m_pOwner)
        m_pOwner->L2R_TriggerId(id, m_index);
}

SInputMerge& CConnectorIn::Merge()
{
    if (!m_pMerge)
        m_pMerge = std::make_unique<SInputMerge>();
    return *m_pMerge;
}

CConnectorOut* CConnectorIn::FirstSource() const { return m_links.empty() ? nullptr : m_links[0]->GetFrom(); }

int CConnectorIn::GetInt(DWORD id)
{
    int sum = 0;
    for (size_t i = 0; i < m_links.size(); ++i)
        sum = i == 0 ? m_links[i]->GetInt(id) : WrappingAdd(sum, m_links[i]->GetInt(id));
    return sum;
}

float CConnectorIn::GetFloat(DWORD id)
{
    float sum = 0.0f;
    for (size_t i = 0; i < m_links.size(); ++i)
        sum = i == 0 ? m_links[i]->GetFloat(id) : sum + m_links[i]->GetFloat(id);
    return sum;
}

bool CConnectorIn::GetBoolean(DWORD id)
{
    for (size_t i = 0; i < m_links.size(); ++i)
        if (m_links[i]->GetBoolean(id))
            return true;
    return false;
}

Gdiplus::PointF CConnectorIn::GetPoint(DWORD id)
{
    Gdiplus::PointF sum;
    for (size_t i = 0; i < m_links.size(); ++i) {
        const Gdiplus::PointF p = m_links[i]->GetPoint(id);
        sum = i == 0 ? p : sum + p;
    }
    return sum;
}

CString CConnectorIn::GetString(DWORD id)
{
    CString text;
    for (size_t i = 0; i < m_links.size(); ++i)
        text += m_links[i]->GetString(id);
    return text;
}

std::vector<int>* CConnectorIn::GetIntArray(DWORD id)
{
    if (m_links.empty())
        return nullptr;
    if (m_links.size() == 1)
        return m_links[0]->GetIntArray(id);
    std::vector<int>& buffer = Merge().ints;
    buffer.clear();
    for (size_t i = 0; i < m_links.size(); ++i)
        if (const std::vector<int>* pAnswer = m_links[i]->GetIntArray(id))
            MergeInto(buffer, *pAnswer);
    return &buffer;
}

std::vector<float>* CConnectorIn::GetFloatArray(DWORD id)
{
    if (m_links.empty())
        return nullptr;
    if (m_links.size() == 1)
        return m_links[0]->GetFloatArray(id);
    CEngineMergeLock lock(m_pOwner);
    std::vector<float>& buffer = Merge().floats;
    buffer.clear();
    for (size_t i = 0; i < m_links.size(); ++i)
        if (const std::vector<float>* pAnswer = m_links[i]->GetFloatArray(id))
            MergeInto(buffer, *pAnswer);
    return &buffer;
}

std::vector<CString>* CConnectorIn::GetStringArray(DWORD id)
{
    if (m_links.empty())
        return nullptr;
    if (m_links.size() == 1)
        return m_links[0]->GetStringArray(id);
    std::vector<CString>& buffer = Merge().strings;
    buffer.clear();
    for (size_t i = 0; i < m_links.size(); ++i)
        if (const std::vector<CString>* pAnswer = m_links[i]->GetStringArray(id))
            MergeInto(buffer, *pAnswer);
    return &buffer;
}

std::vector<Gdiplus::PointF>* CConnectorIn::GetPointArray(DWORD id)
{
    if (m_links.empty())
        return nullptr;
    if (m_links.size() == 1)
        return m_links[0]->GetPointArray(id);
    CEngineMergeLock lock(m_pOwner);
    std::vector<Gdiplus::PointF>& buffer = Merge().points;
    buffer.clear();
    for (size_t i = 0; i < m_links.size(); ++i)
        if (const std::vector<Gdiplus::PointF>* pAnswer = m_links[i]->GetPointArray(id))
            MergeInto(buffer, *pAnswer);
    return &buffer;
}

// The first link's source component, asked directly with its output index.
#define QN_ASK_SOURCE(call)                                                  \
    CConnectorOut* pSource = FirstSource();                                  \
    CInst* pSourceOwner = pSource ? pSource->GetOwner() : nullptr;           \
    if (!pSourceOwner)                                                       \
        return nullptr;                                                      \
    const int sourceIndex = pSource->GetIndex();                             \
    return pSourceOwner->call

Gdiplus::ARGB* CConnectorIn::GetColor(DWORD id) { QN_ASK_SOURCE(R2L_GetColor(id, sourceIndex)); }
Gdiplus::RectF* CConnectorIn::GetArea(DWORD id) { QN_ASK_SOURCE(R2L_GetArea(id, sourceIndex)); }
Gdiplus::Bitmap* CConnectorIn::GetBitmap(DWORD id) { QN_ASK_SOURCE(R2L_GetBitmap(id, sourceIndex)); }
std::vector<Gdiplus::Bitmap*>* CConnectorIn::GetBitmapArray(DWORD id)
{
    QN_ASK_SOURCE(R2L_GetBitmapArray(id, sourceIndex));
}
Gdiplus::ColorMatrix* CConnectorIn::GetColorMatrix(DWORD id) { QN_ASK_SOURCE(R2L_GetColorMatrix(id, sourceIndex)); }
CFontSpec* CConnectorIn::GetFont(DWORD id) { QN_ASK_SOURCE(R2L_GetFont(id, pSource, sourceIndex)); }
CMemBlock* CConnectorIn::GetMem(DWORD id) { QN_ASK_SOURCE(R2L_GetMem(id, sourceIndex)); }
std::vector<CMemBlock*>* CConnectorIn::GetMemArray(DWORD id) { QN_ASK_SOURCE(R2L_GetMemArray(id, sourceIndex)); }
Gdiplus::StringFormat* CConnectorIn::GetStringFormat(DWORD id)
{
    QN_ASK_SOURCE(R2L_GetStringFormat(id, sourceIndex));
}
CInstCustom* CConnectorIn::R2L_GetInstCustom(DWORD id) { QN_ASK_SOURCE(R2L_GetInstCustom(id, sourceIndex)); }
CInstModuleGui* CConnectorIn::R2L_GetModuleGui(DWORD id) { QN_ASK_SOURCE(R2L_GetModuleGui(id, sourceIndex)); }

#undef QN_ASK_SOURCE

CPaintTool* CConnectorIn::GetPaintTool(DWORD id)
{
    CConnectorOut* pSource = FirstSource();
    return pSource ? pSource->GetPaintTool(id) : nullptr;
}

Gdiplus::RectF* CConnectorIn::R2L_GetViewArea(DWORD id)
{
    CConnectorOut* pSource = FirstSource();
    return pSource ? pSource->R2L_GetViewArea(id) : nullptr;
}

CSchematicControlArea* CConnectorIn::R2L_GetWndArea(DWORD id, const Gdiplus::RectF& area, float scale)
{
    const auto ownerOf = GetGuiRecordAccess().pfnGetControlAreaOwner;
    CSynth* pSynth = m_pOwner ? m_pOwner->GetSynth() : nullptr;
    CSchematicControlArea* pFirst = nullptr;
    for (size_t i = 0; i < m_links.size(); ++i) {
        CSchematicControlArea* pAnswer = m_links[i]->R2L_GetWndArea(id, area, scale);
        if (!pAnswer)
            continue;
        if (pSynth && ownerOf && ownerOf(pAnswer) == pSynth->m_pMouseSource)
            return pAnswer;
        if (!pFirst)
            pFirst = pAnswer;
    }
    return pFirst;
}

int CConnectorIn::GetOffset(DWORD id)
{
    if (static_cast<int>(id) == m_lastOffsetId)
        return m_offset;
    m_lastOffsetId = static_cast<int>(id);
    m_offset = 0;
    if (!m_pTypeSymbol)
        return 0;
    if (m_links.empty())
        return m_offset = Merge().slotOffset;
    if (!IsStreamForwardingType(GetType()))
        return 0;
    // A transparent input passes its source's offset through; any other owns a merge slot.
    if (IsTransparent())
        return m_offset = m_links[0]->GetOffset(id);
    return m_offset = Merge().slotOffset;
}

void CConnectorIn::OnLinkAdded()
{
    if (!m_pOwner || !m_pOwner->GetSynth())
        return;
    const int type = GetType();
    if (g_triggerOnLink && !IsConnectorTypeInGroup(type, kGroupStream) && type != kConnectorTemplate &&
        m_pOwner->IsInputLinked(m_index))
        Trigger(NewTriggerId());
    m_pOwner->OnInputLinkChanged(m_index);
    m_pOwner->L2R_ReLinkType(NewTriggerId(), m_index);
}

int CConnectorIn::GetLinkedType() const
{
    CConnectorOut* pSource = FirstSource();
    return pSource ? pSource->GetType() : kConnectorNone;
}

// ---- notices arriving at an input ------------------------------------------------------------------

#define QN_TO_OWNER(call)   \
    if (m_pOwner)           \
        m_pOwner->call;

void CConnectorIn::L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent) { QN_TO_OWNER(L2R_MouseEvent(id, pEvent, m_index)) }
#define QN_DEFINE_IN_PASS(name, params, args) \
    void CConnectorIn::name params { QN_TO_OWNER(name(QN_CONNECTOR_ARGS args m_index)) }
QN_CONNECTOR_L2R_PASSES(QN_DEFINE_IN_PASS)
#undef QN_DEFINE_IN_PASS
void CConnectorIn::L2R_BusGetPolyStreamEndPoints(const CString& channel, DWORD id, CPolyEndPointSet& endPoints)
{
    QN_TO_OWNER(L2R_BusGetPolyStreamEndPoints(channel, id, endPoints, m_index))
}
void CConnectorIn::T_Event(CTimedEventBase* pEvent) { QN_TO_OWNER(T_Event(pEvent, m_index)) }

#undef QN_TO_OWNER

int CConnectorIn::L2R_GetInputType(DWORD id)
{
    const int type = GetType();
    if (type != kConnectorTemplate && type != kConnectorNone)
        return type;
    return m_pOwner ? m_pOwner->L2R_GetInputType(id, m_index) : 0;
}

CRule* CConnectorIn::L2R_GetRule(DWORD id) { return m_pOwner ? m_pOwner->L2R_GetRule(id, m_index) : nullptr; }

int CConnectorIn::L2R_BusGetInputType(const CString& channel, DWORD id)
{
    return m_pOwner ? m_pOwner->L2R_BusGetInputType(channel, id, m_index) : 0;
}

bool CConnectorIn::L2R_StreamIsActive(DWORD id) { return m_pOwner && m_pOwner->L2R_StreamIsActive(id, m_index); }

CMouseCursorInfo* CConnectorIn::L2R_GetMousePositionInfo(DWORD id, const Gdiplus::PointF& point)
{
    return m_pOwner ? m_pOwner->L2R_GetMousePositionInfo(id, point, m_index) : nullptr;
}

void CConnectorIn::L2R_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints)
{
    if (!IsConnectorTypeInGroup(GetType(), kGroupStream))
        return;
    if (m_pOwner)
        m_pOwner->L2R_GetPolyStreamEndPoints(id, endPoints, m_index);
    R2L_GetPolyStreamEndPoints(id, endPoints);
}

// ---- requests leaving an input ---------------------------------------------------------------------

#define QN_TO_LINKS(call)                             \
    for (size_t i = 0; i < m_links.size(); ++i)       \
        m_links[i]->call;

void CConnectorIn::R2L_CaptureMouse(DWORD id) { QN_TO_LINKS(R2L_CaptureMouse(id)) }
void CConnectorIn::R2L_ReleaseMouse(DWORD id) { QN_TO_LINKS(R2L_ReleaseMouse(id)) }
#define QN_DEFINE_IN_REQUEST(name, params, args) \
    void CConnectorIn::name params { QN_TO_LINKS(name args) }
QN_CONNECTOR_R2L_PASSES(QN_DEFINE_IN_REQUEST)
#undef QN_DEFINE_IN_REQUEST
void CConnectorIn::R2L_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints)
{
    QN_TO_LINKS(R2L_GetPolyStreamEndPoints(id, endPoints))
}

// ---- CConnectorOut ---------------------------------------------------------------------------------

CConnectorOut::CConnectorOut(CInst* pOwner, int index, SHORT pinX, SHORT pinY)
    : CConnectorBase(pOwner, index, pinX, pinY)
{
}

CConnectorOut::~CConnectorOut()
{
    DeleteAllLinks();
    DropStreamConstant();
    if (m_pPaintTool && GetGuiRecordAccess().pfnFreePaintTool)
        GetGuiRecordAccess().pfnFreePaintTool(m_pPaintTool);
}

CString CConnectorOut::GetLabel() const { return m_label.IsEmpty() ? EntryText(true) : m_label; }

CString CConnectorOut::GetDescription() const
{
    CString text = EntryText(false);
    return text.IsEmpty() ? GetLabel() : text;
}

void CConnectorOut::RemoveLink(CLink* pLink)
{
    auto it = std::find(m_links.begin(), m_links.end(), pLink);
    if (it != m_links.end())
        m_links.erase(it);
    RenumberLinks();
    DropStreamConstant();
}

bool CConnectorOut::IsInProcess(CMonoSoundProcess* pProcess)
{
    return m_pOwner && m_pOwner->HasOutputMonoProcess(pProcess);
}

void CConnectorOut::Trigger(DWORD id)
{
    CConnectorBase::Trigger(id);
    CSynth* pSynth = m_pOwner ? m_pOwner->GetSynth() : nullptr;
    const bool fanOut = pSynth && m_links.size() >= 2;
    if (fanOut)
        ++pSynth->m_fanOut;
    for (size_t i = 0; i < m_links.size(); ++i)
        m_links[i]->Trigger(id);
    if (fanOut && pSynth->m_fanOut > 0)
        --pSynth->m_fanOut;
    if (m_pOwner && IsValueOutputType(GetType()))
        RefreshStreamConstant(id);
}

int CConnectorOut::GetInt(DWORD id)
{
    if (!m_pOwner)
        return 0;
    CInst* p = m_pOwner;
    if (p->GetTypeId() == kUniqueIdTypeId && p->GetLabel().Left(6) == "Unique")
        return p->R2L_GetInt(id, m_index);
    switch (GetType()) {
    case kConnectorInt:
        return p->R2L_GetInt(id, m_index);
    case kConnectorString:
        return TextToInt(p->R2L_GetString(id, m_index));
    case kConnectorFloat:
        return FloatToIntNudged(p->R2L_GetFloat(id, m_index));
    case kConnectorBoolean:
        return p->R2L_GetBoolean(id, m_index) ? 1 : 0;
    case kConnectorTrigger:
        return 0;
    case kConnectorFloatArray: {
        const std::vector<float>* pArray = p->R2L_GetFloatArray(id, m_index);
        return pArray ? static_cast<int>(pArray->size()) : 0;
    }
    case kConnectorStringArray: {
        const std::vector<CString>* pArray = p->R2L_GetStringArray(id, m_index);
        return pArray ? static_cast<int>(pArray->size()) : 0;
    }
    default:
        return p->R2L_GetInt(id, m_index);
    }
}

float CConnectorOut::GetFloat(DWORD id)
{
    if (!m_pOwner)
        return 0.0f;
    CInst* p = m_pOwner;
    switch (GetType()) {
    case kConnectorFloat:
    case kConnectorValue:
        return p->R2L_GetFloat(id, m_index);
    case kConnectorBoolean:
        return p->R2L_GetBoolean(id, m_index) ? 1.0f : 0.0f;
    case kConnectorInt:
        return static_cast<float>(p->R2L_GetInt(id, m_index));
    case kConnectorString:
        return TextToFloat(p->R2L_GetString(id, m_index));
    case kConnectorTrigger:
        return 0.0f;
    case kConnectorFloatArray: {
        const std::vector<float>* pArray = p->R2L_GetFloatArray(id, m_index);
        return pArray ? static_cast<float>(pArray->size()) : 0.0f;
    }
    case kConnectorIntArray: {
        const std::vector<int>* pArray = p->R2L_GetIntArray(id, m_index);
        return pArray ? static_cast<float>(pArray->size()) : 0.0f;
    }
    case kConnectorStringArray: {
        const std::vector<CString>* pArray = p->R2L_GetStringArray(id, m_index);
        return pArray ? static_cast<float>(pArray->size()) : 0.0f;
    }
    default:
        return p->R2L_GetFloat(id, m_index);
    }
}

bool CConnectorOut::GetBoolean(DWORD id)
{
    if (!m_pOwner)
        return false;
    CInst* p = m_pOwner;
    switch (GetType()) {
    case kConnectorInt:
        return p->R2L_GetInt(id, m_index) != 0;
    case kConnectorFloat:
        // A NaN is not equal to 0, so it reads as true.
        return p->R2L_GetFloat(id, m_index) != 0.0f;
    case kConnectorString:
        return IsTrueText(p->R2L_GetString(id, m_index));
    case kConnectorTrigger:
        return false;
    case kConnectorFloatArray: {
        const std::vector<float>* pArray = p->R2L_GetFloatArray(id, m_index);
        return pArray && !pArray->empty();
    }
    case kConnectorStringArray: {
        const std::vector<CString>* pArray = p->R2L_GetStringArray(id, m_index);
        return pArray && !pArray->empty();
    }
    default:
        return p->R2L_GetBoolean(id, m_index);
    }
}

Gdiplus::PointF CConnectorOut::GetPoint(DWORD id)
{
    if (!m_pOwner)
        return {};
    CInst* p = m_pOwner;
    switch (GetType()) {
    case kConnectorFloat:
    case kConnectorValue: {
        const float x = p->R2L_GetFloat(id, m_index);
        return {x, x};
    }
    case kConnectorInt: {
        const float i = static_cast<float>(p->R2L_GetInt(id, m_index));
        return {i, i};
    }
    case kConnectorBoolean:
        return p->R2L_GetBoolean(id, m_index) ? Gdiplus::PointF(1, 1) : Gdiplus::PointF(0, 0);
    case kConnectorTrigger:
        return {};
    default:
        return p->R2L_GetPoint(id, m_index);
    }
}

CString CConnectorOut::GetString(DWORD id)
{
    if (!m_pOwner)
        return CString();
    CInst* p = m_pOwner;
    switch (GetType()) {
    case kConnectorFloat:
        return FloatToText(p->R2L_GetFloat(id, m_index));
    case kConnectorInt:
        return IntToText(p->R2L_GetInt(id, m_index));
    case kConnectorArea:
        return AreaToText(p->R2L_GetArea(id, m_index));
    case kConnectorBoolean:
        return BoolToText(p->R2L_GetBoolean(id, m_index));
    case kConnectorPoint:
        return PointToText(p->R2L_GetPoint(id, m_index));
    case kConnectorFloatArray:
        return FloatLinesToText(p->R2L_GetFloatArray(id, m_index));
    case kConnectorIntArray:
        return IntLinesToText(p->R2L_GetIntArray(id, m_index));
    case kConnectorStringArray:
        return StringLinesToText(p->R2L_GetStringArray(id, m_index));
    case kConnectorPointArray:
        return PointLinesToText(p->R2L_GetPointArray(id, m_index));
    case kConnectorTrigger:
        return CString();
    default:
        return p->R2L_GetString(id, m_index);
    }
}

template <class T>
std::vector<T>* CConnectorOut::OneElement(std::unique_ptr<std::vector<T>>& pBuffer, const T& value)
{
    if (!pBuffer)
        pBuffer = std::make_unique<std::vector<T>>();
    pBuffer->assign(1, value);
    return pBuffer.get();
}

std::vector<int>* CConnectorOut::GetIntArray(DWORD id)
{
    if (!m_pOwner)
        return nullptr;
    switch (GetType()) {
    case kConnectorString:
    case kConnectorTemplate:
    case kConnectorIntArray:
        return m_pOwner->R2L_GetIntArray(id, m_index);
    case kConnectorTrigger:
        return nullptr;
    default:
        return OneElement(m_intArray, GetInt(id));
    }
}

std::vector<float>* CConnectorOut::GetFloatArray(DWORD id)
{
    if (!m_pOwner)
        return nullptr;
    switch (GetType()) {
    case kConnectorString:
    case kConnectorTemplate:
    case kConnectorFloatArray:
        return m_pOwner->R2L_GetFloatArray(id, m_index);
    case kConnectorTrigger:
        return nullptr;
    default:
        return OneElement(m_floatArray, GetFloat(id));
    }
}

std::vector<CString>* CConnectorOut::GetStringArray(DWORD id)
{
    if (!m_pOwner)
        return nullptr;
    switch (GetType()) {
    case kConnectorString:
    case kConnectorTemplate:
    case kConnectorStringArray:
        return m_pOwner->R2L_GetStringArray(id, m_index);
    case kConnectorTrigger:
        return nullptr;
    default:
        return OneElement(m_stringArray, GetString(id));
    }
}

std::vector<Gdiplus::PointF>* CConnectorOut::GetPointArray(DWORD id)
{
    if (!m_pOwner)
        return nullptr;
    switch (GetType()) {
    case kConnectorString:
    case kConnectorTemplate:
    case kConnectorPointArray:
        return m_pOwner->R2L_GetPointArray(id, m_index);
    case kConnectorTrigger:
        return nullptr;
    default:
        return OneElement(m_pointArray, GetPoint(id));
    }
}

Gdiplus::ARGB* CConnectorOut::GetColor(DWORD id) { return m_pOwner ? m_pOwner->R2L_GetColor(id, m_index) : nullptr; }
Gdiplus::RectF* CConnectorOut::GetArea(DWORD id) { return m_pOwner ? m_pOwner->R2L_GetArea(id, m_index) : nullptr; }
Gdiplus::Bitmap* CConnectorOut::GetBitmap(DWORD id)
{
    return m_pOwner ? m_pOwner->R2L_GetBitmap(id, m_index) : nullptr;
}
CFontSpec* CConnectorOut::GetFont(DWORD id) { return m_pOwner ? m_pOwner->R2L_GetFont(id, this, m_index) : nullptr; }
Gdiplus::StringFormat* CConnectorOut::GetStringFormat(DWORD id)
{
    return m_pOwner ? m_pOwner->R2L_GetStringFormat(id, m_index) : nullptr;
}
Gdiplus::RectF* CConnectorOut::R2L_GetViewArea(DWORD id)
{
    return m_pOwner ? m_pOwner->R2L_GetViewArea(id, m_index) : nullptr;
}
CSchematicControlArea* CConnectorOut::R2L_GetWndArea(DWORD id, const Gdiplus::RectF& area, float scale)
{
    return m_pOwner ? m_pOwner->R2L_GetWndArea(id, area, scale, m_index) : nullptr;
}

CPaintTool* CConnectorOut::GetPaintTool(DWORD id)
{
    if (!m_pOwner)
        return nullptr;
    if (GetType() != kConnectorColour)
        return m_pOwner->R2L_GetPaintTool(id, m_index);
    const Gdiplus::ARGB* pColor = m_pOwner->R2L_GetColor(id, m_index);
    const Gdiplus::ARGB argb = pColor ? *pColor : Gdiplus::Color::MakeARGB(255, 0, 0, 0);
    if (const auto make = GetGuiRecordAccess().pfnMakeSolidPaintTool)
        m_pPaintTool = make(m_pPaintTool, argb);
    return m_pPaintTool;
}

int CConnectorOut::GetOffset(DWORD id)
{
    if (static_cast<int>(id) == m_lastOffsetId)
        return m_offset;
    m_lastOffsetId = static_cast<int>(id);
    if (!m_pOwner)
        return m_offset = 0;
    if (IsValueOutputType(GetType())) {
        if (!m_pStreamConstant)
            m_pStreamConstant = std::make_unique<SStreamConstant>();
        CSynth* pSynth = m_pOwner->GetSynth();
        const bool polyLayout = pSynth && pSynth->m_polyLayout;
        return m_offset = polyLayout ? m_pStreamConstant->polyOffset : m_pStreamConstant->monoOffset;
    }
    return m_offset = m_pOwner->R2L_GetOffset(id, m_index);
}

void CConnectorOut::RefreshStreamConstant(DWORD id)
{
    CSynth* pSynth = m_pOwner ? m_pOwner->GetSynth() : nullptr;
    if (!m_pStreamConstant || !pSynth)
        return;
    SStreamConstant& constant = *m_pStreamConstant;
    constant.value = GetFloat(id);
    const SSoundProcessAccess& access = GetSoundProcessAccess();
    if (constant.pProcess && access.pfnGetDataBlock) {
        int size = 0;
        BYTE* pBlock = access.pfnGetDataBlock(constant.pProcess, &size);
        if (pBlock && constant.monoOffset >= 0 &&
            constant.monoOffset + static_cast<int>(sizeof(float)) * kReadoutLanes <= size) {
            // One 32-bit store per lane: the running code reads them.
            float* pLanes = reinterpret_cast<float*>(pBlock + constant.monoOffset);
            for (int lane = 0; lane < kReadoutLanes; ++lane)
                pLanes[lane] = constant.value;
        }
    }
    if (constant.polyOffset > 0 && constant.pVoicePool && pSynth->IsLiveVoicePool(constant.pVoicePool) &&
        access.pfnWriteVoiceValue)
        access.pfnWriteVoiceValue(constant.pVoicePool, constant.polyOffset, constant.value);
}

void CConnectorOut::OnRemove(CMonoSoundProcess* pProcess)
{
    if (m_pStreamConstant && m_pStreamConstant->pProcess == pProcess)
        m_pStreamConstant->pProcess = nullptr;
}

void CConnectorOut::OnLinkAdded()
{
    if (!m_pOwner)
        return;
    m_pOwner->OnOutputLinkChanged(m_index);
    L2R_ReLinkType(NewTriggerId());
}

// ---- requests arriving at an output ----------------------------------------------------------------

#define QN_TO_OWNER(call)   \
    if (m_pOwner)           \
        m_pOwner->call;

void CConnectorOut::R2L_CaptureMouse(DWORD id, CLink* pLink) { QN_TO_OWNER(R2L_CaptureMouse(id, pLink, m_index)) }
void CConnectorOut::R2L_ReleaseMouse(DWORD id, CLink* pLink) { QN_TO_OWNER(R2L_ReleaseMouse(id, pLink, m_index)) }
void CConnectorOut::R2L_Redraw(DWORD id) { QN_TO_OWNER(R2L_Redraw(id, m_index)) }
void CConnectorOut::R2L_RedrawArea(DWORD id, const Gdiplus::RectF& area)
{
    QN_TO_OWNER(R2L_RedrawArea(id, area, m_index))
}
void CConnectorOut::R2L_PresetFloatAutomation(int flatIndex, float value)
{
    QN_TO_OWNER(R2L_PresetFloatAutomation(flatIndex, value, m_index))
}
void CConnectorOut::R2L_PresetFloatAutomationRecording(int flatIndex, bool recording)
{
    QN_TO_OWNER(R2L_PresetFloatAutomationRecording(flatIndex, recording, m_index))
}
void CConnectorOut::R2L_BusSetInOutType(const CString& channel, DWORD id, int connectorType)
{
    QN_TO_OWNER(R2L_BusSetInOutType(channel, id, connectorType, m_index))
}
void CConnectorOut::R2L_BusGetNames(DWORD id, std::vector<CString>& names)
{
    QN_TO_OWNER(R2L_BusGetNames(id, names, m_index))
}

#undef QN_TO_OWNER

void CConnectorOut::R2L_SetInOutType(DWORD id, int connectorType)
{
    if (m_pOwner && !m_links.empty())
        m_pOwner->R2L_SetInOutType(id, connectorType, m_index);
}

CInstCustom* CConnectorOut::R2L_GetInstCustom(DWORD id)
{
    return m_pOwner ? m_pOwner->R2L_GetInstCustom(id, m_index) : nullptr;
}

CInstModuleGui* CConnectorOut::R2L_GetModuleGui(DWORD id)
{
    return m_pOwner ? m_pOwner->R2L_GetModuleGui(id, m_index) : nullptr;
}

void CConnectorOut::R2L_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints)
{
    if (!IsConnectorTypeInGroup(GetType(), kGroupStream))
        return;
    if (m_pOwner)
        m_pOwner->R2L_GetPolyStreamEndPoints(id, endPoints, m_index);
    QN_TO_LINKS(L2R_GetPolyStreamEndPoints(id, endPoints))
}

void CConnectorOut::R2L_BusGetPolyStreamEndPoints(const CString& channel, DWORD id, CPolyEndPointSet& endPoints)
{
    if (GetType() != kConnectorBus)
        return;
    if (m_pOwner)
        m_pOwner->R2L_BusGetPolyStreamEndPoints(channel, id, endPoints, m_index);
    QN_TO_LINKS(L2R_BusGetPolyStreamEndPoints(channel, id, endPoints))
}

// ---- notices leaving an output ---------------------------------------------------------------------

#define QN_DEFINE_OUT_PASS(name, params, args) \
    void CConnectorOut::name params { QN_TO_LINKS(name args) }
QN_CONNECTOR_L2R_PASSES(QN_DEFINE_OUT_PASS)
#undef QN_DEFINE_OUT_PASS

void CConnectorOut::L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent)
{
    const auto handled = GetGuiRecordAccess().pfnIsMouseEventHandled;
    for (size_t i = m_links.size(); i-- > 0;) {
        if (i >= m_links.size())
            continue;
        m_links[i]->L2R_MouseEvent(id, pEvent);
        if (handled && pEvent && handled(pEvent))
            return;
    }
}

int CConnectorOut::L2R_GetInputType(DWORD id)
{
    for (size_t i = 0; i < m_links.size(); ++i) {
        const int type = m_links[i]->L2R_GetInputType(id);
        if (type != kConnectorTemplate && type != kConnectorNone)
            return type;
    }
    return 0;
}

int CConnectorOut::L2R_BusGetInputType(const CString& channel, DWORD id)
{
    for (size_t i = 0; i < m_links.size(); ++i) {
        const int type = m_links[i]->L2R_BusGetInputType(channel, id);
        if (type != kConnectorTemplate && type != kConnectorNone)
            return type;
    }
    return 0;
}

CRule* CConnectorOut::L2R_GetRule(DWORD id) { return m_links.empty() ? nullptr : m_links[0]->L2R_GetRule(id); }

bool CConnectorOut::L2R_StreamIsActive(DWORD id)
{
    for (size_t i = 0; i < m_links.size(); ++i)
        if (m_links[i]->L2R_StreamIsActive(id))
            return true;
    return false;
}

CMouseCursorInfo* CConnectorOut::L2R_GetMousePositionInfo(DWORD id, const Gdiplus::PointF& point)
{
    bool captured = false;
    return L2R_GetMousePositionInfo(id, point, captured);
}

CMouseCursorInfo* CConnectorOut::L2R_GetMousePositionInfo(DWORD id, const Gdiplus::PointF& point, bool& captured)
{
    captured = false;
    CMouseCursorInfo* pFirst = nullptr;
    for (size_t i = m_links.size(); i-- > 0;) {
        if (i >= m_links.size())
            continue;
        CLink* pLink = m_links[i];
        CMouseCursorInfo* pAnswer = pLink->L2R_GetMousePositionInfo(id, point);
        if (pLink->IsMouseCaptured()) {
            captured = true;
            return pAnswer;
        }
        if (!pFirst)
            pFirst = pAnswer;
    }
    return pFirst;
}

void CConnectorOut::L2R_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints)
{
    if (IsConnectorTypeInGroup(GetType(), kGroupStream))
        QN_TO_LINKS(L2R_GetPolyStreamEndPoints(id, endPoints))
}

void CConnectorOut::L2R_BusGetPolyStreamEndPoints(const CString& channel, DWORD id, CPolyEndPointSet& endPoints)
{
    if (GetType() == kConnectorBus)
        QN_TO_LINKS(L2R_BusGetPolyStreamEndPoints(channel, id, endPoints))
}

void CConnectorOut::T_Event(CTimedEventBase* pEvent)
{
    QN_TO_LINKS(T_Event(pEvent))
    if (m_pOwner && GetType() == kConnectorValue)
        RefreshStreamConstant(NewTriggerId());
}

#undef QN_TO_LINKS
