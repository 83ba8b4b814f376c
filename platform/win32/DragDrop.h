#pragma once
// Dropping data on our windows (they are drop targets only): registered targets hear enter, over,
// leave and drop with the key state and the effects; the data come as a data object holding a
// file-drop list (CF_HDROP), text or a bitmap. Dropped file names are handed on as names and never
// opened by the layer. User-interface thread.

#include <string>
#include <vector>

#include "platform/win32/Types.h"

#define DROPEFFECT_NONE 0
#define DROPEFFECT_COPY 1
#define DROPEFFECT_MOVE 2
#define DROPEFFECT_LINK 4
#define DROPEFFECT_SCROLL 0x80000000
using DROPEFFECT = DWORD;

#define DRAGDROP_E_NOTREGISTERED ((HRESULT)0x80040100L)
#define DRAGDROP_E_ALREADYREGISTERED ((HRESULT)0x80040101L)
#define DRAGDROP_E_INVALIDHWND ((HRESULT)0x80040102L)
#define DV_E_FORMATETC ((HRESULT)0x80040064L)
#define DV_E_TYMED ((HRESULT)0x80040069L)
#define OLE_E_WRONGCOMPOBJ ((HRESULT)0x8004000EL)

#define TYMED_NULL 0
#define TYMED_HGLOBAL 1
#define TYMED_GDI 16
#define DVASPECT_CONTENT 1

using CLIPFORMAT = WORD;

struct POINTL {
    LONG x;
    LONG y;
};

struct FORMATETC {
    CLIPFORMAT cfFormat;
    void* ptd;
    DWORD dwAspect;
    LONG lindex;
    DWORD tymed;
};

struct STGMEDIUM {
    DWORD tymed;
    union {
        HBITMAP hBitmap;
        HGLOBAL hGlobal;
    };
    void* pUnkForRelease;
};
// Frees what a medium holds (a global block or a bitmap).
void ReleaseStgMedium(STGMEDIUM* pmedium);

class IDataObject {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // A copy the caller frees with ReleaseStgMedium.
    virtual HRESULT GetData(const FORMATETC* pformatetcIn, STGMEDIUM* pmedium) = 0;
    virtual HRESULT QueryGetData(const FORMATETC* pformatetc) = 0;

protected:
    virtual ~IDataObject() = default;
};

class IDropTarget {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;
    virtual HRESULT DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;
    virtual HRESULT DragLeave() = 0;
    virtual HRESULT Drop(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;

protected:
    virtual ~IDropTarget() = default;
};

HRESULT OleInitialize(void* pvReserved);
void OleUninitialize();
// The target is held (AddRef) until revoked or the window goes.
HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* pDropTarget);
HRESULT RevokeDragDrop(HWND hwnd);

// ---- file-drop lists ----
struct DROPFILES {
    DWORD pFiles;   // offset of the names: each ends with a zero, the list with another
    POINT pt;
    BOOL fNC;
    BOOL fWide;
};
using HDROP = HGLOBAL;
// A count of 0xFFFFFFFF gives the number of names; a null buffer gives a name's length. A name
// that does not fit the buffer is not copied (an empty name and 0): a cut path would name another
// file. A list whose names run past its block counts as empty.
UINT DragQueryFile(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch);
BOOL DragQueryPoint(HDROP hDrop, POINT* ppt);
void DragFinish(HDROP hDrop);
// A new list of the names (in the ANSI code page) dropped at a client point.
HDROP MakeDropFiles(const std::vector<std::string>& names, POINT pt);

// A data object of the layer: file names, text, a bitmap (copied in), any of them.
struct SDropData {
    std::vector<std::string> files;
    bool bText = false;
    std::string text;   // ANSI
    HBITMAP hBitmap = nullptr;   // owned by the object
};
// With one reference.
IDataObject* CreateDataObject(SDropData data);

namespace wl {
// What the back-ends call as a drag goes over our windows (screen points); the effect answered.
DWORD DragEnterAt(IDataObject* pData, DWORD keyState, POINT pt, DWORD allowed);
DWORD DragOverAt(DWORD keyState, POINT pt, DWORD allowed);
void DragLeaveNow();
DWORD DropAt(DWORD keyState, POINT pt, DWORD allowed);
// A box of screen points around pt where no drop target lies, so a drag there is refused
// throughout; false where a target is, or the box cannot be told.
bool DropFreeRectAt(POINT pt, RECT* prc);
}  // namespace wl

namespace Headless {
// Drags a data object along screen points: entering the target under the first, over at each
// point (a target changing on the way hears leave, the next enter), then a drop at the last point
// or, with bDrop false, a leave. The effect of the drop (or of the last over).
DWORD DragAlong(IDataObject* pData, const std::vector<POINT>& points, DWORD keyState, DWORD allowed, bool bDrop);
}  // namespace Headless
