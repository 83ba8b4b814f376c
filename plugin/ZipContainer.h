#pragma once
// The container an exported schematic travels in: a zip holding one deflated entry
// "schematic.vqz". Loading also takes a plain (unzipped) archive.

#include <memory>
#include <vector>

#include "platform/mfc/Archive.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/File.h"
#include "platform/win32/Types.h"

constexpr const char* kZipEntryName = "schematic.vqz";
constexpr int kZipDefaultLevel = 5;
// Loading refuses an entry that inflates beyond this.
constexpr UINT64 kZipMaxEntrySize = UINT64{256} << 20;

class CZippedArchive {
public:
    // Storing (CArchive::store): GetArchive writes into a private memory file; Close zips those
    // bytes into pFile at its current position. Loading (CArchive::load): pFile's bytes from its
    // start are unzipped when they begin with "PK" and taken as they are otherwise; a broken zip,
    // a missing entry or one larger than nMaxSize raises std::runtime_error("File corrupted!").
    CZippedArchive(CMemFile* pFile, UINT nMode, int nLevel = kZipDefaultLevel, UINT64 nMaxSize = kZipMaxEntrySize);
    // Drops what was not closed; never zips (a destructor cannot report a failure).
    ~CZippedArchive();
    CZippedArchive(const CZippedArchive&) = delete;
    CZippedArchive& operator=(const CZippedArchive&) = delete;

    CArchive& GetArchive() { return *m_pArchive; }
    // Storing: false, with GetError telling why, when the zip cannot be made; the target is then
    // unchanged. Loading: ends the archive. A second call does nothing and answers true.
    bool Close();
    const CString& GetError() const { return m_error; }
    // Loading: whether the data was a zip.
    bool WasZipped() const { return m_bZipped; }

private:
    CMemFile* m_pTarget;
    bool m_bStoring;
    int m_nLevel;
    bool m_bZipped = false;
    bool m_bClosed = false;
    CString m_error;
    CMemFile m_data;
    std::unique_ptr<CArchive> m_pArchive;
};

// The zip of one entry; false with a reason when it cannot be made.
bool ZipSingleEntry(const BYTE* pData, size_t nSize, const char* pszEntryName, int nLevel, std::vector<BYTE>& out,
                    CString& error);
// The named entry of a zip held in memory; false with a reason for a broken zip, a missing entry
// or one that inflates beyond nMaxSize (checked against the bytes actually inflated).
bool UnzipEntry(const BYTE* pData, size_t nSize, const char* pszEntryName, UINT64 nMaxSize, std::vector<BYTE>& out,
                CString& error);
