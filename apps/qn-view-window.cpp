// qn-view-window: shows a view window component titled "qn-view-window" with a client area of
// WxH pixels, behind which a view fills the left half red and prints every mouse event that
// reaches it as "event <kind> <x> <y>" (grid units). Once shown it prints "shown W H at X Y", the
// client area's size and its origin on the screen. Pumps messages for --hold milliseconds (with
// --hold-stdin only until standard input closes).
// On the X11 back-end with --x11, else on the headless screen.
//
//   qn-view-window [--x11] [--hold MS [--hold-stdin]] [--size WxH]

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "apps/ToolScreen.h"
#include "components/gui/ViewBase.h"
#include "components/gui/ViewWindow.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "core/ModuleGuiRecords.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/win32/Headless.h"
#include "platform/win32/Window.h"
#include "plugin/RunMode.h"

namespace {

// The window's inputs: show, width, height, sizing border, title.
class CWindowInputs : public CInst {
public:
    CWindowInputs(CInstCustom* pParent, int w, int h) : CInst(0, pParent, nullptr), m_w(w), m_h(h)
    {
        const int types[] = {kConnectorBoolean, kConnectorInt, kConnectorInt, kConnectorBoolean, kConnectorString};
        for (int type : types) {
            m_outputs.push_back(new CConnectorOut(this, static_cast<int>(m_outputs.size()), 0, 0));
            m_outputs.back()->SetType(type);
        }
    }
    bool R2L_GetBoolean(DWORD, int index) override { return index == 0 || index == 3; }
    int R2L_GetInt(DWORD, int index) override { return index == 1 ? m_w : m_h; }
    CString R2L_GetString(DWORD, int) override { return CString("qn-view-window"); }

private:
    int m_w, m_h;
};

class CPrintingView : public CInstViewBase {
public:
    explicit CPrintingView(CInstCustom* pParent) : CInstViewBase(0, pParent, nullptr)
    {
        m_inputs.push_back(new CConnectorIn(this, 0, 0, 0));
        m_inputs.back()->SetType(kConnectorView);
    }
    void L2R_Draw(DWORD, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF&, float scale, const Gdiplus::RectF*,
                  int, int) override
    {
        const Gdiplus::RectF* pArea = GetInput(0)->R2L_GetViewArea(NewTriggerId());
        if (!pArea)
            return;
        Gdiplus::SolidBrush red{Gdiplus::Color(0xFFFF0000)};
        pGraphics->FillRectangle(&red, Gdiplus::RectF(0, 0, pArea->Width * scale / 2, pArea->Height * scale));
    }
    void L2R_MouseEvent(DWORD, CGuiMouseEvent* pEvent, int) override
    {
        std::printf("event %d %g %g\n", pEvent->m_kind, pEvent->m_point.X, pEvent->m_point.Y);
        std::fflush(stdout);
        pEvent->m_handled = true;
    }
};

int Usage()
{
    std::fprintf(stderr, "usage: qn-view-window [--x11] [--hold MS [--hold-stdin]] [--size WxH]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    bool x11 = false;
    int width = 240, height = 160, holdMs = 0;
    bool holdStdin = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--x11")
            x11 = true;
        else if (a == "--hold" && more)
            holdMs = std::atoi(argv[++i]);
        else if (a == "--hold-stdin")
            holdStdin = true;
        else if (a == "--size" && more && std::sscanf(argv[++i], "%dx%d", &width, &height) == 2)
            continue;
        else
            return Usage();
    }
    if (width <= 0 || height <= 0)
        return Usage();

    SetRunMode(kRunModeExe);
    if (!StartToolScreen(x11, "qn-view-window"))
        return 1;
    InstallModuleSeams();
    int rc = 0;
    {
        auto pSynth = std::make_unique<CSynth>();
        CInstCustom* pModule = pSynth->m_pTopModule;
        auto* pInputs = new CWindowInputs(pModule, width, height);
        pModule->GetModuleContents().AddInst(pInputs);
        auto* pWindow = dynamic_cast<CInstViewWindow*>(CreateInstById(1189, pModule, nullptr));
        if (!pWindow) {
            std::fprintf(stderr, "qn-view-window: no view window component\n");
            return 1;
        }
        pModule->GetModuleContents().AddInst(pWindow);
        auto* pView = new CPrintingView(pModule);
        pModule->GetModuleContents().AddInst(pView);
        for (int i = 0; i < 5; ++i)
            pModule->AddLink(pInputs->GetOutput(i), pWindow->GetInput(i));
        pModule->AddLink(pWindow->GetOutput(0), pView->GetInput(0));
        pWindow->L2R_TriggerId(pWindow->NewTriggerId(), 0);
        if (!pWindow->IsVisible()) {
            std::fprintf(stderr, "qn-view-window: the window was not shown\n");
            rc = 1;
        } else {
            RECT client{};
            POINT origin{0, 0};
            ::GetClientRect(pWindow->GetWindow()->m_hWnd, &client);
            ::ClientToScreen(pWindow->GetWindow()->m_hWnd, &origin);
            std::printf("shown %ld %ld at %ld %ld\n", static_cast<long>(client.right), static_cast<long>(client.bottom),
                        static_cast<long>(origin.x), static_cast<long>(origin.y));
            std::fflush(stdout);
        }
        PumpMessagesFor(holdMs, holdStdin);
    }
    if (x11)
        StopX11Backend();
    return rc;
}
