#pragma once
// One style value and one step of a reference's operation chain. Values are copied whole, operations
// and their arguments included.

#include <vector>

#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

class CStyleValue;

// One operation of a chain: a lower-case name and its arguments as written (each may be a reference).
class CStyleOperation {
public:
    CString m_name;
    std::vector<CStyleValue> m_args;
};

class CStyleValue {
public:
    enum Kind : int { kNone = 0, kInt = 1, kFloat = 2, kText = 3, kColor = 4 };
    static constexpr DWORD kOpaqueBlack = 0xFF000000u;

    // Undefined: kind 0, opaque black, 0.0, no reference.
    CStyleValue() = default;
    CStyleValue(const CString& name, int value) : m_name(name), m_kind(kInt), m_int(value) {}
    CStyleValue(const CString& name, float value) : m_name(name), m_kind(kFloat), m_float(value) {}
    CStyleValue(const CString& name, const CString& text) : m_name(name), m_kind(kText), m_text(text) {}
    CStyleValue(const CString& name, const char* pszText) : CStyleValue(name, CString(pszText)) {}
    CStyleValue(const CString& name, DWORD color) : m_name(name), m_kind(kColor), m_color(color) {}

    // A reference, or a value of some kind; lookups pass undefined entries by.
    bool IsDefined() const { return m_isReference || m_kind != kNone; }
    // A size or count: style files give it as a whole or a decimal number.
    float AsNumber() const { return m_kind == kFloat ? m_float : static_cast<float>(m_int); }

    CString m_name;
    bool m_isReference = false;
    int m_kind = kNone;
    INT32 m_int = 0;
    float m_float = 0.0f;
    CString m_text;
    DWORD m_color = kOpaqueBlack;
    INT32 m_refId = -1;      // id of the referenced key as last found
    INT32 m_refPass = -1;    // resolution pass that last resolved this reference
    CString m_refName;
    std::vector<CStyleOperation> m_operations;
    CString m_operationText; // the chain as written after the referenced name
};

// Reads one value from the front of text under the given name and removes what it read; an empty or
// unreadable text gives an undefined value and removes nothing.
void ParseStyleValue(CStyleValue& result, const CString& name, CString& text);
