#pragma once
// A test owner of multi-line editors: a distinct opaque colour per part (overridable), a parser
// it is given, and counts and copies of what the editor told it.

#include <functional>
#include <map>
#include <vector>

#include "codeeditor/MultiLineEditor.h"

class CTestEditorOwner : public IMultiLineEditorOwner {
public:
    static DWORD PartColor(int part)
    {
        const DWORD p = static_cast<DWORD>(part);
        return 0xFF000000u | (((p * 97 + 20) % 256) << 16) | (((p * 57 + 140) % 256) << 8) | ((p * 151 + 60) % 256);
    }

    CMultiLineEditorParser* GetParser() override { return m_pParser; }
    float GetFontSize() override { return m_fontSize; }
    void OnTextChanged() override { ++m_textChanged; }
    void OnEditorClosed(const CMultiLineStateData& oldState, const CMultiLineStateData& newState) override
    {
        m_closed.push_back({oldState, newState});
        if (m_onClosed)
            m_onClosed();
    }
    DWORD GetEditorColor(int part) override
    {
        ++m_colorQueries;
        if (auto it = m_colors.find(part); it != m_colors.end())
            return it->second;
        return part >= 0 && part <= 25 ? PartColor(part) : 0xFFFF0000u;
    }
    DWORD GetSyntaxColor(int code, bool background) override
    {
        if (auto it = m_syntax.find({code, background}); it != m_syntax.end())
            return it->second;
        return 0x00FFFFFF;
    }
    void OnMenuCommand(UINT id) override { m_commands.push_back(id); }

    CMultiLineEditorParser* m_pParser = nullptr;
    float m_fontSize = 14.0f;
    int m_textChanged = 0;
    int m_colorQueries = 0;
    std::map<int, DWORD> m_colors;
    std::map<std::pair<int, bool>, DWORD> m_syntax;
    std::vector<std::pair<CMultiLineStateData, CMultiLineStateData>> m_closed;
    std::vector<UINT> m_commands;
    std::function<void()> m_onClosed;
};

// A parser that hands out a fixed table (copied for each parse).
class CFixedParser : public CMultiLineEditorParser {
public:
    void Parse(CMultiLineEditor*, CLineSpanTable& table) override
    {
        ++m_parses;
        for (const auto& line : m_lines) {
            CLineSpans spans;
            for (const CColourSpan& s : line)
                spans.push_back(new CColourSpan(s));
            table.push_back(std::move(spans));
        }
    }
    std::vector<std::vector<CColourSpan>> m_lines;
    int m_parses = 0;
};
