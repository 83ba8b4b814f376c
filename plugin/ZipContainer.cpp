#include "plugin/ZipContainer.h"

#include <zip.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

CString ZipErrorText(zip_error_t* pError)
{
    return CString(zip_error_strerror(pError));
}

}  // namespace

bool ZipSingleEntry(const BYTE* pData, size_t nSize, const char* pszEntryName, int nLevel, std::vector<BYTE>& out,
                    CString& error)
{
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t* pTarget = zip_source_buffer_create(nullptr, 0, 0, &zerr);
    if (!pTarget) {
        error = ZipErrorText(&zerr);
        zip_error_fini(&zerr);
        return false;
    }
    // The target outlives the zip handle: its bytes are read once the zip is closed.
    zip_source_keep(pTarget);
    zip_t* pZip = zip_open_from_source(pTarget, ZIP_TRUNCATE, &zerr);
    if (!pZip) {
        error = ZipErrorText(&zerr);
        zip_error_fini(&zerr);
        zip_source_free(pTarget);
        zip_source_free(pTarget);
        return false;
    }
    zip_error_fini(&zerr);
    bool ok = false;
    zip_source_t* pEntry = zip_source_buffer(pZip, nSize ? static_cast<const void*>(pData) : "", nSize, 0);
    if (pEntry) {
        const zip_int64_t index = zip_file_add(pZip, pszEntryName, pEntry, ZIP_FL_ENC_GUESS);
        if (index < 0)
            zip_source_free(pEntry);
        else
            ok = zip_set_file_compression(pZip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                          static_cast<zip_uint32_t>(nLevel)) == 0;
    }
    if (!ok) {
        error = zip_strerror(pZip);
        zip_discard(pZip);
        zip_source_free(pTarget);
        return false;
    }
    if (zip_close(pZip) != 0) {
        error = zip_strerror(pZip);
        zip_discard(pZip);
        zip_source_free(pTarget);
        return false;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(pTarget, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || zip_source_open(pTarget) != 0) {
        error = ZipErrorText(zip_source_error(pTarget));
        zip_source_free(pTarget);
        return false;
    }
    out.resize(static_cast<size_t>(st.size));
    const zip_int64_t n = zip_source_read(pTarget, out.data(), out.size());
    zip_source_close(pTarget);
    zip_source_free(pTarget);
    if (n < 0 || static_cast<zip_uint64_t>(n) != st.size) {
        error = "the zip could not be read back";
        out.clear();
        return false;
    }
    return true;
}

bool UnzipEntry(const BYTE* pData, size_t nSize, const char* pszEntryName, UINT64 nMaxSize, std::vector<BYTE>& out,
                CString& error)
{
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t* pSource = zip_source_buffer_create(pData, nSize, 0, &zerr);
    if (!pSource) {
        error = ZipErrorText(&zerr);
        zip_error_fini(&zerr);
        return false;
    }
    zip_t* pZip = zip_open_from_source(pSource, ZIP_RDONLY | ZIP_CHECKCONS, &zerr);
    if (!pZip) {
        error = ZipErrorText(&zerr);
        zip_error_fini(&zerr);
        zip_source_free(pSource);
        return false;
    }
    zip_error_fini(&zerr);
    // Closes the zip, and with it the source, on every way out.
    struct CZipCloser {
        zip_t* p;
        ~CZipCloser() { zip_discard(p); }
    } closer{pZip};

    const zip_int64_t index = zip_name_locate(pZip, pszEntryName, 0);
    if (index < 0) {
        error.Format("no entry \"%s\" in the zip", pszEntryName);
        return false;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(pZip, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        error = zip_strerror(pZip);
        return false;
    }
    if (st.size > nMaxSize) {
        error = "the zip entry is too large";
        return false;
    }
    zip_file_t* pFile = zip_fopen_index(pZip, static_cast<zip_uint64_t>(index), 0);
    if (!pFile) {
        error = zip_strerror(pZip);
        return false;
    }
    // Inflated in chunks: the record's size is only a claim, and a few bytes of zip may claim gigabytes.
    // One chunk past the stated size shows an entry that does not end where its record says.
    constexpr size_t kChunk = 64 * 1024;
    out.clear();
    zip_uint64_t nTotal = 0;
    for (;;) {
        out.resize(static_cast<size_t>(nTotal) + kChunk);
        const zip_int64_t n = zip_fread(pFile, out.data() + nTotal, kChunk);
        if (n < 0) {
            error = zip_file_strerror(pFile);
            break;
        }
        nTotal += static_cast<zip_uint64_t>(n);
        if (n == 0 || nTotal > st.size)
            break;
    }
    if (error.IsEmpty() && nTotal != st.size)
        error = "the zip entry's size does not match its data";
    out.resize(static_cast<size_t>(nTotal));
    zip_fclose(pFile);
    if (!error.IsEmpty()) {
        std::vector<BYTE>().swap(out);
        return false;
    }
    return true;
}

CZippedArchive::CZippedArchive(CMemFile* pFile, UINT nMode, int nLevel, UINT64 nMaxSize)
    : m_pTarget(pFile), m_bStoring((nMode & CArchive::load) == 0), m_nLevel(nLevel)
{
    if (!pFile)
        throw std::invalid_argument("CZippedArchive: no memory file");
    if (m_bStoring) {
        m_pArchive = std::make_unique<CArchive>(&m_data, CArchive::store);
        return;
    }
    const ULONGLONG nLength = pFile->GetLength();
    const BYTE* pBytes = pFile->GetData();
    if (nLength >= 2 && pBytes[0] == 'P' && pBytes[1] == 'K') {
        std::vector<BYTE> plain;
        if (!UnzipEntry(pBytes, static_cast<size_t>(nLength), kZipEntryName, nMaxSize, plain, m_error))
            throw std::runtime_error("File corrupted!");
        m_bZipped = true;
        if (!plain.empty())
            m_data.Write(plain.data(), static_cast<UINT>(plain.size()));
    } else if (nLength > 0) {
        if (nLength > nMaxSize)
            throw std::runtime_error("File corrupted!");
        m_data.Write(pBytes, static_cast<UINT>(nLength));
    }
    m_data.SeekToBegin();
    m_pArchive = std::make_unique<CArchive>(&m_data, CArchive::load);
}

CZippedArchive::~CZippedArchive()
{
    if (m_pArchive)
        m_pArchive->Abort();
}

bool CZippedArchive::Close()
{
    if (m_bClosed)
        return true;
    m_bClosed = true;
    if (!m_bStoring) {
        m_pArchive->Abort();
        return true;
    }
    try {
        m_pArchive->Close();
    } catch (const std::exception& e) {
        m_error = e.what();
        return false;
    }
    std::vector<BYTE> zipped;
    if (!ZipSingleEntry(m_data.GetData(), static_cast<size_t>(m_data.GetLength()), kZipEntryName, m_nLevel, zipped,
                        m_error))
        return false;
    try {
        m_pTarget->Write(zipped.data(), static_cast<UINT>(zipped.size()));
    } catch (const std::exception& e) {
        m_error = e.what();
        return false;
    }
    return true;
}
