#pragma once
// A main window for the tests: keeps the status notices (WM_NOTIFY 99002) and the commands it
// receives, deleting the posted records as a receiver must.
#include <vector>

#include "editor/support/toolbox/ListWindowSupport.h"
#include "platform/mfc/Wnd.h"

class CStatusReceiver : public CWnd {
public:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        (void)pResult;
        if (wParam != kStatusTextNotifyId)
            return FALSE;
        auto* pRecord = reinterpret_cast<CStatusTextRecord*>(lParam);
        m_received.push_back({pRecord->first, pRecord->second, pRecord->deleteFlag, pRecord->hdr.hwndFrom,
                              pRecord->hdr.idFrom});
        if (pRecord->deleteFlag)
            delete pRecord;
        return TRUE;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        (void)lParam;
        m_commands.push_back(wParam);
        return TRUE;
    }
    std::vector<WPARAM> m_commands;
    struct Received {
        CString first, second;
        BYTE deleteFlag;
        HWND from;
        UINT_PTR id;
    };
    std::vector<Received> m_received;
};
