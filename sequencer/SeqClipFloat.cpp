#include "sequencer/SeqClipFloat.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "components/gui/DrawingScopes.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/Pens.h"

#include "sequencer/SeqBlock.h"
#include "sequencer/SeqManager.h"
#include "sequencer/SeqSharedFloat.h"

CSeqSharedFloat* CSeqClipFloat::GetFloatMedia() const
{
    return m_pMedia && m_pMedia->GetType() == 2 ? static_cast<CSeqSharedFloat*>(m_pMedia) : nullptr;
}

CSeqClip* CSeqClipFloat::Clone()
{
    auto* pClone = new CSeqClipFloat(m_pTrack);
    CopyInto(*pClone);
    return pClone;
}

bool CSeqClipFloat::GetSegmentValue(CSeqBlockInfo* pBlock, CSeqSegment* pSegment, float& value)
{
    CSeqSharedFloat* pMedia = GetFloatMedia();
    if (!pMedia || !pSegment || m_start >= pSegment->m_endBeats)
        return false;
    const double s = pBlock ? pBlock->m_samplesPerBeat : 0.0;
    const double end = std::min(m_start + GetLengthInBeats(s), m_start + pMedia->GetLength().m_value - m_mediaOffset);
    const double from = std::max(pSegment->m_startBeats, m_start);
    const double to = std::min(end, pSegment->m_endBeats);
    if (!(from < to))
        return false;
    return pMedia->GetValueAt(m_mediaOffset + (to - m_start), value);
}

void CSeqClipFloat::AddPoint(double time, float value)
{
    auto* pMedia = static_cast<CSeqSharedFloat*>(MediaForRecording(2));
    if (!pMedia)
        return;
    pMedia->AddPoint(time, value);
    SetLengthInBeats(pMedia->GetLength().m_value, 0.0);
}

Gdiplus::Bitmap* CSeqClipFloat::RenderThumbnail(double from, double to, float width, float height)
{
    DWORD colors[7];
    if (Gdiplus::Bitmap* pCached = CachedThumbnail(from, to, width, height, colors))
        return pCached;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    CSeqSharedFloat* pMedia = GetFloatMedia();
    if (w <= 0 || h <= 0 || !(from < to) || !pMedia)
        return nullptr;
    std::vector<Gdiplus::PointF> line;
    const double k = w / (to - from);
    for (auto it = pMedia->GetPoints().lower_bound(from); it != pMedia->GetPoints().end() && it->first < to; ++it)
        line.emplace_back(static_cast<float>(k * (it->first - from)), (1.0f - it->second) * static_cast<float>(h));
    if (line.empty())
        return nullptr;
    auto pBitmap = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppPARGB);
    Gdiplus::Graphics graphics(pBitmap.get());
    CAntiAliasScope antiAlias(&graphics, false);
    Gdiplus::Pen pen(Gdiplus::Color(colors[1]), 2.0f);
    if (line.size() > 1)
        graphics.DrawLines(&pen, line.data(), static_cast<INT>(line.size()));
    return KeepThumbnail(pBitmap.release(), from, to, colors);
}
