#pragma once
// Image lists: pictures of one size, added from bitmaps (a wider bitmap gives several), with the
// parts of a mask colour or mask bitmap transparent; and the drag image, an overlay that the layer
// draws above every window (on X11 a window of its own that the pointer passes through) while a
// drag runs. User-interface thread.

#include "platform/win32/Types.h"

struct SImageList;
using HIMAGELIST = SImageList*;

#define ILC_MASK 0x00000001
#define ILC_COLOR 0x00000000
#define ILC_COLORDDB 0x000000FE
#define ILC_COLOR4 0x00000004
#define ILC_COLOR8 0x00000008
#define ILC_COLOR16 0x00000010
#define ILC_COLOR24 0x00000018
#define ILC_COLOR32 0x00000020

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow);
BOOL ImageList_Destroy(HIMAGELIST himl);
// The index of the first image added, or -1. With a mask bitmap, its white (non-black) pixels are
// transparent.
int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask);
// Pixels of the mask colour are transparent.
int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask);
int ImageList_GetImageCount(HIMAGELIST himl);
BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);

// The drag: an image of a list with its hot spot; entered into a window (null: the screen) at a
// point of that window's rectangle (window, not client, coordinates); moved, hidden and shown
// again, left, ended.
BOOL ImageList_BeginDrag(HIMAGELIST himlTrack, int iTrack, int dxHotspot, int dyHotspot);
BOOL ImageList_DragEnter(HWND hwndLock, int x, int y);
BOOL ImageList_DragMove(int x, int y);
BOOL ImageList_DragShowNolock(BOOL fShow);
BOOL ImageList_DragLeave(HWND hwndLock);
void ImageList_EndDrag();
