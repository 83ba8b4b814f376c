#include "engine/RetiredLoadReport.h"

void CRetiredLoadReport::NoteComponent(const CString& label, WORD typeId) { m_entries.push_back({label, typeId}); }

void CRetiredLoadReport::NoteLink(bool bKept) { ++(bKept ? m_kept : m_dropped); }

CString CRetiredLoadReport::GetText() const
{
    if (m_entries.empty())
        return CString();
    CString text("These components are of retired types and were loaded as modules that stand in for them:\n");
    for (const SEntry& entry : m_entries) {
        CString line;
        line.Format("    '%s' (type %d)\n", entry.label.GetString(), static_cast<int>(entry.typeId));
        text += line;
    }
    CString links;
    links.Format("Links to them: %d kept, %d dropped.", m_kept, m_dropped);
    return text + links;
}

void CRetiredLoadReport::Clear()
{
    m_entries.clear();
    m_kept = m_dropped = 0;
}
