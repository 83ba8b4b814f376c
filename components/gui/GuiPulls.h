#pragma once
// Pulls of the drawing-value components: a missing connector reads as nothing (0, "", null) and
// fires nothing. The numbers and fires are the event components' own.

#include <vector>

#include "components/stream/EventPulls.h"

namespace guipulls {

using eventpulls::Fire;
using eventpulls::PullFloat;
using eventpulls::PullInt;

inline CString PullString(CInst* pInst, int input, DWORD id)
{
    CConnectorIn* pIn = pInst->GetInput(input);
    return pIn ? pIn->GetString(id) : CString();
}

inline Gdiplus::Bitmap* PullBitmap(CInst* pInst, int input, DWORD id)
{
    CConnectorIn* pIn = pInst->GetInput(input);
    return pIn ? pIn->GetBitmap(id) : nullptr;
}

inline Gdiplus::RectF* PullArea(CInst* pInst, int input, DWORD id)
{
    CConnectorIn* pIn = pInst->GetInput(input);
    return pIn ? pIn->GetArea(id) : nullptr;
}

// A missing colour gives the fallback.
inline Gdiplus::ARGB PullColor(CInst* pInst, int input, DWORD id, Gdiplus::ARGB fallback = 0xFF000000)
{
    CConnectorIn* pIn = pInst->GetInput(input);
    const Gdiplus::ARGB* p = pIn ? pIn->GetColor(id) : nullptr;
    return p ? *p : fallback;
}

} // namespace guipulls
