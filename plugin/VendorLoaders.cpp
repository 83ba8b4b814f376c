#include "plugin/VendorLoaders.h"

#include <utility>

#include "platform/win32/Library.h"
#include "plugin/AppMessageBox.h"

CVendorLoader::CVendorLoader(std::vector<const char*> sonames, UINT nNoticeId)
    : m_sonames(std::move(sonames)), m_nNoticeId(nNoticeId)
{
}

bool CVendorLoader::Load(bool bShow, bool bOnce)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_bLoaded) {
            bool bAll = !m_sonames.empty();
            for (const char* pszSoname : m_sonames) {
                // Kept loaded on success: the components call into it from then on.
                if (!LoadLibrary(pszSoname)) {
                    bAll = false;
                    break;
                }
            }
            m_bLoaded = bAll;
        }
        if (m_bLoaded)
            return true;
        if (!bShow || (bOnce && m_bShown))
            return false;
        m_bShown = true;
    }
    // Outside the lock: the box may wait for the user.
    AppMessageBox(m_nNoticeId, MB_OK);
    return false;
}

namespace {

// Never destroyed: a component may ask while the program exits.
template <class... T>
CVendorLoader& MakeLoader(UINT nNoticeId, T... sonames)
{
    return *new CVendorLoader({sonames...}, nNoticeId);
}

} // namespace

bool LoadFtd2xxLibrary(bool bShow, bool bOnce)
{
    static CVendorLoader& s_loader = MakeLoader(11210, "libftd2xx.so");
    return s_loader.Load(bShow, bOnce);
}

bool LoadPhidgetsLibrary(bool bShow, bool bOnce)
{
    static CVendorLoader& s_loader = MakeLoader(11215, "libphidget21.so.0");
    return s_loader.Load(bShow, bOnce);
}

bool LoadLabJackLibrary(bool bShow, bool bOnce)
{
    // The UD driver the components call has no Linux build.
    static CVendorLoader& s_loader = MakeLoader(11211);
    return s_loader.Load(bShow, bOnce);
}

bool LoadXimeaLibrary(bool bShow, bool bOnce)
{
    static CVendorLoader& s_loader = MakeLoader(11219, "libm3api.so.2");
    return s_loader.Load(bShow, bOnce);
}

bool LoadOwlLibrary(bool bShow, bool bOnce)
{
    // No Linux build of the monitor's libraries.
    static CVendorLoader& s_loader = MakeLoader(11214);
    return s_loader.Load(bShow, bOnce);
}

bool LoadXInputLibrary(bool bShow, bool bOnce)
{
    // The pads' calls are answered through SDL's game-controller layer.
    static CVendorLoader& s_loader = MakeLoader(11218, "libSDL2-2.0.so.0");
    return s_loader.Load(bShow, bOnce);
}
