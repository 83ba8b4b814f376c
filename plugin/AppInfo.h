#pragma once
// The program's archive version, its names and the small static tables beside them. Any thread.

#include "platform/mfc/CString.h"

// Records written now carry this version; the plug-in reads its whole archive with it.
constexpr int kCurrentFileVersion = 171;
int GetCurrentFileVersion();

// "Quarnel": the default message-box title and the stem of default names and of the user data folder.
CString GetProductName();

// The VST sub-category of an export type: 0 "Fx" to 25 "Instrument|Synth|Sampler"; "Fx" for any other index.
constexpr int kVstCategoryCount = 26;
CString GetVstCategoryName(int index);

// The file types of the sequencer's import and export dialogs.
enum EFileType { kFileTypeWave, kFileTypeMp3, kFileTypeMidi, kFileTypeAutomation, kFileTypeCount };

struct CFileTypeFilter {
    const char* pszDescription;   // "Wave file (*.wav)"
    const char* pszPattern;       // "*.wav"
};

constexpr const char* kAutomationFileExtension = ".qna";

// The table entry of a file type; null for a value outside EFileType.
const CFileTypeFilter* GetFileTypeFilter(int type);
// The file dialog's filter text for one type, "Wave file (*.wav)|*.wav||"; "" for an unknown type.
CString GetFileDialogFilter(int type);
