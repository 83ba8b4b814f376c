#include "editor/support/StyleSet.h"

#include <utility>

CStyleKeyTable::CStyleKeyTable(std::vector<CString> names) : m_names(std::move(names))
{
    m_index.reserve(m_names.size());
    for (size_t i = 0; i < m_names.size(); ++i)
        m_index.emplace(m_names[i].str(), static_cast<int>(i));   // emplace keeps the first of equal names
}

int CStyleKeyTable::Find(const CString& name) const
{
    auto it = m_index.find(name.str());
    return it == m_index.end() ? -1 : it->second;
}

CStyleSet::CStyleSet(const CStyleKeyTable* pKeys, const CStyleSet* pFallback) : m_keys(pKeys), m_fallback(pFallback)
{
}

const CStyleValue& CStyleSet::Lookup(int id) const
{
    const CStyleSet* pSet = this;
    for (;;) {
        const CStyleValue& candidate = (id >= 0 && id < static_cast<int>(pSet->m_entries.size()))
                                           ? pSet->m_entries[static_cast<size_t>(id)]
                                           : pSet->m_sentinel;
        if (candidate.IsDefined() || !pSet->m_fallback)
            return candidate;
        pSet = pSet->m_fallback;
    }
}

int CStyleSet::IdOfKey(const CString& name) const
{
    if (name.IsEmpty())
        return -1;
    if (m_keys) {
        const int id = m_keys->Find(name);
        if (id >= 0)
            return id;
    }
    if (m_fallback) {
        const int id = m_fallback->IdOfKey(name);
        if (id >= 0)
            return id;
    }
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].m_name == name)
            return static_cast<int>(i);
    return -1;
}

CString CStyleSet::NameOfId(int id) const
{
    if (id < 0)
        return CString();
    if (id < static_cast<int>(m_entries.size()) && !m_entries[static_cast<size_t>(id)].m_name.IsEmpty())
        return m_entries[static_cast<size_t>(id)].m_name;
    CString name;
    if (m_fallback)
        name = m_fallback->NameOfId(id);
    if (name.IsEmpty() && m_keys && id < m_keys->GetSize())
        name = m_keys->GetName(id);
    return name;
}

int CStyleSet::GetCount() const
{
    int count = m_fallback ? m_fallback->GetCount() : 0;
    if (m_keys && m_keys->GetSize() > count)
        count = m_keys->GetSize();
    if (static_cast<int>(m_entries.size()) > count)
        count = static_cast<int>(m_entries.size());
    return count;
}

void CStyleSet::SetValue(int id, const CStyleValue& value)
{
    if (id < 0)
        return;
    CStyleValue copy = value;   // value may be one of our own entries, which growing would move
    if (static_cast<size_t>(id) >= m_entries.size())
        m_entries.resize(static_cast<size_t>(id) + 1);
    CStyleValue& entry = m_entries[static_cast<size_t>(id)];
    entry = std::move(copy);
    if (entry.m_name.IsEmpty())
        entry.m_name = NameOfId(id);
}
