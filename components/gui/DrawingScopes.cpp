#include "components/gui/DrawingScopes.h"

namespace {

int s_startCount = 0;

} // namespace

// ---- render modes -------------------------------------------------------------------------------

CRenderModeScope::CRenderModeScope(Gdiplus::Graphics* pGraphics) : m_pGraphics(pGraphics)
{
    if (!m_pGraphics)
        return;
    m_savedSmoothing = m_pGraphics->GetSmoothingMode();
    m_savedTextHint = m_pGraphics->GetTextRenderingHint();
}

CRenderModeScope::~CRenderModeScope()
{
    if (!m_pGraphics)
        return;
    m_pGraphics->SetSmoothingMode(m_savedSmoothing);
    m_pGraphics->SetTextRenderingHint(m_savedTextHint);
}

void CRenderModeScope::Apply(Gdiplus::SmoothingMode smoothing, Gdiplus::TextRenderingHint textHint)
{
    if (!m_pGraphics)
        return;
    m_pGraphics->SetSmoothingMode(smoothing);
    m_pGraphics->SetTextRenderingHint(textHint);
}

CAntiAliasScope::CAntiAliasScope(Gdiplus::Graphics* pGraphics, bool bClearType) : CRenderModeScope(pGraphics)
{
    Apply(Gdiplus::SmoothingModeHighQuality,
          bClearType ? Gdiplus::TextRenderingHintClearTypeGridFit : Gdiplus::TextRenderingHintAntiAlias);
}

CNoAntiAliasScope::CNoAntiAliasScope(Gdiplus::Graphics* pGraphics, bool bClearType) : CRenderModeScope(pGraphics)
{
    Apply(Gdiplus::SmoothingModeNone,
          bClearType ? Gdiplus::TextRenderingHintClearTypeGridFit : Gdiplus::TextRenderingHintSystemDefault);
}

// ---- clip ---------------------------------------------------------------------------------------

void CClipScope::Save()
{
    if (!m_pGraphics)
        return;
    m_pHolderImage = std::make_unique<Gdiplus::Bitmap>(1, 1, PixelFormat32bppPARGB);
    m_pSaved = std::make_unique<Gdiplus::Graphics>(m_pHolderImage.get());
    m_pSaved->SetClip(m_pGraphics, Gdiplus::CombineModeReplace);
}

CClipScope::CClipScope(Gdiplus::Graphics* pGraphics, const Gdiplus::RectF& rect, Gdiplus::CombineMode mode)
    : m_pGraphics(pGraphics)
{
    Save();
    if (m_pGraphics)
        m_pGraphics->SetClip(rect, mode);
}

CClipScope::CClipScope(Gdiplus::Graphics* pGraphics, const Gdiplus::GraphicsPath& path, Gdiplus::CombineMode mode)
    : m_pGraphics(pGraphics)
{
    Save();
    if (m_pGraphics)
        m_pGraphics->SetClip(&path, mode);
}

CClipScope::CClipScope(Gdiplus::Graphics* pGraphics, const Gdiplus::Region& region, Gdiplus::CombineMode mode)
    : m_pGraphics(pGraphics)
{
    Save();
    if (m_pGraphics)
        region.ApplyTo(m_pGraphics, mode);
}

CClipScope::~CClipScope()
{
    if (m_pGraphics && m_pSaved)
        m_pGraphics->SetClip(m_pSaved.get(), Gdiplus::CombineModeReplace);
}

// ---- the layer's start and stop -----------------------------------------------------------------

Gdiplus::Status StartGdiplus()
{
    ++s_startCount;
    return Gdiplus::Ok;
}

void StopGdiplus()
{
    if (s_startCount > 0)
        --s_startCount;
}

bool IsGdiplusStarted() { return s_startCount > 0; }
