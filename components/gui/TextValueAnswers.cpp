#include "components/gui/TextValueAnswers.h"

#include <cctype>
#include <cstdlib>

#include "components/gui/DrawingKeywords.h"
#include "components/gui/PaintTool.h"
#include "engine/MidiMessage.h"
#include "platform/gdiplus/StringFormat.h"
#include "plugin/FontDescription.h"
#include "plugin/StringHelpers.h"

namespace {

float ItemFloat(const std::vector<CString>& items, size_t n)
{
    return n < items.size() ? static_cast<float>(std::atof(items[n].GetString())) : 0.0f;
}

// The item's number, or when that is 0 the sum of the values of the words found in it.
struct SWordValue {
    const char* pszWord;
    int value;
};
int NumberOrWords(const CString& item, std::initializer_list<SWordValue> words, bool bFirstOnly)
{
    const long number = std::atol(item.GetString());
    if (number != 0)
        return static_cast<int>(number);
    CString upper = item;
    upper.MakeUpper();
    int sum = 0;
    for (const SWordValue& w : words) {
        if (upper.Find(w.pszWord) < 0)
            continue;
        sum += w.value;
        if (bFirstOnly)
            break;
    }
    return sum;
}

Gdiplus::PointF PointFromItem(const CString& item)
{
    CString x, y;
    SplitAtFirst(item, ",", x, y);
    x.TrimLeft();
    y.TrimLeft();
    return Gdiplus::PointF(static_cast<float>(std::atof(x.GetString())), static_cast<float>(std::atof(y.GetString())));
}

// Rebuilds a stale cache from the items (none for an empty text) and answers it.
template <class T, class Convert>
std::vector<T>* CachedList(std::unique_ptr<std::vector<T>>& pCache, bool& bStale, const std::vector<CString>& items,
                           Convert convert)
{
    if (!bStale)
        return pCache.get();
    pCache.reset();
    if (!items.empty()) {
        pCache = std::make_unique<std::vector<T>>();
        pCache->reserve(items.size());
        for (const CString& item : items)
            pCache->push_back(convert(item));
    }
    bStale = false;
    return pCache.get();
}

} // namespace

CTextValueAnswers::CTextValueAnswers(bool bLineBreaks) : m_bLineBreaks(bLineBreaks)
{
    // Room for an area's text, so that taking a new one does not allocate on the audio thread.
    m_areaText.Preallocate(64);
}

CTextValueAnswers::~CTextValueAnswers() = default;

std::vector<CString> CTextValueAnswers::Split(const CString& text, const char* pszSeparator) const
{
    std::vector<CString> items;
    SplitString(text, items, pszSeparator, true, m_bLineBreaks);
    return items;
}

Gdiplus::RectF* CTextValueAnswers::Area(const CString& text)
{
    // Asked again for the same text on every redraw, also on the audio thread: read it once.
    if (m_bAreaRead && text == m_areaText)
        return &m_area;
    // Read in place, as splitting would: the first ask may come on the audio thread, where splitting
    // would allocate. Separators as Split's: ",", and with line breaks CR LF and ", CR LF".
    float values[4] = {};
    const char* p = text.GetString();
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    auto lineBreak = [this](const char* q) { return m_bLineBreaks && q[0] == '\r' && q[1] == '\n'; };
    for (float& value : values) {
        value = static_cast<float>(std::atof(p));
        while (*p && *p != ',' && !lineBreak(p))
            ++p;
        if (!*p)
            break;
        p += *p == ',' ? 1 : 2;
        if (p[-1] == ',' && lineBreak(p))
            p += 2;
    }
    m_area = Gdiplus::RectF(values[0], values[1], values[2], values[3]);
    m_areaText = text;
    m_bAreaRead = true;
    return &m_area;
}

Gdiplus::PointF CTextValueAnswers::Point(const CString& text) const
{
    const std::vector<CString> items = Split(text, ",");
    return Gdiplus::PointF(ItemFloat(items, 0), ItemFloat(items, 1));
}

Gdiplus::ARGB* CTextValueAnswers::Color(const CString& text)
{
    m_colour = ParseColorText(text);
    return &m_colour;
}

CPaintTool* CTextValueAnswers::PaintTool(const CString& text)
{
    m_pPaintTool.reset();
    m_pPaintTool.reset(PaintToolFromText(text));
    return m_pPaintTool.get();
}

CFontSpec* CTextValueAnswers::Font(const CString& text, float scale, bool bFaceNeedsSize)
{
    CString face = "Arial";
    float size = 1.0f;
    int style = 0;
    const std::vector<CString> items = Split(text, ",");
    if (!items.empty() && (!bFaceNeedsSize || items.size() >= 2)) {
        face = items[0];
        size = ItemFloat(items, 1);
    }
    if (items.size() < 2)
        size = 1.0f;
    if (items.size() >= 3)
        style = NumberOrWords(items[2], {{"BOLD", 1}, {"ITALIC", 2}, {"UNDERLINE", 4}, {"STRIKE", 8}}, false);
    m_pFont.reset();
    m_pFont = std::make_unique<CFontSpec>(face, size * scale, style);
    return m_pFont.get();
}

Gdiplus::StringFormat* CTextValueAnswers::StringFormat(const CString& text)
{
    int flags = 0, alignment = 0, lineAlignment = 0;
    const std::vector<CString> items = Split(text, ",");
    if (!items.empty())
        flags = NumberOrWords(items[0], {{"RIGHTTO", 1}, {"VERT", 2}, {"NOWRAP", 4096}}, false);
    if (items.size() >= 2)
        alignment = NumberOrWords(items[1], {{"CENT", 1}, {"RIGHT", 2}, {"FAR", 2}}, true);
    if (items.size() >= 3)
        lineAlignment = NumberOrWords(items[2], {{"CENT", 1}, {"BOTT", 2}, {"DOWN", 2}, {"FAR", 2}}, true);
    m_pFormat.reset();
    m_pFormat = std::make_unique<Gdiplus::StringFormat>(0, 0);
    m_pFormat->SetFormatFlags(flags);
    m_pFormat->SetAlignment(static_cast<Gdiplus::StringAlignment>(alignment));
    m_pFormat->SetLineAlignment(static_cast<Gdiplus::StringAlignment>(lineAlignment));
    return m_pFormat.get();
}

void CTextValueAnswers::MarkStale()
{
    m_floatsStale = m_intsStale = m_stringsStale = m_pointsStale = true;
}

std::vector<int>* CTextValueAnswers::IntArray(const CString& text)
{
    if (!m_intsStale)
        return m_pInts.get();
    return CachedList<int>(m_pInts, m_intsStale, Split(text, ","),
                           [](const CString& s) { return static_cast<int>(std::atol(s.GetString())); });
}

std::vector<float>* CTextValueAnswers::FloatArray(const CString& text)
{
    if (!m_floatsStale)
        return m_pFloats.get();
    return CachedList<float>(m_pFloats, m_floatsStale, Split(text, ","),
                             [](const CString& s) { return static_cast<float>(std::atof(s.GetString())); });
}

std::vector<CString>* CTextValueAnswers::StringArray(const CString& text)
{
    if (!m_stringsStale)
        return m_pStrings.get();
    return CachedList<CString>(m_pStrings, m_stringsStale, Split(text, ","), [](const CString& s) { return s; });
}

std::vector<Gdiplus::PointF>* CTextValueAnswers::PointArray(const CString& text)
{
    if (!m_pointsStale)
        return m_pPoints.get();
    return CachedList<Gdiplus::PointF>(m_pPoints, m_pointsStale, Split(text, ";"), PointFromItem);
}

bool MidiMessageText(const CMidiMessage& message, CString& text)
{
    const int status = message.GetStatus();
    if (status < 0x80 || status >= 0xF0)
        return false;
    const BYTE* p = message.GetData();
    const int n = message.GetLength();
    const int data1 = n > 1 ? p[1] : 0;
    const int data2 = n > 2 ? p[2] : 0;
    const int channel = (status & 0x0F) + 1;
    const char* pszFormat = nullptr;
    switch (status & 0xF0) {
    case 0x80: pszFormat = "NOTEOFF note=%d vel=%d ch=%d"; break;
    case 0x90: pszFormat = "NOTEON note=%d vel=%d ch=%d"; break;
    case 0xB0: pszFormat = "CC data1=%d data2=%d ch=%d"; break;
    case 0xC0: pszFormat = "PROGCHG data1=%d data2=%d ch=%d"; break;
    case 0xD0: pszFormat = "ATOUCH data1=%d data2=%d ch=%d"; break;
    case 0xE0: text = FormatString("PBEND bend=%d ch=%d", data2, channel); return true;
    default: return false;
    }
    text = FormatString(pszFormat, data1, data2, channel);
    return true;
}
