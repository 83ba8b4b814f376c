#include "editor/SeqViewWnd.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "components/gui/DrawingFunctions.h"
#include "components/gui/DrawingScopes.h"
#include "editor/support/Styles.h"
#include "editor/support/styles/StyleFonts.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/GraphicsPath.h"
#include "platform/gdiplus/Pens.h"
#include "platform/mfc/Sync.h"
#include "sequencer/SeqClip.h"
#include "sequencer/SeqIO.h"
#include "sequencer/SeqManager.h"
#include "sequencer/SeqTrack.h"
#include "sequencer/SeqTrackHeader.h"

using Gdiplus::ARGB;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// Each transport button's styles: the corner, then background, border and icon, normal and pressed.
static_assert(UiStyle::ColorSequencerControlPlayBtnPressedIcon == UiStyle::FloatSequencerControlPlayBtnCorner + 6);
static_assert(UiStyle::ColorSequencerControlPauseBtnPressedIcon == UiStyle::FloatSequencerControlPauseBtnCorner + 6);
static_assert(UiStyle::ColorSequencerControlStopBtnPressedIcon == UiStyle::FloatSequencerControlStopBtnCorner + 6);
static_assert(UiStyle::ColorSequencerControlLoopBtnPressedIcon == UiStyle::FloatSequencerControlLoopBtnCorner + 6);
static_assert(UiStyle::ColorSequencerControlNoLoopBtnPressedIcon == UiStyle::FloatSequencerControlNoLoopBtnCorner + 6);

constexpr int kTextFont = 57;
constexpr double kMinPixelsPerBeat = 2.0;
constexpr double kMaxPixelsPerBeat = 400.0;
constexpr double kMinTempo = 10.0;
constexpr double kMaxTempo = 999.0;
// A press that moves no further than this is a click.
constexpr int kClickSlop = 3;

ARGB UiColour(int id) { return GetUiStyle(id).m_color; }

RectF ToRectF(const CRect& r)
{
    return RectF(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.Width()),
                 static_cast<float>(r.Height()));
}

void Fill(Gdiplus::Graphics& g, const RectF& r, int style)
{
    const Gdiplus::SolidBrush brush{Gdiplus::Color(UiColour(style))};
    g.FillRectangle(&brush, r);
}

void Line(Gdiplus::Graphics& g, float x1, float y1, float x2, float y2, int style)
{
    const Gdiplus::Pen pen(Gdiplus::Color(UiColour(style)), 1.0f);
    g.DrawLine(&pen, x1, y1, x2, y2);
}

void Text(Gdiplus::Graphics& g, const RectF& r, const CString& text, int style, float size, int align)
{
    std::unique_ptr<Gdiplus::Font> pFont(CreateStyleFont(kTextFont, size));
    DrawStringInRect(&g, r, text, pFont.get(), Gdiplus::Color(UiColour(style)), align, 1, false);
}

bool IsHeaderButton(int kind)
{
    return kind == CGOSeqTrackMuteBtn::kKind || kind == CGOSeqTrackSoloBtn::kKind ||
           kind == CGOSeqTrackRecordBtn::kKind;
}

ULONGLONG BeatsToSamples(double beats, double samplesPerBeat)
{
    const double samples = std::max(0.0, beats) * samplesPerBeat;
    return static_cast<ULONGLONG>(std::llround(samples));
}

} // namespace

CSeqViewWnd::CSeqViewWnd(CSynth* pSynth) : m_pSynth(pSynth) {}

CSeqViewWnd::~CSeqViewWnd()
{
    if (m_hWnd)
        DestroyWindow();
    Detach();
}

const char* CSeqViewWnd::WindowClass() { return RegisterDefaultWindowClass("QnSequencerView", CS_DBLCLKS); }

bool CSeqViewWnd::Create(HWND hOwner, bool bVisible, int width, int height)
{
    const DWORD style = WS_OVERLAPPEDWINDOW | (bVisible ? WS_VISIBLE : 0);
    return CreateEx(0, WindowClass(), "Sequencer", style, 40, 40, width, height, hOwner, nullptr) != FALSE;
}

CSeqManager* CSeqViewWnd::Manager() const { return m_pSynth ? m_pSynth->GetSeqManager() : nullptr; }

void CSeqViewWnd::Attach()
{
    if (CSeqManager* pManager = Manager()) {
        CSingleLock lock(&pManager->GetLock(), TRUE);
        pManager->SetView(this);
    }
}

void CSeqViewWnd::Detach()
{
    CSeqManager* pManager = Manager();
    if (!pManager)
        return;
    // The audio thread may be about to post to the view: it does so under this lock.
    CSingleLock lock(&pManager->GetLock(), TRUE);
    if (pManager->GetView() == this)
        pManager->SetView(nullptr);
}

int CSeqViewWnd::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) < 0)
        return -1;
    Attach();
    SetTimer(kRefreshTimer, kRefreshMs);
    return 0;
}

void CSeqViewWnd::OnDestroy()
{
    KillTimer(kRefreshTimer);
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    Detach();
    CWnd::OnDestroy();
}

// ---- requests from the sequencer ----------------------------------------------------------------

void CSeqViewWnd::RepaintTrackHeaders() { m_bHeadersDirty.store(true); }

void CSeqViewWnd::RepaintTimeline() { m_bTimelineDirty.store(true); }

void CSeqViewWnd::PostCommand(unsigned id)
{
    // The audio thread ends recordings: posting a message there would lock and allocate.
    if (id == kSeqCmdRecordingKept) {
        m_bRecordingKept.store(true);
        return;
    }
    if (const HWND hWnd = m_hWnd)
        ::PostMessage(hWnd, WM_COMMAND, id, 0);
}

void CSeqViewWnd::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kRefreshTimer)
        return CWnd::OnTimer(nIDEvent);
    if (m_bRecordingKept.exchange(false))
        ::PostMessage(m_hWnd, WM_COMMAND, kSeqCmdRecordingKept, 0);
    if (m_bHeadersDirty.exchange(false)) {
        const CRect r = GetHeaderPaneRect();
        InvalidateRect(&r, FALSE);
    }
    if (m_bTimelineDirty.exchange(false)) {
        const CRect r = GetTimelineRect();
        InvalidateRect(&r, FALSE);
    }
    CSeqManager* pManager = Manager();
    const bool bPlaying = pManager && pManager->IsPlaying();
    const ULONGLONG position = pManager ? pManager->GetPosition() : 0;
    // The position moves while playing and may be moved from elsewhere; one more refresh shows
    // where playback stopped.
    if (bPlaying || bPlaying != m_bWasPlaying || position != m_lastPosition) {
        const CRect transport = GetTransportRect(), ruler = GetRulerRect(), timeline = GetTimelineRect();
        InvalidateRect(&transport, FALSE);
        InvalidateRect(&ruler, FALSE);
        InvalidateRect(&timeline, FALSE);
    }
    m_bWasPlaying = bPlaying;
    m_lastPosition = position;
    if (UpdateValues()) {
        const CRect r = GetHeaderPaneRect();
        InvalidateRect(&r, FALSE);
    }
}

BOOL CSeqViewWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kSeqCmdRecordingKept) {
        // A recording became a clip of its lane.
        LayoutTracks();
        Invalidate(FALSE);
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

// ---- transport ----------------------------------------------------------------------------------

void CSeqViewWnd::TogglePlay()
{
    CSeqManager* pManager = Manager();
    if (!pManager)
        return;
    {
        CSingleLock lock(&pManager->GetLock(), TRUE);
        const bool bPlay = !pManager->IsPlaying();
        // The loop holds from where playback starts when that lies before its end.
        if (bPlay)
            pManager->SetReferencePosition(pManager->GetPosition());
        pManager->SetPlaying(bPlay);
    }
    Invalidate(FALSE);
}

void CSeqViewWnd::Stop()
{
    CSeqManager* pManager = Manager();
    if (!pManager)
        return;
    {
        CSingleLock lock(&pManager->GetLock(), TRUE);
        pManager->SetPlaying(false);
        pManager->SetPosition(0);
        pManager->SetReferencePosition(0);
    }
    Invalidate(FALSE);
}

void CSeqViewWnd::Locate(double beats)
{
    CSeqManager* pManager = Manager();
    if (!pManager)
        return;
    {
        CSingleLock lock(&pManager->GetLock(), TRUE);
        const ULONGLONG position = BeatsToSamples(beats, pManager->GetSamplesPerBeat());
        pManager->SetPosition(position);
        pManager->SetReferencePosition(position);
    }
    Invalidate(FALSE);
}

void CSeqViewWnd::SetLoopBeats(double from, double to)
{
    CSeqManager* pManager = Manager();
    if (!pManager)
        return;
    if (from > to)
        std::swap(from, to);
    {
        CSingleLock lock(&pManager->GetLock(), TRUE);
        const double s = pManager->GetSamplesPerBeat();
        pManager->SetLoop(BeatsToSamples(from, s), BeatsToSamples(to, s), true);
    }
    Invalidate(FALSE);
}

void CSeqViewWnd::ToggleLoop()
{
    CSeqManager* pManager = Manager();
    if (!pManager)
        return;
    {
        CSingleLock lock(&pManager->GetLock(), TRUE);
        ULONGLONG start = 0, end = 0;
        bool bEnabled = false;
        pManager->GetLoop(start, end, bEnabled);
        pManager->SetLoop(start, end, !bEnabled);
    }
    Invalidate(FALSE);
}

void CSeqViewWnd::SetTempo(double bpm)
{
    CSeqManager* pManager = Manager();
    if (!pManager || !(bpm > 0))
        return;
    {
        // The position and loop stay on the same beats.
        CSingleLock lock(&pManager->GetLock(), TRUE);
        const double oldSpb = pManager->GetSamplesPerBeat();
        ULONGLONG start = 0, end = 0;
        bool bEnabled = false;
        pManager->GetLoop(start, end, bEnabled);
        const double position = static_cast<double>(pManager->GetPosition()) / oldSpb;
        const double reference = static_cast<double>(pManager->GetReferencePosition()) / oldSpb;
        pManager->SetTempo(std::clamp(bpm, kMinTempo, kMaxTempo));
        const double s = pManager->GetSamplesPerBeat();
        pManager->SetPosition(BeatsToSamples(position, s));
        pManager->SetReferencePosition(BeatsToSamples(reference, s));
        pManager->SetLoop(BeatsToSamples(static_cast<double>(start) / oldSpb, s),
                          BeatsToSamples(static_cast<double>(end) / oldSpb, s), bEnabled);
    }
    Invalidate(FALSE);
}

void CSeqViewWnd::SetTimeSignature(int numerator, int denominator)
{
    if (CSeqManager* pManager = Manager(); pManager && pManager->SetTimeSignature(numerator, denominator))
        Invalidate(FALSE);
}

double CSeqViewWnd::BeatsPerBar()
{
    int numerator = 4, denominator = 4;
    if (CSeqManager* pManager = Manager())
        pManager->GetTimeSignature(numerator, denominator);
    return numerator * 4.0 / denominator;
}

CString CSeqViewWnd::GetPositionText()
{
    CSeqManager* pManager = Manager();
    int numerator = 4, denominator = 4;
    double beats = 0;
    if (pManager) {
        pManager->GetTimeSignature(numerator, denominator);
        beats = pManager->GetPositionInBeats();
    }
    const double barLength = numerator * 4.0 / denominator;
    const double noteLength = 4.0 / denominator;
    // A position within a few samples of a beat (a tempo change rounds to the sample) reads as it.
    const double eps = 1e-4;
    const long long bar = static_cast<long long>(std::floor(beats / barLength + eps));
    const double inBar = std::max(0.0, beats - static_cast<double>(bar) * barLength);
    const int beat = std::min(numerator - 1, static_cast<int>(std::floor(inBar / noteLength + eps)));
    CString text;
    text.Format("%lld:%d", bar + 1, beat + 1);
    return text;
}

// ---- geometry -----------------------------------------------------------------------------------

void CSeqViewWnd::SetPixelsPerBeat(double pixelsPerBeat)
{
    pixelsPerBeat = std::clamp(pixelsPerBeat, kMinPixelsPerBeat, kMaxPixelsPerBeat);
    if (pixelsPerBeat == m_pixelsPerBeat)
        return;
    m_pixelsPerBeat = pixelsPerBeat;
    Invalidate(FALSE);
}

void CSeqViewWnd::SetScrollInBeats(double beats)
{
    beats = std::max(0.0, beats);
    if (beats == m_scrollBeats)
        return;
    m_scrollBeats = beats;
    Invalidate(FALSE);
}

double CSeqViewWnd::BeatAtX(int x) const { return (x - kHeaderWidth) / m_pixelsPerBeat + m_scrollBeats; }

float CSeqViewWnd::XOfBeat(double beats) const
{
    return static_cast<float>((beats - m_scrollBeats) * m_pixelsPerBeat + kHeaderWidth);
}

CRect CSeqViewWnd::GetTransportRect() const
{
    CRect client;
    CWnd::GetClientRect(&client);
    return CRect(0, 0, client.right, kTransportHeight);
}

CRect CSeqViewWnd::GetRulerRect() const
{
    CRect client;
    CWnd::GetClientRect(&client);
    return CRect(kHeaderWidth, kTransportHeight, std::max<int>(kHeaderWidth, client.right),
                 kTransportHeight + kRulerHeight);
}

CRect CSeqViewWnd::GetHeaderPaneRect() const
{
    CRect client;
    CWnd::GetClientRect(&client);
    return CRect(0, kTransportHeight + kRulerHeight, kHeaderWidth,
                 std::max<int>(kTransportHeight + kRulerHeight, client.bottom));
}

CRect CSeqViewWnd::GetTimelineRect() const
{
    CRect client;
    CWnd::GetClientRect(&client);
    return CRect(kHeaderWidth, kTransportHeight + kRulerHeight, std::max<int>(kHeaderWidth, client.right),
                 std::max<int>(kTransportHeight + kRulerHeight, client.bottom));
}

CRect CSeqViewWnd::GetTransportPartRect(int part) const
{
    switch (part) {
    case kPartPlay: return CRect(6, 4, 28, 26);
    case kPartStop: return CRect(32, 4, 54, 26);
    case kPartLoop: return CRect(58, 4, 80, 26);
    case kPartTempo: return CRect(92, 4, 182, 26);
    case kPartSignature: return CRect(190, 4, 240, 26);
    case kPartPosition: return CRect(250, 4, 350, 26);
    default: return CRect();
    }
}

CRect CSeqViewWnd::GetTrackRowRect(int index) const
{
    const int top = kTransportHeight + kRulerHeight + (index - m_scrollRows) * kTrackHeight;
    CRect client;
    CWnd::GetClientRect(&client);
    return CRect(0, top, std::max<int>(kHeaderWidth, client.right), top + kTrackHeight);
}

void CSeqViewWnd::LayoutTracks()
{
    CSeqManager* pManager = Manager();
    if (!pManager)
        return;
    const CRect timeline = GetTimelineRect();
    // The audio thread places the recording clip by the lanes.
    CSingleLock lock(&pManager->GetLock(), TRUE);
    const std::vector<ISeqIO*> owners = pManager->GetTracks();
    for (size_t i = 0; i < owners.size(); ++i) {
        CSeqTrack* pTrack = owners[i]->GetTrack();
        if (!pTrack)
            continue;
        const CRect row = GetTrackRowRect(static_cast<int>(i));
        if (CGOSeqTrackControls* pControls = pTrack->GetControls())
            pControls->SetRect(RectF(0, static_cast<float>(row.top), kHeaderWidth, kTrackHeight));
        CSeqTrackViewData& data = pTrack->GetViewData();
        const float lane[4] = {static_cast<float>(kHeaderWidth), static_cast<float>(row.top),
                               static_cast<float>(row.right - kHeaderWidth), static_cast<float>(kTrackHeight)};
        std::copy(lane, lane + 4, data.m_lane);
        const int top = std::max(row.top, timeline.top), bottom = std::min(row.bottom, timeline.bottom);
        const float visible[4] = {lane[0], static_cast<float>(top), lane[2], static_cast<float>(std::max(0, bottom - top))};
        std::copy(visible, visible + 4, data.m_visibleLane);
    }
}

CSeqTrack* CSeqViewWnd::TrackAt(CPoint point, int* pIndex)
{
    CSeqManager* pManager = Manager();
    if (!pManager || point.y < kTransportHeight + kRulerHeight)
        return nullptr;
    const int index = (point.y - kTransportHeight - kRulerHeight) / kTrackHeight + m_scrollRows;
    const std::vector<ISeqIO*> owners = pManager->GetTracks();
    if (index < 0 || index >= static_cast<int>(owners.size()))
        return nullptr;
    if (pIndex)
        *pIndex = index;
    return owners[static_cast<size_t>(index)]->GetTrack();
}

CGraphicsObj* CSeqViewWnd::FindButton(ISeqIO* pOwner, int kind)
{
    CSeqManager* pManager = Manager();
    if (!pOwner || !pManager || pManager->GetTrackIndex(pOwner) < 0 || !pOwner->GetTrack())
        return nullptr;
    CGOSeqTrackControls* pControls = pOwner->GetTrack()->GetControls();
    if (!pControls)
        return nullptr;
    CGOSeqTrackTitle& title = pControls->GetTitle();
    switch (kind) {
    case CGOSeqTrackMuteBtn::kKind: return &title.GetMuteBtn();
    case CGOSeqTrackSoloBtn::kKind: return &title.GetSoloBtn();
    case CGOSeqTrackRecordBtn::kKind: return &title.GetRecordBtn();
    default: return nullptr;
    }
}

void CSeqViewWnd::SetHoverButton(ISeqIO* pOwner, int kind)
{
    if (pOwner == m_pHoverOwner && kind == m_hoverKind)
        return;
    bool bChanged = false;
    if (auto* pOld = dynamic_cast<CGOButton*>(FindButton(m_pHoverOwner, m_hoverKind)))
        bChanged |= pOld->SetHover(false);
    m_pHoverOwner = pOwner;
    m_hoverKind = kind;
    if (auto* pNew = dynamic_cast<CGOButton*>(FindButton(pOwner, kind)))
        bChanged |= pNew->SetHover(true);
    if (bChanged) {
        const CRect r = GetHeaderPaneRect();
        InvalidateRect(&r, FALSE);
    }
}

void CSeqViewWnd::ToggleFlag(CSeqTrack* pTrack, int kind)
{
    CSeqTrackFlags flags = pTrack->GetFlags();
    BYTE* pFlag = kind == CGOSeqTrackMuteBtn::kKind   ? &flags.mute
                  : kind == CGOSeqTrackSoloBtn::kKind ? &flags.solo
                                                      : &flags.record;
    *pFlag = *pFlag ? 0 : 1;
    pTrack->SetFlags(flags);
    // Solo changes what every other track plays.
    Invalidate(FALSE);
}

bool CSeqViewWnd::UpdateValues()
{
    CSeqManager* pManager = Manager();
    if (!pManager)
        return false;
    bool bChanged = false;
    for (ISeqIO* pOwner : pManager->GetTracks()) {
        CSeqTrack* pTrack = pOwner->GetTrack();
        CGOSeqTrackControls* pControls = pTrack ? pTrack->GetControls() : nullptr;
        if (CGOSeqTrackValue* pValue = pControls ? pControls->GetValueObject() : nullptr)
            bChanged |= pValue->SetValue(pOwner->GetMeterLevel());
    }
    return bChanged;
}

// ---- input --------------------------------------------------------------------------------------

void CSeqViewWnd::OnLButtonDown(UINT nFlags, CPoint point)
{
    (void)nFlags;
    ::SetFocus(m_hWnd);
    m_dragFrom = point;
    m_bDragMoved = false;
    m_pPressedOwner = nullptr;
    m_pressedKind = 0;
    for (int part = kPartPlay; part <= kPartLoop; ++part) {
        if (GetTransportPartRect(part).PtInRect(point)) {
            m_drag = kDragButton;
            m_pressedKind = -part;
            SetCapture();
            const CRect r = GetTransportRect();
            InvalidateRect(&r, FALSE);
            return;
        }
    }
    if (GetRulerRect().PtInRect(point)) {
        m_drag = kDragRuler;
        SetCapture();
        return;
    }
    int index = -1;
    CSeqTrack* pTrack = TrackAt(point, &index);
    if (!pTrack)
        return;
    m_pSelected.store(pTrack->GetOwner());
    Invalidate(FALSE);
    CGOSeqTrackControls* pControls = pTrack->GetControls();
    if (point.x >= kHeaderWidth || !pControls)
        return;
    CGraphicsObj* pHit = pControls->HitTest(PointF(static_cast<float>(point.x), static_cast<float>(point.y)));
    if (pHit && IsHeaderButton(pHit->GetKind())) {
        m_drag = kDragButton;
        m_pPressedOwner = pTrack->GetOwner();
        m_pressedKind = pHit->GetKind();
        static_cast<CGOButton*>(pHit)->SetDown(true);
        SetCapture();
    }
}

void CSeqViewWnd::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    // A quick second click is another click.
    OnLButtonDown(nFlags, point);
}

void CSeqViewWnd::OnMouseMove(UINT nFlags, CPoint point)
{
    (void)nFlags;
    if (!m_bTrackingLeave) {
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        ::TrackMouseEvent(&tme);
        m_bTrackingLeave = true;
    }
    if (std::abs(point.x - m_dragFrom.x) > kClickSlop || std::abs(point.y - m_dragFrom.y) > kClickSlop)
        m_bDragMoved = true;
    if (m_drag == kDragRuler) {
        // The loop snaps to whole beats.
        if (m_bDragMoved)
            SetLoopBeats(std::round(BeatAtX(m_dragFrom.x)), std::round(BeatAtX(point.x)));
        return;
    }
    if (m_drag == kDragButton) {
        // The pressed button looks pressed only while the pointer is on it.
        if (auto* pButton = dynamic_cast<CGOButton*>(FindButton(m_pPressedOwner, m_pressedKind))) {
            if (pButton->SetDown(pButton->HitTest(PointF(static_cast<float>(point.x), static_cast<float>(point.y))))) {
                const CRect r = GetHeaderPaneRect();
                InvalidateRect(&r, FALSE);
            }
        }
        return;
    }
    CSeqTrack* pTrack = point.x < kHeaderWidth ? TrackAt(point) : nullptr;
    CGraphicsObj* pHit = nullptr;
    if (pTrack && pTrack->GetControls())
        pHit = pTrack->GetControls()->HitTest(PointF(static_cast<float>(point.x), static_cast<float>(point.y)));
    if (pHit && IsHeaderButton(pHit->GetKind()))
        SetHoverButton(pTrack->GetOwner(), pHit->GetKind());
    else
        SetHoverButton(nullptr, 0);
}

void CSeqViewWnd::OnMouseLeave()
{
    m_bTrackingLeave = false;
    if (m_drag == kDragNone)
        SetHoverButton(nullptr, 0);
}

void CSeqViewWnd::OnLButtonUp(UINT nFlags, CPoint point)
{
    (void)nFlags;
    const EDrag drag = m_drag;
    m_drag = kDragNone;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (drag == kDragRuler) {
        if (!m_bDragMoved)
            Locate(BeatAtX(point.x));
        else
            SetLoopBeats(std::round(BeatAtX(m_dragFrom.x)), std::round(BeatAtX(point.x)));
        return;
    }
    if (drag != kDragButton)
        return;
    if (m_pressedKind < 0) {
        const int part = -m_pressedKind;
        m_pressedKind = 0;
        if (GetTransportPartRect(part).PtInRect(point)) {
            if (part == kPartPlay)
                TogglePlay();
            else if (part == kPartStop)
                Stop();
            else if (part == kPartLoop)
                ToggleLoop();
        }
        const CRect r = GetTransportRect();
        InvalidateRect(&r, FALSE);
        return;
    }
    auto* pButton = dynamic_cast<CGOButton*>(FindButton(m_pPressedOwner, m_pressedKind));
    if (pButton) {
        pButton->SetDown(false);
        if (pButton->HitTest(PointF(static_cast<float>(point.x), static_cast<float>(point.y))))
            ToggleFlag(m_pPressedOwner->GetTrack(), m_pressedKind);
        const CRect r = GetHeaderPaneRect();
        InvalidateRect(&r, FALSE);
    }
    m_pPressedOwner = nullptr;
    m_pressedKind = 0;
}

void CSeqViewWnd::OnCaptureChanged(CWnd* pWnd)
{
    if (m_drag == kDragButton)
        if (auto* pButton = dynamic_cast<CGOButton*>(FindButton(m_pPressedOwner, m_pressedKind)))
            pButton->SetDown(false);
    m_drag = kDragNone;
    CWnd::OnCaptureChanged(pWnd);
}

BOOL CSeqViewWnd::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt)
{
    CPoint point = pt;
    ScreenToClient(&point);
    const int notches = zDelta / WHEEL_DELTA;
    if (notches == 0)
        return TRUE;
    if (GetTransportPartRect(kPartTempo).PtInRect(point)) {
        if (CSeqManager* pManager = Manager())
            SetTempo(std::round(pManager->GetTempo()) + notches);
        return TRUE;
    }
    if (const CRect sig = GetTransportPartRect(kPartSignature); sig.PtInRect(point)) {
        int numerator = 4, denominator = 4;
        if (CSeqManager* pManager = Manager())
            pManager->GetTimeSignature(numerator, denominator);
        if (point.x < sig.CenterPoint().x)
            SetTimeSignature(std::clamp(numerator + notches, 1, 64), denominator);
        else
            SetTimeSignature(numerator, notches > 0 ? std::min(64, denominator * 2) : std::max(1, denominator / 2));
        return TRUE;
    }
    if (point.x < kHeaderWidth && point.y >= kTransportHeight + kRulerHeight) {
        CSeqManager* pManager = Manager();
        const int count = pManager ? static_cast<int>(pManager->GetTracks().size()) : 0;
        const int rows = std::clamp(m_scrollRows - notches, 0, std::max(0, count - 1));
        if (rows != m_scrollRows) {
            m_scrollRows = rows;
            Invalidate(FALSE);
        }
        return TRUE;
    }
    if (point.x < kHeaderWidth)
        return TRUE;
    if (nFlags & MK_CONTROL) {
        // Zoom about the beat under the pointer.
        const double beat = BeatAtX(point.x);
        SetPixelsPerBeat(m_pixelsPerBeat * std::pow(1.25, notches));
        SetScrollInBeats(beat - (point.x - kHeaderWidth) / m_pixelsPerBeat);
    } else {
        // Away from the user scrolls back in time.
        SetScrollInBeats(m_scrollBeats - notches * 60.0 / m_pixelsPerBeat);
    }
    return TRUE;
}

void CSeqViewWnd::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == VK_SPACE && nRepCnt <= 1)
        return TogglePlay();
    if (nChar == VK_HOME)
        return Locate(0.0);
    CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
}

// ---- drawing ------------------------------------------------------------------------------------

BOOL CSeqViewWnd::OnEraseBkgnd(CDC* pDC)
{
    (void)pDC;
    return TRUE;   // OnPaint covers the whole client area
}

void CSeqViewWnd::OnPaint()
{
    CPaintDC dc(this);
    ++m_paintCount;
    m_paintThread = std::this_thread::get_id();
    CRect client;
    CWnd::GetClientRect(&client);
    const int w = client.Width(), h = client.Height();
    if (w <= 0 || h <= 0)
        return;
    LayoutTracks();
    UpdateValues();
    Gdiplus::Bitmap buffer(w, h, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics g(&buffer);
        Fill(g, RectF(0, 0, static_cast<float>(w), static_cast<float>(h)), UiStyle::ColorSequencerEditorBackground);
        DrawTimeline(g);
        DrawHeaders(g);
        DrawRuler(g);
        DrawLoopAndPlayhead(g);
        DrawTransport(g);
    }
    Gdiplus::Graphics screen(dc.m_hDC);
    screen.DrawImage(&buffer, 0, 0);
}

void CSeqViewWnd::DrawTransport(Gdiplus::Graphics& g)
{
    CSeqManager* pManager = Manager();
    const RectF bar = ToRectF(GetTransportRect());
    Fill(g, bar, UiStyle::ColorSequencerControlBackground);
    Line(g, bar.X, bar.Y + bar.Height - 0.5f, bar.X + bar.Width, bar.Y + bar.Height - 0.5f,
         UiStyle::ColorSequencerTimeLineSettingsBorderBottom);
    const bool bPlaying = pManager && pManager->IsPlaying();
    ULONGLONG loopStart = 0, loopEnd = 0;
    bool bLoop = false;
    if (pManager)
        pManager->GetLoop(loopStart, loopEnd, bLoop);

    CAntiAliasScope smooth(&g, false);
    const int pressedPart = m_drag == kDragButton && m_pressedKind < 0 ? -m_pressedKind : 0;
    const struct {
        int part, corner;
    } buttons[] = {
        {kPartPlay, bPlaying ? UiStyle::FloatSequencerControlPauseBtnCorner : UiStyle::FloatSequencerControlPlayBtnCorner},
        {kPartStop, UiStyle::FloatSequencerControlStopBtnCorner},
        {kPartLoop, bLoop ? UiStyle::FloatSequencerControlLoopBtnCorner : UiStyle::FloatSequencerControlNoLoopBtnCorner},
    };
    for (const auto& b : buttons) {
        const RectF r = ToRectF(GetTransportPartRect(b.part));
        const int colours = b.corner + (b.part == pressedPart ? 4 : 1);
        const float corner = std::max(0.0f, GetUiStyle(b.corner).m_float) * 2;
        const Gdiplus::SolidBrush fill{Gdiplus::Color(UiColour(colours))};
        FillRoundRect(&g, &fill, r, corner, corner, corner, corner);
        const Gdiplus::Pen border(Gdiplus::Color(UiColour(colours + 1)), 1.0f);
        DrawRoundRect(&g, &border, RectF(r.X + 0.5f, r.Y + 0.5f, r.Width - 1, r.Height - 1), corner, corner, corner,
                      corner);
        const Gdiplus::Color icon(UiColour(colours + 2));
        const Gdiplus::SolidBrush iconBrush{icon};
        const float cx = r.X + r.Width / 2, cy = r.Y + r.Height / 2;
        if (b.part == kPartPlay && !bPlaying) {
            const PointF triangle[] = {{cx - 4, cy - 6}, {cx + 6, cy}, {cx - 4, cy + 6}};
            g.FillPolygon(&iconBrush, triangle, 3);
        } else if (b.part == kPartPlay) {
            g.FillRectangle(&iconBrush, RectF(cx - 5, cy - 6, 4, 12));
            g.FillRectangle(&iconBrush, RectF(cx + 1, cy - 6, 4, 12));
        } else if (b.part == kPartStop) {
            g.FillRectangle(&iconBrush, RectF(cx - 5, cy - 5, 10, 10));
        } else {
            const Gdiplus::Pen pen(icon, 2.0f);
            g.DrawArc(&pen, RectF(cx - 6, cy - 5, 12, 10), 200.0f, 300.0f);
            const PointF head[] = {{cx - 9, cy - 2}, {cx - 3, cy - 2}, {cx - 6, cy + 2}};
            g.FillPolygon(&iconBrush, head, 3);
        }
    }

    const RectF tempo = ToRectF(GetTransportPartRect(kPartTempo));
    const float corner = std::max(0.0f, GetUiStyle(UiStyle::FloatSequencerBpmBtnCorner).m_float) * 2;
    const Gdiplus::SolidBrush tempoFill{Gdiplus::Color(UiColour(UiStyle::ColorSequencerBpmBtnBackground))};
    FillRoundRect(&g, &tempoFill, tempo, corner, corner, corner, corner);
    const Gdiplus::Pen tempoBorder(Gdiplus::Color(UiColour(UiStyle::ColorSequencerBpmBtnBorder)), 1.0f);
    DrawRoundRect(&g, &tempoBorder, tempo, corner, corner, corner, corner);
    CString text;
    text.Format("%.2f", pManager ? pManager->GetTempo() : 120.0);
    Text(g, RectF(tempo.X + 2, tempo.Y, tempo.Width - 38, tempo.Height), text, UiStyle::ColorSequencerBpmBtnText, 12, 2);
    Text(g, RectF(tempo.X + tempo.Width - 34, tempo.Y, 34, tempo.Height), "BPM", UiStyle::ColorSequencerBpmCaption, 10, 0);

    const RectF sig = ToRectF(GetTransportPartRect(kPartSignature));
    const float sigCorner = std::max(0.0f, GetUiStyle(UiStyle::FloatSequencerTimeSigCorner).m_float) * 2;
    const Gdiplus::SolidBrush sigFill{Gdiplus::Color(UiColour(UiStyle::ColorSequencerTimeSigBackground))};
    FillRoundRect(&g, &sigFill, sig, sigCorner, sigCorner, sigCorner, sigCorner);
    const Gdiplus::Pen sigBorder(Gdiplus::Color(UiColour(UiStyle::ColorSequencerTimeSigBorder)), 1.0f);
    DrawRoundRect(&g, &sigBorder, sig, sigCorner, sigCorner, sigCorner, sigCorner);
    int numerator = 4, denominator = 4;
    if (pManager)
        pManager->GetTimeSignature(numerator, denominator);
    const float half = sig.Width / 2;
    text.Format("%d", numerator);
    Text(g, RectF(sig.X, sig.Y, half - 5, sig.Height), text, UiStyle::ColorSequencerTimeSigNumeratorText, 12, 2);
    Text(g, RectF(sig.X + half - 7, sig.Y, 14, sig.Height), "/", UiStyle::ColorSequencerTimeSigDividerText, 12, 1);
    text.Format("%d", denominator);
    Text(g, RectF(sig.X + half + 5, sig.Y, half - 5, sig.Height), text, UiStyle::ColorSequencerTimeSigDenominatorText,
         12, 0);

    Text(g, ToRectF(GetTransportPartRect(kPartPosition)), GetPositionText(), UiStyle::ColorSequencerTimeLineBarNumber,
         13, 0);
}

void CSeqViewWnd::DrawRuler(Gdiplus::Graphics& g)
{
    const RectF corner(0, kTransportHeight, kHeaderWidth, kRulerHeight);
    Fill(g, corner, UiStyle::ColorSequencerTimeLineSettingsBackground);
    Line(g, kHeaderWidth - 0.5f, corner.Y, kHeaderWidth - 0.5f, corner.Y + corner.Height,
         UiStyle::ColorSequencerTimeLineSettingsBorderRight);
    const RectF r = ToRectF(GetRulerRect());
    if (r.Width <= 0)
        return;
    Fill(g, r, UiStyle::ColorSequencerTimeLineBackground);
    Line(g, r.X, r.Y + 0.5f, r.X + r.Width, r.Y + 0.5f, UiStyle::ColorSequencerTimeLineBarBorderTop);
    Line(g, r.X, r.Y + r.Height - 0.5f, r.X + r.Width, r.Y + r.Height - 0.5f,
         UiStyle::ColorSequencerTimeLineBarBorderBottom);
    const double barLength = BeatsPerBar();
    // Bar numbers at least 40 pixels apart: every first, second, fourth ... bar.
    long long step = 1;
    while (step * barLength * m_pixelsPerBeat < 40 && step < (1LL << 20))
        step *= 2;
    const double first = std::floor(m_scrollBeats / barLength);
    const double last = BeatAtX(static_cast<int>(r.X + r.Width)) / barLength + 1;
    for (double bar = first; bar <= last; bar += 1) {
        const float x = std::floor(XOfBeat(bar * barLength)) + 0.5f;
        if (x >= r.X) {
            const bool bNumbered = static_cast<long long>(bar) % step == 0;
            Line(g, x, r.Y + (bNumbered ? 2 : r.Height / 2), x, r.Y + r.Height - 1, UiStyle::ColorSequencerTimeLineBarTick);
            if (bNumbered) {
                CString number;
                number.Format("%lld", static_cast<long long>(bar) + 1);
                Text(g, RectF(x + 3, r.Y + 1, 40, r.Height / 2 + 2), number, UiStyle::ColorSequencerTimeLineBarNumber,
                     10, 0);
            }
        }
        if (step > 1 || barLength * m_pixelsPerBeat < 16)
            continue;
        for (double beat = 1; beat < barLength; beat += 1) {
            const float bx = std::floor(XOfBeat(bar * barLength + beat)) + 0.5f;
            if (bx >= r.X)
                Line(g, bx, r.Y + r.Height * 0.7f, bx, r.Y + r.Height - 1, UiStyle::ColorSequencerTimeLineBarSubTick);
        }
    }
}

void CSeqViewWnd::DrawHeaders(Gdiplus::Graphics& g)
{
    CSeqManager* pManager = Manager();
    const RectF pane = ToRectF(GetHeaderPaneRect());
    Fill(g, pane, UiStyle::ColorSequencerEditorBackground);
    if (!pManager)
        return;
    const std::vector<ISeqIO*> owners = pManager->GetTracks();
    for (size_t i = 0; i < owners.size(); ++i) {
        const CRect row = GetTrackRowRect(static_cast<int>(i));
        if (row.bottom <= kTransportHeight + kRulerHeight || row.top >= pane.Y + pane.Height)
            continue;
        CSeqTrack* pTrack = owners[i]->GetTrack();
        CGOSeqTrackControls* pControls = pTrack ? pTrack->GetControls() : nullptr;
        if (!pControls || !pControls->IsVisible())
            continue;
        pControls->Draw(&g, 1.0f, PointF());
        if (CGOSeqTrackValue* pValue = pControls->GetValueObject(); pValue && pValue->IsVisible())
            pValue->Draw(&g, 1.0f, PointF());
    }
}

void CSeqViewWnd::DrawTimeline(Gdiplus::Graphics& g)
{
    CSeqManager* pManager = Manager();
    const RectF pane = ToRectF(GetTimelineRect());
    if (!pManager || pane.Width <= 0 || pane.Height <= 0)
        return;
    CClipScope clip(&g, pane, Gdiplus::CombineModeIntersect);
    const double barLength = BeatsPerBar();
    // The audio thread adds recorded clips to the lists.
    CSingleLock lock(&pManager->GetLock(), TRUE);
    const std::vector<ISeqIO*> owners = pManager->GetTracks();
    for (size_t i = 0; i < owners.size(); ++i) {
        CSeqTrack* pTrack = owners[i]->GetTrack();
        if (!pTrack)
            continue;
        const float* lane = pTrack->GetViewData().m_lane;
        const RectF r(lane[0], lane[1], lane[2], lane[3]);
        if (r.Y + r.Height <= pane.Y || r.Y >= pane.Y + pane.Height)
            continue;
        DWORD colours[5];
        pTrack->GetColors(colours);
        auto fill = [&g](const RectF& area, DWORD colour) {
            const Gdiplus::SolidBrush brush{Gdiplus::Color(colour)};
            g.FillRectangle(&brush, area);
        };
        {
            CNoAntiAliasScope crisp(&g, false);
            fill(r, colours[0]);
            // Beat lines where they are at least 6 pixels apart, bar lines always.
            const bool bBeats = m_pixelsPerBeat >= 6;
            const double firstBeat = std::floor(m_scrollBeats);
            const double lastBeat = BeatAtX(static_cast<int>(r.X + r.Width)) + 1;
            for (double beat = firstBeat; beat <= lastBeat; beat += 1) {
                const bool bBar = std::fmod(beat, barLength) < 1e-9;
                if (!bBar && !bBeats)
                    continue;
                const float x = std::floor(XOfBeat(beat));
                if (x >= r.X)
                    fill(RectF(x, r.Y, 1, r.Height), bBar ? colours[2] : colours[3]);
            }
            fill(RectF(r.X, r.Y + r.Height - 1, r.Width, 1), colours[1]);
        }
        for (CSeqClip* pClip : pTrack->GetClips())
            pClip->Draw(&g);
        pTrack->DrawRecordingClip(&g);
        if (!pTrack->IsAudible()) {
            CNoAntiAliasScope crisp(&g, false);
            fill(r, colours[4]);
        }
    }
}

void CSeqViewWnd::DrawLoopAndPlayhead(Gdiplus::Graphics& g)
{
    CSeqManager* pManager = Manager();
    if (!pManager)
        return;
    const RectF ruler = ToRectF(GetRulerRect());
    const RectF timeline = ToRectF(GetTimelineRect());
    const float top = ruler.Y, bottom = timeline.Y + timeline.Height;
    CClipScope clip(&g, RectF(ruler.X, top, ruler.Width, bottom - top), Gdiplus::CombineModeIntersect);
    CNoAntiAliasScope crisp(&g, false);
    ULONGLONG loopStart = 0, loopEnd = 0;
    bool bLoop = false;
    pManager->GetLoop(loopStart, loopEnd, bLoop);
    const double s = pManager->GetSamplesPerBeat();
    if (loopEnd > loopStart && s > 0) {
        const float x1 = std::floor(XOfBeat(static_cast<double>(loopStart) / s));
        const float x2 = std::floor(XOfBeat(static_cast<double>(loopEnd) / s));
        const int startLine = bLoop ? UiStyle::ColorSequencerLoopStartLine : UiStyle::ColorSequencerLoopStartDisabledLine;
        const int startArrow = bLoop ? UiStyle::ColorSequencerLoopStartArrow : UiStyle::ColorSequencerLoopStartDisabledArrow;
        const int endLine = bLoop ? UiStyle::ColorSequencerLoopEndLine : UiStyle::ColorSequencerLoopEndDisabledLine;
        const int endArrow = bLoop ? UiStyle::ColorSequencerLoopEndArrow : UiStyle::ColorSequencerLoopEndDisabledArrow;
        Fill(g, RectF(x1, top, 1, bottom - top), startLine);
        Fill(g, RectF(x2, top, 1, bottom - top), endLine);
        // The range as a band in the ruler's lower half, its ends as flags pointing inwards.
        Fill(g, RectF(x1, ruler.Y + ruler.Height - 5, x2 - x1, 3), startLine);
        const Gdiplus::SolidBrush a{Gdiplus::Color(UiColour(startArrow))};
        const PointF startFlag[] = {{x1, ruler.Y + 2}, {x1 + 7, ruler.Y + 6}, {x1, ruler.Y + 10}};
        g.FillPolygon(&a, startFlag, 3);
        const Gdiplus::SolidBrush b{Gdiplus::Color(UiColour(endArrow))};
        const PointF endFlag[] = {{x2 + 1, ruler.Y + 2}, {x2 - 6, ruler.Y + 6}, {x2 + 1, ruler.Y + 10}};
        g.FillPolygon(&b, endFlag, 3);
    }
    const float x = std::floor(XOfBeat(pManager->GetPositionInBeats()));
    Fill(g, RectF(x, top, 1, bottom - top), UiStyle::ColorSequencerPlayheadLine);
    const Gdiplus::SolidBrush head{Gdiplus::Color(UiColour(UiStyle::ColorSequencerPlayheadArrow))};
    const PointF arrow[] = {{x - 5, ruler.Y + ruler.Height - 8}, {x + 6, ruler.Y + ruler.Height - 8},
                            {x + 0.5f, ruler.Y + ruler.Height - 1}};
    g.FillPolygon(&head, arrow, 3);
}
