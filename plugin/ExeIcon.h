#pragma once
// The icon of an exported program. The Windows form keeps icons as resources of the executable:
// one group-icon resource (id 128, language 1033) listing the images as icon ids 1 to n, and one
// icon resource per image. Linux programs carry no icon, so an ELF working copy is left as it is.

#include <cstddef>
#include <vector>

#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

// One image of an icon file with the fields of its directory entry.
struct CIconImage {
    BYTE width = 0;        // 0 means 256
    BYTE height = 0;
    BYTE colorCount = 0;
    BYTE reserved = 0;
    WORD planes = 0;
    WORD bitCount = 0;
    std::vector<BYTE> bytes;
};

// Icon files larger than this are refused before anything is read.
constexpr size_t kMaxIconFileBytes = 16 * 1024 * 1024;

// The images of an icon file (header 0, 1, count; 16-byte directory entries) in file order. False,
// images empty, when the bytes are not such a file: a short header, no image, a directory or an
// image that runs past the end. Any thread.
bool ParseIconFile(const BYTE* pData, size_t nSize, std::vector<CIconImage>& images);

// The group-icon resource that lists the images as icon ids 1 to n: the 6-byte header, then per
// image its entry fields, its byte count and its id (14 bytes each), little-endian. Any thread.
std::vector<BYTE> BuildGroupIconResource(const std::vector<CIconImage>& images);

// Puts the icon file's images into the executable. A Windows executable gets the group-icon
// resource and one icon resource per image (language neutral, ids 1 to n), replacing those with the
// same ids and keeping every other resource; it is rewritten whole through a temporary file. An
// ELF file keeps no icons: once the icon file has been read and checked, the answer is success and
// the file is untouched. False, executable untouched, when either file cannot be read, the icon file
// is broken, or the executable is broken or of another kind. Main thread.
bool ReplaceExeIcon(const CString& exePath, const CString& iconPath);
