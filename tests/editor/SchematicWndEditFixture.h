#pragma once
// The editing window over its engine's undo history: mouse gestures on the headless screen (the
// window's client starts at the screen's origin), the saved bytes of the whole schematic and the
// number of undo steps.
#include <gtest/gtest.h>

#include <vector>

#include "editor/support/undo/ActionManager.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "tests/editor/SchematicWndFixture.h"

// A box whose size the resize gesture may change.
class CSizedBox : public CBox {
public:
    using CBox::CBox;
    bool IsResizable() override { return true; }
    bool Resize(const Gdiplus::SizeF& size) override
    {
        const Gdiplus::SizeF next(std::max(1.0f, size.Width), std::max(1.0f, size.Height));
        if (next.Width == m_body.Width && next.Height == m_body.Height)
            return false;
        m_body.Width = next.Width;
        m_body.Height = next.Height;
        return true;
    }
};

// A box filled with one colour.
class CFilledBox : public CBox {
public:
    CFilledBox(CInstCustom* pParent, const Gdiplus::RectF& body, DWORD colour)
        : CBox(pParent, 1, 1, body), m_colour(colour)
    {
    }
    void DrawInArea(Gdiplus::Graphics* pGraphics, float scale, const Gdiplus::RectF*, int) override
    {
        Gdiplus::SolidBrush brush{Gdiplus::Color(m_colour)};
        pGraphics->FillRectangle(&brush, GetBodyRect(scale));
    }
    DWORD m_colour;
};

class SchematicWndEditTest : public SchematicWndTest {
protected:
    void TearDown() override
    {
        // The recorded actions hold the window's viewport.
        delete m_pSynth->m_pActionManager;
        m_pSynth->m_pActionManager = nullptr;
        SchematicWndTest::TearDown();
    }
    CActionManager& Manager() { return *m_pSynth->m_pActionManager; }
    // Undo steps: every action that is no copy of another starts one.
    int Steps() const
    {
        int steps = 0;
        for (CAction* pAction : m_pSynth->m_pActionManager->GetUndoList()) {
            auto* p = dynamic_cast<CSchematicAction*>(pAction);
            steps += p && p->IsSyncCopy() ? 0 : 1;
        }
        return steps;
    }
    std::vector<BYTE> Saved() const { return SavedBytes(m_pSynth->m_pTopModule); }
    // Press, the moves in between (at most 4 pixels apart), release.
    static void Drag(int x0, int y0, int x1, int y1, Headless::EButton button = Headless::Left)
    {
        Headless::MouseButton(button, true, x0, y0);
        Headless::RunUntilIdle();
        MoveTo(x0, y0, x1, y1);
        Headless::MouseButton(button, false, x1, y1);
        Headless::RunUntilIdle();
    }
    static void MoveTo(int x0, int y0, int x1, int y1)
    {
        const int steps = std::max(1, std::max(std::abs(x1 - x0), std::abs(y1 - y0)) / 4);
        for (int k = 1; k <= steps; ++k)
            Headless::MouseMove(x0 + (x1 - x0) * k / steps, y0 + (y1 - y0) * k / steps);
        Headless::RunUntilIdle();
    }
    // The client point just inside the body beside a connector's pin, at zoom 8 and no scroll.
    static CPoint Pin(CInst* pInst, int connector)
    {
        const CSchematicItem item(pInst);
        const Gdiplus::PointF p = item.GetPinPoint(connector, 8.0f);
        return CPoint(static_cast<int>(p.X) + (item.IsInputIndex(connector) ? 3 : -3), static_cast<int>(p.Y));
    }
    static CPoint Centre(CInst* pInst)
    {
        const Gdiplus::RectF r = CSchematicItem(pInst).GetRect(8.0f);
        return CPoint(static_cast<int>(r.X + r.Width / 2), static_cast<int>(r.Y + r.Height / 2));
    }
};
