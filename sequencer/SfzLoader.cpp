#include "sequencer/SfzLoader.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "components/stream/EventPulls.h"
#include "core/Connector.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/File.h"
#include "platform/win32/Resources.h"
#include "plugin/ParsePath.h"

namespace {

constexpr int kRecordMark = 1897;
// Files of this version and older stored nothing for the loader.
constexpr short kMarkVersion = 110;

struct SFloatField {
    const char* pszName; // opcode and array name
    float SfzRegion::*pField;
};

const SFloatField kFloatFields[] = {
    {"ampeg_attack", &SfzRegion::ampeg_attack},   {"ampeg_decay", &SfzRegion::ampeg_decay},
    {"ampeg_delay", &SfzRegion::ampeg_delay},     {"ampeg_hold", &SfzRegion::ampeg_hold},
    {"ampeg_release", &SfzRegion::ampeg_release}, {"ampeg_sustain", &SfzRegion::ampeg_sustain},
    {"amplfo_delay", &SfzRegion::amplfo_delay},   {"amplfo_depth", &SfzRegion::amplfo_depth},
    {"amplfo_freq", &SfzRegion::amplfo_freq},     {"cutoff", &SfzRegion::cutoff},
    {"effect1", &SfzRegion::effect1},             {"effect2", &SfzRegion::effect2},
    {"fileg_attack", &SfzRegion::fileg_attack},   {"fileg_decay", &SfzRegion::fileg_decay},
    {"fileg_delay", &SfzRegion::fileg_delay},     {"fileg_depth", &SfzRegion::fileg_depth},
    {"fileg_hold", &SfzRegion::fileg_hold},       {"fileg_release", &SfzRegion::fileg_release},
    {"fileg_sustain", &SfzRegion::fileg_sustain}, {"fillfo_delay", &SfzRegion::fillfo_delay},
    {"fillfo_depth", &SfzRegion::fillfo_depth},   {"fillfo_freq", &SfzRegion::fillfo_freq},
    {"hirand", &SfzRegion::hirand},               {"lorand", &SfzRegion::lorand},
    {"pan", &SfzRegion::pan},                     {"resonance", &SfzRegion::resonance},
    {"volume", &SfzRegion::volume},
};

enum class IntKind { Int, Note, LoopCount, LoopMode };

struct SIntField {
    const char* pszOpcode;
    const char* pszArray;
    int SfzRegion::*pField;
    IntKind kind;
};

const SIntField kIntFields[] = {
    {"hichan", "hichan", &SfzRegion::hichan, IntKind::Int},
    {"hikey", "hikey", &SfzRegion::hikey, IntKind::Note},
    {"hivel", "hivel", &SfzRegion::hivel, IntKind::Int},
    {"pitch_keycenter", "pitch_keycenter", &SfzRegion::pitch_keycenter, IntKind::Note},
    {"pitch_keytrack", "pitch_keytrack", &SfzRegion::pitch_keytrack, IntKind::Int},
    {"lochan", "lochan", &SfzRegion::lochan, IntKind::Int},
    {"lokey", "lokey", &SfzRegion::lokey, IntKind::Note},
    {"count", "loopcount", &SfzRegion::loopCount, IntKind::LoopCount},
    {"loop_end", "loopend", &SfzRegion::loopEnd, IntKind::Int},
    {"loop_mode", "loopmode", &SfzRegion::loopMode, IntKind::LoopMode},
    {"loop_start", "loopstart", &SfzRegion::loopStart, IntKind::Int},
    {"lovel", "lovel", &SfzRegion::lovel, IntKind::Int},
    {"transpose", "transpose", &SfzRegion::transpose, IntKind::Int},
    {"tune", "tune", &SfzRegion::tune, IntKind::Int},
};

constexpr size_t kFloatCount = sizeof(kFloatFields) / sizeof(kFloatFields[0]);
constexpr size_t kIntCount = sizeof(kIntFields) / sizeof(kIntFields[0]);

int ParseInt(const CString& text) { return int(std::strtol(text.GetString(), nullptr, 10)); }

bool IsHeader(const CString& token) { return token == "<region>" || token == "<group>"; }

bool IsLineEnd(const CString& token) { return token == "\r\n" || token == "\n" || token == "\r"; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The text cut at white space in one pass, each delimiter a token of its own ("\r\n" one token):
// a sample name with spaces or tabs joins up again from them. An empty piece between two equal
// delimiters stays, so that a run of spaces comes back as it was.
void Tokenize(const std::string& text, std::deque<CString>& tokens)
{
    std::string previous; // the delimiter before the current piece
    size_t start = 0;
    for (size_t i = 0; i <= text.size();) {
        if (i < text.size() && !IsBlank(text[i])) {
            ++i;
            continue;
        }
        const size_t nDelimiter = i == text.size() ? 0 : text.compare(i, 2, "\r\n") == 0 ? 2 : 1;
        const std::string delimiter = text.substr(i, nDelimiter);
        if (i > start || (!previous.empty() && previous == delimiter))
            tokens.emplace_back(text.substr(start, i - start).c_str());
        if (nDelimiter == 0)
            return;
        tokens.emplace_back(delimiter.c_str());
        previous = delimiter;
        i += nDelimiter;
        start = i;
    }
}

// Whether ".wav" appears in the text, in any case, at or after from.
bool HasWaveExtension(const std::string& text, size_t from)
{
    static const char kExtension[] = ".WAV";
    for (size_t i = from; i + 4 <= text.size(); ++i) {
        size_t k = 0;
        while (k < 4 && std::toupper(static_cast<unsigned char>(text[i + k])) == kExtension[k])
            ++k;
        if (k == 4)
            return true;
    }
    return false;
}

uint32_t LittleEndian32(const BYTE* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool WalkSmplChunks(CFile& file, int& type, int& start, int& endPlusOne)
{
    BYTE head[12];
    if (file.Read(head, 12) != 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return false;
    const uint64_t limit = uint64_t(LittleEndian32(head + 4)) + 8;
    bool bFound = false;
    for (uint64_t offset = 12; offset < limit;) {
        BYTE chunk[8];
        file.Seek(LONGLONG(offset), CFile::begin);
        if (file.Read(chunk, 8) != 8)
            break;
        const uint32_t size = LittleEndian32(chunk + 4);
        // The fixed fields, the loop count and the sampler data size, then the first loop, all inside the chunk.
        if (std::memcmp(chunk, "smpl", 4) == 0 && size >= 36 + 24) {
            BYTE fields[36 + 24];
            if (file.Read(fields, sizeof(fields)) != sizeof(fields))
                break;
            if (LittleEndian32(fields + 28) > 0) {
                type = int(LittleEndian32(fields + 36 + 4));
                start = int(LittleEndian32(fields + 36 + 8));
                endPlusOne = int(LittleEndian32(fields + 36 + 12)) + 1;
                bFound = true;
            }
        }
        offset += uint64_t(size) + 8 + (size & 1);
    }
    file.Close();
    return bFound;
}

} // namespace

int ParseNoteNumber(const CString& text)
{
    const int number = ParseInt(text);
    if (number != 0)
        return number;
    CString t = text;
    t.Trim();
    if (t.GetLength() < 2)
        return 0;
    static const int kSteps[7] = {9, 11, 0, 2, 4, 5, 7}; // A to G
    const char first = char(std::toupper(static_cast<unsigned char>(t[0])));
    int note = first >= 'A' && first <= 'G' ? kSteps[first - 'A'] : 0;
    const char second = t[1];
    if (second == '#')
        ++note;
    else if (second == 'b')
        --note;
    else if (second >= '0' && second <= '8')
        note += 12 * (second - '0' + 1);
    if (t.GetLength() >= 3 && t[2] >= '0' && t[2] <= '8')
        note += 12 * (t[2] - '0' + 1);
    return note;
}

bool ReadSmplLoop(const CString& path, int& type, int& start, int& endPlusOne)
{
    CFile file;
    if (!file.Open(path.GetString(), CFile::modeRead | CFile::typeBinary))
        return false;
    try {
        return WalkSmplChunks(file, type, start, endPlusOne);
    } catch (const CException&) {
        file.Abort();
        return false; // a folder or an unreadable file has no loop
    }
}

CInstSFZ::CInstSFZ(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition), m_floatArrays(kFloatCount), m_intArrays(kIntCount)
{
}

CString CInstSFZ::GetName() { return LoadResString(25366); }
CString CInstSFZ::GetDescription() { return LoadResString(25367); }

void CInstSFZ::L2R_TriggerId(DWORD id, int index)
{
    if (index != 1)
        return;
    CConnectorIn* pIn = GetInput(0);
    SetPath(pIn ? pIn->GetString(id) : CString());
    Load();
    eventpulls::Fire(this, 0, NewTriggerId());
    eventpulls::Fire(this, 1, NewTriggerId());
}

int CInstSFZ::R2L_GetInt(DWORD, int) { return m_nStatus; }

std::vector<float>* CInstSFZ::R2L_BusGetFloatArray(const CString& channel, DWORD, int)
{
    for (size_t i = 0; i < kFloatCount; ++i)
        if (channel.CompareNoCase(kFloatFields[i].pszName) == 0)
            return &m_floatArrays[i];
    return nullptr;
}

std::vector<int>* CInstSFZ::R2L_BusGetIntArray(const CString& channel, DWORD, int)
{
    for (size_t i = 0; i < kIntCount; ++i)
        if (channel.CompareNoCase(kIntFields[i].pszArray) == 0)
            return &m_intArrays[i];
    return nullptr;
}

std::vector<CString>* CInstSFZ::R2L_BusGetStringArray(const CString& channel, DWORD, int)
{
    return channel.CompareNoCase("sample") == 0 ? &m_samples : nullptr;
}

void CInstSFZ::LoadData(CArchive& ar, short version)
{
    if (version > kMarkVersion) {
        int mark = 0;
        ar >> mark;
    }
}

void CInstSFZ::SaveData(CArchive& ar) { ar << kRecordMark; }

void CInstSFZ::SetPath(const CString& path)
{
    m_path = path;
    const CParsePath parsed(path);
    m_folder = parsed.GetDrive() + parsed.GetFolder();
}

void CInstSFZ::Reset()
{
    m_nStatus = kLoaded;
    m_regions.clear();
    m_group = SfzRegion();
    m_floatArrays.assign(kFloatCount, {});
    m_intArrays.assign(kIntCount, {});
    m_samples.clear();
    m_tokens.clear();
    m_bInComment = false;
}

void CInstSFZ::Load()
{
    Reset();
    CFile file;
    if (m_path.IsEmpty() || !file.Open(m_path.GetString(), CFile::modeRead | CFile::typeBinary)) {
        m_nStatus = kNotOpened;
        return;
    }
    std::string bytes;
    try {
        char buffer[4096];
        for (UINT n; (n = file.Read(buffer, sizeof(buffer))) > 0;)
            bytes.append(buffer, n);
        file.Close();
    } catch (const CException&) {
        file.Abort();
        m_nStatus = kNotOpened; // opened but unreadable, such as a folder
        return;
    }
    const size_t zero = bytes.find('\0');
    if (zero != std::string::npos)
        bytes.resize(zero);

    Tokenize(bytes, m_tokens);
    if (ParseSections()) {
        BuildArrays();
    } else {
        m_regions.clear();
        m_nStatus = kNotParsed;
    }
    m_tokens.clear();
}

bool CInstSFZ::TakeComment(const CString& token)
{
    if (m_bInComment) {
        if (IsLineEnd(token))
            m_bInComment = false;
        return true;
    }
    if (token.GetLength() >= 2 && token[0] == '/' && token[1] == '/') {
        m_bInComment = true;
        return true;
    }
    return false;
}

bool CInstSFZ::ParseSections()
{
    while (!m_tokens.empty()) {
        const CString token = m_tokens.front();
        m_tokens.pop_front();
        if (TakeComment(token))
            continue;
        if (token == "<region>") {
            SfzRegion region = m_group;
            if (!ParseOpcodes(region))
                return false;
            if (region.bFirstUse == 0)
                m_regions.push_back(region);
        } else if (token == "<group>") {
            // Each group starts from the defaults, not from the groups before it.
            m_group = SfzRegion();
            if (!ParseOpcodes(m_group))
                return false;
        }
    }
    return true;
}

bool CInstSFZ::ParseOpcodes(SfzRegion& region)
{
    while (!m_tokens.empty() && !IsHeader(m_tokens.front())) {
        const CString token = m_tokens.front();
        m_tokens.pop_front();
        if (TakeComment(token))
            continue;
        if (token.Find('=') >= 0 && !ParseOpcode(token, region))
            return false;
    }
    return true;
}

bool CInstSFZ::ParseOpcode(const CString& token, SfzRegion& region)
{
    const int equals = token.Find('=');
    const CString opcode = token.Left(equals);
    CString value = token.Mid(equals + 1);
    if (opcode.CompareNoCase("sample") == 0) {
        // A file name with spaces arrives as pieces and delimiters: join them up to its extension,
        // looking for it only where the last piece can have completed it.
        std::string& joined = value.str();
        size_t from = 0;
        while (!HasWaveExtension(joined, from)) {
            if (m_tokens.empty())
                return false;
            from = joined.size() >= 3 ? joined.size() - 3 : 0;
            joined += m_tokens.front().str();
            m_tokens.pop_front();
        }
    }
    ApplyOpcode(opcode, value, region);
    return true;
}

void CInstSFZ::ApplyOpcode(const CString& opcode, const CString& value, SfzRegion& region)
{
    if (opcode.CompareNoCase("sample") == 0) {
        region.bFirstUse = 0;
        region.samplePath = ResolveSamplePath(value);
        int type = 0, start = 0, endPlusOne = 0;
        if (ReadSmplLoop(region.samplePath, type, start, endPlusOne)) {
            if (region.loopStart == 0)
                region.loopStart = start;
            if (region.loopEnd == 0)
                region.loopEnd = endPlusOne;
            region.loopMode = 2;
        }
        return;
    }
    if (opcode.CompareNoCase("key") == 0) {
        region.bFirstUse = 0;
        region.pitch_keycenter = region.lokey = region.hikey = ParseNoteNumber(value);
        return;
    }
    for (const SFloatField& f : kFloatFields) {
        if (opcode.CompareNoCase(f.pszName) == 0) {
            region.bFirstUse = 0;
            region.*f.pField = float(std::atof(value.GetString()));
            return;
        }
    }
    for (const SIntField& f : kIntFields) {
        if (opcode.CompareNoCase(f.pszOpcode) != 0)
            continue;
        region.bFirstUse = 0;
        switch (f.kind) {
        case IntKind::Int:
            region.*f.pField = ParseInt(value);
            break;
        case IntKind::Note:
            region.*f.pField = ParseNoteNumber(value);
            break;
        case IntKind::LoopCount:
            region.loopMode = 1;
            region.loopCount = ParseInt(value);
            break;
        case IntKind::LoopMode:
            if (value == "one_shot")
                region.loopMode = 1;
            else if (value == "loop_continuous")
                region.loopMode = 2;
            else if (value == "loop_sustain")
                region.loopMode = 3;
            break;
        }
        return;
    }
}

CString CInstSFZ::ResolveSamplePath(const CString& text) const
{
    CParsePath path(text);
    if (path.IsRelative())
        return path.Canonicalize(m_folder);
    return m_folder + text;
}

void CInstSFZ::BuildArrays()
{
    m_floatArrays.assign(kFloatCount, {});
    m_intArrays.assign(kIntCount, {});
    m_samples.clear();
    for (const SfzRegion& region : m_regions) {
        for (size_t i = 0; i < kFloatCount; ++i)
            m_floatArrays[i].push_back(region.*kFloatFields[i].pField);
        for (size_t i = 0; i < kIntCount; ++i)
            m_intArrays[i].push_back(region.*kIntFields[i].pField);
        m_samples.push_back(region.samplePath);
    }
    m_regions.clear();
}
