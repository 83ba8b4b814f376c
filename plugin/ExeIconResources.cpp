#include "plugin/ExeIconResources.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

constexpr size_t kSectionHeaderBytes = 40;
constexpr size_t kDirectoryBytes = 16;
constexpr size_t kDirectoryEntryBytes = 8;
constexpr size_t kDataEntryBytes = 16;
constexpr DWORD kSubdirectoryBit = 0x80000000u;
constexpr DWORD kResourceDirectory = 2;
constexpr DWORD kCertificateDirectory = 4;
constexpr DWORD kResourceSectionFlags = 0x40000040u;   // initialised data, readable
// Directories deeper than type, name and language, or wider than this, are not a resource table.
constexpr int kLevels = 3;

WORD Get16(const std::vector<BYTE>& b, size_t at)
{
    return static_cast<WORD>(b[at] | b[at + 1] << 8);
}

DWORD Get32(const std::vector<BYTE>& b, size_t at)
{
    return DWORD(b[at]) | DWORD(b[at + 1]) << 8 | DWORD(b[at + 2]) << 16 | DWORD(b[at + 3]) << 24;
}

void Set16(std::vector<BYTE>& b, size_t at, WORD v)
{
    b[at] = static_cast<BYTE>(v);
    b[at + 1] = static_cast<BYTE>(v >> 8);
}

void Set32(std::vector<BYTE>& b, size_t at, DWORD v)
{
    Set16(b, at, static_cast<WORD>(v));
    Set16(b, at + 2, static_cast<WORD>(v >> 16));
}

DWORD AlignUp(DWORD v, DWORD alignment)
{
    return alignment ? (v + alignment - 1) / alignment * alignment : v;
}

struct CSection {
    size_t nHeaderAt = 0;
    DWORD nVirtualSize = 0, nRva = 0, nRawSize = 0, nRawAt = 0;
};

// The headers of an image, with every offset checked against its length.
struct CPeLayout {
    size_t nOptionalAt = 0;
    size_t nSectionsAt = 0;
    size_t nDirectoriesAt = 0;
    DWORD nDirectories = 0;
    DWORD nSectionAlignment = 0, nFileAlignment = 0, nHeaderBytes = 0;
    size_t nCountAt = 0;
    std::vector<CSection> sections;

    bool Parse(const std::vector<BYTE>& b)
    {
        if (b.size() < 0x40 || b[0] != 'M' || b[1] != 'Z')
            return false;
        const size_t nPeAt = Get32(b, 0x3C);
        if (nPeAt > b.size() || b.size() - nPeAt < 24 || std::memcmp(&b[nPeAt], "PE\0\0", 4) != 0)
            return false;
        nCountAt = nPeAt + 6;
        const size_t nSections = Get16(b, nCountAt);
        const size_t nOptionalBytes = Get16(b, nPeAt + 20);
        nOptionalAt = nPeAt + 24;
        if (b.size() - nOptionalAt < nOptionalBytes || nOptionalBytes < 2)
            return false;
        const WORD magic = Get16(b, nOptionalAt);
        size_t nDirectoryCountAt;
        if (magic == 0x20B)
            nDirectoryCountAt = 108;
        else if (magic == 0x10B)
            nDirectoryCountAt = 92;
        else
            return false;
        if (nOptionalBytes < nDirectoryCountAt + 4)
            return false;
        nSectionAlignment = Get32(b, nOptionalAt + 32);
        nFileAlignment = Get32(b, nOptionalAt + 36);
        nHeaderBytes = Get32(b, nOptionalAt + 60);
        nDirectories = Get32(b, nOptionalAt + nDirectoryCountAt);
        nDirectoriesAt = nOptionalAt + nDirectoryCountAt + 4;
        if (nDirectories > (nOptionalBytes - nDirectoryCountAt - 4) / 8)
            return false;
        nSectionsAt = nOptionalAt + nOptionalBytes;
        if (nSections > (b.size() - nSectionsAt) / kSectionHeaderBytes)
            return false;
        sections.clear();
        for (size_t i = 0; i < nSections; ++i) {
            CSection s;
            s.nHeaderAt = nSectionsAt + i * kSectionHeaderBytes;
            s.nVirtualSize = Get32(b, s.nHeaderAt + 8);
            s.nRva = Get32(b, s.nHeaderAt + 12);
            s.nRawSize = Get32(b, s.nHeaderAt + 16);
            s.nRawAt = Get32(b, s.nHeaderAt + 20);
            if (s.nRawAt > b.size() || s.nRawSize > b.size() - s.nRawAt)
                return false;
            sections.push_back(s);
        }
        return true;
    }

    // The file offset of nBytes at an address, or npos when they do not lie in one section's bytes.
    size_t OffsetOf(DWORD nRva, size_t nBytes) const
    {
        for (const CSection& s : sections) {
            const DWORD nSpan = s.nRawSize;
            if (nRva >= s.nRva && nRva - s.nRva <= nSpan && nBytes <= nSpan - (nRva - s.nRva))
                return s.nRawAt + (nRva - s.nRva);
        }
        return std::string::npos;
    }

    // The end of the section bytes in the file: what follows is extra data kept after the sections.
    size_t RawEnd() const
    {
        size_t nEnd = nHeaderBytes;
        for (const CSection& s : sections)
            if (s.nRawSize)
                nEnd = std::max<size_t>(nEnd, size_t(s.nRawAt) + s.nRawSize);
        return nEnd;
    }
};

// Reads one directory level; the table must stay inside [nBase, nBase + nSize).
class CResourceReader {
public:
    CResourceReader(const std::vector<BYTE>& b, size_t nBase, size_t nSize, const CPeLayout& layout)
        : m_b(b), m_nBase(nBase), m_nSize(nSize), m_layout(layout), m_nEntriesLeft(nSize / kDirectoryEntryBytes)
    {
    }

    bool Walk(size_t nDirAt, int level, CResourceEntry& path, std::vector<CResourceEntry>& out)
    {
        if (nDirAt > m_nSize || m_nSize - nDirAt < kDirectoryBytes)
            return false;
        const size_t at = m_nBase + nDirAt;
        const size_t nCount = size_t(Get16(m_b, at + 12)) + Get16(m_b, at + 14);
        if (nCount > (m_nSize - nDirAt - kDirectoryBytes) / kDirectoryEntryBytes)
            return false;
        for (size_t i = 0; i < nCount; ++i) {
            // Directories that share subdirectories could otherwise be walked without end.
            if (m_nEntriesLeft-- == 0)
                return false;
            const size_t e = at + kDirectoryBytes + i * kDirectoryEntryBytes;
            const DWORD nName = Get32(m_b, e);
            const DWORD nTarget = Get32(m_b, e + 4);
            CResourceId id;
            if (nName & kSubdirectoryBit) {
                if (!ReadName(nName & ~kSubdirectoryBit, id))
                    return false;
            } else {
                id = CResourceId::Number(static_cast<WORD>(nName));
            }
            if (level == 0)
                path.type = id;
            else if (level == 1)
                path.name = id;
            else
                path.nLanguage = id.nId;
            const bool bSubdirectory = (nTarget & kSubdirectoryBit) != 0;
            if (bSubdirectory != (level + 1 < kLevels))
                return false;
            if (bSubdirectory) {
                if (!Walk(nTarget & ~kSubdirectoryBit, level + 1, path, out))
                    return false;
            } else if (!ReadData(nTarget, path, out)) {
                return false;
            }
        }
        return true;
    }

private:
    bool ReadName(size_t nAt, CResourceId& id)
    {
        if (nAt > m_nSize || m_nSize - nAt < 2)
            return false;
        const size_t nLength = Get16(m_b, m_nBase + nAt);
        if (nLength > (m_nSize - nAt - 2) / 2)
            return false;
        id.bNamed = true;
        id.name.resize(nLength);
        for (size_t i = 0; i < nLength; ++i)
            id.name[i] = static_cast<char16_t>(Get16(m_b, m_nBase + nAt + 2 + 2 * i));
        return true;
    }

    bool ReadData(size_t nAt, const CResourceEntry& path, std::vector<CResourceEntry>& out)
    {
        if (nAt > m_nSize || m_nSize - nAt < kDataEntryBytes)
            return false;
        const size_t at = m_nBase + nAt;
        const DWORD nRva = Get32(m_b, at);
        const DWORD nBytes = Get32(m_b, at + 4);
        const size_t nDataAt = m_layout.OffsetOf(nRva, nBytes);
        if (nDataAt == std::string::npos)
            return false;
        CResourceEntry entry = path;
        entry.nCodePage = Get32(m_b, at + 8);
        entry.data.assign(m_b.begin() + long(nDataAt), m_b.begin() + long(nDataAt + nBytes));
        out.push_back(std::move(entry));
        return true;
    }

    const std::vector<BYTE>& m_b;
    size_t m_nBase, m_nSize;
    const CPeLayout& m_layout;
    size_t m_nEntriesLeft;
};

// The PE checksum: 16-bit words summed with carries folded, the checksum field counted as zero,
// plus the file length.
DWORD PeChecksum(const std::vector<BYTE>& b, size_t nChecksumAt)
{
    unsigned long long sum = 0;
    for (size_t i = 0; i < b.size(); i += 2) {
        if (i == nChecksumAt || i == nChecksumAt + 2)
            continue;
        sum += b[i] | (i + 1 < b.size() ? b[i + 1] << 8 : 0);
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<DWORD>(sum + b.size());
}

} // namespace

std::strong_ordering CResourceId::operator<=>(const CResourceId& other) const
{
    if (bNamed != other.bNamed)
        return bNamed ? std::strong_ordering::less : std::strong_ordering::greater;
    if (bNamed)
        return name <=> other.name;
    return nId <=> other.nId;
}

bool IsPeImage(const std::vector<BYTE>& image)
{
    CPeLayout layout;
    return layout.Parse(image);
}

bool ReadPeResources(const std::vector<BYTE>& image, std::vector<CResourceEntry>& entries)
{
    entries.clear();
    CPeLayout layout;
    if (!layout.Parse(image))
        return false;
    if (layout.nDirectories <= kResourceDirectory)
        return true;
    const DWORD nRva = Get32(image, layout.nDirectoriesAt + 8 * kResourceDirectory);
    const DWORD nSize = Get32(image, layout.nDirectoriesAt + 8 * kResourceDirectory + 4);
    if (nRva == 0 || nSize == 0)
        return true;
    // The table's own offsets run from its start up to the end of the section bytes that hold it.
    size_t nBase = std::string::npos, nSpan = 0;
    for (const CSection& s : layout.sections)
        if (nRva >= s.nRva && nRva - s.nRva < s.nRawSize) {
            nBase = s.nRawAt + (nRva - s.nRva);
            nSpan = s.nRawSize - (nRva - s.nRva);
            break;
        }
    if (nBase == std::string::npos)
        return false;
    std::vector<CResourceEntry> found;
    CResourceEntry path;
    CResourceReader reader(image, nBase, nSpan, layout);
    if (!reader.Walk(0, 0, path, found))
        return false;
    entries = std::move(found);
    return true;
}

std::vector<BYTE> BuildResourceSection(const std::vector<CResourceEntry>& entries, DWORD nSectionRva)
{
    // type -> name -> language -> entry; a later entry with the same keys wins.
    std::map<CResourceId, std::map<CResourceId, std::map<WORD, const CResourceEntry*>>> tree;
    for (const CResourceEntry& e : entries)
        tree[e.type][e.name][e.nLanguage] = &e;

    // Sizes first: every directory, then the names, then the data entries, then the data.
    size_t nDirBytes = kDirectoryBytes + tree.size() * kDirectoryEntryBytes;
    size_t nLeaves = 0;
    std::map<std::u16string, size_t> nameAt;
    size_t nNameBytes = 0;
    auto noteName = [&](const CResourceId& id) {
        if (id.bNamed && nameAt.emplace(id.name, nNameBytes).second)
            nNameBytes += 2 + 2 * id.name.size();
    };
    for (const auto& [type, names] : tree) {
        noteName(type);
        nDirBytes += kDirectoryBytes + names.size() * kDirectoryEntryBytes;
        for (const auto& [name, languages] : names) {
            noteName(name);
            nDirBytes += kDirectoryBytes + languages.size() * kDirectoryEntryBytes;
            nLeaves += languages.size();
        }
    }
    const size_t nNamesAt = nDirBytes;
    const size_t nLeavesAt = AlignUp(static_cast<DWORD>(nNamesAt + nNameBytes), 8);
    size_t nDataAt = nLeavesAt + nLeaves * kDataEntryBytes;
    size_t nTotal = nDataAt;
    for (const auto& [type, names] : tree)
        for (const auto& [name, languages] : names)
            for (const auto& [language, pEntry] : languages)
                nTotal = AlignUp(static_cast<DWORD>(nTotal), 8) + pEntry->data.size();
    std::vector<BYTE> out(AlignUp(static_cast<DWORD>(nTotal), 8), 0);

    for (const auto& [name, at] : nameAt) {
        Set16(out, nNamesAt + at, static_cast<WORD>(name.size()));
        for (size_t i = 0; i < name.size(); ++i)
            Set16(out, nNamesAt + at + 2 + 2 * i, static_cast<WORD>(name[i]));
    }
    size_t nNextDir = 0, nNextLeaf = nLeavesAt;
    auto putDirectory = [&](size_t nEntries, size_t nNamed) {
        const size_t at = nNextDir;
        Set16(out, at + 12, static_cast<WORD>(nNamed));
        Set16(out, at + 14, static_cast<WORD>(nEntries - nNamed));
        nNextDir += kDirectoryBytes + nEntries * kDirectoryEntryBytes;
        return at + kDirectoryBytes;
    };
    auto keyOf = [&](const CResourceId& id) {
        return id.bNamed ? static_cast<DWORD>(kSubdirectoryBit | (nNamesAt + nameAt[id.name])) : DWORD(id.nId);
    };
    auto countNamed = [](const auto& level) {
        return static_cast<size_t>(std::count_if(level.begin(), level.end(), [](const auto& kv) { return kv.first.bNamed; }));
    };
    size_t nTypeEntry = putDirectory(tree.size(), countNamed(tree));
    for (const auto& [type, names] : tree) {
        Set32(out, nTypeEntry, keyOf(type));
        Set32(out, nTypeEntry + 4, static_cast<DWORD>(kSubdirectoryBit | nNextDir));
        nTypeEntry += kDirectoryEntryBytes;
        size_t nNameEntry = putDirectory(names.size(), countNamed(names));
        for (const auto& [name, languages] : names) {
            Set32(out, nNameEntry, keyOf(name));
            Set32(out, nNameEntry + 4, static_cast<DWORD>(kSubdirectoryBit | nNextDir));
            nNameEntry += kDirectoryEntryBytes;
            size_t nLanguageEntry = putDirectory(languages.size(), 0);
            for (const auto& [language, pEntry] : languages) {
                Set32(out, nLanguageEntry, language);
                Set32(out, nLanguageEntry + 4, static_cast<DWORD>(nNextLeaf));
                nLanguageEntry += kDirectoryEntryBytes;
                nDataAt = AlignUp(static_cast<DWORD>(nDataAt), 8);
                Set32(out, nNextLeaf, static_cast<DWORD>(nSectionRva + nDataAt));
                Set32(out, nNextLeaf + 4, static_cast<DWORD>(pEntry->data.size()));
                Set32(out, nNextLeaf + 8, pEntry->nCodePage);
                nNextLeaf += kDataEntryBytes;
                std::copy(pEntry->data.begin(), pEntry->data.end(), out.begin() + long(nDataAt));
                nDataAt += pEntry->data.size();
            }
        }
    }
    return out;
}

bool WritePeResources(std::vector<BYTE>& image, const std::vector<CResourceEntry>& entries)
{
    CPeLayout layout;
    if (!layout.Parse(image) || layout.nDirectories <= kResourceDirectory || layout.nFileAlignment == 0
        || layout.nSectionAlignment == 0)
        return false;
    const size_t nResourceDirAt = layout.nDirectoriesAt + 8 * kResourceDirectory;
    const DWORD nOldRva = Get32(image, nResourceDirAt);

    // The section to rewrite: the resource section when it is last in the file and in memory.
    const CSection* pLast = nullptr;
    for (const CSection& s : layout.sections)
        if (!pLast || s.nRva > pLast->nRva)
            pLast = &s;
    const bool bInPlace = pLast && nOldRva != 0 && nOldRva == pLast->nRva && pLast->nRawSize
                          && size_t(pLast->nRawAt) + pLast->nRawSize == layout.RawEnd();
    std::vector<BYTE> out = image;
    size_t nHeaderAt;
    DWORD nRva, nRawAt;
    size_t nKeepFrom;   // the bytes from here on follow the new section (data kept after the sections)
    if (bInPlace) {
        nHeaderAt = pLast->nHeaderAt;
        nRva = pLast->nRva;
        nRawAt = pLast->nRawAt;
        nKeepFrom = size_t(pLast->nRawAt) + pLast->nRawSize;
    } else {
        nHeaderAt = layout.nSectionsAt + layout.sections.size() * kSectionHeaderBytes;
        size_t nFirstRaw = layout.nHeaderBytes;
        for (const CSection& s : layout.sections)
            if (s.nRawSize)
                nFirstRaw = std::min<size_t>(nFirstRaw, s.nRawAt);
        if (nHeaderAt + kSectionHeaderBytes > nFirstRaw || nHeaderAt + kSectionHeaderBytes > image.size()
            || layout.sections.size() >= 0xFFFF)
            return false;
        DWORD nEnd = 0;
        for (const CSection& s : layout.sections)
            nEnd = std::max(nEnd, s.nRva + std::max(s.nVirtualSize, s.nRawSize));
        nRva = AlignUp(nEnd, layout.nSectionAlignment);
        nKeepFrom = layout.RawEnd();
        nRawAt = AlignUp(static_cast<DWORD>(nKeepFrom), layout.nFileAlignment);
        // Tools look the table up by section name: the old one gives its name to the new one.
        for (const CSection& s : layout.sections)
            if (std::memcmp(&out[s.nHeaderAt], ".rsrc\0\0\0", 8) == 0)
                std::memcpy(&out[s.nHeaderAt], ".oldrsrc", 8);
        std::memset(&out[nHeaderAt], 0, kSectionHeaderBytes);
        std::memcpy(&out[nHeaderAt], ".rsrc", 5);
        Set32(out, nHeaderAt + 36, kResourceSectionFlags);
        Set16(out, layout.nCountAt, static_cast<WORD>(layout.sections.size() + 1));
    }
    const std::vector<BYTE> section = BuildResourceSection(entries, nRva);
    const DWORD nRawSize = AlignUp(static_cast<DWORD>(section.size()), layout.nFileAlignment);
    if (size_t(nRawAt) + nRawSize + (image.size() - nKeepFrom) > kMaxExecutableBytes)
        return false;
    const std::vector<BYTE> kept(image.begin() + long(nKeepFrom), image.end());
    out.resize(std::min<size_t>(nKeepFrom, nRawAt));
    out.resize(nRawAt, 0);
    out.insert(out.end(), section.begin(), section.end());
    out.resize(size_t(nRawAt) + nRawSize, 0);
    out.insert(out.end(), kept.begin(), kept.end());

    Set32(out, nHeaderAt + 8, static_cast<DWORD>(section.size()));
    Set32(out, nHeaderAt + 12, nRva);
    Set32(out, nHeaderAt + 16, nRawSize);
    Set32(out, nHeaderAt + 20, nRawAt);
    Set32(out, nResourceDirAt, nRva);
    Set32(out, nResourceDirAt + 4, static_cast<DWORD>(section.size()));
    DWORD nImageEnd = nRva + static_cast<DWORD>(section.size());
    for (const CSection& s : layout.sections)
        if (s.nHeaderAt != nHeaderAt)
            nImageEnd = std::max(nImageEnd, s.nRva + std::max(s.nVirtualSize, s.nRawSize));
    Set32(out, layout.nOptionalAt + 56, AlignUp(nImageEnd, layout.nSectionAlignment));
    // A signature no longer matches the changed file, and its table may have moved.
    if (layout.nDirectories > kCertificateDirectory) {
        Set32(out, layout.nDirectoriesAt + 8 * kCertificateDirectory, 0);
        Set32(out, layout.nDirectoriesAt + 8 * kCertificateDirectory + 4, 0);
    }
    const size_t nChecksumAt = layout.nOptionalAt + 64;
    if (Get32(out, nChecksumAt) != 0)
        Set32(out, nChecksumAt, PeChecksum(out, nChecksumAt));
    image = std::move(out);
    return true;
}
