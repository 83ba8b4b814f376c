#pragma once
// The state record of a code editor: its text, the flag bits per line and the first visible line.
// Undo steps keep copies of it. Main thread.

#include <map>

#include "platform/mfc/CString.h"

// The common base of editor state records.
class CStateData {
public:
    virtual ~CStateData() = default;
    virtual CStateData* Clone() const = 0;
};

class CMultiLineStateData : public CStateData {
public:
    CMultiLineStateData() = default;
    CMultiLineStateData(const CMultiLineStateData&) = default;
    CMultiLineStateData& operator=(const CMultiLineStateData&) = default;
    ~CMultiLineStateData() override = default;
    CStateData* Clone() const override { return new CMultiLineStateData(*this); }

    bool operator==(const CMultiLineStateData& other) const
    {
        return m_text == other.m_text && m_lineFlags == other.m_lineFlags && m_topLine == other.m_topLine;
    }

    CString m_text;
    std::map<int, int> m_lineFlags;
    int m_topLine = 0;
};
