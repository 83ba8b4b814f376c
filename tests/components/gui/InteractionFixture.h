#pragma once
// An engine and a module for the interaction components, with test components that answer values
// at their outputs, log the triggers that reach them, and stand for a view whose window area sits
// in a headless window (menus tracked there are answered from the headless queue).
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "core/ModuleGuiRecords.h"
#include "core/ModuleIO.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "platform/mfc/Menu.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/Menu.h"
#include "plugin/RunMode.h"
#include "tests/support/HeadlessFixture.h"

// Outputs of any type; each answers the value set for it and logs the trigger ids it was pulled with.
class CTestValues : public CInst {
public:
    struct SValue {
        int type = kConnectorFloat;
        float f = 0;
        int i = 0;
        bool b = false;
        CString s;
        std::vector<int> ints;
        bool bIntsSet = false;
        Gdiplus::RectF area;
        bool bAreaSet = false;
        Gdiplus::ARGB colour = 0;
        bool bColourSet = false;
    };
    explicit CTestValues(CInstCustom* pParent) : CInst(0, pParent, nullptr) {}
    int AddOut(int type)
    {
        m_outputs.push_back(new CConnectorOut(this, static_cast<int>(m_outputs.size()), 0, 0));
        m_outputs.back()->SetType(type);
        SValue value;
        value.type = type;
        m_values.push_back(value);
        return static_cast<int>(m_outputs.size()) - 1;
    }
    SValue& At(int index) { return m_values[static_cast<size_t>(index)]; }
    float R2L_GetFloat(DWORD id, int index) override { return Pull(id, index).f; }
    int R2L_GetInt(DWORD id, int index) override { return Pull(id, index).i; }
    bool R2L_GetBoolean(DWORD id, int index) override { return Pull(id, index).b; }
    CString R2L_GetString(DWORD id, int index) override { return Pull(id, index).s; }
    std::vector<int>* R2L_GetIntArray(DWORD id, int index) override
    {
        SValue& v = Pull(id, index);
        return v.bIntsSet ? &v.ints : nullptr;
    }
    Gdiplus::RectF* R2L_GetArea(DWORD id, int index) override
    {
        SValue& v = Pull(id, index);
        return v.bAreaSet ? &v.area : nullptr;
    }
    Gdiplus::ARGB* R2L_GetColor(DWORD id, int index) override
    {
        SValue& v = Pull(id, index);
        return v.bColourSet ? &v.colour : nullptr;
    }

    std::vector<std::pair<int, DWORD>> m_pulls;   // (output, trigger id)

private:
    SValue& Pull(DWORD id, int index)
    {
        m_pulls.emplace_back(index, id);
        return m_values[static_cast<size_t>(index)];
    }
    std::vector<SValue> m_values;
};

// Inputs that log each trigger as (input, trigger id).
class CTriggerLog : public CInst {
public:
    explicit CTriggerLog(CInstCustom* pParent) : CInst(0, pParent, nullptr) {}
    int AddIn(int type)
    {
        m_inputs.push_back(new CConnectorIn(this, static_cast<int>(m_inputs.size()), 0, 0));
        m_inputs.back()->SetType(type);
        return static_cast<int>(m_inputs.size()) - 1;
    }
    void L2R_TriggerId(DWORD id, int index) override { m_log.emplace_back(index, id); }
    // A new link starts nothing here.
    bool IsInputLinked(int) override { return false; }
    std::vector<int> Inputs() const
    {
        std::vector<int> v;
        for (const auto& e : m_log)
            v.push_back(e.first);
        return v;
    }
    std::vector<std::pair<int, DWORD>> m_log;
};

// The window side of a control area: menus are tracked in the headless layer at the client point.
class CTestControlParent : public ISchematicControlParent {
public:
    UINT TrackPopupMenu(const POINT& clientPoint, CMenu* pMenu) override
    {
        m_points.push_back(clientPoint);
        return static_cast<UINT>(
            ::TrackPopupMenuEx(pMenu->GetSafeHmenu(), TPM_RETURNCMD, clientPoint.x, clientPoint.y, nullptr, nullptr));
    }
    CWnd* GetWnd() override { return m_pWnd; }
    std::vector<POINT> m_points;
    CWnd* m_pWnd = nullptr;
};

// The top of a view: answers window-area questions with its control area and logs captures.
class CTestViewSource : public CInst {
public:
    explicit CTestViewSource(CInstCustom* pParent) : CInst(0, pParent, nullptr), m_control(nullptr)
    {
        m_outputs.push_back(new CConnectorOut(this, 0, 0, 0));
        m_outputs.back()->SetType(kConnectorView);
        m_control.SetParent(&m_parent);
        m_control.SetScale(8);
    }
    CSchematicControlArea* R2L_GetWndArea(DWORD, const Gdiplus::RectF& area, float scale, int) override
    {
        m_asked.emplace_back(area, scale);
        return m_bAnswer ? &m_control : nullptr;
    }
    void R2L_CaptureMouse(DWORD, CLink*, int) override { ++m_captures; }

    CSchematicControlArea m_control;
    CTestControlParent m_parent;
    bool m_bAnswer = true;
    int m_captures = 0;
    std::vector<std::pair<Gdiplus::RectF, float>> m_asked;
};

// The engine's schematic window as the components see it: a handle, the full-screen flag, the key
// translation (keys type their lower-case letter, others nothing) and a count of view rebuilds.
class CTestSchematicWindow : public IWindowSeam {
public:
    bool IsVisible(CSchematicWnd*) override { return true; }
    void RedrawItem(CSchematicWnd*, CInst*) override {}
    void RedrawItemRect(CSchematicWnd*, CInst*, const CRect&) override {}
    void RedrawItemSides(CSchematicWnd*, CInst*, bool) override {}
    void RedrawView(CSchematicWnd*, UINT) override { ++m_redraws; }
    void RebuildView(CSchematicWnd*) override { ++m_rebuilds; }
    bool IsFullScreen(CSchematicWnd*) override { return m_bFullScreen; }
    HWND GetWindowHandle(CSchematicWnd*) override { return m_hWnd; }
    char TranslateKey(UINT nVirtKey, UINT) override
    {
        return nVirtKey >= 'A' && nVirtKey <= 'Z' ? static_cast<char>(nVirtKey - 'A' + 'a') : 0;
    }
    CSchematicWnd* Handle() { return reinterpret_cast<CSchematicWnd*>(this); }

    bool m_bFullScreen = false;
    HWND m_hWnd = nullptr;
    int m_rebuilds = 0;
    int m_redraws = 0;   // whole-view redraws
};

class InteractionFixture : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        Headless::ClearMenuAnswers();
        Headless::TakeShownMenus();
        m_savedMode = GetRunMode();
        SetRunMode(kRunModeEditor);
        InstallModuleSeams();
        m_pSynth = std::make_unique<CSynth>();
        m_pModule = new CInstCustom(kModuleTypeId, m_pSynth->m_pTopModule, nullptr);
        m_pSynth->m_pTopModule->GetModuleContents().AddInst(m_pModule);
        m_pValues = Add(new CTestValues(m_pModule));
        m_pLog = Add(new CTriggerLog(m_pModule));
        m_pView = Add(new CTestViewSource(m_pModule));
        SetWindowSeam(&m_window);
    }
    void TearDown() override
    {
        m_pSynth.reset();
        ResetEngineSeams();
        GetModuleContentsServices() = SModuleContentsServices();
        SetRunMode(m_savedMode);
        Headless::ClearMenuAnswers();
        HeadlessTest::TearDown();
    }
    template <class T> T* Add(T* p)
    {
        m_pModule->GetModuleContents().AddInst(p);
        return p;
    }
    CInst* Make(WORD typeId)
    {
        CInst* p = CreateInstById(typeId, m_pModule, nullptr);
        EXPECT_NE(p, nullptr) << typeId;
        return p ? Add(p) : nullptr;
    }
    // A value output of the type linked to the component's input; its index in m_pValues.
    int Feed(CInst* pInst, int input, int type)
    {
        const int out = m_pValues->AddOut(type);
        m_pModule->AddLink(m_pValues->GetOutput(out), pInst->GetInput(input));
        return out;
    }
    // A logging input linked from the component's output; its index in m_pLog.
    int Watch(CInst* pInst, int output)
    {
        const int in = m_pLog->AddIn(pInst->GetOutput(output)->GetType());
        m_pModule->AddLink(pInst->GetOutput(output), m_pLog->GetInput(in));
        return in;
    }
    void LinkView(CInst* pInst) { m_pModule->AddLink(m_pView->GetOutput(0), pInst->GetInput(0)); }

    void OpenWindow() { m_pSynth->m_pWnd = m_window.Handle(); }

    CTestSchematicWindow m_window;
    int m_savedMode = kRunModeEditor;
    std::unique_ptr<CSynth> m_pSynth;
    CInstCustom* m_pModule = nullptr;
    CTestValues* m_pValues = nullptr;
    CTriggerLog* m_pLog = nullptr;
    CTestViewSource* m_pView = nullptr;
};
