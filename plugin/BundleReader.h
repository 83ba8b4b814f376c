#pragma once
// Reads the bundle at the end of the plug-in's own file: entries kept in memory (the schematic,
// SDK module images) and entries written as files into the temporary folder. Every count, offset
// and size is checked against the file before anything is allocated; a broken bundle raises
// std::runtime_error("File corrupted!").

#include <string>
#include <vector>

#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

// The deepest folder nesting a file entry may ask for.
constexpr int kBundleMaxPathLevels = 16;

struct CBundleRecord {
    CString m_name;
    UINT32 m_type = 0;
    UINT32 m_role = 0;
    UINT64 m_offset = 0;   // from the bundle start
    UINT64 m_size = 0;
    UINT32 m_crc = 0;      // of the plain data
};

struct CBundleImage {
    CString m_name;
    std::vector<BYTE> m_data;
};

struct CBundleContents {
    bool m_bHasSchematic = false;
    std::vector<BYTE> m_schematic;
    // Memory SDK module images, the first of each name.
    std::vector<CBundleImage> m_sdkImages;
    // File entries written into the temporary folder, and the names refused, as stored.
    std::vector<CString> m_extracted;
    std::vector<CString> m_refused;
};

// The records of the bundle in the file open at fd (nFileSize bytes); nBundleStart gets the offset
// of the bundle in the file.
std::vector<CBundleRecord> ReadBundleDirectory(int fd, UINT64 nFileSize, UINT64& nBundleStart);

// A file entry's name as path components under the temporary folder: '\' separates like '/';
// absolute names, drive prefixes, empty, "." and ".." components, NULs and more than 16 levels
// are refused (false).
bool SplitBundleEntryName(const CString& name, std::vector<std::string>& components);

// Reads every entry of the bundle at the end of the file at path. File entries land under
// tempFolder, created with mkdirat/openat that never follow a link; a refused name skips the
// entry, reports "Bundle entry refused: <name>" to the message sink and the rest still loads.
void ReadBundleFile(const CString& path, const CString& tempFolder, CBundleContents& out);

// The file this code was loaded from (the plug-in's own shared object, or the program).
CString GetOwnBinaryPath();
// ReadBundleFile over GetOwnBinaryPath.
void ReadBundle(const CString& tempFolder, CBundleContents& out);

class CTempFolder;
class CSdkModuleRegistry;

// A runtime's start-up: creates the folder if needed, reads the bundle of the file at path into
// it and registers the memory SDK module images; the schematic's bytes. Raises
// std::runtime_error("File corrupted!") for a broken bundle, and for a folder that cannot be made.
std::vector<BYTE> LoadBundle(const CString& path, CTempFolder& folder, CSdkModuleRegistry& registry);
// The same for this process: its own file, its temporary folder and its module registry.
std::vector<BYTE> LoadProcessBundle();
