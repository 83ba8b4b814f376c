// The wave export dialog: which channel boxes a medium offers, and what OK hands back.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/Dialog.h"
#include "sequencer/DlgSeqExportWave.h"
#include "tests/support/HeadlessFixture.h"

namespace {

class ExportWaveDialogTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        Headless::ClearDialogScripts();
    }
    void TearDown() override
    {
        Headless::ClearDialogScripts();
        HeadlessTest::TearDown();
    }
};

TEST_F(ExportWaveDialogTest, OffersTheMediumsChannelsAndReturnsTheChoice)
{
    struct Case {
        const char* name;
        int channels;
        int untick;   // box index to clear, -1 none
        int format;   // radio index to pick, -1 keep
        std::vector<bool> enabled;
        std::vector<int> chosen;
        int formatCode;
    } cases[] = {
        {"mono", 1, -1, -1, {true, false, false, false}, {0}, 1},
        {"stereo, float", 2, -1, 4, {true, true, false, false}, {0, 1}, 4},
        {"four, first left out, 24-bit", 4, 0, 2, {true, true, true, true}, {1, 2, 3}, 2},
        {"six channels offer four", 6, -1, 0, {true, true, true, true}, {0, 1, 2, 3}, 0},
    };
    for (const Case& c : cases) {
        CDlgSeqExportWave dlg(c.channels);
        std::vector<bool> enabled;
        Headless::PushDialogScript([&](HWND hDlg) {
            for (int i = 0; i < 4; ++i)
                enabled.push_back(IsWindowEnabled(GetDlgItem(hDlg, CDlgSeqExportWave::kIdFirstChannel + i)) != FALSE);
            if (c.untick >= 0)
                CheckDlgButton(hDlg, CDlgSeqExportWave::kIdFirstChannel + c.untick, BST_UNCHECKED);
            if (c.format >= 0)
                CheckRadioButton(hDlg, CDlgSeqExportWave::kIdFormat, CDlgSeqExportWave::kIdFormat + 4,
                                 CDlgSeqExportWave::kIdFormat + c.format);
        });
        ASSERT_EQ(dlg.DoModal(), IDOK) << c.name;
        EXPECT_EQ(enabled, c.enabled) << c.name;
        EXPECT_EQ(dlg.GetChannels(), c.chosen) << c.name;
        EXPECT_EQ(dlg.GetFormat(), c.formatCode) << c.name;
    }
}

} // namespace
