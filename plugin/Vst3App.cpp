#include "plugin/Vst3App.h"

#include <stdexcept>

#include "asm/AssemblerSeams.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/InstErrors.h"
#include "core/PropertyInsts.h"
#include "core/SymbolTable.h"
#include "platform/mfc/File.h"
#include "platform/win32/MessageSink.h"
#include "plugin/BundleReader.h"
#include "plugin/RunMode.h"
#include "plugin/SdkModules.h"
#include "plugin/TempFolder.h"
#include "plugin/Vst3Factory.h"
#include "plugin/VstPlugin.h"
#include "plugin/ZipContainer.h"
#include "ruby/RubyInterpreter.h"
#include "sequencer/SeqManager.h"

CPluginHeader ReadSchematicHeader(const std::vector<BYTE>& schematic)
{
    CMemFile file(const_cast<BYTE*>(schematic.data()), static_cast<UINT>(schematic.size()));
    CZippedArchive zip(&file, CArchive::load);
    CPluginHeader header;
    header.Read(zip.GetArchive());
    return header;
}

CVst3App::CVst3App() = default;
CVst3App::~CVst3App()
{
    if (m_pFactory)
        m_pFactory->release();
}

bool CVst3App::Init(const CString& path, int runMode)
{
    if (m_bInitialised)
        return true;
    SetRunMode(runMode);
    // The plug-in has no other start-up: the engine's module and host-side seams are set here.
    InstallModuleSeams();
    InstallPropertyLinkSeams();
    InstallAssemblerSeams();
    InstallSequencerSeams();
    InstallVstPluginSeams();
    try {
        std::vector<BYTE> schematic = LoadBundle(path, GetProcessTempFolder(), GetSdkModuleRegistry());
        if (schematic.empty())
            throw std::runtime_error("File corrupted!");
        m_header = ReadSchematicHeader(schematic);
        m_schematic = std::move(schematic);
    } catch (const std::exception& e) {
        AfxMessageBox(e.what(), MB_ICONERROR);
        Exit();
        return false;
    }
    // The interpreter starts with the schematic's first script component, not here: a plug-in
    // without scripts never pays for it. When it starts, the temporary folder, where the bundle's
    // files are, goes on the scripts' load path; the host's working folder stays the host's.
    GetRubyInterpreter()->m_workingFolder = GetProcessTempFolder().GetPath();
    m_pFactory = new CVst3Factory(m_header);
    m_bInitialised = true;
    return true;
}

void CVst3App::Exit()
{
    if (CVst3Factory* pFactory = m_pFactory) {
        m_pFactory = nullptr;
        pFactory->release();
    }
    m_schematic.clear();
    m_header = CPluginHeader();
    GetSdkModuleRegistry().Clear();
    GetProcessTempFolder().Remove();
    m_bInitialised = false;
}

CVst3Factory* CVst3App::GetFactory() { return m_bInitialised ? m_pFactory : nullptr; }

bool CVst3App::Enter(void* pLibrary, const CString& path)
{
    if (m_nEntries == 0) {
        if (!Init(path))
            return false;
        m_pLibrary = pLibrary;
    }
    ++m_nEntries;
    return true;
}

bool CVst3App::Leave()
{
    if (m_nEntries == 0)
        return false;
    if (--m_nEntries == 0) {
        Shutdown();
        m_pLibrary = nullptr;
    }
    return true;
}

void CVst3App::Shutdown()
{
    // The engines are gone, so nothing posts any more; the thread ends before its working folder goes.
    DeleteRubyInterpreter();
    Exit();
    ClearInstSymbolTable();
    ClearConnectorSymbolTable();
}

CVst3App& GetVst3App()
{
    static CVst3App app;
    return app;
}
