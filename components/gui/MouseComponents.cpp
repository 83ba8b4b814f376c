#include "components/gui/MouseComponents.h"

#include <cmath>

#include "components/gui/ColorFunctions.h"
#include "components/gui/DrawingArchive.h"
#include "core/Connector.h"
#include "core/ModuleGuiRecords.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Resources.h"
#include "platform/win32/Window.h"
#include "plugin/StringHelpers.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// The hidden cursor (also named "none" and "null").
constexpr int kHiddenCursorType = 14;
// The drag accumulator's cursor wraps this far inside the monitor's work area.
constexpr int kWrapMarginPixels = 5;
const PointF kDefaultStepFactor(0.05f, 0.05f);

bool IsPassThroughKind(int kind)
{
    return kind == kMouseLeftUpCaptured || kind == kMouseMove || kind == kMouseCapturedMove;
}

void PassOn(CInst* pInst, DWORD id, CGuiMouseEvent* pEvent)
{
    if (CConnectorOut* pOut = pInst->GetOutput(0))
        pOut->L2R_MouseEvent(id, pEvent);
}

CString ReadString(CInst* pInst, int n, DWORD id)
{
    CConnectorIn* pIn = pInst->GetInput(n);
    return pIn ? pIn->GetString(id) : CString();
}

bool ReadBool(CInst* pInst, int n, DWORD id)
{
    CConnectorIn* pIn = pInst->GetInput(n);
    return pIn && pIn->GetBoolean(id);
}

bool InsideHalfOpen(const RectF& a, const PointF& p)
{
    return a.X <= p.X && p.X < a.X + a.Width && a.Y <= p.Y && p.Y < a.Y + a.Height;
}

bool InsideClosed(const RectF& a, const PointF& p)
{
    return a.X <= p.X && p.X <= a.X + a.Width && a.Y <= p.Y && p.Y <= a.Y + a.Height;
}

// The screen rectangle the drag accumulator keeps a hidden cursor in.
RECT WrapRectangle(CSynth* pSynth)
{
    HWND hWnd = nullptr;
    if (IWindowSeam* pSeam = pSynth ? GetWindowSeam() : nullptr)
        hWnd = pSynth->m_pWnd ? pSeam->GetWindowHandle(pSynth->m_pWnd) : nullptr;
    if (!hWnd) {
        CWnd* pMain = AfxGetMainWnd();
        hWnd = pMain ? pMain->GetSafeHwnd() : nullptr;
    }
    RECT r{0, 0, 0, 0};
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (hWnd && ::GetMonitorInfo(::MonitorFromWindow(hWnd, MONITOR_DEFAULTTONEAREST), &info))
        r = info.rcWork;
    else
        ::GetWindowRect(::GetDesktopWindow(), &r);
    r.left += kWrapMarginPixels;
    r.top += kWrapMarginPixels;
    r.right -= kWrapMarginPixels;
    r.bottom -= kWrapMarginPixels;
    return r;
}

bool InsideScreenRect(const RECT& r, const POINT& p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

} // namespace

// ---- areas -------------------------------------------------------------------------------------

CString CInstMouseRectArea::GetName() { return LoadResString(21437); }
CString CInstMouseRectArea::GetDescription() { return LoadResString(21438); }

bool CInstMouseRectArea::Hit(DWORD id, const PointF& point, bool bClosed)
{
    CConnectorIn* pIn = GetInput(1);
    const RectF* pArea = pIn ? pIn->GetArea(id) : nullptr;
    if (!pArea)
        return false;
    return bClosed ? InsideClosed(*pArea, point) : InsideHalfOpen(*pArea, point);
}

void CInstMouseRectArea::L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index)
{
    if (index != 0 || !pEvent)
        return;
    if (IsPassThroughKind(pEvent->m_kind)) {
        if (pEvent->m_accepted)
            pEvent->m_handled = true;
        PassOn(this, id, pEvent);
        if (pEvent->m_kind == kMouseCapturedMove) {
            // Hover states behind the area hear the move too; the copy's answers stay its own.
            CGuiMouseEvent copy = *pEvent;
            copy.m_kind = kMouseMove;
            PassOn(this, id, &copy);
        }
        return;
    }
    if (!Hit(id, pEvent->m_point, false))
        return;
    PassOn(this, id, pEvent);
    if (pEvent->m_accepted)
        pEvent->m_handled = true;
}

CMouseCursorInfo* CInstMouseRectArea::L2R_GetMousePositionInfo(DWORD id, const PointF& point, int index)
{
    if (index != 0 || !Hit(id, point, true))
        return nullptr;
    if (CConnectorOut* pOut = GetOutput(0)) {
        if (CMouseCursorInfo* pAnswer = pOut->L2R_GetMousePositionInfo(id, point))
            return pAnswer;
    }
    m_cursor.m_cursorType = 0;
    return &m_cursor;
}

void CInstMouseRectArea::R2L_CaptureMouse(DWORD id, CLink* pLink, int index)
{
    (void)pLink, (void)index;
    if (CConnectorIn* pIn = GetInput(0))
        pIn->R2L_CaptureMouse(id);
}

void CInstMouseRectArea::R2L_ReleaseMouse(DWORD id, CLink* pLink, int index)
{
    (void)pLink, (void)index;
    if (CConnectorIn* pIn = GetInput(0))
        pIn->R2L_ReleaseMouse(id);
}

CString CInstMousePolygonArea::GetName() { return LoadResString(21443); }
CString CInstMousePolygonArea::GetDescription() { return LoadResString(21444); }

bool CInstMousePolygonArea::Hit(DWORD id, const PointF& point, bool bClosed)
{
    (void)bClosed;
    CConnectorIn* pIn = GetInput(1);
    const std::vector<PointF>* pPoints = pIn ? pIn->GetPointArray(id) : nullptr;
    return pPoints && pPoints->size() >= 3 && IsPointInPolygon(point, *pPoints);
}

// ---- buttons -----------------------------------------------------------------------------------

namespace {

struct SButtonType {
    WORD typeId;
    int kind;
    UINT nameId;
};

constexpr SButtonType kButtonTypes[] = {
    {634, kMouseLeftDown, 24857},       {635, kMouseLeftUp, 24863},    {636, kMouseLeftDoubleClick, 24869},
    {637, kMouseRightDown, 24875},      {638, kMouseRightUp, 24881},   {639, kMouseRightDoubleClick, 24887},
};

const SButtonType* FindButtonType(WORD typeId)
{
    for (const SButtonType& t : kButtonTypes) {
        if (t.typeId == typeId)
            return &t;
    }
    return nullptr;
}

} // namespace

CInstMouseButton::CInstMouseButton(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition), m_kind(KindOfType(typeId))
{
}

int CInstMouseButton::KindOfType(WORD typeId)
{
    const SButtonType* p = FindButtonType(typeId);
    return p ? p->kind : -1;
}

CString CInstMouseButton::GetName()
{
    const SButtonType* p = FindButtonType(GetAskedTypeId());
    return p ? LoadResString(p->nameId) : CString();
}

CString CInstMouseButton::GetDescription()
{
    const SButtonType* p = FindButtonType(GetAskedTypeId());
    return p ? LoadResString(p->nameId + 1) : CString();
}

void CInstMouseButton::L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index)
{
    (void)id, (void)index;
    if (!pEvent || pEvent->m_kind != m_kind)
        return;
    m_point = pEvent->m_point;
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(NewTriggerId());
    pEvent->m_accepted = true;
}

PointF CInstMouseButton::R2L_GetPoint(DWORD id, int index)
{
    (void)id;
    return index == 0 ? m_point : PointF(0, 0);
}

// ---- explicit capture --------------------------------------------------------------------------

CString CInstMouseCapture::GetName() { return LoadResString(21622); }
CString CInstMouseCapture::GetDescription() { return LoadResString(21621); }

void CInstMouseCapture::L2R_TriggerId(DWORD id, int index)
{
    (void)id;
    CSynth* pSynth = GetSynth();
    CConnectorIn* pView = GetInput(0);
    if (index == 1) {
        m_capturing = 1;
        if (pSynth) {
            pSynth->CaptureMouse();
            pSynth->AddMouseCapture(this);
        }
        if (pView)
            pView->R2L_CaptureMouse(NewTriggerId());
    } else if (index == 2) {
        ::ReleaseCapture();
        if (pSynth)
            pSynth->RemoveMouseCapture(this);
        if (pView)
            pView->R2L_ReleaseMouse(NewTriggerId());
        m_capturing = 0;
    }
}

void CInstMouseCapture::L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index)
{
    (void)index;
    if (!pEvent)
        return;
    if (m_capturing) {
        if (pEvent->m_kind == kMouseCapturedMove)
            pEvent->m_kind = kMouseMove;
        else if (pEvent->m_kind == kMouseLeftUpCaptured)
            pEvent->m_kind = kMouseLeftUp;
    }
    PassOn(this, id, pEvent);
}

// ---- drags -------------------------------------------------------------------------------------

void CInstMouseDragBase::BeginDrag(DWORD id)
{
    if (CSynth* pSynth = GetSynth())
        pSynth->AddMouseCapture(this);
    if (CConnectorIn* pView = GetInput(0))
        pView->R2L_CaptureMouse(id);
    m_bDragging = 1;
    ::GetCursorPos(&m_startCursor);
    m_cursor.m_cursorType = -1;
    CString name = ReadString(this, 1, id);
    name.Trim();
    if (!name.IsEmpty())
        m_cursor.m_cursorType = CursorTypeFromName(name);
}

void CInstMouseDragBase::EndDrag(DWORD id)
{
    if (CSynth* pSynth = GetSynth())
        pSynth->RemoveMouseCapture(this);
    if (CConnectorIn* pView = GetInput(0))
        pView->R2L_ReleaseMouse(id);
    m_bDragging = 0;
    if (ReadBool(this, 2, id))
        ::SetCursorPos(m_startCursor.x, m_startCursor.y);
}

void CInstMouseDragBase::Fire(std::initializer_list<int> outputs)
{
    const DWORD id = NewTriggerId();
    for (int n : outputs) {
        if (CConnectorOut* pOut = GetOutput(n))
            pOut->Trigger(id);
    }
}

CMouseCursorInfo* CInstMouseDragBase::L2R_GetMousePositionInfo(DWORD id, const PointF& point, int index)
{
    (void)id, (void)point, (void)index;
    return m_bDragging && m_cursor.m_cursorType != -1 ? &m_cursor : nullptr;
}

PointF CInstMouseDragBase::R2L_GetPoint(DWORD id, int index)
{
    (void)id;
    switch (index) {
    case 0:
        return m_start;
    case 1:
        return m_current;
    case 2:
        return m_end;
    default:
        return PointF(0, 0);
    }
}

bool CInstMouseDragBase::R2L_GetBoolean(DWORD id, int index)
{
    (void)id;
    return index == 3 && m_bDragging;
}

CString CInstMouseDrag::GetName() { return LoadResString(23548); }
CString CInstMouseDrag::GetDescription() { return LoadResString(23549); }

void CInstMouseDrag::L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index)
{
    (void)index;
    if (!pEvent)
        return;
    if (pEvent->m_kind == kMouseLeftDown && !m_bDragging) {
        m_start = m_current = pEvent->m_point;
        BeginDrag(id);
        Fire({3, 0, 1});
        pEvent->m_accepted = true;
    } else if (pEvent->m_kind == kMouseCapturedMove && m_bDragging) {
        m_current = pEvent->m_point;
        Fire({1});
        pEvent->m_accepted = true;
    } else if (pEvent->m_kind == kMouseLeftUpCaptured) {
        m_end = pEvent->m_point;
        EndDrag(id);
        Fire({2, 3});
        pEvent->m_accepted = true;
    }
}

CString CInstMouseDragAccu::GetName() { return LoadResString(23560); }
CString CInstMouseDragAccu::GetDescription() { return LoadResString(23561); }

PointF CInstMouseDragAccu::Clamp(const PointF& value)
{
    auto clamp = [](float v) { return !(v > 0.0f) ? 0.0f : v > 1.0f ? 1.0f : v; };
    return PointF(clamp(value.X), clamp(value.Y));
}

void CInstMouseDragAccu::SetValue(const PointF& value)
{
    m_current = Clamp(value);
}

PointF CInstMouseDragAccu::ReadFactor(DWORD id)
{
    CConnectorIn* pIn = GetInput(3);
    return pIn && pIn->GetLinkCount() > 0 ? pIn->GetPoint(id) : kDefaultStepFactor;
}

void CInstMouseDragAccu::L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index)
{
    (void)index;
    if (!pEvent)
        return;
    if (pEvent->m_kind == kMouseLeftDown && !m_bDragging) {
        m_wrap = WrapRectangle(GetSynth());
        BeginDrag(id);
        m_reference = pEvent->m_point;
        m_referenceValue = m_start = m_current;
        m_factor = ReadFactor(id);
        Fire({3, 0, 1});
        pEvent->m_accepted = true;
    } else if (pEvent->m_kind == kMouseCapturedMove && m_bDragging) {
        if (m_cursor.m_cursorType == kHiddenCursorType) {
            POINT cursor{0, 0};
            ::GetCursorPos(&cursor);
            if (!InsideScreenRect(m_wrap, cursor)) {
                m_referenceValue = m_current;
                ::SetCursorPos(m_startCursor.x, m_startCursor.y);
            }
        }
        const PointF factor = ReadFactor(id);
        // The negated equality also counts NaN as a change.
        if (!(factor.X == m_factor.X) || !(factor.Y == m_factor.Y)) {
            m_factor = factor;
            m_referenceValue = m_current;
            m_reference = pEvent->m_point;
        }
        const PointF value((pEvent->m_point.X - m_reference.X) * m_factor.X + m_referenceValue.X,
                           (pEvent->m_point.Y - m_reference.Y) * m_factor.Y + m_referenceValue.Y);
        m_current = Clamp(value);
        Fire({1});
        pEvent->m_accepted = true;
    } else if (pEvent->m_kind == kMouseLeftUpCaptured) {
        m_end = m_current;
        EndDrag(id);
        Fire({2, 3});
        pEvent->m_accepted = true;
    }
}

void CInstMouseDragAccu::L2R_TriggerId(DWORD id, int index)
{
    if (index != 4 || m_bDragging)
        return;
    if (CConnectorIn* pIn = GetInput(4))
        SetValue(pIn->GetPoint(id));
}

void CInstMouseDragAccu::LoadData(CArchive& ar, short version)
{
    (void)version;
    ReadPointF(ar, m_current);
}

void CInstMouseDragAccu::SaveData(CArchive& ar)
{
    WritePointF(ar, m_current);
}

// ---- dropped files -----------------------------------------------------------------------------

CString CInstMouseDropFiles::GetName() { return LoadResString(23817); }
CString CInstMouseDropFiles::GetDescription() { return LoadResString(23818); }

namespace {

bool IsFolder(const CString& name)
{
    const DWORD attributes = ::GetFileAttributes(name.GetString());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// From the last dot to the end, lower-cased; empty without a dot.
CString Extension(const CString& name)
{
    const int dot = name.ReverseFind('.');
    if (dot < 0)
        return CString();
    CString ext = name.Mid(dot);
    ext.MakeLower();
    return ext;
}

// What a token of the filter may not hold: "*.WAV" and "<wav>" both mean ".wav".
constexpr const char* kDeleted = " <>|\\/.*?\";,:";

std::vector<CString> FilterTokens(CString filter)
{
    filter.Trim();
    filter.MakeLower();
    std::vector<CString> tokens;
    if (filter.IsEmpty())
        return tokens;
    SplitString(filter, tokens, ",", true, true);
    for (CString& token : tokens) {
        for (const char* p = kDeleted; *p; ++p)
            token.Remove(*p);
        token = "." + token;
    }
    return tokens;
}

} // namespace

std::vector<CString> CInstMouseDropFiles::AcceptedFiles(const std::vector<CString>& files, const CString& filter,
                                                        bool bFolders, int maxCount)
{
    std::vector<CString> accepted;
    const std::vector<CString> tokens = FilterTokens(filter);
    for (const CString& name : files) {
        const bool bFolder = IsFolder(name);
        bool bTake = bFolder && bFolders;
        if (!bTake && !tokens.empty()) {
            const CString ext = Extension(name);
            for (const CString& token : tokens)
                bTake = bTake || ext == token;
        } else if (!bTake) {
            bTake = !bFolder;
        }
        if (bTake)
            accepted.push_back(name);
    }
    const size_t m = maxCount >= 2 ? static_cast<size_t>(maxCount) : 1;
    if (accepted.size() > m)
        accepted.resize(m);
    return accepted;
}

void CInstMouseDropFiles::L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index)
{
    (void)index;
    if (!pEvent || pEvent->m_kind < kMouseDragOver || pEvent->m_kind > kMouseDrop)
        return;
    const int kind = pEvent->m_kind;
    bool bInside = false;
    if (kind != kMouseDragLeave) {
        CConnectorIn* pAreaIn = GetInput(1);
        const RectF* pArea = pAreaIn ? pAreaIn->GetArea(id) : nullptr;
        bInside = pArea && InsideHalfOpen(*pArea, pEvent->m_point);
    }
    const DWORD t = NewTriggerId();
    auto fire = [&](int n) {
        if (CConnectorOut* pOut = GetOutput(n))
            pOut->Trigger(t);
    };
    if (bInside && (!m_bFilesOver || kind == kMouseDrop)) {
        CConnectorIn* pCount = GetInput(4);
        std::vector<CString> accepted = AcceptedFiles(pEvent->m_files, ReadString(this, 2, id), ReadBool(this, 3, id),
                                                      pCount ? pCount->GetInt(id) : 0);
        if (accepted.empty()) {
            bInside = false;
        } else {
            m_files = std::move(accepted);
            fire(0);
        }
    }
    if (bInside) {
        m_point = pEvent->m_point;
        fire(1);
        fire(2);
        if (kind == kMouseDrop) {
            fire(4);
            if (m_bFilesOver) {
                m_bFilesOver = 0;
                fire(3);
            }
        } else if (!m_bFilesOver) {
            m_bFilesOver = 1;
            fire(3);
        }
        pEvent->m_accepted = true;
        return;
    }
    if (m_bFilesOver) {
        m_bFilesOver = 0;
        fire(3);
        pEvent->m_accepted = true;
    }
}

float CInstMouseDropFiles::R2L_GetFloat(DWORD id, int index)
{
    (void)id;
    return index == 1 ? m_point.X : index == 2 ? m_point.Y : 0.0f;
}

bool CInstMouseDropFiles::R2L_GetBoolean(DWORD id, int index)
{
    (void)id;
    return index == 3 && m_bFilesOver;
}

std::vector<CString>* CInstMouseDropFiles::R2L_GetStringArray(DWORD id, int index)
{
    (void)id;
    return index == 0 ? &m_files : nullptr;
}

// ---- cursor and tooltip ------------------------------------------------------------------------

CString CInstMouseInfo::GetName() { return LoadResString(21474); }
CString CInstMouseInfo::GetDescription() { return LoadResString(21475); }

CMouseCursorInfo* CInstMouseInfo::L2R_GetMousePositionInfo(DWORD id, const PointF& point, int index)
{
    (void)point, (void)index;
    m_cursor.m_cursorType = CursorTypeFromName(ReadString(this, 1, id));
    CString tip = ReadString(this, 2, id);
    tip.Replace("\\n", "\n");
    m_cursor.m_tooltip = tip;
    return &m_cursor;
}

// ---- wheel -------------------------------------------------------------------------------------

CString CInstMouseWheel::GetName() { return LoadResString(26242); }
CString CInstMouseWheel::GetDescription() { return LoadResString(26243); }

void CInstMouseWheel::L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index)
{
    (void)id, (void)index;
    if (!pEvent || (pEvent->m_kind != kMouseWheel && pEvent->m_kind != kMouseWheelCaptured))
        return;
    m_value = pEvent->m_value;
    pEvent->m_accepted = true;
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(NewTriggerId());
}

float CInstMouseWheel::R2L_GetFloat(DWORD id, int index)
{
    (void)id;
    return index == 0 ? m_value : 0.0f;
}

int CInstMouseWheel::R2L_GetInt(DWORD id, int index)
{
    (void)id;
    return index == 0 ? static_cast<int>(std::trunc(m_value)) : 0;
}
