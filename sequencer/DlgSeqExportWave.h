#pragma once
// CDlgSeqExportWave: asks which of a wave medium's first four channels go into an exported wave
// file, and in which sample format. User-interface thread.

#include <vector>

#include "platform/mfc/Dialog.h"

class CDlgSeqExportWave : public CDialog {
public:
    static constexpr UINT kTemplateId = 32600;
    static constexpr int kIdFirstChannel = 32601;   // to 32604
    static constexpr int kIdFormat = 32605;         // the first of the format group

    explicit CDlgSeqExportWave(int channels, CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    // The checked channels that the medium has, ascending.
    std::vector<int> GetChannels() const;
    // The wave writer's format code: the choice when it is 0, 2, 3 or 4, else 1 (16-bit).
    int GetFormat() const;

    int m_channels;
    int m_format = 1;
    int m_checked[4];
};
