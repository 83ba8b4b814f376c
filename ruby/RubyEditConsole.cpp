// The console text of a Ruby component.

#include "ruby/RubyEdit.h"

void CInstRubyEdit::AppendConsoleText(const CString& text)
{
    if (text.IsEmpty())
        return;
    CString lines = text;
    lines.Remove('\r');
    lines.Replace("\n", "\r\n");
    std::lock_guard<std::mutex> lock(m_textLock);
    m_consoleText += lines;
    KeepLastLines(m_consoleText, m_consoleMaxLines);
    m_textsChanged = 1;
}

void CInstRubyEdit::ClearConsole()
{
    std::lock_guard<std::mutex> lock(m_textLock);
    m_consoleText.Empty();
    m_textsChanged = 1;
}

void CInstRubyEdit::GetConsoleState(int& maxLines, CString& text)
{
    std::lock_guard<std::mutex> lock(m_textLock);
    maxLines = m_consoleMaxLines;
    text = m_consoleText;
}

void CInstRubyEdit::InvalidateOutputPane()
{
    // The pane is the lower part of the body; redrawing the whole body is never too little.
    InvalidateArea(Gdiplus::RectF(-1.0f, -1.0f, m_innerWidth + 4.0f, m_innerHeight + 2.0f));
}

void CInstRubyEdit::SetWatch(const CString& name, const CString& valueText)
{
    const CString value = CutLongText(valueText);
    std::lock_guard<std::mutex> lock(m_textLock);
    m_watches[name.IsEmpty() ? CString("Quick Watch") : name] = value;
    m_textsChanged = 1;
}

void CInstRubyEdit::ClearWatches()
{
    std::lock_guard<std::mutex> lock(m_textLock);
    m_watches.clear();
    m_textsChanged = 1;
}

std::map<CString, CString> CInstRubyEdit::GetWatches()
{
    std::lock_guard<std::mutex> lock(m_textLock);
    return m_watches;
}
