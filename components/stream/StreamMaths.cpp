#include "components/stream/StreamMaths.h"

#include <iterator>

#include "platform/win32/Resources.h"

namespace {

struct SVariant {
    WORD typeId;
    WORD builtAs;
    const char* pszSuffix;
    UINT nameId;
    UINT descriptionId;
};

// Float maths: the first row of an operation is its current id.
constexpr SVariant kMathVariants[] = {
    {15, 15, ":add", 21534, 21533},     {298, 15, ":add", 21534, 21533},    {295, 295, ":sub", 21587, 21586},
    {297, 295, ":sub", 21587, 21586},   {20, 20, ":mul", 21581, 21580},     {78, 20, ":mul", 21581, 21580},
    {294, 294, ":div", 21550, 21549},   {296, 294, ":div", 21550, 21549},   {86, 86, ":min", 21579, 21578},
    {307, 86, ":min", 21579, 21578},    {85, 85, ":max", 21577, 21576},     {308, 85, ":max", 21577, 21576},
    {38, 38, ":rcp", 21583, 21582},     {1133, 1133, ":abs", 22119, 22118}, {1135, 1135, ":inv", 22121, 22120},
    {1137, 1137, ":sqrt", 22123, 22122},
};

constexpr SVariant kMathDoubleVariants[] = {
    {522, 522, ":add", 21573, 21572},     {524, 524, ":sub", 21573, 21572},     {525, 525, ":mul", 21573, 21572},
    {1114, 1114, ":div", 21573, 21572},   {1118, 1118, ":min", 21573, 21572},   {1119, 1119, ":max", 21573, 21572},
    {1132, 1132, ":rcp", 21856, 21855},   {1134, 1134, ":abs", 22125, 22124},   {1136, 1136, ":inv", 22127, 22126},
    {1138, 1138, ":sqrt", 22129, 22128},
};

constexpr SVariant kCompareVariants[] = {
    {318, 318, ":lt", 21569, 21568},  {322, 318, ":lt", 21569, 21568},  {319, 319, ":lte", 21571, 21570},
    {323, 319, ":lte", 21571, 21570}, {320, 320, ":gt", 21565, 21564},  {324, 320, ":gt", 21565, 21564},
    {321, 321, ":gte", 21567, 21566}, {325, 321, ":gte", 21567, 21566}, {1123, 1123, ":eq", 21610, 21609},
};

constexpr SVariant kCompareDoubleVariants[] = {
    {1125, 1125, ":lt", 21614, 21613},  {1126, 1126, ":lte", 21618, 21617}, {1127, 1127, ":gt", 21616, 21615},
    {1128, 1128, ":gte", 21620, 21619}, {1124, 1124, ":eq", 21612, 21611},
};

constexpr UINT kIdsCos1Name = 21542, kIdsCos1Description = 21541;
constexpr UINT kIdsCos1DoubleName = 21544, kIdsCos1DoubleDescription = 21543;

// An id outside the table takes the table's first row, so a stray id still builds a working component.
template <size_t N> const SVariant& FindVariant(const SVariant (&rows)[N], WORD typeId)
{
    for (const SVariant& row : rows)
        if (row.typeId == typeId)
            return row;
    return rows[0];
}

struct SOpText {
    const char* pszSuffix;
    const char* pszFloat;
    const char* pszDouble;
};

#define QN_DOUBLE_BINARY(op)                                                                                          \
    "streamdoublein in0;streamdoublein in1;streamdoubleout out0;movapd xmm0,in0[0];movapd xmm1,in0[2];" op            \
    " xmm0,in1[0];" op " xmm1,in1[2];movapd out0[0],xmm0;movapd out0[2],xmm1;"

constexpr SOpText kMathTexts[] = {
    {":add", "movaps xmm0,in0;addps xmm0,in1;movaps out0,xmm0;", QN_DOUBLE_BINARY("addpd")},
    {":sub", "movaps xmm0,in0;subps xmm0,in1;movaps out0,xmm0;", QN_DOUBLE_BINARY("subpd")},
    {":mul", "movaps xmm0,in0;mulps xmm0,in1;movaps out0,xmm0;", QN_DOUBLE_BINARY("mulpd")},
    {":div", "movaps xmm0,in0;divps xmm0,in1;movaps out0,xmm0;", QN_DOUBLE_BINARY("divpd")},
    {":min", "movaps xmm0,in0;minps xmm0,in1;movaps out0,xmm0;", QN_DOUBLE_BINARY("minpd")},
    {":max", "movaps xmm0,in0;maxps xmm0,in1;movaps out0,xmm0;", QN_DOUBLE_BINARY("maxpd")},
    {":rcp", "rcpps xmm0,in0;movaps out0,xmm0;",
     "streamdoublein in0;streamdoubleout out0;double f1=1;movapd xmm0,f1;movapd xmm1,xmm0;divpd xmm0,in0[0];"
     "divpd xmm1,in0[2];movapd out0[0],xmm0;movapd out0[2],xmm1;"},
    {":abs", "float mask=0x7fffffff;movaps xmm0,mask;andps xmm0,in0;movaps out0,xmm0;",
     "streamdoublein in0;streamdoubleout out0;double mask=0x7fffffffffffffff;movapd xmm0,mask;movapd xmm1,xmm0;"
     "andpd xmm0,in0[0];andpd xmm1,in0[2];movapd out0[0],xmm0;movapd out0[2],xmm1;"},
    {":inv", "xorps xmm0,xmm0;subps xmm0,in0;movaps out0,xmm0;",
     "streamdoublein in0;streamdoubleout out0;xorpd xmm0,xmm0;xorpd xmm1,xmm1;subpd xmm0,in0[0];subpd xmm1,in0[2];"
     "movapd out0[0],xmm0;movapd out0[2],xmm1;"},
    {":sqrt", "sqrtps xmm0,in0;movaps out0,xmm0;",
     "streamdoublein in0;streamdoubleout out0;sqrtpd xmm0,in0[0];sqrtpd xmm1,in0[2];movapd out0[0],xmm0;"
     "movapd out0[2],xmm1;"},
};

#undef QN_DOUBLE_BINARY

const SOpText& FindMathText(const char* pszSuffix)
{
    for (const SOpText& t : kMathTexts)
        if (CString(t.pszSuffix) == pszSuffix)
            return t;
    return kMathTexts[0];
}

// The cmpps / cmppd predicate of a comparison.
int ComparePredicate(const char* pszSuffix)
{
    const CString s(pszSuffix);
    if (s == ":lt")
        return 1;
    if (s == ":lte")
        return 2;
    if (s == ":gt")
        return 6;
    if (s == ":gte")
        return 5;
    return 0;
}

CString Key(const char* pszClass, const SVariant& v) { return CString(pszClass) + v.pszSuffix; }

} // namespace

WORD CInstStreamMath::GetBuiltAsId(WORD askedId)
{
    for (const SVariant& v : kMathVariants)
        if (v.typeId == askedId)
            return v.builtAs;
    return askedId;
}

CString CInstStreamMath::GetCacheKey(WORD askedId)
{
    return Key("CInstStreamMath", FindVariant(kMathVariants, askedId));
}

CString CInstStreamMath::GetTemplate(WORD askedId)
{
    return FindMathText(FindVariant(kMathVariants, askedId).pszSuffix).pszFloat;
}

CInstStreamMath::CInstStreamMath(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(GetBuiltAsId(typeId), pParent, pPosition, FindVariant(kMathVariants, typeId).nameId,
                       FindVariant(kMathVariants, typeId).descriptionId)
{
    // The text depends on the id, so it is put together here on a cache miss rather than by BuildCode.
    const CString key = GetCacheKey(typeId);
    if (GetSynth() && !UseCachedAsm(key))
        CompileAsm(key, GetTemplate(typeId));
}

CString CInstStreamMathDouble::GetCacheKey(WORD typeId)
{
    return Key("CInstStreamMathDouble", FindVariant(kMathDoubleVariants, typeId));
}

CString CInstStreamMathDouble::GetTemplate(WORD typeId)
{
    return FindMathText(FindVariant(kMathDoubleVariants, typeId).pszSuffix).pszDouble;
}

CInstStreamMathDouble::CInstStreamMathDouble(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(typeId, pParent, pPosition, FindVariant(kMathDoubleVariants, typeId).nameId,
                       FindVariant(kMathDoubleVariants, typeId).descriptionId)
{
    const CString key = GetCacheKey(typeId);
    if (GetSynth() && !UseCachedAsm(key))
        CompileAsm(key, GetTemplate(typeId));
}

WORD CInstStreamCompare::GetBuiltAsId(WORD askedId)
{
    for (const SVariant& v : kCompareVariants)
        if (v.typeId == askedId)
            return v.builtAs;
    return askedId;
}

CString CInstStreamCompare::GetCacheKey(WORD askedId)
{
    return Key("CInstStreamCompare", FindVariant(kCompareVariants, askedId));
}

CString CInstStreamCompare::GetTemplate(WORD askedId)
{
    return FormatTemplatePiece("movaps xmm0,in0;cmpps xmm0,in1,%d;movaps out0,xmm0;",
                               ComparePredicate(FindVariant(kCompareVariants, askedId).pszSuffix));
}

CInstStreamCompare::CInstStreamCompare(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(GetBuiltAsId(typeId), pParent, pPosition, FindVariant(kCompareVariants, typeId).nameId,
                       FindVariant(kCompareVariants, typeId).descriptionId)
{
    const CString key = GetCacheKey(typeId);
    if (GetSynth() && !UseCachedAsm(key))
        CompileAsm(key, GetTemplate(typeId));
}

CString CInstStreamCompareDouble::GetCacheKey(WORD typeId)
{
    return Key("CInstStreamCompareDouble", FindVariant(kCompareDoubleVariants, typeId));
}

CString CInstStreamCompareDouble::GetTemplate(WORD typeId)
{
    const int predicate = ComparePredicate(FindVariant(kCompareDoubleVariants, typeId).pszSuffix);
    CString s = "streamdoublein in0;streamdoublein in1;streamdoubleout out0;movapd xmm0,in0[0]; movapd xmm1,in0[2];";
    s += FormatTemplatePiece("cmppd xmm0,in1[0],%d; ", predicate);
    s += FormatTemplatePiece("cmppd xmm1,in1[2],%d;", predicate);
    // Keep the low half of each 64-bit mask: four 32-bit lane masks.
    s += "shufps xmm0,xmm1,136;movaps out0,xmm0;";
    return s;
}

CInstStreamCompareDouble::CInstStreamCompareDouble(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(typeId, pParent, pPosition, FindVariant(kCompareDoubleVariants, typeId).nameId,
                       FindVariant(kCompareDoubleVariants, typeId).descriptionId)
{
    const CString key = GetCacheKey(typeId);
    if (GetSynth() && !UseCachedAsm(key))
        CompileAsm(key, GetTemplate(typeId));
}

CString GetCos1Template() { return GetTableIndexText(false) + GetTableReadText(false, "cosine"); }

CString GetCos1DoubleTemplate() { return GetTableIndexText(true) + GetTableReadText(true, "dcosine"); }

CInstStreamCos1::CInstStreamCos1(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(typeId, pParent, pPosition, kIdsCos1Name, kIdsCos1Description)
{
    BuildCode("CInstStreamCos1", &GetCos1Template);
}

CInstStreamCos1Double::CInstStreamCos1Double(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(typeId, pParent, pPosition, kIdsCos1DoubleName, kIdsCos1DoubleDescription)
{
    BuildCode("CInstStreamCos1Double", &GetCos1DoubleTemplate);
}
