#pragma once
// CToolTip: the editor's tooltip, a borderless pop-up that shows its lines near the mouse once the
// mouse has rested over the owner's hot rectangle for the delay, and hides on a move, a press, the
// wheel or when its display time ends. The owner relays the messages it pre-translates.
// User-interface thread only.

#include <vector>

#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/Wnd.h"

// The notification code the owner receives before the tooltip shows.
constexpr UINT kToolTipShowNotify = 99003;

class CToolTip : public CWnd {
    DECLARE_DYNAMIC(CToolTip)

public:
    static constexpr UINT kDelay = 1000;
    static constexpr UINT kDisplayTime = 60000;
    static constexpr UINT_PTR kDelayTimer = 1;
    static constexpr UINT_PTR kDisplayTimer = 2;

    CToolTip() = default;
    ~CToolTip() override;

    using CWnd::Create;
    // False without an owner.
    bool Create(CWnd* pOwner);
    // The owner is remembered; the window comes with CreateIfParent or on first use.
    void Init(CWnd* pOwner) { m_pOwner = pOwner; }
    bool CreateIfParent() { return m_pOwner && Create(m_pOwner); }
    // Relays to the window, which is made first (hidden) when missing.
    void Relay(const MSG* pMsg);
    // The text over the rectangle (the owner's client pixels), shown once the mouse rests there.
    void ShowText(const CString& text, const CRect& rect);
    // Left and top rounded, the right and bottom edges from the rounded width and height.
    void ShowTextAtRectF(const CString& text, const Gdiplus::RectF& rect);
    // Empty pieces between line feeds are dropped.
    void SetText(const CString& text);
    void Activate();
    void RelayEvent(const MSG* pMsg);
    void Hide();

    bool IsActive() const { return m_active != 0; }
    bool IsShown() const { return m_hWnd && IsWindowVisible(); }
    UINT_PTR GetRunningTimer() const { return m_timer; }
    const std::vector<CString>& GetLines() const { return m_lines; }
    // Width and height of the window for the lines; 0 by 0 without a window.
    CSize Measure();

    // Client coordinates of the owner; the owner writes it before Activate.
    CRect m_hotRect{0, 0, 0, 0};

protected:
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnDestroy() override;

private:
    void TrackCursor();
    void StartTimer(UINT_PTR id, UINT elapse);
    void StopTimer();

    BYTE m_active = 0;
    UINT_PTR m_timer = 0;
    CPoint m_lastCursor{0, 0};
    CWnd* m_pOwner = nullptr;
    std::vector<CString> m_lines;
};
