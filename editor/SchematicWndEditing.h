#pragma once
// Small helpers the window's editing files share: style look-ups, the key state and the rounding of
// a client area to whole pixels.
#include <cmath>

#include "editor/support/Styles.h"
#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/mfc/Geometry.h"
#include "platform/win32/Window.h"

namespace SchematicWndEditing {

inline DWORD StyleColour(int id) { return GetSchematicStyle(id).m_color; }
inline float StyleFloat(int id) { return GetSchematicStyle(id).m_float; }
inline bool KeyHeld(int vk) { return (::GetKeyState(vk) & 0x8000) != 0; }

// Position and size each rounded half away from zero.
inline CRect RoundedClientRect(const Gdiplus::RectF& r)
{
    const long left = std::lround(r.X), top = std::lround(r.Y);
    return CRect(left, top, left + std::lround(r.Width), top + std::lround(r.Height));
}

} // namespace SchematicWndEditing
