#pragma once
// CInstAllIn and CInstAllOut, the components inside a module that serve its outer input and output
// connectors, and their property variants. Requests from inside cross the boundary outwards through
// them; the module's own forwarders (core/ModuleForwarding.cpp) carry calls inwards.
//
// They are created, loaded, typed and detached on the main thread; the forwarders run on whichever
// thread holds the global engine mutex.

#include "core/Inst.h"
#include "core/ModuleForwarders_p.h"

// The current untyped module input and output.
constexpr WORD kAllInTypeId = 138;
constexpr WORD kAllOutTypeId = 139;

// Type flags of module inputs and outputs (and of the wireless components).
constexpr BYTE kIoFlagFixed = 0x01;
constexpr BYTE kIoFlagStream = 0x02;
constexpr BYTE kIoFlagStreamBoolean = 0x04;
constexpr BYTE kIoFlagStreamDouble = 0x08;
constexpr BYTE kIoFlagStreamMask = kIoFlagStream | kIoFlagStreamBoolean | kIoFlagStreamDouble;

// The pin label that stands for "a line break with nothing after it".
constexpr const char* kEmptyPinLabel = "<0>";

// The connector type an old typed id fixes, or -1 for an id that fixes none (138, 139, others).
int GetLegacyInputType(WORD typeId);
int GetLegacyOutputType(WORD typeId);
// The whole flag byte that setting a type writes: 0 Template, 3/5/9 the stream kinds, else 1.
BYTE TypeFlagsForType(int connectorType);
// The stream bit a type adopted from a link adds (0 when it is no stream family type).
BYTE StreamFlagForType(int connectorType);
// The editor's label text: label, backslash-n and the pin label as the pin label says.
CString JoinPinLabel(const CString& label, const CString& pinLabel);

// What the property variants ask of their property link; the property-link code installs it.
// Without it the getters answer empty. Main thread, at start-up or around a test.
struct SPropertyLinkAccess {
    bool (*pfnGetOwnerBoolean)(CPropertyLink* pLink, DWORD id, WORD index) = nullptr;
    int (*pfnGetOwnerInt)(CPropertyLink* pLink, DWORD id, WORD index) = nullptr;
    float (*pfnGetOwnerFloat)(CPropertyLink* pLink, DWORD id, WORD index) = nullptr;
    CString (*pfnGetOwnerString)(CPropertyLink* pLink, DWORD id, WORD index) = nullptr;
    Gdiplus::StringFormat* (*pfnGetOwnerStringFormat)(CPropertyLink* pLink, DWORD id, WORD index) = nullptr;
    Gdiplus::ARGB* (*pfnGetOwnerColor)(CPropertyLink* pLink, DWORD id, WORD index) = nullptr;
    CPaintTool* (*pfnGetOwnerPaintTool)(CPropertyLink* pLink, DWORD id, WORD index) = nullptr;
    CFontSpec* (*pfnGetOwnerFont)(CPropertyLink* pLink, DWORD id, WORD index) = nullptr;
    Gdiplus::Bitmap* (*pfnGetOwnerBitmap)(CPropertyLink* pLink, DWORD id, WORD index) = nullptr;
    CString (*pfnGetOwnerLabel)(CPropertyLink* pLink) = nullptr;
    void (*pfnNotifyOwnerValueChanged)(CPropertyLink* pLink, DWORD id, int outputIndex) = nullptr;
};
SPropertyLinkAccess& GetPropertyLinkAccess();

// ---- module input ---------------------------------------------------------------------------------

class CInstAllIn : public CInst {
public:
    // In a module the component takes the next free input: a new outer connector of its type is
    // appended to the module's inputs and the component to the module's CInstAllIn list.
    CInstAllIn(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstAllIn() override;

    int GetInIndex() const { return m_inIndex; }
    WORD GetCreatedTypeId() const { return m_createdTypeId; }
    BYTE GetTypeFlags() const { return m_typeFlags; }
    void SetTypeFlags(BYTE flags) { m_typeFlags = flags; }
    const CString& GetPinLabel() const { return m_pinLabel; }
    // The outer connector held while the component is removed; null while attached.
    CConnectorIn* GetParkedConnector() const { return m_pParked; }
    // The module's outer connector this component serves, or null.
    CConnectorIn* GetOuterConnector() const;

    // The output's type is a fixed, non-stream-flagged sound type of the plain, boolean or double set.
    bool IsFixedPolyMono();
    bool IsFixedPolyMonoBoolean();
    bool IsFixedPolyMonoDouble();
    bool IsFixedSoundType() { return IsFixedPolyMono() || IsFixedPolyMonoBoolean() || IsFixedPolyMonoDouble(); }
    virtual bool IsPropertyVariant() { return false; }

    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    void Start() override {}
    Gdiplus::RectF GetLabelRect(const Gdiplus::PointF& position) override;
    void SetLabel(const CString& text) override;
    void SetInIndex(int index) override { m_inIndex = index; }
    void OnOutputLinkChanged(int outputIndex) override;
    void SetOutputType(int index, int connectorType) override;
    bool IsOutputTemplate(int index) override;
    bool IsOutputStream(int index) override;
    bool IsOutputStreamBoolean(int index) override;
    bool IsOutputStreamDouble(int index) override;
    bool CanOutputTakeType(int outputIndex) override { (void)outputIndex; return true; }
    std::vector<int> GetOutputTypes(int index) override;

    // Forwarded to the module's input connector m_inIndex and over its links to the outside.
    QN_R2L_FORWARDERS(QN_DECLARE_PASS, QN_DECLARE_ANSWER, pPartner)
    // Not in the shared lists: this side handles them its own way.
    void R2L_InitData(DWORD id, CMonoSoundProcess* pProcess, int index) override;
    // Adapts the type to the output's stream kind, then passes it out (no once-per-id test).
    void R2L_SetInOutType(DWORD id, int connectorType, int index) override;
    // Null without a message while unassigned.
    CInstModuleGui* R2L_GetModuleGui(DWORD id, int index) override;

protected:
    // For the property variants, which take over an existing outer connector instead of making one.
    struct SKeepBoundary {};
    CInstAllIn(WORD typeId, CInstCustom* pParent, const float* pPosition, SKeepBoundary);

    // The outer connector m_inIndex; reports the unassigned index under the operation's name.
    CConnectorIn* Outer(const char* pszOperation) const;

    int m_inIndex = -1;
    WORD m_createdTypeId = kAllInTypeId;
    CString m_pinLabel;
    BYTE m_typeFlags = 0;
    CConnectorIn* m_pParked = nullptr;

private:
    void Construct(WORD typeId, bool registerInModule);
};

// ---- module output --------------------------------------------------------------------------------

class CInstAllOut : public CInst {
public:
    // In a module the component takes the next free output (see CInstAllIn).
    CInstAllOut(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstAllOut() override;

    int GetOutIndex() const { return m_outIndex; }
    WORD GetCreatedTypeId() const { return m_createdTypeId; }
    BYTE GetTypeFlags() const { return m_typeFlags; }
    void SetTypeFlags(BYTE flags) { m_typeFlags = flags; }
    const CString& GetPinLabel() const { return m_pinLabel; }
    CConnectorOut* GetParkedConnector() const { return m_pParked; }
    CConnectorOut* GetOuterConnector() const;

    bool IsFixedPolyMono();
    bool IsFixedPolyMonoBoolean();
    bool IsFixedPolyMonoDouble();
    bool IsFixedSoundType() { return IsFixedPolyMono() || IsFixedPolyMonoBoolean() || IsFixedPolyMonoDouble(); }
    virtual bool IsPropertyVariant() { return false; }

    // The module pushes a stream type inwards with updateFlags false: the flags stay as they are.
    void SetInputType(int index, int connectorType, bool updateFlags);

    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    void Init() override;
    void Start() override {}
    Gdiplus::RectF GetLabelRect(const Gdiplus::PointF& position) override;
    void SetLabel(const CString& text) override;
    void SetOutIndex(int index) override { m_outIndex = index; }
    void OnInputLinkChanged(int inputIndex) override;
    void SetInputType(int index, int connectorType) override { SetInputType(index, connectorType, true); }
    bool IsInputTemplate(int index) override;
    bool IsInputStream(int index) override;
    bool IsInputStreamBoolean(int index) override;
    bool IsInputStreamDouble(int index) override;
    bool CanInputTakeType(int inputIndex) override { (void)inputIndex; return true; }
    std::vector<int> GetInputTypes(int index) override;

    // Forwarded to the module's output connector m_outIndex and over its links to the outside.
    QN_L2R_FORWARDERS(QN_DECLARE_PASS, QN_DECLARE_ANSWER, pPartner)
    // Not in the shared lists: this side handles them its own way.
    // A fixed sound type turns the wave back inside; any other goes on outside. Once per id.
    void L2R_ReLinkType(DWORD id, int index) override;
    // Once per id; only a stream-kind input takes the type and passes it upstream inside.
    void R2L_SetInOutType(DWORD id, int connectorType, int index) override;
    // Asks the outside once per trigger id and keeps the answer.
    bool L2R_StreamIsActive(DWORD id, int index) override;

protected:
    struct SKeepBoundary {};
    CInstAllOut(WORD typeId, CInstCustom* pParent, const float* pPosition, SKeepBoundary);

    CConnectorOut* Outer(const char* pszOperation) const;

    int m_outIndex = -1;
    WORD m_createdTypeId = kAllOutTypeId;
    CString m_pinLabel;
    BYTE m_typeFlags = 0;
    CConnectorOut* m_pParked = nullptr;
    int m_lastStreamActiveId = -1;
    BYTE m_streamActive = 0;
    int m_lastSetTypeId = -1;

private:
    void Construct(WORD typeId, bool registerInModule);
};

// ---- property variants ----------------------------------------------------------------------------
// Made by a property link in place of an existing module input (output): they take over its outer
// connector and index (SetInIndex / SetOutIndex) and are never made by the factory.

class CInstAllInProp : public CInstAllIn {
public:
    CInstAllInProp(WORD typeId, CInstCustom* pParent, const float* pPosition, CPropertyLink* pLink);

    CPropertyLink* GetLink() const { return m_pLink; }
    bool IsPropertyVariant() override { return true; }

    // Property m_inIndex - 1 of the link's owner, as a 16-bit number; input 0's text is the owner's label.
    bool R2L_GetBoolean(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    float R2L_GetFloat(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    Gdiplus::StringFormat* R2L_GetStringFormat(DWORD id, int index) override;
    Gdiplus::ARGB* R2L_GetColor(DWORD id, int index) override;
    CPaintTool* R2L_GetPaintTool(DWORD id, int index) override;
    CFontSpec* R2L_GetFont(DWORD id, CConnectorOut* pAsking, int index) override;
    Gdiplus::Bitmap* R2L_GetBitmap(DWORD id, int index) override;

private:
    WORD PropertyIndex() const { return static_cast<WORD>(m_inIndex - 1); }

    CPropertyLink* m_pLink;
};

class CInstAllOutProp : public CInstAllOut {
public:
    CInstAllOutProp(WORD typeId, CInstCustom* pParent, const float* pPosition, CPropertyLink* pLink);

    CPropertyLink* GetLink() const { return m_pLink; }
    bool IsPropertyVariant() override { return true; }

    // Tells the link's owner that property m_outIndex changed.
    void L2R_TriggerId(DWORD id, int index) override;

private:
    CPropertyLink* m_pLink;
};

// ---- requests leaving an input for the producers linked to it ----------------------------------------
// Stream set-up and bus requests that cross a module boundary go through the input connector's own
// operation of the same name (merge slots, bus merges, once-per-id guards); a null input does nothing
// and answers the empty value. Thread holding the global engine mutex.
void PassAllocateOffsets(CConnectorIn* pIn, DWORD id, int& offset);
void PassBusAllocateOffsets(CConnectorIn* pIn, const CString& channel, DWORD id, int& offset);
void PassCompile(CConnectorIn* pIn, DWORD id, int section, CCodeSink& sink);
void PassBusCompile(CConnectorIn* pIn, const CString& channel, DWORD id, int section, CCodeSink& sink);
void PassInitSound(CConnectorIn* pIn, DWORD id, CPolyCodeSet* pCodeSet);
void PassInitData(CConnectorIn* pIn, DWORD id, CMonoSoundProcess* pProcess);
void PassBusInitData(CConnectorIn* pIn, const CString& channel, DWORD id, CMonoSoundProcess* pProcess);
void PassBusInitSound(CConnectorIn* pIn, const CString& channel, DWORD id, CPolyCodeSet* pCodeSet);
int PassBusGetOffset(CConnectorIn* pIn, const CString& channel, DWORD id);
float PassBusGetFloat(CConnectorIn* pIn, const CString& channel, DWORD id);
int PassBusGetInt(CConnectorIn* pIn, const CString& channel, DWORD id);
CString PassBusGetString(CConnectorIn* pIn, const CString& channel, DWORD id);
Gdiplus::PointF PassBusGetPoint(CConnectorIn* pIn, const CString& channel, DWORD id);
Gdiplus::RectF* PassBusGetArea(CConnectorIn* pIn, const CString& channel, DWORD id);
Gdiplus::ARGB* PassBusGetColor(CConnectorIn* pIn, const CString& channel, DWORD id);
CPaintTool* PassBusGetPaintTool(CConnectorIn* pIn, const CString& channel, DWORD id);
Gdiplus::ColorMatrix* PassBusGetColorMatrix(CConnectorIn* pIn, const CString& channel, DWORD id);
std::vector<int>* PassBusGetIntArray(CConnectorIn* pIn, const CString& channel, DWORD id);
std::vector<float>* PassBusGetFloatArray(CConnectorIn* pIn, const CString& channel, DWORD id);
std::vector<CString>* PassBusGetStringArray(CConnectorIn* pIn, const CString& channel, DWORD id);
std::vector<Gdiplus::PointF>* PassBusGetPointArray(CConnectorIn* pIn, const CString& channel, DWORD id);

// The type the first link's input end takes (an untyped input asks its owner), 0 without links.
int GetOutputLinkedType(CConnectorOut* pOut, DWORD id);
