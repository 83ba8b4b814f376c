#include <gtest/gtest.h>

#include "core/InstSymbol.h"
#include "core/ToolboxListing.h"
#include "plugin/AppSettings.h"

namespace {

// Each preference beside the flag bit it must govern, and only that bit.
struct SPreference {
    DWORD flagBit;
    BYTE CAppSettings::*pMember;
    const char* name;
};

const SPreference kPreferences[] = {
    {kSymbolFlagExperimental, &CAppSettings::m_bShowExperimental, "Show Experimental Components"},
    {kSymbolFlagDmx, &CAppSettings::m_bShowDmx, "Show DMX in Toolbox"},
    {kSymbolFlagGantrio, &CAppSettings::m_bShowGantrio, "Show Gantrio in Toolbox"},
    {kSymbolFlagIRacing, &CAppSettings::m_bShowIRacing, "Show iRacing in Toolbox"},
    {kSymbolFlagLabJack, &CAppSettings::m_bShowLabJack, "Show LabJack in Toolbox"},
    {kSymbolFlagMeasurementComputing, &CAppSettings::m_bShowMeasurementComputing,
     "Show Measurement Computing in Toolbox"},
    {kSymbolFlagNetvox, &CAppSettings::m_bShowNetvox, "Show Netvox in Toolbox"},
    {kSymbolFlagOwl, &CAppSettings::m_bShowOwl, "Show OWL in Toolbox"},
    {kSymbolFlagPhidgets, &CAppSettings::m_bShowPhidgets, "Show Phidgets in Toolbox"},
    {kSymbolFlagWii, &CAppSettings::m_bShowWii, "Show Wii in Toolbox"},
    {kSymbolFlagXBox, &CAppSettings::m_bShowXBox, "Show XBox in Toolbox"},
    {kSymbolFlagXimea, &CAppSettings::m_bShowXimea, "Show Ximea in Toolbox"},
};

TEST(ToolboxListing, EachPreferenceGovernsItsOwnBit)
{
    for (const SPreference& on : kPreferences) {
        SCOPED_TRACE(on.name);
        CAppSettings settings;
        settings.*on.pMember = 1;
        for (const SPreference& asked : kPreferences)
            EXPECT_EQ(IsToolboxFlagShown(settings, asked.flagBit), &asked == &on) << asked.name;
        // Bits without a preference.
        for (DWORD bit : {DWORD{0}, DWORD{kSymbolFlagToolbox}, DWORD{kSymbolFlagSuperseded},
                          DWORD{kSymbolFlagSdkModule}, DWORD{kSymbolFlagDmx | kSymbolFlagWii}})
            EXPECT_FALSE(IsToolboxFlagShown(settings, bit)) << bit;
    }
}

TEST(ToolboxListing, RuleAgainstThePreferences)
{
    struct SCase {
        DWORD flags;
        DWORD shown;   // the preference bits switched on
        bool listed;
    };
    const SCase cases[] = {
        {kSymbolFlagToolbox, 0, true},
        {kSymbolFlagToolbox | kSymbolFlagBit1, 0, true},
        {kSymbolFlagSdkModule, 0, true},
        {kSymbolFlagBit1 | kSymbolFlagBit2, 0, false},
        {kSymbolFlagSuperseded, 0xFFF0, false},
        // Experimental alone lists only while shown; with bit 0 it is listed anyway.
        {kSymbolFlagBit1 | kSymbolFlagExperimental, 0, false},
        {kSymbolFlagBit1 | kSymbolFlagExperimental, kSymbolFlagExperimental, true},
        {kSymbolFlagToolbox | kSymbolFlagExperimental, 0, true},
        // A vendor bit needs its own preference, whatever else is on.
        {kSymbolFlagToolbox | kSymbolFlagPhidgets, 0, false},
        {kSymbolFlagToolbox | kSymbolFlagPhidgets, kSymbolFlagPhidgets, true},
        {kSymbolFlagToolbox | kSymbolFlagPhidgets, kSymbolFlagWii | kSymbolFlagExperimental, false},
        {kSymbolFlagSdkModule | kSymbolFlagXimea, kSymbolFlagXimea, true},
        // Every vendor bit that is set must be shown.
        {kSymbolFlagToolbox | kSymbolFlagDmx | kSymbolFlagGantrio, kSymbolFlagDmx, false},
        {kSymbolFlagToolbox | kSymbolFlagDmx | kSymbolFlagGantrio, kSymbolFlagDmx | kSymbolFlagGantrio, true},
        // A vendor preference does not list a type that is not listed otherwise.
        {kSymbolFlagPhidgets, kSymbolFlagPhidgets, false},
        {kSymbolFlagExperimental | kSymbolFlagOwl, kSymbolFlagOwl, false},
        {kSymbolFlagExperimental | kSymbolFlagOwl, kSymbolFlagOwl | kSymbolFlagExperimental, true},
    };
    for (const SCase& c : cases) {
        CAppSettings settings;
        for (const SPreference& preference : kPreferences)
            settings.*preference.pMember = (c.shown & preference.flagBit) ? 1 : 0;
        EXPECT_EQ(IsListedInToolbox(c.flags, settings), c.listed) << std::hex << c.flags << " shown " << c.shown;
    }
}

TEST(ToolboxListing, ProcessWidePreferencesAndDescriptors)
{
    ResetAppSettingsForTest();
    CInstSymbol phidgets(564);
    phidgets.AddFlags(kSymbolFlagBit1 | kSymbolFlagToolbox | kSymbolFlagPhidgets);
    CInstSymbol plain(62);
    plain.AddFlags(kSymbolFlagToolbox);

    EXPECT_FALSE(IsSymbolListedInToolbox(&phidgets));
    EXPECT_TRUE(IsSymbolListedInToolbox(&plain));
    EXPECT_FALSE(IsSymbolListedInToolbox(nullptr));

    GetAppSettings().m_bShowPhidgets = 1;
    EXPECT_TRUE(IsSymbolListedInToolbox(&phidgets));
    EXPECT_TRUE(IsListedInToolbox(phidgets.GetFlags()));
    ResetAppSettingsForTest();
    EXPECT_FALSE(IsListedInToolbox(phidgets.GetFlags()));
}

} // namespace
