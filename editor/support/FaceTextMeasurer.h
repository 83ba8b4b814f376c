#pragma once
// The measurer the descriptors' faces are laid out with in the editor: texts measured as the faces
// draw them, in grid units at 8 pixels per grid unit, so sizes do not depend on the drawing zoom.

#include <memory>

#include "editor/support/FacePrimitives.h"
#include "platform/gdiplus/Graphics.h"

class CFaceTextMeasurer : public ITextMeasurer {
public:
    CFaceTextMeasurer();
    // Anti-aliased with ClearType text, in the style font at size x 8 pixels, in a layout 1000 pixels wide.
    Gdiplus::SizeF MeasureString(const CString& text, const CFaceFont& font) override;

private:
    // Only measured on, never shown.
    Gdiplus::Bitmap m_bitmap;
    Gdiplus::Graphics m_graphics;
};

// The symbol table's default measurer factory.
std::unique_ptr<ITextMeasurer> MakeFaceTextMeasurer();
