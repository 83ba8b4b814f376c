#pragma once
// A set of style values numbered by a key-name table, with an optional fallback set that answers the
// ids it does not define. Setting texts fill a set (StyleParse.cpp reads them); nothing here locks.

#include <string>
#include <unordered_map>
#include <vector>

#include "editor/support/StyleValue.h"
#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

// An ordered list of key names; a key's id is its position. Never changed once built.
class CStyleKeyTable {
public:
    CStyleKeyTable() = default;
    explicit CStyleKeyTable(std::vector<CString> names);

    int GetSize() const { return static_cast<int>(m_names.size()); }
    const CString& GetName(int id) const { return m_names[static_cast<size_t>(id)]; }
    // Case-sensitive; -1 when absent. The first of equal names wins.
    int Find(const CString& name) const;

private:
    std::vector<CString> m_names;
    std::unordered_map<std::string, int> m_index;
};

class CStyleSet {
public:
    // Neither the table nor the fallback is owned; both must outlive the set.
    CStyleSet(const CStyleKeyTable* pKeys, const CStyleSet* pFallback);

    // This set's entry if defined, else the fallback's answer, else the last sentinel asked; never fails.
    const CStyleValue& Lookup(int id) const;
    // Key table first, then the fallback's ids, then names this set defined; -1 when none matches.
    int IdOfKey(const CString& name) const;
    // Entry name, else the fallback's, else the key table's; empty when none.
    CString NameOfId(int id) const;
    // The ids the set spans: the largest of the fallback's count, the key table and the entries.
    int GetCount() const;
    // Copies the value into entry id, growing the entries; an unnamed value takes NameOfId(id).
    void SetValue(int id, const CStyleValue& value);
    void Clear() { m_entries.clear(); }
    int GetEntryCount() const { return static_cast<int>(m_entries.size()); }

    // Replaces the entries by the text's values and resolves them; true when every line read and
    // every reference resolved.
    bool Parse(const CString& text);
    // The resource's bytes up to the first zero, parsed; false (set untouched) when it is missing.
    bool LoadFromResource(UINT nID, LPCSTR pszType);
    // The file's text parsed; a file that cannot be read parses as an empty text.
    bool LoadFromFile(const CString& path);
    // Copies the fallback's values into the undefined entries and resolves every reference.
    bool ResolveAll();

private:
    bool ResolveValues(std::vector<CStyleValue>& values, int pass);
    bool ResolveValue(CStyleValue& value, int pass);
    bool ApplyOperations(CStyleValue& value, int pass);

    CStyleValue m_sentinel;
    const CStyleKeyTable* m_keys;
    std::vector<CStyleValue> m_entries;
    const CStyleSet* m_fallback;
};
