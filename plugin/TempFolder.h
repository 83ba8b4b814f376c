#pragma once
// The process's private temporary folder: extracted bundle files (SDK modules, libraries,
// "cert.pem") and the Ruby interpreter's working folder. Mode 0700, named by a fresh GUID, never
// an existing folder; removed without following links.

#include "platform/mfc/CString.h"

class CTempFolder {
public:
    CTempFolder() = default;
    // Removes the folder if it is still there.
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    // Makes the folder unless it exists already; false when none can be made. Main thread.
    bool Create();
    // Deletes the folder and everything in it; links are removed, never followed. Main thread.
    void Remove();
    bool IsCreated() const { return !m_path.IsEmpty(); }
    // Without a trailing separator; "" before Create.
    const CString& GetPath() const { return m_path; }

private:
    CString m_path;
};

// The one folder of this process: created at start-up of a runtime, removed at its end.
CTempFolder& GetProcessTempFolder();
