#pragma once
// Keys a host hands to the editor view: the interface's own key codes and modifier bits, mapped to
// virtual keys and the modifier keys held with them.

#include "platform/vst3/Vst3Interfaces.h"
#include "platform/win32/Types.h"

// The host's modifier bits. On Linux the command key is Ctrl; the control key has no match here.
constexpr qvst::int16 kVst3ShiftKey = 1 << 0;
constexpr qvst::int16 kVst3AlternateKey = 1 << 1;
constexpr qvst::int16 kVst3CommandKey = 1 << 2;
constexpr qvst::int16 kVst3ControlKey = 1 << 3;

struct SVst3Key {
    UINT vk = 0;
    // The modifier keys down while the key is delivered (the modifiers, and Shift or Ctrl+Alt where
    // the character needs them).
    bool bShift = false, bCtrl = false, bAlt = false;
};

// A key code (1 and up) through the table; key code 0 with a character through VkKeyScan. False for
// a code without a virtual key, or a character the keyboard cannot type.
bool MapVst3Key(qvst::char16 key, qvst::int16 keyCode, qvst::int16 modifiers, SVst3Key& out);
