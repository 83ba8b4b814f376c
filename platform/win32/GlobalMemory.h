#pragma once
// Global memory blocks (the clipboard's and drops' currency). A handle is the block's own address,
// so that fixed and moveable blocks both lock to the same bytes. Any thread may call.

#include "platform/win32/Types.h"

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE GMEM_SHARE
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

// Blocks are limited to 1 GiB; larger requests fail.
HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
LPVOID GlobalLock(HGLOBAL hMem);
BOOL GlobalUnlock(HGLOBAL hMem);   // FALSE once the lock count reaches 0, as Win32 answers
SIZE_T GlobalSize(HGLOBAL hMem);   // 0 for an unknown handle
HGLOBAL GlobalFree(HGLOBAL hMem);   // null on success, the handle for an unknown one
HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
// True for a live block.
bool IsGlobalHandle(HGLOBAL hMem);
// A new block holding a copy of the bytes.
HGLOBAL GlobalFromBytes(const void* p, SIZE_T n);
