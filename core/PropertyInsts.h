#pragma once
// Property components and their property link: a component edited through a small panel module of
// its own. The link owns the panel module, swaps its module inputs and outputs for the property
// variants that read the owner's values and report edits back, and keeps the layout of the panel's
// module GUIs and the order of its "Properties" receivers across a rebuild of the module.
// Main thread; the owner and panel getters run on the thread that holds the global engine mutex.

#include <vector>

#include "core/Inst.h"

class CInstWirelessIn;

// The saved layout of one module GUI of a panel module.
struct CPanelGuiState {
    float originX = 0.0f;
    float originY = 0.0f;
    int moduleWidth = 0;
    int moduleHeight = 0;
    float panelWidth = 0.0f;
    float panelHeight = 0.0f;
    // Edge bits 1, 2, 4, 8.
    bool edgeLeft = false;
    bool edgeTop = false;
    bool edgeRight = false;
    bool edgeBottom = false;
    bool hasOffsets = false;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float offsetWidth = 0.0f;
    float offsetHeight = 0.0f;
};

class CPropertyLink {
public:
    explicit CPropertyLink(CInst* pOwner) : m_owner(pOwner) {}
    // Deletes the panel module.
    ~CPropertyLink();
    CPropertyLink(const CPropertyLink&) = delete;
    CPropertyLink& operator=(const CPropertyLink&) = delete;

    CInstCustom* GetModule() const { return m_module; }
    CInst* GetOwner() const { return m_owner; }
    const std::vector<CPanelGuiState>& GetGuiStates() const { return m_guiStates; }
    const std::vector<short>& GetWirelessOrders() const { return m_wirelessOrders; }
    // A kept panel module is not released by its owner; item paths set it and nothing clears it.
    bool IsKeep() const { return m_keep != 0; }
    void SetKeep(bool keep) { m_keep = keep ? 1 : 0; }

    // Takes the module (and converts its inputs and outputs), or with null captures the layout and
    // forgets the module, which the caller then deletes.
    void SetModule(CInstCustom* pModule);
    // The panel module's inner input of that index hears the trigger.
    void Trigger(DWORD id, int index);

    // The owner's values for the panel's module inputs; index = module input index - 1.
    Gdiplus::Bitmap* GetOwnerBitmap(DWORD id, WORD index);
    bool GetOwnerBoolean(DWORD id, WORD index);
    Gdiplus::ARGB* GetOwnerColor(DWORD id, WORD index);
    float GetOwnerFloat(DWORD id, WORD index);
    CFontSpec* GetOwnerFont(DWORD id, WORD index);
    int GetOwnerInt(DWORD id, WORD index);
    CPaintTool* GetOwnerPaintTool(DWORD id, WORD index);
    CString GetOwnerString(DWORD id, WORD index);
    Gdiplus::StringFormat* GetOwnerStringFormat(DWORD id, WORD index);
    CString GetOwnerLabel() const;

    // The panel's edited values at module output index.
    Gdiplus::Bitmap* GetBitmap(DWORD id, int index);
    bool GetBoolean(DWORD id, int index);
    Gdiplus::ARGB* GetColor(DWORD id, int index);
    float GetFloat(DWORD id, int index);
    CFontSpec* GetFont(DWORD id, int index);
    int GetInt(DWORD id, int index);
    CPaintTool* GetPaintTool(DWORD id, int index);
    CString GetString(DWORD id, int index);
    Gdiplus::StringFormat* GetStringFormat(DWORD id, int index);

    void NotifyOwnerValueChanged(DWORD id, int outputIndex);

    // Throws the archive's exceptions; counts beyond the archive's remaining bytes are refused.
    void Load(CArchive& ar, short version);
    void Save(CArchive& ar);

    void ConvertModuleInOuts();
    void CollectPanelGuis(std::vector<CGuiItemRef>& items);
    void CollectPanelWirelessIns(std::vector<CInstWirelessIn*>& ins);
    void CaptureLayout();
    void ApplyLayout();

private:
    template <class T, class FromOutput, class FromOwner>
    T OwnerValue(DWORD id, WORD index, T empty, FromOutput fromOutput, FromOwner fromOwner);

    CInstCustom* m_module = nullptr;
    CInst* m_owner;
    std::vector<CPanelGuiState> m_guiStates;
    std::vector<short> m_wirelessOrders;
    BYTE m_keep = 0;
};

class CInstProperty : public CInst {
public:
    CInstProperty(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstProperty() override;

    bool IsPropertyMode() const { return m_propertyMode != 0; }

    virtual void CreatePropertyLink();

    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    bool IsProperty() override { return m_propertyMode != 0; }
    bool IsPropertyComponent() override { return true; }
    CPropertyLink* GetPropertyLink() override { return m_propertyLink; }
    void OnPropertyEdit() override;
    void FirePropertyTriggers() override;
    void ReleasePropertyModule() override;

    // Re-links the "Properties" View senders nearest above, so the panel module shows in them.
    void RelinkPropertyPanels();

protected:
    BYTE m_propertyMode = 0;
    CPropertyLink* m_propertyLink = nullptr;
};

// The property part of a record, shared by components that keep a property link without being a
// CInstProperty: the mode byte, the link byte and, with a link, its values. Loading a link enters the
// owner in its module's attach list. Throws the archive's exceptions.
void LoadPropertyPart(CArchive& ar, short version, CInst& owner, BYTE& mode, CPropertyLink*& pLink);
void SavePropertyPart(CArchive& ar, BYTE mode, CPropertyLink* pLink);
// Gives a link without a panel module one filled from the built-in module resource (a module
// component of the owner's engine, without parent). Nothing without a link.
void CreatePanelModuleFromResource(CInst& owner, CPropertyLink* pLink, WORD resourceId);
// Deletes the link's panel module unless the link keeps it; events its components posted fire first.
void ReleasePanelModule(CInst& owner, CPropertyLink* pLink);
// Re-links the "Properties" View senders nearest above the owner, so the panel module shows in them.
void RelinkPropertyPanelsOf(CInst& owner, CPropertyLink* pLink);

// The owner getters of the property variants, the label handler and the panel-module query of the
// contents. Main thread, at start-up.
void InstallPropertyLinkSeams();
