#pragma once
// printf-family formatting with the observable behaviour of the Windows C runtime, used for every
// formatted text of the system: three-digit exponents ("1.000000e+004"), %p as 16 upper-case hex
// digits, %ld/%lu 32-bit, %I64d/%lld 64-bit, %S as UTF-16 text, inf/nan spelled as that runtime does.

#include <cstdarg>
#include <string>

std::string CrtFormat(const char* pszFormat, ...);
std::string CrtVFormat(const char* pszFormat, va_list args);

// The runtime's linear congruential generator: RAND_MAX 32767, srand(1) gives 41, 18467, 6334, 26500 ...
#define CRT_RAND_MAX 32767
int CrtRand();
void CrtSrand(unsigned int seed);
