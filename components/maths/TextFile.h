#pragma once
// Components that load a whole file into a text and save a text to a file, byte for byte: no byte-order
// mark, no character set conversion, line endings as they are. Success shows only as an output trigger.
//
// Triggers and requests run on the thread holding the global engine mutex.

#include "components/maths/TextComponentBase.h"

// 288. Input 1 loads the file named at input 0; output 0 answers the loaded text.
class CInstTextLoad : public CInstTextComponent {
public:
    CInstTextLoad(WORD typeId, CInstCustom* pParent, const float* pPosition);
    void L2R_TriggerId(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;

private:
    CString m_text;
};

// 287. Input 2 writes the text at input 0 to the file named at input 1.
class CInstTextSave : public CInstTextComponent {
public:
    CInstTextSave(WORD typeId, CInstCustom* pParent, const float* pPosition);
    void L2R_TriggerId(DWORD id, int index) override;
};

// A relative path, or a bare file name, against the engine's document folder; without an engine the
// path as given.
CString ResolveTextFilePath(const CInst* pInst, const CString& path);
// The free-space rule of a save: true when the query fails or more than len / 1000 + 1 KiB are free.
bool HasRoomForText(size_t nBytes, bool bQueried, int nFreeKiB);
