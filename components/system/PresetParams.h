#pragma once
// The single-value preset components: Float (189), Bool (462), Bypass (463) and String (536). Each
// keeps one stored value per program and a live value that drives output 0; Float and Bool also own
// an automation track of the sequencer.
//
// Program operations, value inputs and records run on the thread that holds the engine (user
// interface, or the host's thread for program changes); SetHostValue on the host's processing thread.

#include <vector>

#include "components/system/PresetBase.h"
#include "sequencer/SeqIO.h"

constexpr WORD kTypeIdPresetFloat = 189;
constexpr WORD kTypeIdPresetBool = 462;
constexpr WORD kTypeIdPresetBypass = 463;
constexpr WORD kTypeIdPresetString = 536;

// Stored values of type T (float, bool or CString), the live value and the program operations that
// the three value kinds share.
template <class T>
class CInstPresetValues : public CInstPresetBase {
public:
    CInstPresetValues(WORD typeId, CInstCustom* pParent, const float* pPosition);

    int GetProgramCount() override;
    void SaveValues(CArchive& ar, bool bCurrentOnly, bool bWithLive) override;
    void LoadValues(CArchive& ar, bool bCurrentOnly, int chunkVersion) override;
    void WriteText(CString& text, bool bCurrentOnly) override;
    using CInstPresetBase::ReadText;
    void ReadText(CPresetTextReader& text, bool bCurrentOnly) override;
    void StoreInputValue(bool bCurrentOnly) override;

    void L2R_SetNProgs(int count, bool clear, int index) override;
    void L2R_SetCurrentProg(int program, bool force, int index) override;
    void L2R_ClearCurrentProg(bool notify, int index) override;
    void L2R_SaveCurrentProg(int index) override;

    const T& GetLiveValue() const { return m_live; }
    const std::vector<T>& GetStoredValues() const { return m_values; }

protected:
    // The default-value input, pulled with a new trigger id.
    virtual T ReadDefault() = 0;
    // The live value while the current index is valid, else T().
    T GetValidLive();
    // Value of program p as a chunk stores it.
    T ChunkValue(int program, bool bWithLive);
    // int32 count and the values; never leaves fewer than one value.
    void SaveStored(CArchive& ar);
    void LoadStored(CArchive& ar);

    T m_live{};
    std::vector<T> m_values;
};

// Float and Bool: the value input with its busy guard, the edit gesture, host automation and the
// sequencer track. Inputs: 0 Preset, 1 value, 2 name, 3 extra text, 4 units, 5 automatable,
// 6 in presets, 7 default, 8 edit gesture, 9 order; outputs: 0 value, 1 before, 2 after change.
template <class T>
class CInstPresetTracked : public CInstPresetValues<T>, public ISeqIO {
public:
    CInstPresetTracked(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstPresetTracked() override;

    CString GetParameterName() override;
    bool IsInPresets() override;
    bool IsAutomatable() override;
    // Host processing thread, under the global engine mutex.
    void SetHostValue(int flatIndex, float value) override;
    float GetHostValue(int flatIndex) override;
    CString GetExtraText() override;
    CString GetHostUnits(int flatIndex) override;

    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    void L2R_TriggerId(DWORD id, int index) override;

    bool CanNameTrack() override { return false; }
    CString GetTrackName() override;
    void SetTrackName(const CString& name) override;
    float GetMeterLevel() override;
    bool SetAutomationValue(float value) override;

    bool GetEditGesture() const { return m_bEditGesture; }

protected:
    T ReadDefault() override;
    // The track at the end of the record.
    void SaveTail(CArchive& ar);
    void LoadTail(CArchive& ar, short version);

    bool m_bEditGesture = false;
};

class CInstPresetFloat : public CInstPresetTracked<float> {
public:
    CInstPresetFloat(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    void Init() override;
    float R2L_GetFloat(DWORD id, int index) override;

    int GetPresetKind() override { return kPresetKindFloat; }
    CString GetTypeName() override { return "Float"; }

    bool HasInitMark() const { return m_bInitMark; }

private:
    // Records older than version 101 carry no edit gesture; Init takes it from the input.
    bool m_bInitMark = false;
};

class CInstPresetBool : public CInstPresetTracked<bool> {
public:
    CInstPresetBool(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    bool R2L_GetBoolean(DWORD id, int index) override;

    int GetPresetKind() override { return kPresetKindBool; }
    CString GetTypeName() override { return "Bool"; }
};

// The plug-in's bypass parameter: in the plug-in run mode it always takes part in programs and
// automation.
class CInstPresetBypass : public CInstPresetBool {
public:
    CInstPresetBypass(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    int GetPresetKind() override { return kPresetKindBypass; }
    CString GetTypeName() override { return "Bypass"; }
    bool IsInPresets() override;
    bool IsAutomatable() override;
};

// Inputs: 0 Preset, 1 value, 2 name, 3 default, 4 order, 5 in presets; outputs: 0 value, 1 before,
// 2 after change. Not automatable, no track.
class CInstPresetString : public CInstPresetValues<CString> {
public:
    CInstPresetString(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    void L2R_TriggerId(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;

    int GetPresetKind() override { return kPresetKindString; }
    CString GetTypeName() override { return "String"; }
    CString GetParameterName() override;
    bool IsInPresets() override;

protected:
    CString ReadDefault() override;
};
