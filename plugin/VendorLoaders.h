#pragma once
// Hardware vendors' libraries, loaded on first use. Only fixed Linux sonames are tried, through the
// default search path (never a path from input or the current folder); a vendor without a Linux
// build has no soname and its loader always answers false. A library that loaded stays loaded.

#include <mutex>
#include <vector>

#include "platform/win32/Types.h"

// One vendor: the libraries it needs (all of them), and the notice shown when they are missing.
class CVendorLoader {
public:
    CVendorLoader(std::vector<const char*> sonames, UINT nNoticeId);

    // True when every library loads. Otherwise false, and with bShow the notice (a string resource)
    // appears in an OK box, but with bOnce only when this loader has not shown it before. Any thread.
    bool Load(bool bShow, bool bOnce);

    UINT GetNoticeId() const { return m_nNoticeId; }

private:
    std::mutex m_mutex;
    std::vector<const char*> m_sonames;
    UINT m_nNoticeId;
    bool m_bLoaded = false;
    bool m_bShown = false;
};

// The six vendors, each with its own once-flag for the process. Any thread.
bool LoadFtd2xxLibrary(bool bShow, bool bOnce);     // DMX interfaces
bool LoadPhidgetsLibrary(bool bShow, bool bOnce);
bool LoadLabJackLibrary(bool bShow, bool bOnce);
bool LoadXimeaLibrary(bool bShow, bool bOnce);
bool LoadOwlLibrary(bool bShow, bool bOnce);        // energy monitor
bool LoadXInputLibrary(bool bShow, bool bOnce);     // game controllers
