#pragma once
// Float to 32-bit int the way the x86 conversion instructions do it: NaN and values outside the int range
// give 0x80000000 (the "integer indefinite" value) instead of undefined behaviour. Any thread may call.

#include <cmath>
#include <cstdint>

inline constexpr int32_t kIntIndefinite = INT32_MIN;

// Rounds to the nearest integer, ties to even (cvtss2si / cvtsd2si under the default rounding mode):
// 2.5 -> 2, 3.5 -> 4, -2.99999 -> -3. Independent of the current floating-point rounding mode.
inline int32_t FloatToIntRound(double value)
{
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return kIntIndefinite;
    double lower = std::floor(value);
    double fraction = value - lower;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(lower, 2.0) != 0.0))
        lower += 1.0;
    if (lower < -2147483648.0 || lower > 2147483647.0)
        return kIntIndefinite;
    return static_cast<int32_t>(lower);
}

inline int32_t FloatToIntRound(float value)
{
    return FloatToIntRound(static_cast<double>(value));
}

// Truncates toward zero (cvttss2si / cvttsd2si): 2.99999 -> 2, -2.99999 -> -2.
inline int32_t FloatToIntTrunc(double value)
{
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return kIntIndefinite;
    return static_cast<int32_t>(std::trunc(value));
}

inline int32_t FloatToIntTrunc(float value)
{
    return FloatToIntTrunc(static_cast<double>(value));
}
