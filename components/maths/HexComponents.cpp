#include "components/maths/HexComponents.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win32/Resources.h"
#include "plugin/StringHelpers.h"

namespace {

bool IsScanSpace(char ch)
{
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

int HexValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

bool ScanPair(const std::string& s, size_t pos, uint32_t& value)
{
    return ScanHex(s.data() + pos, 2, value);
}

} // namespace

bool ScanHex(const char* pText, size_t nLength, uint32_t& value)
{
    size_t i = 0;
    while (i < nLength && IsScanSpace(pText[i]))
        ++i;
    bool bNegative = false;
    if (i < nLength && (pText[i] == '+' || pText[i] == '-')) {
        bNegative = pText[i] == '-';
        ++i;
    }
    if (i + 1 < nLength && pText[i] == '0' && (pText[i + 1] == 'x' || pText[i + 1] == 'X') &&
        i + 2 < nLength && HexValue(pText[i + 2]) >= 0)
        i += 2;
    uint32_t v = 0;
    size_t digits = 0;
    for (; i < nLength && HexValue(pText[i]) >= 0; ++i, ++digits)
        v = (v << 4) | static_cast<uint32_t>(HexValue(pText[i]));
    if (digits == 0)
        return false;
    value = bNegative ? 0u - v : v;
    return true;
}

CString BytesToHexText(const CString& text)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.str().size() * 2);
    for (char ch : text.str()) {
        const auto b = static_cast<BYTE>(ch);
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0F]);
    }
    return CString(std::move(out));
}

std::string HexPairsToBytes(const std::string& text, size_t maxBytes)
{
    std::string bytes(std::min(text.size() / 2, maxBytes), '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        uint32_t value = 0;
        if (!ScanHex(text.data() + 2 * i, 2, value))
            value = 0;
        bytes[i] = static_cast<char>(value & 0xFF);
    }
    return bytes;
}

CString HexTextToBytes(const CString& hex)
{
    const std::string& s = hex.str();
    std::string out;
    for (size_t pos = 0; pos + 1 < s.size(); pos += 2) {
        uint32_t value = 0;
        if (!ScanPair(s, pos, value) || value == 0)
            break;
        out.push_back(static_cast<char>(value & 0xFF));
    }
    return CString(std::move(out));
}

CString BinaryTextToHex(const CString& binary)
{
    const std::string& s = binary.str();
    // Groups are formed from the right, so the hex text is built back to front.
    std::vector<CString> groups;
    for (size_t end = s.size(); end > 0;) {
        const size_t begin = end > 8 ? end - 8 : 0;
        unsigned value = 0;
        unsigned weight = 1;
        for (size_t i = end; i > begin; --i, weight *= 2) {
            const char ch = s[i - 1];
            if (ch >= '0' && ch <= '9')
                value += static_cast<unsigned>(ch - '0') * weight;
        }
        groups.push_back(FormatString("%02X", value));
        end = begin;
    }
    CString out;
    for (auto it = groups.rbegin(); it != groups.rend(); ++it)
        out += *it;
    return out;
}

CString HexTextToBinary(const CString& hex)
{
    const std::string& s = hex.str();
    std::string out;
    for (size_t pos = 0; pos + 1 < s.size(); pos += 2) {
        uint32_t value = 0;
        if (!ScanPair(s, pos, value))
            value = 0;
        // Binary digits, most significant first, at least eight of them. A signed pair ("-1") scans
        // to a 32-bit pattern and gives all of its digits.
        std::string digits;
        for (uint32_t v = value; v != 0; v >>= 1)
            digits.insert(digits.begin(), static_cast<char>('0' + (v & 1)));
        if (digits.size() < 8)
            digits.insert(0, 8 - digits.size(), '0');
        out += digits;
    }
    return CString(std::move(out));
}

// ---- components ---------------------------------------------------------------------------------------

CInstStringToHex::CInstStringToHex(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstTextComponent(typeId, pParent, pPosition, 27430, 27431)
{
}

CString CInstStringToHex::R2L_GetString(DWORD id, int index)
{
    (void)index;
    return BytesToHexText(InString(0, id));
}

CInstHexToString::CInstHexToString(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstTextComponent(typeId, pParent, pPosition, 27432, 27433)
{
}

CString CInstHexToString::R2L_GetString(DWORD id, int index)
{
    (void)index;
    return HexTextToBytes(InString(0, id));
}

CInstIntToHex::CInstIntToHex(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstTextComponent(typeId, pParent, pPosition, 27434, 27435)
{
}

CString CInstIntToHex::R2L_GetString(DWORD id, int index)
{
    (void)index;
    return FormatString("%02X", static_cast<unsigned>(InInt(0, id)));
}

CInstHexToInt::CInstHexToInt(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstTextComponent(typeId, pParent, pPosition, 27436, 27437)
{
}

int CInstHexToInt::R2L_GetInt(DWORD id, int index)
{
    (void)index;
    const CString text = InString(0, id);
    uint32_t value = 0;
    if (!ScanHex(text.GetString(), static_cast<size_t>(text.GetLength()), value))
        return 0;
    return static_cast<int>(value);
}

CInstStringBinaryToHex::CInstStringBinaryToHex(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstTextComponent(typeId, pParent, pPosition, 27438, 27439)
{
}

CString CInstStringBinaryToHex::R2L_GetString(DWORD id, int index)
{
    (void)index;
    return BinaryTextToHex(InString(0, id));
}

CInstHexToBinary::CInstHexToBinary(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstTextComponent(typeId, pParent, pPosition, 27440, 27441)
{
}

CString CInstHexToBinary::R2L_GetString(DWORD id, int index)
{
    (void)index;
    return HexTextToBinary(InString(0, id));
}
