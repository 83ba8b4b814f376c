#pragma once
// Points, rectangles, paths and images inside a schematic archive, and the image encoder of a MIME
// type. Reads past the end raise the archive's end-of-file error; counts and lengths are checked
// against the bytes left before anything is made for them. The thread of the archive.

#include <vector>

#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/GraphicsPath.h"
#include "platform/mfc/CString.h"
#include "platform/win32/Guid.h"
#include "platform/win32/Stream.h"

class CArchive;

void ReadPointF(CArchive& ar, Gdiplus::PointF& point);
void WritePointF(CArchive& ar, const Gdiplus::PointF& point);
void ReadRectF(CArchive& ar, Gdiplus::RectF& rect);
void WriteRectF(CArchive& ar, const Gdiplus::RectF& rect);

// Fill mode, point count, then each point with its type byte. The caller owns the new path.
Gdiplus::GraphicsPath* ReadGraphicsPath(CArchive& ar);
void WriteGraphicsPath(CArchive& ar, const Gdiplus::GraphicsPath& path);

// A byte count and an encoded image file. A count of 0 gives null; bytes that do not decode give an
// object without an image (its status says so). The caller owns the result.
Gdiplus::Bitmap* ReadBitmap(CArchive& ar);
Gdiplus::Image* ReadImage(CArchive& ar);
// Encoded with the encoder of the MIME type; a count of 0 when none matches or encoding fails.
void WriteBitmap(CArchive& ar, const Gdiplus::Bitmap* pBitmap, const CString& mimeType);
void WriteImage(CArchive& ar, const Gdiplus::Image* pImage, const CString& mimeType);

// The index of the first encoder whose MIME type is exactly the given one (case counts), with its
// class id; -1 and the class id untouched when there is none.
int GetEncoderClsid(const CString& mimeType, CLSID* pClsid);

// The stream's whole content from its start; empty when it cannot be read.
std::vector<BYTE> ReadAllStreamBytes(IStream* pStream);
