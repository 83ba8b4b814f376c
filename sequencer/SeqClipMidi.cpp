#include "sequencer/SeqClipMidi.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Graphics.h"
#include "sequencer/SeqBlock.h"
#include "sequencer/SeqManager.h"
#include "sequencer/SeqSharedMidi.h"

CSeqSharedMidi* CSeqClipMidi::GetMidiMedia() const
{
    return m_pMedia && m_pMedia->GetType() == 1 ? static_cast<CSeqSharedMidi*>(m_pMedia) : nullptr;
}

CSeqClip* CSeqClipMidi::Clone()
{
    auto* pClone = new CSeqClipMidi(m_pTrack);
    CopyInto(*pClone);
    return pClone;
}

bool CSeqClipMidi::SetRecording(bool bRecording)
{
    if (!CSeqClip::SetRecording(bRecording))
        return false;
    if (!bRecording)
        if (CSeqSharedMidi* pMedia = GetMidiMedia())
            pMedia->CloseOpenNotes(GetLengthInBeats(0.0));
    return true;
}

void CSeqClipMidi::PrepareRecording(bool bTake)
{
    CSeqSharedMidi* pMedia = GetMidiMedia();
    const bool bEnded = !bTake && pMedia && pMedia->HasSupply();
    CSeqClip::PrepareRecording(bTake);
    if (bEnded)
        pMedia->CloseOpenNotes(GetLengthInBeats(0.0));
}

void CSeqClipMidi::CollectMidi(CSeqBlockInfo* pBlock, CSeqSegment* pSegment, std::vector<CMidiMessage*>& messages)
{
    CSeqSharedMidi* pMedia = GetMidiMedia();
    if (!pMedia || !pSegment || m_start >= pSegment->m_endBeats)
        return;
    const double s = pBlock ? pBlock->m_samplesPerBeat : 0.0;
    const double end = std::min(m_start + GetLengthInBeats(s), m_start + pMedia->GetLength().m_value - m_mediaOffset);
    const double from = std::max(pSegment->m_startBeats, m_start);
    const double to = std::min(end, pSegment->m_endBeats);
    const bool bEndsHere = pSegment->m_startBeats <= end && end < pSegment->m_endBeats;
    if (from >= to && !bEndsHere)
        return;
    const double m = m_mediaOffset + (from - m_start);
    const double span = std::max(0.0, to - from);
    if (pSegment->m_jump || m_start >= pSegment->m_startBeats)
        pMedia->CollectSounding(m, messages);
    pMedia->CollectRange(m, m + span, messages);
    if (bEndsHere)
        pMedia->CollectEnding(m + span, messages);
}

void CSeqClipMidi::AddMidi(double time, const CMidiMessage& message)
{
    auto* pMedia = static_cast<CSeqSharedMidi*>(MediaForRecording(1));
    if (!pMedia)
        return;
    pMedia->AddEvent(time, message);
    SetLengthInBeats(pMedia->GetLength().m_value, 0.0);
}

Gdiplus::Bitmap* CSeqClipMidi::RenderThumbnail(double from, double to, float width, float height)
{
    DWORD colors[7];
    if (Gdiplus::Bitmap* pCached = CachedThumbnail(from, to, width, height, colors))
        return pCached;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    CSeqSharedMidi* pMedia = GetMidiMedia();
    const CMidiBuffer* pBuffer = pMedia ? pMedia->GetBuffer() : nullptr;
    if (w <= 0 || h <= 0 || !(from < to) || !pBuffer || pBuffer->IsEmpty())
        return nullptr;
    auto pBitmap = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppPARGB);
    Gdiplus::Graphics graphics(pBitmap.get());
    Gdiplus::SolidBrush brush{Gdiplus::Color(colors[1])};
    const double length = pBuffer->GetLength();
    const double k = w / (to - from);
    for (const CMidiBuffer::CEntry* pEntry : *pBuffer) {
        if (pEntry->m_time > to)
            break;
        if (!pEntry->m_pPartner || !(pEntry->m_pPartner->m_time > from))
            continue;
        const Gdiplus::RectF r = pBuffer->GetNoteRect(pEntry);
        if (r.Width <= 0.0f && r.Height <= 0.0f)
            continue;
        const float x = static_cast<float>(std::floor(r.X * length * k - k * from));
        const float bw = static_cast<float>(std::ceil(r.Width * length * k));
        const float y = std::floor(r.Y * static_cast<float>(h - 6)) + 3.0f;
        const float bh = std::ceil(r.Height * static_cast<float>(h - 6));
        graphics.FillRectangle(&brush, x, y, bw, bh);
    }
    return KeepThumbnail(pBitmap.release(), from, to, colors);
}
