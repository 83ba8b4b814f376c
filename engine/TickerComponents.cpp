#include "engine/TickerComponents.h"

#include <algorithm>

#include "core/Connector.h"
#include "core/ModuleGuiRecords.h"
#include "engine/EngineMutex.h"
#include "engine/EngineSeams.h"
#include "engine/RubyEventHooks.h"
#include "engine/Synth.h"
#include "engine/TimedEvents.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/Resources.h"
#include "platform/win32/Time.h"
#include "plugin/RunMode.h"

void FireOutputWithNewId(CInst* pInst, int n)
{
    CConnectorOut* pOut = pInst ? pInst->GetOutput(n) : nullptr;
    if (!pOut)
        return;
    // A tick changes the running schematic like any other user-interface change.
    CEngineLock lock(g_engineMutex);
    pOut->Trigger(pInst->NewTriggerId());
}

// ---- fixed-period tickers ----------------------------------------------------------------------

CInstTicker10::CInstTicker10(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstTickerBase<10>(typeId, pParent, pPosition)
{
}

CString CInstTicker10::GetName() { return LoadResString(25732); }
CString CInstTicker10::GetDescription() { return LoadResString(25731); }

CInstTicker25::CInstTicker25(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstTickerBase<25>(typeId, pParent, pPosition)
{
}

CString CInstTicker25::GetName() { return LoadResString(25736); }
CString CInstTicker25::GetDescription() { return LoadResString(25737); }

CInstTicker40::CInstTicker40(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstTickerBase<40>(typeId, pParent, pPosition)
{
}

CString CInstTicker40::GetName() { return LoadResString(25741); }
CString CInstTicker40::GetDescription() { return LoadResString(25742); }

// ---- deferred redraw ---------------------------------------------------------------------------

CInstDrawRedraw::CInstDrawRedraw(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : TViewPassThrough<CInstTicker10>(typeId, pParent, pPosition)
{
}

void CInstDrawRedraw::RequestRedraw()
{
    CSynth* pSynth = GetSynth();
    if (!pSynth || pSynth->m_bulkDepth > 0) {
        m_bPending = 0;
        return;
    }
    if (!ExternalChangeActive) {
        m_bPending = 0;
        RedrawAction();
    } else {
        m_bPending = 1;
    }
}

void CInstDrawRedraw::OnTick()
{
    // Cleared before the action: a request that arrives meanwhile waits for the next tick.
    if (!m_bPending.exchange(0))
        return;
    CSynth* pSynth = GetSynth();
    if (!pSynth)
        return;
    // A host's program change on its audio thread opens a bulk change under the lock.
    CEngineLock lock(g_engineMutex);
    const int mode = GetRunMode();
    if (pSynth->m_bulkDepth <= 0 && (mode == 0 || mode == 1 || pSynth->m_editorShown))
        RedrawAction();
}

// ---- is playing --------------------------------------------------------------------------------

namespace {

void InstallPlayStateNotices()
{
    SPlayStateNotices& notices = GetPlayStateNotices();
    notices.pfnStateChanged = [](CInstIsPlayingBool* p, bool bPlaying) { p->OnPlayStateChanged(bPlaying); };
    notices.pfnSoundReset = [](CInstIsPlayingBool* p) { p->OnSoundReset(); };
}

// A reset this soon after a stop belongs to the stop.
constexpr DWORD kResetAfterStopMs = 100;

}   // namespace

CInstIsPlayingBool::CInstIsPlayingBool(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstTickerBase<10>(typeId, pParent, pPosition)
{
    InstallPlayStateNotices();
    if (CSynth* pSynth = GetSynth())
        pSynth->GetPlayStateBroadcaster().Append(this);
}

CInstIsPlayingBool::~CInstIsPlayingBool()
{
    if (CSynth* pSynth = GetSynth()) {
        pSynth->GetPlayStateBroadcaster().RemoveAll(this);
        // Play-state events aimed at the Value output must not outlive it.
        pSynth->CancelEvents(this, true, {});
    }
}

void CInstIsPlayingBool::Detach(CInst* pArg)
{
    CInstTickerBase<10>::Detach(pArg);
    if (CSynth* pSynth = GetSynth())
        pSynth->GetPlayStateBroadcaster().RemoveAll(this);
}

void CInstIsPlayingBool::Attach(CInst* pArg)
{
    CInstTickerBase<10>::Attach(pArg);
    if (CSynth* pSynth = GetSynth())
        pSynth->GetPlayStateBroadcaster().Append(this);
}

bool CInstIsPlayingBool::R2L_GetBoolean(DWORD id, int index)
{
    (void)id, (void)index;
    CSynth* pSynth = GetSynth();
    return pSynth && pSynth->GetPlayStateBroadcaster().IsPlaying();
}

void CInstIsPlayingBool::OnTick()
{
    if (!m_bChanged)
        return;
    FireOutputWithNewId(this, 0);
    m_bChanged = 0;
    CSynth* pSynth = GetSynth();
    if (!pSynth || !pSynth->GetPlayStateBroadcaster().IsPlaying()) {
        m_stopTick = GetTickCount();
        m_bStopRecorded = true;
    }
}

void CInstIsPlayingBool::OnPlayStateChanged(bool bPlaying)
{
    m_bChanged = 1;
    CSynth* pSynth = GetSynth();
    CConnectorOut* pValueOut = GetOutput(1);
    if (!pSynth || !pValueOut)
        return;
    const CRubyEventHooks& hooks = GetRubyEventHooks();
    auto* pEvent = new CTimedEventValue(nullptr);
    pEvent->m_time = pSynth->GetEventTime();
    pEvent->m_pConnector = pValueOut;
    pEvent->m_value = bPlaying ? hooks.valueTrue : hooks.valueFalse;
    pSynth->PostEvent(pEvent);
}

void CInstIsPlayingBool::OnSoundReset()
{
    if (!GetSynth())
        return;
    // Unsigned difference: the millisecond tick may wrap between the stop and the reset.
    if (m_bStopRecorded && static_cast<DWORD>(GetTickCount() - m_stopTick) <= kResetAfterStopMs)
        return;
    if (CConnectorOut* pOut = GetOutput(2))
        pOut->Trigger(NewTriggerId());
}

// ---- option selector ---------------------------------------------------------------------------

CInstOptionSelector::CInstOptionSelector(WORD typeId, CInstCustom* pParent, const float* pPosition, bool bMultiple)
    : CInst(typeId, pParent, pPosition), m_bMultiple(bMultiple)
{
}

void CInstOptionSelector::Select(int position, bool bNotify)
{
    (void)bNotify;
    const bool bValid = position >= 0 && position < static_cast<int>(m_options.size());
    if (m_bMultiple) {
        if (bValid) {
            auto it = std::find(m_selectedSet.begin(), m_selectedSet.end(), position);
            if (it == m_selectedSet.end())
                m_selectedSet.push_back(position);
            else
                m_selectedSet.erase(it);   // a click on a selected option takes it out
        }
    } else {
        m_selected = bValid ? position : -1;
    }
    RedrawList();
}

void CInstOptionSelector::Deselect()
{
    m_selected = -1;
    m_selectedSet.clear();
    RedrawList();
}

int CInstOptionSelector::GetRowCount()
{
    return std::max(2 * static_cast<int>(m_options.size()) + 3, 5);
}

void CInstOptionSelector::SetSelected(int index)
{
    const bool bValid = index >= 0 && index < static_cast<int>(m_options.size());
    if (m_bMultiple) {
        m_selectedSet.clear();
        if (bValid)
            m_selectedSet.push_back(index);
    } else {
        m_selected = bValid ? index : -1;
    }
}

void CInstOptionSelector::RedrawList()
{
    if (CSynth* pSynth = GetSynth())
        pSynth->RedrawItem(this, nullptr, 0);
}

bool CInstOptionSelector::IsSelected(int index) const
{
    if (m_bMultiple)
        return std::find(m_selectedSet.begin(), m_selectedSet.end(), index) != m_selectedSet.end();
    return index >= 0 && index == m_selected;
}

void CInstOptionSelector::SetOptions(const std::vector<CString>& options)
{
    m_options = options;
    const int count = static_cast<int>(m_options.size());
    if (m_selected >= count)
        m_selected = -1;
    m_selectedSet.erase(std::remove_if(m_selectedSet.begin(), m_selectedSet.end(),
                                       [count](int i) { return i < 0 || i >= count; }),
                        m_selectedSet.end());
}

void CInstOptionSelector::LoadData(CArchive& ar, short version)
{
    CInst::LoadData(ar, version);
    if (version < 13)
        return;
    ar >> m_cellWidth >> m_cellHeight;
    if (m_bMultiple) {
        int count = 0;
        ar >> count;
        if (count < 0)
            count = 0;
        ar.CheckAvailable(static_cast<ULONGLONG>(count), sizeof(int));
        m_selectedSet.clear();
        m_selectedSet.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            int index = 0;
            ar >> index;
            m_selectedSet.push_back(index);
        }
    } else {
        ar >> m_selected;
    }
}

void CInstOptionSelector::SaveData(CArchive& ar)
{
    CInst::SaveData(ar);
    ar << m_cellWidth << m_cellHeight;
    if (m_bMultiple) {
        ar << static_cast<int>(m_selectedSet.size());
        for (int index : m_selectedSet)
            ar << index;
    } else {
        ar << m_selected;
    }
}

Gdiplus::RectF CInstOptionSelector::GetOptionRect(int i) const
{
    return Gdiplus::RectF(0.5f, 1.5f + 2.0f * static_cast<float>(i), m_cellWidth, 2.0f);
}

void CInstOptionSelector::OnMouseEvent(CGuiMouseEvent* pEvent)
{
    if (!pEvent || pEvent->m_kind != kMouseLeftDown)
        return;
    const Gdiplus::PointF p(pEvent->m_point.X - static_cast<float>(m_x), pEvent->m_point.Y - static_cast<float>(m_y));
    for (int i = 0; i < static_cast<int>(m_options.size()); ++i)
        if (GetOptionRect(i).Contains(p)) {
            pEvent->m_handled = true;
            pEvent->m_accepted = true;
            Select(i, true);
            return;
        }
}

void CInstOptionSelector::DrawCustom(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                                     const Gdiplus::RectF* pClip, int flags)
{
    (void)pClip, (void)flags;
    // Faces are placed in grid units; the face drawer takes the origin in pixels.
    if (auto pfn = GetComponentSeam().pfnDrawOptionSelectorFace)
        pfn(this, pGraphics, Gdiplus::PointF(position.X * scale, position.Y * scale), scale);
}
