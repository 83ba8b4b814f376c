#pragma once
// The driver-library notices an export shows once for every kind of hardware driver library that
// the exported module's components need. User-interface thread.

#include "editor/support/controls/SmallControls.h"

class CInstCustom;

// Nine kinds, one bit each; the notice template of bit n is kDllNoticeTemplates[n].
constexpr int kDllKindMask = 0x1FF;
constexpr UINT kDllNoticeTemplates[9] = {7503, 7505, 7507, 7506, 7501, 7508, 7502, 7504, 7500};
enum { kIdDllDontShow = 7509, kIdDllLink = 7510 };

class CDLLWarningDlg : public CDialog {
public:
    explicit CDLLWarningDlg(UINT nIDTemplate, CWnd* pParent = nullptr) : CDialog(nIDTemplate, pParent) {}

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) override;

    CStaticLink m_link;
    int m_nDontShow = 0;
};

// The walk over the module tree, depth first: each kind not yet in shown gets its notice, in
// ascending bit order per component; a kind confirmed with the box checked goes into switchedOff.
// Every kind met goes into shown; the walk stops once all nine are.
void CollectDllWarnings(CInstCustom* pModule, int& shown, int& switchedOff);
