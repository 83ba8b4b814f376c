#pragma once
// Events for the engine's scheduler: fired at their time inside an audio block (the timed heap) or
// by the user-interface pump (the main-thread heap). The engine owns an event once it is handed
// over and deletes it after it fired or when it is cancelled.
//
// A receiver that casts an event must test its real type first: the value event and the
// scheduled-method event share kind 21.

#include <functional>
#include <vector>

#include "engine/MidiMessage.h"
#include "engine/RubyEventHooks.h"
#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

class CInst;
class CConnectorIn;
class CConnectorOut;
class CFontSpec;
class CInstModuleGui;

// Kinds that CancelEvents can keep. Classes that nothing filters answer 0.
constexpr int kTimedEventKindTrigger = 1;
constexpr int kTimedEventKindMidi = 6;
constexpr int kTimedEventKindValue = 21;
constexpr int kTimedEventKindScheduleMethod = 21;
constexpr int kTimedEventKindRefreshRubyEditor = 23;

class CTimedEventBase {
public:
    explicit CTimedEventBase(CInst* pOwner = nullptr);
    virtual ~CTimedEventBase();
    CTimedEventBase(const CTimedEventBase&) = delete;
    CTimedEventBase& operator=(const CTimedEventBase&) = delete;

    virtual int GetKind() const;
    virtual CString GetName() const;
    // The scheduler's thread: the audio thread for scheduled events, the user-interface thread for
    // posted ones; under the global engine mutex unless ShowsPopUp.
    virtual void Fire();

    // The component of the connector the event acts on (CancelEvents matches it as well as the owner).
    virtual CInst* GetTargetInst() const;
    // A pop-up stays open for as long as the user wants: it runs without the global engine mutex.
    virtual bool ShowsPopUp() const;

    // Deletes the event; one made by a script goes to the interpreter thread to be deleted there.
    // Any thread.
    void Dispose();

    double m_time = 0.0;
    CInst* m_pOwner = nullptr;
    BYTE m_bMadeByRuby = 0;
    int m_targetIndex = 0;
};

// A value for a connector, or for the owner's input when there is no connector.
class CTimedEventValue : public CTimedEventBase {
public:
    explicit CTimedEventValue(CInst* pOwner = nullptr);
    int GetKind() const override;
    CString GetName() const override;
    void Fire() override;
    CInst* GetTargetInst() const override;

    CConnectorOut* m_pConnector = nullptr;
    int m_inIndex = 0;
    RubyValue m_value;
    int m_outIndex = 0;
    int m_valueId = 0;
};

// Sets a script component's output value, then fires the output.
class CTimedEventTrigger : public CTimedEventBase {
public:
    explicit CTimedEventTrigger(CInst* pOwner = nullptr);
    int GetKind() const override;
    CString GetName() const override;
    void Fire() override;
    CInst* GetTargetInst() const override;

    CConnectorOut* m_pConnector = nullptr;
    RubyValue m_value;
    int m_valueId = 0;
};

// A MIDI message for the inputs linked to an output, or, without a connector, for the owner's
// input m_targetIndex.
class CTimedEventMIDI : public CTimedEventBase {
public:
    explicit CTimedEventMIDI(CInst* pOwner = nullptr);
    int GetKind() const override;
    CString GetName() const override;
    void Fire() override;
    CInst* GetTargetInst() const override;

    CConnectorOut* m_pConnector = nullptr;
    CMidiMessage m_message;
};

// Runs an action on the scheduler's thread; the second action runs when the event is destroyed,
// whether it fired or not. Firing without an action throws std::bad_function_call.
class CTimedEventCustom : public CTimedEventBase {
public:
    CTimedEventCustom(CInst* pOwner, const CString& name, std::function<void()> action,
                      std::function<void()> onDestroy = {});
    ~CTimedEventCustom() override;
    CString GetName() const override;
    void Fire() override;

    CString m_name;
    std::function<void()> m_action;
    std::function<void()> m_onDestroy;
};

// A script method call at a time.
class CTimedEventScheduleMethod : public CTimedEventBase {
public:
    explicit CTimedEventScheduleMethod(CInst* pOwner = nullptr);
    int GetKind() const override;
    CString GetName() const override;
    void Fire() override;

    CString m_methodName;
    RubyValue m_args;
    int m_valueId = 0;
};

// What the module-GUI component does for the two view events. Installed by that component's
// subsystem; until then both events change nothing.
struct CModuleGuiEventHooks {
    // Takes the area (the size alone unless bWhole), then asks its first input to redraw.
    void (*pfnSetArea)(CInstModuleGui* pGui, const Gdiplus::RectF& area, bool bWhole) = nullptr;
    // Sets the show-in-parent flag, then asks its first input to redraw.
    void (*pfnSetShowInParent)(CInstModuleGui* pGui, bool bShow) = nullptr;
};
void InstallModuleGuiEventHooks(const CModuleGuiEventHooks& hooks);
const CModuleGuiEventHooks& GetModuleGuiEventHooks();

class CTimedEventSetViewSize : public CTimedEventBase {
public:
    CTimedEventSetViewSize(double time, CConnectorIn* pInput, DWORD triggerId, const Gdiplus::RectF& rect,
                           bool bWhole);
    CString GetName() const override;
    void Fire() override;
    CInst* GetTargetInst() const override;

    CConnectorIn* m_pInput;
    DWORD m_triggerId;
    Gdiplus::RectF m_rect;
    BYTE m_bWhole;
};

class CTimedEventSetShowInParent : public CTimedEventBase {
public:
    CTimedEventSetShowInParent(double time, CConnectorIn* pInput, DWORD triggerId, bool bShow);
    CString GetName() const override;
    void Fire() override;
    CInst* GetTargetInst() const override;

    CConnectorIn* m_pInput;
    DWORD m_triggerId;
    BYTE m_bShow;
};

// A script component's in-place edit.
class CTimedEventCreateEdit : public CTimedEventBase {
public:
    CTimedEventCreateEdit();
    ~CTimedEventCreateEdit() override;
    CString GetName() const override;
    void Fire() override;
    CInst* GetTargetInst() const override;
    bool ShowsPopUp() const override;

    int m_inIndex = 0;
    int m_id = 0;
    Gdiplus::RectF m_rect;
    CString m_text;
    CFontSpec* m_pFont = nullptr;   // owned
    Gdiplus::ARGB m_textColour = 0xFF000000;
    Gdiplus::ARGB m_backColour = 0xFFFFFFFF;
    BYTE m_bMultiLine = 0;
    BYTE m_bPassword = 0;
    CInst* m_pComponent = nullptr;
};

// A script component's drop list.
class CTimedEventCreateDropList : public CTimedEventBase {
public:
    CTimedEventCreateDropList();
    CString GetName() const override;
    void Fire() override;
    CInst* GetTargetInst() const override;
    bool ShowsPopUp() const override;

    int m_inIndex = 0;
    int m_id = 0;
    Gdiplus::PointF m_point;
    CString m_items;
    int m_marked = -1;
    std::vector<int> m_disabled;
    CString m_columns;
    CInst* m_pComponent = nullptr;
};

// A script component's message box.
class CTimedEventMessageBox : public CTimedEventBase {
public:
    CTimedEventMessageBox();
    CString GetName() const override;
    void Fire() override;
    CInst* GetTargetInst() const override;
    bool ShowsPopUp() const override;

    int m_id = 0;
    CString m_text;
    CString m_caption;
    int m_style;
    CInst* m_pComponent = nullptr;
};

// Moves the script editor's error marker, on the user-interface thread.
class CTimedEventRefreshRubyEditor : public CTimedEventBase {
public:
    explicit CTimedEventRefreshRubyEditor(CInst* pComponent);
    int GetKind() const override;
    CString GetName() const override;
    void Fire() override;
    CInst* GetTargetInst() const override;

    CInst* m_pComponent;
};

// Shows or hides the mouse cursor through the window (a display counter: up for true, down for false).
class CTimedEventShowCursor : public CTimedEventBase {
public:
    explicit CTimedEventShowCursor(bool bShow = true);
    CString GetName() const override;
    void Fire() override;

    BYTE m_bShow;
};
