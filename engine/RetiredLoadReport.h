#pragma once
// What a load met of components of retired types: which came in as the modules that replace them
// (label and old type id), and how many links to them were kept or dropped. The engine tells the
// user once, at the end of the load. Main thread.

#include <vector>

#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

class CRetiredLoadReport {
public:
    void NoteComponent(const CString& label, WORD typeId);
    void NoteLink(bool bKept);
    // The notice for the user; empty when the load met no retired component.
    CString GetText() const;
    void Clear();

private:
    struct SEntry {
        CString label;
        WORD typeId;
    };
    std::vector<SEntry> m_entries;
    int m_kept = 0;
    int m_dropped = 0;
};
