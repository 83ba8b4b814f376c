#pragma once
// Names that code of both languages may use without declaring them: per-process stream fields
// (fixed offsets into a sound process's data block) and numeric constants (four equal lanes).
// The tables are built at load time and read-only afterwards; any thread may read them.

#include <cstdint>
#include <vector>

#include "platform/mfc/CString.h"

// Variable kind codes shared with the code variables.
constexpr int kPredefinedKindFloat = 1;
constexpr int kPredefinedKindInt = 3;
constexpr int kPredefinedKindDouble = 4;

struct SPredefinedName {
    const char* pszName;
    int nKind;   // kPredefinedKind...
};

// The 7 stream fields then the 18 constants, in their fixed order.
const std::vector<SPredefinedName>& PredefinedNames();
constexpr int kStreamFieldCount = 7;

// Byte offset of a stream field in the data block; -1 for any other name (case-sensitive).
int GetStreamOffset(const CString& name);
int GetStreamOffset(const char* pszName);

// The bit pattern of one lane of a predefined constant: 32 bits for kind 1, 64 for kind 4.
// False (outputs untouched) for a name that is not a constant.
bool GetPredefinedConstant(const CString& name, int& nKind, uint64_t& nBits);
