#pragma once
// The error raised while component type descriptors are built and components are loaded. It carries
// the system's own text; callers that show it take what().

#include <stdexcept>

#include "platform/mfc/CString.h"

class CInstLoadError : public std::runtime_error {
public:
    // The code tells faults apart where the text alone is not enough; 0 for most.
    explicit CInstLoadError(const CString& text, int code = 0) : std::runtime_error(text.str()), m_code(code) {}

    CString GetText() const { return CString(what()); }
    int GetCode() const { return m_code; }

private:
    int m_code;
};

// Code of the error a layout raises on a face that is not a standard face.
constexpr int kInstErrorNotStandardFace = 42;
