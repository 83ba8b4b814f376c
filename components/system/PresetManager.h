#pragma once
// CInstPresetManager (type 190): the schematic's program list. Drives the preset components linked
// to its output 0, builds the flat host-parameter table the plug-in publishes, selects programs, and
// writes and reads the plug-in state.

#include <vector>

#include "components/system/PresetStorage.h"

class CInstPresetManager : public CInstPresetStorage {
public:
    CInstPresetManager(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstPresetManager() override;

    // ---- for the plug-in: flat index i ------------------------------------------------------------
    // Called once after loading, before the host reads the parameters. Main thread.
    void BuildParameterTable();
    // The automatable count once the table is built, else counted from the components.
    int GetParameterCount();
    float GetParameterValue(int i);
    CString GetParameterTitle(int i);
    CString GetParameterUnits(int i);
    int GetParameterKind(int i);
    // Host processing thread, before the block, under the global engine mutex that the host's
    // state calls on other threads take.
    void SetParameterValue(int i, float value);

    CString GetProgramName(int i);
    CString GetCurrentProgramName();
    void SetProgramName(int i, const CString& name);
    int GetProgramCount() const { return m_programCount; }
    int GetCurrentProgram() const { return m_currentProgram; }
    int GetStoredVersion() const { return m_storedVersion; }
    // Brackets itself with the engine's bulk change. Any thread that may take the engine mutex.
    void SelectProgram(int n, bool bNotify, bool bRedraw);
    // Count and current program from inputs 0 and 1 (Init and the engine's preset notice; the
    // engine reaches it through its component seam, which the constructor installs).
    void ApplyProgramInputs(bool bNoForce);

    // The plug-in state (version header + "QnCa" or "QnCc" chunk). The bytes stay in the manager's
    // buffer until the next write. No lock is taken.
    int WriteState(const BYTE*& pBytes, bool bCurrentOnly);
    // Read in place under the global engine mutex; then the program is selected again. The host's
    // thread (or the main thread).
    bool ReadState(const BYTE* pBytes, int length, bool bCurrentOnly);

    // ---- CInst ---------------------------------------------------------------------------------------
    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    void Init() override;
    bool IsInputLinked(int index) override;
    void OnOutputLinkChanged(int outputIndex) override;
    int R2L_GetInt(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    void R2L_PresetFloatAutomation(int flatIndex, float value, int index) override;
    void R2L_PresetFloatAutomationRecording(int flatIndex, bool recording, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

private:
    bool HasLinks(int input) const;
    int ReadInt(int input);
    bool ReadBool(int input);
    CString ReadString(int input);
    void Fire(int output);
    void Fire(int output, DWORD id);
    // The plug-in's version in the plug-in run modes, else 0; never negative.
    int GetRunningVersion() const;
    // A program-name change: outputs 2 and 3.
    void FireNames();
    void OnProgramCountInput();
    void OnLockInput();
    void OnStoreInput(DWORD id);
    void OnClearCurrentInput();

    std::vector<CString> m_programNames{"Program 1"};
    std::vector<CInstPresetBase*> m_parameterTable;
    int m_automatableCount = -1;
    int m_programCount = 1;
    int m_currentProgram = -1;
    bool m_bLocked = false;
    std::vector<BYTE> m_stateBuffer;
    int m_storedVersion = 0;
    DWORD m_lastStoreTriggerId = 0;
};
