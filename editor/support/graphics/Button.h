#pragma once
// Base of every clickable graphics object: hover, selected and down, which subclasses draw by. The
// owning window sets the states from the mouse and repaints when a setter answers true.

#include "editor/support/GraphicsObj.h"

class CGOButton : public CGraphicsObj {
public:
    CGOButton(const Gdiplus::RectF& rect, bool bVisible);

    int GetKind() const override { return 0; }

    // Each setter answers whether the state changed.
    virtual bool SetHover(bool bHover) { return Store(m_hover, bHover); }
    virtual bool IsHover() const { return m_hover; }
    virtual bool SetSelected(bool bSelected) { return Store(m_selected, bSelected); }
    virtual bool IsSelected() const { return m_selected; }
    virtual bool SetDown(bool bDown) { return Store(m_down, bDown); }
    virtual bool IsDown() const { return m_down; }

private:
    static bool Store(bool& held, bool value)
    {
        if (held == value)
            return false;
        held = value;
        return true;
    }

    bool m_hover = false;
    bool m_selected = false;
    bool m_down = false;
};
