#pragma once
// The image codecs of the drawing layer: the encoder and decoder records callers look codecs up
// in. BMP, PNG, JPEG, GIF and TIFF encode and decode, ICO decodes; the kind is told by the first
// bytes, never by a file name.

#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/win32/Guid.h"

namespace Gdiplus {

struct ImageCodecInfo {
    CLSID Clsid;
    GUID FormatID;
    const WCHAR* CodecName;
    const WCHAR* DllName;
    const WCHAR* FormatDescription;
    const WCHAR* FilenameExtension;
    const WCHAR* MimeType;
    DWORD Flags;
    DWORD Version;
    DWORD SigCount;
    DWORD SigSize;
    const BYTE* SigPattern;
    const BYTE* SigMask;
};

// The records take size bytes; their texts are the layer's own and outlive every call.
Status GetImageEncodersSize(UINT* numEncoders, UINT* size);
Status GetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders);
Status GetImageDecodersSize(UINT* numDecoders, UINT* size);
Status GetImageDecoders(UINT numDecoders, UINT size, ImageCodecInfo* decoders);

// The class ids of the encoders.
extern const CLSID kEncoderBmp, kEncoderJpeg, kEncoderGif, kEncoderTiff, kEncoderPng;

} // namespace Gdiplus
