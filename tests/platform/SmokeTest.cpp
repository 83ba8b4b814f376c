#include <gtest/gtest.h>

#include "platform/mfc/CString.h"

TEST(CStringSmoke, BuildsAndJoins)
{
    CString s("ab");
    s += "c";
    EXPECT_EQ(s, "abc");
}
