#include <gtest/gtest.h>

#include "components/gui/MouseCursors.h"
#include "plugin/Cursors.h"

TEST(MouseCursorsTest, NamesToTypes)
{
    struct Case {
        const char* name;
        int type;
    };
    const Case cases[] = {
        {"Hand", 23},      {" hand ", 23},      {"7", 7},         {"24", 0},        {"-1", 0},
        {"arrowx", 0},     {"", 0},             {"sizenesw", 15}, {"resizewsen", 15}, {"SIZEESWN", 16},
        {"beam", 1},       {"null", 14},        {"splitsn", 19},  {"0", 0},         {"23", 23},
        {"007", 7},        {"99999999999999", 0}, {"3d", 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CursorTypeFromName(c.name), c.type) << '"' << c.name << '"';
}

TEST(MouseCursorsTest, TypesToCursorIds)
{
    const UINT ids[] = {5011, 32513, 32512, 5007, 5012, 5018, 5021, 5008, 32644, 32645, 5006, 5005,
                        5003, 5004, 5019, 32643, 32642, 32646, 5022, 5023, 32651, 32514, 32515, 32649};
    for (int type = 0; type < 24; ++type) {
        EXPECT_EQ(CursorResourceFromType(type), ids[type]) << type;
        EXPECT_NE(LoadAppCursor(ids[type]), nullptr) << "the window layer has cursor " << ids[type];
    }
    EXPECT_EQ(CursorResourceFromType(-1), 5011u);
    EXPECT_EQ(CursorResourceFromType(24), 5011u);
    EXPECT_EQ(CursorResourceFromType(CMouseCursorInfo().m_cursorType), 5011u);
    EXPECT_EQ(CursorResourceFromType(CursorTypeFromName("resizewsen")), 32643u);
}
