#pragma once
// CInstPresetBase, the base of the preset parameter components: one value per program and a live
// value that drives the outputs. The preset manager reaches them over Preset connections (its
// output 0 to their input 0); they report value changes and edit gestures back upstream.
//
// Program operations run on the thread that asks for them (user interface for schematic triggers,
// the host's thread for program selection and state). SetHostValue runs on the host's processing
// thread before the block, under the global engine mutex, with ExternalChangeActive set.

#include <cfloat>
#include <stdexcept>
#include <vector>

#include "core/Inst.h"

class CArchive;
class CPresetTextReader;

// Kind codes stored in preset chunks.
enum EPresetKind { kPresetKindFloat = 0, kPresetKindFloatArray = 1, kPresetKindString = 2, kPresetKindBool = 3, kPresetKindBypass = 4 };

// Raised by a component read (chunk or text table) that has no valid current program; the readers
// turn it into their failure result.
class CPresetValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CInstPresetBase : public CInst {
public:
    CInstPresetBase(WORD typeId, CInstCustom* pParent, const float* pPosition);

    // ---- operations added after those of CInst, in slot order ------------------------------------
    virtual int GetPresetKind();           // 0
    virtual CString GetTypeName();         // "Base"
    virtual int GetProgramCount();         // 1
    virtual int GetParameterCount();       // 1: flat indices owned
    virtual CString GetParameterName();    // ""
    virtual bool IsInPresets();            // true
    virtual void SaveValues(CArchive& ar, bool bCurrentOnly, bool bWithLive);
    virtual void LoadValues(CArchive& ar, bool bCurrentOnly, int chunkVersion);
    virtual void WriteText(CString& text, bool bCurrentOnly);
    virtual void ReadText(CPresetTextReader& text, bool bCurrentOnly);
    // Copies the default-value input into the current program, or into every program.
    virtual void StoreInputValue(bool bCurrentOnly);
    virtual bool IsAutomatable();          // false
    virtual void SetHostValue(int flatIndex, float value);
    virtual float GetHostValue(int flatIndex);   // 0.0
    virtual CString GetHostTitle(int flatIndex); // GetParameterName
    virtual CString GetExtraText();        // ""
    virtual CString GetHostUnits(int flatIndex); // ""

    // Reads a row from the front of text and removes it there.
    void ReadText(CString& text, bool bCurrentOnly);

    // ---- flat indices ------------------------------------------------------------------------------
    int ElementToFlatIndex(int element);
    int FlatIndexToElement(int flatIndex);
    int GetFirstFlatIndex() const { return m_firstFlatIndex; }
    void SetFirstFlatIndex(int index) { m_firstFlatIndex = index; }

    int GetCurrentIndex() const { return m_currentIndex; }
    float GetOrder() const { return m_order; }
    bool IsLocked() const { return m_bLocked; }

    // Appends the component when IsInPresets answers true.
    void L2R_GetPresetInsts(std::vector<CInst*>& insts, int index) override;
    void L2R_SetLock(bool locked, int index) override;

protected:
    bool IsCurrentIndexValid() { return m_currentIndex >= 0 && m_currentIndex < GetProgramCount(); }
    // The program a program change selects (a negative one means the current one), or -1 when the
    // change is ignored: not in presets, out of range, or already current without force.
    int ProgramToSelect(int program, bool force);
    // True when the input has no link, else its Boolean value (new trigger id).
    bool ReadBoolInputOrTrue(int index);
    // True without an engine or while its QuietCount is not 0: outputs said to fire "unless quiet"
    // stay silent then.
    bool IsEngineQuiet();

    // Input values pulled with the given trigger id; 0, false or "" when the input is missing.
    bool HasInputLinks(int index);
    float ReadFloatInput(int index, DWORD id);
    int ReadIntInput(int index, DWORD id);
    bool ReadBoolInput(int index, DWORD id);
    CString ReadStringInput(int index, DWORD id);
    void FireOutput(int index, DWORD id);
    // Upstream over input 0 to the manager; lost without a link.
    void SendAutomation(int flatIndex, float value);
    void SendAutomationRecording(int flatIndex, bool recording);
    // The order changed: every manager of the engine re-applies its program inputs.
    void NotifyOrderChanged(float order);

    int m_currentIndex = 0;
    bool m_bBusy = false;
    bool m_bLocked = false;
    float m_order = FLT_MAX;
    int m_firstFlatIndex = -1;
};
