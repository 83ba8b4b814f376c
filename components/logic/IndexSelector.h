#pragma once
// The index selector (408) shows the options of the text on input 0 as a list the user clicks in, and
// outputs the chosen index and text. Input 1 sorts the options, input 2 selects one by its text. It
// can stand as a property of its module, edited through the built-in panel 4004. Main thread for
// clicks and property edits; triggers and requests on the thread that delivers them.

#include "engine/TickerComponents.h"

constexpr WORD kIndexSelectorId = 408;
constexpr WORD kIndexSelectorPanelResource = 4004;

class CInstIndexSelector : public CInstOptionSelector {
public:
    CInstIndexSelector(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstIndexSelector() override;

    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    void Init() override;
    bool IsProperty() override { return m_bPropertyMode != 0; }
    bool IsPropertyComponent() override { return true; }
    void Draw(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale, const Gdiplus::RectF* pClip,
              int flags) override;
    void SetData(CStateData* pData) override;
    CPropertyLink* GetPropertyLink() override { return m_pPropertyLink; }
    void OnPropertyEdit() override;
    void OnPropertyValueChanged(DWORD id, int outputIndex) override;
    void CreatePropertyModule() override;
    void FirePropertyTriggers() override;
    void ReleasePropertyModule() override;
    int R2L_GetInt(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

    void Select(int position, bool bNotify) override;
    // A selection cannot be cleared by the user.
    void Deselect() override {}
    int GetRowCount() override;

    // Options from input 0 (sorted when input 1 says so), the selection kept inside them and moved
    // to the option input 2 names; sets the changed flag when the list or the selection changed.
    void RebuildList();
    bool IsListChanged() const { return m_bListChanged != 0; }

private:
    void FireOutputs(DWORD id);
    void TriggerPanel(DWORD id, int input);

    CString m_optionsText;
    BYTE m_bListChanged = 0;
    BYTE m_bPropertyMode = 0;
    CPropertyLink* m_pPropertyLink = nullptr;
};
