#pragma once
// One variable that the generated assembler text declares: from the source or made by the translator.

#include "platform/mfc/CString.h"

class CDspDeclaration {
public:
    CString m_name;
    CString m_typeKeyword;     // "float", "polyintin", "streamout" ...
    int m_typeCode = 0;        // DspValueType
    bool m_generatedConstant = false;
    CString m_initialiser;     // written right after the name; begins with "=" when present
    int m_elementCount = 0;    // 0 for a single variable
};
