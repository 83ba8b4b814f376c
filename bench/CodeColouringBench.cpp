// Colouring runs on every keystroke: formatting plus the cut into lines of a long DSP text and of a
// long assembler text (each should stay well under 5 ms).
#include <benchmark/benchmark.h>

#include "codeeditor/CodeParser.h"
#include "components/stream/StreamCode.h"

namespace {

CString Lines(const char* pszHeader, const char* const* ppLines, int kinds, int lines)
{
    CString text = pszHeader;
    for (int n = 0; n < lines; ++n) {
        text += ppLines[n % kinds];
        text += "\r\n";
    }
    return text;
}

// An editor owner with the code component's parser; colours are not asked for here.
class CBenchOwner : public IMultiLineEditorOwner {
public:
    explicit CBenchOwner(CMultiLineEditorParser* pParser) : m_pParser(pParser) {}
    CMultiLineEditorParser* GetParser() override { return m_pParser; }
    float GetFontSize() override { return 16.0f; }
    void OnTextChanged() override {}
    void OnEditorClosed(const CMultiLineStateData&, const CMultiLineStateData&) override {}
    DWORD GetEditorColor(int) override { return 0xFF000000; }

private:
    CMultiLineEditorParser* m_pParser;
};

// Reparse: the old spans freed, CCodeParser::Parse over the editor's text.
void Colour(benchmark::State& state, const CString& text, WORD typeId)
{
    const float position[2] = {0, 0};
    CInstStreamCode component(typeId, nullptr, position);
    CCodeParser parser(&component);
    CBenchOwner owner(&parser);
    CMultiLineEditor editor(&owner);
    editor.SetText(text);
    editor.Reparse();
    if (component.HasCodeError())
        state.SkipWithError("the text does not parse");
    for (auto _ : state) {
        editor.Reparse();
        benchmark::DoNotOptimize(editor.GetLineSpanTable().data());
    }
}

void BM_ColourDsp500Lines(benchmark::State& state)
{
    const char* const kLines[] = {
        "y = (a + b) * c - d / 2; // mix",  "c = c * 0.99 + a * 0.01;",   "i = i + j * 3;",
        "p = p * q + a;",                  "d = e[3] - e[i] + b{0,1};",  "e[2] = y(1) * 0.5;",
        "j = (i << 2) >> 1; /* shift */",  "q = -p + sqrt(abs(c));",
    };
    const CString text = Lines("streamin a, b; streamout y; float c, d, e[8]; int i, j; double p, q;\r\n", kLines,
                               8, 500);
    Colour(state, text, kDspCodeTypeId);
}
BENCHMARK(BM_ColourDsp500Lines)->Unit(benchmark::kMillisecond);

void BM_ColourAsm2000Lines(benchmark::State& state)
{
    const char* const kLines[] = {
        "movaps xmm0,in; // load",   "mulps xmm0,g;",        "addps xmm0,acc[eax*4+16];", "movaps out,xmm0;",
        "mov eax,[esp+4];",          "shufps xmm0,xmm1,0x1b;", "fld st(1); fstp st(2);", "dec ecx; /* next */",
    };
    const CString text = Lines("streamin in; streamout out; float g = 0.5, acc[16];\r\n", kLines, 8, 2000);
    Colour(state, text, kAsmCodeTypeId);
}
BENCHMARK(BM_ColourAsm2000Lines)->Unit(benchmark::kMillisecond);

}  // namespace
