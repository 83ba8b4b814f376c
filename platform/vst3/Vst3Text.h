#pragma once
// The interface's texts: UTF-16 String128 and the UTF-8 char8 fields, to and from our narrow
// Windows-1252 texts. Every copy is cut to fit and ends with a zero. Any thread.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/vst3/Vst3Interfaces.h"
#include "platform/win32/CodePage.h"

namespace qvst {

inline void CopyUtf16(char16* to, size_t capacity, std::u16string_view from)
{
    if (capacity == 0)
        return;
    size_t n = std::min(from.size(), capacity - 1);
    // A cut never leaves the first half of a surrogate pair behind.
    if (n > 0 && n < from.size() && from[n - 1] >= 0xD800 && from[n - 1] < 0xDC00)
        --n;
    from.copy(to, n);
    to[n] = 0;
}

inline void CopyUtf8(char8* to, size_t capacity, std::string_view from)
{
    if (capacity == 0)
        return;
    size_t n = std::min(from.size(), capacity - 1);
    // A cut never splits a UTF-8 sequence.
    if (n < from.size())
        while (n > 0 && (static_cast<unsigned char>(from[n]) & 0xC0) == 0x80)
            --n;
    from.copy(to, n);
    to[n] = 0;
}

template <size_t N>
void AnsiToString(char16 (&to)[N], std::string_view ansi)
{
    CopyUtf16(to, N, AnsiToUtf16(ansi));
}

template <size_t N>
void AnsiToChar8(char8 (&to)[N], std::string_view ansi)
{
    CopyUtf8(to, N, AnsiToUtf8(ansi));
}

// The text up to its zero or the end of the field.
inline std::u16string_view StringView(const char16* p, size_t capacity = 128)
{
    size_t n = 0;
    while (n < capacity && p[n])
        ++n;
    return std::u16string_view(p, n);
}

} // namespace qvst
