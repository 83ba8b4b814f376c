#pragma once
// The answers a text-holding component gives when a typed input asks it for another value type:
// the text read as an area, point, colour, paint tool, font, string format or one of four lists.
// The answers are owned here and stay valid until the next request of the same kind; the list
// caches are rebuilt only after MarkStale. Also the one-line text of a MIDI message.
// Thread of the owning component's requests; nothing is locked.

#include <memory>
#include <vector>

#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/mfc/CString.h"

class CPaintTool;
class CFontSpec;
class CMidiMessage;
namespace Gdiplus {
class StringFormat;
}

class CTextValueAnswers {
public:
    // bLineBreaks: line breaks separate items too (a multi-line text).
    explicit CTextValueAnswers(bool bLineBreaks);
    ~CTextValueAnswers();
    CTextValueAnswers(const CTextValueAnswers&) = delete;
    CTextValueAnswers& operator=(const CTextValueAnswers&) = delete;

    // The text's items at the separator, trimmed; none for an empty text.
    std::vector<CString> Split(const CString& text, const char* pszSeparator) const;

    Gdiplus::RectF* Area(const CString& text);
    Gdiplus::PointF Point(const CString& text) const;
    Gdiplus::ARGB* Color(const CString& text);
    CPaintTool* PaintTool(const CString& text);
    // "face, size, style": the style a number or the words bold, italic, underline and strike.
    // bFaceNeedsSize: a lone first item is not taken as the face.
    CFontSpec* Font(const CString& text, float scale, bool bFaceNeedsSize);
    // "flags, alignment, line alignment", each a number or keywords.
    Gdiplus::StringFormat* StringFormat(const CString& text);

    void MarkStale();
    std::vector<int>* IntArray(const CString& text);
    std::vector<float>* FloatArray(const CString& text);
    std::vector<CString>* StringArray(const CString& text);
    std::vector<Gdiplus::PointF>* PointArray(const CString& text);

private:
    bool m_bLineBreaks;
    Gdiplus::RectF m_area;
    CString m_areaText;   // the text m_area was read from
    bool m_bAreaRead = false;
    Gdiplus::ARGB m_colour = 0xFF000000;
    std::unique_ptr<CPaintTool> m_pPaintTool;
    std::unique_ptr<CFontSpec> m_pFont;
    std::unique_ptr<Gdiplus::StringFormat> m_pFormat;
    std::unique_ptr<std::vector<float>> m_pFloats;
    std::unique_ptr<std::vector<int>> m_pInts;
    std::unique_ptr<std::vector<CString>> m_pStrings;
    std::unique_ptr<std::vector<Gdiplus::PointF>> m_pPoints;
    bool m_floatsStale = true;
    bool m_intsStale = true;
    bool m_stringsStale = true;
    bool m_pointsStale = true;
};

// The line a channel message shows ("NOTEON note=60 vel=100 ch=2" and so on); false for poly
// pressure, system messages and an empty message, which show nothing.
bool MidiMessageText(const CMidiMessage& message, CString& text);
