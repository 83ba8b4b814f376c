#pragma once
// The bookmark button of a navigator or bookmark strip item: the item's bookmark label ("F1" ...) in a
// rounded chip, or on the current item without a bookmark a plus to add one. It draws in the strip's
// pixels as the items do. User-interface thread.

#include <memory>

#include "editor/support/graphics/Button.h"
#include "platform/gdiplus/Fonts.h"

class CGOViewportItem;

class CGOViewportItemBookmarkBtn : public CGOButton {
public:
    static constexpr int kKind = 904;
    // Colour kinds.
    enum Kind : int {
        kBackground = 0,
        kBorder = 1,
        kText = 2,
        kAddBackground = 3,
        kAddBorder = 4,
        kAddSign = 5,
    };

    explicit CGOViewportItemBookmarkBtn(CGOViewportItem* pItem);
    ~CGOViewportItemBookmarkBtn() override;

    int GetKind() const override { return kKind; }
    // Shown with a label, or on the current item for adding one.
    bool IsVisible() const override;
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
    virtual Gdiplus::SizeF GetPreferredButtonSize() const { return {24, 12}; }
    // Made once and kept.
    virtual Gdiplus::Font* GetFont();
    // The list's base for the kind plus the state (down 2, hover 1); an unknown kind takes kind 0's base.
    virtual Gdiplus::ARGB GetColor(int kind) const = 0;

protected:
    // The style id of the colour for the bases of one list.
    Gdiplus::ARGB ColourFrom(const int (&bases)[6], int kind) const;

private:
    CGOViewportItem* m_pItem;
    std::unique_ptr<Gdiplus::Font> m_pFont;
};

class CGOBookmarkItemBookmarkBtn : public CGOViewportItemBookmarkBtn {
public:
    using CGOViewportItemBookmarkBtn::CGOViewportItemBookmarkBtn;
    Gdiplus::ARGB GetColor(int kind) const override;
};

class CGONavigatorItemBookmarkBtn : public CGOViewportItemBookmarkBtn {
public:
    using CGOViewportItemBookmarkBtn::CGOViewportItemBookmarkBtn;
    Gdiplus::ARGB GetColor(int kind) const override;
};
