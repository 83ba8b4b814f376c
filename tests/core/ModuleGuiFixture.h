#pragma once
// The engine and module that the front-panel and property tests work in, with the seams those
// components reach installed for the test and emptied after it.
#include <gtest/gtest.h>

#include <memory>

#include "core/HiddenPanels.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "core/ModuleGui.h"
#include "core/ModuleIO.h"
#include "core/PropertyInsts.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "plugin/RunMode.h"

class ModuleGuiFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedMode = GetRunMode();
        SetRunMode(kRunModeEditor);
        InstallModuleSeams();
        InstallModuleGuiSeams();
        InstallPropertyLinkSeams();
        m_pSynth = std::make_unique<CSynth>();
        m_pModule = AddModule(m_pSynth->m_pTopModule);
    }
    void TearDown() override
    {
        m_pSynth.reset();
        GetModuleGuiAccess() = SModuleGuiAccess();
        GetImplicitPanelFactory() = SImplicitPanelFactory();
        GetPropertyLinkAccess() = SPropertyLinkAccess();
        GetGuiRecordAccess() = SGuiRecordAccess();
        GetModuleContentsServices() = SModuleContentsServices();
        SetPropertyLabelHandler(nullptr);
        ResetEngineSeams();
        SetRunMode(m_savedMode);
    }

    CInstCustom* AddModule(CInstCustom* pParent)
    {
        auto* p = new CInstCustom(kModuleTypeId, pParent, nullptr);
        pParent->GetModuleContents().AddInst(p);
        return p;
    }

    int m_savedMode = kRunModeEditor;
    std::unique_ptr<CSynth> m_pSynth;
    CInstCustom* m_pModule = nullptr;
};
