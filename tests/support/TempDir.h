#pragma once
// A fresh folder per test, removed when the test ends.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

class TempDir {
public:
    TempDir()
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
        for (char& c : name)
            if (c == '/')
                c = '_';
        std::string templ = (std::filesystem::temp_directory_path() / ("qn-" + name + "-XXXXXX")).string();
        char* made = mkdtemp(templ.data());
        m_path = made ? std::filesystem::path(made) : std::filesystem::temp_directory_path();
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};
