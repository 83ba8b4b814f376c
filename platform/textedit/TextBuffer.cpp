#include "platform/textedit/TextBuffer.h"

#include <algorithm>
#include <cstring>

#include "platform/textedit/TextView.h"

namespace {

// The pieces of a text between its line breaks (CR LF, LF CR, CR and LF each end one).
std::vector<std::string_view> SplitLines(const char* p, size_t n)
{
    std::vector<std::string_view> pieces;
    size_t begin = 0;
    for (size_t i = 0; i < n; ++i) {
        const char c = p[i];
        if (c != '\r' && c != '\n')
            continue;
        pieces.emplace_back(p + begin, i - begin);
        if (i + 1 < n && (p[i + 1] == '\r' || p[i + 1] == '\n') && p[i + 1] != c)
            ++i;
        begin = i + 1;
    }
    pieces.emplace_back(p + begin, n - begin);
    return pieces;
}

}  // namespace

CTextBuffer::CTextBuffer() { m_lines.resize(1); }

CTextBuffer::~CTextBuffer()
{
    for (CTextView* pView : std::vector<CTextView*>(m_views))
        pView->DetachBuffer(this);
}

void CTextBuffer::InitNew()
{
    m_lines.clear();
    m_lines.resize(1);
    ClearUndo();
    for (CTextView* pView : m_views)
        pView->ResetView();
}

void CTextBuffer::FreeAll()
{
    m_lines.clear();
    ClearUndo();
}

void CTextBuffer::ClearUndo()
{
    m_undo.clear();
    m_redo.clear();
    m_mergeTyping = false;
    m_groupDepth = 0;
}

int CTextBuffer::GetLineLength(int line) const
{
    return line >= 0 && line < GetLineCount() ? static_cast<int>(m_lines[line].text.size()) : 0;
}

const char* CTextBuffer::GetLineChars(int line) const
{
    return line >= 0 && line < GetLineCount() ? m_lines[line].text.c_str() : "";
}

DWORD CTextBuffer::GetLineFlags(int line) const
{
    return line >= 0 && line < GetLineCount() ? m_lines[line].flags : 0;
}

void CTextBuffer::SetLineFlags(int line, DWORD flags)
{
    if (line < 0 || line >= GetLineCount() || m_lines[line].flags == flags)
        return;
    m_lines[line].flags = flags;
    for (CTextView* pView : m_views)
        pView->OnLineFlagsChanged(line);
}

std::vector<DWORD> CTextBuffer::GetAllFlags() const
{
    std::vector<DWORD> flags;
    flags.reserve(m_lines.size());
    for (const SLine& l : m_lines)
        flags.push_back(l.flags);
    return flags;
}

CString CTextBuffer::GetText() const
{
    if (m_lines.empty() || (m_lines.size() == 1 && m_lines[0].text.empty()))
        return CString();
    size_t total = 0;
    for (const SLine& l : m_lines)
        total += l.text.size() + 2;
    std::string s;
    s.reserve(total);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (i)
            s += "\r\n";
        s += m_lines[i].text;
    }
    return CString(std::move(s));
}

STextPos CTextBuffer::Clamp(STextPos pos) const
{
    if (m_lines.empty())
        return {};
    pos.line = std::clamp(pos.line, 0, GetLineCount() - 1);
    pos.ch = std::clamp(pos.ch, 0, GetLineLength(pos.line));
    return pos;
}

CString CTextBuffer::GetText(STextPos start, STextPos end) const
{
    start = Clamp(start);
    end = Clamp(end);
    if (end < start)
        std::swap(start, end);
    std::string s;
    for (int line = start.line; line <= end.line; ++line) {
        const std::string& t = m_lines[line].text;
        const int from = line == start.line ? start.ch : 0;
        const int to = line == end.line ? end.ch : static_cast<int>(t.size());
        s.append(t, from, to - from);
        if (line != end.line)
            s += "\r\n";
    }
    return CString(std::move(s));
}

void CTextBuffer::SetText(const char* pszText)
{
    m_lines.clear();
    ClearUndo();
    const char* p = pszText ? pszText : "";
    const std::vector<std::string_view> pieces = SplitLines(p, std::strlen(p));
    m_lines.resize(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i)
        m_lines[i].text.assign(pieces[i]);
    for (CTextView* pView : m_views)
        pView->ResetView();
}

STextPos CTextBuffer::RawInsert(STextPos pos, const char* pText, size_t n)
{
    const std::vector<std::string_view> pieces = SplitLines(pText, n);
    SLine& first = m_lines[pos.line];
    if (pieces.size() == 1) {
        first.text.insert(static_cast<size_t>(pos.ch), pieces[0]);
        return {pos.line, pos.ch + static_cast<int>(pieces[0].size())};
    }
    const size_t k = pieces.size() - 1;
    std::string tail = first.text.substr(static_cast<size_t>(pos.ch));
    const DWORD flags = first.flags;
    first.text.resize(static_cast<size_t>(pos.ch));
    first.text.append(pieces[0]);
    std::vector<SLine> added(k);
    for (size_t i = 1; i <= k; ++i)
        added[i - 1].text.assign(pieces[i]);
    const int endCh = static_cast<int>(added.back().text.size());
    added.back().text += tail;
    if (pos.ch == 0) {
        // The line's text moved down whole, so its markers go with it.
        first.flags = 0;
        added.back().flags = flags;
    }
    m_lines.insert(m_lines.begin() + pos.line + 1, std::make_move_iterator(added.begin()),
                   std::make_move_iterator(added.end()));
    return {pos.line + static_cast<int>(k), endCh};
}

void CTextBuffer::RawDelete(STextPos start, STextPos end)
{
    SLine& first = m_lines[start.line];
    if (start.line == end.line) {
        first.text.erase(static_cast<size_t>(start.ch), static_cast<size_t>(end.ch - start.ch));
        return;
    }
    const SLine& last = m_lines[end.line];
    first.text.resize(static_cast<size_t>(start.ch));
    first.text.append(last.text, static_cast<size_t>(end.ch));
    if (start.ch == 0)
        first.flags = last.flags;   // what is left of the text is the last line's
    m_lines.erase(m_lines.begin() + start.line + 1, m_lines.begin() + end.line + 1);
}

void CTextBuffer::BeginUndoGroup(int action)
{
    if (m_groupDepth++ == 0) {
        m_undo.push_back(SGroup{action, {}});
        m_redo.clear();
    }
}

void CTextBuffer::FlushUndoGroup()
{
    if (m_groupDepth == 0)
        return;
    if (--m_groupDepth == 0 && !m_undo.empty() && m_undo.back().records.empty())
        m_undo.pop_back();
}

void CTextBuffer::Record(SRecord&& rec, int action)
{
    m_redo.clear();
    const STextPos end = rec.end;
    const bool bTyping = action == kTextActionTyping && rec.bInsert;
    if (m_groupDepth > 0 && !m_undo.empty()) {
        m_undo.back().records.push_back(std::move(rec));
    } else if (bTyping && m_mergeTyping && rec.start == m_typingEnd && !m_undo.empty() &&
               m_undo.back().action == kTextActionTyping) {
        m_undo.back().records.push_back(std::move(rec));
    } else {
        m_undo.push_back(SGroup{action, {}});
        m_undo.back().records.push_back(std::move(rec));
    }
    m_mergeTyping = bTyping;
    m_typingEnd = end;
}

STextPos CTextBuffer::InsertText(CTextView* pSource, STextPos pos, const char* pszText, int action, bool bUndo)
{
    if (m_lines.empty())
        m_lines.resize(1);
    pos = Clamp(pos);
    const size_t n = pszText ? std::strlen(pszText) : 0;
    if (n == 0)
        return pos;
    const DWORD flagsBefore = m_lines[pos.line].flags;
    const int linesBefore = GetLineCount();
    const STextPos end = RawInsert(pos, pszText, n);
    if (bUndo)
        Record(SRecord{true, pos, end, std::string(pszText, n), {flagsBefore}}, action);
    UpdateViews(pSource, pos.line, GetLineCount() != linesBefore);
    return end;
}

void CTextBuffer::DeleteText(CTextView* pSource, STextPos start, STextPos end, int action, bool bUndo)
{
    if (m_lines.empty())
        return;
    start = Clamp(start);
    end = Clamp(end);
    if (end < start)
        std::swap(start, end);
    if (start == end)
        return;
    if (bUndo) {
        SRecord rec{false, start, end, GetText(start, end).str(), {}};
        for (int line = start.line; line <= end.line; ++line)
            rec.flags.push_back(m_lines[line].flags);
        Record(std::move(rec), action);
    }
    RawDelete(start, end);
    UpdateViews(pSource, start.line, end.line != start.line);
}

void CTextBuffer::ApplyReverse(const SRecord& rec, bool bUndo)
{
    // Undo reverses the record; redo does it again. Flags come back as they were before it.
    const bool bInsertNow = rec.bInsert != bUndo;
    if (bInsertNow)
        RawInsert(rec.start, rec.text.data(), rec.text.size());
    else
        RawDelete(rec.start, rec.end);
    if (bUndo)
        for (size_t i = 0; i < rec.flags.size(); ++i)
            if (rec.start.line + static_cast<int>(i) < GetLineCount())
                m_lines[rec.start.line + i].flags = rec.flags[i];
}

bool CTextBuffer::Undo(CTextView* pSource, STextPos& caret)
{
    if (m_undo.empty())
        return false;
    m_groupDepth = 0;
    SGroup group = std::move(m_undo.back());
    m_undo.pop_back();
    for (auto it = group.records.rbegin(); it != group.records.rend(); ++it)
        ApplyReverse(*it, true);
    if (!group.records.empty()) {
        const SRecord& first = group.records.front();
        caret = first.bInsert ? first.start : first.end;
    }
    m_redo.push_back(std::move(group));
    m_mergeTyping = false;
    UpdateViews(pSource, 0, true);
    return true;
}

bool CTextBuffer::Redo(CTextView* pSource, STextPos& caret)
{
    if (m_redo.empty())
        return false;
    SGroup group = std::move(m_redo.back());
    m_redo.pop_back();
    for (const SRecord& rec : group.records)
        ApplyReverse(rec, false);
    if (!group.records.empty()) {
        const SRecord& last = group.records.back();
        caret = last.bInsert ? last.end : last.start;
    }
    m_undo.push_back(std::move(group));
    m_mergeTyping = false;
    UpdateViews(pSource, 0, true);
    return true;
}

int CTextBuffer::OffsetToLine(int offset) const
{
    if (offset < 0)
        return -1;
    int start = 0;
    const int count = GetLineCount();
    for (int line = 0; line < count; ++line) {
        const int len = static_cast<int>(m_lines[line].text.size());
        if (line == count - 1)
            return offset <= start + len ? line : -1;
        if (offset < start + len + 2)
            return line;
        start += len + 2;
    }
    return -1;
}

int CTextBuffer::LineToOffset(int line) const
{
    int offset = 0;
    for (int i = 0; i < line && i < GetLineCount(); ++i)
        offset += static_cast<int>(m_lines[i].text.size()) + 2;
    return offset;
}

void CTextBuffer::AddView(CTextView* pView)
{
    if (pView && std::find(m_views.begin(), m_views.end(), pView) == m_views.end())
        m_views.push_back(pView);
}

void CTextBuffer::RemoveView(CTextView* pView) { std::erase(m_views, pView); }

void CTextBuffer::UpdateViews(CTextView* pSource, int firstLine, bool bLinesChanged)
{
    for (CTextView* pView : m_views)
        pView->OnBufferChanged(pSource, firstLine, bLinesChanged);
}
