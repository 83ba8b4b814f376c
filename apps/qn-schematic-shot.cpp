// qn-schematic-shot: shows a small schematic built in code in the schematic window, paints it once
// and writes the client area as PNG. On the headless screen by default; with --x11 in a mapped
// window on the display, where --hold keeps it up (pumping messages) for the given milliseconds
// (with --hold-stdin only until standard input closes) and every mouse event that reaches the
// panel's GUI area is printed as "event <kind>".
//
//   qn-schematic-shot OUT.png [--plugin | --from FILE] [--zoom Z] [--size WxH] [--x11] [--hold MS [--hold-stdin]]
//
// --plugin shows the front panel as the plug-in does (run mode 3), else the editor's view of the
// module with one component selected and a GUI component at grid (40, 20) .. (52, 26). --from reads
// the schematic of a plug-in file through its bundle, starts it as the plug-in does and shows its
// root module's front panel, by default at the file's zoom and the panel's size.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "apps/ToolScreen.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/ModuleGuiRecords.h"
#include "components/gui/MouseCursors.h"
#include "editor/SchematicWnd.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/win32/Headless.h"
#include "platform/win32/MessageSink.h"
#include "platform/win32/Window.h"
#include "plugin/RunMode.h"
#include "plugin/Vst3App.h"
#include "plugin/Vst3Plugin.h"

namespace {

using Gdiplus::RectF;

// A filled box with one input and one output.
class CShotBox : public CInst {
public:
    CShotBox(CInstCustom* pParent, int x, int y, DWORD colour) : CInst(0, pParent, nullptr), m_colour(colour)
    {
        m_x = static_cast<WORD>(x);
        m_y = static_cast<WORD>(y);
        m_inputs.push_back(new CConnectorIn(this, 0, 0, 1));
        m_inputs.back()->SetType(kConnectorFloat);
        m_outputs.push_back(new CConnectorOut(this, 0, 6, 1));
        m_outputs.back()->SetType(kConnectorFloat);
    }
    RectF GetBodyRect(float scale) override { return RectF(m_x * scale, m_y * scale, 6 * scale, 4 * scale); }
    void DrawInArea(Gdiplus::Graphics* pGraphics, float scale, const RectF*, int) override
    {
        Gdiplus::SolidBrush brush{Gdiplus::Color(m_colour)};
        pGraphics->FillRectangle(&brush, GetBodyRect(scale));
    }
    DWORD m_colour;
};

void PrintEvent(const CGuiMouseEvent* pEvent)
{
    std::printf("event %d\n", pEvent->m_kind);
    std::fflush(stdout);
}

// A component whose body is one GUI element that reports the events it receives.
class CShotControl : public CShotBox {
public:
    CShotControl(CInstCustom* pParent, int x, int y) : CShotBox(pParent, x, y, 0xFFE0A040) {}
    RectF GetBodyRect(float scale) override { return RectF(m_x * scale, m_y * scale, 12 * scale, 6 * scale); }
    CMouseCursorInfo* HitTest(const Gdiplus::PointF& p) override
    {
        return p.X >= 0 && p.Y >= 0 && p.X < 12 && p.Y < 6 ? &m_info : nullptr;
    }
    void OnMouseEvent(CGuiMouseEvent* pEvent) override
    {
        PrintEvent(pEvent);
        pEvent->m_handled = true;
    }
    CMouseCursorInfo m_info;
};

// A front panel whose left half is a GUI element that reports the events it receives.
class CShotPanel : public CInstCustom {
public:
    explicit CShotPanel(CInstCustom* pParent) : CInstCustom(kModuleTypeId, pParent, nullptr) {}
    RectF GetBodyRect(float scale) override { return RectF(0, 0, 40 * scale, 20 * scale); }
    void DrawInArea(Gdiplus::Graphics* pGraphics, float scale, const RectF*, int) override
    {
        Gdiplus::SolidBrush panel{Gdiplus::Color(0xFF404850)};
        pGraphics->FillRectangle(&panel, GetBodyRect(scale));
        Gdiplus::SolidBrush control{Gdiplus::Color(0xFFE0A040)};
        pGraphics->FillRectangle(&control, RectF(2 * scale, 2 * scale, 16 * scale, 16 * scale));
    }
    CMouseCursorInfo* HitTest(const Gdiplus::PointF& p) override { return p.X < 20 ? &m_info : nullptr; }
    void OnMouseEvent(CGuiMouseEvent* pEvent) override
    {
        PrintEvent(pEvent);
        pEvent->m_handled = true;
    }
    CMouseCursorInfo m_info;
};

// Shows the engine's shown module in the window, paints it once (pumping messages for holdMs, or
// until standard input closes with holdStdin) and writes the frame buffer as PNG; the exit code.
int Shoot(CSynth* pSynth, CInst* pSelected, const std::string& out, int width, int height, int holdMs,
          bool holdStdin)
{
    CSchematicWnd wnd;
    wnd.BindEngine(pSynth);
    if (pSelected)
        wnd.GetViewport().SetSelected(CSchematicItem(pSelected), true);
    if (!wnd.CreateEx(0, CSchematicWnd::WindowClass(), "qn-schematic-shot", WS_POPUP | WS_VISIBLE, 0, 0, width,
                      height, nullptr, nullptr)) {
        std::fprintf(stderr, "qn-schematic-shot: the window could not be made\n");
        return 1;
    }
    wnd.RedrawView(1);
    PumpMessagesFor(holdMs, holdStdin);
    wnd.RebuildView();
    int rc = 0;
    Gdiplus::Bitmap* pPicture = wnd.GetFrameBuffer().GetBitmap();
    if (!pPicture) {
        std::fprintf(stderr, "qn-schematic-shot: nothing was painted\n");
        rc = 1;
    } else {
        const std::u16string path(out.begin(), out.end());
        if (pPicture->SaveAsPng(path.c_str()) != Gdiplus::Ok) {
            std::fprintf(stderr, "qn-schematic-shot: cannot write %s\n", out.c_str());
            rc = 1;
        }
    }
    wnd.DestroyWindow();
    return rc;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: qn-schematic-shot OUT.png [--plugin | --from FILE] [--zoom Z] [--size WxH] [--x11] [--hold MS [--hold-stdin]]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string out = argv[1];
    bool plugin = false, x11 = false, zoomGiven = false, sizeGiven = false;
    float zoom = 8;
    int width = 640, height = 400, holdMs = 0;
    bool holdStdin = false;
    std::string from;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--plugin")
            plugin = true;
        else if (a == "--x11")
            x11 = true;
        else if (a == "--from" && more)
            from = argv[++i];
        else if (a == "--zoom" && more) {
            zoom = std::strtof(argv[++i], nullptr);
            zoomGiven = true;
        }
        else if (a == "--hold" && more)
            holdMs = std::atoi(argv[++i]);
        else if (a == "--hold-stdin")
            holdStdin = true;
        else if (a == "--size" && more && std::sscanf(argv[++i], "%dx%d", &width, &height) == 2)
            sizeGiven = true;
        else
            return Usage();
    }
    if (zoom < 1 || zoom > 200 || width <= 0 || height <= 0 || (plugin && !from.empty()))
        return Usage();

    SetRunMode(plugin || !from.empty() ? kRunModeVst3 : kRunModeEditor);
    if (!StartToolScreen(x11, "qn-schematic-shot"))
        return 1;
    if (!from.empty()) {
        SetMessageSinkHeadless(true);
        std::unique_ptr<CVst3Plugin> pPlugin;
        int rc = 1;
        if (!GetVst3App().Init(from.c_str())) {
            std::fprintf(stderr, "qn-schematic-shot: %s is not a plug-in file we can read\n", from.c_str());
        } else {
            try {
                pPlugin = std::make_unique<CVst3Plugin>(GetVst3App().GetSchematic());
            } catch (const std::exception& e) {
                std::fprintf(stderr, "qn-schematic-shot: %s: %s\n", from.c_str(), e.what());
            }
        }
        if (CInstCustom* pRoot = pPlugin ? pPlugin->GetRoot() : nullptr) {
            if (!zoomGiven && pPlugin->GetHeader().m_zoom > 0)
                zoom = pPlugin->GetHeader().m_zoom;
            if (!sizeGiven) {
                width = std::max(1, static_cast<int>(static_cast<float>(pRoot->GetPanelWidth()) * zoom));
                height = std::max(1, static_cast<int>(static_cast<float>(pRoot->GetPanelHeight()) * zoom));
            }
            pPlugin->GetSynth()->m_pTopModule->SetZoom(zoom);
            rc = Shoot(pPlugin->GetSynth(), nullptr, out, width, height, holdMs, holdStdin);
        } else if (pPlugin) {
            std::fprintf(stderr, "qn-schematic-shot: %s holds no root module\n", from.c_str());
        }
        pPlugin.reset();
        GetVst3App().Shutdown();
        if (x11)
            StopX11Backend();
        return rc;
    }
    InstallModuleSeams();
    auto pSynth = std::make_unique<CSynth>();
    auto* pModule = new CInstCustom(kModuleTypeId, pSynth->m_pTopModule, nullptr);
    pSynth->m_pTopModule->GetModuleContents().AddInst(pModule);
    pSynth->m_pShownModule = pModule;
    pModule->SetZoom(zoom);
    pSynth->m_backgroundColour = 0xFF202428;
    CInst* pFirst = nullptr;
    if (plugin) {
        pModule->GetModuleContents().AddInst(new CShotPanel(pModule));
    } else {
        CInst* pPrevious = nullptr;
        const DWORD colours[] = {0xFF6080A0, 0xFF80A060, 0xFFA06080};
        for (int i = 0; i < 3; ++i) {
            auto* p = new CShotBox(pModule, 4 + 12 * i, 4 + 5 * i, colours[i]);
            pModule->GetModuleContents().AddInst(p);
            if (pPrevious)
                pModule->AddLink(pPrevious->GetOutput(0), p->GetInput(0));
            pPrevious = p;
            if (!pFirst)
                pFirst = p;
        }
        pModule->GetModuleContents().AddInst(new CShotControl(pModule, 40, 20));
    }
    const int rc = Shoot(pSynth.get(), pFirst, out, width, height, holdMs, holdStdin);
    pSynth.reset();
    if (x11)
        StopX11Backend();
    return rc;
}
