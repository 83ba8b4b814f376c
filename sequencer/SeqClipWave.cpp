#include "sequencer/SeqClipWave.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "components/gui/DrawingScopes.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/Pens.h"
#include "sequencer/SeqBlock.h"
#include "sequencer/SeqIO.h"
#include "sequencer/SeqManager.h"
#include "sequencer/SeqSharedWave.h"

namespace {

// A sample position from a double, kept inside the range positions can take.
ULONGLONG ToFrames(double value)
{
    constexpr double kMax = 9.0e18;
    if (!(value > 0.0))
        return 0;
    return static_cast<ULONGLONG>(std::min(value, kMax));
}

} // namespace

CSeqClipWave::CSeqClipWave(CSeqTrack* pTrack) : CSeqClip(pTrack) {}

CSeqClipWave::~CSeqClipWave() = default;

CSeqSharedWave* CSeqClipWave::GetWaveMedia() const
{
    return m_pMedia && m_pMedia->GetType() == 0 ? static_cast<CSeqSharedWave*>(m_pMedia) : nullptr;
}

CSeqClip* CSeqClipWave::Clone()
{
    auto* pClone = new CSeqClipWave(m_pTrack);
    CopyInto(*pClone);
    return pClone;
}

CSeqLength CSeqClipWave::GetMediaLength()
{
    CSeqSharedWave* pMedia = GetWaveMedia();
    if (!pMedia)
        return CSeqClip::GetMediaLength();
    CSeqLength length = pMedia->GetLength();
    CSeqManager* pManager = GetManager();
    if (pManager && pMedia->GetSampleRate() > 0)
        length.m_value = length.m_value * pManager->GetSampleRate() / pMedia->GetSampleRate();
    return length;
}

void CSeqClipWave::PlayWave(ISeqIO* pOwner, CSeqBlockInfo* pBlock, CSeqSegment* pSegment)
{
    CSeqSharedWave* pMedia = GetWaveMedia();
    if (!pMedia || !pOwner || !pBlock || !pSegment || !pBlock->m_pScratch || pMedia->GetFrameCount() == 0 ||
        pMedia->GetSampleRate() == 0 || !(pBlock->m_sampleRate > 0.0))
        return;
    const double s = pBlock->m_samplesPerBeat;
    const double clipStart = std::floor(s * m_start);
    if (!(clipStart >= 0.0) || clipStart >= static_cast<double>(pSegment->m_end))
        return;
    const ULONGLONG start = ToFrames(clipStart);
    const ULONGLONG offset = ToFrames(std::ceil(s * m_mediaOffset));
    const double r = pMedia->GetSampleRate() / pBlock->m_sampleRate;
    const ULONGLONG clipEnd = start + ToFrames(std::ceil(GetLengthInSamples(s)));
    const ULONGLONG mediaFrames = ToFrames(std::ceil(pMedia->GetFrameCount() / r));
    // A media offset past the media's end leaves nothing to play.
    if (start + mediaFrames <= offset)
        return;
    const ULONGLONG end = std::min(clipEnd, start + mediaFrames - offset);
    const ULONGLONG a = std::max(start, pSegment->m_start);
    const ULONGLONG e = std::min(end, pSegment->m_end);
    if (e <= a)
        return;
    const ULONGLONG p = offset + (a - start);
    const DWORD lanes = std::min<DWORD>(pMedia->GetChannels(), 4);
    const DWORD n = static_cast<DWORD>(e - a);
    const DWORD f = static_cast<DWORD>(pSegment->m_offset) + static_cast<DWORD>(a - pSegment->m_start);
    const DWORD last = pMedia->GetFrameCount() - 1;
    float* pOut = pBlock->m_pScratch;
    for (DWORD i = 0; i < n; ++i) {
        float* pFrame = pOut + static_cast<size_t>(f + i) * 4;
        if (r == 1.0) {
            const DWORD frame = static_cast<DWORD>(std::min<ULONGLONG>(p + i, last));
            for (DWORD c = 0; c < lanes; ++c)
                pFrame[c] = pMedia->GetSample(frame, c);
            continue;
        }
        const double g = static_cast<double>(p + i) * r;
        const DWORD below = static_cast<DWORD>(std::min<double>(std::floor(g), last));
        const DWORD above = static_cast<DWORD>(std::min<double>(std::ceil(g), last));
        const float k = static_cast<float>(g - std::floor(g));
        for (DWORD c = 0; c < lanes; ++c)
            pFrame[c] = (1.0f - k) * pMedia->GetSample(below, c) + k * pMedia->GetSample(above, c);
    }
    pOwner->AddStreamData(pBlock, f, n, lanes, pOut);
}

void CSeqClipWave::RecordWave(ISeqIO* pOwner, CSeqBlockInfo* pBlock, CSeqSegment* pSegment)
{
    if (!pOwner || !pBlock || !pSegment)
        return;
    MediaForRecording(0);
    if (CSeqSharedWave* pNew = GetWaveMedia(); pNew && pNew->GetFrameCount() == 0)
        pNew->SetFormat(4, static_cast<DWORD>(pBlock->m_sampleRate));
    if (CSeqSharedWave* pMedia = GetWaveMedia()) {
        DWORD floats = 0;
        const float* pBuffer = pOwner->GetRecordBuffer(floats);
        const DWORD recorded = floats / 4;
        const DWORD first = static_cast<DWORD>(pSegment->m_offset);
        if (pBuffer && first < recorded)
            pMedia->AppendFrames(pBuffer + static_cast<size_t>(first) * 4,
                                 std::min(static_cast<DWORD>(pSegment->m_frames), recorded - first), 4);
    }
    SetLengthInSamples(GetLengthInSamples(pBlock->m_samplesPerBeat) + pSegment->m_frames, pBlock->m_samplesPerBeat);
}

Gdiplus::Bitmap* CSeqClipWave::RenderThumbnail(double from, double to, float width, float height)
{
    DWORD colors[7];
    if (Gdiplus::Bitmap* pCached = CachedThumbnail(from, to, width, height, colors))
        return pCached;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    CSeqSharedWave* pMedia = GetWaveMedia();
    CSeqManager* pManager = GetManager();
    if (w <= 0 || h <= 0 || !(from < to) || !pMedia || pMedia->GetFrameCount() == 0 || !pManager)
        return nullptr;
    const double s = pManager->GetSamplesPerBeat();
    const LONGLONG rangeStart = static_cast<LONGLONG>(ToFrames(std::ceil(s * from)));
    const LONGLONG rangeEnd = static_cast<LONGLONG>(ToFrames(std::ceil(s * to)));
    const int bw = std::max(w, 2), bh = std::max(h, 1);
    auto pBitmap = std::make_unique<Gdiplus::Bitmap>(bw, bh, PixelFormat32bppPARGB);
    Gdiplus::Graphics graphics(pBitmap.get());
    const float half = static_cast<float>(h) / 2.0f;
    Gdiplus::Pen centre(Gdiplus::Color(colors[2]), 1.0f);
    graphics.DrawLine(&centre, 0.0f, static_cast<float>(h / 2), static_cast<float>(bw), static_cast<float>(h / 2));

    const LONGLONG range = rangeEnd - rangeStart;
    if (range > 1) {
        const double u = static_cast<double>(bw - 1) / static_cast<double>(range - 1);
        const LONGLONG step = std::max<LONGLONG>(1, static_cast<LONGLONG>(1.0 / (24.0 * u)));
        LONGLONG first = rangeStart;
        if (step > 1)
            first = (rangeStart / step) * step;
        std::vector<float> highs(static_cast<size_t>(bw)), lows(static_cast<size_t>(bw));
        std::vector<bool> seen(static_cast<size_t>(bw), false);
        const DWORD lanes = std::min<DWORD>(pMedia->GetChannels(), 4);
        for (LONGLONG sample = std::max<LONGLONG>(first, 0); sample < rangeEnd && sample < pMedia->GetFrameCount();
             sample += step) {
            const long pixel = std::lrint(static_cast<double>(sample - rangeStart) * u);
            if (pixel < 0)
                continue;
            if (pixel >= bw)
                break;
            const size_t x = static_cast<size_t>(pixel);
            for (DWORD c = 0; c < lanes; ++c) {
                const float v = pMedia->GetSample(static_cast<DWORD>(sample), c);
                if (!seen[x]) {
                    highs[x] = lows[x] = pMedia->GetSample(static_cast<DWORD>(sample), 0);
                    seen[x] = true;
                }
                highs[x] = std::max(highs[x], v);
                lows[x] = std::min(lows[x], v);
            }
        }
        std::vector<Gdiplus::PointF> shape;
        for (int x = 0; x < bw; ++x)
            if (seen[static_cast<size_t>(x)])
                shape.emplace_back(static_cast<float>(x), half - half * highs[static_cast<size_t>(x)]);
        for (int x = bw - 1; x >= 0; --x)
            if (seen[static_cast<size_t>(x)])
                shape.emplace_back(static_cast<float>(x), half - half * lows[static_cast<size_t>(x)]);
        if (shape.size() >= 2) {
            Gdiplus::SolidBrush brush{Gdiplus::Color(colors[1])};
            graphics.FillPolygon(&brush, shape.data(), static_cast<INT>(shape.size()));
        }
    }
    return KeepThumbnail(pBitmap.release(), from, to, colors);
}
