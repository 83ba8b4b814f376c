#include "components/io/GantrioProtocol.h"

#include <cstdint>
#include <iterator>

#include "components/maths/HexComponents.h"

CString HexByte(int v)
{
    CString text;
    text.Format("%02X", static_cast<unsigned>(v) & 0xFFu);
    return text;
}

CString HexWord(int v)
{
    CString text;
    text.Format("%04X", static_cast<unsigned>(v));
    return text;
}

DWORD ParseHex(const CString& text)
{
    uint32_t value = 0;
    const std::string& s = text.str();
    return ScanHex(s.data(), s.size(), value) ? value : 0;
}

CString HexEncodeText(const CString& text) { return BytesToHexText(text); }

int ClawDataLength(int kind)
{
    static const int kLengths[] = {0, 0, 2, 0, 4, 4, 0, 3, 1, 2, 6, 4, 2, 0};
    return kind >= 0 && kind < static_cast<int>(std::size(kLengths)) ? kLengths[kind] : 0;
}
