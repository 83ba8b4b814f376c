#include "sequencer/DlgSeqExportWave.h"

#include "platform/win32/Resources.h"

namespace {

const char kExportWaveTemplate[] = R"(DIALOG 0, 0, 200, 130
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER
CAPTION "Export Wave"
FONT 8, "MS Shell Dlg"
BEGIN
  CONTROL "Channels", 32610, "Static", SS_LEFT, 7, 7, 80, 10
  CONTROL "Channel 1", 32601, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 7, 20, 80, 10
  CONTROL "Channel 2", 32602, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 7, 33, 80, 10
  CONTROL "Channel 3", 32603, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 7, 46, 80, 10
  CONTROL "Channel 4", 32604, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 7, 59, 80, 10
  CONTROL "Format", 32611, "Static", SS_LEFT, 100, 7, 80, 10
  CONTROL "8-bit", 32605, "Button", WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 100, 20, 90, 10
  CONTROL "16-bit", 32606, "Button", BS_AUTORADIOBUTTON, 100, 33, 90, 10
  CONTROL "24-bit", 32607, "Button", BS_AUTORADIOBUTTON, 100, 46, 90, 10
  CONTROL "32-bit", 32608, "Button", BS_AUTORADIOBUTTON, 100, 59, 90, 10
  CONTROL "32-bit float", 32609, "Button", BS_AUTORADIOBUTTON, 100, 72, 90, 10
  CONTROL "OK", 1, "Button", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 86, 109, 50, 14
  CONTROL "Cancel", 2, "Button", WS_TABSTOP | BS_PUSHBUTTON, 143, 109, 50, 14
END
)";

const ResourceRegistrar g_exportWave(RT_DIALOG, CDlgSeqExportWave::kTemplateId, kExportWaveTemplate,
                                     sizeof kExportWaveTemplate - 1);

} // namespace

CDlgSeqExportWave::CDlgSeqExportWave(int channels, CWnd* pParent)
    : CDialog(kTemplateId, pParent), m_channels(channels)
{
    for (int i = 0; i < 4; ++i)
        m_checked[i] = channels > i ? 1 : 0;
}

BOOL CDlgSeqExportWave::OnInitDialog()
{
    const BOOL result = CDialog::OnInitDialog();
    for (int i = 0; i < 4; ++i)
        if (CWnd* pBox = GetDlgItem(kIdFirstChannel + i))
            pBox->EnableWindow(m_channels > i);
    return result;
}

void CDlgSeqExportWave::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    for (int i = 0; i < 4; ++i)
        DDX_Check(pDX, kIdFirstChannel + i, m_checked[i]);
    DDX_Radio(pDX, kIdFormat, m_format);
}

std::vector<int> CDlgSeqExportWave::GetChannels() const
{
    std::vector<int> channels;
    for (int i = 0; i < 4; ++i)
        if (m_checked[i] && i < m_channels)
            channels.push_back(i);
    return channels;
}

int CDlgSeqExportWave::GetFormat() const
{
    switch (m_format) {
    case 0:
    case 2:
    case 3:
    case 4:
        return m_format;
    default:
        return 1;
    }
}
