#pragma once
// A link joins one output connector to one input connector inside one module. It carries triggers,
// value pulls and forwarded waves between its ends, counts how deeply passes nest through it and marks
// itself looping when a pass reaches depth 20; a pass at depth 21 or more is dropped.
//
// Links are made, saved, loaded and edited on the main thread; passes run on whichever thread holds the
// global engine mutex (the depth counters and flags are plain fields).

#include <memory>
#include <vector>

#include "core/ConnectorForwarders_p.h"
#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

class CArchive;
class CInst;
class CInstCustom;
class CInstModuleGui;
class CInstWirelessOut;
class CConnectorIn;
class CConnectorOut;
class CGuiMouseEvent;
class CGuiItemRef;
class CMouseCursorInfo;
class CSchematicControlArea;
class CMidiMessage;
class CTimedEventBase;
class CRule;
class CVoiceContext;
class CPolyEndPointSet;

namespace Gdiplus {
class Graphics;
}

// Bend points in grid units, stored as 16-bit x, y pairs.
class CLinkPoints {
public:
    // Values, not points: the count of x and y values together never exceeds this.
    static constexpr int kMaxValues = 32766;

    // Refused once the list holds more than 32,764 values.
    void Add(const Gdiplus::PointF& point);
    // Before point n (negative n counts as 0); refused without a point n.
    void Insert(int n, const Gdiplus::PointF& point);
    void Remove(int n);
    void Set(int n, const Gdiplus::PointF& point);
    // 0 when there is no point n.
    int GetX(int n) const;
    int GetY(int n) const;
    int GetCount() const { return static_cast<int>(m_values.size()) / 2; }
    // Adds each delta, truncated toward zero, to every point.
    void Offset(const Gdiplus::PointF& delta);
    void Clear() { m_values.clear(); }

    // A list may be held to fewer points than the value limit allows; points beyond a new limit are dropped.
    void SetMaxPoints(int maxPoints);
    int GetMaxPoints() const { return m_maxPoints; }

private:
    bool HasPoint(int n) const { return 2 * n < static_cast<int>(m_values.size()) - 1; }
    bool IsFull() const;

    std::vector<SHORT> m_values;
    int m_maxPoints = kMaxValues / 2;
};

// What a link asks of its module beyond the contents lists; the module installs it.
struct SLinkModuleAccess {
    // The module shows its error state.
    void (*pfnSetErrorInside)(CInstCustom* pModule) = nullptr;
    // The module re-evaluates its error state, passing a change to its parents.
    void (*pfnUpdateErrorInside)(CInstCustom* pModule, bool propagate) = nullptr;
    // The file version the module was created with (older link records branch on it); 0 when unknown.
    int (*pfnGetCreationVersion)(CInstCustom* pModule) = nullptr;
    // The module is left out of exports.
    bool (*pfnIsExcludedFromExport)(CInstCustom* pModule) = nullptr;
};
// Process-wide. Main thread, at start-up; read on any thread.
SLinkModuleAccess& GetLinkModuleAccess();

// Depth at which a pass marks its link as looping; deeper passes are dropped.
constexpr int kLinkLoopDepth = 20;
// The saved record's point count is one byte: a link keeps at most this many entries, straight marker included.
constexpr int kLinkMaxRecordEntries = 255;
// The entry that marks a straight link in the record.
constexpr SHORT kLinkStraightMarker = -999;

class CLink {
public:
    // A null parent is reported and the link is still made.
    explicit CLink(CInstCustom* pParent);
    ~CLink();
    CLink(const CLink&) = delete;
    CLink& operator=(const CLink&) = delete;

    // ---- ends and life cycle (main thread) --------------------------------------------------------
    // Leaves the old end and is appended to the new one (null only leaves).
    void SetFrom(CConnectorOut* pFrom);
    void SetTo(CConnectorIn* pTo);
    // Joins the end with the given order byte, sorted in among the end's links by their orders.
    void SetFromOrdered(CConnectorOut* pFrom, BYTE order);
    void SetToOrdered(CConnectorIn* pTo, BYTE order);
    void Disconnect(bool notify);
    void DetachFromInput(bool notify);
    void DetachFromOutput(bool notify);
    void Reconnect(bool notify);
    void ReattachToInput(bool notify);
    void ReattachToOutput(bool notify);
    void NotifyEnds();
    // Sets the value-looping (valueKind) or trigger-looping flag; a change tells the module and the engine.
    bool SetLooping(bool looping, bool valueKind);

    // ---- record (main thread) ---------------------------------------------------------------------
    void Save(CArchive& ar);
    // Reads the record and joins the ends it names. Throws CInstLoadError when the record names no
    // component of the module. A link left without an end is for the caller to discard.
    void Load(CArchive& ar, short version);

    // ---- fields -----------------------------------------------------------------------------------
    CInstCustom* GetParent() const { return m_pParentInstCustom; }
    CConnectorOut* GetFrom() const { return m_pFrom; }
    CConnectorIn* GetTo() const { return m_pTo; }
    BYTE GetFromOrder() const { return m_fromOrder; }
    BYTE GetToOrder() const { return m_toOrder; }
    void SetFromOrder(BYTE order) { m_fromOrder = order; }
    void SetToOrder(BYTE order) { m_toOrder = order; }
    bool IsDetachedFromInput() const { return m_detachedFromInput != 0; }
    bool IsDetachedFromOutput() const { return m_detachedFromOutput != 0; }
    bool IsTriggerLooping() const { return m_triggerLooping != 0; }
    bool IsValueLooping() const { return m_valueLooping != 0; }
    bool IsStraight() const { return m_straight != 0; }
    // A straight link's marker takes one record entry, so it keeps one bend point fewer.
    void SetStraight(bool straight);
    bool IsMouseCaptured() const { return m_mouseCaptured != 0; }
    int GetTriggerDepth() const { return m_triggerDepth; }
    int GetValueDepth() const { return m_valueDepth; }
    // Null when the link has no bend points.
    CLinkPoints* GetPoints() const { return m_pPoints.get(); }
    // Creates the list on first use; it holds no more bend points than the link record can save.
    CLinkPoints& EnsurePoints();
    // The link has no bend-point list afterwards.
    void ReleasePoints() { m_pPoints.reset(); }

    // ---- queries ----------------------------------------------------------------------------------
    int GetToIndex() const;
    // Pins are numbered inputs first, then outputs.
    int GetFromPinIndex() const;
    bool IsToPurgedModule() const;
    // The type of the output end, 0 without one.
    int GetLinkedType() const;

    // ---- passes (thread holding the global engine mutex) -------------------------------------------
    void Trigger(DWORD id);
    bool GetBoolean(DWORD id);
    float GetFloat(DWORD id);
    int GetInt(DWORD id);
    CString GetString(DWORD id);
    std::vector<float>* GetFloatArray(DWORD id);
    std::vector<int>* GetIntArray(DWORD id);
    std::vector<CString>* GetStringArray(DWORD id);
    // Passed without a guard.
    Gdiplus::PointF GetPoint(DWORD id);
    std::vector<Gdiplus::PointF>* GetPointArray(DWORD id);
    int GetOffset(DWORD id);

    // L2R_ notices go to the input end.
    QN_CONNECTOR_L2R_PASSES(QN_DECLARE_CONNECTOR_PASS)
    // Releases and captured moves pass only while this link holds the capture; a press ends the capture.
    void L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent);
    int L2R_GetInputType(DWORD id);
    CRule* L2R_GetRule(DWORD id);
    int L2R_BusGetInputType(const CString& channel, DWORD id);
    bool L2R_StreamIsActive(DWORD id);
    CMouseCursorInfo* L2R_GetMousePositionInfo(DWORD id, const Gdiplus::PointF& point);
    // Once per id, sharing the guard with R2L_GetPolyStreamEndPoints.
    void L2R_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints);
    void L2R_BusGetPolyStreamEndPoints(const CString& channel, DWORD id, CPolyEndPointSet& endPoints);
    void T_Event(CTimedEventBase* pEvent);

    // R2L_ requests go to the output end.
    QN_CONNECTOR_R2L_PASSES(QN_DECLARE_CONNECTOR_PASS)
    void R2L_CaptureMouse(DWORD id);
    void R2L_ReleaseMouse(DWORD id);
    void R2L_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints);
    CSchematicControlArea* R2L_GetWndArea(DWORD id, const Gdiplus::RectF& area, float scale);

    // ---- drawing (main thread) --------------------------------------------------------------------
    void Draw(Gdiplus::Graphics* pGraphics, float scale, const Gdiplus::RectF* pClip, bool dragging,
              const Gdiplus::PointF& dragPoint, float colorState);
    Gdiplus::Color GetColor(float state) const;
    Gdiplus::Color GetContrastColor(float state) const;
    float GetLinkWidth() const;

private:
    void LeaveContents();
    void JoinContents();
    // Clears the detached marks and, when asked, tells both ends and the module of a looping link.
    void FinishReattach(bool notify);
    // Stores a looping change and tells the module and the engine.
    void UpdateLooping(BYTE& flag, bool looping);
    template <class T, class Ask> T ScalarGuard(Ask ask);
    template <class T, class Ask> T* ArrayGuard(Ask ask);

    SHORT m_valueDepth = 0;
    BYTE m_detachedFromInput = 0;
    // Where the link stood in its module's list when it left, so that an undo puts it back there.
    int m_contentsSlot = -1;
    BYTE m_detachedFromOutput = 0;
    BYTE m_triggerLooping = 0;
    BYTE m_valueLooping = 0;
    BYTE m_straight = 0;
    BYTE m_mouseCaptured = 0;
    std::unique_ptr<CLinkPoints> m_pPoints;
    CInstCustom* m_pParentInstCustom;
    CConnectorOut* m_pFrom = nullptr;
    BYTE m_fromOrder = 0;
    CConnectorIn* m_pTo = nullptr;
    BYTE m_toOrder = 0;
    SHORT m_triggerDepth = 0;
    int m_lastPolyWaveId = -1;
};
