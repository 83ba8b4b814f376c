#pragma once
// A small schematic for the type-adapting maths components: sources with one output of a chosen type
// that answer set values, sinks with one input of a chosen type, and links that tell their ends.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "components/gui/PaintTool.h"
#include "components/maths/AllBase.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "platform/gdiplus/StringFormat.h"
#include "core/Inst.h"
#include "core/InstCustomFwd.h"
#include "core/InstFactory.h"
#include "core/Link.h"
#include "engine/Synth.h"

// One output of the given type; every request answers the values below and is counted.
class CMathsSource : public CInst {
public:
    CMathsSource(CInstCustom* pParent, int type) : CInst(0, pParent, nullptr)
    {
        auto* pOut = new CConnectorOut(this, 0, 0, 0);
        pOut->SetType(type);
        m_outputs.push_back(pOut);
    }

    bool R2L_GetBoolean(DWORD, int) override { return ++m_asks, m_b; }
    int R2L_GetInt(DWORD, int) override { return ++m_asks, m_i; }
    float R2L_GetFloat(DWORD, int) override { return ++m_asks, m_f; }
    CString R2L_GetString(DWORD, int) override { return ++m_asks, m_s; }
    Gdiplus::PointF R2L_GetPoint(DWORD, int) override { return ++m_asks, m_point; }
    Gdiplus::RectF* R2L_GetArea(DWORD, int) override { return ++m_asks, m_bArea ? &m_area : nullptr; }
    std::vector<float>* R2L_GetFloatArray(DWORD, int) override { return ++m_asks, &m_floats; }
    std::vector<int>* R2L_GetIntArray(DWORD, int) override { return ++m_asks, &m_ints; }
    std::vector<CString>* R2L_GetStringArray(DWORD, int) override { return ++m_asks, &m_strings; }
    std::vector<Gdiplus::PointF>* R2L_GetPointArray(DWORD, int) override { return ++m_asks, &m_points; }
    Gdiplus::StringFormat* R2L_GetStringFormat(DWORD, int) override { return ++m_asks, m_bFormat ? &m_format : nullptr; }
    CPaintTool* R2L_GetPaintTool(DWORD, int) override { return ++m_asks, m_pPaintTool; }

    bool m_b = false;
    int m_i = 0;
    float m_f = 0;
    CString m_s;
    Gdiplus::PointF m_point;
    Gdiplus::RectF m_area;
    bool m_bArea = true;
    std::vector<float> m_floats;
    std::vector<int> m_ints;
    std::vector<CString> m_strings;
    std::vector<Gdiplus::PointF> m_points;
    Gdiplus::StringFormat m_format;
    bool m_bFormat = true;
    CPaintTool* m_pPaintTool = nullptr;   // not owned
    int m_asks = 0;
};

// One input of the given type; counts the triggers that arrive.
class CMathsSink : public CInst {
public:
    CMathsSink(CInstCustom* pParent, int type) : CInst(0, pParent, nullptr)
    {
        auto* pIn = new CConnectorIn(this, 0, 0, 0);
        pIn->SetType(type);
        m_inputs.push_back(pIn);
    }
    void L2R_TriggerId(DWORD id, int) override { m_triggers.push_back(id); }

    std::vector<DWORD> m_triggers;
};

// Trigger sinks on every output of a component.
struct SOutputWatch {
    std::vector<CMathsSink*> sinks;   // one per output

    void Clear()
    {
        for (CMathsSink* s : sinks)
            s->m_triggers.clear();
    }
    // The outputs that fired since the last Clear, in order.
    std::vector<int> Fired() const
    {
        std::vector<int> fired;
        for (size_t n = 0; n < sinks.size(); ++n)
            if (!sinks[n]->m_triggers.empty())
                fired.push_back(static_cast<int>(n));
        return fired;
    }
};

class AllMathsFixture : public ::testing::Test {
protected:
    // The parts own the components; the module must not delete them again.
    void TearDown() override
    {
        m_parts.clear();
        m_module.GetContents().clear();
    }

    // A component of the type id through the factory, placed in the module.
    template <class T = CInstAllBase> T* Make(WORD typeId)
    {
        CInst* p = CreateInstById(typeId, &m_module, nullptr);
        T* pTyped = dynamic_cast<T*>(p);
        if (!pTyped) {
            delete p;
            ADD_FAILURE() << "type id " << typeId << " is not of the expected class";
            return nullptr;
        }
        Place(std::unique_ptr<CInst>(p));
        return pTyped;
    }
    template <class T> T* Adopt(std::unique_ptr<T> p)
    {
        T* raw = p.get();
        Place(std::move(p));
        return raw;
    }
    CMathsSource* Source(int type) { return Adopt(std::make_unique<CMathsSource>(&m_module, type)); }
    CMathsSink* Sink(int type) { return Adopt(std::make_unique<CMathsSink>(&m_module, type)); }

    // A link that tells both ends, output end first, as an edit does.
    CLink* Connect(CInst* pFrom, int output, CInst* pTo, int input)
    {
        auto* pLink = new CLink(&m_module);
        pLink->SetFrom(pFrom->GetOutput(output));
        pLink->SetTo(pTo->GetInput(input));
        m_module.GetLinks().push_back(pLink);
        pLink->NotifyEnds();
        return pLink;
    }
    // A link that tells nobody, as links made while loading.
    CLink* Wire(CInst* pFrom, int output, CInst* pTo, int input)
    {
        auto* pLink = new CLink(&m_module);
        pLink->SetFrom(pFrom->GetOutput(output));
        pLink->SetTo(pTo->GetInput(input));
        m_module.GetLinks().push_back(pLink);
        return pLink;
    }
    void Disconnect(CLink* pLink)
    {
        pLink->Disconnect(true);
        delete pLink;
    }
    // A source of the type linked to input n of p.
    CMathsSource* Feed(CInst* p, int input, int type)
    {
        CMathsSource* pSource = Source(type);
        Connect(pSource, 0, p, input);
        return pSource;
    }

    DWORD NewId() { return m_module.NewTriggerId(); }

    // Every output of p linked to a sink of its own, cleared.
    SOutputWatch WatchOutputs(CInst* p)
    {
        SOutputWatch watch;
        for (int n = 0; n < p->GetOutputCount(); ++n) {
            watch.sinks.push_back(Sink(kConnectorTrigger));
            Connect(p, n, watch.sinks.back(), 0);
        }
        watch.Clear();
        return watch;
    }
    static std::vector<int> Range(int first, int last)
    {
        std::vector<int> v;
        for (int n = first; n <= last; ++n)
            v.push_back(n);
        return v;
    }

    static std::vector<int> Types(CInst* p)
    {
        std::vector<int> types;
        for (int n = 0; n < p->GetInputCount(); ++n)
            types.push_back(p->GetInput(n)->GetType());
        for (int n = 0; n < p->GetOutputCount(); ++n)
            types.push_back(p->GetOutput(n)->GetType());
        return types;
    }

    CSynth m_synth;
    CInstCustom m_module{0, nullptr, nullptr, &m_synth};

private:
    void Place(std::unique_ptr<CInst> p)
    {
        p->SetContentsIndex(static_cast<short>(m_module.GetContents().size()));
        m_module.GetContents().push_back(p.get());
        m_parts.push_back(std::move(p));
    }

    std::vector<std::unique_ptr<CInst>> m_parts;
};

// Floats compare with a relative tolerance; NaN matches NaN, infinities match exactly.
inline void ExpectFloat(float expected, float actual)
{
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << actual;
    else if (std::isinf(expected))
        EXPECT_EQ(expected, actual);
    else
        EXPECT_NEAR(expected, actual, 1e-5f * std::fmax(1.0f, std::fabs(expected)));
}
