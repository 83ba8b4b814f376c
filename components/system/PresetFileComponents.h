#pragma once
// Components that reach the preset components linked to their output 0 outside the plug-in state:
// preset files (program and bank files holding a preset chunk), the plain-text preset table in both
// directions, and the list of the components in their order. They change only stored programs and
// live values; program names and the loaded current program leave through their outputs.
//
// Triggers arrive on the thread that fires them; Load and FromPlainText hold the global engine mutex
// while they change stored programs.

#include "components/system/PresetStorage.h"

class CInstSymbolTable;
class ITextMeasurer;

// The descriptors of the five (the type catalogue does not reach their ids), for the symbol table's
// builders: the ids of the five within firstId..lastId.
void BuildPresetFileSymbols(CInstSymbolTable& table, ITextMeasurer* pMeasure, int firstId, int lastId);

// The name and the description of the five.
class CInstPresetFileBase : public CInstPresetStorage {
public:
    CString GetName() override;
    CString GetDescription() override;

protected:
    CInstPresetFileBase(WORD typeId, CInstCustom* pParent, const float* pPosition);

    // Input values pulled with the caller's trigger id (the trigger handlers pull with a new one);
    // an input that does not exist reads as empty, 0 or false.
    CString InputText(DWORD id, int index);
    int InputInt(DWORD id, int index);
    bool InputBool(DWORD id, int index);
    bool InputHasLinks(int index);
    void Fire(int outputIndex, DWORD id);
};

// 1163: reads a program file (current program only) or a bank file into the stored programs.
class CInstPresetLoad : public CInstPresetFileBase {
public:
    CInstPresetLoad(WORD typeId, CInstCustom* pParent, const float* pPosition);

    void L2R_TriggerId(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;

    // The load behind input 6; true when the file was taken.
    bool LoadPresetFile();

private:
    bool ReadPresetFile(const CString& path, const CString& pluginId, bool bCurrentOnly, int minVersion,
                        int maxVersion, std::vector<CString>& names, int& version, int& current);

    CString m_names;
    int m_loadedVersion = 0;
    int m_loadedProgram = 0;
};

// 1164: writes the stored programs into a program or bank file.
class CInstPresetSave : public CInstPresetFileBase {
public:
    CInstPresetSave(WORD typeId, CInstCustom* pParent, const float* pPosition);

    void L2R_TriggerId(DWORD id, int index) override;

    // The save behind input 5; true when the whole file was written.
    bool SavePresetFile();
};

// 1159: applies a plain-text preset table to the stored programs.
class CInstPresetFromPlainText : public CInstPresetFileBase {
public:
    CInstPresetFromPlainText(WORD typeId, CInstCustom* pParent, const float* pPosition);

    void L2R_TriggerId(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;

private:
    CString m_names;
};

// 1160: writes the plain-text preset table of the stored programs (or the live values).
class CInstPresetToPlainText : public CInstPresetFileBase {
public:
    CInstPresetToPlainText(WORD typeId, CInstCustom* pParent, const float* pPosition);

    void L2R_TriggerId(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;

private:
    CString m_table;
};

// 1161: the parameter names of the linked components in their order, one per line.
class CInstPresetShowOrder : public CInstPresetFileBase {
public:
    CInstPresetShowOrder(WORD typeId, CInstCustom* pParent, const float* pPosition);

    void L2R_TriggerId(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;

private:
    CString m_list;
};
