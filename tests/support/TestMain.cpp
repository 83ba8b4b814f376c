#include <gtest/gtest.h>

#include "platform/win32/MessageSink.h"

int main(int argc, char** argv)
{
    // Tests never block on a dialog: every message box answers from the test's queue.
    SetMessageSinkHeadless(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
