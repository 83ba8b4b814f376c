#pragma once
// Guards that change a graphics' render modes or clip for one block and put back exactly what was
// there when the block ends. They nest and end in reverse order, before their graphics; a null
// graphics makes them do nothing. Thread of the graphics.

#include <memory>

#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/Region.h"

// Saves the smoothing mode and the text rendering hint; puts both back when it ends.
class CRenderModeScope {
public:
    ~CRenderModeScope();
    CRenderModeScope(const CRenderModeScope&) = delete;
    CRenderModeScope& operator=(const CRenderModeScope&) = delete;

protected:
    explicit CRenderModeScope(Gdiplus::Graphics* pGraphics);
    // Smoothing and hint for the length of the scope.
    void Apply(Gdiplus::SmoothingMode smoothing, Gdiplus::TextRenderingHint textHint);

    Gdiplus::Graphics* m_pGraphics;
    Gdiplus::SmoothingMode m_savedSmoothing = Gdiplus::SmoothingModeDefault;
    Gdiplus::TextRenderingHint m_savedTextHint = Gdiplus::TextRenderingHintSystemDefault;
};

// High-quality smoothing; ClearType grid-fit text with bClearType, else anti-aliased text.
class CAntiAliasScope : public CRenderModeScope {
public:
    CAntiAliasScope(Gdiplus::Graphics* pGraphics, bool bClearType);
};

// No smoothing; ClearType grid-fit text with bClearType, else the system default.
class CNoAntiAliasScope : public CRenderModeScope {
public:
    CNoAntiAliasScope(Gdiplus::Graphics* pGraphics, bool bClearType);
};

// Combines a rectangle, path or region (in world coordinates) with the clip by the combine mode
// (replace, intersect, union, xor, exclude, complement) and puts the clip that was there back when
// it ends, exactly in device pixels even if the world transform changed meanwhile. An invalid mode
// leaves the clip as it was.
class CClipScope {
public:
    CClipScope(Gdiplus::Graphics* pGraphics, const Gdiplus::RectF& rect, Gdiplus::CombineMode mode);
    CClipScope(Gdiplus::Graphics* pGraphics, const Gdiplus::GraphicsPath& path, Gdiplus::CombineMode mode);
    CClipScope(Gdiplus::Graphics* pGraphics, const Gdiplus::Region& region, Gdiplus::CombineMode mode);
    ~CClipScope();
    CClipScope(const CClipScope&) = delete;
    CClipScope& operator=(const CClipScope&) = delete;

private:
    void Save();

    Gdiplus::Graphics* m_pGraphics;
    // The clip when the scope began, held by a graphics of its own.
    std::unique_ptr<Gdiplus::Bitmap> m_pHolderImage;
    std::unique_ptr<Gdiplus::Graphics> m_pSaved;
};

// The drawing layer's start and stop for the process. The layer keeps no global state, so both
// only count: StartGdiplus answers Ok. Main thread.
Gdiplus::Status StartGdiplus();
void StopGdiplus();
// Whether StartGdiplus ran more often than StopGdiplus.
bool IsGdiplusStarted();
