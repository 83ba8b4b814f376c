#pragma once
// The resource table of a Windows executable (PE32 or PE32+), read and written whole: the icons of
// an exported program are resources of the template it is copied from.

#include <compare>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/win32/Types.h"

// A resource type, name or language key: a number, or a name as the file keeps it (UTF-16).
struct CResourceId {
    bool bNamed = false;
    WORD nId = 0;
    std::u16string name;

    static CResourceId Number(WORD n) { return {false, n, {}}; }
    // Named keys come before numbered ones, as the file's directories list them.
    std::strong_ordering operator<=>(const CResourceId& other) const;
    bool operator==(const CResourceId& other) const = default;
};

struct CResourceEntry {
    CResourceId type;
    CResourceId name;
    WORD nLanguage = 0;
    DWORD nCodePage = 0;
    std::vector<BYTE> data;
};

constexpr WORD kResourceTypeIcon = 3;
constexpr WORD kResourceTypeGroupIcon = 14;

// Executables larger than this are refused before anything is read.
constexpr size_t kMaxExecutableBytes = 512 * 1024 * 1024;

// True when the bytes start like a PE image (the stub's "MZ" and the "PE" signature it points to).
bool IsPeImage(const std::vector<BYTE>& image);

// Every resource of the image in directory order. False for bytes that are not a PE image or whose
// resource table runs outside the image; an image without resources answers true and no entry.
bool ReadPeResources(const std::vector<BYTE>& image, std::vector<CResourceEntry>& entries);

// The bytes of a resource section for the entries, laid out for the section's address (the data
// entries hold addresses, not offsets). Entries are sorted; equal keys keep only the last one.
std::vector<BYTE> BuildResourceSection(const std::vector<CResourceEntry>& entries, DWORD nSectionRva);

// Replaces the image's resource table. When the resource section is the last one it is rewritten
// in place; otherwise a new section is added after the last one (bytes that follow the sections
// are kept after it). False, image unchanged, when the image is broken or has no room for another
// section header.
bool WritePeResources(std::vector<BYTE>& image, const std::vector<CResourceEntry>& entries);
