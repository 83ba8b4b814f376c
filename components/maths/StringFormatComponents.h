#pragma once
// Text layout formats as words: CInstStringFormat builds a format from three texts (or from its
// property panel) and CInstStringFormatAttributes takes one apart into the same words, so its texts
// fed back build the same format. Runs on the thread that delivers the trigger or the request; the
// format is replaced without a lock, so a consumer keeps no format across triggers.

#include <memory>

#include "core/PropertyInsts.h"
#include "platform/gdiplus/StringFormat.h"

// The three numbers of a format read from words; a leading non-zero number wins over words.
int StringFormatFlagsFromText(const CString& text);
int StringAlignmentFromText(const CString& text);
int LineAlignmentFromText(const CString& text);
// The words for the numbers: the flag names joined with ", " (the decimal value when another bit is
// set), "left"/"center"/"right" and "top"/"center"/"bottom".
CString StringFormatFlagsText(int flags);
CString StringAlignmentText(int alignment);
CString LineAlignmentText(int alignment);

// 216. Inputs 0 to 2 the flags, alignment and line alignment texts; output 0 the format.
class CInstStringFormat : public CInstProperty {
public:
    CInstStringFormat(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstStringFormat() override;

    CString GetName() override;
    CString GetDescription() override;
    // Files up to 158 hold nothing: the format is built from the inputs at Init.
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    void Init() override;
    void OnPropertyValueChanged(DWORD id, int outputIndex) override;
    // The panel of the three choices, which then read the current format.
    void CreatePropertyModule() override;
    Gdiplus::StringFormat* R2L_GetStringFormat(DWORD id, int index) override;
    // For the panel: the items of the alignment, line-alignment and flag-set choices joined with ","
    // at 1 to 3, the item of each that matches the format at 4 to 6.
    CString R2L_GetString(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    // The panel's inputs 0 and 1, then its choices.
    void FirePropertyTriggers() override;

private:
    void Build(DWORD id);
    void TriggerPanelChoices();
    void Replace(int flags, int alignment, int lineAlignment);

    BYTE m_bRebuildAtInit = 0;
    std::unique_ptr<Gdiplus::StringFormat> m_pFormat;
};

// 383. Input 0 a format; outputs 0 to 2 its flags, alignment and line alignment as words.
class CInstStringFormatAttributes : public CInst {
public:
    CInstStringFormatAttributes(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    CString R2L_GetString(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

private:
    void Describe(DWORD id);

    CString m_alignment;
    CString m_lineAlignment;
    CString m_flags;
};
