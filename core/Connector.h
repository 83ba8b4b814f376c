#pragma once
// The typed connection points of a component: CConnectorIn for an input, CConnectorOut for an output.
// A component owns its connectors; a connector knows its owner, its index on the owner, its type symbol,
// its label and pin, and the links that end at it.
//
// Connectors are made and changed on the main thread. Triggers, value pulls and the forwarded R2L_/L2R_
// operations run on whichever thread holds the global engine mutex (the audio thread inside a block).

#include <memory>
#include <utility>
#include <vector>

#include "core/ConnectorForwarders_p.h"
#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

class CInst;
class CInstCustom;
class CInstModuleGui;
class CInstWirelessOut;
class CLink;
class CConnectorOut;
class CGOConnectorSymbol;
class CMonoSoundProcess;
class CGuiMouseEvent;
class CGuiItemRef;
class CMouseCursorInfo;
class CSchematicControlArea;
class CMidiMessage;
class CTimedEventBase;
class CPaintTool;
class CFontSpec;
class CMemBlock;
class CRule;
class CVoiceContext;
class CPolyEndPointSet;
class CPolyVoicePool;
class CPolyCodeSet;
class CCodeSink;
class IRemoveListener;

namespace Gdiplus {
class Bitmap;
class Graphics;
class StringFormat;
struct ColorMatrix;
} // namespace Gdiplus

// Values that a stream read-out copies: a ring of 256 samples of four lanes.
constexpr int kReadoutRingLength = 256;
constexpr int kReadoutLanes = 4;

// The request a sound process keeps for the editor's stream read-out, and the ring its running code fills.
// state is -1 while re-aimed and 0 or more once filled; write is the ring position written last.
struct SStreamReadout {
    int offset = -1;
    bool bDouble = false;
    int state = -1;
    int write = 0;
    const void* pRing = nullptr;     // kReadoutRingLength x kReadoutLanes floats or doubles
    const void* pSummaryA = nullptr; // kReadoutLanes floats or doubles
    const void* pSummaryB = nullptr;
};

// What the connectors use of sound processes and voice pools; the engine installs it with them.
struct SSoundProcessAccess {
    // The process's data block and its size in bytes; null and 0 without a block.
    BYTE* (*pfnGetDataBlock)(CMonoSoundProcess* pProcess, int* pSize) = nullptr;
    // The process's one read-out request.
    SStreamReadout* (*pfnGetReadout)(CMonoSoundProcess* pProcess) = nullptr;
    // Writes the value at the offset into every voice of the pool.
    void (*pfnWriteVoiceValue)(CPolyVoicePool* pPool, int offset, float value) = nullptr;
    // A removal listener joins or leaves the process's list.
    void (*pfnAddRemoveListener)(CMonoSoundProcess* pProcess, IRemoveListener* pListener) = nullptr;
    void (*pfnRemoveRemoveListener)(CMonoSoundProcess* pProcess, IRemoveListener* pListener) = nullptr;
    // A poly code object's current id, its voice pool, and its list of value outputs to fill at voice start.
    int (*pfnGetCodeSetId)(CPolyCodeSet* pCodeSet) = nullptr;
    CPolyVoicePool* (*pfnGetCodeSetVoicePool)(CPolyCodeSet* pCodeSet) = nullptr;
    void (*pfnRegisterValueOutput)(CPolyCodeSet* pCodeSet, CConnectorOut* pOut) = nullptr;
};
// Process-wide. Main thread, at start-up; read on any thread.
SSoundProcessAccess& GetSoundProcessAccess();

// What the connectors and links read of the GUI records they pass on; the GUI layer installs it.
struct SGuiRecordAccess {
    // The event code of a mouse record (0 left button down, 2 left release or capture lost, 4 captured move).
    int (*pfnGetMouseEventCode)(CGuiMouseEvent* pEvent) = nullptr;
    bool (*pfnIsMouseEventHandled)(CGuiMouseEvent* pEvent) = nullptr;
    // The source component an area answer belongs to, compared with the engine's latest mouse source.
    CInst* (*pfnGetControlAreaOwner)(CSchematicControlArea* pArea) = nullptr;
    // A solid paint tool of the colour, made in place of pOld (null the first time); freed by pfnFreePaintTool.
    CPaintTool* (*pfnMakeSolidPaintTool)(CPaintTool* pOld, Gdiplus::ARGB argb) = nullptr;
    void (*pfnFreePaintTool)(CPaintTool* pTool) = nullptr;
};
// Process-wide. Main thread, at start-up; read on any thread.
SGuiRecordAccess& GetGuiRecordAccess();

// While on (the default), a newly linked input is triggered. The schematic window turns it off around
// some multi-item edits. Main thread.
void SetTriggerOnLink(bool on);
bool GetTriggerOnLink();

// True when the component has no engine or the engine is inside an output's fan-out to two or more links.
// Thread holding the global engine mutex.
bool IsInTriggerFanOut(CInst* pInst);

class CConnectorBase {
public:
    CConnectorBase(CInst* pOwner, int index, SHORT pinX, SHORT pinY);
    virtual ~CConnectorBase();
    CConnectorBase(const CConnectorBase&) = delete;
    CConnectorBase& operator=(const CConnectorBase&) = delete;

    // ---- virtual operations, in slot order --------------------------------------------------------
    virtual bool IsInput() const = 0;
    virtual bool IsOutput() const;
    // The own label, else (inputs and outputs) the description text of the owner's descriptor entry.
    virtual CString GetLabel() const;
    virtual void SetLabel(const CString& label);
    // Inputs and outputs: the entry's short face text when there is one, else GetLabel.
    virtual CString GetDescription() const;
    // Owner position plus pin, grid units.
    virtual Gdiplus::PointF GetPosition() const;
    virtual Gdiplus::RectF GetPinRect() const;
    virtual bool IsOwnedBy(const CInst* pInst) const;
    // The owner's place in its module's contents, as saved in link records.
    virtual WORD GetOwnerIndex() const;
    virtual CInst* GetOwner() const;
    virtual void SetIndex(int index);
    virtual int GetIndex() const;
    // Main thread. position is the owner's drawing position.
    virtual void Draw(Gdiplus::Graphics* pGraphics, float scale, const Gdiplus::PointF& position, bool shadow);
    // Records the current type as the previous one; ids above 52 leave the connector without a symbol.
    virtual void SetType(int connectorType);
    virtual int GetType() const;
    virtual int GetPreviousType() const;
    virtual bool HasType(int connectorType) const;
    virtual void SetTypeSymbol(CGOConnectorSymbol* pSymbol);
    virtual CGOConnectorSymbol* GetTypeSymbol() const;
    virtual void RemoveLink(CLink* pLink) = 0;
    virtual Gdiplus::Color GetLinkColor(float state) const;
    virtual Gdiplus::Color GetLinkContrastColor(float state) const;
    virtual ULONGLONG GetTriggerCount() const;
    // The current value as the editor shows it, pulled with a new trigger id. Thread holding the engine mutex.
    virtual CString GetValueText();
    // The latest 256 samples of the four lanes, oldest first, lane after lane; summaries optional.
    // Main thread; takes the global engine mutex.
    virtual bool ReadStreamFloat(float* pValues, float* pSummaryA, float* pSummaryB);
    virtual bool ReadStreamDouble(double* pValues, double* pSummaryA, double* pSummaryB);
    // The editor's read-outs. The type's second colour (the link's contrast colour).
    Gdiplus::Color GetSecondaryColor() const;
    // ReadStreamFloat with the lanes' minima and maxima; false ("not processed") without an owner, an
    // engine or read-out data. Main thread; takes the global engine mutex.
    bool GetScopeData(float* pValues, float* pMinima, float* pMaxima) { return ReadStreamFloat(pValues, pMinima, pMaxima); }
    bool GetScopeDataDouble(double* pValues, double* pMinima, double* pMaxima)
    {
        return ReadStreamDouble(pValues, pMinima, pMaxima);
    }
    // The value pulled with the id; null when the connector gives none. The picture is the one the
    // connector passes on, whatever the zoom asked for.
    Gdiplus::ARGB* GetColorValue(DWORD id) { return GetColor(id); }
    Gdiplus::RectF* GetAreaValue(DWORD id) { return GetArea(id); }
    Gdiplus::Bitmap* GetBitmapValue(DWORD id, float zoom, bool flag)
    {
        (void)zoom, (void)flag;
        return GetBitmap(id);
    }
    virtual bool IsInProcess(CMonoSoundProcess* pProcess) = 0;
    // Counts the pass; the connector classes then pass the trigger on. Thread holding the engine mutex.
    virtual void Trigger(DWORD id);
    // Typed getters; thread holding the engine mutex. Array and pointer answers stay owned by the answering side.
    virtual int GetInt(DWORD id) = 0;
    virtual float GetFloat(DWORD id) = 0;
    virtual bool GetBoolean(DWORD id) = 0;
    virtual Gdiplus::PointF GetPoint(DWORD id) = 0;
    virtual CString GetString(DWORD id) = 0;
    virtual std::vector<int>* GetIntArray(DWORD id) = 0;
    virtual std::vector<float>* GetFloatArray(DWORD id) = 0;
    virtual std::vector<CString>* GetStringArray(DWORD id) = 0;
    virtual std::vector<Gdiplus::PointF>* GetPointArray(DWORD id) = 0;
    virtual Gdiplus::ARGB* GetColor(DWORD id) = 0;
    virtual Gdiplus::RectF* GetArea(DWORD id) = 0;
    virtual Gdiplus::Bitmap* GetBitmap(DWORD id) = 0;
    virtual int GetOffset(DWORD id) = 0;

    // ---- links ------------------------------------------------------------------------------------
    // The owner's NewTriggerId, 0 without owner.
    DWORD NewTriggerId();
    // Appends the link. sort: keep the links' stored orders and sort by them; else renumber every link
    // to its position. Answers the link's order on this side. Main thread.
    int AddLink(CLink* pLink, bool sort);
    // Puts a detached link back at its stored order when that is inside the list, else at the end.
    void ReattachLink(CLink* pLink);
    // The link at position from moves to position to (both inside the list); every link's order on
    // this side then equals its position.
    void MoveLink(int from, int to);
    // Every link leaves its far end and the module contents, and stays in this list (undoable removal).
    void DetachLinks();
    void ReattachLinks();
    // A link was made or came back at this connector.
    virtual void OnLinkAdded() = 0;

    // The process's read-out when it shows this connector; null while the request is being aimed at it.
    // Thread holding the global engine mutex.
    SStreamReadout* FindReadout(CMonoSoundProcess* pProcess, bool bDouble);

    int GetLinkCount() const { return static_cast<int>(m_links.size()); }
    // The pin relative to the owner's position; modules move their pins when they re-order them.
    SHORT GetPinX() const { return m_pinX; }
    SHORT GetPinY() const { return m_pinY; }
    void SetPinOffset(SHORT pinX, SHORT pinY)
    {
        m_pinX = pinX;
        m_pinY = pinY;
    }
    // Null when i is outside the list.
    CLink* GetLink(int i) const;
    const std::vector<CLink*>& GetLinks() const { return m_links; }

protected:
    // The link's order on this connector's side.
    BYTE GetSideOrder(const CLink* pLink) const;
    void SetSideOrder(CLink* pLink, BYTE order) const;
    // Every link's order on this side becomes its position, modulo 256.
    void RenumberLinks();
    void DeleteAllLinks();
    // Text of descriptor entry m_index on this side: the first text (label) or the second (description).
    CString EntryText(bool description) const;
    template <class T> bool ReadStream(T* pValues, T* pSummaryA, T* pSummaryB, bool bDouble);

    CGOConnectorSymbol* m_pTypeSymbol = nullptr;
    CInst* m_pOwner;
    int m_index;
    std::vector<CLink*> m_links;
    CString m_label;
    SHORT m_pinX;
    SHORT m_pinY;
    int m_previousType = 0;
    ULONGLONG m_triggerCount = 0;
};

// Merge buffers of an input with several links.
struct SInputMerge {
    int lastInitId = -1;
    int slotOffset = 0;
    std::vector<float> floats;
    std::vector<int> ints;
    std::vector<CString> strings;
    std::vector<Gdiplus::PointF> points;
};
// Bus merge record of an input: its slot and one slot per channel name, in first-met order.
struct SInputBusMap {
    int slotOffset = 0;
    std::vector<std::pair<CString, int>> channels;
    CString lastChannel;
    int lastId = -1;
};

class CConnectorIn : public CConnectorBase {
public:
    CConnectorIn(CInst* pOwner, int index, SHORT pinX, SHORT pinY);
    ~CConnectorIn() override;

    bool IsInput() const override { return true; }
    CString GetLabel() const override;
    CString GetDescription() const override;
    // Removes the first occurrence and renumbers the rest.
    void RemoveLink(CLink* pLink) override;
    bool IsInProcess(CMonoSoundProcess* pProcess) override;
    // Counts the pass and tells the owner (L2R_TriggerId with this index).
    void Trigger(DWORD id) override;

    // Merged over the links in link order: numbers add, booleans OR, texts concatenate, arrays merge
    // element by element into this input's buffers (valid until the next merge of the same kind).
    int GetInt(DWORD id) override;
    float GetFloat(DWORD id) override;
    bool GetBoolean(DWORD id) override;
    Gdiplus::PointF GetPoint(DWORD id) override;
    CString GetString(DWORD id) override;
    std::vector<int>* GetIntArray(DWORD id) override;
    std::vector<float>* GetFloatArray(DWORD id) override;
    std::vector<CString>* GetStringArray(DWORD id) override;
    std::vector<Gdiplus::PointF>* GetPointArray(DWORD id) override;
    // These ask the first link's source component directly.
    Gdiplus::ARGB* GetColor(DWORD id) override;
    Gdiplus::RectF* GetArea(DWORD id) override;
    Gdiplus::Bitmap* GetBitmap(DWORD id) override;
    int GetOffset(DWORD id) override;
    void OnLinkAdded() override;

    std::vector<Gdiplus::Bitmap*>* GetBitmapArray(DWORD id);
    Gdiplus::ColorMatrix* GetColorMatrix(DWORD id);
    CFontSpec* GetFont(DWORD id);
    CMemBlock* GetMem(DWORD id);
    std::vector<CMemBlock*>* GetMemArray(DWORD id);
    Gdiplus::StringFormat* GetStringFormat(DWORD id);
    CPaintTool* GetPaintTool(DWORD id);
    CInstCustom* R2L_GetInstCustom(DWORD id);
    CInstModuleGui* R2L_GetModuleGui(DWORD id);
    Gdiplus::RectF* R2L_GetViewArea(DWORD id);
    // Asks every link: the answer owned by the engine's latest mouse source, else the first one given.
    CSchematicControlArea* R2L_GetWndArea(DWORD id, const Gdiplus::RectF& area, float scale);

    // The type of the output at the far end of the first link, 0 without links.
    int GetLinkedType() const;

    // ---- stream set-up (thread holding the global engine mutex, while a sound process is built) ----
    // A stream input with one link whose source has the same lane kind passes every set-up call through.
    bool IsTransparent() const;
    // offset is the running byte offset into the data block; each allocation advances it.
    void R2L_AllocateOffsets(DWORD id, int& offset);
    void R2L_Compile(DWORD id, int pass, CCodeSink& sink);
    void R2L_InitData(DWORD id, CMonoSoundProcess* pProcess);
    void R2L_InitSound(DWORD id, CPolyCodeSet* pCodeSet);
    // Bus forms: two or more links merge per channel; one link passes through; none does nothing.
    void R2L_BusAllocateOffsets(const CString& channel, DWORD id, int& offset);
    void R2L_BusCompile(const CString& channel, DWORD id, int pass, CCodeSink& sink);
    int R2L_BusGetOffset(const CString& channel, DWORD id);
    void R2L_BusInitData(const CString& channel, DWORD id, CMonoSoundProcess* pProcess);
    void R2L_BusInitSound(const CString& channel, DWORD id, CPolyCodeSet* pCodeSet);
    float R2L_BusGetFloat(const CString& channel, DWORD id);
    int R2L_BusGetInt(const CString& channel, DWORD id);
    Gdiplus::PointF R2L_BusGetPoint(const CString& channel, DWORD id);
    CString R2L_BusGetString(const CString& channel, DWORD id);
    std::vector<float>* R2L_BusGetFloatArray(const CString& channel, DWORD id);
    std::vector<int>* R2L_BusGetIntArray(const CString& channel, DWORD id);
    std::vector<Gdiplus::PointF>* R2L_BusGetPointArray(const CString& channel, DWORD id);
    std::vector<CString>* R2L_BusGetStringArray(const CString& channel, DWORD id);
    Gdiplus::RectF* R2L_BusGetArea(const CString& channel, DWORD id);
    Gdiplus::ARGB* R2L_BusGetColor(const CString& channel, DWORD id);
    Gdiplus::ColorMatrix* R2L_BusGetColorMatrix(const CString& channel, DWORD id);
    CPaintTool* R2L_BusGetPaintTool(const CString& channel, DWORD id);
    // Null until the input first needs a merge slot or bus slots.
    const SInputMerge* GetMergeRecord() const { return m_pMerge.get(); }
    const SInputBusMap* GetBusMap() const { return m_pBusMap.get(); }

    // ---- L2R_ notices arriving here: the owner's operation with this input's index ------------------
    QN_CONNECTOR_L2R_PASSES(QN_DECLARE_CONNECTOR_PASS)
    void L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent);
    // The own type unless it is Template or none; then the owner's answer.
    int L2R_GetInputType(DWORD id);
    CRule* L2R_GetRule(DWORD id);
    int L2R_BusGetInputType(const CString& channel, DWORD id);
    bool L2R_StreamIsActive(DWORD id);
    CMouseCursorInfo* L2R_GetMousePositionInfo(DWORD id, const Gdiplus::PointF& point);
    // Sound types only: the owner, then R2L_GetPolyStreamEndPoints over every link of this input.
    void L2R_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints);
    void L2R_BusGetPolyStreamEndPoints(const CString& channel, DWORD id, CPolyEndPointSet& endPoints);
    void T_Event(CTimedEventBase* pEvent);

    // ---- R2L_ requests leaving here: passed to every link in order ---------------------------------
    QN_CONNECTOR_R2L_PASSES(QN_DECLARE_CONNECTOR_PASS)
    void R2L_CaptureMouse(DWORD id);
    void R2L_ReleaseMouse(DWORD id);
    void R2L_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints);

private:
    // The first link's output end, or null.
    CConnectorOut* FirstSource() const;
    SInputMerge& Merge();
    // The init passes: straight to the one source when transparent, else once per id to every source.
    template <class Pass> void PassInitToSources(DWORD id, Pass pass);
    SInputBusMap& BusMap();

    std::unique_ptr<SInputBusMap> m_pBusMap;
    std::unique_ptr<SInputMerge> m_pMerge;
    int m_lastAllocId = -1;
    int m_lastCompileIds[4] = {-1, -1, -1, -1};
    int m_lastOffsetId = -1;
    int m_offset = 0;
};

// A mono sound process tells its listeners when it goes away.
class IRemoveListener {
public:
    virtual ~IRemoveListener() = default;
    virtual void OnRemove(CMonoSoundProcess* pProcess) = 0;
};

// Stream constant of a value output that feeds a stream.
struct SStreamConstant {
    int lastId = -1;
    int monoOffset = 0;
    int polyOffset = 0;
    float value = 0;
    CMonoSoundProcess* pProcess = nullptr;
    CPolyVoicePool* pVoicePool = nullptr;
};

class CConnectorOut : public CConnectorBase, public IRemoveListener {
public:
    CConnectorOut(CInst* pOwner, int index, SHORT pinX, SHORT pinY);
    ~CConnectorOut() override;

    bool IsInput() const override { return false; }
    CString GetLabel() const override;
    CString GetDescription() const override;
    // Removes the link, renumbers the rest and drops the stream constant.
    void RemoveLink(CLink* pLink) override;
    bool IsInProcess(CMonoSoundProcess* pProcess) override;
    // Passes the trigger over every link in order, raising the engine's fan-out counter meanwhile
    // when there are two or more links.
    void Trigger(DWORD id) override;

    // Ask the owner for output m_index, converting from this output's own type.
    int GetInt(DWORD id) override;
    float GetFloat(DWORD id) override;
    bool GetBoolean(DWORD id) override;
    Gdiplus::PointF GetPoint(DWORD id) override;
    CString GetString(DWORD id) override;
    // Converted arrays live in this output (valid until the next call of the same kind).
    std::vector<int>* GetIntArray(DWORD id) override;
    std::vector<float>* GetFloatArray(DWORD id) override;
    std::vector<CString>* GetStringArray(DWORD id) override;
    std::vector<Gdiplus::PointF>* GetPointArray(DWORD id) override;
    Gdiplus::ARGB* GetColor(DWORD id) override;
    Gdiplus::RectF* GetArea(DWORD id) override;
    Gdiplus::Bitmap* GetBitmap(DWORD id) override;
    int GetOffset(DWORD id) override;
    void OnLinkAdded() override;

    CFontSpec* GetFont(DWORD id);
    Gdiplus::StringFormat* GetStringFormat(DWORD id);
    // A Colour output answers a solid paint tool of its colour (opaque black without one).
    CPaintTool* GetPaintTool(DWORD id);
    Gdiplus::RectF* R2L_GetViewArea(DWORD id);
    CSchematicControlArea* R2L_GetWndArea(DWORD id, const Gdiplus::RectF& area, float scale);

    // Keeps the stream constant equal to the current value (nothing without one).
    void RefreshStreamConstant(DWORD id);
    void OnRemove(CMonoSoundProcess* pProcess) override;

    // ---- stream set-up arriving from a link (thread holding the global engine mutex) ---------------
    // A value output lays out and fills its own stream constant; any other output asks its owner.
    void R2L_AllocateOffsets(DWORD id, int& offset);
    void R2L_Compile(DWORD id, int pass, CCodeSink& sink);
    void R2L_InitData(DWORD id, CMonoSoundProcess* pProcess);
    void R2L_InitSound(DWORD id, CPolyCodeSet* pCodeSet);
    void R2L_BusAllocateOffsets(const CString& channel, DWORD id, int& offset);
    void R2L_BusCompile(const CString& channel, DWORD id, int pass, CCodeSink& sink);
    int R2L_BusGetOffset(const CString& channel, DWORD id);
    void R2L_BusInitData(const CString& channel, DWORD id, CMonoSoundProcess* pProcess);
    void R2L_BusInitSound(const CString& channel, DWORD id, CPolyCodeSet* pCodeSet);
    float R2L_BusGetFloat(const CString& channel, DWORD id);
    int R2L_BusGetInt(const CString& channel, DWORD id);
    Gdiplus::PointF R2L_BusGetPoint(const CString& channel, DWORD id);
    CString R2L_BusGetString(const CString& channel, DWORD id);
    std::vector<float>* R2L_BusGetFloatArray(const CString& channel, DWORD id);
    std::vector<int>* R2L_BusGetIntArray(const CString& channel, DWORD id);
    std::vector<Gdiplus::PointF>* R2L_BusGetPointArray(const CString& channel, DWORD id);
    std::vector<CString>* R2L_BusGetStringArray(const CString& channel, DWORD id);
    // Null until the output first feeds a stream, and again after a link left it.
    const SStreamConstant* GetStreamConstant() const { return m_pStreamConstant.get(); }

    // ---- R2L_ requests arriving here: the owner's operation with this output's index ---------------
    void R2L_CaptureMouse(DWORD id, CLink* pLink);
    void R2L_ReleaseMouse(DWORD id, CLink* pLink);
    void R2L_Redraw(DWORD id);
    void R2L_RedrawArea(DWORD id, const Gdiplus::RectF& area);
    void R2L_PresetFloatAutomation(int flatIndex, float value);
    void R2L_PresetFloatAutomationRecording(int flatIndex, bool recording);
    // Only while the output has a link.
    void R2L_SetInOutType(DWORD id, int connectorType);
    void R2L_BusSetInOutType(const CString& channel, DWORD id, int connectorType);
    void R2L_BusGetNames(DWORD id, std::vector<CString>& names);
    CInstCustom* R2L_GetInstCustom(DWORD id);
    CInstModuleGui* R2L_GetModuleGui(DWORD id);
    // Sound types only: the owner, then L2R_GetPolyStreamEndPoints over every link of this output.
    void R2L_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints);
    // Bus type only: the owner, then every link.
    void R2L_BusGetPolyStreamEndPoints(const CString& channel, DWORD id, CPolyEndPointSet& endPoints);

    // ---- L2R_ notices leaving here: passed to every link in order ----------------------------------
    QN_CONNECTOR_L2R_PASSES(QN_DECLARE_CONNECTOR_PASS)
    // From the last link to the first, until the record says it was handled.
    void L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent);
    // The first answer that is neither Template nor none, else 0.
    int L2R_GetInputType(DWORD id);
    // The first link's input only.
    CRule* L2R_GetRule(DWORD id);
    int L2R_BusGetInputType(const CString& channel, DWORD id);
    // True when any link answers true.
    bool L2R_StreamIsActive(DWORD id);
    // From the last link to the first: the capturing link's answer at once, else the first non-null.
    // captured tells which of the two it was.
    CMouseCursorInfo* L2R_GetMousePositionInfo(DWORD id, const Gdiplus::PointF& point);
    CMouseCursorInfo* L2R_GetMousePositionInfo(DWORD id, const Gdiplus::PointF& point, bool& captured);
    // Sound types only, every link.
    void L2R_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints);
    // Bus type only, every link.
    void L2R_BusGetPolyStreamEndPoints(const CString& channel, DWORD id, CPolyEndPointSet& endPoints);
    // Every link; a Value output then refreshes its stream constant.
    void T_Event(CTimedEventBase* pEvent);

private:
    // Leaves the recorded process's removal listeners and deletes the stream constant.
    void DropStreamConstant();
    // A one-element conversion result kept in this output.
    template <class T> std::vector<T>* OneElement(std::unique_ptr<std::vector<T>>& pBuffer, const T& value);

    std::unique_ptr<SStreamConstant> m_pStreamConstant;
    std::unique_ptr<std::vector<float>> m_floatArray;
    std::unique_ptr<std::vector<int>> m_intArray;
    std::unique_ptr<std::vector<CString>> m_stringArray;
    std::unique_ptr<std::vector<Gdiplus::PointF>> m_pointArray;
    CPaintTool* m_pPaintTool = nullptr;
    int m_lastAllocId = -1;
    int m_lastCompileIds[4] = {-1, -1, -1, -1};
    int m_lastOffsetId = -1;
    int m_offset = 0;
};
