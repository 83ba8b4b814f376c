#pragma once
// Wireless senders and receivers: the two ends find each other by connector type and name, reach
// down the module tree from the sender's scope module, and pass notices and requests over the link
// as a drawn link would. Everything here runs on the thread that edits or loads the schematic,
// except the forwarding, which runs on the thread of the request under the caller's engine lock.

#include <map>
#include <memory>
#include <vector>

#include "core/InstCustomFwd.h"
#include "core/ItemPath.h"
#include "platform/mfc/CString.h"

class CInstWirelessIn;

// Bits of GetWirelessFlags.
constexpr int kWirelessReceiver = 0x01;
constexpr int kWirelessSender = 0x02;
constexpr int kWirelessInternal = 0x04;
constexpr int kWirelessExternal = 0x08;
constexpr int kWirelessComponent = 0x10;
constexpr int kWirelessHoldsExternal = 0x20;
constexpr int kWirelessStatic = 0x40;
constexpr int kWirelessDynamic = 0x80;

// Flag sums of the concrete classes, and of a module holding an external sender.
constexpr int kWirelessFlagsStaticIntOut = 86;
constexpr int kWirelessFlagsStaticExtOut = 90;
constexpr int kWirelessFlagsDynamicIntOut = 150;
constexpr int kWirelessFlagsDynamicExtOut = 154;
constexpr int kWirelessFlagsStaticIn = 81;
constexpr int kWirelessFlagsDynamicIn = 145;
constexpr int kWirelessFlagsModuleWithExternal = 38;

// A View receiver that has never been ordered.
constexpr short kWirelessNewOrder = 20000;
// Added to the stored order of a receiver pasted into a running schematic.
constexpr short kWirelessPastedOrderOffset = 10000;

bool IsWirelessReceiver(CInst* pInst);
bool IsWirelessSender(CInst* pInst);
bool IsInternalWirelessSender(CInst* pInst);
bool IsExternalWirelessSender(CInst* pInst);

// A stored link: the item path from the sender's scope module to the receiver (empty: none).
using CWirelessPath = CItemPath;

// A wireless sender: one input (0).
class CInstWirelessOut : public CInst {
public:
    // With an engine the sender is listed in the engine's wireless-sender registry.
    CInstWirelessOut(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstWirelessOut() override;

    // The module below which matching receivers are sought; null when there is none.
    virtual CInstCustom* GetWirelessScope() = 0;
    virtual CString GetWirelessName() = 0;
    virtual void SetWirelessName(const CString& name) = 0;

    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    void Init() override;
    void Start() override;
    void OnInputLinkChanged(int inputIndex) override;
    void SetInputType(int index, int connectorType) override;
    bool IsInputTemplate(int index) override;
    bool IsInputStream(int index) override;
    bool IsInputStreamBoolean(int index) override;
    bool IsInputStreamDouble(int index) override;
    bool CanInputTakeType(int inputIndex) override;
    std::vector<int> GetInputTypes(int index) override;

    // Notices at the input go on to the outputs of the linked receivers.
    CMouseCursorInfo* L2R_GetMousePositionInfo(DWORD id, const Gdiplus::PointF& point, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    void L2R_BusTriggerId(DWORD id, const CString& channel, int index) override;
    void L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index) override;
    void L2R_MidiAllNotesOff(DWORD id, int index) override;
    void L2R_GetGuiItems(DWORD id, std::vector<CGuiItemRef>& items, int index) override;
    void L2R_GetPresetInsts(std::vector<CInst*>& insts, int index) override;
    void L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index) override;
    void L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float scale,
                  const Gdiplus::RectF* pClip, int flags, int index) override;
    void L2R_SetVstParameter(int parameter, float value, int index) override;
    void L2R_SetNProgs(int count, bool clear, int index) override;
    void L2R_SetCurrentProg(int program, bool fire, int index) override;
    void L2R_ClearCurrentProg(bool notify, int index) override;
    void L2R_SaveCurrentProg(int index) override;
    void L2R_SetLock(bool locked, int index) override;
    CRule* L2R_GetRule(DWORD id, int index) override;
    void L2R_ReLink(DWORD id, int index) override;
    void L2R_OffsetChange(DWORD id, CInst* pOrigin, int index) override;
    void L2R_ReLinkType(DWORD id, int index) override;
    void L2R_BusReLink(const CString& channel, DWORD id, int index) override;
    void L2R_BusOffsetChange(DWORD id, CInst* pOrigin, const CString& channel, int index) override;
    void R2L_SetInOutType(DWORD id, int connectorType, int index) override;
    void L2R_GetWirelessOuts(DWORD id, std::vector<CInstWirelessOut*>& outs, int index) override;
    void L2R_ViewAreaChanged(DWORD id, int index) override;
    void L2R_VoiceNew(DWORD id, int voiceId, int note, int velocity, float layer, CVoiceContext* pContext,
                      int index) override;
    void L2R_VoiceAttack(DWORD id, int voiceId, int note, int velocity, float layer, int index) override;
    void L2R_VoiceUpdate(DWORD id, int voiceId, int note, int velocity, float layer, int index) override;
    void L2R_VoiceRelease(DWORD id, int voiceId, int note, int velocity, float layer, int index) override;
    void T_Event(CTimedEventBase* pEvent, int index) override;
    bool L2R_StreamIsActive(DWORD id, int index) override;
    void L2R_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints, int index) override;
    void L2R_BusGetPolyStreamEndPoints(const CString& channel, DWORD id, CPolyEndPointSet& endPoints, int index) override;

    // ---- linking ----------------------------------------------------------------------------------
    // Exact, case-sensitive: the type of input 0 and the whole name.
    bool Matches(int connectorType, const CString& name);
    bool MatchesIn(CInstWirelessIn* pIn);
    bool MatchesInst(CInstWirelessOut* pOther);
    bool AddIn(CInstWirelessIn* pIn);
    // A negative position counts as 0; one at or past the end appends.
    bool InsertIn(CInstWirelessIn* pIn, short position);
    void RemoveIn(CInstWirelessIn* pIn);
    void UnlinkAll();
    // Rebuilds the list from the scope search, telling gained and lost receivers.
    void ReLink();
    void AppendLinkedIns(std::vector<CInstWirelessIn*>& list) const;
    const std::vector<CInstWirelessIn*>& GetLinkedIns() const { return m_linkedIns; }
    // Follows the paths read by LoadData; a path that fails ends it and ReLink runs instead.
    void ResolveLoadedLinks();
    bool HasPendingPaths() const { return m_pPendingPaths != nullptr; }
    void SetPendingPaths(std::vector<CWirelessPath> paths);

    bool IsFixedStreamFamily();
    bool IsFixedStreamFamilyBoolean();
    bool IsFixedStreamFamilyDouble();
    BYTE GetTypeFlags() const { return m_typeFlags; }

protected:
    int InputType() const;
    void NameFromFarEnd();

    std::vector<CInstWirelessIn*> m_linkedIns;
    std::unique_ptr<std::vector<CWirelessPath>> m_pPendingPaths;
    int m_lastWirelessWaveId = -1;
    BYTE m_typeFlags = 0;
};

// A sender named by its label.
class CInstWirelessOutStatic : public CInstWirelessOut {
public:
    using CInstWirelessOut::CInstWirelessOut;
    CString GetWirelessName() override { return GetLabel(); }
    void SetWirelessName(const CString& name) override { SetLabel(name); }
    Gdiplus::RectF GetLabelRect(const Gdiplus::PointF& position) override;
    // The wireless symbol at the right of the body, in the active colour while receivers are linked.
    void DrawCustom(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                    const Gdiplus::RectF* pClip, int flags) override;
};

// A sender named by a text of its own; its data is the name, then the sender's data.
class CInstWirelessOutDynamic : public CInstWirelessOut {
public:
    using CInstWirelessOut::CInstWirelessOut;
    CString GetWirelessName() override { return m_name; }
    void SetWirelessName(const CString& name) override { m_name = name; }
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    // Input 1 is the name: a new text moves the sender, and the receivers it left and those it
    // reaches now fire with one new trigger id. Other inputs forward as the base does.
    void L2R_TriggerId(DWORD id, int index) override;

protected:
    CString m_name;
};

// Where a receiver with several senders keeps what it merges.
struct SWirelessStreamMerge {
    int lastAllocId = -1;
    int lastInitId = -1;
    int slotOffset = 0;
    int lastCompileIds[4] = {-1, -1, -1, -1};
};

struct SWirelessBusMerge {
    int baseOffset = 0;
    std::map<CString, int> slots;
    CString lastInitName;
    int lastInitId = -1;
    int lastAllocId = -1;
};

// A wireless receiver: one output (0).
class CInstWirelessIn : public CInst {
public:
    CInstWirelessIn(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstWirelessIn() override;

    virtual CString GetWirelessName() = 0;
    virtual void SetWirelessName(const CString& name) = 0;

    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    void Start() override;
    void OnOutputLinkChanged(int outputIndex) override;
    // Static receivers draw the wireless symbol at the left of the body, in the active colour while
    // senders are linked; dynamic ones draw nothing of their own.
    void DrawCustom(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                    const Gdiplus::RectF* pClip, int flags) override;
    void SetOutputType(int index, int connectorType) override;
    bool IsOutputTemplate(int index) override;
    bool IsOutputStream(int index) override;
    bool IsOutputStreamBoolean(int index) override;
    bool IsOutputStreamDouble(int index) override;
    bool CanOutputTakeType(int outputIndex) override;
    std::vector<int> GetOutputTypes(int index) override;

    // Requests at the output go on to the inputs of the linked senders; several answers merge.
    void R2L_AllocateOffsets(DWORD id, int& offset, int index) override;
    void R2L_BusAllocateOffsets(const CString& channel, DWORD id, int& offset, int index) override;
    void R2L_Compile(DWORD id, int section, CCodeSink& sink, int index) override;
    void R2L_BusCompile(const CString& channel, DWORD id, int section, CCodeSink& sink, int index) override;
    void R2L_InitSound(DWORD id, CPolyCodeSet* pCodeSet, int index) override;
    void R2L_InitData(DWORD id, CMonoSoundProcess* pProcess, int index) override;
    void R2L_BusInitData(const CString& channel, DWORD id, CMonoSoundProcess* pProcess, int index) override;
    void R2L_BusInitSound(const CString& channel, DWORD id, CPolyCodeSet* pCodeSet, int index) override;
    int R2L_GetOffset(DWORD id, int index) override;
    int R2L_BusGetOffset(const CString& channel, DWORD id, int index) override;
    void R2L_CaptureMouse(DWORD id, CLink* pLink, int index) override;
    void R2L_ReleaseMouse(DWORD id, CLink* pLink, int index) override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    float R2L_GetFloat(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    Gdiplus::RectF* R2L_GetArea(DWORD id, int index) override;
    Gdiplus::StringFormat* R2L_GetStringFormat(DWORD id, int index) override;
    Gdiplus::PointF R2L_GetPoint(DWORD id, int index) override;
    std::vector<Gdiplus::PointF>* R2L_GetPointArray(DWORD id, int index) override;
    Gdiplus::ARGB* R2L_GetColor(DWORD id, int index) override;
    CPaintTool* R2L_GetPaintTool(DWORD id, int index) override;
    CFontSpec* R2L_GetFont(DWORD id, CConnectorOut* pAsking, int index) override;
    Gdiplus::Bitmap* R2L_GetBitmap(DWORD id, int index) override;
    CMemBlock* R2L_GetMem(DWORD id, int index) override;
    std::vector<int>* R2L_GetIntArray(DWORD id, int index) override;
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override;
    std::vector<CString>* R2L_GetStringArray(DWORD id, int index) override;
    std::vector<Gdiplus::Bitmap*>* R2L_GetBitmapArray(DWORD id, int index) override;
    std::vector<CMemBlock*>* R2L_GetMemArray(DWORD id, int index) override;
    float R2L_BusGetFloat(const CString& channel, DWORD id, int index) override;
    int R2L_BusGetInt(const CString& channel, DWORD id, int index) override;
    CString R2L_BusGetString(const CString& channel, DWORD id, int index) override;
    Gdiplus::PointF R2L_BusGetPoint(const CString& channel, DWORD id, int index) override;
    Gdiplus::RectF* R2L_BusGetArea(const CString& channel, DWORD id, int index) override;
    Gdiplus::ARGB* R2L_BusGetColor(const CString& channel, DWORD id, int index) override;
    CPaintTool* R2L_BusGetPaintTool(const CString& channel, DWORD id, int index) override;
    std::vector<int>* R2L_BusGetIntArray(const CString& channel, DWORD id, int index) override;
    std::vector<float>* R2L_BusGetFloatArray(const CString& channel, DWORD id, int index) override;
    std::vector<CString>* R2L_BusGetStringArray(const CString& channel, DWORD id, int index) override;
    std::vector<Gdiplus::PointF>* R2L_BusGetPointArray(const CString& channel, DWORD id, int index) override;
    CInstCustom* R2L_GetInstCustom(DWORD id, int index) override;
    void R2L_Redraw(DWORD id, int index) override;
    void R2L_RedrawArea(DWORD id, const Gdiplus::RectF& area, int index) override;
    void R2L_PresetFloatAutomation(int flatIndex, float value, int index) override;
    void R2L_PresetFloatAutomationRecording(int flatIndex, bool recording, int index) override;
    void R2L_SetInOutType(DWORD id, int connectorType, int index) override;
    Gdiplus::RectF* R2L_GetViewArea(DWORD id, int index) override;
    CSchematicControlArea* R2L_GetWndArea(DWORD id, const Gdiplus::RectF& area, float scale, int index) override;
    void R2L_BusSetInOutType(const CString& channel, DWORD id, int connectorType, int index) override;
    Gdiplus::ColorMatrix* R2L_GetColorMatrix(DWORD id, int index) override;
    Gdiplus::ColorMatrix* R2L_BusGetColorMatrix(const CString& channel, DWORD id, int index) override;
    void R2L_BusGetNames(DWORD id, std::vector<CString>& names, int index) override;
    CInstModuleGui* R2L_GetModuleGui(DWORD id, int index) override;
    void R2L_BusGetPolyStreamEndPoints(const CString& channel, DWORD id, CPolyEndPointSet& endPoints, int index) override;

    // ---- linking ----------------------------------------------------------------------------------
    bool Matches(int connectorType, const CString& name);
    bool MatchesOut(CInstWirelessOut* pOut);
    // Takes any sender while the engine loads a whole schematic.
    bool AddOut(CInstWirelessOut* pOut);
    void RemoveOut(CInstWirelessOut* pOut);
    void AppendLinkedOuts(std::vector<CInstWirelessOut*>& list) const;
    const std::vector<CInstWirelessOut*>& GetLinkedOuts() const { return m_linkedOuts; }

    short GetOrder() const { return m_order; }
    void SetOrder(short order) { m_order = order; }
    BYTE GetTypeFlags() const { return m_typeFlags; }
    // The bytes of the receiver's own merged-stream slot: four lanes of the output's sample width.
    int GetStreamSlotSize();

protected:
    int OutputType() const;
    bool HasStreamOutput() const;
    void NameFromFarEnd();
    void StartTypeWave();
    SWirelessStreamMerge& StreamMerge();
    SWirelessBusMerge& BusMerge();

    std::unique_ptr<SWirelessBusMerge> m_pBusMerge;
    std::unique_ptr<SWirelessStreamMerge> m_pStreamMerge;
    std::vector<CInstWirelessOut*> m_linkedOuts;
    BYTE m_typeFlags = 0;
    short m_order = kWirelessNewOrder;

    // Merge buffers, shared by the plain and bus forms of one kind.
    std::vector<float> m_floats;
    std::vector<int> m_ints;
    std::vector<CString> m_strings;
    std::vector<Gdiplus::PointF> m_points;
};

// ---- module-side search ---------------------------------------------------------------------------

// Fills pOut's list from module pModule and the modules further down (AddIn only).
void CollectWirelessIns(CInstCustom* pModule, CInstWirelessOut* pOut);
// Re-resolves after component pInst in module pModule was added, removed, renamed or retyped;
// oldType and oldName are what it matched by before. Main thread.
void UpdateWirelessLinks(CInstCustom* pModule, CInst* pInst, int oldType, const CString& oldName);
// ReLink of every sender in the module and in all modules inside it.
void RelinkWirelessOuts(CInstCustom* pModule);
// ReLink of the senders directly in the module labelled "Properties" and of its hidden properties set.
void RelinkPropertiesOuts(CInstCustom* pModule);
// 38 when one of the module's direct components is an external sender, else 0.
int GetModuleWirelessFlags(CInstCustom* pModule);
// A stored 32-bit connector type, with the legacy numbers mapped to today's.
int ReadConnectorType(CArchive& ar);
// Points the engine's unlink, relink and resolve loops at the senders, the module's "Properties"
// relink at RelinkPropertiesOuts, and the contents statistics at the receivers' sender counts.
// Main thread, at start-up.
void InstallWirelessSeams();
