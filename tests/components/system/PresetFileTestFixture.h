#pragma once
// An engine with a module holding real preset components linked to a storage component's output 0,
// value sources for their inputs, and a sink that records which outputs fired.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "components/system/PresetBase.h"
#include "components/system/PresetFileComponents.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/Link.h"
#include "engine/Synth.h"
#include "plugin/RunMode.h"

constexpr WORD kFloatId = 189;
constexpr WORD kBoolId = 462;
constexpr WORD kFloatArrayId = 409;
constexpr WORD kStringId = 536;

// One output of a chosen type answering the value the test puts in.
class CValueSource : public CInst {
public:
    CValueSource(CInstCustom* pParent, int type) : CInst(0, pParent, nullptr)
    {
        auto* pOut = new CConnectorOut(this, 0, 4, 1);
        m_outputs.push_back(pOut);
        pOut->SetType(type);
    }
    CString R2L_GetString(DWORD, int) override { return m_text; }
    float R2L_GetFloat(DWORD, int) override { return m_float; }
    int R2L_GetInt(DWORD, int) override { return m_int; }
    bool R2L_GetBoolean(DWORD, int) override { return m_bool; }

    CString m_text;
    float m_float = 0.0f;
    int m_int = 0;
    bool m_bool = false;
};

// Trigger inputs that record the order of arrival and the trigger ids.
class CTriggerSink : public CInst {
public:
    CTriggerSink(CInstCustom* pParent, int count) : CInst(0, pParent, nullptr)
    {
        for (int i = 0; i < count; ++i) {
            auto* pIn = new CConnectorIn(this, i, 0, static_cast<SHORT>(2 * i + 1));
            m_inputs.push_back(pIn);
            pIn->SetType(kConnectorTrigger);
        }
    }
    void L2R_TriggerId(DWORD id, int index) override
    {
        m_fired.emplace_back(index, id);
        if (m_onTrigger)
            m_onTrigger(index);
    }
    int Count(int index) const
    {
        return static_cast<int>(std::count_if(m_fired.begin(), m_fired.end(),
                                              [index](const auto& f) { return f.first == index; }));
    }
    std::vector<int> Order() const
    {
        std::vector<int> order;
        for (const auto& f : m_fired)
            order.push_back(f.first);
        return order;
    }

    std::vector<std::pair<int, DWORD>> m_fired;
    // Looks at the engine while the firing component is still inside its change.
    std::function<void(int index)> m_onTrigger;
};

class PresetFileFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedMode = GetRunMode();
        SetRunMode(kRunModeEditor);
        m_pSynth = std::make_unique<CSynth>();
        m_pModule = std::make_unique<CInstCustom>(0, nullptr, nullptr, m_pSynth.get());
        m_pBareModule = std::make_unique<CInstCustom>(0, nullptr, nullptr);
    }
    void TearDown() override
    {
        m_pBareModule.reset();
        m_pModule.reset();
        m_pSynth.reset();
        SetRunMode(m_savedMode);
    }

    CInstCustom* Module(bool bEngine) { return bEngine ? m_pModule.get() : m_pBareModule.get(); }

    template <class T> T* Own(T* p, CInstCustom* pModule)
    {
        p->SetContentsIndex(static_cast<short>(pModule->GetContents().size()));
        pModule->GetContents().push_back(p);
        return p;
    }
    void Connect(CConnectorOut* pFrom, CConnectorIn* pTo, CInstCustom* pModule)
    {
        ASSERT_NE(pFrom, nullptr);
        ASSERT_NE(pTo, nullptr);
        auto* pLink = new CLink(pModule);
        pLink->SetFrom(pFrom);
        pLink->SetTo(pTo);
        pModule->GetLinks().push_back(pLink);
    }

    // A storage component of the type, built through the factory.
    template <class T> T* AddStorage(WORD typeId, bool bEngine = true)
    {
        CInst* p = CreateInstById(typeId, Module(bEngine), nullptr);
        EXPECT_NE(dynamic_cast<T*>(p), nullptr) << typeId;
        if (!dynamic_cast<T*>(p)) {
            delete p;
            return nullptr;
        }
        return Own(static_cast<T*>(p), Module(bEngine));
    }

    // A source linked to input k of pInst; the test sets its value.
    CValueSource* Source(CInst* pInst, int k, int type, CInstCustom* pModule)
    {
        CValueSource* p = Own(new CValueSource(pModule, type), pModule);
        Connect(p->GetOutput(0), pInst->GetInput(k), pModule);
        return p;
    }

    static int NameInput(WORD typeId) { return typeId == kFloatArrayId ? 4 : 2; }

    // A preset component named name, linked from the storage's output 0, with programs programs.
    CInstPresetBase* AddPreset(CInst* pStorage, WORD typeId, const char* pszName, int programs)
    {
        CInstCustom* pModule = pStorage->GetParent();
        CInst* p = CreateInstById(typeId, pModule, nullptr);
        auto* pPreset = dynamic_cast<CInstPresetBase*>(p);
        EXPECT_NE(pPreset, nullptr) << typeId;
        if (!pPreset) {
            delete p;
            return nullptr;
        }
        Own(pPreset, pModule);
        Source(pPreset, NameInput(typeId), kConnectorString, pModule)->m_text = pszName;
        Connect(pStorage->GetOutput(0), pPreset->GetInput(0), pModule);
        pPreset->L2R_SetNProgs(programs, false, 0);
        pPreset->SetFirstFlatIndex(0);
        return pPreset;
    }

    // Values through the host side: each program in turn made current, then the value set.
    static void SetNumbers(CInstPresetBase* p, const std::vector<float>& values)
    {
        for (size_t i = 0; i < values.size(); ++i) {
            p->L2R_SetCurrentProg(static_cast<int>(i), true, 0);
            p->SetHostValue(p->ElementToFlatIndex(0), values[i]);
        }
    }
    static std::vector<float> Numbers(CInstPresetBase* p, int element = 0)
    {
        std::vector<float> values;
        for (int i = 0; i < p->GetProgramCount(); ++i) {
            p->L2R_SetCurrentProg(i, true, 0);
            values.push_back(p->GetHostValue(p->ElementToFlatIndex(element)));
        }
        return values;
    }
    // Texts through the value input of a String component.
    void SetTexts(CInstPresetBase* p, const std::vector<CString>& texts)
    {
        CValueSource*& pSource = m_textSources[p];
        if (!pSource)
            pSource = Source(p, 1, kConnectorString, p->GetParent());
        for (size_t i = 0; i < texts.size(); ++i) {
            p->L2R_SetCurrentProg(static_cast<int>(i), true, 0);
            pSource->m_text = texts[i];
            p->L2R_TriggerId(p->NewTriggerId(), 1);
        }
    }
    static std::vector<CString> Texts(CInstPresetBase* p)
    {
        std::vector<CString> texts;
        for (int i = 0; i < p->GetProgramCount(); ++i) {
            p->L2R_SetCurrentProg(i, true, 0);
            texts.push_back(p->R2L_GetString(p->NewTriggerId(), 0));
        }
        return texts;
    }
    // A Float Array of the given length (the length input works in the editor run mode).
    void SetLength(CInstPresetBase* p, int length)
    {
        Source(p, 1, kConnectorInt, p->GetParent())->m_int = length;
        p->L2R_TriggerId(p->NewTriggerId(), 1);
    }

    int m_savedMode = kRunModeEditor;
    std::unique_ptr<CSynth> m_pSynth;
    std::unique_ptr<CInstCustom> m_pModule;
    std::unique_ptr<CInstCustom> m_pBareModule;
    std::map<CInstPresetBase*, CValueSource*> m_textSources;
};
