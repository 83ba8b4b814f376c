#pragma once
// A real engine and module holding preset components built by the factory, value sources for
// their inputs, sinks that record what their outputs fire, and an upstream receiver on their
// Preset input that records the automation they send.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "components/system/PresetBase.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "engine/Synth.h"
#include "plugin/RunMode.h"
#include "support/ArchiveBytes.h"

namespace preset_params_test {

// One output of a chosen type answering what the test puts in.
class CSource : public CInst {
public:
    CSource(CInstCustom* pParent, int type) : CInst(0, pParent, nullptr)
    {
        auto* pOut = new CConnectorOut(this, 0, 4, 1);
        m_outputs.push_back(pOut);
        pOut->SetType(type);
    }
    CString R2L_GetString(DWORD, int) override { return m_text; }
    float R2L_GetFloat(DWORD, int) override { return m_float; }
    int R2L_GetInt(DWORD, int) override { return m_int; }
    bool R2L_GetBoolean(DWORD, int) override { return m_bool; }
    std::vector<float>* R2L_GetFloatArray(DWORD, int) override { return &m_array; }

    CString m_text;
    float m_float = 0.0f;
    int m_int = 0;
    bool m_bool = false;
    std::vector<float> m_array;
};

// Trigger inputs recording (input, trigger id, ExternalChangeActive) in order of arrival.
class CSink : public CInst {
public:
    struct SFired {
        int input;
        DWORD id;
        bool external;
    };
    CSink(CInstCustom* pParent, int count) : CInst(0, pParent, nullptr)
    {
        for (int i = 0; i < count; ++i) {
            auto* pIn = new CConnectorIn(this, i, 0, static_cast<SHORT>(2 * i + 1));
            m_inputs.push_back(pIn);
            pIn->SetType(kConnectorTrigger);
        }
    }
    void L2R_TriggerId(DWORD id, int index) override { m_fired.push_back({index, id, ExternalChangeActive != 0}); }
    std::vector<int> Order() const
    {
        std::vector<int> order;
        for (const SFired& f : m_fired)
            order.push_back(f.input);
        return order;
    }

    std::vector<SFired> m_fired;
};

// Stands where the manager would: its Preset output feeds the component's input 0.
class CUpstream : public CInst {
public:
    explicit CUpstream(CInstCustom* pParent) : CInst(0, pParent, nullptr)
    {
        auto* pOut = new CConnectorOut(this, 0, 4, 1);
        m_outputs.push_back(pOut);
        pOut->SetType(kConnectorPreset);
    }
    void R2L_PresetFloatAutomation(int flatIndex, float value, int) override { m_values.emplace_back(flatIndex, value); }
    void R2L_PresetFloatAutomationRecording(int flatIndex, bool recording, int) override
    {
        m_gestures.emplace_back(flatIndex, recording);
    }

    std::vector<std::pair<int, float>> m_values;
    std::vector<std::pair<int, bool>> m_gestures;
};

class PresetParamsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedMode = GetRunMode();
        SetRunMode(kRunModeEditor);
        m_pSynth = std::make_unique<CSynth>();
        m_pModule = std::make_unique<CInstCustom>(0, nullptr, nullptr, m_pSynth.get());
        m_pBare = std::make_unique<CInstCustom>(0, nullptr, nullptr);
    }
    void TearDown() override
    {
        m_pBare.reset();
        m_pModule.reset();
        m_pSynth.reset();
        SetRunMode(m_savedMode);
    }

    CInstCustom* Module(bool bEngine = true) { return bEngine ? m_pModule.get() : m_pBare.get(); }

    template <class T> T* Own(T* p, CInstCustom* pModule)
    {
        pModule->GetModuleContents().AddInst(p);
        return p;
    }

    // A preset component of the type built by the factory, owned by the module.
    template <class T = CInstPresetBase> T* Make(WORD typeId, bool bEngine = true)
    {
        CInst* p = CreateInstById(typeId, Module(bEngine), nullptr);
        T* pTyped = dynamic_cast<T*>(p);
        EXPECT_NE(pTyped, nullptr) << typeId;
        if (!pTyped) {
            delete p;
            return nullptr;
        }
        return Own(pTyped, Module(bEngine));
    }

    CSource* Source(CInst* pInst, int input, int type)
    {
        CInstCustom* pModule = pInst->GetParent();
        CSource* p = Own(new CSource(pModule, type), pModule);
        pModule->AddLink(p->GetOutput(0), pInst->GetInput(input));
        return p;
    }
    // A sink whose input k is linked from output k of pInst.
    CSink* Sink(CInst* pInst)
    {
        CInstCustom* pModule = pInst->GetParent();
        CSink* p = Own(new CSink(pModule, pInst->GetOutputCount()), pModule);
        for (int k = 0; k < pInst->GetOutputCount(); ++k)
            pModule->AddLink(pInst->GetOutput(k), p->GetInput(k));
        return p;
    }
    CUpstream* Upstream(CInst* pInst)
    {
        CInstCustom* pModule = pInst->GetParent();
        CUpstream* p = Own(new CUpstream(pModule), pModule);
        pModule->AddLink(p->GetOutput(0), pInst->GetInput(0));
        return p;
    }

    static CString AllText(CInstPresetBase* p)
    {
        CString text;
        p->WriteText(text, false);
        return text;
    }
    static CString LiveText(CInstPresetBase* p)
    {
        CString text;
        p->WriteText(text, true);
        return text;
    }

    int m_savedMode = kRunModeEditor;
    std::unique_ptr<CSynth> m_pSynth;
    std::unique_ptr<CInstCustom> m_pModule;
    std::unique_ptr<CInstCustom> m_pBare;
};

} // namespace preset_params_test
