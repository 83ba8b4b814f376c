#pragma once
// Components edited by the user, in a module of an engine whose schematic window is played by a test:
// a headless window that keeps the edit-finished notifications (and applies them as the window's
// undo step would), and a window seam that records data changes and performs them.

#include <memory>
#include <vector>

#include "components/gui/EditNotifications.h"
#include "components/gui/StateSnapshots.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstSymbol.h"
#include "core/ModuleContents.h"
#include "core/ModuleIO.h"
#include "core/ModuleGuiRecords.h"
#include "core/PropertyInsts.h"
#include "core/SymbolTable.h"
#include "editor/support/FacePrimitives.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/Threads.h"
#include "plugin/RunMode.h"
#include "tests/support/HeadlessFixture.h"

namespace editfix {

constexpr WORD kSourceId = 861;   // free ids: a value source and a trigger log
constexpr WORD kLogId = 862;

enum ESourceOut { kFloatOut, kIntOut, kStringOut, kBooleanOut, kColourOut, kAreaOut, kFontOut, kSourceOuts };

// Answers its fields and counts the pulls.
class CValueSource : public CInst {
public:
    explicit CValueSource(CInstCustom* pParent) : CInst(kSourceId, pParent, nullptr) {}
    float R2L_GetFloat(DWORD, int) override { ++m_pulls; return m_float; }
    int R2L_GetInt(DWORD, int) override { ++m_pulls; return m_int; }
    CString R2L_GetString(DWORD, int) override { ++m_pulls; return m_string; }
    bool R2L_GetBoolean(DWORD, int) override { ++m_pulls; return m_bool; }
    Gdiplus::ARGB* R2L_GetColor(DWORD, int) override { ++m_pulls; return m_bColour ? &m_colour : nullptr; }
    Gdiplus::RectF* R2L_GetArea(DWORD, int) override { ++m_pulls; return m_bArea ? &m_area : nullptr; }

    int m_pulls = 0;
    float m_float = 0;
    int m_int = 0;
    CString m_string;
    bool m_bool = false;
    Gdiplus::ARGB m_colour = 0;
    bool m_bColour = false;
    Gdiplus::RectF m_area;
    bool m_bArea = false;
};

// Keeps the trigger ids that reach each input.
class CTriggerLog : public CInst {
public:
    explicit CTriggerLog(CInstCustom* pParent) : CInst(kLogId, pParent, nullptr) {}
    void L2R_TriggerId(DWORD id, int index) override { m_ids[index].push_back(id); }
    std::vector<DWORD> m_ids[4];
};

inline void RegisterHelpers()
{
    if (GetInstSymbol(kSourceId))
        return;
    const int types[kSourceOuts] = {kConnectorFloat,  kConnectorInt,  kConnectorString, kConnectorBoolean,
                                    kConnectorColour, kConnectorArea, kConnectorFont};
    CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kSourceId);
    p->SetFaceRect(Gdiplus::RectF(-1, 0, 6, 16));
    for (int type : types)
        p->AddOutput(1, type, "", "");
    CInstSymbol* pLog = CreateInstSymbol(GetInstSymbolTable(), kLogId);
    pLog->SetFaceRect(Gdiplus::RectF(-1, 0, 6, 8));
    for (int i = 0; i < 4; ++i)
        pLog->AddInput(1, kConnectorTrigger, "", "");
}

// What the test window received with WM_NOTIFY.
struct SNotice {
    UINT code = 0;
    CInst* pInst = nullptr;
    BYTE tab = 0, click = 0;
    HWND hwndFrom = nullptr;
    std::unique_ptr<CStateData> pBefore, pAfter;
};

class CTestWindow;

// The schematic window itself: a window object, so that its controls hear their own notices.
class CNoticeWnd : public CWnd {
public:
    explicit CNoticeWnd(CTestWindow* pOwner) : m_pOwner(pOwner) {}
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    CTestWindow* m_pOwner;
};

class CTestWindow : public IWindowSeam {
public:
    struct SStep {
        std::unique_ptr<CStateData> pBefore, pAfter;
    };
    bool IsVisible(CSchematicWnd*) override { return true; }
    void RedrawItem(CSchematicWnd*, CInst* pItem) override { m_redrawnItems.push_back(pItem); }
    void RedrawItemRect(CSchematicWnd*, CInst*, const CRect&) override {}
    void RedrawItemSides(CSchematicWnd*, CInst*, bool) override {}
    void RedrawView(CSchematicWnd*, UINT) override { ++m_viewRedraws; }
    HWND GetWindowHandle(CSchematicWnd*) override { return m_hWnd; }
    void RefreshPanels(CSchematicWnd*) override { ++m_panelRefreshes; }
    // A window that records performs the step at once; one that does not deletes the snapshot.
    void RecordDataChange(CSchematicWnd*, CInst* pInst, CStateData* pData) override
    {
        std::unique_ptr<CStateData> pNew(pData);
        if (!m_bRecords)
            return;
        SStep step;
        step.pBefore.reset(pInst->GetData());
        step.pAfter.reset(pNew->Clone());
        m_steps.push_back(std::move(step));
        pInst->SetData(pNew.get());
    }

    // What WM_NOTIFY brings; the window takes both snapshots.
    void Receive(WPARAM code, LPARAM lParam)
    {
        SNotice n;
        n.code = static_cast<UINT>(code);
        if (code == kEditFinishedNotification) {
            auto* p = reinterpret_cast<SEditFinishedNotification*>(lParam);
            n.pInst = p->pInst;
            n.tab = p->bTab;
            n.click = p->bClick;
            n.hwndFrom = p->hdr.hwndFrom;
            n.pBefore.reset(p->pBefore);
            n.pAfter.reset(p->pAfter);
        } else if (code == kStateEditFinishedNotification) {
            auto* p = reinterpret_cast<SStateEditFinishedNotification*>(lParam);
            n.pInst = p->pInst;
            n.hwndFrom = p->hdr.hwndFrom;
            n.pBefore.reset(p->pBefore);
            n.pAfter.reset(p->pAfter);
        }
        // The window's undo step applies the final data.
        if (m_bRecords && n.pInst && n.pAfter)
            n.pInst->SetData(n.pAfter.get());
        m_notices.push_back(std::move(n));
    }

    HWND m_hWnd = nullptr;
    CNoticeWnd m_wnd{this};
    bool m_bRecords = true;
    std::vector<SNotice> m_notices;
    std::vector<SStep> m_steps;
    std::vector<CInst*> m_redrawnItems;
    int m_viewRedraws = 0;
    int m_panelRefreshes = 0;
};

inline BOOL CNoticeWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    m_pOwner->Receive(wParam, lParam);
    *pResult = 0;
    return TRUE;
}

inline const CString& TextOf(const std::unique_ptr<CStateData>& p)
{
    static const CString none("<none>");
    auto* pEdit = dynamic_cast<const CEditStateData*>(p.get());
    return pEdit ? pEdit->m_value : none;
}

class EditComponentTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        // Faces (and so the edit areas) are built only in the editor's run mode.
        m_savedMode = GetRunMode();
        SetRunMode(kRunModeEditor);
        CInstSymbol* pEdit = GetInstSymbol(11);
        if (pEdit && !pEdit->FindPrimitive(kKindEditPrimitiveEditArea))
            ClearInstSymbolTable();
        RegisterHelpers();
        RegisterTestClass("QnTestSchematic", 0, DefWindowProc);
        InstallModuleSeams();
        InstallPropertyLinkSeams();
        m_pSynth = std::make_unique<CSynth>();
        m_pSynth->SetUiThread(GetCurrentThreadId());
        m_pModule = m_pSynth->m_pTopModule;
        m_pSource = Add(new CValueSource(m_pModule));
        m_pLog = Add(new CTriggerLog(m_pModule));
    }
    void TearDown() override
    {
        m_pSynth.reset();
        if (m_window.m_wnd.GetSafeHwnd())
            m_window.m_wnd.DestroyWindow();
        ResetEngineSeams();
        GetPropertyLinkAccess() = SPropertyLinkAccess();
        GetModuleContentsServices() = SModuleContentsServices();
        SetPropertyLabelHandler(nullptr);
        SetRunMode(m_savedMode);
        HeadlessTest::TearDown();
    }
    // The engine gets its schematic window: a real window of 400 x 300 at zoom 8.
    void OpenWindow(bool bRecords = true)
    {
        m_window.m_wnd.CreateEx(0, "QnTestSchematic", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                nullptr);
        m_window.m_hWnd = m_window.m_wnd.GetSafeHwnd();
        ASSERT_NE(m_window.m_hWnd, nullptr);
        m_window.m_bRecords = bRecords;
        m_pSynth->m_pWnd = reinterpret_cast<CSchematicWnd*>(&m_window);
        m_pSynth->m_pShownModule = m_pModule;
        SetWindowSeam(&m_window);
    }
    template <class T> T* Add(T* p)
    {
        m_pModule->GetModuleContents().AddInst(p);
        return p;
    }
    CInst* Make(WORD typeId, float x = 0, float y = 0)
    {
        const float at[2] = {x, y};
        CInst* p = CreateInstById(typeId, m_pModule, at);
        EXPECT_NE(p, nullptr) << typeId;
        return p ? Add(p) : nullptr;
    }
    void Link(int sourceOut, CInst* p, int input) { m_pModule->AddLink(m_pSource->GetOutput(sourceOut), p->GetInput(input)); }
    void LogOutput(CInst* p, int output, int logInput = 0)
    {
        m_pModule->AddLink(p->GetOutput(output), m_pLog->GetInput(logInput));
    }
    static void Mouse(CInst* p, int kind, float x, float y)
    {
        CGuiMouseEvent e(kind, Gdiplus::PointF(x, y));
        p->OnMouseEvent(&e);
    }

    std::unique_ptr<CSynth> m_pSynth;
    CInstCustom* m_pModule = nullptr;
    CValueSource* m_pSource = nullptr;
    CTriggerLog* m_pLog = nullptr;
    CTestWindow m_window;
    int m_savedMode = kRunModeUnset;
};

} // namespace editfix
