#include "components/maths/TextSearch.h"

#include <cstring>
#include <vector>

#include "platform/win32/CodePage.h"

namespace {

UINT Resolve(UINT codePage)
{
    return codePage == CP_ACP || codePage == CP_THREAD_ACP ? GetACP() : codePage;
}

bool IsDoubleByteCodePage(UINT codePage)
{
    switch (codePage) {
    case 932:
    case 936:
    case 949:
    case 950:
    case 1361:
        return true;
    default:
        return false;
    }
}

bool MatchesAt(const std::string& s, size_t pos, const std::string& what, size_t limit)
{
    return limit - pos >= what.size() && std::memcmp(s.data() + pos, what.data(), what.size()) == 0;
}

} // namespace

bool IsTextLeadByte(BYTE b, UINT codePage)
{
    switch (Resolve(codePage)) {
    case 932:
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950:
        return b >= 0x81 && b <= 0xFE;
    case 1361:
        return (b >= 0x84 && b <= 0xD3) || (b >= 0xD8 && b <= 0xDE) || (b >= 0xE0 && b <= 0xF9);
    default:
        return false;
    }
}

int TextCharLength(const CString& text, int pos, UINT codePage)
{
    const std::string& s = text.str();
    if (pos < 0 || static_cast<size_t>(pos) + 1 >= s.size())
        return 1;
    return IsTextLeadByte(static_cast<BYTE>(s[static_cast<size_t>(pos)]), codePage) ? 2 : 1;
}

int CompareMultibyteText(const CString& a, const CString& b, UINT codePage)
{
    const std::string& sa = a.str();
    const std::string& sb = b.str();
    size_t i = 0, j = 0;
    while (i < sa.size() && j < sb.size()) {
        const int na = TextCharLength(a, static_cast<int>(i), codePage);
        const int nb = TextCharLength(b, static_cast<int>(j), codePage);
        unsigned ca = static_cast<BYTE>(sa[i]);
        unsigned cb = static_cast<BYTE>(sb[j]);
        if (na == 2)
            ca = (ca << 8) | static_cast<BYTE>(sa[i + 1]);
        if (nb == 2)
            cb = (cb << 8) | static_cast<BYTE>(sb[j + 1]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        i += static_cast<size_t>(na);
        j += static_cast<size_t>(nb);
    }
    if (i < sa.size())
        return 1;
    return j < sb.size() ? -1 : 0;
}

int FindTextFrom(const CString& text, const CString& what, int start, UINT codePage)
{
    const std::string& s = text.str();
    const std::string& w = what.str();
    if (w.empty() || start < 0)
        return -1;
    const UINT cp = Resolve(codePage);
    // start is a character start, so walking on from it keeps to character starts.
    for (int pos = start; static_cast<size_t>(pos) < s.size(); pos += TextCharLength(text, pos, cp)) {
        if (MatchesAt(s, static_cast<size_t>(pos), w, s.size()))
            return pos;
    }
    return -1;
}

int FindLastText(const CString& text, const CString& what, UINT codePage)
{
    const std::string& s = text.str();
    const std::string& w = what.str();
    if (w.empty())
        return -1;
    const UINT cp = Resolve(codePage);
    std::vector<int> starts;
    starts.reserve(s.size());
    for (int pos = 0; static_cast<size_t>(pos) < s.size(); pos += TextCharLength(text, pos, cp))
        starts.push_back(pos);
    // One backward walk over the character starts. A candidate is compared with the whole text,
    // not only with the part before the previous candidate, so that an occurrence overlapping a
    // failed later candidate ("aa" in "aaX") is still found.
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
        const size_t pos = static_cast<size_t>(*it);
        if (s[pos] != w[0])
            continue;
        if (w.size() == 1 || MatchesAt(s, pos, w, s.size()))
            return *it;
    }
    return -1;
}

CString UpperCaseText(const CString& text, UINT codePage)
{
    const UINT cp = Resolve(codePage);
    CString upper(text);
    if (!IsDoubleByteCodePage(cp))
        return upper.MakeUpper();
    std::string& s = upper.str();
    for (size_t i = 0; i < s.size();) {
        if (IsTextLeadByte(static_cast<BYTE>(s[i]), cp) && i + 1 < s.size()) {
            i += 2;
            continue;
        }
        if (s[i] >= 'a' && s[i] <= 'z')
            s[i] = static_cast<char>(s[i] - 'a' + 'A');
        ++i;
    }
    return upper;
}

CString ReplaceText(const CString& text, const CString& what, const CString& with, bool bFirstOnly, UINT codePage)
{
    if (what.IsEmpty())
        return text;
    const std::string& s = text.str();
    std::string out;
    int pos = 0;
    for (;;) {
        const int hit = FindTextFrom(text, what, pos, codePage);
        if (hit < 0)
            break;
        out.append(s, static_cast<size_t>(pos), static_cast<size_t>(hit - pos)).append(with.str());
        pos = hit + what.GetLength();
        if (bFirstOnly)
            break;
    }
    out.append(s, static_cast<size_t>(pos), std::string::npos);
    return CString(std::move(out));
}
