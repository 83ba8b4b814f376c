#include "components/stream/StreamShaping.h"


namespace {

struct SRoundVariant {
    WORD typeId;
    ERoundMode mode;
    UINT nameId;
    UINT descriptionId;
};

// The last row of each table is the mode of an unknown id.
constexpr SRoundVariant kRoundVariants[] = {
    {1106, ERoundMode::Floor, 21200, 21201},
    {1108, ERoundMode::Ceil, 21202, 21203},
    {1122, ERoundMode::Trunc, 21198, 21199},
    {1121, ERoundMode::Nearest, 21196, 21197},
};

constexpr SRoundVariant kRoundDoubleVariants[] = {
    {1105, ERoundMode::Floor, 21192, 21193},
    {1107, ERoundMode::Ceil, 21194, 21195},
    {1120, ERoundMode::Trunc, 21190, 21191},
    {523, ERoundMode::Nearest, 21188, 21189},
};

template <size_t N> const SRoundVariant& FindRound(const SRoundVariant (&rows)[N], WORD typeId)
{
    for (const SRoundVariant& row : rows)
        if (row.typeId == typeId)
            return row;
    return rows[N - 1];
}

const char* ModeSuffix(ERoundMode mode)
{
    switch (mode) {
    case ERoundMode::Floor:
        return ":floor";
    case ERoundMode::Ceil:
        return ":ceil";
    case ERoundMode::Trunc:
        return ":trunc";
    case ERoundMode::Nearest:
        break;
    }
    return ":nearest";
}

// The 32-bit path of each mode on xmm0; the float text blends whole lanes back in.
const char* FloatRoundCore(ERoundMode mode)
{
    switch (mode) {
    case ERoundMode::Floor:
        return "cvttps2dq xmm0,in0;cvtdq2ps xmm0,xmm0;movaps xmm6,xmm0;cmpgtps xmm6,in0;andps xmm6,_MONE;"
               "addps xmm0,xmm6;";
    case ERoundMode::Ceil:
        return "cvttps2dq xmm0,in0;cvtdq2ps xmm0,xmm0;movaps xmm6,xmm0;cmpltps xmm6,in0;andps xmm6,_ONE;"
               "addps xmm0,xmm6;";
    case ERoundMode::Trunc:
        return "cvttps2dq xmm0,in0;cvtdq2ps xmm0,xmm0;";
    case ERoundMode::Nearest:
        break;
    }
    return "cvtps2dq xmm0,in0;cvtdq2ps xmm0,xmm0;";
}

// One half (h is "[0]" or "[2]") of the double rounding: the 32-bit path in xmm0 for |x| < 2^30,
// the 2^52 addition in xmm1 for |x| < 2^52, the input itself beyond.
CString DoubleRoundHalf(ERoundMode mode, const char* h)
{
    CString x = CString("in0") + h;
    CString s;
    auto add = [&s](const char* pszFormat, const CString& operand) {
        CString piece;
        piece.Format(pszFormat, operand.GetString());
        s += piece;
    };
    switch (mode) {
    case ERoundMode::Floor:
    case ERoundMode::Ceil:
        add("cvttpd2dq xmm0,%s;cvtdq2pd xmm0,xmm0;movapd xmm6,xmm0;", x);
        add(mode == ERoundMode::Floor ? "cmpgtpd xmm6,%s;andpd xmm6,_DMONE;addpd xmm0,xmm6;"
                                      : "cmpltpd xmm6,%s;andpd xmm6,_DONE;addpd xmm0,xmm6;",
            x);
        break;
    case ERoundMode::Trunc:
        add("cvttpd2dq xmm0,%s;cvtdq2pd xmm0,xmm0;", x);
        break;
    case ERoundMode::Nearest:
        add("cvtpd2dq xmm0,%s;cvtdq2pd xmm0,xmm0;", x);
        break;
    }
    // r = rint(|x|) in xmm1, |x| in xmm2, the sign of x in xmm3.
    add("movapd xmm2,%s;andpd xmm2,_DABS;movapd xmm1,xmm2;addpd xmm1,dMAGIC;subpd xmm1,dMAGIC;", x);
    add("movapd xmm3,%s;andpd xmm3,_DSIGN;", x);
    switch (mode) {
    case ERoundMode::Floor:
        add("orpd xmm1,xmm3;movapd xmm6,xmm1;cmpgtpd xmm6,%s;andpd xmm6,_DMONE;addpd xmm1,xmm6;", x);
        break;
    case ERoundMode::Ceil:
        add("orpd xmm1,xmm3;movapd xmm6,xmm1;cmpltpd xmm6,%s;andpd xmm6,_DONE;addpd xmm1,xmm6;", x);
        break;
    case ERoundMode::Trunc:
        s += "movapd xmm6,xmm1;cmpgtpd xmm6,xmm2;andpd xmm6,_DMONE;addpd xmm1,xmm6;orpd xmm1,xmm3;";
        break;
    case ERoundMode::Nearest:
        s += "orpd xmm1,xmm3;";
        break;
    }
    // Blend: xmm3 = |x| < 2^52, xmm4 = |x| < 2^30.
    s += "movapd xmm3,xmm2;cmpltpd xmm3,dWHOLE;movapd xmm4,xmm2;cmpltpd xmm4,dINTRANGE;andpd xmm1,xmm3;";
    add("andnpd xmm3,%s;orpd xmm1,xmm3;andpd xmm0,xmm4;andnpd xmm4,xmm1;orpd xmm0,xmm4;", x);
    add("movapd out0%s,xmm0;", CString(h));
    return s;
}

} // namespace

CString GetRampTemplate()
{
    return "float cnt=0.0;float one=1.0;float half=0.5;float prev=0.0;movaps xmm2,in1;movaps xmm1,prev;"
           "movaps prev,xmm2;andnps xmm1,xmm2;andnps xmm1,cnt;movaps out0,xmm1;movaps xmm0,in0;mulps xmm0,half;"
           "addps xmm0,xmm1;movaps xmm1,xmm0;cmpps xmm1,one,5;andps xmm1,one;subps xmm0,xmm1;movaps cnt,xmm0;";
}

ERoundMode CInstStreamRound::GetMode(WORD typeId) { return FindRound(kRoundVariants, typeId).mode; }

CString CInstStreamRound::GetCacheKey(WORD typeId) { return CString("CInstStreamRound") + ModeSuffix(GetMode(typeId)); }

CString CInstStreamRound::GetTemplate(ERoundMode mode)
{
    CString s = "float fWHOLE=8388608;";
    s += FloatRoundCore(mode);
    s += "movaps xmm5,in0;andps xmm5,_ABS;cmpltps xmm5,fWHOLE;andps xmm0,xmm5;andnps xmm5,in0;orps xmm0,xmm5;"
         "movaps out0,xmm0;";
    return s;
}

CInstStreamRound::CInstStreamRound(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(typeId, pParent, pPosition, FindRound(kRoundVariants, typeId).nameId,
                       FindRound(kRoundVariants, typeId).descriptionId)
{
    const CString key = GetCacheKey(typeId);
    if (GetSynth() && !UseCachedAsm(key))
        CompileAsm(key, GetTemplate(GetMode(typeId)));
}

ERoundMode CInstStreamRoundDouble::GetMode(WORD typeId) { return FindRound(kRoundDoubleVariants, typeId).mode; }

CString CInstStreamRoundDouble::GetCacheKey(WORD typeId)
{
    return CString("CInstStreamRoundDouble") + ModeSuffix(GetMode(typeId));
}

CString CInstStreamRoundDouble::GetTemplate(ERoundMode mode)
{
    CString s = "streamdoublein in0;streamdoubleout out0;double dMAGIC=4503599627370496;double dWHOLE=4503599627370496;"
                "double dINTRANGE=1073741824;";
    s += DoubleRoundHalf(mode, "[0]");
    s += DoubleRoundHalf(mode, "[2]");
    return s;
}

CInstStreamRoundDouble::CInstStreamRoundDouble(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(typeId, pParent, pPosition, FindRound(kRoundDoubleVariants, typeId).nameId,
                       FindRound(kRoundDoubleVariants, typeId).descriptionId)
{
    const CString key = GetCacheKey(typeId);
    if (GetSynth() && !UseCachedAsm(key))
        CompileAsm(key, GetTemplate(GetMode(typeId)));
}

CString GetSelectTemplate()
{
    return "float mask=0xffffffff;xorps xmm2,xmm2;cmpps xmm2,in2,4;movaps xmm0,mask;xorps xmm0,xmm2;andps xmm0,in0; "
           "movaps xmm1,xmm2;andps xmm1,in1;orps xmm1,xmm0;movaps out0,xmm1;";
}

CString GetSelectDoubleTemplate()
{
    return "streamdoublein in0;streamdoublein in1;streamboolin in2;streamdoubleout out0;float mask=0xffffffff;"
           "xorpd xmm3,xmm3;cvtps2pd xmm2,in2;cmppd xmm2,xmm3,4;movapd xmm0,mask;xorpd xmm0,xmm2;andpd xmm0,in0[0]; "
           "movapd xmm1,xmm2;andpd xmm1,in1[0];orpd xmm1,xmm0;movapd out0[0],xmm1;movaps xmm2,in2;"
           "shufps xmm2,xmm2,14;cvtps2pd xmm2,xmm2;cmppd xmm2,xmm3,4;movapd xmm0,mask;xorpd xmm0,xmm2;"
           "andpd xmm0,in0[2]; movapd xmm1,xmm2;andpd xmm1,in1[2];orpd xmm1,xmm0;movapd out0[2],xmm1;";
}

CString GetSin1Template() { return GetTableIndexText(false) + GetTableReadText(false, "sine"); }

CString GetSin1DoubleTemplate() { return GetTableIndexText(true) + GetTableReadText(true, "dsine"); }

CString GetTan1Template()
{
    return GetTableIndexText(false) + "push rcx;push rdx;mov rcx,sine;mov rdx,cosine;mov eax,tmp[0];fld [rcx+rax*4];"
                              "fld [rdx+rax*4];mov eax,tmp[1];fld [rcx+rax*4];fld [rdx+rax*4];mov eax,tmp[2];"
                              "fld [rcx+rax*4];fld [rdx+rax*4];mov eax,tmp[3];fld [rcx+rax*4];fld [rdx+rax*4];"
                              "pop rdx;pop rcx;fdivp;fstp out0[3];fdivp;fstp out0[2];fdivp;fstp out0[1];fdivp;"
                              "fstp out0[0];";
}

CString GetTan1DoubleTemplate()
{
    return GetTableIndexText(true) + "push rcx;push rdx;mov rcx,dsine;mov rdx,dcosine;mov eax,tmp[0];dfld [rcx+rax];"
                               "dfld [rdx+rax];mov eax,tmp[1];dfld [rcx+rax];dfld [rdx+rax];mov eax,tmp[2];"
                               "dfld [rcx+rax];dfld [rdx+rax];mov eax,tmp[3];dfld [rcx+rax];dfld [rdx+rax];"
                               "pop rdx;pop rcx;dfdivp;dfstp out0[3];dfdivp;dfstp out0[2];dfdivp;dfstp out0[1];"
                               "dfdivp;dfstp out0[0];";
}

CInstStreamRamp::CInstStreamRamp(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(typeId, pParent, pPosition, 21585, 21584)
{
    BuildCode("CInstStreamRamp", &GetRampTemplate);
}

CInstStreamSelect::CInstStreamSelect(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(typeId, pParent, pPosition, 21273, 21274)
{
    BuildCode("CInstStreamSelect", &GetSelectTemplate);
}

CInstStreamSelectDouble::CInstStreamSelectDouble(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(typeId, pParent, pPosition, 21278, 21279)
{
    BuildCode("CInstStreamSelectDouble", &GetSelectDoubleTemplate);
}

CInstStreamSin1::CInstStreamSin1(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(typeId, pParent, pPosition, 21538, 21537)
{
    BuildCode("CInstStreamSin1", &GetSin1Template);
}

CInstStreamSin1Double::CInstStreamSin1Double(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(typeId, pParent, pPosition, 21540, 21539)
{
    BuildCode("CInstStreamSin1Double", &GetSin1DoubleTemplate);
}

CInstStreamTan1::CInstStreamTan1(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(typeId, pParent, pPosition, 21546, 21545)
{
    BuildCode("CInstStreamTan1", &GetTan1Template);
}

CInstStreamTan1Double::CInstStreamTan1Double(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(typeId, pParent, pPosition, 21548, 21547)
{
    BuildCode("CInstStreamTan1Double", &GetTan1DoubleTemplate);
}
