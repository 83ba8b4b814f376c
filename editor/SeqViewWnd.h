#pragma once
// CSeqViewWnd: the sequencer view of one engine. A transport bar (play and pause, stop and return
// to start, loop, tempo, time signature, the position), a ruler that locates the position on a
// click and sets the loop by a drag, the track headers at the left and the tracks' lanes with their
// clips, the loop range and the play position. It attaches to the engine's sequencer while its
// window exists. User-interface thread, except where a function says otherwise.

#include <atomic>
#include <thread>

#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/mfc/Wnd.h"
#include "sequencer/SeqView.h"

class CSynth;
class CSeqManager;
class CSeqTrack;
class CGraphicsObj;
namespace Gdiplus {
class Graphics;
}

class CSeqViewWnd : public CWnd, public ISeqView {
public:
    // Geometry of the panes, in client pixels.
    static constexpr int kTransportHeight = 30;
    static constexpr int kRulerHeight = 22;
    static constexpr int kHeaderWidth = 200;
    static constexpr int kTrackHeight = 40;
    static constexpr double kDefaultPixelsPerBeat = 24.0;
    // The timer that turns repaint requests into invalidations and follows playback.
    static constexpr UINT_PTR kRefreshTimer = 1;
    static constexpr UINT kRefreshMs = 30;

    // The transport bar's parts, left to right.
    enum ETransportPart : int { kPartNone = 0, kPartPlay, kPartStop, kPartLoop, kPartTempo, kPartSignature, kPartPosition };

    explicit CSeqViewWnd(CSynth* pSynth);
    ~CSeqViewWnd() override;

    using CWnd::Create;
    // A top-level window owned by hOwner; attaches to the engine's sequencer.
    bool Create(HWND hOwner, bool bVisible, int width = 900, int height = 420);
    CSynth* GetSynth() const { return m_pSynth; }

    // ---- ISeqView ----
    // Any thread: marks the pane; the refresh timer invalidates it on this window's thread.
    void RepaintTrackHeaders() override;
    void RepaintTimeline() override;
    ISeqIO* GetSelectedTrack() override { return m_pSelected.load(); }
    void DropSelectedTrack() override { m_pSelected.store(nullptr); }
    // Any thread.
    void PostCommand(unsigned id) override;
    double GetPixelsPerBeat() override { return m_pixelsPerBeat; }
    double GetScrollInBeats() override { return m_scrollBeats; }
    float GetTimelineLeft() override { return static_cast<float>(kHeaderWidth); }

    // ---- transport (each under the manager's lock) ----
    void TogglePlay();
    // Stops and returns to the start.
    void Stop();
    void Locate(double beats);
    void SetLoopBeats(double from, double to);
    void ToggleLoop();
    void SetTempo(double bpm);
    void SetTimeSignature(int numerator, int denominator);
    // "bar:beat", both from 1, the beat in the signature's note value.
    CString GetPositionText();

    // ---- geometry ----
    void SetPixelsPerBeat(double pixelsPerBeat);
    void SetScrollInBeats(double beats);
    // The beat under a client x of the timeline, and back.
    double BeatAtX(int x) const;
    float XOfBeat(double beats) const;
    CRect GetTransportRect() const;
    CRect GetRulerRect() const;
    CRect GetHeaderPaneRect() const;
    CRect GetTimelineRect() const;
    CRect GetTransportPartRect(int part) const;
    // The header and lane row of the track at index i of the manager's list.
    CRect GetTrackRowRect(int index) const;

    // How many times the window painted, and on which thread it last did.
    int GetPaintCount() const { return m_paintCount; }
    std::thread::id GetPaintThread() const { return m_paintThread; }

    static const char* WindowClass();

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnDestroy() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnPaint() override;
    void OnTimer(UINT_PTR nIDEvent) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnLButtonDblClk(UINT nFlags, CPoint point) override;
    void OnCaptureChanged(CWnd* pWnd) override;
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;

private:
    enum EDrag : int { kDragNone = 0, kDragRuler, kDragButton };

    CSeqManager* Manager() const;
    void Attach();
    void Detach();
    // Places every track's header and stores its lane in the track's view data.
    void LayoutTracks();
    CSeqTrack* TrackAt(CPoint point, int* pIndex = nullptr);
    // The header button of the owner with the kind, if the owner is still a track.
    CGraphicsObj* FindButton(ISeqIO* pOwner, int kind);
    void SetHoverButton(ISeqIO* pOwner, int kind);
    void ToggleFlag(CSeqTrack* pTrack, int kind);
    // Meter levels into the value objects; true when any changed.
    bool UpdateValues();

    void DrawTransport(Gdiplus::Graphics& g);
    void DrawRuler(Gdiplus::Graphics& g);
    void DrawHeaders(Gdiplus::Graphics& g);
    void DrawTimeline(Gdiplus::Graphics& g);
    void DrawLoopAndPlayhead(Gdiplus::Graphics& g);
    double BeatsPerBar();

    CSynth* m_pSynth;
    std::atomic<ISeqIO*> m_pSelected{nullptr};
    std::atomic<bool> m_bHeadersDirty{false};
    std::atomic<bool> m_bTimelineDirty{false};
    // A kept recording's command, raised by the thread that ended it and posted by the timer.
    std::atomic<bool> m_bRecordingKept{false};
    double m_pixelsPerBeat = kDefaultPixelsPerBeat;
    double m_scrollBeats = 0.0;
    int m_scrollRows = 0;   // first track row shown
    EDrag m_drag = kDragNone;
    CPoint m_dragFrom;
    bool m_bDragMoved = false;
    // Header buttons by owner and kind, so that a removed track leaves nothing dangling.
    ISeqIO* m_pHoverOwner = nullptr;
    int m_hoverKind = 0;
    ISeqIO* m_pPressedOwner = nullptr;
    int m_pressedKind = 0;
    bool m_bTrackingLeave = false;
    bool m_bWasPlaying = false;
    ULONGLONG m_lastPosition = 0;
    int m_paintCount = 0;
    std::thread::id m_paintThread;
};
