#include <gtest/gtest.h>

#include "components/system/PluginInfo.h"
#include "core/InstFactory.h"
#include "editor/support/export/ExportModels.h"
#include "platform/win32/Guid.h"
#include "plugin/AppSettings.h"
#include "plugin/RunMode.h"
#include "tests/components/maths/AllMathsFixture.h"
#include "tests/components/system/BaseRecordCheck.h"
#include "tests/support/ArchiveBytes.h"

namespace {

constexpr WORD kPluginInfo = 607;

class PluginInfoTest : public AllMathsFixture {
protected:
    void SetUp() override
    {
        m_pInfo = Make<CInstVstPluginInfo>(kPluginInfo);
        ASSERT_TRUE(m_pInfo);
        ASSERT_EQ(m_pInfo->GetInputCount(), 12);
        ASSERT_EQ(m_pInfo->GetOutputCount(), 0);
    }
    CMathsSource* Text(int input, const char* pszText)
    {
        CMathsSource* p = Feed(m_pInfo, input, kConnectorString);
        p->m_s = pszText;
        return p;
    }

    CInstVstPluginInfo* m_pInfo = nullptr;
};

// The rules themselves are the export models'; here only that input 0 reaches them.
TEST_F(PluginInfoTest, CategoryTextGivesIndexAndKind)
{
    CMathsSource* pType = Text(0, "");
    const struct {
        const char* text;
        int index;
        bool bEffect;
    } cases[] = {{"INSTRUMENT|SYNTH", 24, false}, {"Big Instrument Rack", 19, false}, {"Fx|Delay|Tape", 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        pType->m_s = c.text;
        EXPECT_EQ(m_pInfo->GetCategoryIndex(), c.index);
        EXPECT_EQ(m_pInfo->IsEffect(), c.bEffect);
    }
}

TEST_F(PluginInfoTest, VersionIsEmptyOnlyWhenUnlinked)
{
    EXPECT_EQ(m_pInfo->GetVersionText(), CString());
    CMathsSource* pVersion = Feed(m_pInfo, 3, kConnectorInt);
    for (int v : {0, 1203, -7}) {
        pVersion->m_i = v;
        CString expected;
        expected.Format("%d", v);
        EXPECT_EQ(m_pInfo->GetVersionText(), expected);
    }
}

TEST_F(PluginInfoTest, ClassIdAcceptsBracesAndBlanks)
{
    CMathsSource* pId = Text(5, "");
    GUID expected{};
    ASSERT_TRUE(StringToGuid("{6A1F0C2E-3B4D-4E5F-8A9B-0C1D2E3F4A5B}", expected));
    const struct {
        const char* text;
        bool bParses;
    } cases[] = {
        {"{6A1F0C2E-3B4D-4E5F-8A9B-0C1D2E3F4A5B}", true},
        {"6A1F0C2E-3B4D-4E5F-8A9B-0C1D2E3F4A5B", true},
        {"   {  6a1f0c2e-3b4d-4e5f-8a9b-0c1d2e3f4a5b}  ", true},
        {"6A1F0C2E-3B4D-4E5F-8A9B-0C1D2E3F4A5B trailing words", true},
        {"not a guid", false},
        {"{6A1F0C2E-3B4D-4E5F}", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        pId->m_s = c.text;
        const GUID id = m_pInfo->GetClassId();
        EXPECT_EQ(id == expected, c.bParses);
        if (!c.bParses) {
            EXPECT_EQ(id, GUID_NULL);
        }
    }
}

TEST_F(PluginInfoTest, EachAccessorReadsItsOwnInput)
{
    const struct {
        int input;
        const char* text;
        CString (CInstVstPluginInfo::*get)();
    } cases[] = {
        {1, "Name", &CInstVstPluginInfo::GetPluginName},
        {2, "Vendor", &CInstVstPluginInfo::GetVendorName},
        {4, "Qn12", &CInstVstPluginInfo::GetVst2UniqueId},
        {6, "me@example.org", &CInstVstPluginInfo::GetEmail},
        {7, "https://example.org", &CInstVstPluginInfo::GetUrl},
        {11, "/tmp/out", &CInstVstPluginInfo::GetExportFolder},
    };
    std::vector<CMathsSource*> sources;
    for (const auto& c : cases)
        sources.push_back(Text(c.input, c.text));
    for (size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE(cases[n].input);
        EXPECT_EQ((m_pInfo->*cases[n].get)(), CString(cases[n].text));
        EXPECT_EQ(sources[n]->m_asks, 1);
    }

    // The flags one at a time, so that a swapped pair shows.
    CMathsSource* flags[3] = {Feed(m_pInfo, 8, kConnectorBoolean), Feed(m_pInfo, 9, kConnectorBoolean),
                              Feed(m_pInfo, 10, kConnectorBoolean)};
    for (int on = 0; on < 3; ++on) {
        for (int n = 0; n < 3; ++n)
            flags[n]->m_b = n == on;
        EXPECT_EQ(m_pInfo->GetHostEditorResizing(), on == 0);
        EXPECT_EQ(m_pInfo->GetCreateWavetableFiles(), on == 1);
        EXPECT_EQ(m_pInfo->GetEmbedAllDlls(), on == 2);
    }
}

TEST_F(PluginInfoTest, ExportDialogsStartFromTheComponent)
{
    const int before = GetRunMode();
    SetRunMode(kRunModeVst3);
    ResetAppSettingsForTest();
    Text(0, "Instrument|Sampler");
    Text(1, "Sampler One");
    Text(2, "Lab");
    Feed(m_pInfo, 3, kConnectorInt)->m_i = 7;
    Text(4, "Smp1");
    Text(5, "{6A1F0C2E-3B4D-4E5F-8A9B-0C1D2E3F4A5B}");
    Text(6, "lab@example.org");
    Text(7, "https://lab.example.org");
    Feed(m_pInfo, 8, kConnectorBoolean)->m_b = true;
    Feed(m_pInfo, 10, kConnectorBoolean)->m_b = true;
    Text(11, "/tmp/plugins");

    ASSERT_NE(FindPluginInfo(&m_module), nullptr);
    CVstExportModel model(&m_module);
    const CExportVst3Settings& vst3 = model.m_records.m_vst3[0];
    EXPECT_EQ(vst3.m_nExportType, 23u);
    EXPECT_EQ(vst3.m_pluginName, CString("Sampler One"));
    EXPECT_EQ(vst3.m_vendor, CString("Lab"));
    EXPECT_EQ(vst3.m_email, CString("lab@example.org"));
    EXPECT_EQ(vst3.m_url, CString("https://lab.example.org"));
    EXPECT_EQ(vst3.m_folder, CString("/tmp/plugins"));
    EXPECT_EQ(vst3.m_nVersion, 7);
    EXPECT_EQ(GuidToString(vst3.m_classId), CString("{6A1F0C2E-3B4D-4E5F-8A9B-0C1D2E3F4A5B}"));
    EXPECT_EQ(vst3.m_bEditorResizing, 1);
    EXPECT_EQ(vst3.m_bWaveTableFiles, 0);
    EXPECT_EQ(vst3.m_bEmbedModules, 1);
    const CExportVst2Settings& vst2 = model.m_records.m_vst2[0];
    EXPECT_EQ(vst2.m_nExportType, 1u);
    EXPECT_EQ(vst2.m_pluginName, CString("Sampler One"));
    EXPECT_EQ(vst2.m_pluginId, CString("Smp1"));
    EXPECT_EQ(vst2.m_folder, CString("/tmp/plugins"));
    EXPECT_EQ(vst2.m_nVersion, 7);
    EXPECT_EQ(vst2.m_bEmbedModules, 1);
    ResetAppSettingsForTest();
    SetRunMode(before);
}

TEST_F(PluginInfoTest, RecordIsTheBaseRecordAndRoundTrips)
{
    ExpectRecordRoundTrips(m_module, kPluginInfo);
}

} // namespace
