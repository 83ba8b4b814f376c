#include "core/Link.h"

#include <algorithm>

#include "core/Connector.h"
#include "core/FloatToInt.h"
#include "core/InstCustomFwd.h"
#include "core/InstErrors.h"
#include "editor/support/Styles.h"
#include "engine/Synth.h"
#include "platform/Check.h"
#include "platform/mfc/Archive.h"
#include "plugin/RunMode.h"

namespace {

// Points are stored once the list holds more than this many values no longer.
constexpr int kPointsRefuseAbove = CLinkPoints::kMaxValues - 2;
// Saved bend points lie on the schematic grid.
constexpr int kMaxGridCoordinate = 1020;

SHORT ToGrid(float v) { return static_cast<SHORT>(FloatToIntTrunc(v)); }

} // namespace

SLinkModuleAccess& GetLinkModuleAccess()
{
    static SLinkModuleAccess access;
    return access;
}

// ---- CLinkPoints -----------------------------------------------------------------------------------

bool CLinkPoints::IsFull() const
{
    return static_cast<int>(m_values.size()) > kPointsRefuseAbove || GetCount() >= m_maxPoints;
}

void CLinkPoints::Add(const Gdiplus::PointF& point)
{
    if (IsFull())
        return;
    m_values.push_back(ToGrid(point.X));
    m_values.push_back(ToGrid(point.Y));
}

void CLinkPoints::Insert(int n, const Gdiplus::PointF& point)
{
    n = std::max(n, 0);
    if (!HasPoint(n) || IsFull())
        return;
    const auto at = m_values.begin() + 2 * n;
    const SHORT xy[2] = {ToGrid(point.X), ToGrid(point.Y)};
    m_values.insert(at, xy, xy + 2);
}

void CLinkPoints::Remove(int n)
{
    if (n < 0 || !HasPoint(n))
        return;
    const auto at = m_values.begin() + 2 * n;
    m_values.erase(at, at + 2);
}

void CLinkPoints::Set(int n, const Gdiplus::PointF& point)
{
    if (n < 0 || !HasPoint(n))
        return;
    m_values[static_cast<size_t>(2 * n)] = ToGrid(point.X);
    m_values[static_cast<size_t>(2 * n + 1)] = ToGrid(point.Y);
}

int CLinkPoints::GetX(int n) const { return n >= 0 && HasPoint(n) ? m_values[static_cast<size_t>(2 * n)] : 0; }
int CLinkPoints::GetY(int n) const { return n >= 0 && HasPoint(n) ? m_values[static_cast<size_t>(2 * n + 1)] : 0; }

void CLinkPoints::Offset(const Gdiplus::PointF& delta)
{
    const int dx = FloatToIntTrunc(delta.X);
    const int dy = FloatToIntTrunc(delta.Y);
    for (size_t i = 0; i + 1 < m_values.size(); i += 2) {
        m_values[i] = static_cast<SHORT>(m_values[i] + dx);
        m_values[i + 1] = static_cast<SHORT>(m_values[i + 1] + dy);
    }
}

void CLinkPoints::SetMaxPoints(int maxPoints)
{
    m_maxPoints = std::clamp(maxPoints, 0, kMaxValues / 2);
    if (GetCount() > m_maxPoints)
        m_values.resize(static_cast<size_t>(2 * m_maxPoints));
}

// ---- CLink: ends and life cycle --------------------------------------------------------------------

CLink::CLink(CInstCustom* pParent) : m_pParentInstCustom(pParent)
{
    QN_CHECK(pParent != nullptr, "CLink::CLink>pParentInstCustom==NULL");
}

CLink::~CLink()
{
    if (m_pFrom && !m_detachedFromOutput)
        m_pFrom->RemoveLink(this);
    if (m_pTo && !m_detachedFromInput)
        m_pTo->RemoveLink(this);
    LeaveContents();
}

void CLink::LeaveContents()
{
    if (!m_pParentInstCustom)
        return;
    std::vector<CLink*>& links = m_pParentInstCustom->GetLinks();
    auto it = std::find(links.begin(), links.end(), this);
    if (it != links.end()) {
        m_contentsSlot = static_cast<int>(it - links.begin());
        links.erase(it);
    }
}

void CLink::JoinContents()
{
    if (!m_pParentInstCustom)
        return;
    std::vector<CLink*>& links = m_pParentInstCustom->GetLinks();
    if (std::find(links.begin(), links.end(), this) != links.end())
        return;
    if (m_contentsSlot >= 0 && m_contentsSlot < static_cast<int>(links.size()))
        links.insert(links.begin() + m_contentsSlot, this);
    else
        links.push_back(this);
    m_contentsSlot = -1;
}

void CLink::SetFrom(CConnectorOut* pFrom)
{
    if (m_pFrom)
        m_pFrom->RemoveLink(this);
    m_pFrom = pFrom;
    if (m_pFrom)
        m_fromOrder = static_cast<BYTE>(m_pFrom->AddLink(this, false));
}

void CLink::SetTo(CConnectorIn* pTo)
{
    if (m_pTo)
        m_pTo->RemoveLink(this);
    m_pTo = pTo;
    if (m_pTo)
        m_toOrder = static_cast<BYTE>(m_pTo->AddLink(this, false));
}

void CLink::SetFromOrdered(CConnectorOut* pFrom, BYTE order)
{
    if (m_pFrom)
        m_pFrom->RemoveLink(this);
    m_pFrom = pFrom;
    m_fromOrder = order;
    if (m_pFrom)
        m_pFrom->AddLink(this, true);
}

void CLink::SetToOrdered(CConnectorIn* pTo, BYTE order)
{
    if (m_pTo)
        m_pTo->RemoveLink(this);
    m_pTo = pTo;
    m_toOrder = order;
    if (m_pTo)
        m_pTo->AddLink(this, true);
}

void CLink::Disconnect(bool notify)
{
    if (m_pFrom)
        m_pFrom->RemoveLink(this);
    if (m_pTo)
        m_pTo->RemoveLink(this);
    LeaveContents();
    m_detachedFromOutput = 1;
    m_detachedFromInput = 1;
    if (notify)
        NotifyEnds();
}

void CLink::DetachFromInput(bool notify)
{
    if (m_pTo)
        m_pTo->RemoveLink(this);
    LeaveContents();
    m_detachedFromInput = 1;
    if (notify)
        NotifyEnds();
}

void CLink::DetachFromOutput(bool notify)
{
    if (m_pFrom)
        m_pFrom->RemoveLink(this);
    LeaveContents();
    m_detachedFromOutput = 1;
    if (notify)
        NotifyEnds();
}

void CLink::FinishReattach(bool notify)
{
    m_detachedFromOutput = 0;
    m_detachedFromInput = 0;
    if (!notify)
        return;
    if (m_pFrom)
        m_pFrom->OnLinkAdded();
    if (m_pTo)
        m_pTo->OnLinkAdded();
    if ((m_triggerLooping || m_valueLooping) && m_pParentInstCustom && GetLinkModuleAccess().pfnSetErrorInside)
        GetLinkModuleAccess().pfnSetErrorInside(m_pParentInstCustom);
}

void CLink::Reconnect(bool notify)
{
    if (m_pFrom)
        m_pFrom->ReattachLink(this);
    if (m_pTo)
        m_pTo->ReattachLink(this);
    JoinContents();
    FinishReattach(notify);
}

void CLink::ReattachToInput(bool notify)
{
    if (m_pTo)
        m_pTo->ReattachLink(this);
    if (m_detachedFromInput || m_detachedFromOutput)
        JoinContents();
    FinishReattach(notify);
}

void CLink::ReattachToOutput(bool notify)
{
    if (m_pFrom)
        m_pFrom->ReattachLink(this);
    if (m_detachedFromInput || m_detachedFromOutput)
        JoinContents();
    FinishReattach(notify);
}

void CLink::NotifyEnds()
{
    if (m_pFrom)
        m_pFrom->OnLinkAdded();
    if (m_pTo)
        m_pTo->OnLinkAdded();
    if (!m_pParentInstCustom || !(m_triggerLooping || m_valueLooping))
        return;
    // A looping link re-runs one pass so that its flags reflect the new wiring.
    const DWORD id = m_pParentInstCustom->NewTriggerId();
    if (m_pTo)
        m_pTo->Trigger(id);
    if (m_pFrom)
        m_pFrom->GetString(id);
    if (GetLinkModuleAccess().pfnUpdateErrorInside)
        GetLinkModuleAccess().pfnUpdateErrorInside(m_pParentInstCustom, true);
}

void CLink::UpdateLooping(BYTE& flag, bool looping)
{
    if ((flag != 0) == looping)
        return;
    flag = looping ? 1 : 0;
    if (!m_pParentInstCustom)
        return;
    const SLinkModuleAccess& module = GetLinkModuleAccess();
    if (looping && module.pfnSetErrorInside)
        module.pfnSetErrorInside(m_pParentInstCustom);
    else if (!looping && module.pfnUpdateErrorInside)
        module.pfnUpdateErrorInside(m_pParentInstCustom, true);
    if (CSynth* pSynth = m_pParentInstCustom->GetSynth())
        pSynth->m_loopChanged = 1;
}

bool CLink::SetLooping(bool looping, bool valueKind)
{
    UpdateLooping(valueKind ? m_valueLooping : m_triggerLooping, looping);
    return looping;
}

void CLink::SetStraight(bool straight)
{
    m_straight = straight ? 1 : 0;
    if (m_pPoints)
        m_pPoints->SetMaxPoints(kLinkMaxRecordEntries - m_straight);
}

CLinkPoints& CLink::EnsurePoints()
{
    if (!m_pPoints) {
        m_pPoints = std::make_unique<CLinkPoints>();
        m_pPoints->SetMaxPoints(kLinkMaxRecordEntries - m_straight);
    }
    return *m_pPoints;
}

// ---- record ----------------------------------------------------------------------------------------

void CLink::Save(CArchive& ar)
{
    if (!m_pPoints) {
        ar << static_cast<BYTE>(0);
    } else {
        const int markers = m_straight ? 1 : 0;
        const int points = std::min(m_pPoints->GetCount(), kLinkMaxRecordEntries - markers);
        ar << static_cast<BYTE>(points + markers);
        for (int i = 0; i < points; ++i)
            ar << static_cast<SHORT>(m_pPoints->GetX(i)) << static_cast<SHORT>(m_pPoints->GetY(i));
        if (markers)
            ar << kLinkStraightMarker << kLinkStraightMarker;
    }
    ar << static_cast<SHORT>(m_pFrom ? static_cast<SHORT>(m_pFrom->GetOwnerIndex()) : SHORT(-1));
    ar << static_cast<BYTE>(m_pFrom ? m_pFrom->GetIndex() : 0);
    ar << static_cast<SHORT>(m_pTo ? static_cast<SHORT>(m_pTo->GetOwnerIndex()) : SHORT(-1));
    ar << static_cast<BYTE>(m_pTo ? m_pTo->GetIndex() : 0);
    ar << m_fromOrder << m_toOrder;
    ar << static_cast<BYTE>(m_triggerLooping ? 1 : 0) << static_cast<BYTE>(m_valueLooping ? 1 : 0);
}

void CLink::Load(CArchive& ar, short version)
{
    if (!m_pParentInstCustom)
        throw CInstLoadError("Link Load: the link has no module");

    const auto creationVersion = GetLinkModuleAccess().pfnGetCreationVersion;
    const int moduleVersion = creationVersion ? creationVersion(m_pParentInstCustom) : 0;
    if (version > 1 || moduleVersion >= 3) {
        const bool keepPoints = GetRunMode() == kRunModeEditor;
        BYTE count = 0;
        ar >> count;
        const bool wide = version >= 126;
        ar.CheckAvailable(count, wide ? 4 : 2);
        if (keepPoints && count != 0)
            EnsurePoints();
        for (int i = 0; i < count; ++i) {
            int x = 0;
            int y = 0;
            if (wide) {
                SHORT sx = 0;
                SHORT sy = 0;
                ar >> sx >> sy;
                if (sx == kLinkStraightMarker && sy == kLinkStraightMarker) {
                    SetStraight(true);
                    continue;
                }
                if (sx < 0 || sx > kMaxGridCoordinate || sy < 0 || sy > kMaxGridCoordinate)
                    continue;
                x = sx;
                y = sy;
            } else {
                BYTE bx = 0;
                BYTE by = 0;
                ar >> bx >> by;
                x = bx;
                y = by;
            }
            if (keepPoints)
                m_pPoints->Add(Gdiplus::PointF(static_cast<float>(x), static_cast<float>(y)));
        }
    } else {
        BYTE skipped[2];
        ar >> skipped[0] >> skipped[1];
    }

    SHORT fromComponent = 0;
    BYTE fromOutput = 0;
    SHORT toComponent = 0;
    BYTE toInput = 0;
    ar >> fromComponent >> fromOutput >> toComponent >> toInput;
    if (version >= 62)
        ar >> m_fromOrder >> m_toOrder;
    if (version >= 165) {
        BYTE triggerLooping = 0;
        BYTE valueLooping = 0;
        ar >> triggerLooping >> valueLooping;
        m_triggerLooping = triggerLooping != 0;
        m_valueLooping = valueLooping != 0;
    }

    const std::vector<CInst*>& contents = m_pParentInstCustom->GetContents();
    const int size = static_cast<int>(contents.size());
    for (int index : {static_cast<int>(fromComponent), static_cast<int>(toComponent)}) {
        CString text;
        if (index < 0 || index >= size) {
            text.Format("Link Load: component index %d is outside module '%s'", index,
                        m_pParentInstCustom->GetLabel().GetString());
            throw CInstLoadError(text);
        }
        if (!contents[static_cast<size_t>(index)]) {
            text.Format("Link Load: no component at index %d in module '%s'", index,
                        m_pParentInstCustom->GetLabel().GetString());
            throw CInstLoadError(text);
        }
    }
    CInst* pFromInst = contents[static_cast<size_t>(fromComponent)];
    CInst* pToInst = contents[static_cast<size_t>(toComponent)];
    m_pFrom = pFromInst->GetOutput(fromOutput);
    if (!m_pFrom && pFromInst->GrowConnectorForLink(true, fromOutput))
        m_pFrom = pFromInst->GetOutput(fromOutput);
    m_pTo = pToInst->GetInput(toInput);
    if (!m_pTo && pToInst->GrowConnectorForLink(false, toInput))
        m_pTo = pToInst->GetInput(toInput);
    pFromInst->NoteLoadedLink(m_pFrom && m_pTo);
    if (pToInst != pFromInst)
        pToInst->NoteLoadedLink(m_pFrom && m_pTo);
    if (m_pFrom && m_pTo) {
        const bool sort = version >= 62;
        m_fromOrder = static_cast<BYTE>(m_pFrom->AddLink(this, sort));
        m_toOrder = static_cast<BYTE>(m_pTo->AddLink(this, sort));
    }
}

// ---- queries ---------------------------------------------------------------------------------------

int CLink::GetToIndex() const { return m_pTo ? m_pTo->GetIndex() : 0; }

int CLink::GetFromPinIndex() const
{
    if (!m_pFrom)
        return 0;
    CInst* pOwner = m_pFrom->GetOwner();
    return pOwner ? m_pFrom->GetIndex() + pOwner->GetInputCount() : m_pFrom->GetIndex();
}

bool CLink::IsToPurgedModule() const
{
    const auto excluded = GetLinkModuleAccess().pfnIsExcludedFromExport;
    if (!excluded)
        return false;
    for (CConnectorBase* pEnd : {static_cast<CConnectorBase*>(m_pTo), static_cast<CConnectorBase*>(m_pFrom)}) {
        CInst* pOwner = pEnd ? pEnd->GetOwner() : nullptr;
        if (pOwner && pOwner->IsModule() && excluded(static_cast<CInstCustom*>(pOwner)))
            return true;
    }
    return false;
}

int CLink::GetLinkedType() const { return m_pFrom ? m_pFrom->GetType() : 0; }

// ---- guarded passes --------------------------------------------------------------------------------

void CLink::Trigger(DWORD id)
{
    if (!m_pTo)
        return;
    ++m_triggerDepth;
    UpdateLooping(m_triggerLooping, m_triggerDepth >= kLinkLoopDepth);
    if (m_triggerDepth <= kLinkLoopDepth)
        m_pTo->Trigger(id);
    --m_triggerDepth;
}

template <class T, class Ask> T CLink::ScalarGuard(Ask ask)
{
    if (!m_pFrom)
        return T();
    ++m_valueDepth;
    UpdateLooping(m_valueLooping, m_valueDepth >= kLinkLoopDepth);
    T answer = T();
    if (m_valueDepth <= kLinkLoopDepth)
        answer = ask();
    --m_valueDepth;
    return answer;
}

template <class T, class Ask> T* CLink::ArrayGuard(Ask ask)
{
    if (!m_pFrom)
        return nullptr;
    const int entryDepth = m_valueDepth;
    ++m_valueDepth;
    T* pAnswer = nullptr;
    if (entryDepth <= kLinkLoopDepth) {
        pAnswer = ask();
        // A pass that entered at the limit leaves the depth raised, so that the outermost pass sees the loop.
        if (entryDepth < kLinkLoopDepth)
            --m_valueDepth;
    }
    if (entryDepth != 0)
        return pAnswer;
    UpdateLooping(m_valueLooping, m_valueDepth > 0);
    m_valueDepth = 0;
    return pAnswer;
}

bool CLink::GetBoolean(DWORD id)
{
    return ScalarGuard<bool>([&] { return m_pFrom->GetBoolean(id); });
}

float CLink::GetFloat(DWORD id)
{
    return ScalarGuard<float>([&] { return m_pFrom->GetFloat(id); });
}

int CLink::GetInt(DWORD id)
{
    return ScalarGuard<int>([&] { return m_pFrom->GetInt(id); });
}

CString CLink::GetString(DWORD id)
{
    return ScalarGuard<CString>([&] { return m_pFrom->GetString(id); });
}

std::vector<float>* CLink::GetFloatArray(DWORD id)
{
    return ArrayGuard<std::vector<float>>([&] { return m_pFrom->GetFloatArray(id); });
}

std::vector<int>* CLink::GetIntArray(DWORD id)
{
    return ArrayGuard<std::vector<int>>([&] { return m_pFrom->GetIntArray(id); });
}

std::vector<CString>* CLink::GetStringArray(DWORD id)
{
    return ArrayGuard<std::vector<CString>>([&] { return m_pFrom->GetStringArray(id); });
}

Gdiplus::PointF CLink::GetPoint(DWORD id) { return m_pFrom ? m_pFrom->GetPoint(id) : Gdiplus::PointF(); }

std::vector<Gdiplus::PointF>* CLink::GetPointArray(DWORD id)
{
    return m_pFrom ? m_pFrom->GetPointArray(id) : nullptr;
}

int CLink::GetOffset(DWORD id) { return m_pFrom ? m_pFrom->GetOffset(id) : 0; }

// ---- forwarding to the input end -------------------------------------------------------------------

#define QN_TO_INPUT(call) \
    if (m_pTo)            \
        m_pTo->call;

#define QN_DEFINE_LINK_PASS(name, params, args) \
    void CLink::name params { QN_TO_INPUT(name args) }
QN_CONNECTOR_L2R_PASSES(QN_DEFINE_LINK_PASS)
#undef QN_DEFINE_LINK_PASS
void CLink::L2R_BusGetPolyStreamEndPoints(const CString& channel, DWORD id, CPolyEndPointSet& endPoints)
{
    QN_TO_INPUT(L2R_BusGetPolyStreamEndPoints(channel, id, endPoints))
}
void CLink::T_Event(CTimedEventBase* pEvent) { QN_TO_INPUT(T_Event(pEvent)) }

#undef QN_TO_INPUT

void CLink::L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent)
{
    if (!m_pTo)
        return;
    const auto codeOf = GetGuiRecordAccess().pfnGetMouseEventCode;
    const int code = codeOf && pEvent ? codeOf(pEvent) : -1;
    if ((code == 2 || code == 4) && !m_mouseCaptured)
        return;
    if (code == 0 && m_mouseCaptured)
        m_mouseCaptured = 0;
    m_pTo->L2R_MouseEvent(id, pEvent);
}

int CLink::L2R_GetInputType(DWORD id) { return m_pTo ? m_pTo->L2R_GetInputType(id) : 0; }
CRule* CLink::L2R_GetRule(DWORD id) { return m_pTo ? m_pTo->L2R_GetRule(id) : nullptr; }
int CLink::L2R_BusGetInputType(const CString& channel, DWORD id)
{
    return m_pTo ? m_pTo->L2R_BusGetInputType(channel, id) : 0;
}
bool CLink::L2R_StreamIsActive(DWORD id) { return m_pTo && m_pTo->L2R_StreamIsActive(id); }
CMouseCursorInfo* CLink::L2R_GetMousePositionInfo(DWORD id, const Gdiplus::PointF& point)
{
    return m_pTo ? m_pTo->L2R_GetMousePositionInfo(id, point) : nullptr;
}

void CLink::L2R_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints)
{
    if (static_cast<int>(id) == m_lastPolyWaveId)
        return;
    m_lastPolyWaveId = static_cast<int>(id);
    if (m_pTo)
        m_pTo->L2R_GetPolyStreamEndPoints(id, endPoints);
}

// ---- forwarding to the output end ------------------------------------------------------------------

#define QN_TO_OUTPUT(call) \
    if (m_pFrom)           \
        m_pFrom->call;

#define QN_DEFINE_LINK_REQUEST(name, params, args) \
    void CLink::name params { QN_TO_OUTPUT(name args) }
QN_CONNECTOR_R2L_PASSES(QN_DEFINE_LINK_REQUEST)
#undef QN_DEFINE_LINK_REQUEST

#undef QN_TO_OUTPUT

void CLink::R2L_CaptureMouse(DWORD id)
{
    m_mouseCaptured = 1;
    if (m_pFrom)
        m_pFrom->R2L_CaptureMouse(id, this);
}

void CLink::R2L_ReleaseMouse(DWORD id)
{
    m_mouseCaptured = 0;
    if (m_pFrom)
        m_pFrom->R2L_ReleaseMouse(id, this);
}

void CLink::R2L_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints)
{
    if (static_cast<int>(id) == m_lastPolyWaveId)
        return;
    m_lastPolyWaveId = static_cast<int>(id);
    if (m_pFrom)
        m_pFrom->R2L_GetPolyStreamEndPoints(id, endPoints);
}

CSchematicControlArea* CLink::R2L_GetWndArea(DWORD id, const Gdiplus::RectF& area, float scale)
{
    return m_pFrom ? m_pFrom->R2L_GetWndArea(id, area, scale) : nullptr;
}

// ---- drawing ---------------------------------------------------------------------------------------

Gdiplus::Color CLink::GetColor(float state) const
{
    return m_pFrom ? m_pFrom->GetLinkColor(state)
                   : Gdiplus::Color(GetSchematicStyle(SchematicStyle::ColorLinkDefault).m_color);
}

Gdiplus::Color CLink::GetContrastColor(float state) const
{
    return m_pFrom ? m_pFrom->GetLinkContrastColor(state)
                   : Gdiplus::Color(GetSchematicStyle(SchematicStyle::ColorLinkContrastDefault).m_color);
}

float CLink::GetLinkWidth() const { return GetSchematicStyle(SchematicStyle::FloatLinkWidth).m_float; }
