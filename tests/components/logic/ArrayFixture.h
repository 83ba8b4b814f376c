#pragma once
// A small schematic for the array components: value sources with one output of a chosen type, a
// recorder of the triggers each output of a component fires, and links made the way an edit makes
// them (both ends told) or the way loading does (nobody told).
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "components/logic/ArrayElements.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/Link.h"
#include "engine/Synth.h"

// One output of the given type answering the values the test set.
class CArraySource : public CInst {
public:
    CArraySource(CInstCustom* pParent, int type) : CInst(0, pParent, nullptr)
    {
        auto* pOut = new CConnectorOut(this, 0, 0, 0);
        pOut->SetType(type);
        m_outputs.push_back(pOut);
    }
    bool R2L_GetBoolean(DWORD, int) override { return m_b; }
    int R2L_GetInt(DWORD, int) override { return m_i; }
    float R2L_GetFloat(DWORD, int) override { return m_f; }
    CString R2L_GetString(DWORD, int) override { return m_s; }
    Gdiplus::PointF R2L_GetPoint(DWORD, int) override { return m_point; }
    std::vector<float>* R2L_GetFloatArray(DWORD, int) override { return m_bArray ? &m_floats : nullptr; }
    std::vector<int>* R2L_GetIntArray(DWORD, int) override { return m_bArray ? &m_ints : nullptr; }
    std::vector<CString>* R2L_GetStringArray(DWORD, int) override { return m_bArray ? &m_strings : nullptr; }
    std::vector<Gdiplus::PointF>* R2L_GetPointArray(DWORD, int) override { return m_bArray ? &m_points : nullptr; }

    bool m_b = false;
    int m_i = 0;
    float m_f = 0;
    CString m_s;
    Gdiplus::PointF m_point;
    bool m_bArray = true;
    std::vector<float> m_floats;
    std::vector<int> m_ints;
    std::vector<CString> m_strings;
    std::vector<Gdiplus::PointF> m_points;
};

// Inputs of one type each that record every trigger as (id, input index).
class CArrayRecorder : public CInst {
public:
    CArrayRecorder(CInstCustom* pParent, const std::vector<int>& types) : CInst(0, pParent, nullptr)
    {
        for (size_t i = 0; i < types.size(); ++i) {
            auto* pIn = new CConnectorIn(this, static_cast<int>(i), 0, static_cast<SHORT>(i));
            pIn->SetType(types[i]);
            m_inputs.push_back(pIn);
        }
    }
    void L2R_TriggerId(DWORD id, int index) override { m_triggers.emplace_back(id, index); }
    // The input indexes in firing order.
    std::vector<int> Fired() const
    {
        std::vector<int> fired;
        for (const auto& t : m_triggers)
            fired.push_back(t.second);
        return fired;
    }

    std::vector<std::pair<DWORD, int>> m_triggers;
};

class ArrayFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_bTriggerOnLink = GetTriggerOnLink();
        SetTriggerOnLink(false);
    }
    void TearDown() override
    {
        SetTriggerOnLink(m_bTriggerOnLink);
        // The parts own the components (their connectors take the links); the module must not
        // delete them again.
        m_parts.clear();
        m_module.GetContents().clear();
    }

    // The factory's component for the id, placed in the module; a test without one fails there.
    template <class T> T* Make(WORD typeId)
    {
        CInst* p = CreateInstById(typeId, &m_module, nullptr);
        if (!p)
            throw std::runtime_error("no component for type id " + std::to_string(typeId));
        T* pTyped = dynamic_cast<T*>(p);
        if (!pTyped) {
            delete p;
            throw std::runtime_error("type id " + std::to_string(typeId) + " is of another class");
        }
        Place(std::unique_ptr<CInst>(p));
        return pTyped;
    }
    CArraySource* Source(int type) { return Adopt(std::make_unique<CArraySource>(&m_module, type)); }

    // A link that tells both ends, output end first, as an edit does.
    CLink* Connect(CInst* pFrom, int output, CInst* pTo, int input)
    {
        CLink* pLink = Wire(pFrom, output, pTo, input);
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
    // A source of the type wired to input n of p.
    CArraySource* Feed(CInst* p, int input, int type)
    {
        CArraySource* pSource = Source(type);
        Wire(pSource, 0, p, input);
        return pSource;
    }
    // A recorder with one input per output of p, each linked to that output and of its type.
    CArrayRecorder* Watch(CInst* p)
    {
        std::vector<int> types;
        for (int n = 0; n < p->GetOutputCount(); ++n)
            types.push_back(p->GetOutput(n)->GetType());
        CArrayRecorder* pRecorder = Adopt(std::make_unique<CArrayRecorder>(&m_module, types));
        for (int n = 0; n < p->GetOutputCount(); ++n)
            Wire(p, n, pRecorder, n);
        return pRecorder;
    }
    DWORD NewId() { return m_module.NewTriggerId(); }
    void Fire(CInst* p, int input) { p->L2R_TriggerId(NewId(), input); }

    // Every connector's type, inputs first.
    static std::vector<int> Types(CInst* p)
    {
        std::vector<int> types;
        for (int n = 0; n < p->GetInputCount(); ++n)
            types.push_back(p->GetInput(n)->GetType());
        for (int n = 0; n < p->GetOutputCount(); ++n)
            types.push_back(p->GetOutput(n)->GetType());
        return types;
    }

    template <class T> T* Adopt(std::unique_ptr<T> p)
    {
        T* raw = p.get();
        Place(std::move(p));
        return raw;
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
    bool m_bTriggerOnLink = true;
};

// Ints of an array as a vector, empty for none.
inline std::vector<int> Ints(const std::vector<int>* p) { return p ? *p : std::vector<int>{}; }
inline std::vector<std::string> Texts(const std::vector<CString>* p)
{
    std::vector<std::string> texts;
    if (p) {
        for (const CString& s : *p)
            texts.push_back(s.str());
    }
    return texts;
}
