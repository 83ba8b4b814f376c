#pragma once
// Pieces for tests of view chains: a value source whose outputs answer what the test sets, a view
// top that answers the upstream questions and logs redraws, a view end that records every
// downstream request, and a white bitmap to draw on.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "components/gui/MouseCursors.h"
#include "components/gui/PaintTool.h"
#include "components/gui/ViewBase.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleGuiRecords.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/ImageAttributes.h"
#include "plugin/FontDescription.h"
#include "tests/components/gui/ComponentFixture.h"
#include "core/ModuleGuiFixture.h"

namespace viewtest {

using Gdiplus::PointF;
using Gdiplus::RectF;

inline CConnectorOut* AddOut(CInst* pInst, int type)
{
    auto* p = new CConnectorOut(pInst, pInst->GetOutputCount(), 0, 0);
    p->SetType(type);
    pInst->GetOutputs().push_back(p);
    return p;
}

inline CConnectorIn* AddIn(CInst* pInst, int type)
{
    auto* p = new CConnectorIn(pInst, pInst->GetInputCount(), 0, 0);
    p->SetType(type);
    pInst->GetInputs().push_back(p);
    return p;
}

// One output per value; each answers the value it holds (an unset area, colour, bitmap or list
// answers none).
class CValueSource : public CInst {
public:
    struct SValue {
        int type = kConnectorFloat;
        float f = 0;
        int i = 0;
        bool b = false;
        CString s;
        std::optional<RectF> area;
        std::optional<Gdiplus::ARGB> colour;
        PointF point;
        std::optional<std::vector<PointF>> points;
        std::optional<std::vector<float>> floats;
        std::optional<std::vector<CString>> strings;
        std::unique_ptr<CPaintTool> pTool;
        std::unique_ptr<CFontSpec> pFont;
        std::unique_ptr<Gdiplus::StringFormat> pFormat;
        std::optional<Gdiplus::ColorMatrix> matrix;
        Gdiplus::Bitmap* pBitmap = nullptr;
        int pulls = 0;
    };

    explicit CValueSource(CInstCustom* pParent) : CInst(0, pParent, nullptr) {}

    // The new output's index.
    int Add(int type)
    {
        AddOut(this, type);
        m_values.emplace_back();
        m_values.back().type = type;
        return static_cast<int>(m_values.size()) - 1;
    }
    SValue& V(int n) { return m_values[static_cast<size_t>(n)]; }

    bool R2L_GetBoolean(DWORD, int n) override { return Pull(n).b; }
    int R2L_GetInt(DWORD, int n) override { return Pull(n).i; }
    float R2L_GetFloat(DWORD, int n) override { return Pull(n).f; }
    CString R2L_GetString(DWORD, int n) override { return Pull(n).s; }
    RectF* R2L_GetArea(DWORD, int n) override
    {
        SValue& v = Pull(n);
        return v.area ? &*v.area : nullptr;
    }
    Gdiplus::ARGB* R2L_GetColor(DWORD, int n) override
    {
        SValue& v = Pull(n);
        return v.colour ? &*v.colour : nullptr;
    }
    PointF R2L_GetPoint(DWORD, int n) override { return Pull(n).point; }
    std::vector<PointF>* R2L_GetPointArray(DWORD, int n) override
    {
        SValue& v = Pull(n);
        return v.points ? &*v.points : nullptr;
    }
    std::vector<float>* R2L_GetFloatArray(DWORD, int n) override
    {
        SValue& v = Pull(n);
        return v.floats ? &*v.floats : nullptr;
    }
    std::vector<CString>* R2L_GetStringArray(DWORD, int n) override
    {
        SValue& v = Pull(n);
        return v.strings ? &*v.strings : nullptr;
    }
    CPaintTool* R2L_GetPaintTool(DWORD, int n) override { return Pull(n).pTool.get(); }
    CFontSpec* R2L_GetFont(DWORD, CConnectorOut*, int n) override { return Pull(n).pFont.get(); }
    Gdiplus::StringFormat* R2L_GetStringFormat(DWORD, int n) override { return Pull(n).pFormat.get(); }
    Gdiplus::ColorMatrix* R2L_GetColorMatrix(DWORD, int n) override
    {
        SValue& v = Pull(n);
        return v.matrix ? &*v.matrix : nullptr;
    }
    Gdiplus::Bitmap* R2L_GetBitmap(DWORD, int n) override { return Pull(n).pBitmap; }

private:
    SValue& Pull(int n)
    {
        SValue& v = m_values.at(static_cast<size_t>(n));
        // Trigger and tick threads both pull in the two-thread redraw test.
        std::atomic_ref<int>(v.pulls).fetch_add(1, std::memory_order_relaxed);
        return v;
    }
    std::vector<SValue> m_values;
};

// The top of a view: answers a view area and logs what comes up.
class CViewTop : public CInst {
public:
    explicit CViewTop(CInstCustom* pParent, RectF area = RectF(0, 0, 20, 10)) : CInst(0, pParent, nullptr), m_area(area)
    {
        AddOut(this, kConnectorView);
    }
    void R2L_Redraw(DWORD, int) override { ++m_redraws; }
    void R2L_RedrawArea(DWORD, const RectF& area, int) override { m_areas.push_back(area); }
    RectF* R2L_GetViewArea(DWORD, int) override { return m_bNoArea ? nullptr : &m_area; }
    void R2L_CaptureMouse(DWORD, CLink* pLink, int) override { m_pCapture = pLink; ++m_captures; }
    void R2L_ReleaseMouse(DWORD, CLink*, int) override { m_pCapture = nullptr; ++m_releases; }

    RectF m_area;
    bool m_bNoArea = false;
    int m_redraws = 0;
    std::vector<RectF> m_areas;
    CLink* m_pCapture = nullptr;
    int m_captures = 0;
    int m_releases = 0;
};

// The end of a chain: records draws (with what they carried), mouse events and cursor questions,
// and optionally fills the clip with a colour or answers the cursor.
class CViewEnd : public CInstViewBase {
public:
    struct SDraw {
        DWORD id;
        PointF origin;
        float step;
        std::optional<RectF> clip;
        int flags;
    };
    explicit CViewEnd(CInstCustom* pParent) : CInstViewBase(0, pParent, nullptr)
    {
        AddIn(this, kConnectorView);
        AddOut(this, kConnectorView);
    }
    void L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const PointF& origin, float scale, const RectF* pClip,
                  int flags, int) override
    {
        m_draws.push_back({id, origin, scale, pClip ? std::optional<RectF>(*pClip) : std::nullopt, flags});
        if (m_onDraw)
            m_onDraw(id, pGraphics);
        if (m_fill && pGraphics) {
            Gdiplus::SolidBrush brush{Gdiplus::Color(*m_fill)};
            pGraphics->FillRectangle(&brush, m_fillRect ? PlaceOn(*m_fillRect, origin, scale)
                                                        : RectF(-10000, -10000, 20000, 20000));
        }
    }
    void L2R_MouseEvent(DWORD, CGuiMouseEvent* pEvent, int) override
    {
        m_events.push_back(*pEvent);
        if (m_bAccept)
            pEvent->m_accepted = true;
    }
    CMouseCursorInfo* L2R_GetMousePositionInfo(DWORD, const PointF& point, int) override
    {
        m_questions.push_back(point);
        return m_bAnswer ? &m_cursor : nullptr;
    }
    static RectF PlaceOn(const RectF& a, const PointF& origin, float step)
    {
        return RectF(step * a.X - origin.X, step * a.Y - origin.Y, step * a.Width, step * a.Height);
    }

    std::vector<SDraw> m_draws;
    std::vector<CGuiMouseEvent> m_events;
    std::vector<PointF> m_questions;
    std::function<void(DWORD, Gdiplus::Graphics*)> m_onDraw;
    std::optional<Gdiplus::ARGB> m_fill;
    std::optional<RectF> m_fillRect;   // grid units; none: everything
    bool m_bAccept = false;
    bool m_bAnswer = false;
    CMouseCursorInfo m_cursor;
};

// Helpers that build chains in a module of the base fixture.
template <class Base>
class TViewChain : public Base {
protected:
    virtual CInstCustom* Root() = 0;
    template <class T> T* Put(T* p)
    {
        Root()->GetModuleContents().AddInst(p);
        return p;
    }
    CInst* Make(WORD typeId)
    {
        CInst* p = CreateInstById(typeId, Root(), nullptr);
        EXPECT_NE(p, nullptr) << typeId;
        return p ? Put(p) : nullptr;
    }
    CValueSource* Source() { return Put(new CValueSource(Root())); }
    CViewTop* Top() { return Put(new CViewTop(Root())); }
    CViewEnd* End() { return Put(new CViewEnd(Root())); }
    void Link(CConnectorOut* pOut, CConnectorIn* pIn) { Root()->AddLink(pOut, pIn); }
    // A value output of the source linked to input n of p.
    int Feed(CValueSource* pSource, int type, CInst* p, int n)
    {
        const int k = pSource->Add(type);
        Link(pSource->GetOutput(k), p->GetInput(n));
        return k;
    }
    // p between a new top and a new end; its View output feeds the end.
    CViewEnd* Chain(CInst* p, CViewTop** ppTop = nullptr)
    {
        CViewTop* pTop = Top();
        CViewEnd* pEnd = End();
        Link(pTop->GetOutput(0), p->GetInput(0));
        Link(p->GetOutput(0), pEnd->GetInput(0));
        if (ppTop)
            *ppTop = pTop;
        return pEnd;
    }
    DWORD NewId() { return Root()->NewTriggerId(); }
};

// A root module without an engine.
class ViewChainTest : public TViewChain<GuiComponentFixture> {
protected:
    CInstCustom* Root() override { return &m_root; }
};

// A module inside an engine, with the front-panel seams installed.
class EngineViewChainTest : public TViewChain<ModuleGuiFixture> {
protected:
    CInstCustom* Root() override { return m_pModule; }
};

// A white surface to draw a view on.
struct SCanvas {
    SCanvas(int w, int h) : bitmap(w, h, PixelFormat32bppARGB), graphics(&bitmap)
    {
        graphics.Clear(Gdiplus::Color(0xFFFFFFFF));
    }
    Gdiplus::ARGB At(int x, int y)
    {
        Gdiplus::Color c;
        bitmap.GetPixel(x, y, &c);
        return c.GetValue();
    }
    // Pixels whose colour is within tolerance of c.
    int Count(Gdiplus::ARGB c, int tolerance = 24)
    {
        int n = 0;
        for (INT y = 0; y < static_cast<INT>(bitmap.GetHeight()); ++y)
            for (INT x = 0; x < static_cast<INT>(bitmap.GetWidth()); ++x) {
                const Gdiplus::ARGB v = At(x, y);
                bool near = true;
                for (int shift : {0, 8, 16, 24})
                    near = near && std::abs(static_cast<int>((v >> shift) & 0xFF) - static_cast<int>((c >> shift) & 0xFF)) <= tolerance;
                n += near ? 1 : 0;
            }
        return n;
    }
    Gdiplus::Bitmap bitmap;
    Gdiplus::Graphics graphics;
};

inline std::unique_ptr<CPaintTool> SolidTool(Gdiplus::ARGB c)
{
    auto p = std::make_unique<CPaintTool>();
    p->SetBrush(CPaintTool::kSolidBrush, new Gdiplus::SolidBrush(Gdiplus::Color(c)));
    return p;
}

inline std::unique_ptr<CPaintTool> PenTool(Gdiplus::ARGB c, float width)
{
    auto p = std::make_unique<CPaintTool>();
    p->SetPen(new Gdiplus::Pen(Gdiplus::Color(c), width));
    return p;
}

} // namespace viewtest
