#include "editor/support/graphics/Button.h"

CGOButton::CGOButton(const Gdiplus::RectF& rect, bool bVisible)
{
    m_rect = rect;
    m_bVisible = bVisible;
}
