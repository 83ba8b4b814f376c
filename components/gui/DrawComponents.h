#pragma once
// Draw components of a view chain: text and bitmaps drawn before the request passes on, and the
// modifiers that change how everything behind them is drawn (clip, rotation, repetition, smoothing).
// Inputs are pulled while drawing with the request's trigger id; nothing survives from one pass to
// the next. User-interface thread.

#include <memory>

#include "components/gui/ViewBase.h"
#include "platform/gdiplus/Fonts.h"
#include "platform/gdiplus/GdiplusEnums.h"

class CFontSpec;
class CFontStore;

// The font of a text drawn at step pixels per grid unit: a copy of the given font sized its size × step, or
// "Arial Black" of one step without a font. The font stays the holder's.
class CDrawTextFont {
public:
    CDrawTextFont(const CFontSpec* pSpec, float step, const CFontStore* pStore);
    ~CDrawTextFont();
    Gdiplus::Font* Get() const { return m_pFont; }

private:
    std::unique_ptr<CFontSpec> m_pCopy;
    std::unique_ptr<Gdiplus::Font> m_pDefault;
    Gdiplus::Font* m_pFont = nullptr;
};

// 96: inputs 1 Area (text box), 2 Colour, 3 String, 4 Font, 5 StringFormat.
class CInstDrawText : public CInstViewBase {
public:
    using CInstViewBase::CInstViewBase;
    void L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float scale,
                  const Gdiplus::RectF* pClip, int flags, int index) override;
};

// 106: inputs 1 Area (target), 2 Bitmap, 3 Int (opacity 0 to 255, read only when linked).
class CInstDrawBitmap : public CInstViewBase {
public:
    using CInstViewBase::CInstViewBase;
    void L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float scale,
                  const Gdiplus::RectF* pClip, int flags, int index) override;
};

// 172: inputs 1 Bitmap, 2 Area (source, bitmap pixels), 3 Area (target), 4 ColourMatrix.
class CInstDrawBitmapArea : public CInstViewBase {
public:
    using CInstViewBase::CInstViewBase;
    void L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float scale,
                  const Gdiplus::RectF* pClip, int flags, int index) override;
};

// 372: inputs 1 Area (target), 2 Bitmap, 3 ColourMatrix.
class CInstDrawBitmapRC : public CInstViewBase {
public:
    using CInstViewBase::CInstViewBase;
    void L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float scale,
                  const Gdiplus::RectF* pClip, int flags, int index) override;
};

// 428: inputs 1 Area (clip), 2 Int (combine mode). The clip never widens.
class CInstDrawClip : public CInstViewBase {
public:
    using CInstViewBase::CInstViewBase;
    void L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float scale,
                  const Gdiplus::RectF* pClip, int flags, int index) override;
};

// The drawing layer's combine mode for the clip component's mode number.
Gdiplus::CombineMode DrawClipCombineMode(int mode);

// 107: inputs 1 Float (centre x), 2 Float (centre y), 3 Float (angle, degrees clockwise on screen).
class CInstDrawRotate : public CInstViewBase {
public:
    using CInstViewBase::CInstViewBase;
    void L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float scale,
                  const Gdiplus::RectF* pClip, int flags, int index) override;
    void L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index) override;
    CMouseCursorInfo* L2R_GetMousePositionInfo(DWORD id, const Gdiplus::PointF& point, int index) override;
    void R2L_RedrawArea(DWORD id, const Gdiplus::RectF& area, int index) override;

private:
    // Centre and angle read with the trigger id.
    void ReadInputs(DWORD id, Gdiplus::PointF& centre, float& angle);
};

// p turned about the centre by the angle in degrees (clockwise on screen, y downwards).
Gdiplus::PointF TurnPoint(const Gdiplus::PointF& p, const Gdiplus::PointF& centre, float degrees);

// 116: inputs 1 Float (start), 2 Float (step), 3 Float (end); output 1 Float (the current value).
// The chain behind it is drawn once per value, each pass with a new trigger id.
class CInstDrawLoop : public CInstViewBase {
public:
    static constexpr int kMaxIterations = 1001;

    using CInstViewBase::CInstViewBase;
    void L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float scale,
                  const Gdiplus::RectF* pClip, int flags, int index) override;
    float R2L_GetFloat(DWORD id, int index) override;

private:
    float m_current = 0.0f;
};

// 224: inputs 1 Boolean (anti-alias), 2 Boolean (ClearType text; unlinked: the opposite of input 1).
class CInstSmooth : public CInstViewBase {
public:
    using CInstViewBase::CInstViewBase;
    void L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float scale,
                  const Gdiplus::RectF* pClip, int flags, int index) override;
};

// Shared by the drawing components: an area placed on the graphics (step × a − origin).
Gdiplus::RectF PlaceArea(const Gdiplus::RectF& area, const Gdiplus::PointF& origin, float step);
// Whether input n of the component has a link.
bool HasInputLink(CInst* pInst, int n);
