#include "sequencer/SeqClip.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "components/gui/DrawingFunctions.h"
#include "components/gui/DrawingScopes.h"
#include "editor/support/Styles.h"
#include "editor/support/styles/StyleFonts.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/GraphicsPath.h"
#include "platform/gdiplus/Pens.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "sequencer/SeqIO.h"
#include "sequencer/SeqManager.h"
#include "sequencer/SeqMedia.h"
#include "sequencer/SeqTrack.h"
#include "sequencer/SeqView.h"

namespace {

// A clip taller than this has a title bar of kTitleHeight pixels.
constexpr float kTitleMinClipHeight = 42.0f;
constexpr float kTitleHeight = 12.0f;
constexpr unsigned kTitleFontIndex = 58;
constexpr float kTitleFontSize = 10.0f;
constexpr int kColorSets = 11;

ISeqView* ViewOf(CSeqManager* pManager) { return pManager ? pManager->GetView() : nullptr; }

} // namespace

CSeqClip::CSeqClip(CSeqTrack* pTrack) : m_pTrack(pTrack) {}

CSeqClip::~CSeqClip() { SetMedia(nullptr); }

CSeqManager* CSeqClip::GetManager() const
{
    if (!m_pTrack || !m_pTrack->GetOwner())
        return nullptr;
    CSynth* pSynth = m_pTrack->GetOwner()->GetSeqSynth();
    return pSynth ? pSynth->GetSeqManager() : nullptr;
}

double CSeqClip::ManagerSamplesPerBeat(double s) const
{
    if (s > 0.0)
        return s;
    CSeqManager* pManager = GetManager();
    return pManager ? pManager->GetSamplesPerBeat() : 0.0;
}

void CSeqClip::SetMedia(CSeqSharedMedia* pMedia)
{
    if (pMedia == m_pMedia)
        return;
    if (CSeqSharedMedia* pOld = m_pMedia) {
        m_pMedia = nullptr;
        pOld->RemoveOwner(this);
        if (pOld->GetOwners().empty())
            delete pOld;
    }
    m_pMedia = pMedia;
    if (m_pMedia)
        m_pMedia->AddOwner(this);
}

void CSeqClip::Save(CArchive& ar)
{
    ar << m_name;
    ar << m_colorIndex;
    ar << m_start;
    ar << m_length.m_unit;
    ar << m_length.m_value;
    ar << m_mediaOffset;
    ar << (m_pMedia ? m_pMedia->m_index : -1);
}

void CSeqClip::Load(CArchive& ar, WORD version)
{
    (void)version;
    int unit = 0;
    int mediaIndex = -1;
    ar >> m_name;
    ar >> m_colorIndex;
    ar >> m_start;
    ar >> unit;
    ar >> m_length.m_value;
    ar >> m_mediaOffset;
    ar >> mediaIndex;
    if ((unit != CSeqLength::kSamples && unit != CSeqLength::kBeats) || !std::isfinite(m_start) ||
        !std::isfinite(m_length.m_value) || !std::isfinite(m_mediaOffset))
        throw CArchiveException(CArchiveException::badSchema);
    m_length.m_unit = unit;
    CSeqManager* pManager = GetManager();
    SetMedia(pManager ? pManager->GetMediaPool().GetMedia(mediaIndex) : nullptr);
    m_pendingMediaIndex = m_pMedia ? -1 : mediaIndex;
}

void CSeqClip::ResolvePendingMedia(CSeqMediaPool& pool)
{
    if (m_pendingMediaIndex >= 0 && !m_pMedia)
        SetMedia(pool.GetMedia(m_pendingMediaIndex));
    m_pendingMediaIndex = -1;
}

bool CSeqClip::SetMediaOffset(double offset)
{
    CSeqManager* pManager = GetManager();
    if (!pManager)
        return false;
    const double mediaBeats = GetMediaLength().InBeats(pManager->GetSamplesPerBeat());
    offset = std::max(0.0, std::min(offset, mediaBeats));
    if (offset == m_mediaOffset)
        return false;
    m_mediaOffset = offset;
    return true;
}

CSeqLength CSeqClip::GetMediaLength()
{
    if (m_pMedia)
        return m_pMedia->GetLength();
    return CSeqLength();
}

bool CSeqClip::SetRecording(bool bRecording)
{
    if (bRecording == m_recording)
        return false;
    m_recording = bRecording;
    return true;
}

void CSeqClip::PrepareRecording(bool bTake)
{
    if (!bTake) {
        if (m_pMedia && m_pMedia->HasSupply())
            m_pMedia->ReleaseSupply();
        return;
    }
    m_name.str().reserve(32);
    if (!m_pMedia && !m_pSpareMedia) {
        m_pSpareMedia.reset(CSeqMediaPool::NewMedia(GetType(), nullptr));
        if (m_pSpareMedia)
            m_pSpareMedia->ReserveOwners(4);
    }
    if (CSeqSharedMedia* pMedia = m_pMedia ? m_pMedia : m_pSpareMedia.get())
        pMedia->SupplyRecording();
}

double CSeqClip::GetLengthInBeats(double s) { return m_length.InBeats(ManagerSamplesPerBeat(s)); }

double CSeqClip::GetLengthInSamples(double s) { return m_length.InSamples(ManagerSamplesPerBeat(s)); }

bool CSeqClip::SetStart(double x, int mode)
{
    if (mode == 2) {
        const double delta = std::max(x - m_start, -m_mediaOffset);
        if (delta == 0.0)
            return false;
        m_mediaOffset += delta;
        m_start += delta;
    } else {
        if (x == m_start)
            return false;
        m_start = x;
    }
    if (m_pTrack)
        m_pTrack->SortClips();
    return true;
}

bool CSeqClip::SetLengthInBeats(double beats, double s) { return m_length.SetBeats(beats, ManagerSamplesPerBeat(s)); }

bool CSeqClip::SetLengthInSamples(double samples, double s)
{
    return m_length.SetSamples(samples, ManagerSamplesPerBeat(s));
}

bool CSeqClip::GetSegmentValue(CSeqBlockInfo* pBlock, CSeqSegment* pSegment, float& value)
{
    (void)pBlock, (void)pSegment, (void)value;
    return false;
}

void CSeqClip::AddPoint(double time, float value) { (void)time, (void)value; }

void CSeqClip::PlayWave(ISeqIO* pOwner, CSeqBlockInfo* pBlock, CSeqSegment* pSegment)
{
    (void)pOwner, (void)pBlock, (void)pSegment;
}

void CSeqClip::RecordWave(ISeqIO* pOwner, CSeqBlockInfo* pBlock, CSeqSegment* pSegment)
{
    (void)pOwner, (void)pBlock, (void)pSegment;
}

void CSeqClip::CollectMidi(CSeqBlockInfo* pBlock, CSeqSegment* pSegment, std::vector<CMidiMessage*>& messages)
{
    (void)pBlock, (void)pSegment, (void)messages;
}

void CSeqClip::AddMidi(double time, const CMidiMessage& message) { (void)time, (void)message; }

void CSeqClip::GetViewRect(float rect[4]) const
{
    rect[0] = rect[1] = rect[2] = rect[3] = 0.0f;
    CSeqManager* pManager = GetManager();
    ISeqView* pView = pManager ? pManager->GetView() : nullptr;
    if (!pView || !m_pTrack)
        return;
    const double ppb = pView->GetPixelsPerBeat();
    const float* lane = m_pTrack->GetViewData().m_lane;
    rect[0] = static_cast<float>((m_start - pView->GetScrollInBeats()) * ppb + pView->GetTimelineLeft());
    rect[1] = lane[1] + 1;
    rect[2] = static_cast<float>(m_length.InBeats(ManagerSamplesPerBeat(0.0)) * ppb);
    rect[3] = lane[3] - 4;
}

void CSeqClip::GetColors(DWORD colors[7]) const
{
    static const char* const kParts[7] = {"Background",      "ForegroundMain",  "ForegroundSecondary", "Border",
                                          "TitleBackground", "TitleForeground", "TitleSeparator"};
    const int set = std::clamp(m_colorIndex, 0, kColorSets - 1) + 1;
    const CStyleKeyTable& keys = GetUiStyleKeys();
    for (int i = 0; i < 7; ++i) {
        CString key;
        key.Format("ColorSequencerClipColor%d%s%s", set, m_selected ? "Selected" : "", kParts[i]);
        colors[i] = GetUiStyle(keys.Find(key)).m_color;
    }
}

void CSeqClip::Draw(Gdiplus::Graphics* pGraphics)
{
    if (!pGraphics)
        return;
    float r[4];
    GetViewRect(r);
    if (r[2] <= 0.0f || r[3] <= 0.0f)
        return;
    DWORD colors[7];
    GetColors(colors);
    CAntiAliasScope antiAlias(pGraphics, false);
    const Gdiplus::RectF rect(r[0], r[1], r[2], r[3]);
    const float corner = std::min(GetUiStyle(UiStyle::FloatSequencerClipCorner).m_float, 0.25f * std::min(r[2], r[3]));
    Gdiplus::GraphicsPath outline;
    AddRoundRectToPath(&outline, rect, corner, corner, corner, corner);
    Gdiplus::SolidBrush background{Gdiplus::Color(colors[0])};
    pGraphics->FillPath(&background, &outline);
    {
        CClipScope clip(pGraphics, outline, Gdiplus::CombineModeIntersect);
        if (r[3] > kTitleMinClipHeight) {
            Gdiplus::SolidBrush title{Gdiplus::Color(colors[4])};
            pGraphics->FillRectangle(&title, r[0], r[1], r[2], kTitleHeight);
            std::unique_ptr<Gdiplus::Font> pFont(CreateStyleFont(kTitleFontIndex, kTitleFontSize));
            DrawStringInRect(pGraphics, Gdiplus::RectF(r[0] + 3.0f, r[1], r[2] - 6.0f, kTitleHeight), m_name, pFont.get(),
                             Gdiplus::Color(colors[5]), 0, 1, false);
            Gdiplus::Pen separator(Gdiplus::Color(colors[6]), 1.0f);
            pGraphics->DrawLine(&separator, r[0], r[1] + kTitleHeight, r[0] + r[2], r[1] + kTitleHeight);
        }
        DrawContents(pGraphics, r);
    }
    Gdiplus::Pen border(Gdiplus::Color(colors[3]), 1.0f);
    pGraphics->DrawPath(&border, &outline);
}

void CSeqClip::DrawContents(Gdiplus::Graphics* pGraphics, const float area[4])
{
    ISeqView* pView = ViewOf(GetManager());
    if (m_recording || !pGraphics || !pView || !m_pTrack)
        return;
    const double ppb = pView->GetPixelsPerBeat();
    if (!(ppb > 0.0))
        return;
    const float title = area[3] > kTitleMinClipHeight ? kTitleHeight : 0.0f;
    const float* lane = m_pTrack->GetViewData().m_visibleLane;
    const float left = std::max(area[0], lane[0]);
    const float top = std::max(area[1] + title, lane[1]);
    const float right = std::min(area[0] + area[2], lane[0] + lane[2]);
    const float bottom = std::min(area[1] + area[3], lane[1] + lane[3]);
    if (right <= left || bottom <= top)
        return;
    const double from =
        std::max(0.0, (left - pView->GetTimelineLeft()) / ppb + pView->GetScrollInBeats() + m_mediaOffset - m_start);
    const double to = from + (right - left) / ppb;
    const float x0 = std::round(left), y0 = std::round(top);
    const float w = std::round(right) - x0, h = std::round(bottom) - y0;
    if (Gdiplus::Bitmap* pBitmap = RenderThumbnail(from, to, w, h))
        pGraphics->DrawImage(pBitmap, x0, y0);
}

Gdiplus::Bitmap* CSeqClip::RenderThumbnail(double from, double to, float width, float height)
{
    (void)from, (void)to, (void)width, (void)height;
    return nullptr;
}

Gdiplus::Bitmap* CSeqClip::CachedThumbnail(double from, double to, float width, float height, DWORD colors[7])
{
    GetColors(colors);
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    if (m_pThumbnail && static_cast<int>(m_pThumbnail->GetWidth()) == w &&
        static_cast<int>(m_pThumbnail->GetHeight()) == h && m_thumbFrom == from && m_thumbTo == to &&
        m_thumbColors[0] == colors[1] && m_thumbColors[1] == colors[2])
        return m_pThumbnail.get();
    m_pThumbnail.reset();
    return nullptr;
}

Gdiplus::Bitmap* CSeqClip::KeepThumbnail(Gdiplus::Bitmap* pBitmap, double from, double to, const DWORD colors[7])
{
    m_pThumbnail.reset(pBitmap);
    m_thumbFrom = from;
    m_thumbTo = to;
    m_thumbColors[0] = colors[1];
    m_thumbColors[1] = colors[2];
    return pBitmap;
}

CSeqSharedMedia* CSeqClip::MediaForRecording(int type)
{
    CSeqManager* pManager = GetManager();
    if (!pManager)
        return nullptr;
    if (!m_pMedia && m_pSpareMedia && m_pSpareMedia->GetType() == type) {
        pManager->GetMediaPool().Adopt(m_pSpareMedia.get());
        SetMedia(m_pSpareMedia.release());
    }
    if (!m_pMedia)
        SetMedia(pManager->GetMediaPool().CreateMedia(type));
    return m_pMedia && m_pMedia->GetType() == type ? m_pMedia : nullptr;
}

void CSeqClip::CopyInto(CSeqClip& clone) const
{
    clone.m_start = m_start;
    clone.m_mediaOffset = m_mediaOffset;
    clone.m_length = m_length;
    clone.m_name = m_name;
    clone.m_selected = m_selected;
    clone.m_recording = m_recording;
    clone.SetMedia(m_pMedia);
}
