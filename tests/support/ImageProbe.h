#pragma once
// Pixel probes and image comparison for drawing tests. A failed comparison writes the two images
// and a difference image (changed pixels red, the rest a faint copy) to the test output folder.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gdiplus/Bitmap.h"

namespace probe {

using Gdiplus::ARGB;
using Gdiplus::Bitmap;

inline ARGB At(const Bitmap& bitmap, INT x, INT y)
{
    Gdiplus::Color c;
    if (bitmap.GetPixel(x, y, &c) != Gdiplus::Ok)
        return 0;
    return c.GetValue();
}

inline int Channel(ARGB v, int shift) { return static_cast<int>((v >> shift) & 0xFF); }

// Whether every channel of a and b differs by at most tolerance.
inline bool Near(ARGB a, ARGB b, int tolerance = 0)
{
    for (int shift : {0, 8, 16, 24})
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance)
            return false;
    return true;
}

struct Box {
    bool found = false;
    INT left = 0, top = 0, right = 0, bottom = 0;   // right and bottom exclusive
    INT Width() const { return right - left; }
    INT Height() const { return bottom - top; }
};

// The box around every pixel near the colour.
inline Box InkBounds(const Bitmap& bitmap, ARGB colour, int tolerance = 0)
{
    Box box;
    for (INT y = 0; y < static_cast<INT>(bitmap.GetHeight()); ++y)
        for (INT x = 0; x < static_cast<INT>(bitmap.GetWidth()); ++x) {
            if (!Near(At(bitmap, x, y), colour, tolerance))
                continue;
            if (!box.found) {
                box = {true, x, y, x + 1, y + 1};
                continue;
            }
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
        }
    return box;
}

// The box around every pixel that is not fully transparent.
inline Box PaintedBounds(const Bitmap& bitmap)
{
    Box box;
    for (INT y = 0; y < static_cast<INT>(bitmap.GetHeight()); ++y)
        for (INT x = 0; x < static_cast<INT>(bitmap.GetWidth()); ++x) {
            if ((At(bitmap, x, y) >> 24) == 0)
                continue;
            if (!box.found) {
                box = {true, x, y, x + 1, y + 1};
                continue;
            }
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
        }
    return box;
}

inline std::filesystem::path OutputFolder()
{
    std::filesystem::path folder = std::filesystem::path(QUARNEL_BIN_DIR) / "test-output";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

inline std::string TestFileName(const std::string& suffix)
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
    for (char& c : name)
        if (c == '/')
            c = '_';
    return name + suffix;
}

inline bool WritePng(const Bitmap& bitmap, const std::filesystem::path& path)
{
    std::vector<BYTE> bytes;
    if (bitmap.SaveAsPng(bytes) != Gdiplus::Ok)
        return false;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

inline std::unique_ptr<Bitmap> ReadPng(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::unique_ptr<Bitmap> pBitmap(Bitmap::FromMemory(bytes.data(), bytes.size()));
    if (!pBitmap || pBitmap->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    return pBitmap;
}

// How many pixels of two images of one size have a channel further apart than tolerance.
inline int Differences(const Bitmap& a, const Bitmap& b, int tolerance)
{
    int differing = 0;
    for (INT y = 0; y < static_cast<INT>(a.GetHeight()); ++y)
        for (INT x = 0; x < static_cast<INT>(a.GetWidth()); ++x)
            differing += !Near(At(a, x, y), At(b, x, y), tolerance);
    return differing;
}

// Same size, and at most `allowed` pixels with a channel further apart than tolerance.
inline ::testing::AssertionResult SameImage(const Bitmap& actual, const Bitmap& expected, int tolerance,
                                            int allowed = 0)
{
    if (actual.GetWidth() != expected.GetWidth() || actual.GetHeight() != expected.GetHeight())
        return ::testing::AssertionFailure() << "sizes differ: " << actual.GetWidth() << "x" << actual.GetHeight()
                                             << " against " << expected.GetWidth() << "x" << expected.GetHeight();
    const int differing = Differences(actual, expected, tolerance);
    if (differing <= allowed)
        return ::testing::AssertionSuccess();
    // Changed pixels red on a faint copy of the expected image.
    const INT w = static_cast<INT>(actual.GetWidth()), h = static_cast<INT>(actual.GetHeight());
    Bitmap diff(w, h);
    INT firstX = -1, firstY = -1;
    for (INT y = 0; y < h; ++y)
        for (INT x = 0; x < w; ++x) {
            const ARGB a = At(actual, x, y), e = At(expected, x, y);
            if (Near(a, e, tolerance)) {
                const BYTE grey = static_cast<BYTE>(255 - (255 - Channel(e, 8)) / 4);
                diff.SetPixel(x, y, Gdiplus::Color(255, grey, grey, grey));
                continue;
            }
            if (firstX < 0)
                firstX = x, firstY = y;
            diff.SetPixel(x, y, Gdiplus::Color(255, 255, 0, 0));
        }
    const std::filesystem::path folder = OutputFolder();
    WritePng(actual, folder / TestFileName(".actual.png"));
    WritePng(expected, folder / TestFileName(".expected.png"));
    WritePng(diff, folder / TestFileName(".diff.png"));
    std::ostringstream first;
    first << std::hex << At(actual, firstX, firstY) << " against " << At(expected, firstX, firstY);
    return ::testing::AssertionFailure() << differing << " pixels differ (allowed " << allowed << "), first at "
                                         << firstX << "," << firstY << ": " << first.str() << "; images in "
                                         << folder.string();
}

// Compares with a golden PNG in the fixtures folder. A missing golden is written there when
// QUARNEL_WRITE_GOLDEN is set (after the test's own probes passed), and fails the test otherwise.
inline ::testing::AssertionResult MatchesGolden(const Bitmap& actual, const std::string& name, int tolerance,
                                                int allowed)
{
    const std::filesystem::path path = std::filesystem::path(QUARNEL_FIXTURES) / "golden" / (name + ".png");
    std::unique_ptr<Bitmap> pGolden = ReadPng(path);
    if (!pGolden) {
        if (std::getenv("QUARNEL_WRITE_GOLDEN") && !::testing::Test::HasFailure()) {
            std::filesystem::create_directories(path.parent_path());
            if (WritePng(actual, path))
                return ::testing::AssertionSuccess();
        }
        WritePng(actual, OutputFolder() / TestFileName(".actual.png"));
        return ::testing::AssertionFailure() << "no golden image " << path.string();
    }
    return SameImage(actual, *pGolden, tolerance, allowed);
}

} // namespace probe
