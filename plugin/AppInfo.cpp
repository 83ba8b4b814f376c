#include "plugin/AppInfo.h"
#include "platform/win32/MessageSink.h"

namespace {

const char* const kVstCategoryNames[kVstCategoryCount] = {
    "Fx",
    "Fx|Analyzer",
    "Fx|Delay",
    "Fx|Distortion",
    "Fx|Dynamics",
    "Fx|EQ",
    "Fx|Filter",
    "Fx|Generator",
    "Fx|Instrument",
    "Fx|Instrument|External",
    "Fx|Mastering",
    "Fx|Modulation",
    "Fx|Network",
    "Fx|Pitch Shift",
    "Fx|Restoration",
    "Fx|Reverb",
    "Fx|Spatial",
    "Fx|Surround",
    "Fx|Tools",
    "Instrument",
    "Instrument|Drum",
    "Instrument|External",
    "Instrument|Piano",
    "Instrument|Sampler",
    "Instrument|Synth",
    "Instrument|Synth|Sampler",
};

const CFileTypeFilter kFileTypeFilters[kFileTypeCount] = {
    {"Wave file (*.wav)", "*.wav"},
    {"MP3 file (*.mp3)", "*.mp3"},
    {"Midi file (*.mid)", "*.mid"},
    {"Quarnel Automation (*.qna)", "*.qna"},
};

// Every program of ours titles its message boxes with the product's name.
const bool g_appTitleSet = (SetAppMessageBoxTitle(GetProductName()), true);

} // namespace

int GetCurrentFileVersion() { return kCurrentFileVersion; }

CString GetProductName() { return CString("Quarnel"); }

CString GetVstCategoryName(int index)
{
    if (index < 0 || index >= kVstCategoryCount)
        index = 0;
    return CString(kVstCategoryNames[index]);
}

const CFileTypeFilter* GetFileTypeFilter(int type)
{
    return type >= 0 && type < kFileTypeCount ? &kFileTypeFilters[type] : nullptr;
}

CString GetFileDialogFilter(int type)
{
    const CFileTypeFilter* pFilter = GetFileTypeFilter(type);
    if (!pFilter)
        return CString();
    return CString(std::string(pFilter->pszDescription) + "|" + pFilter->pszPattern + "||");
}
