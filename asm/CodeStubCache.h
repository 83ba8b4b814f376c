#pragma once
// One assembled module per key text for the whole process, and the short conversion stubs that the
// compile passes copy between stream code: the entry and exit of a code buffer, the sample-counter
// shift, the output capture, and the load, merge and store of float, double and bool lanes. The
// data-block fields they use are those of engine/DataBlockLayout.h.
// No lock of its own: every caller holds the global engine mutex or is otherwise serialised.

#include <stdexcept>

#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

class CCodeModule;

// Raised by the conversion-stub getters ("Unexpected stream type difference", ...).
class CCodeStubError : public std::runtime_error {
public:
    explicit CCodeStubError(const CString& text) : std::runtime_error(text.GetString()) {}
};

// Stub codes: 0 entry, 1 exit, 2 sample-counter shift, 3 output capture, 10 + 3 x source kind +
// target kind a load, 20 + ... a merge, 30 + kind a store. Kinds: 0 float, 1 double, 2 bool.
enum {
    kStubEntry = 0,
    kStubExit = 1,
    kStubCounterShift = 2,
    kStubCapture = 3,
    kStubLoadBase = 10,
    kStubMergeBase = 20,
    kStubStoreBase = 30,
};

// The cached module, a new clone of it (the caller's) when bClone is set, or null for an absent key.
CCodeModule* FindCachedCodeModule(const CString& key, bool bClone);
// Assembles text for the target (an Architecture of asm/AsmState.h, 64-bit code unless told) and
// caches it under key; owned by the cache. A key already cached keeps its module, which is returned.
CCodeModule* AssembleCachedCodeModule(const CString& key, const CString& text, int nTarget = 2);
// Section nSection of the text's module (assembled and cached under the text on first use) copied
// to pDest; the number of bytes.
int CopyCachedCodeSection(const CString& text, BYTE* pDest, int nSection);

// The assembler text of a stub code; empty for a code without stub.
CString GetConversionStubText(int nCode);
// The stub's cached module (a clone when bClone is set), null for a code without stub.
CCodeModule* GetConversionStub(int nCode, bool bClone);
// Section nSection of the cached stub copied to pDest; 0 for a code without stub.
int CopyConversionStubSection(int nCode, BYTE* pDest, int nSection);

// Kind of a connector type's lanes as the stub codes count it: 0 float, 1 double, 2 bool.
int GetStubValueKind(int connectorType);
// Clones with "io" at ioOffset and, when the kinds differ, "tmp" at tmpOffset; the caller deletes
// them. Raise CCodeStubError for differing kinds with a negative tmpOffset.
// A load puts the io lanes, converted to the target's kind, in the working registers; a merge adds
// them (ORs booleans); a store writes the working registers to io. The code is in section 1.
CCodeModule* GetLoadConversionStub(int sourceType, int targetType, int ioOffset, int tmpOffset);
CCodeModule* GetMergeConversionStub(int sourceType, int targetType, int ioOffset, int tmpOffset);
CCodeModule* GetStoreConversionStub(int connectorType, int ioOffset);

// Process exit: deletes every cached module in key order. A later use starts an empty cache.
void ReleaseCodeModuleCache();
