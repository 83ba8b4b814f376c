#pragma once
// Icons: pictures with transparency loaded from icon files through the drawing layer's checked
// decoder, drawn into device contexts. User-interface thread.

#include "platform/win32/Types.h"

#define LR_DEFAULTCOLOR 0x00000000
#define LR_LOADFROMFILE 0x00000010
#define LR_DEFAULTSIZE 0x00000040
#define LR_SHARED 0x00008000
#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
#define DI_DEFAULTSIZE 0x0008
#ifndef IMAGE_BITMAP
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#endif
#define IMAGE_CURSOR 2

// From a file (LR_LOADFROMFILE): an icon (IMAGE_ICON) or a bitmap (IMAGE_BITMAP); sizes of 0 keep
// the file's. Null when the file does not decode.
HANDLE LoadImage(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad);
// The icon of a file at an index; with index -1 the number of icons (as a handle value); null when
// the file holds none. The file is only read and decoded, never run.
HICON ExtractIcon(HINSTANCE hInst, LPCSTR pszExeFileName, UINT nIconIndex);
// Up to nIcons large and small icons from nIconIndex; the number given. With nIconIndex -1 and no
// arrays, the number the file holds.
UINT ExtractIconEx(LPCSTR lpszFile, int nIconIndex, HICON* phiconLarge, HICON* phiconSmall, UINT nIcons);
BOOL DestroyIcon(HICON hIcon);
BOOL DrawIcon(HDC hDC, int x, int y, HICON hIcon);
// Scaled to cx x cy (0: the icon's size), blended over what is there.
BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT istepIfAniCur,
                HBRUSH hbrFlickerFreeDraw, UINT diFlags);
// The icon's size in pixels; false for a bad handle.
bool GetIconSize(HICON hIcon, SIZE& size);
