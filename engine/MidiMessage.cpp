#include "engine/MidiMessage.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

CMidiMessage::CMidiMessage(const CMidiMessage& other)
{
    *this = other;
}

CMidiMessage::CMidiMessage(CMidiMessage&& other) noexcept
{
    *this = std::move(other);
}

BYTE* CMidiMessage::Reserve(int n)
{
    Release();
    m_pData = n <= kInlineBytes ? m_inline : new BYTE[n];
    return m_pData;
}

void CMidiMessage::Release()
{
    if (m_pData != m_inline)
        delete[] m_pData;
    m_pData = nullptr;
    m_nLength = 0;
}

CMidiMessage& CMidiMessage::operator=(const CMidiMessage& other)
{
    if (this == &other)
        return *this;
    Empty();
    if (other.m_nLength > 0 && other.m_pData) {
        std::memcpy(Reserve(other.m_nLength), other.m_pData, other.m_nLength);
        m_nLength = other.m_nLength;
    }
    return *this;
}

CMidiMessage& CMidiMessage::operator=(CMidiMessage&& other) noexcept
{
    if (this == &other)
        return *this;
    Release();
    if (other.m_pData == other.m_inline) {
        // Inline bytes are copied; only a heap block changes owner.
        std::memcpy(m_inline, other.m_inline, kInlineBytes);
        m_pData = m_inline;
    } else {
        m_pData = other.m_pData;
    }
    m_nLength = other.m_nLength;
    other.m_pData = nullptr;
    other.m_nLength = 0;
    return *this;
}

CMidiMessage::~CMidiMessage()
{
    Release();
}

void CMidiMessage::Empty()
{
    Release();
}

int CMidiMessage::LengthFromStatus(const BYTE* p, int n)
{
    if (!p || n <= 0 || p[0] < 0x80)
        return 0;
    const BYTE status = p[0];
    if (status < 0xF0)
        return (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : 3;
    switch (status) {
    case 0xF0:
    case 0xF7:
        for (int i = 1; i < n; ++i) {
            if (p[i] == 0xF7)
                return i + 1;
        }
        return n;   // no end mark: the bytes there are
    case 0xF1:
    case 0xF3:
        return 2;
    case 0xF2:
        return 3;
    case 0xF6:
    case 0xF8:
    case 0xFA:
    case 0xFB:
    case 0xFC:
    case 0xFE:
        return 1;
    case 0xFF:
        return n < 3 ? 1 : 3 + p[2];
    default:
        return 0;
    }
}

void CMidiMessage::Assign(const BYTE* pBytes, int n)
{
    int len = LengthFromStatus(pBytes, n);
    if (len > n)
        len = n;
    AssignBytes(pBytes, len);
}

void CMidiMessage::AssignBytes(const BYTE* pBytes, int len)
{
    if (!pBytes || len <= 0 || pBytes[0] < 0x80) {
        Empty();
        return;
    }
    // pBytes may point into this message's own bytes.
    if (pBytes >= m_pData && pBytes < m_pData + m_nLength) {
        CMidiMessage copy;
        copy.AssignBytes(pBytes, len);
        *this = std::move(copy);
        return;
    }
    std::memcpy(Reserve(len), pBytes, len);
    m_nLength = len;
}

void CMidiMessage::FromShort(int status, int data1, int data2)
{
    const BYTE bytes[3] = {static_cast<BYTE>(status), static_cast<BYTE>(data1), static_cast<BYTE>(data2)};
    if (!(bytes[0] & 0x80)) {
        Empty();
        return;
    }
    Assign(bytes, 3);
}

void CMidiMessage::FromHexText(const char* pszText)
{
    std::vector<BYTE> bytes;
    const size_t len = pszText ? std::strlen(pszText) : 0;
    bytes.reserve(len / 2 + 2);
    for (size_t i = 0; i + 1 < len; i += 2) {
        // Each pair is scanned on its own, as "%X" reads it: what does not scan counts as 0.
        char pair[3] = {pszText[i], pszText[i + 1], 0};
        unsigned int value = 0;
        if (std::sscanf(pair, "%X", &value) != 1)
            value = 0;
        bytes.push_back(static_cast<BYTE>(value));
    }
    if (!bytes.empty() && bytes.front() < 0x80)
        bytes.insert(bytes.begin(), 0xF0);
    if (!bytes.empty() && bytes.front() == 0xF0 && bytes.back() != 0xF7)
        bytes.push_back(0xF7);
    if (bytes.empty()) {
        Empty();
        return;
    }
    Assign(bytes.data(), static_cast<int>(bytes.size()));
}

CString CMidiMessage::ToHexText() const
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    if (m_nLength > 0 && m_pData) {
        text.reserve(static_cast<size_t>(m_nLength) * 2);
        for (int i = 0; i < m_nLength; ++i) {
            text.push_back(kDigits[m_pData[i] >> 4]);
            text.push_back(kDigits[m_pData[i] & 0x0F]);
        }
    }
    return CString(std::move(text));
}

bool CMidiMessage::IsChannelMessage() const
{
    return m_nLength > 0 && m_pData[0] >= 0x80 && m_pData[0] < 0xF0;
}

int CMidiMessage::GetChannel() const
{
    return IsChannelMessage() ? (m_pData[0] & 0x0F) : 0;
}

int CMidiMessage::GetData1() const
{
    return IsChannelMessage() && m_nLength > 1 ? m_pData[1] : 0;
}

int CMidiMessage::GetData2() const
{
    return IsChannelMessage() && m_nLength > 2 ? m_pData[2] : 0;
}

CString CMidiMessage::GetMetaText() const
{
    if (m_nLength <= 3)
        return CString();
    return CString(reinterpret_cast<const char*>(m_pData + 3), m_nLength - 3);
}

bool CMidiMessage::operator==(const CMidiMessage& other) const
{
    if (m_nLength != other.m_nLength)
        return false;
    return m_nLength <= 0 || std::memcmp(m_pData, other.m_pData, m_nLength) == 0;
}
