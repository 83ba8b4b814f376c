#pragma once
// The code buffer a compile pass writes into, and the conversion stubs that inputs with several links
// (or a link of another lane kind) append to it to load, merge and store their sources' lanes.

#include "platform/mfc/CString.h"

// Code of one compile pass, in the order the stream graph writes it. Thread holding the engine mutex.
class CCodeSink {
public:
    void Append(const CString& code) { m_text += code; }
    const CString& GetText() const { return m_text; }
    void Clear() { m_text.Empty(); }

private:
    CString m_text;
};

// The compiled-code runtime's conversion stubs. A stub converts the lanes of fromType at fromOffset
// into toType lanes; load copies them to toOffset, merge adds numbers or ORs booleans into it;
// store writes the working lanes of type into the slot at offset.
struct SConversionStubs {
    CString (*pfnGetLoadConversionStub)(int fromType, int toType, int fromOffset, int toOffset) = nullptr;
    CString (*pfnGetMergeConversionStub)(int fromType, int toType, int fromOffset, int toOffset) = nullptr;
    CString (*pfnGetStoreConversionStub)(int type, int offset) = nullptr;
};
// Process-wide; until the runtime installs its own, each stub is a readable line naming its arguments
// ("load 6 47 16 96", "merge ...", "store 47 64"). Main thread, at start-up or around a test.
SConversionStubs& GetConversionStubs();

CString GetLoadConversionStub(int fromType, int toType, int fromOffset, int toOffset);
CString GetMergeConversionStub(int fromType, int toType, int fromOffset, int toOffset);
CString GetStoreConversionStub(int type, int offset);

// Bytes an input's merge slot takes: its value lanes, then a working area at +32.
constexpr int kMergeSlotBytes = 64;
constexpr int kMergeWorkOffset = 32;
// Bytes of a bus slot and of each channel slot.
constexpr int kBusSlotBytes = 32;
// Four float lanes of a stream constant.
constexpr int kStreamConstantBytes = 16;
