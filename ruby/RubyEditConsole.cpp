// The console text of a Ruby component.

#include "ruby/RubyEdit.h"

#include "core/InstCustom.h"
#include "engine/Synth.h"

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
    const float p = GetOutputPaneHeight();
    if (!m_pSynth || !m_pParentInstCustom || m_pSynth->m_pShownModule != m_pParentInstCustom || p <= 0.5f)
        return;
    InvalidateArea(Gdiplus::RectF(1.0f, m_innerHeight - p + 0.5f, m_innerWidth, p - 0.5f));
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
