#include "components/gui/FlickerFreeDC.h"

namespace Gdiplus {

CFlickerFreeDC::CFlickerFreeDC(CDC* pTarget, const RECT* pRect) : m_pTarget(pTarget), m_bMemDC(false)
{
    if (!m_pTarget)
        return;
    if (pRect)
        m_rect = *pRect;
    else
        m_pTarget->GetClipBox(&m_rect);
    m_bMemDC = !m_pTarget->IsPrinting();
    if (m_bMemDC) {
        CreateCompatibleDC(m_pTarget);
        CRect device = m_rect;
        m_pTarget->LPtoDP(&device);
        m_bitmap.CreateCompatibleBitmap(m_pTarget, device.Width(), device.Height());
        m_hOldBitmap = SelectObject(&m_bitmap);
        SetMapMode(m_pTarget->GetMapMode());
        m_pTarget->DPtoLP(&device);
        SetWindowOrg(device.left, device.top);
    } else {
        m_hDC = m_pTarget->m_hDC;
        m_bPrinting = m_pTarget->m_bPrinting;
    }
    FillSolidRect(&m_rect, m_pTarget->GetBkColor());
}

CFlickerFreeDC::~CFlickerFreeDC()
{
    if (!m_pTarget)
        return;
    if (m_bMemDC) {
        m_pTarget->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left, m_rect.top,
                          SRCCOPY);
        SelectObject(m_hOldBitmap);
    } else {
        // The handles are the target's.
        m_hDC = nullptr;
    }
}

} // namespace Gdiplus
