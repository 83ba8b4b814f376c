#pragma once
// One operand of the DSP translator's operand stack, and the translator's error.

#include <cstdint>

#include "platform/mfc/CString.h"

// Value types of the DSP language; every value has four lanes.
enum DspValueType : int { DSP_FLOAT = 0, DSP_DOUBLE = 1, DSP_BOOL = 2, DSP_INT = 3 };

// Thrown by value; a translation stops at the first one.
class CDspTranslatorError {
public:
    explicit CDspTranslatorError(const char* pszMessage) : m_message(pszMessage) {}
    explicit CDspTranslatorError(int nCode) : m_nCode(nCode) {}
    CString m_message;   // empty when only a number is carried
    int m_nCode = 0;
};

class CDspStackItem {
public:
    enum Kind : int { SI_REG = 0, SI_VAR = 1, SI_CONST = 2 };

    CDspStackItem() = default;
    // nSecond 999 means "same as the first".
    static CDspStackItem Register(int type, int nFirst, int nSecond = 999);
    static CDspStackItem Var(int type, const CString& name);
    static CDspStackItem Const(int type, double value);

    // The operand as an instruction names it; index is a lane (0, or 2 for a double's upper half).
    CString GetName(int index = 0) const;
    int GetXmm(int index = 0) const;

    bool IsRegister() const { return m_kind == SI_REG; }
    bool IsVar() const { return m_kind == SI_VAR; }
    bool IsConst() const { return m_kind == SI_CONST; }

    int m_kind = SI_CONST;
    int m_type = DSP_FLOAT;
    CString m_name;
    double m_value = 0.0;
    uint16_t m_firstRegister = 0;
    uint16_t m_secondRegister = 0;
};
