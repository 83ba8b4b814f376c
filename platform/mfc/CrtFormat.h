#pragma once
// printf-family formatting with the observable behaviour of the Windows C runtime (the legacy one with
// three-digit exponents), used for every formatted text of the system:
// - %e/%g exponents have at least three digits ("1.000000e+004", "1e+006");
// - %ld/%lu/%lx are 32-bit (long is 32-bit there); %lld, %I64d, %I (pointer-sized), %z, %j, %t are 64-bit;
// - %p is 16 upper-case hex digits without "0x"; %S, %ls, %ws, %C, %lc take UTF-16 text, printed in the
//   ANSI code page; %hs/%hc are narrow; %s of a null pointer prints "(null)";
// - floats keep 17 significant digits (more are zeros) and round half away from zero on those digits;
//   inf/nan print as "1.#INF", "1.#QNAN", "1.#SNAN", "-1.#IND", rounded like digits ("%.2f" of inf is "1.#J");
// - the '0' flag pads every conversion, strings included; %n consumes its pointer and writes nothing;
//   an unknown conversion prints its own character; %a defaults to 6 hex digits ("0x1.000000p+0").
// Width and precision are limited to 1,048,576 and 512 (strings: unlimited precision) so that a hostile
// format cannot ask for gigabytes. All functions may be called from any thread.

#include <cstdarg>
#include <string>

std::string CrtFormat(const char* pszFormat, ...);
std::string CrtVFormat(const char* pszFormat, va_list args);

// The runtime's linear congruential generator: RAND_MAX 32767, srand(1) gives 41, 18467, 6334, 26500 ...
// Each thread has its own state, seeded 1, as in the runtime.
#define CRT_RAND_MAX 32767
int CrtRand();
void CrtSrand(unsigned int seed);
