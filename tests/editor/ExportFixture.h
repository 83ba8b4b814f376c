#pragma once
// An engine with a module to export, the preferences and the user data folder in a folder of the
// test, and a plug-in info double that a component of type 607 answers with.
#include <cstdlib>
#include <map>
#include <string>

#include "core/InstFactory.h"
#include "editor/support/export/ExportModels.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/Headless.h"
#include "platform/win32/MessageSink.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Time.h"
#include "plugin/AppSettings.h"
#include "plugin/Paths.h"
#include "tests/editor/SchematicFixture.h"
#include "tests/support/TempDir.h"

class CPluginInfoDouble : public IPluginInfo {
public:
    CString GetTypeText() const override { return m_type; }
    CString GetPluginName() const override { return m_name; }
    CString GetVendorName() const override { return m_vendor; }
    CString GetVersionText() const override { return m_version; }
    CString GetVst2UniqueId() const override { return m_vst2Id; }
    CString GetClassIdText() const override { return m_classId; }
    CString GetEmail() const override { return m_email; }
    CString GetUrl() const override { return m_url; }
    bool GetHostEditorResizing() const override { return m_bResizing; }
    bool GetCreateWavetableFiles() const override { return m_bWaveTables; }
    bool GetEmbedAllDlls() const override { return m_bEmbed; }
    CString GetExportFolder() const override { return m_folder; }

    CString m_type, m_name, m_vendor, m_version, m_vst2Id, m_classId, m_email, m_url, m_folder;
    bool m_bResizing = false, m_bWaveTables = false, m_bEmbed = false;
};

class ExportFixture : public SchematicFixture {
protected:
    void SetUp() override
    {
        SchematicFixture::SetUp();
        Headless::Reset();
        Headless::ClearDialogScripts();
        SetMessageSinkHeadless(true);
        ClearMessageBoxes();
        ClearMessageBoxAnswers();
        const char* pszHome = std::getenv("HOME");
        m_bHadHome = pszHome != nullptr;
        m_savedHome = pszHome ? pszHome : "";
        std::filesystem::create_directories(m_dir.file("home"));
        setenv("HOME", m_dir.file("home").c_str(), 1);
        m_savedRegistry = GetRegistryFile().GetString();
        SetRegistryFile(m_dir.file("registry.qnreg").c_str());
        ForgetUserDataFolder();
        ResetAppSettingsForTest();
        Infos().clear();
        SetPluginInfoOfInst(&InfoOf);
    }
    void TearDown() override
    {
        SetPluginInfoOfInst(nullptr);
        Infos().clear();
        Headless::ClearDialogScripts();
        ClearMessageBoxes();
        ClearMessageBoxAnswers();
        Headless::Reset();
        ClearFakeClock();
        SchematicFixture::TearDown();
        ResetAppSettingsForTest();
        SetRegistryFile(m_savedRegistry.c_str());
        if (m_bHadHome)
            setenv("HOME", m_savedHome.c_str(), 1);
        else
            unsetenv("HOME");
        ForgetUserDataFolder();
    }

    // A plug-in info component in the module, answering with the double.
    CPluginInfoDouble& AddPluginInfo(CInstCustom* pModule)
    {
        CInst* p = CreateInstById(kPluginInfoTypeId, pModule, nullptr);
        pModule->GetModuleContents().AddInst(p);
        return Infos()[p];
    }

    static std::map<CInst*, CPluginInfoDouble>& Infos()
    {
        static std::map<CInst*, CPluginInfoDouble> s_infos;
        return s_infos;
    }
    static const IPluginInfo* InfoOf(CInst* p)
    {
        auto it = Infos().find(p);
        return it == Infos().end() ? nullptr : &it->second;
    }

    TempDir m_dir;
    bool m_bHadHome = false;
    std::string m_savedHome;
    std::string m_savedRegistry;
};
