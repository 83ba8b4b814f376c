#pragma once
// The 99001 record a code editor sends the schematic window when an edit ends, as a test's window
// keeps it (the window takes over both states), and a window that keeps them and counts redraws.

#include <memory>
#include <vector>

#include "components/gui/EditNotifications.h"
#include "components/stream/MultiLineStateData.h"
#include "engine/EngineSeams.h"
#include "platform/mfc/Wnd.h"

struct SStateNotice {
    HWND hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    UINT code = 99;
    CInst* pInst = nullptr;
    BYTE flag = 0, flag2 = 0;
    std::unique_ptr<CStateData> pBefore, pAfter;
};

inline SStateNotice TakeStateNotice(LPARAM lParam)
{
    auto* p = reinterpret_cast<SStateEditFinishedNotification*>(lParam);
    SStateNotice n;
    n.hwndFrom = p->hdr.hwndFrom;
    n.idFrom = p->hdr.idFrom;
    n.code = p->hdr.code;
    n.pInst = p->pInst;
    n.flag = p->flag;
    n.flag2 = p->flag2;
    n.pBefore.reset(p->pBefore);
    n.pAfter.reset(p->pAfter);
    return n;
}

// The schematic window as code editors see it.
class CSchematicNoticeWindow : public CWnd, public IWindowSeam {
public:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (wParam == kStateEditFinishedNotification)
            m_notices.push_back(TakeStateNotice(lParam));
        *pResult = 0;
        return TRUE;
    }
    bool IsVisible(CSchematicWnd*) override { return true; }
    void RedrawItem(CSchematicWnd*, CInst*) override { ++m_itemRedraws; }
    void RedrawItemRect(CSchematicWnd*, CInst*, const CRect&) override { ++m_itemRedraws; }
    void RedrawItemSides(CSchematicWnd*, CInst*, bool) override { ++m_stripRedraws; }
    void RedrawView(CSchematicWnd*, UINT) override { ++m_viewRedraws; }
    HWND GetWindowHandle(CSchematicWnd*) override { return m_hWnd; }
    // Items and whole views.
    int Redraws() const { return m_itemRedraws + m_viewRedraws; }

    std::vector<SStateNotice> m_notices;
    int m_itemRedraws = 0, m_stripRedraws = 0, m_viewRedraws = 0;
};
