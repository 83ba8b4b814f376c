#include "components/gui/DrawingKeywords.h"

#include <climits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "plugin/StringHelpers.h"

namespace {

using Gdiplus::ARGB;

const std::map<std::string, ARGB>& ColorNames()
{
    static const std::map<std::string, ARGB> s_names = {
        {"aliceblue", 0xFFF0F8FF}, {"antiquewhite", 0xFFFAEBD7}, {"aqua", 0xFF00FFFF},
        {"aquamarine", 0xFF7FFFD4}, {"azure", 0xFFF0FFFF}, {"beige", 0xFFF5F5DC},
        {"bisque", 0xFFFFE4C4}, {"black", 0xFF000000}, {"blanchedalmond", 0xFFFFEBCD},
        {"blue", 0xFF0000FF}, {"blueviolet", 0xFF8A2BE2}, {"brown", 0xFFA52A2A},
        {"burlywood", 0xFFDEB887}, {"cadetblue", 0xFF5F9EA0}, {"chartreuse", 0xFF7FFF00},
        {"chocolate", 0xFFD2691E}, {"coral", 0xFFFF7F50}, {"cornflowerblue", 0xFF6495ED},
        {"cornsilk", 0xFFFFF8DC}, {"crimson", 0xFFDC143C}, {"cyan", 0xFF00FFFF},
        {"darkblue", 0xFF00008B}, {"darkcyan", 0xFF008B8B}, {"darkgoldenrod", 0xFFB8860B},
        {"darkgray", 0xFFA9A9A9}, {"darkgreen", 0xFF006400}, {"darkkhaki", 0xFFBDB76B},
        {"darkmagenta", 0xFF8B008B}, {"darkolivegreen", 0xFF556B2F}, {"darkorange", 0xFFFF8C00},
        {"darkorchid", 0xFF9932CC}, {"darkred", 0xFF8B0000}, {"darksalmon", 0xFFE9967A},
        {"darkseagreen", 0xFF8FBC8B}, {"darkslateblue", 0xFF483D8B}, {"darkslategray", 0xFF2F4F4F},
        {"darkturquoise", 0xFF00CED1}, {"darkviolet", 0xFF9400D3}, {"deeppink", 0xFFFF1493},
        {"deepskyblue", 0xFF00BFFF}, {"dimgray", 0xFF696969}, {"dodgerblue", 0xFF1E90FF},
        {"firebrick", 0xFFB22222}, {"floralwhite", 0xFFFFFAF0}, {"forestgreen", 0xFF228B22},
        {"fuchsia", 0xFFFF00FF}, {"gainsboro", 0xFFDCDCDC}, {"ghostwhite", 0xFFF8F8FF},
        {"gold", 0xFFFFD700}, {"goldenrod", 0xFFDAA520}, {"gray", 0xFF808080},
        {"green", 0xFF008000}, {"greenyellow", 0xFFADFF2F}, {"honeydew", 0xFFF0FFF0},
        {"hotpink", 0xFFFF69B4}, {"indianred", 0xFFCD5C5C}, {"indigo", 0xFF4B0082},
        {"ivory", 0xFFFFFFF0}, {"khaki", 0xFFF0E68C}, {"lavender", 0xFFE6E6FA},
        {"lavenderblush", 0xFFFFF0F5}, {"lawngreen", 0xFF7CFC00}, {"lemonchiffon", 0xFFFFFACD},
        {"lightblue", 0xFFADD8E6}, {"lightcoral", 0xFFF08080}, {"lightcyan", 0xFFE0FFFF},
        {"lightgoldenrodyellow", 0xFFFAFAD2}, {"lightgray", 0xFFD3D3D3}, {"lightgreen", 0xFF90EE90},
        {"lightpink", 0xFFFFB6C1}, {"lightsalmon", 0xFFFFA07A}, {"lightseagreen", 0xFF20B2AA},
        {"lightskyblue", 0xFF87CEFA}, {"lightslategray", 0xFF778899}, {"lightsteelblue", 0xFFB0C4DE},
        {"lightyellow", 0xFFFFFFE0}, {"lime", 0xFF00FF00}, {"limegreen", 0xFF32CD32},
        {"linen", 0xFFFAF0E6}, {"magenta", 0xFFFF00FF}, {"maroon", 0xFF800000},
        {"mediumaquamarine", 0xFF66CDAA}, {"mediumblue", 0xFF0000CD}, {"mediumorchid", 0xFFBA55D3},
        {"mediumpurple", 0xFF9370DB}, {"mediumseagreen", 0xFF3CB371}, {"mediumslateblue", 0xFF7B68EE},
        {"mediumspringgreen", 0xFF00FA9A}, {"mediumturquoise", 0xFF48D1CC}, {"mediumvioletred", 0xFFC71585},
        {"midnightblue", 0xFF191970}, {"mintcream", 0xFFF5FFFA}, {"mistyrose", 0xFFFFE4E1},
        {"moccasin", 0xFFFFE4B5}, {"navajowhite", 0xFFFFDEAD}, {"navy", 0xFF000080},
        {"oldlace", 0xFFFDF5E6}, {"olive", 0xFF808000}, {"olivedrab", 0xFF6B8E23},
        {"orange", 0xFFFFA500}, {"orangered", 0xFFFF4500}, {"orchid", 0xFFDA70D6},
        {"palegoldenrod", 0xFFEEE8AA}, {"palegreen", 0xFF98FB98}, {"paleturquoise", 0xFFAFEEEE},
        {"palevioletred", 0xFFDB7093}, {"papayawhip", 0xFFFFEFD5}, {"peachpuff", 0xFFFFDAB9},
        {"peru", 0xFFCD853F}, {"pink", 0xFFFFC0CB}, {"plum", 0xFFDDA0DD},
        {"powderblue", 0xFFB0E0E6}, {"purple", 0xFF800080}, {"red", 0xFFFF0000},
        {"rosybrown", 0xFFBC8F8F}, {"royalblue", 0xFF4169E1}, {"saddlebrown", 0xFF8B4513},
        {"salmon", 0xFFFA8072}, {"sandybrown", 0xFFF4A460}, {"seagreen", 0xFF2E8B57},
        {"seashell", 0xFFFFF5EE}, {"sienna", 0xFFA0522D}, {"silver", 0xFFC0C0C0},
        {"skyblue", 0xFF87CEEB}, {"slateblue", 0xFF6A5ACD}, {"slategray", 0xFF708090},
        {"snow", 0xFFFFFAFA}, {"springgreen", 0xFF00FF7F}, {"steelblue", 0xFF4682B4},
        {"tan", 0xFFD2B48C}, {"teal", 0xFF008080}, {"thistle", 0xFFD8BFD8},
        {"tomato", 0xFFFF6347}, {"transparent", 0x00FFFFFF}, {"turquoise", 0xFF40E0D0},
        {"violet", 0xFFEE82EE}, {"wheat", 0xFFF5DEB3}, {"white", 0xFFFFFFFF},
        {"whitesmoke", 0xFFF5F5F5}, {"yellow", 0xFFFFFF00}, {"yellowgreen", 0xFF9ACD32},
    };
    return s_names;
}

constexpr ARGB kOpaqueBlack = 0xFF000000;

bool LookUpColor(const CString& name, ARGB& argb)
{
    const auto& names = ColorNames();
    const auto it = names.find(name.str());
    if (it == names.end())
        return false;
    argb = it->second;
    return true;
}

int HexDigit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return 0;
}

// Digits that are no hex digit count as 0.
ARGB ReadHex(const CString& digits)
{
    ARGB value = 0;
    for (int i = 0; i < digits.GetLength(); ++i)
        value = (value << 4) | static_cast<ARGB>(HexDigit(digits[i]));
    return value;
}

ARGB HexColor(const CString& digits)
{
    switch (digits.GetLength()) {
    case 8:
        return ReadHex(digits);
    case 6:
        return 0xFF000000 | ReadHex(digits);
    case 3: {
        ARGB argb = 0xFF;
        for (int i = 0; i < 3; ++i)
            argb = (argb << 8) | static_cast<ARGB>(HexDigit(digits[i]) * 17);
        return argb;
    }
    default:
        return kOpaqueBlack;
    }
}

// Leading white space skipped, an optional sign, digits up to the first other character; no digits
// read as 0. Saturates instead of overflowing.
long ReadDecimal(const CString& text)
{
    const std::string& s = text.str();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r')))
        ++i;
    bool bNegative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        bNegative = s[i++] == '-';
    long value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        value = value > INT_MAX / 10 ? INT_MAX : value * 10 + (s[i] - '0');
    return bNegative ? -value : value;
}

ARGB Channel(long value) { return static_cast<ARGB>(value < 0 ? 0 : value > 255 ? 255 : value); }

ARGB FieldsColor(CString text)
{
    text.Replace(",", ":");
    std::vector<CString> fields;
    SplitString(text, fields, ":", true, true);
    std::vector<long> v;
    for (const CString& field : fields)
        v.push_back(ReadDecimal(field));
    long a = 255, r = 0, g = 0, b = 0;
    switch (v.size()) {
    case 1: r = g = b = v[0]; break;
    case 2: a = v[0]; r = g = b = v[1]; break;
    case 3: r = v[0]; g = v[1]; b = v[2]; break;
    case 4: a = v[0]; r = v[1]; g = v[2]; b = v[3]; break;
    default: break;
    }
    return Channel(a) << 24 | Channel(r) << 16 | Channel(g) << 8 | Channel(b);
}

// A keyword table: each value with its keywords; every value is also its own decimal text.
using KeywordTable = std::vector<std::pair<int, std::vector<const char*>>>;

int ParseKeyword(const CString& text, const KeywordTable& table)
{
    if (text.IsEmpty())
        return 0;
    CString lower = text;
    lower.MakeLower();
    for (const auto& [value, keywords] : table) {
        if (lower.str() == std::to_string(value))
            return value;
        for (const char* pszKeyword : keywords)
            if (lower == pszKeyword)
                return value;
    }
    return 0;
}

const KeywordTable& HatchTable()
{
    static const KeywordTable s_table = [] {
        static const char* const s_names[] = {
            "vertical", "forwarddiagonal", "backwarddiagonal", "cross", "diagonalcross", "05percent",
            "10percent", "20percent", "25percent", "30percent", "40percent", "50percent", "60percent",
            "70percent", "75percent", "80percent", "90percent", "lightdownwarddiagonal", "lightupwarddiagonal",
            "darkdownwarddiagonal", "darkupwarddiagonal", "widedownwarddiagonal", "wideupwarddiagonal",
            "lightvertical", "lighthorizontal", "narrowvertical", "narrowhorizontal", "darkvertical",
            "darkhorizontal", "dasheddownwarddiagonal", "dashedupwarddiagonal", "dashedhorizontal",
            "dashedvertical", "smallconfetti", "largeconfetti", "zigzag", "wave", "diagonalbrick",
            "horizontalbrick", "weave", "plaid", "divot", "dottedgrid", "dotteddiamond", "shingle", "trellis",
            "sphere", "smallgrid", "smallcheckerboard", "largecheckerboard", "outlineddiamond", "soliddiamond",
        };
        KeywordTable table;
        for (int i = 0; i < 52; ++i)
            table.push_back({i + 1, {s_names[i]}});
        table[1].second.push_back("downwarddiagonal");
        table[2].second.push_back("upwarddiagonal");
        table[3].second.push_back("largegrid");
        return table;
    }();
    return s_table;
}

} // namespace

Gdiplus::ARGB ParseColorText(CString text)
{
    text.Trim();
    text.TrimLeft('(');
    text.TrimRight(')');
    text.Trim();
    text.MakeLower();
    if (text.IsEmpty())
        return kOpaqueBlack;
    ARGB argb = 0;
    if (LookUpColor(text, argb))
        return argb;
    text.TrimLeft('t');
    if (LookUpColor(text, argb))
        return (argb >> 24) > 0x80 ? (argb & 0x00FFFFFF) | 0x80000000 : argb;
    if (text.Left(2) == "0x")
        return HexColor(text.Mid(2));
    if (text.Left(1) == "#")
        return HexColor(text.Mid(1));
    return FieldsColor(text);
}

int ParseDashStyle(CString text)
{
    static const KeywordTable s_table = {{1, {"dash"}}, {2, {"dot"}}, {3, {"dashdot"}}, {4, {"dashdotdot"}}};
    return ParseKeyword(text, s_table);
}

int ParseDashCap(CString text)
{
    static const KeywordTable s_table = {{2, {"round"}}, {3, {"triangle"}}};
    return ParseKeyword(text, s_table);
}

int ParseLineCap(CString text)
{
    static const KeywordTable s_table = {
        {1, {"square"}},        {2, {"round"}},          {3, {"triangle"}},      {16, {"noanchor"}},
        {17, {"squareanchor"}}, {18, {"roundanchor"}},   {19, {"diamondanchor"}}, {20, {"arrowanchor"}},
        {240, {"anchormask"}},  {255, {"custom"}},
    };
    return ParseKeyword(text, s_table);
}

int ParseLineJoin(CString text)
{
    static const KeywordTable s_table = {{1, {"bevel"}}, {2, {"round"}}, {3, {"miterclipped"}}};
    return ParseKeyword(text, s_table);
}

int ParsePenAlignment(CString text)
{
    static const KeywordTable s_table = {{1, {"inset"}}};
    return ParseKeyword(text, s_table);
}

int ParseHatchStyle(CString text) { return ParseKeyword(text, HatchTable()); }

int ParseWrapMode(CString text)
{
    static const KeywordTable s_table = {{1, {"flipx"}}, {2, {"flipy"}}, {3, {"flipxy"}}, {4, {"clamp"}}};
    return ParseKeyword(text, s_table);
}

int ParseFontStyle(CString text)
{
    if (text.IsEmpty())
        return 0;
    if (const long number = ReadDecimal(text))
        return static_cast<int>(number);
    text.MakeLower();
    int style = 0;
    if (text.Find("bold") >= 0)
        style |= 1;
    if (text.Find("italic") >= 0)
        style |= 2;
    if (text.Find("underline") >= 0)
        style |= 4;
    if (text.Find("strike") >= 0)
        style |= 8;
    return style;
}

CString DashStyleToText(int style)
{
    switch (style) {
    case 1: return "dash";
    case 2: return "dot";
    case 3: return "dashdot";
    case 4: return "dashdotdot";
    default: return "solid";
    }
}

CString FontStyleToText(int style)
{
    if (style & ~15)
        return FormatString("%d", style);
    static const char* const s_words[] = {"bold", "italic", "underline", "strike"};
    CString text;
    for (int bit = 0; bit < 4; ++bit) {
        if (!(style & (1 << bit)))
            continue;
        if (!text.IsEmpty())
            text += ", ";
        text += s_words[bit];
    }
    return text;
}
