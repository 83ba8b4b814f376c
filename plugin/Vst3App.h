#pragma once
// The plug-in file's application object: it reads the bundle appended to the file, keeps the
// schematic's bytes and plug-in header, and hands out the factory that describes the one plug-in
// class and creates its instances. One per process. Main thread unless a function says otherwise.

#include <memory>
#include <vector>

#include "platform/mfc/CString.h"
#include "platform/vst3/Vst3Interfaces.h"
#include "platform/win32/Types.h"
#include "plugin/PluginHeader.h"

class CVst3Factory;

class CVst3App {
public:
    CVst3App();
    ~CVst3App();
    CVst3App(const CVst3App&) = delete;
    CVst3App& operator=(const CVst3App&) = delete;

    // The run mode (3, or 2 for the VST 2 shell), the temporary folder, the bundle of the file at path
    // and the header of its schematic; the Ruby interpreter is made with the temporary folder for its
    // load path, and its thread starts with the first script component. A broken bundle or header is
    // reported to the message sink and answers false, with everything made so far undone. A second
    // call after success answers true at once.
    bool Init(const CString& path, int runMode = 3);
    // Engines gone first: clears the SDK module registry and removes the temporary folder.
    void Exit();
    // ExitDll: the Ruby interpreter stopped and freed, Exit, then the descriptor and connector-type
    // tables are emptied; a later start-up builds them again on first use, as a host may load the
    // file again in the same process. Ruby cannot be set up twice in one process: scripts of a
    // later start-up stay off. Main thread, after every plug-in object is gone.
    void Shutdown();
    bool IsInitialised() const { return m_bInitialised; }

    // The Linux entry points: the first Enter keeps the library handle and runs Init, later ones
    // only count; Leave runs Shutdown when the count falls to 0 and answers false for a Leave without
    // an Enter. A failed first Enter counts nothing.
    bool Enter(void* pLibrary, const CString& path);
    bool Leave();
    int GetEntryCount() const { return m_nEntries; }
    void* GetLibraryHandle() const { return m_pLibrary; }

    // Null unless initialised; not counted for the caller.
    CVst3Factory* GetFactory();
    const CPluginHeader& GetHeader() const { return m_header; }
    // The schematic entry as stored (zipped or plain).
    const std::vector<BYTE>& GetSchematic() const { return m_schematic; }

private:
    bool m_bInitialised = false;
    CPluginHeader m_header;
    std::vector<BYTE> m_schematic;
    // The application's own reference; hosts may hold more.
    CVst3Factory* m_pFactory = nullptr;
    int m_nEntries = 0;
    void* m_pLibrary = nullptr;
};

CVst3App& GetVst3App();

// The header at the start of a stored schematic (zipped or plain). Raises what the reader raises
// (CInstLoadError 42 for a wrong tag, std::runtime_error("File corrupted!") for a broken zip).
CPluginHeader ReadSchematicHeader(const std::vector<BYTE>& schematic);
