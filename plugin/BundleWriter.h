#pragma once
// The bundle that an export appends to its output file: named entries whose data comes from
// files. Entries that the writer opened itself own their file; the schematic's memory file stays
// the export writer's.

#include <cstddef>
#include <vector>

#include "platform/mfc/CString.h"
#include "platform/mfc/File.h"
#include "platform/win32/Types.h"

// Layout of the bundle at the end of an exported file: template bytes, then each entry's data
// (scrambled), then one directory record per entry, then a fixed trailer closed by the magic.
constexpr UINT32 kBundleFormatVersion = 1;
constexpr size_t kBundleTrailerSize = 32;
constexpr size_t kBundleRecordFixedSize = 30;   // plus the name bytes
constexpr UINT32 kBundleMaxEntries = 4096;
constexpr size_t kBundleMaxNameLength = 1024;
constexpr UINT64 kBundleMaxEntrySize = UINT64{1} << 30;
constexpr char kBundleMagic[4] = {'V', 'E', 'L', 'K'};

// The reversible per-byte step applied to entry data. It is obfuscation, not protection: anyone
// can undo it, so nothing secret may rely on it. nIndex is the byte's position inside its entry.
BYTE ScrambleByte(BYTE b, UINT64 nIndex);
BYTE UnscrambleByte(BYTE c, UINT64 nIndex);
// In place over n bytes whose first byte has position nFirstIndex inside its entry.
void WriteScrambled(BYTE* pData, size_t n, UINT64 nFirstIndex);
void ReadScrambled(BYTE* pData, size_t n, UINT64 nFirstIndex);

// How the runtime treats an entry's data: kept in memory, or written out as a file.
enum class BundleType : UINT32 {
    File = 0,
    Memory = 1,
};

// What the data is for.
enum class BundleRole : UINT32 {
    Schematic = 0,       // the saved schematic archive
    SdkModuleImage = 1,  // an SDK module loaded from memory
    SdkModuleFile = 2,   // an SDK module that must exist as a file
    Library = 3,         // component and Ruby library files
    Certificate = 4,
};

// Move-only, so an owned data file always has exactly one owner.
class CBundleEntry {
public:
    CBundleEntry(const CString& name, BundleType type, BundleRole role, CFile* pFile, bool bOwned);
    CBundleEntry(CBundleEntry&& other) noexcept;
    CBundleEntry& operator=(CBundleEntry&& other) noexcept;
    CBundleEntry(const CBundleEntry&) = delete;
    CBundleEntry& operator=(const CBundleEntry&) = delete;
    // Closes and deletes the data file when it is owned.
    ~CBundleEntry();

    CString m_name;
    CFile* m_pFile = nullptr;
    BYTE m_bOwned = 0;
    BundleType m_type = BundleType::File;
    BundleRole m_role = BundleRole::Schematic;
    // Filled in when the bundle is written.
    UINT64 m_offset = 0;
    UINT64 m_size = 0;

private:
    friend class CBundleWriter;
    void Release() noexcept;
};

class CBundleWriter {
public:
    CBundleWriter(const CString& templatePath, const CString& workFolder);
    // Entries are destroyed first to last; a file that is not owned is left alone.
    ~CBundleWriter();
    CBundleWriter(const CBundleWriter&) = delete;
    CBundleWriter& operator=(const CBundleWriter&) = delete;

    // A non-owning entry over the whole memory file; false when no file is given.
    bool AddEntry(const CString& name, BundleType type, BundleRole role, CMemFile* pFile);
    // Opens the file for shared binary reading now; the entry owns it. False, and no entry, when
    // the file cannot be opened.
    bool AddFileEntry(const CString& name, BundleType type, BundleRole role, const CString& path);

    // Results of Write.
    enum { writeOk = 0, writeNoEntries = 1, writeCopyFailed = 2, writeFileError = 3 };
    // Template bytes plus the bundle, through a private working copy in the work folder (the temp
    // folder when that is empty); the destination is replaced atomically and keeps its old content
    // on failure. An entry the reader would refuse (name, size, count) is a write error.
    int Write(const CString& destination);

    const CString& GetTemplatePath() const { return m_templatePath; }
    const CString& GetWorkFolder() const { return m_workFolder; }
    const std::vector<CBundleEntry>& GetEntries() const { return m_entries; }

private:
    CString m_templatePath;
    CString m_workFolder;
    std::vector<CBundleEntry> m_entries;
};
