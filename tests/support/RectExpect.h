#pragma once
// Compares a float rectangle with expected values, naming the rectangle in the failure.

#include <gtest/gtest.h>

#include "platform/gdiplus/GdiplusTypes.h"

inline void ExpectRect(const Gdiplus::RectF& r, float x, float y, float w, float h, const char* what)
{
    EXPECT_FLOAT_EQ(r.X, x) << what;
    EXPECT_FLOAT_EQ(r.Y, y) << what;
    EXPECT_FLOAT_EQ(r.Width, w) << what;
    EXPECT_FLOAT_EQ(r.Height, h) << what;
}
