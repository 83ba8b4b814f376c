#include "core/ToolboxListing.h"

#include "core/InstSymbol.h"
#include "plugin/AppSettings.h"

namespace {

struct SToolboxPreference {
    DWORD flagBit;
    BYTE CAppSettings::*pMember;
};

constexpr SToolboxPreference kToolboxPreferences[] = {
    {kSymbolFlagExperimental, &CAppSettings::m_bShowExperimental},
    {kSymbolFlagDmx, &CAppSettings::m_bShowDmx},
    {kSymbolFlagGantrio, &CAppSettings::m_bShowGantrio},
    {kSymbolFlagIRacing, &CAppSettings::m_bShowIRacing},
    {kSymbolFlagLabJack, &CAppSettings::m_bShowLabJack},
    {kSymbolFlagMeasurementComputing, &CAppSettings::m_bShowMeasurementComputing},
    {kSymbolFlagNetvox, &CAppSettings::m_bShowNetvox},
    {kSymbolFlagOwl, &CAppSettings::m_bShowOwl},
    {kSymbolFlagPhidgets, &CAppSettings::m_bShowPhidgets},
    {kSymbolFlagWii, &CAppSettings::m_bShowWii},
    {kSymbolFlagXBox, &CAppSettings::m_bShowXBox},
    {kSymbolFlagXimea, &CAppSettings::m_bShowXimea},
};

} // namespace

bool IsToolboxFlagShown(const CAppSettings& settings, DWORD flagBit)
{
    for (const SToolboxPreference& preference : kToolboxPreferences)
        if (preference.flagBit == flagBit)
            return settings.*preference.pMember != 0;
    return false;
}

bool IsListedInToolbox(DWORD flags, const CAppSettings& settings)
{
    return IsListedInToolbox(flags, [&settings](DWORD flagBit) { return IsToolboxFlagShown(settings, flagBit); });
}

bool IsListedInToolbox(DWORD flags)
{
    return IsListedInToolbox(flags, GetAppSettings());
}

bool IsSymbolListedInToolbox(const CInstSymbol* pSymbol)
{
    return pSymbol && IsListedInToolbox(pSymbol->GetFlags());
}
