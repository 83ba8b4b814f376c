#pragma once
// Components that show a modal system dialog when triggered at input 0: the colour chooser (171),
// the file dialog (103) and the folder chooser (1193). Settings are read from the other inputs at the
// trigger; the chosen value is applied as an undoable change through the schematic window, then
// output 1 fires, and a cancel (or a dialog that cannot open) fires output 2. User-interface thread.

#include "components/gui/StateSnapshots.h"
#include "core/Connector.h"
#include "core/Inst.h"

// The user's filter ("Wave|wav|Text|.txt", "*.mp3") in the dialog's form: description|pattern| pairs.
CString NormalizeFileFilter(const CString& filter);
// The first pattern "*.ext" (not "*.*") of a normalised filter gives "ext"; "" when none does.
CString DefaultExtensionFromFilter(const CString& filter);

class CInstColorDialog : public CInst {
public:
    CInstColorDialog(WORD typeId, CInstCustom* pParent, const float* pPosition);
    COLORREF GetChosenColour() const { return m_chosen; }

    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    bool IsInputLinked(int) override { return false; }
    void L2R_TriggerId(DWORD id, int index) override;
    Gdiplus::ARGB* R2L_GetColor(DWORD id, int index) override;
    void SetData(CStateData* pData) override;
    CStateData* GetData() override;

private:
    COLORREF m_chosen = 0;
    Gdiplus::ARGB m_answer = 0xFF000000;
};

// The file and folder dialogs: a path that changes only through SetData (the undo step).
template <class TSnapshot>
class TInstPathDialog : public CInst {
public:
    using CInst::CInst;
    const CString& GetPath() const { return m_path; }

    bool IsInputLinked(int) override { return false; }
    CString R2L_GetString(DWORD, int) override { return m_path; }
    void SetData(CStateData* pData) override
    {
        auto* p = dynamic_cast<TSnapshot*>(pData);
        if (!p)
            return;
        m_path = p->m_value;
        if (CConnectorOut* pOut = GetOutput(0))
            pOut->Trigger(NewTriggerId());
    }
    CStateData* GetData() override { return new TSnapshot(m_path); }

protected:
    // A confirmed path goes to the undo step, then output 1 fires; a cancel fires output 2.
    void Finish(bool bOk, const CString& path)
    {
        if (bOk)
            RecordDataChange(new TSnapshot(path));
        if (CConnectorOut* pOut = GetOutput(bOk ? 1 : 2))
            pOut->Trigger(NewTriggerId());
    }

    CString m_path;
};

class CInstFileDialog : public TInstPathDialog<CFileDialogStateData> {
public:
    CInstFileDialog(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    void L2R_TriggerId(DWORD id, int index) override;
};

class CInstFolderDialog : public TInstPathDialog<CFolderDialogStateData> {
public:
    CInstFolderDialog(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    void L2R_TriggerId(DWORD id, int index) override;
};
