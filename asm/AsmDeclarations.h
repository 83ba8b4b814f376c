#pragma once
// Declarations of assembler texts: the record the grammar fills for one declared name, and the
// actions that turn it into a variable of the current module and, for inputs and outputs, a
// connector declaration. Same serialisation as the rest of the assembler.

#include "platform/mfc/CString.h"

enum EAsmInitKind { kAsmInitNone = 0, kAsmInitValues = 1, kAsmInitRand = 2 };

struct CAsmDeclaration {
    CString m_name;
    CString m_keyword;
    CString m_laneValues[4] = {"0", "0", "0", "0"};
    CString m_arraySize = "1";
    CString m_randFirst;
    CString m_randSecond;
    int m_initKind = kAsmInitNone;
};
CAsmDeclaration& GetAsmDeclaration();

// Capture actions; each receives the matched text [first, last).
void SetDeclarationKeyword(const char* first, const char* last);
// Fresh defaults for the next name; the keyword stays.
void BeginDeclaration(const char* first, const char* last);
void SetLaneValues(const char* first, const char* last);
void SetLaneValue(int lane, const char* first, const char* last);
void SetArraySize(const char* first, const char* last);
void SetRandFirst(const char* first, const char* last);
void SetRandSecond(const char* first, const char* last);
void SetRandMode(const char* first, const char* last);

// Create actions: one variable appended to the current module (and a declaration for connectors).
void DeclareFloat();
void DeclareFloatArray();
void DeclareDouble();
void DeclareDoubleArray();
void DeclareInt();
void DeclareIntArray();
void DeclareBool();
void DeclareBoolArray();
void DeclareInput();
void DeclareOutput();
void DeclareArrayInput();
void DeclareMemRefInput();
void DeclareMemArrayRefInput();

// Connector type of an input or output keyword, -1 for other words.
int ConnectorTypeOfKeyword(const CString& keyword);
