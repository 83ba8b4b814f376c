#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/DebugOutput.h"

namespace {

class DebugOutputTest : public testing::Test {
protected:
    void SetUp() override { ClearDebugOutput(); }
    void TearDown() override
    {
        SetDebugOutputEcho(false);
        ClearDebugOutput();
    }
};

TEST_F(DebugOutputTest, TakeReturnsEntriesSinceLastTake)
{
    OutputDebugString("Assembler Exception at 0x0000000012345678\r\n");
    OutputDebugStringW(u"Caf\u00E9\r\n");
    OutputDebugString(nullptr);
    OutputDebugString("");

    std::vector<CString> lines = TakeDebugOutput();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Assembler Exception at 0x0000000012345678\r\n");
    EXPECT_EQ(lines[1], "Caf\xE9\r\n");
    EXPECT_EQ(lines[2], "");
    EXPECT_TRUE(TakeDebugOutput().empty());

    OutputDebugString("dropped");
    ClearDebugOutput();
    OutputDebugString("kept");
    lines = TakeDebugOutput();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "kept");
}

TEST_F(DebugOutputTest, KeepsOnlyTheNewestEntries)
{
    for (size_t i = 0; i < kDebugOutputLimit + 5; ++i)
        OutputDebugString(CString(std::to_string(i)));
    std::vector<CString> lines = TakeDebugOutput();
    ASSERT_EQ(lines.size(), kDebugOutputLimit);
    EXPECT_EQ(lines.front(), "5");
    EXPECT_EQ(lines.back(), CString(std::to_string(kDebugOutputLimit + 4)));
}

TEST_F(DebugOutputTest, EchoWritesUtf8ToStderr)
{
    SetDebugOutputEcho(true);
    testing::internal::CaptureStderr();
    OutputDebugString("Caf\xE9\r\n");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Caf\xC3\xA9\r\n");
    EXPECT_EQ(TakeDebugOutput().size(), 1u);
}

TEST_F(DebugOutputTest, SeveralThreadsLoseNothing)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) {
                if (i % 2)
                    OutputDebugString(CString(std::to_string(t * kEach + i)));
                else
                    OutputDebugStringW(CStringW(CString(std::to_string(t * kEach + i))));
            }
        });
    for (std::thread& th : threads)
        th.join();

    std::vector<CString> lines = TakeDebugOutput();
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kEach));
    std::set<std::string> distinct;
    for (const CString& line : lines)
        distinct.insert(line.str());
    EXPECT_EQ(distinct.size(), lines.size());
}

} // namespace
