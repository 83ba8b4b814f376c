#pragma once
// Facts of the machine and of the running program: system folders, the plug-in's folder, the
// installed and embedded font names, the local time and fresh GUIDs. Main thread.

#include <vector>

#include "core/Inst.h"
#include "core/Listeners.h"
#include "platform/win32/Time.h"

class CInstSymbolTable;
class ITextMeasurer;

// Outputs: 0 documents folder, 1 application-data folder, 2 the shell folder of the id at input 0
// (-1: the application folder). All three fire after the load.
class CInstSystemFolders : public CInst {
public:
    CInstSystemFolders(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    void Init() override;
    void L2R_TriggerId(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
};

// Output 0: the plug-in's own folder in the runtimes; in the editor the text at input 0 when linked.
class CInstPluginFolder : public CInst {
public:
    CInstPluginFolder(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    void Init() override;
    void L2R_TriggerId(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
};

// Outputs 0 and 1: the folder and the file name of the engine's schematic, fired after the load
// and again at engine event 0.
class CInstSchematicFolder : public CInst, public ISynthListener {
public:
    CInstSchematicFolder(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    void Init() override;
    void OnSynthEvent(int nKind) override;
    CString R2L_GetString(DWORD id, int index) override;
};

// Output 0: the family names of the embedded fonts, then of the installed ones, built when first
// asked after a trigger or an embedded-font change.
class CInstSystemFonts : public CInst, public ISynthListener {
public:
    CInstSystemFonts(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    void L2R_TriggerId(DWORD id, int index) override;
    void OnSynthEvent(int nKind) override;
    std::vector<CString>* R2L_GetStringArray(DWORD id, int index) override;

private:
    std::vector<CString> m_names;
};

// Outputs 0 to 7: day of the week (0 Sunday), day, month, year, hour, minute, second and
// millisecond of the local time read at the last trigger (or kept in the file).
class CInstSystemTime : public CInst {
public:
    CInstSystemTime(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    void L2R_TriggerId(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    // Eight int16 in output order.
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;

    const SYSTEMTIME& GetTime() const { return m_time; }

private:
    SYSTEMTIME m_time;
};

// Output 0: a GUID in registry form, new at every trigger; empty when none could be made.
class CInstGenerateGuid : public CInst {
public:
    CInstGenerateGuid(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    void L2R_TriggerId(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;

private:
    void Generate();

    CString m_text;
};

// Input 0 shows or hides the mouse cursor; the process-wide shown flag keeps the system's display
// counter balanced, so two hides in a row hide once.
class CInstShowCursor : public CInst {
public:
    CInstShowCursor(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    void L2R_TriggerId(DWORD id, int index) override;

    // Main thread.
    static bool IsCursorShown();

private:
    // Where the cursor was hidden, when input 1 asked for it to come back there.
    POINT m_savedPosition{0, 0};
    BYTE m_bPositionSaved = 0;
};

// A trigger asks the application around the engine to end; in the plug-in, which has none, nothing.
class CInstQuitExe : public CInst {
public:
    CInstQuitExe(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    void L2R_TriggerId(DWORD id, int index) override;
};

// The descriptor of 1066 when it lies in firstId to lastId. Main thread, while the table is built.
void BuildSystemInfoSymbols(CInstSymbolTable& table, ITextMeasurer* pMeasure, int firstId, int lastId);
