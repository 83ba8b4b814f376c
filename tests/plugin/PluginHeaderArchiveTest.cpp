#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/Inst.h"
#include "core/InstFactory.h"
#include "plugin/BitmapStore.h"
#include "plugin/FontStore.h"
#include "plugin/PluginArchive.h"

namespace {

std::vector<BYTE> Stored(const std::function<void(CArchive&)>& write)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        write(ar);
        ar.Close();
    }
    return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
}

template <class F>
void Loading(std::vector<BYTE> bytes, F&& read)
{
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    read(ar);
}

TEST(PluginHeaderArchiveTest, WholeArchiveReadsBackInOrder)
{
    CPluginHeader header;
    header.m_version = 171;
    header.m_bVst3 = true;
    header.m_info.m_name = "Exported";
    std::unique_ptr<CInst> pRoot(CreateInstById(1, nullptr, nullptr));
    ASSERT_NE(pRoot, nullptr);
    CFontStore fonts;
    CBitmapStore bitmaps;
    std::vector<BYTE> bytes = Stored(
        [&](CArchive& ar) { WritePluginArchive(ar, header, fonts, bitmaps, pRoot.get(), {2, 5}, {}); });
    bytes.push_back(0xAB);   // nothing after the second path is read

    Loading(bytes, [&](CArchive& ar) {
        CFontStore fontsIn;
        CBitmapStore bitmapsIn;
        CPluginArchiveContents contents;
        ReadPluginArchive(ar, fontsIn, bitmapsIn, nullptr, contents);
        EXPECT_EQ(contents.m_header.m_info.m_name, "Exported");
        EXPECT_TRUE(contents.m_header.m_bVst3);
        ASSERT_NE(contents.m_pRoot, nullptr);
        EXPECT_EQ(contents.m_pRoot->GetTypeId(), 1);
        EXPECT_EQ(contents.m_presetManagerPath, (std::vector<int>{2, 5}));
        EXPECT_TRUE(contents.m_delayCompensationPath.empty());
        EXPECT_EQ(ar.GetBytesLeft(), 1u);
    });
}

TEST(PluginHeaderArchiveTest, RootOfUnknownTypeIsAnError)
{
    CPluginHeader header;
    CFontStore fonts;
    CBitmapStore bitmaps;
    std::vector<BYTE> bytes = Stored([&](CArchive& ar) {
        WritePluginArchive(ar, header, fonts, bitmaps, nullptr, {}, {});
    });
    // The root record would sit before the two paths (8 bytes): put an unknown type id there.
    bytes.insert(bytes.end() - 8, {0xB0, 0x04});
    Loading(bytes, [&](CArchive& ar) {
        CFontStore fontsIn;
        CBitmapStore bitmapsIn;
        CPluginArchiveContents contents;
        try {
            ReadPluginArchive(ar, fontsIn, bitmapsIn, nullptr, contents);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Schematic Load: Type (1200) not found");
        }
        EXPECT_EQ(contents.m_pRoot, nullptr);
    });
}

TEST(PluginHeaderArchiveTest, ExecutableArchiveLayout)
{
    struct Case {
        DWORD colour;
        bool bWaveTableFiles;
        std::vector<BYTE> tail;   // flag byte ... colour bytes
    };
    const Case cases[] = {
        {0xFFFFFFFF, true, {0xFF, 0xFF, 0xFF}},
        {0xFF102030, false, {0x10, 0x20, 0x30}},
    };
    for (const Case& c : cases) {
        CExeArchiveHeader h;
        h.m_name = "App";
        h.m_panelWidth = 2.0f;
        h.m_panelHeight = 3.0f;
        h.m_nOptionBits = kExeOptionEscQuits | kExeOptionDevicesMenu;
        h.m_zoom = 1.0f;
        h.m_nModuleCount = 7;
        h.m_bWaveTableFiles = c.bWaveTableFiles;
        h.m_nCodeBufferSize = 500000;
        h.m_nRubyTimeout = 8000;
        h.m_backgroundColor = c.colour;
        CFontStore fonts;
        CBitmapStore bitmaps;
        const std::vector<BYTE> bytes =
            Stored([&](CArchive& ar) { WriteExeArchive(ar, h, fonts, bitmaps, nullptr, {4}); });
        const std::vector<BYTE> head = {3, 'A', 'p', 'p',
                                        0x00, 0x00, 0x00, 0x40,   // 2.0f
                                        0x00, 0x00, 0x40, 0x40,   // 3.0f
                                        0x09, 0x00, 0x00, 0x00,
                                        0x00, 0x00, 0x80, 0x3F,   // zoom 1.0f
                                        0x00, 0x00, 0x00, 0x41,   // the constant 8.0f
                                        0x07, 0x00, 0x00, 0x00,
                                        static_cast<BYTE>(c.bWaveTableFiles ? 0 : 1),
                                        0x20, 0xA1, 0x07, 0x00,   // 500000
                                        0x40, 0x1F, 0x00, 0x00};  // 8000
        ASSERT_GT(bytes.size(), head.size() + 3);
        EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<long>(head.size())), head);
        // The preset-manager path, then the colour: the last 11 bytes.
        EXPECT_EQ(std::vector<BYTE>(bytes.end() - 11, bytes.end() - 3),
                  (std::vector<BYTE>{1, 0, 0, 0, 4, 0, 0, 0}));
        EXPECT_EQ(std::vector<BYTE>(bytes.end() - 3, bytes.end()), c.tail);
    }
}

TEST(PluginHeaderArchiveTest, ExecutableArchiveReadsBack)
{
    CExeArchiveHeader h;
    h.m_name = "App";
    h.m_panelWidth = 320.0f;
    h.m_panelHeight = 200.0f;
    h.m_nOptionBits = kExeOptionStartAudio | kExeOptionFullScreen;
    h.m_zoom = 1.5f;
    h.m_nModuleCount = 3;
    h.m_bWaveTableFiles = true;
    h.m_nCodeBufferSize = 123456;
    h.m_nRubyTimeout = 9000;
    h.m_backgroundColor = 0xFF0A0B0C;
    CFontStore fonts;
    CBitmapStore bitmaps;
    std::unique_ptr<CInst> pRoot(CreateInstById(1, nullptr, nullptr));
    ASSERT_NE(pRoot, nullptr);
    const std::vector<BYTE> bytes =
        Stored([&](CArchive& ar) { WriteExeArchive(ar, h, fonts, bitmaps, pRoot.get(), {2, 0}); });
    CExeArchiveContents read;
    Loading(bytes, [&](CArchive& ar) {
        ReadExeArchive(ar, fonts, bitmaps, nullptr, read);
        EXPECT_EQ(ar.GetBytesLeft(), 0u);
    });
    const CExeArchiveHeader& r = read.m_header;
    EXPECT_EQ(r.m_name, "App");
    EXPECT_EQ(r.m_panelWidth, 320.0f);
    EXPECT_EQ(r.m_panelHeight, 200.0f);
    EXPECT_EQ(r.m_nOptionBits, kExeOptionStartAudio | kExeOptionFullScreen);
    EXPECT_EQ(r.m_zoom, 1.5f);
    EXPECT_EQ(r.m_nModuleCount, 3);
    EXPECT_TRUE(r.m_bWaveTableFiles);
    EXPECT_EQ(r.m_nCodeBufferSize, 123456);
    EXPECT_EQ(r.m_nRubyTimeout, 9000);
    EXPECT_EQ(r.m_backgroundColor, 0xFF0A0B0Cu);
    ASSERT_NE(read.m_pRoot, nullptr);
    EXPECT_EQ(read.m_pRoot->GetTypeId(), 1);
    EXPECT_EQ(read.m_presetManagerPath, (std::vector<int>{2, 0}));
    // Cut anywhere, the archive is refused rather than read short.
    for (size_t cut : {size_t{5}, bytes.size() / 2, bytes.size() - 1}) {
        CExeArchiveContents partial;
        EXPECT_ANY_THROW(Loading(std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<long>(cut)),
                                 [&](CArchive& ar) { ReadExeArchive(ar, fonts, bitmaps, nullptr, partial); }))
            << cut;
    }
}

} // namespace
