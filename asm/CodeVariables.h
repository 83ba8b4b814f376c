#pragma once
// Variables of compiled code: named places in the data block of a sound process.

#include <vector>

#include "core/Listeners.h"
#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

class CArchive;
class CCodeModule;
class CConnectorBase;

// One 32-bit field of the machine code that holds the variable's data-block offset (+ addend).
struct CVarFixUp {
    int offset;    // byte position inside the section
    BYTE section;  // 0..3
    int addend;
};

// Kind codes of the stored records and of the predefined-name table.
enum : int {
    CVAR_FLOAT = 1,
    CVAR_FLOAT_ARRAY = 2,
    CVAR_INT = 3,
    CVAR_DOUBLE = 4,
    CVAR_DOUBLE_ARRAY = 5,
    CVAR_INT_ARRAY = 6,
    CVAR_MEM_REF = 7,
    CVAR_MEM_ARRAY_REF = 8,
};

// Initial contents of an array variable.
enum : int { CVAR_INIT_ZERO = 0, CVAR_INIT_VALUES = 1, CVAR_INIT_RAND = 2, CVAR_INIT_INPUT = 3 };

// Engine thread only (callers hold the engine mutex); no lock of its own.
class CVar {
public:
    CVar(CCodeModule* pModule, const CString& name, int kind);
    virtual ~CVar();
    CVar(const CVar&) = delete;
    CVar& operator=(const CVar&) = delete;

    virtual void SetConnector(CConnectorBase* pConnector);
    // pBlock is the data block's base; the variable writes at pBlock + m_offset.
    virtual void WriteLane(DWORD triggerId, BYTE*& pBlock, int lane);
    virtual void WriteLanes(DWORD triggerId, BYTE*& pBlock);
    virtual void Save(CArchive& ar);
    // Reads the record after its kind byte.
    virtual void Load(CArchive& ar, int version);
    virtual CVar* Clone(CCodeModule* pModule);
    virtual void AddFixUp(int offset, int addend, int section);
    virtual CVarFixUp* GetFixUp(int index);
    virtual int GetFixUpCount();
    virtual int GetElementSize();
    virtual int GetDataSize();
    virtual CString Dump();
    virtual void SaveFixUps(CArchive& ar);
    virtual void LoadFixUps(CArchive& ar, int version);
    virtual void CopyFixUpsTo(CVar* pOther);
    virtual CString DumpFixUps();

    // Data size of an array declaration in 64-bit arithmetic; false when it does not fit in 32 bits.
    static bool ComputeArrayDataSize(int elementSize, long long count, int& size);
    // Creates the class of a stored kind code with the loader's temporary name; null for an unknown kind.
    static CVar* CreateOfKind(CCodeModule* pModule, int kind);

    CCodeModule* m_pModule;
    int m_offset = 0;
    CString m_name;
    int m_kind;
    std::vector<CVarFixUp*> m_fixUps;
    CConnectorBase* m_pConnector = nullptr;

protected:
    BYTE* Place(BYTE* pBlock) const { return pBlock + m_offset; }
};

// Float and int share the four-lane 32-bit layout.
template <class T, int KIND>
class CVarScalar32 : public CVar {
public:
    CVarScalar32(CCodeModule* pModule, const CString& name, T v0, T v1, T v2, T v3);
    void WriteLane(DWORD triggerId, BYTE*& pBlock, int lane) override;
    void WriteLanes(DWORD triggerId, BYTE*& pBlock) override;
    void Save(CArchive& ar) override;
    void Load(CArchive& ar, int version) override;
    CVar* Clone(CCodeModule* pModule) override;
    int GetElementSize() override { return 4; }
    CString Dump() override;

    T m_values[4];
};

class CVarFloat : public CVarScalar32<float, CVAR_FLOAT> {
public:
    using CVarScalar32::CVarScalar32;
};

class CVarInt : public CVarScalar32<int, CVAR_INT> {
public:
    using CVarScalar32::CVarScalar32;
};

class CVarDouble : public CVar {
public:
    CVarDouble(CCodeModule* pModule, const CString& name, double v0, double v1, double v2, double v3);
    void WriteLane(DWORD triggerId, BYTE*& pBlock, int lane) override;
    void WriteLanes(DWORD triggerId, BYTE*& pBlock) override;
    void Save(CArchive& ar) override;
    void Load(CArchive& ar, int version) override;
    CVar* Clone(CCodeModule* pModule) override;
    int GetElementSize() override { return 8; }
    CString Dump() override;

    double m_values[4];
};

// The three array kinds; T is the element type.
template <class T, int KIND>
class CVarArray : public CVar {
public:
    CVarArray(CCodeModule* pModule, const CString& name, int count);
    void WriteLane(DWORD triggerId, BYTE*& pBlock, int lane) override;
    void Save(CArchive& ar) override;
    void Load(CArchive& ar, int version) override;
    CVar* Clone(CCodeModule* pModule) override;
    int GetElementSize() override { return static_cast<int>(sizeof(T)); }
    int GetDataSize() override;
    CString Dump() override;

    int m_count;
    int m_initKind = CVAR_INIT_ZERO;
    T m_values[4] = {};
    T m_randMin;
    T m_randMax;
    int m_inputIndex = -1;
};

class CVarFloatArray : public CVarArray<float, CVAR_FLOAT_ARRAY> {
public:
    using CVarArray::CVarArray;
};

class CVarDoubleArray : public CVarArray<double, CVAR_DOUBLE_ARRAY> {
public:
    using CVarArray::CVarArray;
};

class CVarIntArray : public CVarArray<int, CVAR_INT_ARRAY> {
public:
    using CVarArray::CVarArray;
};

// Shared record and lane-0-only writing of the two memory references.
class CVarMemBase : public CVar {
public:
    CVarMemBase(CCodeModule* pModule, const CString& name, int kind) : CVar(pModule, name, kind) {}
    void WriteLanes(DWORD triggerId, BYTE*& pBlock) override;
    void Save(CArchive& ar) override;
    void Load(CArchive& ar, int version) override;
    int GetElementSize() override { return 8; }
    CString Dump() override;

    int m_inputIndex = -1;
};

// Watches the block it last wrote into the processes: when that block is deleted, the variable is
// cleared in every process of its module, so running code never reads the freed bytes.
class CVarMemRef : public CVarMemBase, public IMemDependent {
public:
    CVarMemRef(CCodeModule* pModule, const CString& name) : CVarMemBase(pModule, name, CVAR_MEM_REF) {}
    ~CVarMemRef() override;
    void WriteLane(DWORD triggerId, BYTE*& pBlock, int lane) override;
    CVar* Clone(CCodeModule* pModule) override;
    int GetDataSize() override { return 48; }
    // Under the global engine mutex (the producers delete blocks under it).
    void OnMemBlockDeleted(CMemBlock* pBlock) override;

    CMemBlock* GetWatchedBlock() const { return m_pWatched; }

private:
    void Watch(CMemBlock* pBlock);

    CMemBlock* m_pWatched = nullptr;
    bool m_bBlank = false;
};

// Watches every block its tables expose; a deleted block's entry is cleared (no data, 0 channels,
// which the code skips) before the block's bytes can go.
class CVarMemArrayRef : public CVarMemBase, public IMemDependent {
public:
    enum { kMaxBlocks = 256 };
    CVarMemArrayRef(CCodeModule* pModule, const CString& name) : CVarMemBase(pModule, name, CVAR_MEM_ARRAY_REF) {}
    ~CVarMemArrayRef() override;
    void WriteLane(DWORD triggerId, BYTE*& pBlock, int lane) override;
    CVar* Clone(CCodeModule* pModule) override;
    int GetDataSize() override { return 64; }
    // Under the global engine mutex (the producers delete blocks under it).
    void OnMemBlockDeleted(CMemBlock* pBlock) override;

    const std::vector<CMemBlock*>& GetWatchedBlocks() const { return m_watched; }

    void** m_pBlockData = nullptr;
    int* m_pBlockChannels = nullptr;
    int* m_pBlockSizes = nullptr;
    float* m_pBlockLastIndex = nullptr;

private:
    bool EnsureTables();
    // Watches exactly the blocks of the list (each once).
    void WatchOnly(const std::vector<CMemBlock*>& blocks);
    void ClearEntry(int i);

    std::vector<CMemBlock*> m_exposed;
    std::vector<CMemBlock*> m_watched;
};
