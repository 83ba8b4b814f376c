// The code editor on a 20,000-line text: SetText; one typed character with its after-edit notice
// and the repaint of its line (in a headless window); one screen of 60 lines by 120 columns with
// colour spans painted without a window.
#include <benchmark/benchmark.h>

#include <memory>

#include "codeeditor/MultiLineEditor.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/Headless.h"

namespace {

class CBenchOwner : public IMultiLineEditorOwner {
public:
    float GetFontSize() override { return 14.0f; }
    void OnTextChanged() override { ++m_changes; }
    void OnEditorClosed(const CMultiLineStateData&, const CMultiLineStateData&) override {}
    DWORD GetEditorColor(int part) override { return part == 1 ? 0xFF000000u : 0xFFFFFFFFu; }
    DWORD GetSyntaxColor(int code, bool background) override
    {
        return background ? 0x00FFFFFFu : 0xFF000000u | static_cast<DWORD>(code * 0x203040);
    }
    int m_changes = 0;
};

// Spans of eight characters in four codes over every line.
class CBenchParser : public CMultiLineEditorParser {
public:
    void Parse(CMultiLineEditor* pEditor, CLineSpanTable& table) override
    {
        for (int line = 0; line < pEditor->GetLineCount(); ++line) {
            CLineSpans spans;
            const int n = pEditor->GetTextBuffer().GetLineLength(line);
            for (int s = 0; s < n; s += 8)
                spans.push_back(new CColourSpan(s, std::min(n, s + 8) - 1, (s / 8) % 4));
            table.push_back(std::move(spans));
        }
    }
};

CString LongText()
{
    CString text;
    const CString line(std::string(118, 'x') + "\t;");
    for (int i = 0; i < 20000; ++i) {
        text += line;
        text += "\r\n";
    }
    return text;
}

void BM_SetText20000Lines(benchmark::State& state)
{
    CBenchOwner owner;
    CMultiLineEditor editor(&owner);
    const CString text = LongText();
    for (auto _ : state)
        editor.SetText(text);
}
BENCHMARK(BM_SetText20000Lines)->Unit(benchmark::kMillisecond);

void BM_TypeOneCharacter(benchmark::State& state)
{
    Headless::Reset();
    CBenchOwner owner;
    CMultiLineEditor editor(&owner);
    editor.SetText(LongText());
    // A schematic-sized window that paints itself opaque, as the schematic does.
    WNDCLASSEX wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = "BenchSchematic";
    RegisterClassEx(&wc);
    CWnd parent;
    parent.CreateEx(0, "BenchSchematic", "", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 900, nullptr, nullptr);
    editor.CreateEditorWindow(&parent, RECT{0, 0, 1000, 900}, 3, WS_CHILD | WS_VISIBLE);
    editor.SetFocus();
    editor.SetCursorPos({100, 5});
    editor.ScrollToLine(90);
    Headless::RunUntilIdle();
    int i = 0;
    for (auto _ : state) {
        // Each character on another shown line, so that no line grows long.
        state.PauseTiming();
        editor.SetCursorPos({100 + i++ % 40, 5});
        editor.UpdateWindow();
        state.ResumeTiming();
        editor.SendMessage(WM_CHAR, 'a', 0);
        editor.UpdateWindow();
    }
    editor.DestroyWindow();
    parent.DestroyWindow();
    Headless::Reset();
}
BENCHMARK(BM_TypeOneCharacter)->Unit(benchmark::kMicrosecond);


void BM_PaintScreenWithSpans(benchmark::State& state)
{
    struct SParsingOwner : CBenchOwner {
        CBenchParser parser;
        CMultiLineEditorParser* GetParser() override { return &parser; }
    } owner;
    CMultiLineEditor editor(&owner);
    editor.SetText(LongText());
    editor.Reparse();
    editor.ScrollToLine(5000);
    // The 14-pixel font of zoom 7; the area is sized to 60 rows of 120 columns beside the margin.
    Gdiplus::Bitmap probe(8, 8, PixelFormat32bppPARGB);
    Gdiplus::Graphics probeGraphics(&probe);
    editor.DrawToGraphics(&probeGraphics, RECT{0, 0, 400, 100}, 7.0f);
    const RECT area{0, 0, editor.GetMarginWidth() + 120 * editor.GetCharWidth(), 60 * editor.GetLineHeight()};
    Gdiplus::Bitmap target(area.right, area.bottom, PixelFormat32bppPARGB);
    Gdiplus::Graphics g(&target);
    for (auto _ : state) {
        editor.ResetBackBuffer();
        editor.DrawToGraphics(&g, area, 7.0f);
    }
    state.counters["lines"] = editor.GetDrawnLines();
    state.counters["columns"] = (area.right - editor.GetMarginWidth()) / editor.GetCharWidth();
}
BENCHMARK(BM_PaintScreenWithSpans)->Unit(benchmark::kMillisecond);

}  // namespace
