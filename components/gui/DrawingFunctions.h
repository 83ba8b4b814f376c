#pragma once
// Shape and text drawing shared by the schematic, the faces, the editors and the GUI components.
// Sizes are in the units of the graphics. A corner size is the side of the square that holds the
// corner's quarter ellipse (twice the visible radius). Texts are narrow and go to the drawing layer
// converted from the ANSI code page. A null graphics draws nothing.

#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Fonts.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/mfc/CString.h"

// Corners c1 top-left, c2 top-right, c3 bottom-right, c4 bottom-left. A negative size takes the
// size of the corner before it; every size is limited to 0 .. the rectangle's smaller side; a size
// of 1 or less gives a square corner. Adds one closed figure.
void AddRoundRectToPath(Gdiplus::GraphicsPath* pPath, const Gdiplus::RectF& rect, float c1, float c2, float c3,
                        float c4);

// The outline (no pen: nothing) or the inside (no brush: nothing) of the rounded rectangle.
void DrawRoundRect(Gdiplus::Graphics* pGraphics, const Gdiplus::Pen* pPen, const Gdiplus::RectF& rect, float c1,
                   float c2, float c3, float c4);
void FillRoundRect(Gdiplus::Graphics* pGraphics, const Gdiplus::Brush* pBrush, const Gdiplus::RectF& rect, float c1,
                   float c2, float c3, float c4);
// One size for the top-left, top-right and bottom-right corners; the bottom-left stays square.
void DrawRoundRect(Gdiplus::Graphics* pGraphics, const Gdiplus::Pen* pPen, const Gdiplus::RectF& rect, float c);
void FillRoundRect(Gdiplus::Graphics* pGraphics, const Gdiplus::Brush* pBrush, const Gdiplus::RectF& rect, float c);

// Makes the rectangle's pixels transparent (transparent white), whatever the compositing mode.
void ClearRect(Gdiplus::Graphics* pGraphics, const Gdiplus::RectF& rect);

// The text at the point, the alignments (0 near, 1 centre, 2 far) applying at the point; tab stops
// every 4 font sizes. No font: nothing.
void DrawStringAt(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, const CString& text,
                  const Gdiplus::Font* pFont, const Gdiplus::Color& colour, int alignment, int lineAlignment);
// The text in the rectangle, wrapped at words unless bWordWrap is off. Nothing for a rectangle
// without width or height, an empty text or no font.
void DrawStringInRect(Gdiplus::Graphics* pGraphics, const Gdiplus::RectF& rect, const CString& text,
                      const Gdiplus::Font* pFont, const Gdiplus::Color& colour, int alignment, int lineAlignment,
                      bool bWordWrap);
// The box the text fills laid out from (0, 0) in layoutWidth (0: no wrapping); all zero when the
// text cannot be measured.
Gdiplus::RectF MeasureStringBounds(Gdiplus::Graphics* pGraphics, const CString& text, const Gdiplus::Font* pFont,
                                   float layoutWidth);

// One tab stop, n font sizes wide, the first offset 0.
void SetTabStopsFromFont(Gdiplus::StringFormat* pFormat, const Gdiplus::Font* pFont, int n);

// Arrow directions of AddArrowToPath and FillArrow.
enum EArrowDirection : int { kArrowLeft = 1, kArrowUp = 2, kArrowDown = 3, kArrowRight = 4 };

// An arrow filling the rectangle, its head headFraction of the length and its shaft shaftFraction of
// the width; left and up are right and down turned half a turn. Adds one closed figure of 7 points;
// another direction adds nothing.
void AddArrowToPath(Gdiplus::GraphicsPath* pPath, const Gdiplus::RectF& rect, int direction, float headFraction,
                    float shaftFraction);
void FillArrow(Gdiplus::Graphics* pGraphics, const Gdiplus::Brush* pBrush, const Gdiplus::RectF& rect, int direction,
               float headFraction, float shaftFraction);

// The bitmap at its pixel size at (x, y), its alpha times opacity (0 or less: nothing) and its colours
// drawn towards their grey by grey (0 own colours, 1 the mean of the three channels).
void DrawBitmapFaded(Gdiplus::Graphics* pGraphics, Gdiplus::Bitmap* pBitmap, float x, float y, float opacity,
                     float grey);

// DrawStringAt with a font of the system family (pixel units). pszFamily is a family name, or a
// string-resource id below 0x10000 (MAKEINTRESOURCE) whose text names the family. A family that cannot
// be made draws nothing.
void DrawStringAtFontName(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, const CString& text,
                          const char* pszFamily, float emSize, int style, const Gdiplus::Color& colour, int alignment,
                          int lineAlignment);
void DrawStringAtFontNameW(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, const CString& text,
                           const WCHAR* pszFamily, float emSize, int style, const Gdiplus::Color& colour,
                           int alignment, int lineAlignment);
// MeasureStringBounds with a font made for the call (pixel units); all zero without a family.
Gdiplus::RectF MeasureStringWithFamily(Gdiplus::Graphics* pGraphics, const CString& text,
                                       const Gdiplus::FontFamily* pFamily, float emSize, int style, float layoutWidth);
Gdiplus::RectF MeasureStringWithFontName(Gdiplus::Graphics* pGraphics, const CString& text, const WCHAR* pszFamily,
                                         float emSize, int style, float layoutWidth);
