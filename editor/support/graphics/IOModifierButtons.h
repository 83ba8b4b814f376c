#pragma once
// The buttons of the connector editing popup: a frame coloured by state and one embedded icon placed
// inside it. The popup works in pixels (zoom 1, origin (0, 0)). User-interface thread.

#include "editor/support/graphics/Button.h"
#include "editor/support/graphics/IconConnector.h"
#include "editor/support/toolbox/ToolboxIcons.h"

class CGOIOModifierBtn : public CGOButton {
public:
    struct StateColours {
        Gdiplus::ARGB background;
        Gdiplus::ARGB border;
        Gdiplus::ARGB icon;
    };

    using CGOButton::CGOButton;

    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
    // Fill and border only where their colour shows; border max(1, height / 20) wide, unsmoothed.
    virtual void DrawFrame(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin);
    virtual void DrawIcon(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) = 0;

    // Selected wins over down, down over hover.
    StateColours GetStateColours() const;

protected:
    // Stores the rectangle when it changed.
    void StoreRect(const Gdiplus::RectF& rect);
    // Colours a command icon by state and draws it when visible.
    void DrawCommandIcon(Gdiplus::Graphics* pGraphics, CGOVectorIcon& icon, float z, const Gdiplus::PointF& origin);
};

// Sets the connector's type to the button's.
class CGOIOModifierConnectorBtn : public CGOIOModifierBtn {
public:
    static constexpr int kKind = 800;
    CGOIOModifierConnectorBtn(int connectorType, const Gdiplus::RectF& rect, bool bVisible);
    int GetKind() const override { return kKind; }
    bool SetRect(const Gdiplus::RectF& rect) override;
    // Fades the symbol by state; a pressed button before a selected one.
    void DrawIcon(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
    int GetConnectorType() const { return m_icon.GetConnectorType(); }
    CGOIconConnector& GetIcon() { return m_icon; }

private:
    CGOIconConnector m_icon;
};

// The square command buttons share their construction and drawing; only the icon and its placement differ.
template <typename Icon, int Kind>
class CGOIOModifierCommandBtn : public CGOIOModifierBtn {
public:
    static constexpr int kKind = Kind;
    int GetKind() const override { return kKind; }
    bool SetRect(const Gdiplus::RectF& rect) override;
    void DrawIcon(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override
    {
        DrawCommandIcon(pGraphics, m_icon, z, origin);
    }
    Icon& GetIcon() { return m_icon; }

protected:
    template <typename... IconArgs>
    CGOIOModifierCommandBtn(const Gdiplus::RectF& rect, bool bVisible, IconArgs... iconArgs)
        : CGOIOModifierBtn(rect, bVisible), m_icon(iconArgs..., Gdiplus::RectF(), true)
    {
        SetRect(rect);
    }
private:
    Icon m_icon;
};

class CGOIOModifierAddBtn : public CGOIOModifierCommandBtn<CGOIconAddConnector, 801> {
public:
    CGOIOModifierAddBtn(const Gdiplus::RectF& rect, bool bVisible) : CGOIOModifierCommandBtn(rect, bVisible) {}
};

class CGOIOModifierRemoveBtn : public CGOIOModifierCommandBtn<CGOIconRemoveConnector, 802> {
public:
    CGOIOModifierRemoveBtn(const Gdiplus::RectF& rect, bool bVisible) : CGOIOModifierCommandBtn(rect, bVisible) {}
    // The cross is drawn without smoothing.
    void DrawIcon(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
};

class CGOIOModifierRenameBtn : public CGOIOModifierCommandBtn<CGOIconRenameConnector, 803> {
public:
    CGOIOModifierRenameBtn(const Gdiplus::RectF& rect, bool bVisible) : CGOIOModifierCommandBtn(rect, bVisible) {}
};

class CGOIOModifierMoveUpBtn : public CGOIOModifierCommandBtn<CGOIconMoveConnector, 804> {
public:
    CGOIOModifierMoveUpBtn(const Gdiplus::RectF& rect, bool bVisible) : CGOIOModifierCommandBtn(rect, bVisible, 0) {}
};

class CGOIOModifierMoveDownBtn : public CGOIOModifierCommandBtn<CGOIconMoveConnector, 805> {
public:
    CGOIOModifierMoveDownBtn(const Gdiplus::RectF& rect, bool bVisible) : CGOIOModifierCommandBtn(rect, bVisible, 1)
    {
    }
};
