#pragma once
// A schematic window on the headless screen over an engine whose shown module holds boxes that a
// case places; the boxes record the mouse events they receive and whether the view mutex was held.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "components/gui/MouseCursors.h"
#include "editor/SchematicWnd.h"
#include "editor/ViewTextMeasurer.h"
#include "editor/support/Styles.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Headless.h"
#include "platform/win32/Time.h"
#include "tests/editor/SchematicFixture.h"

// True when another thread cannot take the mutex now.
inline bool HeldElsewhere(std::recursive_mutex& mutex)
{
    bool held = false;
    std::thread probe([&] {
        held = !mutex.try_lock();
        if (!held)
            mutex.unlock();
    });
    probe.join();
    return held;
}

// A component whose whole body is a GUI element.
class CGuiBox : public CBox {
public:
    using CBox::CBox;
    CMouseCursorInfo* HitTest(const Gdiplus::PointF& p) override
    {
        return p.X >= 0 && p.Y >= 0 && p.X < m_body.Width && p.Y < m_body.Height ? &m_info : nullptr;
    }
    void OnMouseEvent(CGuiMouseEvent* pEvent) override
    {
        m_kinds.push_back(pEvent->m_kind);
        m_values.push_back(pEvent->m_value);
        m_underMutex.push_back(GetSynth() && HeldElsewhere(GetSynth()->m_viewMutex));
        pEvent->m_handled = m_handles;
    }
    CMouseCursorInfo m_info;
    std::vector<int> m_kinds;
    std::vector<float> m_values;
    std::vector<bool> m_underMutex;
    bool m_handles = true;
};

// A module whose front panel is a filled rectangle with a GUI element over its left half.
class CPanelModule : public CInstCustom {
public:
    CPanelModule(CInstCustom* pParent, const Gdiplus::RectF& body, DWORD colour)
        : CInstCustom(kModuleTypeId, pParent, nullptr), m_body(body), m_colour(colour)
    {
    }
    Gdiplus::RectF GetBodyRect(float scale) override
    {
        return Gdiplus::RectF(m_body.X * scale, m_body.Y * scale, m_body.Width * scale, m_body.Height * scale);
    }
    void DrawInArea(Gdiplus::Graphics* pGraphics, float scale, const Gdiplus::RectF*, int) override
    {
        Gdiplus::SolidBrush brush{Gdiplus::Color(m_colour)};
        pGraphics->FillRectangle(&brush, GetBodyRect(scale));
    }
    CMouseCursorInfo* HitTest(const Gdiplus::PointF& p) override
    {
        return p.X >= 0 && p.Y >= 0 && p.X < m_body.Width / 2 && p.Y < m_body.Height ? &m_info : nullptr;
    }
    void OnMouseEvent(CGuiMouseEvent* pEvent) override
    {
        m_kinds.push_back(pEvent->m_kind);
        pEvent->m_handled = true;
    }
    Gdiplus::RectF m_body;
    DWORD m_colour;
    CMouseCursorInfo m_info;
    std::vector<int> m_kinds;
};

class SchematicWndTest : public SchematicFixture {
protected:
    void SetUp() override
    {
        SchematicFixture::SetUp();
        Headless::Reset();
        ClearDebugOutput();
        ResetStylesForTest();
        m_pModule->SetZoom(8.0f);
        Show(m_pModule);
    }
    void TearDown() override
    {
        m_pWnd.reset();
        Headless::Reset();
        ClearFakeClock();
        TakeDebugOutput();
        ResetStylesForTest();
        SchematicFixture::TearDown();
    }
    // The window at (0, 0) with the client size, top-level (or a child of hParent), painted once.
    CSchematicWnd& Open(int width = 400, int height = 300, HWND hParent = nullptr)
    {
        m_pWnd = std::make_unique<CSchematicWnd>();
        m_pWnd->BindEngine(m_pSynth.get());
        const DWORD style = (hParent ? WS_CHILD : WS_POPUP) | WS_VISIBLE;
        EXPECT_TRUE(m_pWnd->CreateEx(0, CSchematicWnd::WindowClass(), "", style, 0, 0, width, height, hParent, nullptr));
        Headless::RunUntilIdle();
        return *m_pWnd;
    }
    static void SetTheme(int id, DWORD colour)
    {
        GetSchematicStyle(id);
        GetSchematicThemeStyles().SetValue(id, CStyleValue("", colour));
    }
    DWORD Pixel(int x, int y) const { return Headless::ClientPixel(m_pWnd->m_hWnd, x, y); }
    // The component's name label in view pixels at the fixture's zoom 8 and scroll offset 0.
    static Gdiplus::RectF NameLabelRect(CInst* pInst)
    {
        CViewTextMeasurer measurer;
        return CSchematicItem(pInst).GetLabelEditRect(&measurer, 8.0f);
    }
    CGuiBox* AddGuiBox(const Gdiplus::RectF& body)
    {
        auto* p = new CGuiBox(m_pModule, 0, 0, body);
        m_pModule->GetModuleContents().AddInst(p);
        return p;
    }

    std::unique_ptr<CSchematicWnd> m_pWnd;
};
