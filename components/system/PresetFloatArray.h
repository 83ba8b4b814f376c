#pragma once
// CInstPresetFloatArray (409): a preset component whose value is an array of floats, one array per
// program and a live array. Every element is a host parameter of its own, so the component owns as
// many flat indices as its length (the length of program 0's array).
//
// Inputs: 0 Preset, 1 length, 2 selected index, 3 selected element's value, 4 name, 5 extra text,
// 6 units, 7 automatable, 8 in presets, 9 default, 10 whole array, 11 reset to the default,
// 12 edit gesture, 13 order. Outputs: 0 live array, 1 selected element, 2 selected index,
// 3 before change, 4 after change.
//
// Threads as for the other preset kinds: SetHostValue on the host's processing thread, the rest on
// the thread that holds the engine.

#include <vector>

#include "components/system/PresetBase.h"

constexpr WORD kTypeIdPresetFloatArray = 409;

class CInstPresetFloatArray : public CInstPresetBase {
public:
    CInstPresetFloatArray(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    void Init() override;

    int GetPresetKind() override { return kPresetKindFloatArray; }
    CString GetTypeName() override { return "Float Array"; }
    int GetProgramCount() override;
    int GetParameterCount() override;
    CString GetParameterName() override;
    bool IsInPresets() override;
    bool IsAutomatable() override;
    void SaveValues(CArchive& ar, bool bCurrentOnly, bool bWithLive) override;
    void LoadValues(CArchive& ar, bool bCurrentOnly, int chunkVersion) override;
    void WriteText(CString& text, bool bCurrentOnly) override;
    using CInstPresetBase::ReadText;
    void ReadText(CPresetTextReader& text, bool bCurrentOnly) override;
    void StoreInputValue(bool bCurrentOnly) override;
    // Host processing thread, under the global engine mutex.
    void SetHostValue(int flatIndex, float value) override;
    float GetHostValue(int flatIndex) override;
    CString GetHostTitle(int flatIndex) override;
    CString GetExtraText() override;
    CString GetHostUnits(int flatIndex) override;

    void L2R_TriggerId(DWORD id, int index) override;
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override;
    float R2L_GetFloat(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;

    void L2R_SetNProgs(int count, bool clear, int index) override;
    void L2R_SetCurrentProg(int program, bool force, int index) override;
    void L2R_ClearCurrentProg(bool notify, int index) override;
    void L2R_SaveCurrentProg(int index) override;

    int GetLength() const { return m_programs.empty() ? 0 : static_cast<int>(m_programs[0].size()); }
    int GetSelectedIndex() const { return m_selected; }
    bool GetEditGesture() const { return m_bEditGesture; }
    const std::vector<float>& GetLiveArray() const { return m_live; }
    const std::vector<std::vector<float>>& GetProgramArrays() const { return m_programs; }

private:
    float ReadDefault();
    // Current index valid and a length above 0.
    bool IsWritable();
    std::vector<float>& CurrentArray() { return m_programs[static_cast<size_t>(m_currentIndex)]; }
    int ClampSelection(int index) const;
    // Outputs 0 and 1 with id, unless the engine is quiet.
    void FireValueOutputs(DWORD id);
    // Sends every live element upstream when automatable and not busy.
    void SendAllAutomation();
    // The array part of a chunk: int32 n, then n floats into arr (default where n is short).
    void LoadArrayValues(CArchive& ar, std::vector<float>& arr, float def);

    std::vector<float> m_live;
    std::vector<std::vector<float>> m_programs;
    bool m_bEditGesture = false;
    int m_selected = 0;
};
