#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/win32/MessageSink.h"
#include "platform/win32/Registry.h"

int main(int argc, char** argv)
{
    // Tests never block on a dialog: every message box answers from the test's queue.
    SetMessageSinkHeadless(true);
    // Tests never touch the user's own preferences.
    std::string dir = (std::filesystem::temp_directory_path() / "qn-tests-XXXXXX").string();
    if (mkdtemp(dir.data()))
        SetRegistryFile((dir + "/registry").c_str());
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return rc;
}
