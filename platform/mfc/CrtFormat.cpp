#include "platform/mfc/CrtFormat.h"

#include <cstdio>

// Placeholder until the runtime-compatible formatter lands.
std::string CrtVFormat(const char* pszFormat, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, pszFormat, copy);
    va_end(copy);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        vsnprintf(out.data(), out.size() + 1, pszFormat, args);
    return out;
}

std::string CrtFormat(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    std::string s = CrtVFormat(pszFormat, args);
    va_end(args);
    return s;
}

static unsigned int g_randState = 1;
int CrtRand()
{
    g_randState = g_randState * 214013u + 2531011u;
    return static_cast<int>((g_randState >> 16) & 0x7fff);
}
void CrtSrand(unsigned int seed) { g_randState = seed; }
