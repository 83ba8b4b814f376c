#pragma once
// Small components that serve their module or the engine rather than values. Main thread.

#include <vector>

#include "core/Inst.h"

// The help text of the module it sits in (input 0, "\n" written as a backslash and an n).
class CInstMHelp : public CInst {
public:
    CInstMHelp(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetText();
    // Linking the text fires nothing.
    bool IsInputLinked(int) override { return false; }
    CString GetName() override;
    CString GetDescription() override;
};

// Installs the module's help-text reader over CInstMHelp. Done at start-up; call again after
// something replaced it.
void InstallSmallCoreHooks();

// Reports how many of the schematic's teaching goals exist and how many are completed. The engine
// holds one; the latest constructed or attached wins.
class CInstGoalProgress : public CInst {
public:
    CInstGoalProgress(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstGoalProgress() override;
    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    // The engine calls it whenever goals change.
    void Update();
    void L2R_TriggerId(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    CString GetName() override;
    CString GetDescription() override;

    int GetGoalCount() const { return m_goalCount; }
    int GetCompletedCount() const { return m_completedCount; }

private:
    void FireOutputs();

    int m_goalCount = 0;
    int m_completedCount = 0;
};

// Names font files the schematic uses; the engine adds them to its private collection. Output 0
// tells whether every file could be added at the last refresh.
class CInstFontEmbed : public CInst {
public:
    CInstFontEmbed(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstFontEmbed() override;
    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    // A copy of input 0's paths; empty when it yields none.
    std::vector<CString> GetFontFiles();
    // The engine's refresh reports here.
    void SetFontsLoaded(bool loaded);
    bool AreFontsLoaded() const { return m_fontsLoaded != 0; }
    void L2R_TriggerId(DWORD id, int index) override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    CString GetName() override;
    CString GetDescription() override;

private:
    void FireLoaded();

    BYTE m_fontsLoaded = 0;
};
