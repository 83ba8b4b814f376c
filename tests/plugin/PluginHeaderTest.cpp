#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/InstErrors.h"
#include "plugin/PluginHeader.h"

namespace {

std::vector<BYTE> Store(const CPluginHeader& header)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        header.Write(ar);
        ar.Close();
    }
    const BYTE* p = file.GetData();
    return std::vector<BYTE>(p, p + file.GetLength());
}

CPluginHeader Load(std::vector<BYTE> bytes)
{
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    CPluginHeader header;
    header.Read(ar);
    return header;
}

CPluginHeader FullHeader()
{
    CPluginHeader h;
    h.m_version = 171;
    h.m_bVst3 = true;
    h.m_b64Bit = true;
    h.m_bReserved = false;
    h.m_nModuleCount = 37;
    h.m_backgroundColor = 0xFF123456;
    h.m_zoom = 1.5f;
    h.m_nCodeBufferSize = 500000;
    h.m_nRubyTimeout = 8000;
    h.m_bWaveTableFiles = true;
    h.m_bEditorResizing = true;
    h.m_panelWidth = 640.25f;
    h.m_panelHeight = -480.5f;
    h.m_info.m_exportType = 17;
    h.m_info.m_pluginId = "Qn01";
    h.m_info.m_name = "Synth";
    h.m_info.m_vendor = "Vendor \xE9";
    h.m_info.m_email = "a@b.c";
    h.m_info.m_url = "http://x";
    h.m_nPluginVersion = -3;
    h.m_classId = {0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
    h.m_nProgramCount = 65535;
    h.m_nParameterCount = 128;
    return h;
}

TEST(PluginHeaderTest, RoundTripsEveryField)
{
    const CPluginHeader a = FullHeader();
    const std::vector<BYTE> bytes = Store(a);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "QnPg");
    const CPluginHeader b = Load(bytes);
    EXPECT_EQ(b.m_version, a.m_version);
    EXPECT_EQ(b.m_bVst3, a.m_bVst3);
    EXPECT_EQ(b.m_b64Bit, a.m_b64Bit);
    EXPECT_EQ(b.m_bReserved, a.m_bReserved);
    EXPECT_EQ(b.m_nModuleCount, a.m_nModuleCount);
    EXPECT_EQ(b.m_backgroundColor, a.m_backgroundColor);
    EXPECT_EQ(b.m_zoom, a.m_zoom);
    EXPECT_EQ(b.m_nCodeBufferSize, a.m_nCodeBufferSize);
    EXPECT_EQ(b.m_nRubyTimeout, a.m_nRubyTimeout);
    EXPECT_EQ(b.m_bWaveTableFiles, a.m_bWaveTableFiles);
    EXPECT_EQ(b.m_bEditorResizing, a.m_bEditorResizing);
    EXPECT_EQ(b.m_panelWidth, a.m_panelWidth);
    EXPECT_EQ(b.m_panelHeight, a.m_panelHeight);
    EXPECT_EQ(b.m_info.m_pluginId, a.m_info.m_pluginId);
    EXPECT_EQ(b.m_info.m_exportType, a.m_info.m_exportType);
    EXPECT_EQ(b.m_info.m_name, a.m_info.m_name);
    EXPECT_EQ(b.m_info.m_vendor, a.m_info.m_vendor);
    EXPECT_EQ(b.m_info.m_email, a.m_info.m_email);
    EXPECT_EQ(b.m_info.m_url, a.m_info.m_url);
    EXPECT_EQ(b.m_nPluginVersion, a.m_nPluginVersion);
    EXPECT_TRUE(b.m_classId == a.m_classId);
    EXPECT_EQ(b.m_nProgramCount, a.m_nProgramCount);
    EXPECT_EQ(b.m_nParameterCount, a.m_nParameterCount);
}

TEST(PluginHeaderTest, FreshHeaderFileForm)
{
    CPluginHeader h;
    h.m_version = 171;
    h.m_bVst3 = true;
    const std::vector<BYTE> bytes = Store(h);
    // tag 4, version 2, three flags, module count 4: the colour starts at 13.
    ASSERT_GE(bytes.size(), 17u);
    EXPECT_EQ(std::vector<BYTE>(bytes.begin() + 13, bytes.begin() + 17), (std::vector<BYTE>{0xFF, 0xFF, 0xFF, 0x00}));
    EXPECT_EQ(bytes[4], 171);
    EXPECT_EQ(bytes[5], 0);
    EXPECT_EQ(Load(bytes).m_backgroundColor, 0xFFFFFFFFu);
    // 4+2+3+4+4 + zoom, buffer, timeout 12 + flags 2 + panel 8 + id 1 + type 1 + 4 texts + version 4
    // + class id 16 + counts 4.
    EXPECT_EQ(bytes.size(), 17u + 12 + 2 + 8 + 1 + 1 + 4 + 4 + 16 + 4);
}

TEST(PluginHeaderTest, FlagsAreWrittenAsOneAndAnyNonZeroReadsTrue)
{
    CPluginHeader h;
    h.m_bVst3 = true;
    std::vector<BYTE> bytes = Store(h);
    EXPECT_EQ(bytes[6], 1);
    EXPECT_EQ(Load(bytes).m_bVst3, true);
    bytes[6] = 0x80;
    bytes[7] = 0x02;   // 64-bit flag
    const CPluginHeader back = Load(bytes);
    EXPECT_TRUE(back.m_bVst3);
    EXPECT_TRUE(back.m_b64Bit);
}

TEST(PluginHeaderTest, TextPrefixesAtTheLengthBoundaries)
{
    struct Case {
        int nLength;
        std::vector<BYTE> prefix;
    };
    const Case cases[] = {
        {254, {254}},
        {255, {0xFF, 0xFF, 0x00}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
    };
    for (const Case& c : cases) {
        CPluginHeader h;
        h.m_info.m_pluginId = CString('x', c.nLength);
        const std::vector<BYTE> bytes = Store(h);
        // The plug-in id is the first text, after 4+2+3+4+4+4+4+4+2+4+4 = 39 bytes.
        ASSERT_GT(bytes.size(), 39 + c.prefix.size());
        EXPECT_EQ(std::vector<BYTE>(bytes.begin() + 39, bytes.begin() + 39 + static_cast<long>(c.prefix.size())),
                  c.prefix)
            << c.nLength;
        EXPECT_EQ(bytes[39 + c.prefix.size()], 'x');
        EXPECT_EQ(Load(bytes).m_info.m_pluginId.GetLength(), c.nLength);
    }
}

TEST(PluginHeaderTest, BadInputRaisesClearErrors)
{
    std::vector<BYTE> good = Store(FullHeader());
    std::vector<BYTE> newer = good;
    newer[4] = 172;
    std::vector<BYTE> hugeText = Store(CPluginHeader());
    // The plug-in id claims 4 GiB - 2 bytes.
    hugeText.resize(39);
    for (BYTE b : {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF})
        hugeText.push_back(b);
    struct Case {
        const char* pszWhat;
        std::vector<BYTE> bytes;
        bool bCode42;    // else some other clear error
    };
    const Case cases[] = {
        {"empty", {}, true},
        {"three bytes", {'Q', 'n', 'P'}, true},
        {"wrong tag", {'Q', 'n', 'P', 'q', 171, 0}, true},
        {"lower-case tag", {'q', 'n', 'p', 'g', 171, 0}, true},
        {"cut after the tag", {'Q', 'n', 'P', 'g', 171}, false},
        {"cut in the middle", std::vector<BYTE>(good.begin(), good.begin() + 60), false},
        {"cut before the last byte", std::vector<BYTE>(good.begin(), good.end() - 1), false},
        {"newer version", newer, false},
        {"text longer than the data", hugeText, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        bool bThrown = false;
        try {
            Load(c.bytes);
        } catch (const CInstLoadError& e) {
            bThrown = true;
            EXPECT_EQ(e.GetCode() == kPluginHeaderErrorCode, c.bCode42) << e.what();
        } catch (const CException& e) {
            bThrown = true;
            EXPECT_FALSE(c.bCode42) << e.what();
        }
        EXPECT_TRUE(bThrown);
    }
}

TEST(PluginHeaderTest, WrongTagReadsNothingMore)
{
    std::vector<BYTE> bytes = {'Q', 'n', 'P', 'q', 1, 2, 3, 4};
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    CPluginHeader h;
    EXPECT_THROW(h.Read(ar), CInstLoadError);
    EXPECT_EQ(ar.GetBytesLeft(), 4u);
}

} // namespace
