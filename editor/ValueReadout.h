#pragma once
// The number shown for a stream sample in the value read-out: a fixed mantissa between 0.01 and
// 10000 (exponent "+000"), else a scientific one with a signed exponent of at least three digits.

#include "platform/mfc/CString.h"

void SplitReadoutValue(double v, CString& mantissa, CString& exponent);
