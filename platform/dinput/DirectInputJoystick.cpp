#include "platform/dinput/DirectInputJoystick.h"

#include "dynlibs/sdl/SdlLib.h"
#include "platform/dynlib/DynLib.h"
#include "platform/win32/Guid.h"

namespace {

const SSdlLibTable* SdlLib() { return OpenDynLibTable<SSdlLibTable>(kSdlLibFile, kSdlLibEntry, nullptr); }

} // namespace

const SSdlLibTable* GetSdlLib() { return SdlLib(); }

CDirectInputJoystick::CDirectInputJoystick() = default;

CDirectInputJoystick::~CDirectInputJoystick() { Close(); }

bool CDirectInputJoystick::Open(const GUID* pInstance)
{
    Close();
    const SSdlLibTable* pLib = SdlLib();
    m_pDevice = pLib ? pLib->pfnOpenJoystick(pInstance) : nullptr;
    return m_pDevice != nullptr;
}

void CDirectInputJoystick::Close()
{
    if (m_pDevice)
        SdlLib()->pfnCloseJoystick(m_pDevice);
    m_pDevice = nullptr;
}

bool CDirectInputJoystick::IsOpen() const { return m_pDevice && SdlLib()->pfnHasJoystickDevice(m_pDevice); }

const DIJOYSTATE* CDirectInputJoystick::Poll()
{
    if (!m_pDevice || !SdlLib()->pfnPollJoystick(m_pDevice, &m_state))
        return nullptr;
    return &m_state;
}

bool EnumerateDirectInputJoysticks(std::vector<CString>& names, std::vector<CString>& guids)
{
    names.clear();
    guids.clear();
    const SSdlLibTable* pLib = SdlLib();
    if (!pLib)
        return false;
    struct SLists {
        std::vector<CString>& names;
        std::vector<CString>& guids;
    } lists{names, guids};
    return pLib->pfnEnumerateJoysticks(&lists, [](void* pClient, const char* pszName, const GUID& instance) {
        auto* pLists = static_cast<SLists*>(pClient);
        pLists->names.emplace_back(pszName);
        pLists->guids.push_back(GuidToString(instance));
    });
}
