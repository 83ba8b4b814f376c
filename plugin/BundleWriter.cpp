#include "plugin/BundleWriter.h"

#include <memory>
#include <utility>

CBundleEntry::CBundleEntry(const CString& name, BundleType type, BundleRole role, CFile* pFile, bool bOwned)
    : m_name(name), m_pFile(pFile), m_bOwned(bOwned ? 1 : 0), m_type(type), m_role(role)
{
}

CBundleEntry::CBundleEntry(CBundleEntry&& other) noexcept
    : m_name(std::move(other.m_name)),
      m_pFile(other.m_pFile),
      m_bOwned(other.m_bOwned),
      m_type(other.m_type),
      m_role(other.m_role),
      m_offset(other.m_offset),
      m_size(other.m_size)
{
    other.m_pFile = nullptr;
    other.m_bOwned = 0;
}

CBundleEntry& CBundleEntry::operator=(CBundleEntry&& other) noexcept
{
    if (this != &other) {
        Release();
        m_name = std::move(other.m_name);
        m_pFile = other.m_pFile;
        m_bOwned = other.m_bOwned;
        m_type = other.m_type;
        m_role = other.m_role;
        m_offset = other.m_offset;
        m_size = other.m_size;
        other.m_pFile = nullptr;
        other.m_bOwned = 0;
    }
    return *this;
}

CBundleEntry::~CBundleEntry()
{
    Release();
}

void CBundleEntry::Release() noexcept
{
    if (m_bOwned && m_pFile) {
        // Abort: a destructor cannot report a failed close.
        m_pFile->Abort();
        delete m_pFile;
    }
    m_pFile = nullptr;
    m_bOwned = 0;
}

CBundleWriter::CBundleWriter(const CString& templatePath, const CString& workFolder)
    : m_templatePath(templatePath), m_workFolder(workFolder)
{
}

CBundleWriter::~CBundleWriter()
{
    // Explicitly first to last; the vector's own destruction order is up to the library.
    for (CBundleEntry& entry : m_entries)
        entry.Release();
    m_entries.clear();
}

bool CBundleWriter::AddEntry(const CString& name, BundleType type, BundleRole role, CMemFile* pFile)
{
    if (!pFile)
        return false;
    CBundleEntry entry(name, type, role, pFile, false);
    entry.m_size = pFile->GetLength();
    m_entries.push_back(std::move(entry));
    return true;
}

bool CBundleWriter::AddFileEntry(const CString& name, BundleType type, BundleRole role, const CString& path)
{
    auto pFile = std::make_unique<CFile>();
    if (!pFile->Open(path.GetString(), CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary))
        return false;
    m_entries.reserve(m_entries.size() + 1);
    CBundleEntry entry(name, type, role, pFile.release(), true);
    entry.m_size = entry.m_pFile->GetLength();
    m_entries.push_back(std::move(entry));
    return true;
}
