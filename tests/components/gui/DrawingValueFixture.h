#pragma once
// Component tests of drawing values: a source with outputs of every drawing value type that answers
// what the test sets and counts its pulls per output, and a sink that records the triggers at its
// inputs and fills its area (grid units) into the views that are drawn through it. Roots without and
// with an engine (whose bitmap store is the fixture's).
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "components/gui/PaintTool.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstSymbol.h"
#include "core/SymbolTable.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/StringFormat.h"
#include "platform/win32/Headless.h"
#include "platform/win32/Window.h"
#include "plugin/BitmapStore.h"
#include "plugin/FontDescription.h"
#include "tests/components/gui/ComponentFixture.h"

namespace drawingvalues {

constexpr WORD kSourceId = 843;   // a free id for the test's value source
constexpr WORD kSinkId = 844;     // a free id for the test's trigger and view sink

enum ESourceOut {
    kOutBitmap,
    kOutString,
    kOutString2,
    kOutInt,
    kOutInt2,
    kOutFloat,
    kOutFloat2,
    kOutColour,
    kOutColour2,
    kOutArea,
    kOutPaintTool,
    kOutFont,
    kOutFormat,
    kOutBitmapArray,
    kSourceOuts
};

// Sink inputs 0 to 3 take triggers, input 4 views.
constexpr int kSinkTriggers = 4;
constexpr int kSinkView = 4;

class CValueSource : public CInst {
public:
    explicit CValueSource(CInstCustom* pParent) : CInst(kSourceId, pParent, nullptr), m_pulls(kSourceOuts, 0) {}
    Gdiplus::Bitmap* R2L_GetBitmap(DWORD, int index) override { return Count(index), m_pBitmap.get(); }
    CString R2L_GetString(DWORD, int index) override { return Count(index), m_strings[index == kOutString2]; }
    int R2L_GetInt(DWORD, int index) override { return Count(index), m_ints[index == kOutInt2]; }
    float R2L_GetFloat(DWORD, int index) override { return Count(index), m_floats[index == kOutFloat2]; }
    Gdiplus::ARGB* R2L_GetColor(DWORD, int index) override
    {
        Count(index);
        const int n = index == kOutColour2;
        return m_hasColour[n] ? &m_colours[n] : nullptr;
    }
    Gdiplus::RectF* R2L_GetArea(DWORD, int index) override { return Count(index), m_hasArea ? &m_area : nullptr; }
    CPaintTool* R2L_GetPaintTool(DWORD, int index) override { return Count(index), m_pPaintTool.get(); }
    CFontSpec* R2L_GetFont(DWORD, CConnectorOut*, int index) override { return Count(index), m_pFont.get(); }
    Gdiplus::StringFormat* R2L_GetStringFormat(DWORD, int index) override { return Count(index), m_pFormat.get(); }
    std::vector<Gdiplus::Bitmap*>* R2L_GetBitmapArray(DWORD, int index) override
    {
        return Count(index), m_hasArray ? &m_array : nullptr;
    }

    void SetColour(int n, Gdiplus::ARGB colour)
    {
        m_colours[n] = colour;
        m_hasColour[n] = true;
    }
    void SetArea(const Gdiplus::RectF& area)
    {
        m_area = area;
        m_hasArea = true;
    }

    std::unique_ptr<Gdiplus::Bitmap> m_pBitmap;
    CString m_strings[2];
    int m_ints[2] = {0, 0};
    float m_floats[2] = {0, 0};
    Gdiplus::ARGB m_colours[2] = {0, 0};
    bool m_hasColour[2] = {false, false};
    Gdiplus::RectF m_area;
    bool m_hasArea = false;
    std::unique_ptr<CPaintTool> m_pPaintTool;
    std::unique_ptr<CFontSpec> m_pFont;
    std::unique_ptr<Gdiplus::StringFormat> m_pFormat;
    std::vector<Gdiplus::Bitmap*> m_array;
    bool m_hasArray = false;
    std::vector<int> m_pulls;

private:
    void Count(int index)
    {
        if (index >= 0 && index < kSourceOuts)
            ++m_pulls[static_cast<size_t>(index)];
    }
};

struct SDraw {
    DWORD id;
    float scale;
    int flags;
    bool clipped;
};

class CValueSink : public CInst {
public:
    explicit CValueSink(CInstCustom* pParent) : CInst(kSinkId, pParent, nullptr) {}
    void L2R_TriggerId(DWORD id, int index) override { m_triggers.emplace_back(index, id); }
    void L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float scale,
                  const Gdiplus::RectF* pClip, int flags, int) override
    {
        m_draws.push_back({id, scale, flags, pClip != nullptr});
        Gdiplus::SolidBrush brush{Gdiplus::Color(m_fill)};
        pGraphics->FillRectangle(&brush, m_fillArea.X * scale - origin.X, m_fillArea.Y * scale - origin.Y,
                                 m_fillArea.Width * scale, m_fillArea.Height * scale);
    }
    // The ids that reached one input, in order.
    std::vector<DWORD> IdsAt(int index) const
    {
        std::vector<DWORD> ids;
        for (const auto& [input, id] : m_triggers) {
            if (input == index)
                ids.push_back(id);
        }
        return ids;
    }

    std::vector<std::pair<int, DWORD>> m_triggers;
    std::vector<SDraw> m_draws;
    Gdiplus::ARGB m_fill = 0x80FF0000;
    Gdiplus::RectF m_fillArea{0, 0, 1, 1};
};

// A w x h ARGB bitmap of one colour.
inline std::unique_ptr<Gdiplus::Bitmap> Solid(int w, int h, Gdiplus::ARGB colour)
{
    auto p = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p->SetPixel(x, y, Gdiplus::Color(colour));
    return p;
}

inline void RegisterHelpers()
{
    if (GetInstSymbol(kSourceId))
        return;
    const int types[kSourceOuts] = {kConnectorBitmap,     kConnectorString, kConnectorString,      kConnectorInt,
                                    kConnectorInt,        kConnectorFloat,  kConnectorFloat,       kConnectorColour,
                                    kConnectorColour,     kConnectorArea,   kConnectorPaintTool,   kConnectorFont,
                                    kConnectorStringFormat, kConnectorBitmapArray};
    CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kSourceId);
    p->SetFaceRect(Gdiplus::RectF(-1, 0, 6, 16));
    for (int type : types)
        p->AddOutput(1, type, "", "");
    CInstSymbol* pSink = CreateInstSymbol(GetInstSymbolTable(), kSinkId);
    pSink->SetFaceRect(Gdiplus::RectF(-1, 0, 6, 6));
    for (int i = 0; i < kSinkTriggers; ++i)
        pSink->AddInput(1, kConnectorTrigger, "", "");
    pSink->AddInput(1, kConnectorView, "", "");
}

// A window of a fresh headless screen standing for the schematic window: the window seam answers its
// handle (for the clipboard and device contexts) while it lives.
class CHeadlessSchematicWindow : public IWindowSeam {
public:
    CHeadlessSchematicWindow()
    {
        Headless::Reset();
        WNDCLASSEX wc{};
        if (!GetClassInfoEx(nullptr, "DrawingValueWindow", &wc)) {
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = "DrawingValueWindow";
            RegisterClassEx(&wc);
        }
        m_hWnd = CreateWindowEx(0, "DrawingValueWindow", "", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr, nullptr,
                                nullptr);
        EXPECT_NE(m_hWnd, nullptr);
        SetWindowSeam(this);
    }
    ~CHeadlessSchematicWindow() override
    {
        SetWindowSeam(nullptr);
        DestroyWindow(m_hWnd);
        Headless::Reset();
    }
    bool IsVisible(CSchematicWnd*) override { return false; }
    void RedrawItem(CSchematicWnd*, CInst*) override {}
    void RedrawItemRect(CSchematicWnd*, CInst*, const CRect&) override {}
    void RedrawItemSides(CSchematicWnd*, CInst*, bool) override {}
    void RedrawView(CSchematicWnd*, UINT) override {}
    HWND GetWindowHandle(CSchematicWnd*) override { return m_hWnd; }
    CSchematicWnd* Handle() { return reinterpret_cast<CSchematicWnd*>(this); }

    HWND m_hWnd = nullptr;
};

} // namespace drawingvalues

// The root module runs in an engine whose bitmap store is the fixture's.
class DrawingValueFixture : public ::testing::Test {
protected:
    DrawingValueFixture() { m_synth.m_pBitmapStore = &m_store; }
    void SetUp() override
    {
        drawingvalues::RegisterHelpers();
        m_pSource = Add(new drawingvalues::CValueSource(&m_root));
        m_pSink = Add(new drawingvalues::CValueSink(&m_root));
    }

    template <class T> T* Add(T* p) { return AddToRoot(m_root, p); }
    CInst* Make(WORD typeId) { return MakeInRoot(m_root, typeId); }
    void Link(CInst* pFrom, int output, CInst* pTo, int input)
    {
        m_root.AddLink(pFrom->GetOutput(output), pTo->GetInput(input));
        pTo->OnInputLinkChanged(input);
    }
    // Source output to input of p.
    void LinkSource(int output, CInst* p, int input) { Link(m_pSource, output, p, input); }
    void LinkToSink(CInst* p, int output, int sinkInput) { Link(p, output, m_pSink, sinkInput); }

    CBitmapStore m_store;
    CSynth m_synth;
    CInstCustom m_root{1, nullptr, nullptr, &m_synth};
    drawingvalues::CValueSource* m_pSource = nullptr;
    drawingvalues::CValueSink* m_pSink = nullptr;
};
