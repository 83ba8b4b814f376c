#pragma once
// A module in which a text component is created through the factory and fed from value sources, one
// source per input, and whose outputs can be watched for triggers.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "engine/Synth.h"

// One output of the given type answering the value the test set; no descriptor, so no id to collide.
class CTextValueSource : public CInst {
public:
    CTextValueSource(CInstCustom* pParent, int connectorType) : CInst(0, pParent, nullptr)
    {
        auto* pOut = new CConnectorOut(this, 0, 0, 0);
        pOut->SetType(connectorType);
        m_outputs.push_back(pOut);
    }
    CString R2L_GetString(DWORD, int) override { return m_text; }
    int R2L_GetInt(DWORD, int) override { return m_int; }
    bool R2L_GetBoolean(DWORD, int) override { return m_bool; }
    float R2L_GetFloat(DWORD, int) override { return m_float; }
    std::vector<CString>* R2L_GetStringArray(DWORD, int) override { return m_bArray ? &m_array : nullptr; }

    CString m_text;
    int m_int = 0;
    bool m_bool = false;
    float m_float = 0.0f;
    std::vector<CString> m_array;
    bool m_bArray = false;
};

// Inputs that record every trigger as (id, input index).
class CTriggerRecorder : public CInst {
public:
    CTriggerRecorder(CInstCustom* pParent, int inputs) : CInst(0, pParent, nullptr)
    {
        for (int i = 0; i < inputs; ++i) {
            auto* pIn = new CConnectorIn(this, i, 0, static_cast<SHORT>(i));
            pIn->SetType(kConnectorString);
            m_inputs.push_back(pIn);
        }
    }
    void L2R_TriggerId(DWORD id, int index) override { m_triggers.emplace_back(id, index); }

    std::vector<std::pair<DWORD, int>> m_triggers;
};

class TextComponentFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_bTriggerOnLink = GetTriggerOnLink();
        SetTriggerOnLink(false);
    }
    void TearDown() override { SetTriggerOnLink(m_bTriggerOnLink); }

    template <class T> T* Add(T* p)
    {
        p->SetContentsIndex(static_cast<short>(m_root.GetContents().size()));
        m_root.GetContents().push_back(p);
        return p;
    }
    // The component the factory makes for the id, in the module; without one the test ends with an
    // error rather than a null component.
    CInst* Make(WORD typeId)
    {
        CInst* p = CreateInstById(typeId, &m_root, nullptr);
        if (!p)
            throw std::runtime_error("no component for type id " + std::to_string(typeId));
        return Add(p);
    }
    CTextValueSource* Feed(CInst* pInst, int input, int connectorType)
    {
        auto* pSource = Add(new CTextValueSource(&m_root, connectorType));
        m_root.AddLink(pSource->GetOutput(0), pInst->GetInput(input));
        return pSource;
    }
    void FeedText(CInst* pInst, int input, const CString& text) { Feed(pInst, input, kConnectorString)->m_text = text; }
    void FeedInt(CInst* pInst, int input, int n) { Feed(pInst, input, kConnectorInt)->m_int = n; }
    void FeedBool(CInst* pInst, int input, bool b) { Feed(pInst, input, kConnectorBoolean)->m_bool = b; }
    void FeedFloat(CInst* pInst, int input, float f) { Feed(pInst, input, kConnectorFloat)->m_float = f; }
    void FeedArray(CInst* pInst, int input, const std::vector<CString>& array)
    {
        CTextValueSource* p = Feed(pInst, input, kConnectorStringArray);
        p->m_array = array;
        p->m_bArray = true;
    }
    // Links every output of pInst to its own input of a recorder.
    CTriggerRecorder* Watch(CInst* pInst)
    {
        auto* pRecorder = Add(new CTriggerRecorder(&m_root, pInst->GetOutputCount()));
        for (int i = 0; i < pInst->GetOutputCount(); ++i)
            m_root.AddLink(pInst->GetOutput(i), pRecorder->GetInput(i));
        return pRecorder;
    }

    CInstCustom m_root{1, nullptr, nullptr};
    bool m_bTriggerOnLink = true;
};

// A list of texts as /a/b/, the empty list as "".
inline std::string Slashed(const std::vector<CString>& list)
{
    if (list.empty())
        return "";
    std::string s = "/";
    for (const CString& e : list)
        s += e.str() + "/";
    return s;
}

// A module of an engine, for components that need one (document folder, initialisation, rebuilds).
class EngineModuleFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_bTriggerOnLink = GetTriggerOnLink();
        SetTriggerOnLink(false);
        m_synth = std::make_unique<CSynth>();
        m_root = std::make_unique<CInstCustom>(0, nullptr, nullptr, m_synth.get());
    }
    void TearDown() override
    {
        m_root.reset();
        m_synth.reset();
        SetTriggerOnLink(m_bTriggerOnLink);
    }
    template <class T> T* Add(T* p)
    {
        p->SetContentsIndex(static_cast<short>(m_root->GetContents().size()));
        m_root->GetContents().push_back(p);
        return p;
    }
    CInst* Make(WORD typeId)
    {
        CInst* p = CreateInstById(typeId, m_root.get(), nullptr);
        if (!p)
            throw std::runtime_error("no component for type id " + std::to_string(typeId));
        return Add(p);
    }

    std::unique_ptr<CSynth> m_synth;
    std::unique_ptr<CInstCustom> m_root;
    bool m_bTriggerOnLink = true;
};
