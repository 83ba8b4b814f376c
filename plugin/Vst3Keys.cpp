#include "plugin/Vst3Keys.h"

#include "platform/win32/Window.h"

namespace {

// Virtual keys by host key code, from code 1 (Backspace) on.
constexpr BYTE kVirtualKeys[] = {
    VK_BACK, VK_TAB, VK_CLEAR, VK_RETURN, VK_PAUSE, VK_ESCAPE, VK_SPACE, VK_NEXT, VK_END, VK_HOME,   // 1-10
    VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN, VK_PRIOR, VK_NEXT,                                            // 11-16
    VK_SELECT, VK_PRINT, VK_RETURN, VK_SNAPSHOT, VK_INSERT, VK_DELETE, VK_HELP,                      // 17-23
    VK_NUMPAD0, VK_NUMPAD1, VK_NUMPAD2, VK_NUMPAD3, VK_NUMPAD4, VK_NUMPAD5, VK_NUMPAD6, VK_NUMPAD7,  // 24-31
    VK_NUMPAD8, VK_NUMPAD9, VK_MULTIPLY, VK_ADD, VK_SEPARATOR, VK_SUBTRACT, VK_DECIMAL, VK_DIVIDE,   // 32-39
    VK_F1, VK_F2, VK_F3, VK_F4, VK_F5, VK_F6, VK_F7, VK_F8, VK_F9, VK_F10, VK_F11, VK_F12,           // 40-51
    VK_NUMLOCK, VK_SCROLL, VK_SHIFT, VK_CONTROL, VK_MENU,                                            // 52-56
    0xBB /* the '=' key */, VK_APPS,                                                                 // 57-58
    0xB3, 0xB2, 0xB1, 0xB0, 0xAF, 0xAE,   // play/pause, stop, previous, next, volume up, down: 59-64
    VK_F13, VK_F14, VK_F15, VK_F16, VK_F17, VK_F18, VK_F19,                                          // 65-71
};

} // namespace

bool MapVst3Key(qvst::char16 key, qvst::int16 keyCode, qvst::int16 modifiers, SVst3Key& out)
{
    out = SVst3Key{};
    if (keyCode > 0) {
        if (keyCode > static_cast<qvst::int16>(sizeof kVirtualKeys))
            return false;
        out.vk = kVirtualKeys[keyCode - 1];
    } else {
        // Our key codes are single-byte: a character outside Latin-1 has no key.
        if (key == 0 || key > 0xFF)
            return false;
        const SHORT scan = ::VkKeyScan(static_cast<CHAR>(key));
        if (scan == -1 || (scan & 0xFF) == 0xFF)
            return false;
        out.vk = static_cast<UINT>(scan & 0xFF);
        out.bShift = (scan & 0x100) != 0;
        out.bCtrl = (scan & 0x200) != 0;
        out.bAlt = (scan & 0x400) != 0;
    }
    out.bShift = out.bShift || (modifiers & kVst3ShiftKey);
    out.bCtrl = out.bCtrl || (modifiers & kVst3CommandKey);
    out.bAlt = out.bAlt || (modifiers & kVst3AlternateKey);
    return true;
}
