#pragma once
// The records that travel between the schematic window, module GUIs and panel components: the mouse
// event, the GUI item reference with its transform chain, and the control area that places a native
// control over a panel. Built and read on the user-interface thread.

#include <vector>

#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

class CInst;
class CInstModuleGui;
class CMenu;
class CWnd;

// Kinds of CGuiMouseEvent.
enum EGuiMouseKind : int {
    kMouseLeftDown = 0,
    kMouseLeftUp = 1,
    // Left released while captured: sent to the captured item before kind 1, and when the
    // capture is lost.
    kMouseLeftUpCaptured = 2,
    kMouseMove = 3,
    kMouseCapturedMove = 4,
    kMouseRightDown = 5,
    kMouseRightUp = 6,
    kMouseLeftDoubleClick = 7,
    kMouseRightDoubleClick = 8,
    kMouseWheel = 9,
    // The wheel while the component holds the capture.
    kMouseWheelCaptured = 10,
    kMouseDragOver = 11,
    kMouseDragLeave = 12,
    kMouseDrop = 13,
};

// A wheel notch in the window's wheel delta.
constexpr float kWheelDeltaPerNotch = 120.0f;

// What the window and the views send down a panel: the point is in grid units of the schematic that
// receives it, and each module GUI on the way shifts it into its panel and back.
class CGuiMouseEvent {
public:
    CGuiMouseEvent() = default;
    // Value, files, accepted, handled and the key flags start cleared.
    CGuiMouseEvent(int kind, const Gdiplus::PointF& point, float scale = 8.0f)
        : m_kind(kind), m_point(point), m_scale(scale)
    {
    }
    virtual ~CGuiMouseEvent() = default;

    int m_kind = kMouseLeftDown;
    Gdiplus::PointF m_point;
    float m_scale = 8.0f;
    // Wheel notches for the two wheel kinds (wheel delta / 120, positive away from the user), else 0.
    float m_value = 0.0f;
    // The dragged or dropped file names for kinds 11 to 13.
    std::vector<CString> m_files;
    // The receiver's answer, returned to the window (for the drag kinds, whether it takes the files).
    bool m_accepted = false;
    // Set by the component that took the event; an output stops delivering it then.
    bool m_handled = false;
    UINT m_keyFlags = 0;
};

// A step from a panel's coordinates towards the view that shows it (a scaled or offset view).
class IGuiItemTransform {
public:
    virtual ~IGuiItemTransform() = default;
    virtual Gdiplus::RectF MapToView(const Gdiplus::RectF& rect) = 0;
    virtual Gdiplus::RectF MapFromView(const Gdiplus::RectF& rect) = 0;
};

// One module GUI reached from a view, with the transforms that lie between, innermost first. The
// reference owns the vector, not the transforms.
class CGuiItemRef {
public:
    CGuiItemRef() = default;
    explicit CGuiItemRef(CInstModuleGui* pGui) : m_pGui(pGui) {}

    CInstModuleGui* GetGui() const { return m_pGui; }
    bool IsEmpty() const { return m_pGui == nullptr; }
    std::vector<IGuiItemTransform*>& GetTransforms() { return m_transforms; }
    const std::vector<IGuiItemTransform*>& GetTransforms() const { return m_transforms; }

    // The GUI's place in its module's panel mapped out through the chain; empty without a GUI.
    Gdiplus::RectF GetViewRect() const;
    // Maps rect back through the chain and gives it to the GUI, which is told; false when nothing
    // changed or there is no GUI.
    bool SetViewRect(const Gdiplus::RectF& rect) const;
    // Alignment bits: 1 left, 2 top, 4 right, 8 bottom.
    bool HasAlignment(BYTE bits) const;
    void SetAlignment(BYTE bits, bool on) const;
    // The label of the GUI's module; empty without one.
    CString GetModuleName() const;

private:
    CInstModuleGui* m_pGui = nullptr;
    std::vector<IGuiItemTransform*> m_transforms;
};

class CGuiItemRefList : public std::vector<CGuiItemRef> {
public:
    using std::vector<CGuiItemRef>::vector;
    // Each GUI's view rectangle moved by delta (view units), mapped back through its own chain; a
    // reference without a GUI is passed over.
    void MoveBy(const Gdiplus::PointF& delta) const;
};

// The hosting window's side of a control area; the window implements it.
class ISchematicControlParent {
public:
    virtual ~ISchematicControlParent() = default;
    // Releases the mouse capture (and the source's held capture link), shows the menu at the client
    // point for the right button and answers the chosen command, 0 when dismissed.
    virtual UINT TrackPopupMenu(const POINT& clientPoint, CMenu* pMenu) = 0;
    // The window that hosts the controls.
    virtual CWnd* GetWnd() = 0;
};

// Where a panel component may place a native control: a rectangle in window pixels, the scale in
// pixels per grid unit, and the window that hosts it. Owned by the view source that answers with it
// (a module GUI or a view window).
class CSchematicControlArea {
public:
    explicit CSchematicControlArea(CInst* pOwner) : m_pOwner(pOwner) {}
    virtual ~CSchematicControlArea() = default;
    CSchematicControlArea(const CSchematicControlArea&) = delete;
    CSchematicControlArea& operator=(const CSchematicControlArea&) = delete;

    virtual CInst* GetOwner() { return m_pOwner; }
    virtual void SetRect(const Gdiplus::RectF& rect) { m_rect = rect; }
    virtual Gdiplus::RectF GetRect() { return m_rect; }
    virtual void SetScale(float scale) { m_scale = scale; }
    virtual float GetScale() { return m_scale; }
    virtual void SetParent(ISchematicControlParent* pParent) { m_pParent = pParent; }
    virtual ISchematicControlParent* GetParent() { return m_pParent; }

private:
    CInst* m_pOwner;
    Gdiplus::RectF m_rect;
    float m_scale = 0.0f;
    ISchematicControlParent* m_pParent = nullptr;
};

// Four panel edges as bits: 1 left, 2 top, 4 right, 8 bottom.
constexpr BYTE kEdgeLeft = 1;
constexpr BYTE kEdgeTop = 2;
constexpr BYTE kEdgeRight = 4;
constexpr BYTE kEdgeBottom = 8;
constexpr BYTE kEdgeAll = 15;

class RectEdgeBool {
public:
    explicit RectEdgeBool(BYTE bits = 0) : m_bits(static_cast<BYTE>(bits & kEdgeAll)) {}
    virtual ~RectEdgeBool() = default;
    RectEdgeBool(const RectEdgeBool&) = default;
    RectEdgeBool& operator=(const RectEdgeBool&) = default;

    BYTE GetBits() const { return m_bits; }
    void SetBits(BYTE bits) { m_bits = static_cast<BYTE>(bits & kEdgeAll); }
    bool HasAny(BYTE bits) const { return (m_bits & bits) != 0; }
    bool HasAll(BYTE bits) const { return (m_bits & bits) == bits; }
    void Set(BYTE bits, bool on)
    {
        m_bits = static_cast<BYTE>((on ? (m_bits | bits) : (m_bits & ~bits)) & kEdgeAll);
    }

private:
    BYTE m_bits;
};
