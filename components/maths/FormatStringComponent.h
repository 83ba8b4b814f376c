#pragma once
// CInstFormatString (407): formats one value with a printf-style format from input 1. Only a format
// made of conversions, doubled percent signs and other characters, with at most one conversion of a
// known kind, reaches the formatter, and the one value passed always has the type that conversion
// reads; anything else gives an empty text.

#include <memory>
#include <string>

#include "core/Inst.h"

// How a format is used: which value it reads and the format text the formatter gets.
enum class EFormatValue {
    Invalid,   // not a format this component formats: the text stays empty
    None,      // no conversion
    Float,     // passed as double
    Int,       // passed as 32-bit int
    Int64,     // a 64-bit size prefix: the Int zero-extended to 64 bits
    String,    // narrow text; wide and counted string forms are rewritten to %s
};

struct SFormatPlan {
    EFormatValue value = EFormatValue::Invalid;
    std::string format;
};

// Checks a format against the conversion patterns (flags, width, precision, size prefix and letter of
// a string, float or int conversion; no star, %c, %p or %n). A conversion longer than
// kMaxFormatConversionLength characters is not accepted. Pure: any thread.
constexpr int kMaxFormatConversionLength = 64;
SFormatPlan PlanFormat(const CString& format);
// The formatted text of the plan with the one value it reads (the others are ignored).
CString FormatWithPlan(const SFormatPlan& plan, float f, int n, const CString& s);

class CInstFormatString : public CInst {
public:
    CInstFormatString(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstFormatString() override;

    CString GetName() override;
    CString GetDescription() override;
    // Formats with the id's inputs, then fires output 0 with the same id.
    void L2R_TriggerId(DWORD id, int index) override;
    // Output 0: the text of the last formatting; formats once when none happened yet.
    CString R2L_GetString(DWORD id, int index) override;

private:
    void FormatValue(DWORD id);

    std::unique_ptr<CString> m_pText;
};
