#pragma once
// Other programs that make media files for the tests at test time: sox, lame, ffmpeg, and python's
// mido on the tests' Debian python (setup.sh installs them with the test packages). A test that
// needs one skips, saying which, only when it is not installed.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

// A shell command line; true when it ended with 0.
inline bool RunCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

inline bool HasProgram(const std::string& name) { return RunCommand("command -v '" + name + "' > /dev/null 2>&1"); }

inline bool HasMido() { return RunCommand(std::string("'") + QUARNEL_PYTHON + "' -c 'import mido' > /dev/null 2>&1"); }

#define SKIP_WITHOUT_PROGRAM(name)                                                                                     \
    if (!HasProgram(name))                                                                                             \
    GTEST_SKIP() << (name) << " is not installed (setup.sh installs it with the test packages)"

#define SKIP_WITHOUT_MIDO()                                                                                            \
    if (!HasMido())                                                                                                    \
    GTEST_SKIP() << "python3-mido is not installed for " << QUARNEL_PYTHON                                             \
                 << " (setup.sh installs it with the test packages)"
