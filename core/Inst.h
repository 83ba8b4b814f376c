#pragma once
// CInst, the base of every schematic component: engine, parent module, grid position, label,
// type descriptor, connectors, the base record, and the virtual operations every component shares.
//
// Components are created, loaded, drawn and removed on the main thread. The R2L_ and L2R_ operations
// run on whichever thread holds the global engine mutex (the audio thread inside a block).

#include <vector>

#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

class CArchive;
class CSynth;
class CInstCustom;
class CInstSymbol;
class CConnectorIn;
class CConnectorOut;
class CLink;
class CMonoSoundProcess;
class CPolyCodeSet;
class CCodeSink;
class CStateData;
class CGuiMouseEvent;
class CGuiItemRef;
class CMouseCursorInfo;
class CSchematicControlArea;
class CMidiMessage;
class CTimedEventBase;
class CPropertyLink;
class CPaintTool;
class CFontSpec;
class CMemBlock;
class CRule;
class CInstModuleGui;
class CInstWirelessOut;
class CVoiceContext;
class CPolyEndPointSet;
class CLoadProgress;

namespace Gdiplus {
class Bitmap;
class GraphicsPath;
class StringFormat;
struct ColorMatrix;
} // namespace Gdiplus

// The input index of MIDI events that OnMidiIn queued for later delivery.
constexpr int kTimedMidiIndex = 99;

class CInst {
public:
    // pPosition: x then y in grid units (null: the origin). The engine is pSynth, else the parent's.
    CInst(WORD typeId, CInstCustom* pParent, const float* pPosition, CSynth* pSynth = nullptr);
    virtual ~CInst();
    CInst(const CInst&) = delete;
    CInst& operator=(const CInst&) = delete;

    // ---- shared state -----------------------------------------------------------------------------
    CSynth* GetSynth() const { return m_pSynth; }
    CInstCustom* GetParent() const { return m_pParentInstCustom; }
    void SetParent(CInstCustom* pParent) { m_pParentInstCustom = pParent; }
    CInstSymbol* GetSymbol() const { return m_pSymbol; }
    // The id the component was built as; without a descriptor this is what its record carries.
    WORD GetAskedTypeId() const { return m_typeId; }
    // The descriptor's id, or the built-as id without a descriptor.
    WORD GetTypeId() const;
    const CString& GetLabel() const { return m_label; }
    short GetContentsIndex() const { return m_contentsIndex; }
    void SetContentsIndex(short index) { m_contentsIndex = index; }
    int GetLastWaveId() const { return m_lastWaveId; }
    bool IsMarkedRemoved() const { return m_removed != 0; }
    CMonoSoundProcess* GetMonoSoundProcess() const { return m_pMonoSoundProcess; }
    void SetMonoSoundProcess(CMonoSoundProcess* pProcess) { m_pMonoSoundProcess = pProcess; }

    int GetInputCount() const { return static_cast<int>(m_inputs.size()); }
    int GetOutputCount() const { return static_cast<int>(m_outputs.size()); }
    // Null when n is outside the connectors.
    CConnectorIn* GetInput(int n) const;
    CConnectorOut* GetOutput(int n) const;
    std::vector<CConnectorIn*>& GetInputs() { return m_inputs; }
    std::vector<CConnectorOut*>& GetOutputs() { return m_outputs; }

    // ---- non-virtual operations -------------------------------------------------------------------
    // The engine's counter plus one, or without an engine the process-wide counter's value before it
    // steps. Thread holding the global engine mutex (neither counter is atomic).
    DWORD NewTriggerId();
    // The engine's own recursive mutex, unlimited wait; nothing without an engine. Any thread.
    void LockEngine();
    void UnlockEngine();
    bool IsEngineClosing() const;
    // True when pModule is the parent or any ancestor.
    bool IsInsideModule(const CInstCustom* pModule) const;

    void MarkRemoved();
    void Restore();
    void DetachIfPresent(CInst* pArg);
    void AttachIfPresent(CInst* pArg);

    void AddToSoundList();
    void AddToAttachList();
    void RemoveFromAttachList();

    // View reach (core/ModuleGuiReach.cpp): the module GUIs that output 0 reaches, the union of
    // their panel areas (zero when none), and whether pGui is among them. User-interface thread.
    void CollectGuiItems(std::vector<CGuiItemRef>& items);
    Gdiplus::RectF GetGuiItemsBounds();
    bool ReachesModuleGui(const CInstModuleGui* pGui);
    // The first answer of the position query sent down output 0 with a new trigger id.
    CMouseCursorInfo* QueryMousePositionInfo(const Gdiplus::PointF& point);

    // Hands the component and pData to the engine's schematic window for an undo record; the window
    // takes pData, and without a window it is deleted.
    void RecordDataChange(CStateData* pData);
    void DrawFitted(Gdiplus::Graphics* pGraphics, const Gdiplus::RectF& rect, int flags);

    // ---- virtual operations, in slot order --------------------------------------------------------
    virtual CString GetName();
    virtual CString GetDescription();
    // Both read or write nothing once the running load or save was cancelled. Archive errors pass.
    virtual void Load(CArchive& ar, short version);
    virtual void Save(CArchive& ar);
    virtual void LoadData(CArchive& ar, short version);
    virtual void SaveData(CArchive& ar);
    virtual void Detach(CInst* pArg);
    virtual void Attach(CInst* pArg);
    virtual void Init();
    virtual void Start();
    virtual bool MoveBy(const Gdiplus::PointF& delta);
    virtual bool Resize(const Gdiplus::SizeF& size);
    virtual bool IsResizable();
    virtual int GetX();
    virtual int GetY();
    virtual Gdiplus::RectF GetBodyRect(float scale);
    virtual Gdiplus::RectF GetLabelRect(const Gdiplus::PointF& position);
    virtual void SetLabel(const CString& label);
    virtual bool IsInRootModule();
    virtual bool IsRemoved(bool recursive);
    virtual bool IsSuperseded();
    virtual bool IsModule();
    virtual bool IsModule2();
    virtual bool IsProperty();
    virtual bool UsesComPort();
    virtual bool IsHardwareIO();
    virtual bool IsEditComponent();
    virtual bool ReservedFlag();
    virtual bool IsPropertyComponent();
    virtual bool HasError();
    virtual int GetDeviceQuery();
    virtual int GetWirelessFlags();
    virtual void SetOutIndex(int index);
    virtual void SetInIndex(int index);
    virtual void OnInputLinkChanged(int inputIndex);
    virtual void OnOutputLinkChanged(int outputIndex);
    // A link being loaded names a connector index this component lacks: one that can make the
    // connector does and answers true. Base: false (the link is dropped).
    virtual bool GrowConnectorForLink(bool bOutput, int index);
    // A link to this component was loaded: kept, or dropped for a missing connector at either end.
    virtual void NoteLoadedLink(bool bKept);
    virtual bool SupportsType(int connectorType);
    virtual void SetInputType(int index, int connectorType);
    virtual void SetOutputType(int index, int connectorType);
    virtual bool IsInputTemplate(int index);
    virtual bool IsOutputTemplate(int index);
    virtual bool IsInputStream(int index);
    virtual bool IsOutputStream(int index);
    virtual bool IsInputStreamBoolean(int index);
    virtual bool IsOutputStreamBoolean(int index);
    virtual bool IsInputStreamDouble(int index);
    virtual bool IsOutputStreamDouble(int index);
    virtual bool IsInputLinked(int index);
    virtual bool CanRenameInput(int inputIndex);
    virtual bool CanRenameOutput(int outputIndex);
    virtual int GetInputListEditMode();
    virtual int GetOutputListEditMode();
    virtual bool CanOutputTakeType(int outputIndex);
    virtual bool CanInputTakeType(int inputIndex);
    virtual std::vector<int> GetInputTypes(int index);
    virtual std::vector<int> GetOutputTypes(int index);
    virtual void RemoveInput(int index);
    virtual void InsertInput(int index);
    virtual void MoveInput(int index, int newIndex);
    virtual void RemoveOutput(int index);
    virtual void InsertOutput(int index);
    virtual void MoveOutput(int index, int newIndex);
    // The editor changed the connector list (number n; up: moved towards 0). Only a component whose
    // own text lists its connectors acts on them.
    virtual void OnInputRemoved(int n);
    virtual void OnInputInserted(int n);
    virtual void OnInputMoved(int n, bool up);
    virtual void OnOutputRemoved(int n);
    virtual void OnOutputInserted(int n);
    virtual void OnOutputMoved(int n, bool up);
    virtual void AddOutlineToPath(Gdiplus::GraphicsPath* pPath, const Gdiplus::PointF& position, float scale);
    virtual void DrawInArea(Gdiplus::Graphics* pGraphics, float scale, const Gdiplus::RectF* pClip, int flags);
    virtual void DrawConnectorsInArea(Gdiplus::Graphics* pGraphics, float scale, const Gdiplus::RectF* pClip,
                                      int flags);
    virtual void Draw(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                      const Gdiplus::RectF* pClip, int flags);
    virtual void DrawCustom(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                            const Gdiplus::RectF* pClip, int flags);
    virtual void DrawConnectors(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                                bool shadow, const Gdiplus::RectF* pClip, int flags);
    virtual void DrawLabel(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                           const Gdiplus::RectF* pClip, int flags);
    virtual void DrawSupersededOutline(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale);
    virtual void DrawErrorOutline(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale);
    virtual void InvalidateArea(const Gdiplus::RectF& area);
    virtual void OnMouseEvent(CGuiMouseEvent* pEvent);
    // The cursor and position answer under point (grid units, relative to the component); null for none.
    virtual CMouseCursorInfo* HitTest(const Gdiplus::PointF& point);
    virtual void SpareOperationA();
    virtual void SpareOperationB();
    virtual void SpareOperationC();
    virtual bool IsPointInGui(const Gdiplus::PointF& point);
    virtual void SetData(CStateData* pData);
    // Classes with editor state answer a new record that the caller owns.
    virtual CStateData* GetData();
    virtual bool HasInputMonoProcess(CMonoSoundProcess* pProcess);
    virtual bool HasOutputMonoProcess(CMonoSoundProcess* pProcess);
    virtual CPropertyLink* GetPropertyLink();
    virtual void OnPropertyEdit();
    virtual void OnPropertyValueChanged(DWORD id, int outputIndex);
    virtual void CreatePropertyModule();
    virtual void FirePropertyTriggers();
    virtual void ReleasePropertyModule();
    virtual void GetEditRect(Gdiplus::RectF* pRect);
    virtual void RebuildRules();
    virtual void NotifyContents();
    virtual bool UsesTimedMidi(const CMidiMessage& message, int index);
    virtual void OnMidiIn(const CMidiMessage& message, int index);

    // Stream compilation (the engine drives it, under the global engine mutex).
    virtual void R2L_AllocateOffsets(DWORD id, int& offset, int index);
    virtual void R2L_BusAllocateOffsets(const CString& channel, DWORD id, int& offset, int index);
    // section 0 to 3; the sink is bounded and keeps the running size.
    virtual void R2L_Compile(DWORD id, int section, CCodeSink& sink, int index);
    virtual void R2L_BusCompile(const CString& channel, DWORD id, int section, CCodeSink& sink, int index);
    virtual void R2L_InitSound(DWORD id, CPolyCodeSet* pCodeSet, int index);
    virtual void R2L_InitData(DWORD id, CMonoSoundProcess* pProcess, int index);
    virtual void R2L_BusInitData(const CString& channel, DWORD id, CMonoSoundProcess* pProcess, int index);
    virtual void R2L_BusInitSound(const CString& channel, DWORD id, CPolyCodeSet* pCodeSet, int index);
    virtual int R2L_GetOffset(DWORD id, int index);
    virtual int R2L_BusGetOffset(const CString& channel, DWORD id, int index);
    virtual void R2L_CaptureMouse(DWORD id, CLink* pLink, int index);
    virtual void R2L_ReleaseMouse(DWORD id, CLink* pLink, int index);

    // Value requests at output index; pointers are owned by the answering component.
    virtual bool R2L_GetBoolean(DWORD id, int index);
    virtual int R2L_GetInt(DWORD id, int index);
    virtual float R2L_GetFloat(DWORD id, int index);
    virtual CString R2L_GetString(DWORD id, int index);
    virtual Gdiplus::RectF* R2L_GetArea(DWORD id, int index);
    virtual Gdiplus::StringFormat* R2L_GetStringFormat(DWORD id, int index);
    virtual Gdiplus::PointF R2L_GetPoint(DWORD id, int index);
    virtual std::vector<Gdiplus::PointF>* R2L_GetPointArray(DWORD id, int index);
    virtual Gdiplus::ARGB* R2L_GetColor(DWORD id, int index);
    virtual CPaintTool* R2L_GetPaintTool(DWORD id, int index);
    virtual CFontSpec* R2L_GetFont(DWORD id, CConnectorOut* pAsking, int index);
    virtual Gdiplus::Bitmap* R2L_GetBitmap(DWORD id, int index);
    virtual void* R2L_GetSpare(DWORD id, int index);
    virtual CMemBlock* R2L_GetMem(DWORD id, int index);
    virtual std::vector<int>* R2L_GetIntArray(DWORD id, int index);
    virtual std::vector<float>* R2L_GetFloatArray(DWORD id, int index);
    virtual std::vector<CString>* R2L_GetStringArray(DWORD id, int index);
    virtual std::vector<Gdiplus::Bitmap*>* R2L_GetBitmapArray(DWORD id, int index);
    virtual std::vector<CMemBlock*>* R2L_GetMemArray(DWORD id, int index);
    virtual float R2L_BusGetFloat(const CString& channel, DWORD id, int index);
    virtual int R2L_BusGetInt(const CString& channel, DWORD id, int index);
    virtual CString R2L_BusGetString(const CString& channel, DWORD id, int index);
    virtual Gdiplus::PointF R2L_BusGetPoint(const CString& channel, DWORD id, int index);
    virtual Gdiplus::RectF* R2L_BusGetArea(const CString& channel, DWORD id, int index);
    virtual Gdiplus::ARGB* R2L_BusGetColor(const CString& channel, DWORD id, int index);
    virtual CPaintTool* R2L_BusGetPaintTool(const CString& channel, DWORD id, int index);
    virtual std::vector<int>* R2L_BusGetIntArray(const CString& channel, DWORD id, int index);
    virtual std::vector<float>* R2L_BusGetFloatArray(const CString& channel, DWORD id, int index);
    virtual std::vector<CString>* R2L_BusGetStringArray(const CString& channel, DWORD id, int index);
    virtual std::vector<Gdiplus::PointF>* R2L_BusGetPointArray(const CString& channel, DWORD id, int index);
    virtual CMouseCursorInfo* L2R_GetMousePositionInfo(DWORD id, const Gdiplus::PointF& point, int index);
    virtual CInstCustom* R2L_GetInstCustom(DWORD id, int index);
    virtual void R2L_Redraw(DWORD id, int index);
    virtual void R2L_RedrawArea(DWORD id, const Gdiplus::RectF& area, int index);
    virtual void* R2L_Spare();
    virtual void R2L_PresetFloatAutomation(int flatIndex, float value, int index);
    virtual void R2L_PresetFloatAutomationRecording(int flatIndex, bool recording, int index);

    // Notices arriving at input index.
    virtual void L2R_TriggerId(DWORD id, int index);
    virtual void L2R_BusTriggerId(DWORD id, const CString& channel, int index);
    virtual void L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index);
    virtual void L2R_MidiAllNotesOff(DWORD id, int index);
    virtual void L2R_GetGuiItems(DWORD id, std::vector<CGuiItemRef>& items, int index);
    virtual void L2R_GetPresetInsts(std::vector<CInst*>& insts, int index);
    virtual void L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index);
    virtual void L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float scale,
                          const Gdiplus::RectF* pClip, int flags, int index);
    virtual int L2R_GetInputType(DWORD id, int index);
    virtual void L2R_SetVstParameter(int parameter, float value, int index);
    virtual void L2R_SetNProgs(int count, bool clear, int index);
    virtual void L2R_SetCurrentProg(int program, bool fire, int index);
    virtual void L2R_ClearCurrentProg(bool notify, int index);
    virtual void L2R_SaveCurrentProg(int index);
    virtual void L2R_SetLock(bool locked, int index);
    virtual CRule* L2R_GetRule(DWORD id, int index);
    virtual void L2R_ReLink(DWORD id, int index);
    virtual void L2R_OffsetChange(DWORD id, CInst* pOrigin, int index);
    virtual void L2R_ReLinkType(DWORD id, int index);
    virtual void L2R_BusReLink(const CString& channel, DWORD id, int index);
    virtual void L2R_BusOffsetChange(DWORD id, CInst* pOrigin, const CString& channel, int index);
    virtual void R2L_SetInOutType(DWORD id, int connectorType, int index);
    virtual void L2R_GetWirelessOuts(DWORD id, std::vector<CInstWirelessOut*>& outs, int index);
    virtual CSchematicControlArea* R2L_GetWndArea(DWORD id, const Gdiplus::RectF& area, float scale, int index);
    virtual Gdiplus::RectF* R2L_GetViewArea(DWORD id, int index);
    virtual void L2R_ViewAreaChanged(DWORD id, int index);
    virtual void L2R_Spare(DWORD id, int index);
    virtual void R2L_BusSetInOutType(const CString& channel, DWORD id, int connectorType, int index);
    virtual Gdiplus::ColorMatrix* R2L_GetColorMatrix(DWORD id, int index);
    virtual Gdiplus::ColorMatrix* R2L_BusGetColorMatrix(const CString& channel, DWORD id, int index);
    virtual void L2R_VoiceNew(DWORD id, int voiceId, int note, int velocity, float layer, CVoiceContext* pContext,
                              int index);
    virtual void L2R_VoiceAttack(DWORD id, int voiceId, int note, int velocity, float layer, int index);
    virtual void L2R_VoiceUpdate(DWORD id, int voiceId, int note, int velocity, float layer, int index);
    virtual void L2R_VoiceRelease(DWORD id, int voiceId, int note, int velocity, float layer, int index);
    virtual void R2L_BusGetNames(DWORD id, std::vector<CString>& names, int index);
    virtual int L2R_BusGetInputType(const CString& channel, DWORD id, int index);
    virtual CInstModuleGui* R2L_GetModuleGui(DWORD id, int index);
    // Delivered by the scheduler on the thread that pumps it.
    virtual void T_Event(CTimedEventBase* pEvent, int index);
    virtual bool L2R_StreamIsActive(DWORD id, int index);
    virtual void L2R_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints, int index);
    virtual void L2R_BusGetPolyStreamEndPoints(const CString& channel, DWORD id, CPolyEndPointSet& endPoints,
                                               int index);
    virtual void R2L_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints, int index);
    virtual void R2L_BusGetPolyStreamEndPoints(const CString& channel, DWORD id, CPolyEndPointSet& endPoints,
                                               int index);
    // False when CanRenameInput and CanRenameOutput answer false for every connector in every state:
    // the hit test under a moving mouse then asks no connector. A class overriding those overrides this.
    virtual bool RenamesConnectors();

protected:
    // True when the body rectangle at the scale overlaps the clip area on both axes.
    bool BodyOverlaps(float scale, const Gdiplus::RectF& clip);
    // The outline (AddOutlineToPath) with an inset striped pen of the two schematic style colours.
    void DrawStripedOutline(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale, int lineColour,
                            int tileColour);
    bool HasInputType(int index, int connectorType) const;
    bool HasOutputType(int index, int connectorType) const;

    CSynth* m_pSynth = nullptr;
    CInstCustom* m_pParentInstCustom = nullptr;
    int m_lastWaveId = -1;
    short m_contentsIndex = -1;
    WORD m_x = 0;
    WORD m_y = 0;
    CString m_label;
    CInstSymbol* m_pSymbol = nullptr;
    BYTE m_removed = 0;
    std::vector<CConnectorIn*> m_inputs;
    std::vector<CConnectorOut*> m_outputs;
    CMonoSoundProcess* m_pMonoSoundProcess = nullptr;
    WORD m_typeId = 0;
};

// A property component's label change fires input 0 of the module its property link points to, with a
// new trigger id; the property-link code installs the handler. Main thread.
using PropertyLabelHandler = void (*)(CInst* pInst);
void SetPropertyLabelHandler(PropertyLabelHandler handler);

// Whether the user cancelled the running load or save; the progress counter's code installs it.
// Without it nothing counts as cancelled. Main thread.
using LoadCancelQuery = bool (*)(const CLoadProgress* pProgress);
void SetLoadCancelQuery(LoadCancelQuery query);
LoadCancelQuery GetLoadCancelQuery();

// Value events whose value is a script "Midi" object give their MIDI message to OnMidiIn; the script
// layer installs the reader, which answers null for any other value. Main thread, at start-up.
using ScriptMidiReader = const CMidiMessage* (*)(CTimedEventBase* pEvent);
void SetScriptMidiReader(ScriptMidiReader reader);

// The shadow pass of Draw runs while this is on (on from start-up). Main thread.
void SetInstShadowSwitch(bool on);
bool GetInstShadowSwitch();
// Labels are drawn while this is on (on from start-up); the toolbox preview turns both off. Main thread.
void SetInstLabelSwitch(bool on);
bool GetInstLabelSwitch();

