#pragma once
// What timed events ask of the scripting subsystem, as a table of hooks that it installs when it
// starts. Until then an event made by a script is deleted at once, script values are opaque words
// with the defaults below, and every scripting request of an event does nothing.

#include <cstdint>
#include <vector>

#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/mfc/CString.h"

class CInst;
class CTimedEventBase;
class CFontSpec;

// A script value, opaque to the engine.
using RubyValue = std::uintptr_t;

struct CRubyEventHooks {
    // The forms of nil, true and false, and an Integer made from n.
    RubyValue valueNil = 0;
    RubyValue valueTrue = 0;
    RubyValue valueFalse = 0;
    RubyValue (*pfnMakeInteger)(long long n) = nullptr;

    // Hands a script-made event to the interpreter thread, which deletes it ("Delete Event").
    // False when it was not taken: the caller deletes it at once.
    bool (*pfnDisposeEvent)(CTimedEventBase* pEvent) = nullptr;
    // A script component's output value set on the interpreter thread (RunRubyEvent).
    void (*pfnSetOutValue)(CInst* pRuby, int outIndex, int valueId, RubyValue value) = nullptr;
    // Releases the value a script stored under the id.
    void (*pfnRemoveGlobalValue)(CInst* pRuby, int valueId) = nullptr;
    // Runs a method that the script scheduled, with the elements of the Array, then drops the id.
    void (*pfnRunScheduledMethod)(CInst* pRuby, const CString& method, RubyValue args, int valueId) = nullptr;
    // The pop-ups of a script component, on the user-interface thread.
    void (*pfnShowMessageBox)(CInst* pRuby, int id, const CString& text, const CString& caption, int style) = nullptr;
    void (*pfnShowDropList)(CInst* pRuby, int inIndex, int id, float x, float y, const CString& items, int marked,
                            const CString& columns, const std::vector<int>& disabled) = nullptr;
    bool (*pfnShowEdit)(CInst* pRuby, int inIndex, int id, const Gdiplus::RectF& area, const CString& text,
                        const CFontSpec* pFont, Gdiplus::ARGB textColour, Gdiplus::ARGB backColour, bool multiLine,
                        bool password) = nullptr;
    // Moves the code editor's error marker to the component's error line.
    void (*pfnRefreshEditorErrorLine)(CInst* pRuby) = nullptr;
    // Switches the component's interpreter off with its message, when it is a script component.
    void (*pfnSwitchInterpreterOff)(CInst* pOwner) = nullptr;
};

// Start-up, before scripts run. The table is copied.
void InstallRubyEventHooks(const CRubyEventHooks& hooks);
// Back to the defaults (tests and shut-down).
void ResetRubyEventHooks();
// Any thread.
const CRubyEventHooks& GetRubyEventHooks();
