#include "platform/win32/Window.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <optional>

#include "platform/Check.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/win32/Threads.h"
#include "platform/win32/Time.h"
#include "platform/win32/Window_p.h"

namespace wl {

// ---- rectangle lists ----
bool IsEmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT IntersectRects(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (IsEmptyRect(r))
        r = RECT{0, 0, 0, 0};
    return r;
}

RECT UnionRects(const RECT& a, const RECT& b)
{
    if (IsEmptyRect(a))
        return b;
    if (IsEmptyRect(b))
        return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

RectList IntersectList(const RectList& list, const RECT& r)
{
    RectList out;
    for (const RECT& a : list) {
        RECT i = IntersectRects(a, r);
        if (!IsEmptyRect(i))
            out.push_back(i);
    }
    return out;
}

RectList SubtractRect(const RectList& list, const RECT& r)
{
    RectList out;
    for (const RECT& a : list) {
        RECT i = IntersectRects(a, r);
        if (IsEmptyRect(i)) {
            out.push_back(a);
            continue;
        }
        if (a.top < i.top)
            out.push_back(RECT{a.left, a.top, a.right, i.top});
        if (i.bottom < a.bottom)
            out.push_back(RECT{a.left, i.bottom, a.right, a.bottom});
        if (a.left < i.left)
            out.push_back(RECT{a.left, i.top, i.left, i.bottom});
        if (i.right < a.right)
            out.push_back(RECT{i.right, i.top, a.right, i.bottom});
    }
    return out;
}

RectList SubtractList(const RectList& a, const RectList& b)
{
    RectList out = a;
    for (const RECT& r : b)
        out = SubtractRect(out, r);
    return out;
}

RectList UnionList(const RectList& a, const RectList& b)
{
    RectList out = a;
    for (const RECT& r : SubtractList(b, a))
        out.push_back(r);
    return out;
}

RECT BoundsOf(const RectList& list)
{
    RECT b{0, 0, 0, 0};
    for (const RECT& r : list)
        b = UnionRects(b, r);
    return b;
}

RectList OffsetList(const RectList& list, int dx, int dy)
{
    RectList out = list;
    for (RECT& r : out) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
    return out;
}

// ---- the table ----
SState& State()
{
    static SState* s_pState = new SState;   // outlives static destructors of callers
    return *s_pState;
}

std::unique_lock<std::recursive_mutex> Lock() { return std::unique_lock<std::recursive_mutex>(State().lock); }

namespace {
constexpr UINT kIndexBits = 20;
constexpr UINT_PTR kIndexMask = (1u << kIndexBits) - 1;
constexpr UINT_PTR kWindowTag = UINT_PTR(0x57) << 40;   // keeps window handles apart from small integers
}

HWND HandleOf(size_t index, UINT gen)
{
    return reinterpret_cast<HWND>(kWindowTag | (UINT_PTR(gen) << kIndexBits) | index);
}

SWindow* Find(HWND hWnd)
{
    const UINT_PTR v = reinterpret_cast<UINT_PTR>(hWnd);
    if ((v & (UINT_PTR(0xFF) << 40)) != kWindowTag)
        return nullptr;
    const size_t index = v & kIndexMask;
    const UINT gen = static_cast<UINT>((v >> kIndexBits) & 0xFFFFF);
    SState& s = State();
    if (index == 0 || index >= s.windows.size())
        return nullptr;
    SWindow& w = s.windows[index];
    if (!w.bUsed || (w.gen & 0xFFFFF) != gen)
        return nullptr;
    return &w;
}

SQueue& QueueOf(DWORD thread)
{
    auto& slot = State().queues[thread];
    if (!slot) {
        slot = std::make_unique<SQueue>();
        slot->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    }
    return *slot;
}

namespace {
SBackend g_backend;
DWORD g_backendThread = 0;
}

void SetBackend(const SBackend& backend, int cxScreen, int cyScreen)
{
    auto lk = Lock();
    g_backend = backend;
    g_backendThread = backend.pfnDrain ? GetCurrentThreadId() : 0;
    if (cxScreen > 0 && cyScreen > 0) {
        State().screenW = std::min(cxScreen, kMaxWindowSide);
        State().screenH = std::min(cyScreen, kMaxWindowSide);
    }
}

const SBackend& Backend() { return g_backend; }

void SetWorkArea(const RECT* prcWork)
{
    auto lk = Lock();
    State().bWorkArea = prcWork != nullptr;
    State().workArea = prcWork ? *prcWork : RECT{};
}

bool IsBackendThread() { return g_backendThread && g_backendThread == GetCurrentThreadId(); }

void Wake(SQueue& q)
{
    if (q.wakeFd >= 0) {
        const uint64_t one = 1;
        ssize_t n = write(q.wakeFd, &one, sizeof one);
        (void)n;
    }
    q.cv.notify_all();
}

RECT FrameInsets(DWORD style, DWORD exStyle)
{
    int b = 0;
    if (style & WS_THICKFRAME)
        b += 4;
    else if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_DLGFRAME))
        b += 3;
    else if (style & WS_BORDER)
        b += 1;
    if (exStyle & WS_EX_CLIENTEDGE)
        b += 2;
    if (exStyle & WS_EX_STATICEDGE)
        b += 1;
    int top = b;
    if ((style & WS_CAPTION) == WS_CAPTION)
        top += (exStyle & WS_EX_TOOLWINDOW) ? 17 : 23;
    return RECT{b, top, b, b};
}

RECT OuterFrameOf(const SWindow& w) { return w.bManagerFrame ? w.managerFrame : FrameInsets(w.style, w.exStyle); }

void SetManagerFrame(HWND hWnd, const RECT& frame)
{
    RECT want;
    {
        auto lk = Lock();
        SWindow* w = Find(hWnd);
        if (!w || w->hParent)
            return;
        const RECT was = OuterFrameOf(*w);
        if (w->bManagerFrame && memcmp(&was, &frame, sizeof frame) == 0)
            return;
        w->bManagerFrame = true;
        w->managerFrame = frame;
        want = RECT{w->rect.left + was.left - frame.left, w->rect.top + was.top - frame.top,
                    w->rect.right - was.right + frame.right, w->rect.bottom - was.bottom + frame.bottom};
    }
    SetWindowPos(hWnd, nullptr, want.left, want.top, want.right - want.left, want.bottom - want.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

RECT FrameInsets(const SWindow& w)
{
    RECT ins = OuterFrameOf(w);
    if (w.bMenuBar && !w.hParent)
        ins.top += GetSystemMetrics(SM_CYMENU);
    if (w.style & WS_VSCROLL)
        ins.right += GetSystemMetrics(SM_CXVSCROLL);
    if (w.style & WS_HSCROLL)
        ins.bottom += GetSystemMetrics(SM_CYHSCROLL);
    return ins;
}

SNonClient NonClientOf(const SWindow& w)
{
    SNonClient n;
    const RECT frame = OuterFrameOf(w);
    const RECT ins = FrameInsets(w);
    const int cx = w.rect.right - w.rect.left, cy = w.rect.bottom - w.rect.top;
    n.client = POINT{ins.left, ins.top};
    if (w.bMenuBar && !w.hParent)
        n.menuBar = RECT{frame.left, frame.top, cx - frame.right, ins.top};
    const int right = cx - frame.right, bottom = cy - frame.bottom;
    const int cxV = GetSystemMetrics(SM_CXVSCROLL), cyH = GetSystemMetrics(SM_CYHSCROLL);
    const bool bV = (w.style & WS_VSCROLL) != 0, bH = (w.style & WS_HSCROLL) != 0;
    if (bV)
        n.vScroll = RECT{right - cxV, ins.top, right, bottom - (bH ? cyH : 0)};
    if (bH)
        n.hScroll = RECT{ins.left, bottom - cyH, right - (bV ? cxV : 0), bottom};
    if (bV && bH)
        n.sizeBox = RECT{right - cxV, bottom - cyH, right, bottom};
    return n;
}

int HitOf(const SNonClient& n, POINT p)
{
    auto in = [&](const RECT& r) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; };
    return in(n.menuBar) ? HTMENU : in(n.vScroll) ? HTVSCROLL : in(n.hScroll) ? HTHSCROLL : HTNOWHERE;
}

bool NonClientOf(HWND hWnd, SNonClient& out)
{
    auto lk = Lock();
    SWindow* w = Find(hWnd);
    if (!w)
        return false;
    out = NonClientOf(*w);
    return true;
}

void SetMenuBarRoom(HWND hWnd, bool bMenuBar)
{
    {
        auto lk = Lock();
        SWindow* w = Find(hWnd);
        if (!w || w->hParent || w->bMenuBar == bMenuBar)
            return;
        w->bMenuBar = bMenuBar;
    }
    FrameChanged(hWnd);
}

void FrameChanged(HWND hWnd)
{
    if (!IsWindow(hWnd))
        return;
    SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    RECT rc;
    GetClientRect(hWnd, &rc);
    SendMessage(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
}

POINT ClientOriginOnScreen(const SWindow& w)
{
    RECT ins = FrameInsets(w);
    POINT p{w.rect.left + ins.left, w.rect.top + ins.top};
    if (w.hParent) {
        if (SWindow* pParent = Find(w.hParent)) {
            POINT o = ClientOriginOnScreen(*pParent);
            p.x += o.x;
            p.y += o.y;
        }
    }
    return p;
}

HWND RootOf(HWND hWnd)
{
    HWND h = hWnd;
    for (int i = 0; i < 1000; ++i) {
        SWindow* w = Find(h);
        if (!w || !w->hParent)
            return h;
        h = w->hParent;
    }
    return h;
}

POINT ClientOriginInRoot(HWND hWnd)
{
    SWindow* w = Find(hWnd);
    SWindow* r = Find(RootOf(hWnd));
    if (!w || !r)
        return POINT{0, 0};
    POINT a = ClientOriginOnScreen(*w);
    return POINT{a.x - r->rect.left, a.y - r->rect.top};
}

bool IsVisibleChain(HWND hWnd)
{
    for (HWND h = hWnd; h;) {
        SWindow* w = Find(h);
        if (!w)
            return false;
        if (!w->bForeign && !(w->style & WS_VISIBLE))
            return false;
        h = w->hParent;
    }
    return true;
}

namespace {
RECT WindowRectOnScreen(const SWindow& w)
{
    RECT r = w.rect;
    if (w.hParent) {
        if (SWindow* p = Find(w.hParent)) {
            POINT o = ClientOriginOnScreen(*p);
            r.left += o.x;
            r.right += o.x;
            r.top += o.y;
            r.bottom += o.y;
        }
    }
    return r;
}
}  // namespace

RectList VisibleClientArea(HWND hWnd, bool bWholeWindow)
{
    SWindow* w = Find(hWnd);
    if (!w || !IsVisibleChain(hWnd))
        return {};
    // Work in screen coordinates, then shift to the window's client (or window) coordinates.
    POINT co = ClientOriginOnScreen(*w);
    RECT wr = WindowRectOnScreen(*w);
    const RECT wins = FrameInsets(*w);
    RECT own = bWholeWindow ? wr : RECT{co.x, co.y, co.x + (w->rect.right - w->rect.left) - wins.left - wins.right,
                                        co.y + (w->rect.bottom - w->rect.top) - wins.top - wins.bottom};
    RectList area{own};
    if (w->style & WS_CLIPCHILDREN) {
        for (HWND c : w->children) {
            SWindow* cw = Find(c);
            if (cw && (cw->style & WS_VISIBLE))
                area = SubtractRect(area, WindowRectOnScreen(*cw));
        }
    }
    // Parents' client areas clip; clip-siblings removes the siblings above.
    HWND h = hWnd;
    while (SWindow* cur = Find(h)) {
        if (!cur->hParent)
            break;
        SWindow* p = Find(cur->hParent);
        if (!p)
            break;
        if (cur->style & WS_CLIPSIBLINGS) {
            for (HWND sib : p->children) {
                if (sib == h)
                    break;
                SWindow* sw = Find(sib);
                if (sw && (sw->style & WS_VISIBLE))
                    area = SubtractRect(area, WindowRectOnScreen(*sw));
            }
        }
        POINT po = ClientOriginOnScreen(*p);
        RECT ins = FrameInsets(*p);
        RECT pc{po.x, po.y, po.x + (p->rect.right - p->rect.left) - ins.left - ins.right,
                po.y + (p->rect.bottom - p->rect.top) - ins.top - ins.bottom};
        area = IntersectList(area, pc);
        h = cur->hParent;
    }
    const POINT base = bWholeWindow ? POINT{wr.left, wr.top} : co;
    return OffsetList(area, -base.x, -base.y);
}

bool IsShownByBackend(const SWindow& w)
{
    if (w.bForeign)
        return false;
    if (!w.hParent)
        return true;
    SWindow* p = Find(w.hParent);
    return p && p->bForeign;
}

bool IsOwnerThread(const SWindow& w) { return w.thread == GetCurrentThreadId(); }

bool CheckOwnerThread(HWND hWnd, const char* pszCheck)
{
    bool bOk;
    {
        auto lk = Lock();
        SWindow* w = Find(hWnd);
        bOk = !w || IsOwnerThread(*w);
    }
    return QN_CHECK(bOk, pszCheck);
}

void LogMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    SState& s = State();
    auto it = s.logs.find(hWnd);
    if (it != s.logs.end() && it->second.size() < 100000)
        it->second.push_back(SLogEntry{msg, wParam, lParam});
}

}  // namespace wl

using namespace wl;

namespace {

std::string LowerName(LPCSTR psz)
{
    std::string s = psz ? psz : "";
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string ClassKey(LPCSTR psz)
{
    if (!psz)
        return {};
    if (IS_INTRESOURCE(psz))
        return "#" + std::to_string(reinterpret_cast<ULONG_PTR>(psz));
    return LowerName(psz);
}

LRESULT CallProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc = nullptr;
    {
        auto lk = Lock();
        SWindow* w = Find(hWnd);
        if (!w)
            return 0;
        LogMessage(hWnd, msg, wParam, lParam);
        if (w->bForeign) {
            // An outside window: its own program handles its messages; keys are handed on to it.
            if ((msg == WM_KEYDOWN || msg == WM_KEYUP) && Backend().pfnForeignKey && IsBackendThread())
                Backend().pfnForeignKey(hWnd, msg, wParam, lParam);
            return 0;
        }
        proc = w->proc;
    }
    return proc ? proc(hWnd, msg, wParam, lParam) : DefWindowProc(hWnd, msg, wParam, lParam);
}

thread_local int t_inSend = 0;

void ProcessSent(SQueue& q, std::unique_lock<std::recursive_mutex>& lk)
{
    while (!q.sent.empty()) {
        std::shared_ptr<SSent> p = q.sent.front();
        q.sent.pop_front();
        if (p->bAbandoned)
            continue;
        lk.unlock();
        ++t_inSend;
        LRESULT r = CallProc(p->msg.hwnd, p->msg.message, p->msg.wParam, p->msg.lParam);
        --t_inSend;
        lk.lock();
        p->result = r;
        p->bDone = true;
        q.cv.notify_all();
    }
}

bool InRange(UINT msg, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (msg >= lo && msg <= hi); }

bool Matches(const MSG& m, HWND hFilter, UINT lo, UINT hi)
{
    if (hFilter && m.hwnd != hFilter && !(m.hwnd && IsChild(hFilter, m.hwnd)))
        return false;
    return InRange(m.message, lo, hi);
}

// The first window of the thread that waits for WM_PAINT, parents before children.
HWND FindPaintWindow(HWND hWnd, DWORD thread, HWND hFilter)
{
    SWindow* w = Find(hWnd);
    if (!w)
        return nullptr;
    if (w->bUpdate && w->thread == thread && !w->bForeign &&
        (!hFilter || hWnd == hFilter || IsChild(hFilter, hWnd)))
        return hWnd;
    for (HWND c : w->children)
        if (HWND h = FindPaintWindow(c, thread, hFilter))
            return h;
    return nullptr;
}

HWND FindAnyPaintWindow(DWORD thread, HWND hFilter)
{
    SState& s = State();
    for (size_t i = 1; i < s.windows.size(); ++i) {
        SWindow& w = s.windows[i];
        if (w.bUsed && !w.hParent)
            if (HWND h = FindPaintWindow(HandleOf(i, w.gen), thread, hFilter))
                return h;
    }
    return nullptr;
}

ULONGLONG NowMs() { return GetTickCount64(); }

void RunLoopPumps()
{
    std::vector<LOOPPUMPPROC> pumps;
    {
        auto lk = Lock();
        pumps = State().pumps;
    }
    for (LOOPPUMPPROC p : pumps)
        p(NowMs());
}

// Takes the next message in Win32's order; false when nothing is there.
bool TakeMessage(MSG& out, HWND hFilter, UINT lo, UINT hi, UINT flags)
{
    const bool bRemove = (flags & PM_REMOVE) != 0;
    const DWORD thread = GetCurrentThreadId();
    for (int guard = 0; guard < 100000; ++guard) {
        if (Backend().pfnDrain && IsBackendThread())
            Backend().pfnDrain();
        auto lk = Lock();
        SQueue& q = QueueOf(thread);
        ProcessSent(q, lk);
        bool bFound = false;
        for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
            if (Matches(*it, hFilter, lo, hi)) {
                out = *it;
                if (bRemove)
                    q.posted.erase(it);
                bFound = true;
                break;
            }
        }
        if (bFound) {
            lk.unlock();
            CallGetMessageHooks(out, flags & PM_REMOVE);
            return true;
        }
        if (q.bQuit) {
            out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, GetTickCount(), State().cursor};
            if (bRemove)
                q.bQuit = false;
            return true;
        }
        for (auto it = q.input.begin(); it != q.input.end(); ++it) {
            if (Matches(*it, hFilter, lo, hi)) {
                out = *it;
                if (bRemove)
                    q.input.erase(it);
                bFound = true;
                break;
            }
        }
        if (bFound) {
            lk.unlock();
            if (bRemove && !PrepareInputMessage(out))
                continue;   // swallowed by a hook
            CallGetMessageHooks(out, flags & PM_REMOVE);
            return true;
        }
        if (InRange(WM_PAINT, lo, hi)) {
            if (HWND h = FindAnyPaintWindow(thread, hFilter)) {
                out = MSG{h, WM_PAINT, 0, 0, GetTickCount(), State().cursor};
                lk.unlock();
                CallGetMessageHooks(out, flags & PM_REMOVE);
                return true;
            }
        }
        lk.unlock();
        RunLoopPumps();
        lk.lock();
        if (InRange(WM_TIMER, lo, hi)) {
            const ULONGLONG now = NowMs();
            SState& s = State();
            for (STimer& t : s.timers)
                if (t.thread == thread && !t.bPending && now >= t.due) {
                    t.bPending = true;
                    t.due = now + t.period;
                }
            for (STimer& t : s.timers) {
                if (t.thread != thread || !t.bPending)
                    continue;
                if (hFilter && t.hWnd != hFilter && !(t.hWnd && IsChild(hFilter, t.hWnd)))
                    continue;
                out = MSG{t.hWnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), GetTickCount(), s.cursor};
                if (bRemove)
                    t.bPending = false;
                lk.unlock();
                CallGetMessageHooks(out, flags & PM_REMOVE);
                return true;
            }
        }
        return false;
    }
    return false;
}

// Milliseconds until the next timer of the thread, or -1.
int NextTimerTimeout(DWORD thread)
{
    auto lk = Lock();
    const ULONGLONG now = NowMs();
    long long best = -1;
    for (const STimer& t : State().timers) {
        if (t.thread != thread)
            continue;
        long long d = t.due > now ? static_cast<long long>(t.due - now) : 0;
        if (best < 0 || d < best)
            best = d;
    }
    return best < 0 ? -1 : static_cast<int>(std::min<long long>(best, 1 << 30));
}

void WaitForWork(int timeoutMs)
{
    int fd;
    {
        auto lk = Lock();
        fd = QueueOf(GetCurrentThreadId()).wakeFd;
    }
    pollfd pfd[2] = {{fd, POLLIN, 0}, {-1, POLLIN, 0}};
    if (Backend().pfnFd && IsBackendThread())
        pfd[1].fd = Backend().pfnFd();
    if (poll(pfd, pfd[1].fd >= 0 ? 2 : 1, timeoutMs) > 0 && (pfd[0].revents & POLLIN)) {
        uint64_t v;
        ssize_t n = read(fd, &v, sizeof v);
        (void)n;
    }
}

void FreeWindow(HWND hWnd)
{
    SState& s = State();
    SWindow* w = Find(hWnd);
    if (!w)
        return;
    if (w->hParent) {
        if (SWindow* p = Find(w->hParent)) {
            auto& c = p->children;
            c.erase(std::remove(c.begin(), c.end(), hWnd), c.end());
        }
    }
    s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [&](const STimer& t) { return t.hWnd == hWnd; }),
                   s.timers.end());
    for (auto& [thread, q] : s.queues) {
        auto drop = [&](std::deque<MSG>& d) {
            d.erase(std::remove_if(d.begin(), d.end(), [&](const MSG& m) { return m.hwnd == hWnd; }), d.end());
        };
        drop(q->posted);
        drop(q->input);
    }
    ForgetWindowInput(hWnd);
    s.logs.erase(hWnd);
    if (IsShownByBackend(*w) && Backend().pfnDestroy)
        Backend().pfnDestroy(hWnd);
    const UINT gen = w->gen + 1;
    *w = SWindow{};
    w->gen = gen;
}

void ResizeImage(SWindow& w)
{
    const int cx = std::max<int>(1, w.rect.right - w.rect.left);
    const int cy = std::max<int>(1, w.rect.bottom - w.rect.top);
    if (w.pImage && static_cast<int>(w.pImage->GetWidth()) == cx && static_cast<int>(w.pImage->GetHeight()) == cy)
        return;
    w.pImage = std::make_unique<Gdiplus::Bitmap>(cx, cy, PixelFormat32bppARGB);
    DWORD* p = reinterpret_cast<DWORD*>(w.pImage->GetPixelData());
    std::fill(p, p + static_cast<size_t>(cx) * cy, 0xFFFFFFFFu);
    w.pImage->MarkPixelsChanged();
}

int ClampSide(int v) { return std::clamp(v, 0, kMaxWindowSide); }

// Adds client rectangles to a window's invalid part.
void AddUpdate(SWindow& w, const RectList& area, bool bErase)
{
    if (area.empty())
        return;
    w.updateArea = w.bUpdate ? UnionList(w.updateArea, area) : area;
    w.update = BoundsOf(w.updateArea);
    w.bUpdate = true;
    w.bErase = w.bErase || bErase;
}

void InvalidateTreeArea(HWND hWnd, const RectList* pArea, bool bErase, bool bChildren)
{
    SWindow* w = Find(hWnd);
    if (!w)
        return;
    RECT client;
    GetClientRect(hWnd, &client);
    const RectList area = pArea ? IntersectList(*pArea, client) : RectList{client};
    AddUpdate(*w, IsEmptyRect(client) ? RectList{} : area, bErase);
    const bool bDeeper = bChildren || !(w->style & WS_CLIPCHILDREN);
    if (!bDeeper)
        return;
    std::vector<HWND> children = w->children;
    for (HWND c : children) {
        SWindow* cw = Find(c);
        if (!cw || !(cw->style & WS_VISIBLE))
            continue;
        const RectList part = IntersectList(area, cw->rect);   // parent client coordinates
        if (part.empty())
            continue;
        POINT o = ClientOriginOnScreen(*cw);
        POINT po = ClientOriginOnScreen(*w);
        const RectList local = OffsetList(part, po.x - o.x, po.y - o.y);
        InvalidateTreeArea(c, &local, bErase, bChildren);
    }
}

void InvalidateTree(HWND hWnd, const RECT* pClientRect, bool bErase, bool bChildren)
{
    if (!pClientRect) {
        InvalidateTreeArea(hWnd, nullptr, bErase, bChildren);
        return;
    }
    const RectList area{*pClientRect};
    InvalidateTreeArea(hWnd, &area, bErase, bChildren);
}

}  // namespace

// Wakes the thread that owns a window when an invalidation comes from elsewhere.
static void WakeOwner(HWND hWnd)
{
    SWindow* w = Find(hWnd);
    if (w)
        Wake(QueueOf(w->thread));
}

// ---- classes ----
LPCSTR RegisterDefaultWindowClass(LPCSTR lpszClassName, UINT style)
{
    WNDCLASSEX wc{};
    if (!GetClassInfoEx(nullptr, lpszClassName, &wc)) {
        wc.cbSize = sizeof wc;
        wc.style = style;
        wc.lpfnWndProc = DefWindowProc;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = lpszClassName;
        RegisterClassEx(&wc);
    }
    return lpszClassName;
}

ATOM RegisterClassEx(const WNDCLASSEX* pClass)
{
    if (!pClass || !pClass->lpszClassName)
        return 0;
    auto lk = Lock();
    SState& s = State();
    const std::string key = ClassKey(pClass->lpszClassName);
    if (s.classes.count(key))
        return 0;
    auto c = std::make_shared<SClass>();
    c->name = IS_INTRESOURCE(pClass->lpszClassName) ? key : std::string(pClass->lpszClassName);
    c->style = pClass->style;
    c->proc = pClass->lpfnWndProc;
    c->hCursor = pClass->hCursor;
    c->hbrBackground = pClass->hbrBackground;
    c->hIcon = pClass->hIcon;
    c->cbWndExtra = std::clamp(pClass->cbWndExtra, 0, 4096);
    s.classes[key] = c;
    return static_cast<ATOM>(0xC000 + s.classes.size());
}

ATOM RegisterClass(const WNDCLASS* pClass)
{
    if (!pClass)
        return 0;
    WNDCLASSEX ex{sizeof(WNDCLASSEX), pClass->style, pClass->lpfnWndProc, pClass->cbClsExtra, pClass->cbWndExtra,
                  pClass->hInstance, pClass->hIcon, pClass->hCursor, pClass->hbrBackground, pClass->lpszMenuName,
                  pClass->lpszClassName, nullptr};
    return RegisterClassEx(&ex);
}

BOOL UnregisterClass(LPCSTR lpszClassName, HINSTANCE)
{
    auto lk = Lock();
    SState& s = State();
    auto it = s.classes.find(ClassKey(lpszClassName));
    if (it == s.classes.end())
        return FALSE;
    for (const SWindow& w : s.windows)
        if (w.bUsed && w.pClass == it->second)
            return FALSE;   // still in use
    s.classes.erase(it);
    return TRUE;
}

BOOL GetClassInfoEx(HINSTANCE hInstance, LPCSTR lpszClassName, WNDCLASSEX* pClass)
{
    auto lk = Lock();
    auto it = State().classes.find(ClassKey(lpszClassName));
    if (it == State().classes.end() || !pClass)
        return FALSE;
    const SClass& c = *it->second;
    *pClass = WNDCLASSEX{sizeof(WNDCLASSEX), c.style, c.proc, 0, c.cbWndExtra, hInstance, c.hIcon, c.hCursor,
                         c.hbrBackground, nullptr, lpszClassName, nullptr};
    return TRUE;
}

// ---- windows ----
HWND GetDesktopWindow()
{
    auto lk = Lock();
    SState& s = State();
    if (!Find(s.hDesktop)) {
        if (s.windows.empty())
            s.windows.resize(1);
        s.windows.emplace_back();
        SWindow& w = s.windows.back();
        w.bUsed = true;
        w.gen = 1;
        w.bForeign = true;   // nobody paints or handles it
        w.style = WS_VISIBLE;
        w.rect = RECT{0, 0, s.screenW, s.screenH};
        s.hDesktop = HandleOf(s.windows.size() - 1, 1);
    }
    return s.hDesktop;
}

HWND CreateWindowEx(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam)
{
    HWND hWnd;
    {
        auto lk = Lock();
        SState& s = State();
        auto it = s.classes.find(ClassKey(lpClassName));
        if (it == s.classes.end())
            return nullptr;
        if (hWndParent == HWND_MESSAGE)
            hWndParent = nullptr;
        // A child of the desktop is a top-level window that keeps its style until it gets a parent.
        const bool bDesktopChild = hWndParent && hWndParent == s.hDesktop && (dwStyle & WS_CHILD);
        if (hWndParent && hWndParent == s.hDesktop)
            hWndParent = nullptr;
        if (hWndParent && !Find(hWndParent))
            return nullptr;
        if ((dwStyle & WS_CHILD) && !hWndParent && !bDesktopChild)
            return nullptr;
        HWND hOwner = nullptr;
        if (!(dwStyle & WS_CHILD)) {
            hOwner = hWndParent ? RootOf(hWndParent) : nullptr;
            hWndParent = nullptr;
        }
        if (!(dwStyle & (WS_CHILD | WS_POPUP)))
            dwStyle |= WS_CAPTION;   // overlapped windows always have a caption
        if (x == CW_USEDEFAULT) {
            x = s.screenW / 8;
            y = s.screenH / 8;
        }
        if (nWidth == CW_USEDEFAULT) {
            nWidth = s.screenW * 3 / 4;
            nHeight = s.screenH * 3 / 4;
        }
        nWidth = ClampSide(nWidth);
        nHeight = ClampSide(nHeight);
        if (s.windows.empty())
            s.windows.resize(1);
        size_t index = 0;
        for (size_t i = 1; i < s.windows.size(); ++i)
            if (!s.windows[i].bUsed) {
                index = i;
                break;
            }
        if (index == 0) {
            if (s.windows.size() > kIndexMask)
                return nullptr;
            s.windows.emplace_back();
            index = s.windows.size() - 1;
        }
        SWindow& w = s.windows[index];
        w.bUsed = true;
        w.gen = (w.gen + 1) & 0xFFFFF;
        if (w.gen == 0)
            w.gen = 1;
        w.pClass = it->second;
        w.proc = it->second->proc;
        w.style = dwStyle & ~WS_VISIBLE;
        w.exStyle = dwExStyle;
        w.hParent = hWndParent;
        w.hOwner = hOwner;
        w.rect = RECT{x, y, x + nWidth, y + nHeight};
        w.text = lpWindowName ? lpWindowName : "";
        w.id = (dwStyle & WS_CHILD) ? reinterpret_cast<LONG_PTR>(hMenu) : 0;
        w.thread = GetCurrentThreadId();
        w.extra.assign(static_cast<size_t>(it->second->cbWndExtra), 0);
        hWnd = HandleOf(index, w.gen);
        if (hWndParent)
            Find(hWndParent)->children.insert(Find(hWndParent)->children.begin(), hWnd);
        else
            ResizeImage(w);
    }
    CREATESTRUCT cs{lpParam, hInstance, hMenu, hWndParent, nHeight, nWidth, y, x, static_cast<LONG>(dwStyle),
                    lpWindowName, lpClassName, dwExStyle};
    CBT_CREATEWND cbt{&cs, HWND_TOP};
    if (CallHook(WH_CBT, HCBT_CREATEWND, reinterpret_cast<WPARAM>(hWnd), reinterpret_cast<LPARAM>(&cbt))) {
        auto lk = Lock();
        FreeWindow(hWnd);   // refused before its first message
        return nullptr;
    }
    if (!SendMessage(hWnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
        SendMessage(hWnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hWnd);
        return nullptr;
    }
    if (!IsWindow(hWnd))
        return nullptr;
    RECT rc;
    GetClientRect(hWnd, &rc);
    SendMessage(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
    SendMessage(hWnd, WM_MOVE, 0, MAKELPARAM(x, y));
    if (dwStyle & WS_VISIBLE)
        ShowWindow(hWnd, SW_SHOW);
    return hWnd;
}

static void DestroyTree(HWND hWnd)
{
    SendMessage(hWnd, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    {
        auto lk = Lock();
        if (SWindow* w = Find(hWnd))
            children = w->children;
    }
    for (HWND c : children)
        DestroyTree(c);
    SendMessage(hWnd, WM_NCDESTROY, 0, 0);
    auto lk = Lock();
    FreeWindow(hWnd);
}

BOOL DestroyWindow(HWND hWnd)
{
    std::vector<HWND> owned;
    HWND hParent = nullptr;
    RECT rcOld{};
    {
        auto lk = Lock();
        SWindow* w = Find(hWnd);
        if (!w || w->bDestroying || hWnd == State().hDesktop)
            return FALSE;
        if (!QN_CHECK(IsOwnerThread(*w), "CWnd::DestroyWindow>on the window's thread"))
            return FALSE;
        w->bDestroying = true;
        hParent = w->hParent;
        rcOld = w->rect;
        SState& s = State();
        for (size_t i = 1; i < s.windows.size(); ++i)
            if (s.windows[i].bUsed && s.windows[i].hOwner == hWnd)
                owned.push_back(HandleOf(i, s.windows[i].gen));
    }
    for (HWND h : owned)
        DestroyWindow(h);
    HWND hFocus = GetFocus();
    if (hFocus && (hFocus == hWnd || IsChild(hWnd, hFocus))) {
        auto lk = Lock();
        State().hFocus = nullptr;
    }
    HWND hCapture = GetCapture();
    if (hCapture && (hCapture == hWnd || IsChild(hWnd, hCapture)))
        ReleaseCapture();
    bool bWasVisible = false;
    {
        auto lk = Lock();
        if (SWindow* w = Find(hWnd))
            bWasVisible = (w->style & WS_VISIBLE) != 0;
        if (State().hActive == hWnd)
            State().hActive = nullptr;
    }
    if (bWasVisible)
        ShowWindow(hWnd, SW_HIDE);
    DestroyTree(hWnd);
    if (hParent && IsWindow(hParent)) {
        auto lk = Lock();
        InvalidateTree(hParent, &rcOld, true, false);
    }
    return TRUE;
}

LRESULT CallWindowProc(WNDPROC lpPrevWndFunc, HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return lpPrevWndFunc ? lpPrevWndFunc(hWnd, uMsg, wParam, lParam) : DefWindowProc(hWnd, uMsg, wParam, lParam);
}

BOOL IsWindow(HWND hWnd)
{
    auto lk = Lock();
    return Find(hWnd) != nullptr;
}

BOOL IsWindowVisible(HWND hWnd)
{
    auto lk = Lock();
    return IsVisibleChain(hWnd) ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hWnd)
{
    auto lk = Lock();
    SWindow* w = Find(hWnd);
    return w && !(w->style & WS_DISABLED);
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable)
{
    bool bWasDisabled;
    {
        auto lk = Lock();
        SWindow* w = Find(hWnd);
        if (!w || !QN_CHECK(IsOwnerThread(*w), "CWnd::EnableWindow>on the window's thread"))
            return FALSE;
        bWasDisabled = (w->style & WS_DISABLED) != 0;
        if (bWasDisabled == !bEnable)
            return bWasDisabled;
        if (bEnable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
    }
    if (!bEnable) {
        HWND f = GetFocus();
        if (f && (f == hWnd || IsChild(hWnd, f)))
            SetFocus(nullptr);
        HWND c = GetCapture();
        if (c && (c == hWnd || IsChild(hWnd, c)))
            ReleaseCapture();
    }
    SendMessage(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
    return bWasDisabled;
}

BOOL IsChild(HWND hWndParent, HWND hWnd)
{
    auto lk = Lock();
    SWindow* w = Find(hWnd);
    for (int i = 0; w && w->hParent && i < 1000; ++i) {
        if (w->hParent == hWndParent)
            return TRUE;
        w = Find(w->hParent);
    }
    return FALSE;
}

static void InvalidateParentArea(HWND hWnd)
{
    SWindow* w = Find(hWnd);
    if (w && w->hParent)
        InvalidateTree(w->hParent, &w->rect, true, false);
}

BOOL ShowWindow(HWND hWnd, int nCmdShow)
{
    bool bWas;
    const bool bShow = nCmdShow != SW_HIDE;
    {
        auto lk = Lock();
        SWindow* w = Find(hWnd);
        if (!w || !QN_CHECK(IsOwnerThread(*w), "CWnd::ShowWindow>on the window's thread"))
            return FALSE;
        bWas = (w->style & WS_VISIBLE) != 0;
        if (bWas == bShow)
            return bWas;
    }
    SendMessage(hWnd, WM_SHOWWINDOW, bShow ? TRUE : FALSE, 0);
    {
        auto lk = Lock();
        SWindow* w = Find(hWnd);
        if (!w)
            return bWas;
        if (bShow) {
            w->style |= WS_VISIBLE;
            InvalidateTree(hWnd, nullptr, true, true);
        } else {
            w->style &= ~WS_VISIBLE;
            InvalidateParentArea(hWnd);
        }
        if (IsShownByBackend(*w) && Backend().pfnShow)
            Backend().pfnShow(hWnd, bShow);
    }
    if (bShow && nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOWNOACTIVATE && nCmdShow != SW_SHOWMINNOACTIVE) {
        auto lk = Lock();
        SWindow* w = Find(hWnd);
        const bool bTop = w && !w->hParent && !(w->exStyle & WS_EX_NOACTIVATE) &&
                          !((w->style & WS_POPUP) && (w->style & WS_CAPTION) != WS_CAPTION);
        lk.unlock();
        if (bTop)
            SetActiveWindow(hWnd);
    }
    if (!bShow) {
        HWND f = GetFocus();
        if (f && (f == hWnd || IsChild(hWnd, f)))
            SetFocus(nullptr);
        if (GetActiveWindow() == hWnd) {
            auto lk = Lock();
            State().hActive = nullptr;
        }
    }
    return bWas;
}

BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT uFlags)
{
    WINDOWPOS wp{};
    RECT oldRect;
    {
        auto lk = Lock();
        SWindow* w = Find(hWnd);
        if (!w || !QN_CHECK(IsOwnerThread(*w), "CWnd::SetWindowPos>on the window's thread"))
            return FALSE;
        oldRect = w->rect;
        wp = WINDOWPOS{hWnd, hWndInsertAfter, (uFlags & SWP_NOMOVE) ? w->rect.left : x,
                       (uFlags & SWP_NOMOVE) ? w->rect.top : y,
                       (uFlags & SWP_NOSIZE) ? w->rect.right - w->rect.left : ClampSide(cx),
                       (uFlags & SWP_NOSIZE) ? w->rect.bottom - w->rect.top : ClampSide(cy), uFlags};
    }
    if (!(uFlags & SWP_NOSENDCHANGING))
        SendMessage(hWnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    {
        auto lk = Lock();
        SWindow* w = Find(hWnd);
        if (!w)
            return FALSE;
        wp.cx = ClampSide(wp.cx);
        wp.cy = ClampSide(wp.cy);
        w->rect = RECT{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
        if (!(uFlags & SWP_NOZORDER)) {
            if (hWndInsertAfter == HWND_TOPMOST)
                w->exStyle |= WS_EX_TOPMOST;
            else if (hWndInsertAfter == HWND_NOTOPMOST)
                w->exStyle &= ~WS_EX_TOPMOST;
            if (SWindow* p = Find(w->hParent)) {
                auto& c = p->children;
                c.erase(std::remove(c.begin(), c.end(), hWnd), c.end());
                if (hWndInsertAfter == HWND_BOTTOM)
                    c.push_back(hWnd);
                else if (Find(hWndInsertAfter)) {
                    auto it = std::find(c.begin(), c.end(), hWndInsertAfter);
                    c.insert(it == c.end() ? c.end() : it + 1, hWnd);
                } else
                    c.insert(c.begin(), hWnd);
            }
        }
        if (!w->hParent)
            ResizeImage(*w);
        if (IsShownByBackend(*w) && Backend().pfnGeometry && memcmp(&oldRect, &w->rect, sizeof(RECT)) != 0)
            Backend().pfnGeometry(hWnd);
        const bool bChanged = memcmp(&oldRect, &w->rect, sizeof(RECT)) != 0;
        if (!(uFlags & SWP_NOREDRAW) && (bChanged || (uFlags & SWP_FRAMECHANGED))) {
            if (w->hParent)
                InvalidateTree(w->hParent, &oldRect, true, false);
            InvalidateTree(hWnd, nullptr, true, true);
        }
    }
    SendMessage(hWnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    if (uFlags & SWP_SHOWWINDOW)
        ShowWindow(hWnd, (uFlags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (uFlags & SWP_HIDEWINDOW)
        ShowWindow(hWnd, SW_HIDE);
    return TRUE;
}

BOOL MoveWindow(HWND hWnd, int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    return SetWindowPos(hWnd, nullptr, x, y, nWidth, nHeight,
                        SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect)
{
    auto lk = Lock();
    SWindow* w = Find(hWnd);
    if (!w || !lpRect)
        return FALSE;
    *lpRect = WindowRectOnScreen(*w);
    return TRUE;
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect)
{
    auto lk = Lock();
    SWindow* w = Find(hWnd);
    if (!w || !lpRect)
        return FALSE;
    RECT ins = FrameInsets(*w);
    *lpRect = RECT{0, 0, std::max<LONG>(0, w->rect.right - w->rect.left - ins.left - ins.right),
                   std::max<LONG>(0, w->rect.bottom - w->rect.top - ins.top - ins.bottom)};
    return TRUE;
}

BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint)
{
    auto lk = Lock();
    SWindow* w = Find(hWnd);
    if (!w || !lpPoint)
        return FALSE;
    POINT o = ClientOriginOnScreen(*w);
    lpPoint->x += o.x;
    lpPoint->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint)
{
    auto lk = Lock();
    SWindow* w = Find(hWnd);
    if (!w || !lpPoint)
        return FALSE;
    POINT o = ClientOriginOnScreen(*w);
    lpPoint->x -= o.x;
    lpPoint->y -= o.y;
    return TRUE;
}

int MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints)
{
    auto lk = Lock();
    POINT from{0, 0}, to{0, 0};
    if (hWndFrom && hWndFrom != State().hDesktop) {
        SWindow* w = Find(hWndFrom);
        if (!w)
            return 0;
        from = ClientOriginOnScreen(*w);
    }
    if (hWndTo && hWndTo != State().hDesktop) {
        SWindow* w = Find(hWndTo);
        if (!w)
            return 0;
        to = ClientOriginOnScreen(*w);
    }
    const int dx = from.x - to.x, dy = from.y - to.y;
    for (UINT i = 0; lpPoints && i < cPoints; ++i) {
        lpPoints[i].x += dx;
        lpPoints[i].y += dy;
    }
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

BOOL AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle)
{
    if (!lpRect)
        return FALSE;
    if (!(dwStyle & (WS_CHILD | WS_POPUP)))
        dwStyle |= WS_CAPTION;
    RECT ins = FrameInsets(dwStyle, dwExStyle);
    lpRect->left -= ins.left;
    lpRect->top -= ins.top + (bMenu ? GetSystemMetrics(SM_CYMENU) : 0);
    lpRect->right += ins.right;
    lpRect->bottom += ins.bottom;
    return TRUE;
}

HWND SetParent(HWND hWndChild, HWND hWndNewParent)
{
    HWND hOld;
    {
        auto lk = Lock();
        SState& s = State();
        SWindow* w = Find(hWndChild);
        if (!w || !QN_CHECK(IsOwnerThread(*w), "CWnd::SetParent>on the window's thread"))
            return nullptr;
        if (hWndNewParent == s.hDesktop)
            hWndNewParent = nullptr;
        if (hWndNewParent && (!Find(hWndNewParent) || hWndNewParent == hWndChild || IsChild(hWndChild, hWndNewParent)))
            return nullptr;
        hOld = w->hParent ? w->hParent : GetDesktopWindow();
        w = Find(hWndChild);
        InvalidateParentArea(hWndChild);
        if (SWindow* p = Find(w->hParent)) {
            auto& c = p->children;
            c.erase(std::remove(c.begin(), c.end(), hWndChild), c.end());
        }
        // The window keeps its screen place only as a top-level window; as a child it keeps its
        // offsets (Win32 keeps the rectangle's numbers either way).
        w->hParent = hWndNewParent;
        if (hWndNewParent) {
            w->style = (w->style & ~WS_POPUP) | WS_CHILD;
            Find(hWndNewParent)->children.insert(Find(hWndNewParent)->children.begin(), hWndChild);
            w->pImage.reset();
        } else {
            w->style &= ~WS_CHILD;
            ResizeImage(*w);
        }
        InvalidateTree(hWndChild, nullptr, true, true);
        if (Backend().pfnReparent)
            Backend().pfnReparent(hWndChild);
    }
    return hOld;
}

HWND GetParent(HWND hWnd)
{
    auto lk = Lock();
    SWindow* w = Find(hWnd);
    if (!w)
        return nullptr;
    if (w->style & WS_CHILD)
        return w->hParent;
    return w->hOwner;
}

HWND GetAncestor(HWND hWnd, UINT gaFlags)
{
    auto lk = Lock();
    SWindow* w = Find(hWnd);
    if (!w)
        return nullptr;
    switch (gaFlags) {
    case GA_PARENT:
        return w->hParent ? w->hParent : GetDesktopWindow();
    case GA_ROOT:
        return RootOf(hWnd);
    case GA_ROOTOWNER: {
        HWND h = RootOf(hWnd);
        for (int i = 0; i < 1000; ++i) {
            SWindow* r = Find(h);
            if (!r || !r->hOwner)
                break;
            h = RootOf(r->hOwner);
        }
        return h;
    }
    }
    return nullptr;
}

HWND GetWindow(HWND hWnd, UINT uCmd)
{
    auto lk = Lock();
    SWindow* w = Find(hWnd);
    if (!w)
        return nullptr;
    if (uCmd == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front();
    if (uCmd == GW_OWNER)
        return w->hOwner;
    std::vector<HWND> siblings;
    if (SWindow* p = Find(w->hParent))
        siblings = p->children;
    else {
        SState& s = State();
        for (size_t i = 1; i < s.windows.size(); ++i)
            if (s.windows[i].bUsed && !s.windows[i].hParent && HandleOf(i, s.windows[i].gen) != s.hDesktop)
                siblings.push_back(HandleOf(i, s.windows[i].gen));
    }
    auto it = std::find(siblings.begin(), siblings.end(), hWnd);
    switch (uCmd) {
    case GW_HWNDFIRST:
        return siblings.empty() ? nullptr : siblings.front();
    case GW_HWNDLAST:
        return siblings.empty() ? nullptr : siblings.back();
    case GW_HWNDNEXT:
        return (it == siblings.end() || it + 1 == siblings.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV:
        return (it == siblings.end() || it == siblings.begin()) ? nullptr : *(it - 1);
    }
    return nullptr;
}

HWND GetTopWindow(HWND hWnd) { return hWnd ? GetWindow(hWnd, GW_CHILD) : nullptr; }

static HWND DeepestChildAt(HWND hWnd, POINT screenPt, UINT flags)
{
    SWindow* w = Find(hWnd);
    if (!w)
        return nullptr;
    POINT o = ClientOriginOnScreen(*w);
    POINT p{screenPt.x - o.x, screenPt.y - o.y};
    for (HWND c : w->children) {
        SWindow* cw = Find(c);
        if (!cw)
            continue;
        if ((flags & CWP_SKIPINVISIBLE) && !(cw->style & WS_VISIBLE))
            continue;
        if ((flags & CWP_SKIPDISABLED) && (cw->style & WS_DISABLED))
            continue;
        if (p.x >= cw->rect.left && p.x < cw->rect.right && p.y >= cw->rect.top && p.y < cw->rect.bottom)
            return c;
    }
    return nullptr;
}

HWND WindowFromPoint(POINT pt)
{
    auto lk = Lock();
    SState& s = State();
    // Top-level windows: topmost first, then the most recently activated, then by creation.
    std::vector<HWND> tops;
    for (size_t i = 1; i < s.windows.size(); ++i) {
        const SWindow& w = s.windows[i];
        if (w.bUsed && !w.hParent && (w.style & WS_VISIBLE) && HandleOf(i, w.gen) != s.hDesktop && !w.bForeign)
            tops.push_back(HandleOf(i, w.gen));
    }
    auto rank = [&](HWND h) {
        SWindow* w = Find(h);
        return ((w->exStyle & WS_EX_TOPMOST) ? 4 : 0) + (w->hOwner ? 2 : 0) + (h == s.hActive ? 1 : 0);
    };
    std::stable_sort(tops.begin(), tops.end(), [&](HWND a, HWND b) { return rank(a) > rank(b); });
    // Foreign windows hold children of ours: search them too (the host's window beneath).
    for (size_t i = 1; i < s.windows.size(); ++i) {
        const SWindow& w = s.windows[i];
        if (w.bUsed && w.bForeign && !w.hParent && HandleOf(i, w.gen) != s.hDesktop)
            tops.push_back(HandleOf(i, w.gen));
    }
    for (HWND h : tops) {
        SWindow* w = Find(h);
        if (pt.x < w->rect.left || pt.x >= w->rect.right || pt.y < w->rect.top || pt.y >= w->rect.bottom)
            continue;
        if (w->style & WS_DISABLED)
            return nullptr;
        HWND cur = h;
        for (int depth = 0; depth < 1000; ++depth) {
            HWND c = DeepestChildAt(cur, pt, CWP_SKIPINVISIBLE);
            if (!c)
                break;
            if (Find(c)->style & WS_DISABLED)
                break;   // a disabled child takes no input; its parent does
            cur = c;
        }
        return cur;
    }
    return nullptr;
}

HWND ChildWindowFromPointEx(HWND hWndParent, POINT pt, UINT uFlags)
{
    auto lk = Lock();
    SWindow* w = Find(hWndParent);
    if (!w)
        return nullptr;
    RECT rc;
    GetClientRect(hWndParent, &rc);
    if (pt.x < rc.left || pt.x >= rc.right || pt.y < rc.top || pt.y >= rc.bottom)
        return nullptr;
    POINT o = ClientOriginOnScreen(*w);
    HWND c = DeepestChildAt(hWndParent, POINT{pt.x + o.x, pt.y + o.y}, uFlags);
    return c ? c : hWndParent;
}

HWND ChildWindowFromPoint(HWND hWndParent, POINT pt) { return ChildWindowFromPointEx(hWndParent, pt, CWP_ALL); }

LONG_PTR GetWindowLongPtr(HWND hWnd, int nIndex)
{
    auto lk = Lock();
    SWindow* w = Find(hWnd);
    if (!w)
        return 0;
    switch (nIndex) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_STYLE:
        return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA:
        return w->userData;
    case GWLP_ID:
        return w->id;
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(w->hParent ? w->hParent : w->hOwner);
    case GWLP_HINSTANCE:
        return 0;
    }
    if (nIndex >= 0 && static_cast<size_t>(nIndex) + sizeof(LONG_PTR) <= w->extra.size()) {
        LONG_PTR v;
        memcpy(&v, w->extra.data() + nIndex, sizeof v);
        return v;
    }
    return 0;
}

LONG_PTR SetWindowLongPtr(HWND hWnd, int nIndex, LONG_PTR dwNewLong)
{
    DWORD oldStyle = 0, newStyle = 0;
    bool bStyle = false;
    LONG_PTR old = 0;
    {
        auto lk = Lock();
        SWindow* w = Find(hWnd);
        if (!w || !QN_CHECK(IsOwnerThread(*w), "CWnd::SetWindowLongPtr>on the window's thread"))
            return 0;
        switch (nIndex) {
        case GWLP_WNDPROC:
            old = reinterpret_cast<LONG_PTR>(w->proc);
            w->proc = reinterpret_cast<WNDPROC>(dwNewLong);
            return old;
        case GWL_STYLE:
            old = static_cast<LONG_PTR>(static_cast<LONG>(w->style));
            oldStyle = w->style;
            // Visibility changes only through ShowWindow.
            newStyle = (static_cast<DWORD>(dwNewLong) & ~WS_VISIBLE) | (w->style & WS_VISIBLE);
            w->style = newStyle;
            bStyle = true;
            break;
        case GWL_EXSTYLE:
            old = w->exStyle;
            w->exStyle = static_cast<DWORD>(dwNewLong);
            return old;
        case GWLP_USERDATA:
            old = w->userData;
            w->userData = dwNewLong;
            return old;
        case GWLP_ID:
            old = w->id;
            w->id = dwNewLong;
            return old;
        default:
            if (nIndex >= 0 && static_cast<size_t>(nIndex) + sizeof(LONG_PTR) <= w->extra.size()) {
                memcpy(&old, w->extra.data() + nIndex, sizeof old);
                memcpy(w->extra.data() + nIndex, &dwNewLong, sizeof dwNewLong);
                return old;
            }
            return 0;
        }
    }
    if (bStyle && ((oldStyle ^ newStyle) & WS_DISABLED))
        SendMessage(hWnd, WM_ENABLE, (newStyle & WS_DISABLED) ? FALSE : TRUE, 0);
    return old;
}

int GetDlgCtrlID(HWND hWnd) { return static_cast<int>(GetWindowLongPtr(hWnd, GWLP_ID)); }

HWND GetDlgItem(HWND hDlg, int nIDDlgItem)
{
    auto lk = Lock();
    SWindow* w = Find(hDlg);
    if (!w)
        return nullptr;
    for (HWND c : w->children)
        if (SWindow* cw = Find(c); cw && cw->id == nIDDlgItem)
            return c;
    return nullptr;
}

int GetWindowText(HWND hWnd, LPSTR lpString, int nMaxCount)
{
    auto lk = Lock();
    SWindow* w = Find(hWnd);
    if (!lpString || nMaxCount <= 0)
        return 0;
    if (!w) {
        lpString[0] = 0;
        return 0;
    }
    const int n = std::min<int>(nMaxCount - 1, static_cast<int>(w->text.size()));
    memcpy(lpString, w->text.data(), static_cast<size_t>(n));
    lpString[n] = 0;
    return n;
}

int GetWindowTextLength(HWND hWnd)
{
    auto lk = Lock();
    SWindow* w = Find(hWnd);
    return w ? static_cast<int>(w->text.size()) : 0;
}

BOOL SetWindowText(HWND hWnd, LPCSTR lpString)
{
    {
        auto lk = Lock();
        SWindow* w = Find(hWnd);
        if (!w || !QN_CHECK(IsOwnerThread(*w), "CWnd::SetWindowText>on the window's thread"))
            return FALSE;
        w->text = lpString ? lpString : "";
        if ((w->style & WS_CAPTION) == WS_CAPTION)
            InvalidateTree(hWnd, nullptr, false, false);
        if (IsShownByBackend(*w) && Backend().pfnTitle && IsBackendThread())
            Backend().pfnTitle(hWnd);
    }
    SendMessage(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString));
    return TRUE;
}

int GetClassName(HWND hWnd, LPSTR lpClassName, int nMaxCount)
{
    auto lk = Lock();
    SWindow* w = Find(hWnd);
    if (!w || !w->pClass || !lpClassName || nMaxCount <= 0)
        return 0;
    const int n = std::min<int>(nMaxCount - 1, static_cast<int>(w->pClass->name.size()));
    memcpy(lpClassName, w->pClass->name.data(), static_cast<size_t>(n));
    lpClassName[n] = 0;
    return n;
}

DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId)
{
    auto lk = Lock();
    SWindow* w = Find(hWnd);
    if (lpdwProcessId)
        *lpdwProcessId = w ? static_cast<DWORD>(getpid()) : 0;
    return w ? w->thread : 0;
}

int GetSystemMetrics(int nIndex)
{
    auto lk = Lock();
    const SState& s = State();
    switch (nIndex) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXFULLSCREEN:
        return s.screenW;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
        return s.screenH;
    case SM_CYFULLSCREEN:
        return s.screenH - 23;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return 17;
    case SM_CYCAPTION:
        return 23;
    case SM_CYSMCAPTION:
        return 17;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CYMENU:
    case 54:   // SM_CXMENUSIZE
    case 55:   // SM_CYMENUSIZE
        return 20;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CXDRAG:
    case SM_CYDRAG:
        return 4;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK:
        return 13;
    case SM_CMONITORS:
        return 1;
    }
    return 0;
}

namespace {
HMONITOR TheMonitor() { return reinterpret_cast<HMONITOR>(static_cast<UINT_PTR>(0x4D4F4E31)); }
}

HMONITOR MonitorFromWindow(HWND hWnd, DWORD dwFlags)
{
    RECT r;
    if (!GetWindowRect(hWnd, &r))
        return dwFlags == MONITOR_DEFAULTTONULL ? nullptr : TheMonitor();
    return MonitorFromRect(&r, dwFlags);
}

HMONITOR MonitorFromRect(LPCRECT lprc, DWORD dwFlags)
{
    if (!lprc)
        return nullptr;
    auto lk = Lock();
    RECT screen{0, 0, State().screenW, State().screenH};
    if (IsEmptyRect(IntersectRects(*lprc, screen)) && dwFlags == MONITOR_DEFAULTTONULL)
        return nullptr;
    return TheMonitor();
}

HMONITOR MonitorFromPoint(POINT pt, DWORD dwFlags)
{
    RECT r{pt.x, pt.y, pt.x + 1, pt.y + 1};
    return MonitorFromRect(&r, dwFlags);
}

BOOL GetMonitorInfo(HMONITOR hMonitor, MONITORINFO* lpmi)
{
    if (hMonitor != TheMonitor() || !lpmi)
        return FALSE;
    auto lk = Lock();
    const SState& s = State();
    lpmi->rcMonitor = RECT{0, 0, s.screenW, s.screenH};
    lpmi->rcWork = s.bWorkArea ? IntersectRects(s.workArea, lpmi->rcMonitor)
                               : RECT{0, 0, s.screenW, std::max(0, s.screenH - 40)};   // a task bar's room
    lpmi->dwFlags = MONITORINFOF_PRIMARY;
    return TRUE;
}

POINT wl::PlacePopup(int cx, int cy, POINT at, int flipX, int flipY)
{
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfo(MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST), &mi);
    const RECT& wa = mi.rcWork;
    // One side of the two: the preferred place, the flipped one, then the work area's edge.
    auto side = [](LONG want, int size, int flip, LONG lo, LONG hi) {
        if (want + size > hi && flip - size >= lo)
            want = flip - size;
        return std::max<LONG>(lo, std::min<LONG>(want, hi - size));
    };
    return POINT{side(at.x, cx, flipX, wa.left, wa.right), side(at.y, cy, flipY, wa.top, wa.bottom)};
}

// ---- messages ----
LRESULT SendMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    DWORD owner;
    {
        auto lk = Lock();
        SWindow* w = Find(hWnd);
        if (!w)
            return 0;
        owner = w->thread;
    }
    if (owner == GetCurrentThreadId())
        return CallProc(hWnd, Msg, wParam, lParam);
    // Another thread's window: hand it over and wait until its loop has run it.
    auto p = std::make_shared<SSent>();
    p->msg = MSG{hWnd, Msg, wParam, lParam, GetTickCount(), POINT{0, 0}};
    auto lk = Lock();
    SQueue& q = QueueOf(owner);
    q.sent.push_back(p);
    Wake(q);
    const bool bDone = q.cv.wait_for(lk, std::chrono::seconds(5), [&] { return p->bDone; });
    if (!bDone) {
        p->bAbandoned = true;
        lk.unlock();
        QN_CHECK(false, "CWnd::SendMessage>answered within 5 s");
        return 0;
    }
    return p->result;
}

BOOL PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    auto lk = Lock();
    DWORD thread;
    if (!hWnd)
        thread = GetCurrentThreadId();
    else {
        SWindow* w = Find(hWnd);
        if (!w)
            return FALSE;
        thread = w->thread;
    }
    SQueue& q = QueueOf(thread);
    q.posted.push_back(MSG{hWnd, Msg, wParam, lParam, GetTickCount(), State().cursor});
    Wake(q);
    return TRUE;
}

BOOL PostThreadMessage(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (idThread == 0)
        return FALSE;
    auto lk = Lock();
    SQueue& q = QueueOf(idThread);
    q.posted.push_back(MSG{nullptr, Msg, wParam, lParam, GetTickCount(), State().cursor});
    Wake(q);
    return TRUE;
}

BOOL PeekMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg)
{
    MSG m{};
    if (!TakeMessage(m, hWnd, wMsgFilterMin, wMsgFilterMax, wRemoveMsg))
        return FALSE;
    if (wRemoveMsg & PM_REMOVE) {
        auto lk = Lock();
        QueueOf(GetCurrentThreadId()).current = m;
    }
    if (lpMsg)
        *lpMsg = m;
    return TRUE;
}

BOOL GetMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax)
{
    MSG m{};
    for (;;) {
        if (TakeMessage(m, hWnd, wMsgFilterMin, wMsgFilterMax, PM_REMOVE))
            break;
        WaitForWork(IsFakeClock() ? 10 : NextTimerTimeout(GetCurrentThreadId()));
    }
    {
        auto lk = Lock();
        QueueOf(GetCurrentThreadId()).current = m;
    }
    if (lpMsg)
        *lpMsg = m;
    return m.message == WM_QUIT ? FALSE : TRUE;
}

BOOL WaitMessage()
{
    MSG m;
    while (!PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE))
        WaitForWork(IsFakeClock() ? 10 : NextTimerTimeout(GetCurrentThreadId()));
    return TRUE;
}

LRESULT DispatchMessage(const MSG* lpMsg)
{
    if (!lpMsg)
        return 0;
    if (lpMsg->message == WM_TIMER && lpMsg->lParam) {
        reinterpret_cast<TIMERPROC>(lpMsg->lParam)(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, GetTickCount());
        return 0;
    }
    if (!lpMsg->hwnd)
        return 0;
    if (lpMsg->message != WM_PAINT)
        return CallProc(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
    RECT before{};
    {
        auto lk = Lock();
        if (SWindow* w = Find(lpMsg->hwnd))
            before = w->update;
    }
    LRESULT r = CallProc(lpMsg->hwnd, WM_PAINT, 0, 0);
    // A handler that neither painted nor validated would get WM_PAINT for ever.
    auto lk = Lock();
    if (SWindow* w = Find(lpMsg->hwnd); w && w->bUpdate && memcmp(&before, &w->update, sizeof(RECT)) == 0)
        w->bUpdate = w->bErase = false;
    return r;
}

void PostQuitMessage(int nExitCode)
{
    auto lk = Lock();
    SQueue& q = QueueOf(GetCurrentThreadId());
    q.bQuit = true;
    q.quitCode = nExitCode;
    Wake(q);
}

LONG GetMessageTime()
{
    auto lk = Lock();
    return static_cast<LONG>(QueueOf(GetCurrentThreadId()).current.time);
}

DWORD GetMessagePos()
{
    auto lk = Lock();
    const POINT p = QueueOf(GetCurrentThreadId()).current.pt;
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
}

BOOL InSendMessage() { return t_inSend > 0; }

void SetPreTranslateHook(PRETRANSLATEPROC pfn)
{
    auto lk = Lock();
    State().pfnPreTranslate = pfn;
}

static void RunOne(MSG& m)
{
    PRETRANSLATEPROC pre;
    {
        auto lk = Lock();
        pre = State().pfnPreTranslate;
    }
    if (pre && pre(&m))
        return;
    TranslateMessage(&m);
    DispatchMessage(&m);
}

int RunMessageLoop()
{
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0))
        RunOne(m);
    return static_cast<int>(m.wParam);
}

bool PumpMessages()
{
    MSG m;
    for (int i = 0; i < 100000 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (m.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(m.wParam));   // the owner of the loop sees it too
            return true;
        }
        RunOne(m);
    }
    return false;
}

void AddLoopPump(LOOPPUMPPROC pfn)
{
    auto lk = Lock();
    auto& p = State().pumps;
    if (pfn && std::find(p.begin(), p.end(), pfn) == p.end())
        p.push_back(pfn);
}

// ---- timers ----
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc)
{
    auto lk = Lock();
    SState& s = State();
    DWORD thread = GetCurrentThreadId();
    if (hWnd) {
        SWindow* w = Find(hWnd);
        if (!w || !QN_CHECK(IsOwnerThread(*w), "CWnd::SetTimer>on the window's thread"))
            return 0;
        thread = w->thread;
    } else {
        // A thread timer: a new id unless the id names one of this thread's.
        bool bKnown = false;
        for (const STimer& t : s.timers)
            bKnown = bKnown || (!t.hWnd && t.id == nIDEvent && nIDEvent);
        if (!bKnown)
            nIDEvent = ++s.nextThreadTimer;
    }
    uElapse = std::clamp<UINT>(uElapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    for (STimer& t : s.timers) {
        if (t.hWnd == hWnd && t.id == nIDEvent) {
            t.period = uElapse;
            t.due = GetTickCount64() + uElapse;
            t.proc = lpTimerFunc;
            return hWnd ? 1 : nIDEvent;
        }
    }
    s.timers.push_back(STimer{hWnd, nIDEvent, uElapse, GetTickCount64() + uElapse, lpTimerFunc, thread, false});
    Wake(QueueOf(thread));
    return hWnd ? (nIDEvent ? nIDEvent : 1) : nIDEvent;
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent)
{
    auto lk = Lock();
    auto& t = State().timers;
    auto it = std::find_if(t.begin(), t.end(), [&](const STimer& x) { return x.hWnd == hWnd && x.id == uIDEvent; });
    if (it == t.end())
        return FALSE;
    t.erase(it);
    return TRUE;
}

// ---- invalidation ----
BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase)
{
    auto lk = Lock();
    if (!hWnd) {
        SState& s = State();
        for (size_t i = 1; i < s.windows.size(); ++i)
            if (s.windows[i].bUsed && !s.windows[i].hParent && !s.windows[i].bForeign)
                InvalidateTree(HandleOf(i, s.windows[i].gen), nullptr, bErase, true);
        return TRUE;
    }
    if (!Find(hWnd))
        return FALSE;
    InvalidateTree(hWnd, lpRect, bErase != 0, false);
    WakeOwner(hWnd);
    return TRUE;
}

bool wl::InvalidateArea(HWND hWnd, const RectList& area, bool bErase)
{
    auto lk = Lock();
    if (!Find(hWnd))
        return false;
    InvalidateTreeArea(hWnd, &area, bErase, false);
    WakeOwner(hWnd);
    return true;
}

RectList wl::UpdateAreaOf(HWND hWnd)
{
    auto lk = Lock();
    SWindow* w = Find(hWnd);
    return w && w->bUpdate ? w->updateArea : RectList{};
}

BOOL ValidateRect(HWND hWnd, const RECT* lpRect)
{
    auto lk = Lock();
    SWindow* w = Find(hWnd);
    if (!w)
        return FALSE;
    if (!lpRect) {
        w->bUpdate = w->bErase = false;
        return TRUE;
    }
    if (!w->bUpdate)
        return TRUE;
    w->updateArea = SubtractRect(w->updateArea, *lpRect);
    w->update = BoundsOf(w->updateArea);
    w->bUpdate = !w->updateArea.empty();
    if (!w->bUpdate)
        w->bErase = false;
    return TRUE;
}

BOOL GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL)
{
    auto lk = Lock();
    SWindow* w = Find(hWnd);
    if (!w)
        return FALSE;
    if (lpRect)
        *lpRect = w->bUpdate ? w->update : RECT{0, 0, 0, 0};
    return w->bUpdate ? TRUE : FALSE;
}

static void PaintNow(HWND hWnd, bool bChildren)
{
    bool bUpdate;
    std::vector<HWND> children;
    {
        auto lk = Lock();
        SWindow* w = Find(hWnd);
        if (!w)
            return;
        bUpdate = w->bUpdate && IsVisibleChain(hWnd);
        children = w->children;
    }
    if (bUpdate) {
        MSG m{hWnd, WM_PAINT, 0, 0, GetTickCount(), POINT{0, 0}};
        DispatchMessage(&m);
    }
    if (bChildren)
        for (HWND c : children)
            PaintNow(c, true);
}

BOOL UpdateWindow(HWND hWnd)
{
    if (!IsWindow(hWnd) || !CheckOwnerThread(hWnd, "CWnd::UpdateWindow>on the window's thread"))
        return FALSE;
    PaintNow(hWnd, false);
    return TRUE;
}

BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags)
{
    // A region counts as its own rectangles, not its bounds (an L shape leaves its corner alone).
    RectList rgnArea;
    const bool bRegion = hrgnUpdate && RegionRects(hrgnUpdate, rgnArea);
    {
        auto lk = Lock();
        SWindow* w = Find(hWnd);
        if (!w)
            return FALSE;
        std::optional<RectList> area;
        if (bRegion)
            area = rgnArea;
        else if (lprcUpdate)
            area = RectList{*lprcUpdate};
        const bool bChildren = (flags & RDW_ALLCHILDREN) != 0;
        if (flags & RDW_INVALIDATE) {
            if (flags & RDW_NOCHILDREN) {
                RECT client;
                GetClientRect(hWnd, &client);
                AddUpdate(*w, IntersectList(area ? *area : RectList{client}, client), (flags & RDW_ERASE) != 0);
            } else
                InvalidateTreeArea(hWnd, area ? &*area : nullptr, (flags & RDW_ERASE) != 0, bChildren);
            WakeOwner(hWnd);
        }
        if (flags & RDW_VALIDATE) {
            if (area)
                for (const RECT& r : *area)
                    ValidateRect(hWnd, &r);
            else
                w->bUpdate = w->bErase = false;
        }
    }
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        if (!CheckOwnerThread(hWnd, "CWnd::RedrawWindow>on the window's thread"))
            return FALSE;   // the invalidation stays for the window's thread
        PaintNow(hWnd, (flags & RDW_NOCHILDREN) == 0);
    }
    return TRUE;
}
