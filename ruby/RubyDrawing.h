#pragma once
// The drawing classes scripts use (Color, Font, StringFormat, Pen, CustomLineCap, the brushes,
// GraphicsPath, Bitmap, BitmapData), and what other code reads of their objects. Everything here
// runs on the interpreter thread.

#include <memory>
#include <mutex>

#include "platform/gdiplus/GdiplusTypes.h"
#include "ruby/RubyThreadEvents.h"

class CFontSpec;
namespace Gdiplus {
class Bitmap;
class Graphics;
class Region;
class Brush;
class GraphicsPath;
class Pen;
class StringFormat;
}

// A caller's graphics lent to one script drawing call, with a copy of its clip. The caller takes
// the graphics back when it stops waiting (a call past its time-out runs on); taking it back waits
// only for a View method already under way, as each holds the lock while it runs.
struct SRubyDrawLease {
    explicit SRubyDrawLease(Gdiplus::Graphics* pGraphics);
    ~SRubyDrawLease();
    SRubyDrawLease(const SRubyDrawLease&) = delete;
    SRubyDrawLease& operator=(const SRubyDrawLease&) = delete;
    // The caller's thread: from here on the script draws nothing more into it.
    void Revoke();

    std::mutex lock;
    Gdiplus::Graphics* graphics;
    Gdiplus::Region* baseClip;
};

// What a View object holds: where it draws (null once its owner's drawing call has ended), the
// pixels per grid unit, its area in grid units and the owner's clip. A View on a caller's graphics
// draws through its lease.
struct SRubyView {
    Gdiplus::Graphics* graphics = nullptr;
    float gridStep = 8.0f;
    Gdiplus::RectF area;
    Gdiplus::Region* baseClip = nullptr;
    std::shared_ptr<SRubyDrawLease> lease;
};

// Defines every drawing class once, in the order they depend on each other.
void DefineRubyDrawingClasses();

// What an object of the class holds; null for an object of another class or without a native value.
// A value of the class name that is not a data object raises TypeError.
bool RubyGetColor(RubyValue value, Gdiplus::ARGB& argb);
CFontSpec* RubyGetFont(RubyValue value);
Gdiplus::StringFormat* RubyGetStringFormat(RubyValue value);
Gdiplus::Pen* RubyGetPen(RubyValue value);
// Of any of the five brush classes.
Gdiplus::Brush* RubyGetBrush(RubyValue value);
Gdiplus::GraphicsPath* RubyGetPath(RubyValue value);
Gdiplus::Bitmap* RubyGetBitmap(RubyValue value);
// The record of a View; null for a data object of another class. A value that is not a data object
// raises TypeError.
SRubyView* RubyGetView(RubyValue value);

// A View drawing into the bitmap's image; it keeps the bitmap object alive. Nil without an image.
RubyValue RubyNewBitmapView(RubyValue bitmap, Gdiplus::Bitmap* pImage);
// A View that draws through the lease for one drawing call; RubyEndView forgets the graphics, so
// that a View kept by a script draws nothing afterwards.
RubyValue RubyNewView(const std::shared_ptr<SRubyDrawLease>& pLease, float gridStep, const Gdiplus::RectF& area);
void RubyEndView(RubyValue view);

// New objects owning the given native value.
RubyValue RubyNewColor(Gdiplus::ARGB argb);
RubyValue RubyWrapPen(Gdiplus::Pen* pPen);
// In the class of the brush's kind (2 solid to 6 texture, as the paint tool counts).
RubyValue RubyWrapBrush(int kind, Gdiplus::Brush* pBrush);
RubyValue RubyWrapBitmap(Gdiplus::Bitmap* pBitmap);
