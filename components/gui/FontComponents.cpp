#include "components/gui/FontComponents.h"

#include <memory>

#include "components/gui/DrawingKeywords.h"
#include "components/gui/GuiPulls.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/StringFormat.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/Resources.h"
#include "plugin/StringHelpers.h"

using namespace guipulls;

namespace {

constexpr WORD kFontPanelResource = 4005;
constexpr int kEmbeddedFontsChanged = 1;

// The listener takes its kinds by reference; the list lives to the end of the constructor call.
std::vector<int>& KindList(std::vector<int>&& kinds) { return kinds; }

CFontSpec* PullFont(CInst* pInst, int input, DWORD id)
{
    CConnectorIn* pIn = pInst->GetInput(input);
    return pIn ? pIn->GetFont(id) : nullptr;
}

} // namespace

// ---- CInstFont ------------------------------------------------------------------------------------

CInstFont::CInstFont(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstProperty(typeId, pParent, pPosition), ISynthListener(CInst::GetSynth(), KindList({kEmbeddedFontsChanged}))
{
}

CInstFont::~CInstFont() = default;

CString CInstFont::GetName() { return LoadResString(22083); }

CString CInstFont::GetDescription() { return LoadResString(22084); }

void CInstFont::RebuildFont(DWORD id)
{
    CString face = PullString(this, 0, id);
    if (face.IsEmpty())
        face = GetFontFaceName(&m_font);
    std::vector<CString> fallbacks;
    TokenizeByDelimiters(PullString(this, 3, id), fallbacks, {",", "\r\n", "\n"}, true);
    float size = PullFloat(this, 1, id);
    if (!(size > 0.0f))
        size = 1.0f;
    const int style = ParseFontStyle(PullString(this, 2, id));
    m_font = CFontSpec(face, fallbacks, size, style);
}

void CInstFont::LoadData(CArchive& ar, short version)
{
    if (version <= 158) {
        m_bRebuildAtStart = true;
        AddToSoundList();
        return;
    }
    CInstProperty::LoadData(ar, version);
    m_font.Load(ar, version);
}

void CInstFont::SaveData(CArchive& ar)
{
    CInstProperty::SaveData(ar);
    m_font.Save(ar);
}

void CInstFont::Init()
{
    if (m_bRebuildAtStart)
        RebuildFont(NewTriggerId());
}

void CInstFont::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    RebuildFont(id);
    if (IsPropertyMode() && m_propertyLink)
        m_propertyLink->Trigger(NewTriggerId(), 1);
    Fire(this, 0, NewTriggerId());
}

void CInstFont::OnPropertyValueChanged(DWORD id, int outputIndex)
{
    (void)outputIndex;
    if (!m_propertyLink)
        return;
    const CFontSpec* pPanel = m_propertyLink->GetFont(id, 0);
    m_font = pPanel ? *pPanel : CFontSpec();
    Fire(this, 0, id);
}

void CInstFont::CreatePropertyModule() { CreatePanelModuleFromResource(*this, m_propertyLink, kFontPanelResource); }

CFontSpec* CInstFont::R2L_GetFont(DWORD id, CConnectorOut* pAsking, int index)
{
    (void)id;
    (void)pAsking;
    (void)index;
    return &m_font;
}

void CInstFont::OnSynthEvent(int nKind)
{
    (void)nKind;
    if (!IsRemoved(true))
        Fire(this, 0, NewTriggerId());
}

// ---- CInstFontAttributes --------------------------------------------------------------------------

CString CInstFontAttributes::GetName() { return LoadResString(22072); }

CString CInstFontAttributes::GetDescription() { return LoadResString(22073); }

void CInstFontAttributes::Refresh(DWORD id)
{
    const CFontSpec* pFont = PullFont(this, 0, id);
    m_font = pFont ? *pFont : CFontSpec();
    m_bUnread = false;
}

const CFontSpec& CInstFontAttributes::FontFor(DWORD id)
{
    if (m_bUnread)
        Refresh(id);
    return m_font;
}

void CInstFontAttributes::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    Refresh(id);
    for (int i = 0; i < 3; ++i)
        Fire(this, i, id);
}

CString CInstFontAttributes::R2L_GetString(DWORD id, int index)
{
    if (index == 0)
        return FontFor(id).GetFace();
    if (index == 2)
        return FontStyleToText(FontFor(id).GetStyle());
    return CString();
}

float CInstFontAttributes::R2L_GetFloat(DWORD id, int index) { return index == 1 ? FontFor(id).GetSize() : 0.0f; }

// ---- CInstMeasureText -----------------------------------------------------------------------------

CString CInstMeasureText::GetName() { return LoadResString(23304); }

CString CInstMeasureText::GetDescription() { return LoadResString(23303); }

Gdiplus::RectF* CInstMeasureText::R2L_GetArea(DWORD id, int index)
{
    (void)index;
    if (id != m_lastId) {
        m_lastId = id;
        Measure(id);
    }
    return &m_result;
}

void CInstMeasureText::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    Fire(this, 0, id);
}

void CInstMeasureText::Measure(DWORD id)
{
    m_result = Gdiplus::RectF(0, 0, 0, 0);
    if (!m_pSynth || !m_pSynth->m_pWnd)
        return;
    const Gdiplus::RectF* pArea = PullArea(this, 1, id);
    if (!pArea)
        return;
    const Gdiplus::RectF layout = *pArea;
    const CStringW text = PullString(this, 0, id).ToWide();
    if (text.GetLength() == 0)
        return;
    IWindowSeam* pSeam = GetWindowSeam();
    const HWND hWnd = pSeam ? pSeam->GetWindowHandle(m_pSynth->m_pWnd) : nullptr;
    const HDC hDC = GetDC(hWnd);
    if (!hDC)
        return;
    {
        // One unit is one pixel: the unit of the font size and of the area.
        Gdiplus::Graphics graphics(hDC);
        CFontSpec* pSpec = PullFont(this, 2, id);
        CConnectorIn* pFormatIn = GetInput(3);
        const Gdiplus::StringFormat* pFormat = pFormatIn ? pFormatIn->GetStringFormat(id) : nullptr;
        std::unique_ptr<Gdiplus::Font> pOwnFont;
        const Gdiplus::Font* pFont = pSpec ? pSpec->GetGdiplusFont(m_pSynth->m_pFontStore) : nullptr;
        if (!pSpec) {
            pOwnFont = std::make_unique<Gdiplus::Font>(u"Arial Black", 1.0f, Gdiplus::FontStyleRegular,
                                                       Gdiplus::UnitPixel);
            pFont = pOwnFont.get();
        }
        std::unique_ptr<Gdiplus::StringFormat> pOwnFormat;
        if (!pFormat) {
            pOwnFormat = std::make_unique<Gdiplus::StringFormat>();
            pOwnFormat->SetAlignment(Gdiplus::StringAlignmentCenter);
            pOwnFormat->SetLineAlignment(Gdiplus::StringAlignmentCenter);
            pFormat = pOwnFormat.get();
        }
        if (pFont)
            graphics.MeasureString(text.GetString(), text.GetLength(), pFont, layout, pFormat, &m_result);
    }
    ReleaseDC(hWnd, hDC);
}
