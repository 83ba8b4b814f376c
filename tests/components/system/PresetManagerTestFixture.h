#pragma once
// An engine and module with a preset manager, a value source feeding its inputs, a program probe
// on its Preset output and a counter of what its outputs fire.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/system/PresetManager.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/Link.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "plugin/RunMode.h"
#include "plugin/VstPlugin.h"

namespace preset_test {

// A component without a descriptor whose connectors a test adds.
class CTestInst : public CInst {
public:
    explicit CTestInst(CInstCustom* pParent) : CInst(0, pParent, nullptr) {}

    CConnectorIn* AddIn(int type)
    {
        auto* pIn = new CConnectorIn(this, GetInputCount(), 0, static_cast<SHORT>(2 * GetInputCount() + 1));
        m_inputs.push_back(pIn);
        pIn->SetType(type);
        return pIn;
    }
    CConnectorOut* AddOut(int type)
    {
        auto* pOut = new CConnectorOut(this, GetOutputCount(), 4, static_cast<SHORT>(2 * GetOutputCount() + 1));
        m_outputs.push_back(pOut);
        pOut->SetType(type);
        return pOut;
    }
};

// Answers its fields at outputs 0 Int, 1 String, 2 Boolean, 4 Float; output 3 is a Trigger.
class CValueSource : public CTestInst {
public:
    enum { kInt, kString, kBool, kTrigger, kFloat };
    explicit CValueSource(CInstCustom* pParent) : CTestInst(pParent)
    {
        AddOut(kConnectorInt);
        AddOut(kConnectorString);
        AddOut(kConnectorBoolean);
        AddOut(kConnectorTrigger);
        AddOut(kConnectorFloat);
    }
    int R2L_GetInt(DWORD, int) override { return m_int; }
    float R2L_GetFloat(DWORD, int) override { return m_float; }
    CString R2L_GetString(DWORD, int) override { return m_string; }
    bool R2L_GetBoolean(DWORD, int) override { return m_bool; }
    void Fire() { GetOutput(kTrigger)->Trigger(NewTriggerId()); }

    int m_int = 0;
    float m_float = 0.0f;
    CString m_string;
    bool m_bool = false;
};

// Stands on the manager's Preset output and logs every program operation it receives, with the
// engine's bulk state at that moment.
class CProgramProbe : public CTestInst {
public:
    explicit CProgramProbe(CInstCustom* pParent) : CTestInst(pParent) { AddIn(kConnectorPreset); }

    void L2R_SetNProgs(int count, bool clear, int) override { Log("SetNProgs " + std::to_string(count) + (clear ? " clear" : "")); }
    void L2R_SetCurrentProg(int program, bool force, int) override
    {
        Log("SetCurrentProg " + std::to_string(program) + (force ? " force" : ""));
        if (CSynth* p = GetSynth()) {
            m_quietDuringSelect = p->m_quietCount;
            m_programChangeDuringSelect = p->m_programChangeActive;
        }
    }
    void L2R_ClearCurrentProg(bool notify, int) override { Log(std::string("ClearCurrentProg") + (notify ? " notify" : "")); }
    void L2R_SaveCurrentProg(int) override { Log("SaveCurrentProg"); }
    void L2R_SetLock(bool locked, int) override { Log(std::string("SetLock ") + (locked ? "1" : "0")); }

    void Log(const std::string& s) { m_log.push_back(s); }
    std::vector<std::string> m_log;
    int m_quietDuringSelect = -1;
    int m_programChangeDuringSelect = -1;
};

// Trigger inputs 0..8; logs the index of every trigger that arrives.
class CTriggerCounter : public CTestInst {
public:
    explicit CTriggerCounter(CInstCustom* pParent) : CTestInst(pParent)
    {
        for (int i = 0; i < 9; ++i)
            AddIn(kConnectorTrigger);
    }
    void L2R_TriggerId(DWORD id, int index) override
    {
        m_fired.push_back(index);
        m_ids.push_back(id);
    }
    int Count(int index) const
    {
        int n = 0;
        for (int i : m_fired)
            n += i == index ? 1 : 0;
        return n;
    }
    std::vector<int> m_fired;
    std::vector<DWORD> m_ids;
};

class PresetManagerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedMode = GetRunMode();
        SetRunMode(kRunModeEditor);
        m_pManager = Add<CInstPresetManager>(190, &m_module, nullptr);
        m_pSource = Add<CValueSource>(&m_module);
        m_pProbe = Add<CProgramProbe>(&m_module);
        m_pCounter = Add<CTriggerCounter>(&m_module);
        m_module.AddLink(m_pManager->GetOutput(0), m_pProbe->GetInput(0));
        for (int k = 1; k <= 8; ++k)
            m_module.AddLink(m_pManager->GetOutput(k), m_pCounter->GetInput(k));
    }
    void TearDown() override
    {
        m_synth.m_pVstPlugin = nullptr;
        SetRunMode(m_savedMode);
    }

    template <class T, class... Args> T* Add(Args&&... args)
    {
        T* p = new T(std::forward<Args>(args)...);
        p->SetContentsIndex(static_cast<short>(m_module.GetContents().size()));
        m_module.GetContents().push_back(p);
        return p;
    }

    // Links the source output to the manager input.
    void Feed(int sourceOutput, int managerInput)
    {
        m_module.AddLink(m_pSource->GetOutput(sourceOutput), m_pManager->GetInput(managerInput));
    }
    void Trigger(int managerInput) { m_pManager->L2R_TriggerId(m_pManager->NewTriggerId(), managerInput); }
    // Input 0 linked to the Int source, which then delivers count.
    void DeliverCount(int count)
    {
        if (!m_pManager->GetInput(0)->GetLinkCount())
            Feed(CValueSource::kInt, 0);
        m_pSource->m_int = count;
        Trigger(0);
    }
    CString Text(int output) { return m_pManager->R2L_GetString(m_pManager->NewTriggerId(), output); }
    void ClearLogs()
    {
        m_pProbe->m_log.clear();
        m_pCounter->m_fired.clear();
        m_pCounter->m_ids.clear();
    }

    int m_savedMode = kRunModeEditor;
    CSynth m_synth;
    CInstCustom m_module{0, nullptr, nullptr, &m_synth};
    CInstPresetManager* m_pManager = nullptr;
    CValueSource* m_pSource = nullptr;
    CProgramProbe* m_pProbe = nullptr;
    CTriggerCounter* m_pCounter = nullptr;
};

} // namespace preset_test
