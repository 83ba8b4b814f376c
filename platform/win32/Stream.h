#pragma once
// COM-style byte streams: the IStream interface and a stream over growing memory. Reading past
// the end gives fewer bytes; a seek before the start fails and moves nothing.

#include "platform/win32/Types.h"

union ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
};

enum STREAM_SEEK {
    STREAM_SEEK_SET = 0,
    STREAM_SEEK_CUR = 1,
    STREAM_SEEK_END = 2,
};

#define STGTY_STREAM 2
#define STATFLAG_DEFAULT 0
#define STATFLAG_NONAME 1
#define STG_E_INVALIDFUNCTION ((HRESULT)0x80030001L)
#define STG_E_INVALIDPOINTER ((HRESULT)0x80030009L)
#define STG_E_MEDIUMFULL ((HRESULT)0x80030070L)

struct STATSTG {
    WCHAR* pwcsName;
    DWORD type;
    ULARGE_INTEGER cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD grfMode;
    DWORD grfLocksSupported;
    CLSID clsid;
    DWORD grfStateBits;
    DWORD reserved;
};

class IStream {
public:
    virtual ULONG AddRef() = 0;
    // Deletes the stream when the last reference goes.
    virtual ULONG Release() = 0;
    virtual HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
    virtual HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
    virtual HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) = 0;
    virtual HRESULT SetSize(ULARGE_INTEGER libNewSize) = 0;
    // The size; no name is given (pwcsName stays null).
    virtual HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) = 0;
    // A second stream over the same bytes with a seek pointer of its own.
    virtual HRESULT Clone(IStream** ppstm) = 0;

protected:
    virtual ~IStream() = default;
};

// The most bytes a memory stream holds.
constexpr ULONGLONG kMaxMemoryStreamBytes = 1ULL << 30;

// A new, empty stream over growing memory, with one reference. hGlobal must be null (no global
// memory handles here); the memory always goes with the last reference.
HRESULT CreateStreamOnHGlobal(void* hGlobal, BOOL fDeleteOnRelease, IStream** ppstm);
