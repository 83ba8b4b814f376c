#include "components/stream/StreamOscillators.h"

#include "platform/win32/Resources.h"

namespace {

constexpr WORD kSawTypeId = 27;
constexpr WORD kSawDoubleTypeId = 1149;

constexpr UINT kIdsSawName = 25178, kIdsSawDescription = 25177;
constexpr UINT kIdsSawDoubleName = 25188, kIdsSawDoubleDescription = 25187;
constexpr UINT kIdsTriangleName = 24705, kIdsTriangleDescription = 24704;
constexpr UINT kIdsTriangleDoubleName = 24715, kIdsTriangleDoubleDescription = 24714;
constexpr UINT kIdsSineName = 25320, kIdsSineDescription = 25319;
constexpr UINT kIdsSineDoubleName = 25330, kIdsSineDoubleDescription = 25329;

// The band-limited tables hold 1024 rows (row w has w harmonics) of 2048 samples.
constexpr int kLastWave = 1023;
constexpr int kWaveMask = 1023;
constexpr int kWaveSamples = 2048;
constexpr int kWaveSampleMask = 2047;
constexpr int kWaveRowShift = 11;
constexpr int kSineTableSize = 65536;
constexpr int kSineTableMask = 65535;

CString BandLimitedTemplate(const char* pszTable)
{
    CString s;
    s += FormatTemplatePiece("float fLASTWAVE=%d;", kLastWave);
    s += FormatTemplatePiece("int iWAVEMASK=%d;", kWaveMask);
    s += FormatTemplatePiece("float fSAMPLES=%d;", kWaveSamples);
    s += FormatTemplatePiece("int iSAMPLEMASK=%d;", kWaveSampleMask);
    s += "int iONE=1;float fHALF=0.5;float ramp=0;float lastsync=0;int tmp=0;float sample1=0.0;float sample2=0.0;"
         "movaps xmm0,in2;movaps xmm1,lastsync;movaps lastsync,xmm0;andnps xmm1,xmm0;"
         "movaps xmm0,in0;rcpps xmm4,xmm0;minps xmm4,fLASTWAVE;cvttps2dq xmm7,xmm4;pand xmm7,iWAVEMASK;";
    s += FormatTemplatePiece("pslld xmm7,%d;", kWaveRowShift);
    s += "andnps xmm1,ramp;mulps xmm0,fHALF;addps xmm0,xmm1;cvttps2dq xmm2,xmm0;cvtdq2ps xmm2,xmm2;subps xmm0,xmm2;"
         "movaps ramp,xmm0;addps xmm1,in1;mulps xmm1,fSAMPLES;cvtps2dq xmm2,xmm1;"
         "cvtdq2ps xmm2,xmm2;subps xmm2,xmm1;cvtps2dq xmm4,xmm1;movaps xmm1,xmm4;pand xmm4,iSAMPLEMASK;paddd xmm4,xmm7;"
         "movaps tmp,xmm4;push rcx;mov rcx,";
    s += pszTable;
    s += ";mov eax,tmp[0];"
         "fld [rcx+rax*4];fstp sample1[0];mov eax,tmp[1];fld [rcx+rax*4];fstp sample1[1];mov eax,tmp[2];"
         "fld [rcx+rax*4];fstp sample1[2];mov eax,tmp[3];fld [rcx+rax*4];fstp sample1[3];"
         "paddd xmm1,iONE;pand xmm1,iSAMPLEMASK;paddd xmm1,xmm7;movaps tmp,xmm1;mov eax,tmp[0];fld [rcx+rax*4];"
         "fstp sample2[0];mov eax,tmp[1];fld [rcx+rax*4];fstp sample2[1];mov eax,tmp[2];"
         "fld [rcx+rax*4];fstp sample2[2];mov eax,tmp[3];fld [rcx+rax*4];fstp sample2[3];pop rcx;"
         "movaps xmm3,sample1;movaps xmm1,xmm3;subps xmm3,sample2;mulps xmm3,xmm2;addps xmm3,xmm1;"
         "movaps out0,xmm3;";
    return s;
}

CString BandLimitedDoubleTemplate(const char* pszTable)
{
    CString s = "streamdoublein in0;streamdoublein in1;streamboolin in2;streamdoubleout out0;";
    s += FormatTemplatePiece("double dLASTWAVE=%d;", kLastWave);
    s += FormatTemplatePiece("int iWAVEMASK=%d;", kWaveMask);
    s += FormatTemplatePiece("double dSAMPLES=%d;", kWaveSamples);
    s += FormatTemplatePiece("int iSAMPLEMASK=%d;", kWaveSampleMask);
    s += "double dONE=1.0;int iONE=1;double dHALF=0.5;double ramp=0;float lastsync=0;int tmp=0;double sample1=0.0;"
         "double sample2=0.0;movaps xmm0,in2;movaps xmm6,lastsync;"
         "movaps lastsync,xmm0;andnps xmm6,xmm0;movaps xmm7,xmm6;shufps xmm6,xmm6,80;shufps xmm7,xmm7,250;"
         "movapd xmm3,in0[0];movapd xmm4,in0[2];movapd xmm0,dONE;movapd xmm1,dONE;"
         "divpd xmm0,xmm3;divpd xmm1,xmm4;minpd xmm0,dLASTWAVE;minpd xmm1,dLASTWAVE;cvttpd2dq xmm5,xmm0;"
         "cvttpd2dq xmm1,xmm1;shufps xmm5,xmm1,68;pand xmm5,iWAVEMASK;";
    s += FormatTemplatePiece("pslld xmm5,%d;", kWaveRowShift);
    s += "andnpd xmm6,ramp[0];mulpd xmm3,dHALF;addpd xmm3,xmm6;cvttpd2dq xmm0,xmm3;cvtdq2pd xmm0,xmm0;subpd xmm3,xmm0;"
         "movapd ramp[0],xmm3;addpd xmm6,in1[0];mulpd xmm6,dSAMPLES;"
         "andnpd xmm7,ramp[2];mulpd xmm4,dHALF;addpd xmm4,xmm7;cvttpd2dq xmm0,xmm4;cvtdq2pd xmm0,xmm0;subpd xmm4,xmm0;"
         "movapd ramp[2],xmm4;addpd xmm7,in1[2];mulpd xmm7,dSAMPLES;"
         "cvtpd2dq xmm0,xmm6;cvtpd2dq xmm1,xmm7;shufps xmm0,xmm1,68;movaps xmm2,xmm0;pand xmm0,iSAMPLEMASK;"
         "paddd xmm0,xmm5;pslld xmm0,3;movaps tmp,xmm0;push rcx;mov rcx,";
    s += pszTable;
    s += ";mov eax,tmp[0];dfld [rcx+rax];dfstp sample1[0];mov eax,tmp[1];dfld [rcx+rax];dfstp sample1[1];"
         "mov eax,tmp[2];dfld [rcx+rax];dfstp sample1[2];mov eax,tmp[3];dfld [rcx+rax];"
         "dfstp sample1[3];paddd xmm2,iONE;pand xmm2,iSAMPLEMASK;paddd xmm2,xmm5;pslld xmm2,3;movaps tmp,xmm2;"
         "mov eax,tmp[0];dfld [rcx+rax];dfstp sample2[0];mov eax,tmp[1];dfld [rcx+rax];"
         "dfstp sample2[1];mov eax,tmp[2];dfld [rcx+rax];dfstp sample2[2];mov eax,tmp[3];dfld [rcx+rax];"
         "dfstp sample2[3];pop rcx;cvtpd2dq xmm2,xmm6;cvtdq2pd xmm2,xmm2;subpd xmm2,xmm6;"
         "movapd xmm0,sample1[0];movapd xmm1,xmm0;subpd xmm0,sample2[0];mulpd xmm0,xmm2;addpd xmm0,xmm1;"
         "movapd out0[0],xmm0;cvtpd2dq xmm3,xmm7;cvtdq2pd xmm3,xmm3;subpd xmm3,xmm7;"
         "movapd xmm0,sample1[2];movapd xmm1,xmm0;subpd xmm0,sample2[2];mulpd xmm0,xmm3;addpd xmm0,xmm1;"
         "movapd out0[2],xmm0;";
    return s;
}

} // namespace

CString GetOscSawTemplate() { return BandLimitedTemplate("sawtooth"); }
CString GetOscTriangleTemplate() { return BandLimitedTemplate("triangle"); }
CString GetOscSawDoubleTemplate() { return BandLimitedDoubleTemplate("dsawtooth"); }
CString GetOscTriangleDoubleTemplate() { return BandLimitedDoubleTemplate("dtriangle"); }

CString GetOscSineTemplate()
{
    CString s;
    s += FormatTemplatePiece("float fTABLESIZE=%d;", kSineTableSize);
    s += FormatTemplatePiece("int iTABLEMASK=%d;", kSineTableMask);
    s += "float fHALF=0.5;float ramp=0;float lastsync=0;int tmp=0;movaps xmm2,in2;movaps xmm1,lastsync;"
         "movaps lastsync,xmm2;andnps xmm1,xmm2;andnps xmm1,ramp;movaps xmm0,in0;"
         "mulps xmm0,fHALF;addps xmm0,xmm1;cvttps2dq xmm2,xmm0;cvtdq2ps xmm2,xmm2;subps xmm0,xmm2;movaps ramp,xmm0;"
         "addps xmm1,in1;mulps xmm1,fTABLESIZE;cvtps2dq xmm1,xmm1;"
         "pand xmm1,iTABLEMASK;movaps tmp,xmm1;push rcx;mov rcx,sine;mov eax,tmp[0];fld [rcx+rax*4];"
         "mov eax,tmp[1];fld [rcx+rax*4];mov eax,tmp[2];fld [rcx+rax*4];mov eax,tmp[3];"
         "fld [rcx+rax*4];pop rcx;fstp out0[3];fstp out0[2];fstp out0[1];fstp out0[0];";
    return s;
}

CString GetOscSineDoubleTemplate()
{
    CString s = "streamdoublein in0;streamdoublein in1;streamboolin in2;streamdoubleout out0;";
    s += FormatTemplatePiece("double dTABLESIZE=%d;", kSineTableSize);
    s += FormatTemplatePiece("int iTABLEMASK=%d;", kSineTableMask);
    s += "double dHALF=0.5;double ramp=0;float lastsync=0;int tmp=0;movaps xmm0,in2;movaps xmm6,lastsync;"
         "movaps lastsync,xmm0;andnps xmm6,xmm0;movaps xmm7,xmm6;shufps xmm6,xmm6,80;"
         "shufps xmm7,xmm7,250;andnpd xmm6,ramp[0];movapd xmm0,in0[0];mulpd xmm0,dHALF;addpd xmm0,xmm6;"
         "cvttpd2dq xmm1,xmm0;cvtdq2pd xmm1,xmm1;subpd xmm0,xmm1;movapd ramp[0],xmm0;"
         "addpd xmm6,in1[0];mulpd xmm6,dTABLESIZE;cvtpd2dq xmm6,xmm6;andnpd xmm7,ramp[2];movapd xmm0,in0[2];"
         "mulpd xmm0,dHALF;addpd xmm0,xmm7;cvttpd2dq xmm1,xmm0;cvtdq2pd xmm1,xmm1;"
         "subpd xmm0,xmm1;movapd ramp[2],xmm0;addpd xmm7,in1[2];mulpd xmm7,dTABLESIZE;cvtpd2dq xmm7,xmm7;"
         "shufps xmm6,xmm7,68;pand xmm6,iTABLEMASK;pslld xmm6,3;movaps tmp1,xmm6;push rcx;"
         "mov rcx,dsine;mov eax,tmp1[0];dfld [rcx+rax];mov eax,tmp1[1];dfld [rcx+rax];mov eax,tmp1[2];"
         "dfld [rcx+rax];mov eax,tmp1[3];dfld [rcx+rax];pop rcx;dfstp out0[3];dfstp out0[2];"
         "dfstp out0[1];dfstp out0[0];";
    return s;
}

CInstStreamOscSaw::CInstStreamOscSaw(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(kSawTypeId, pParent, pPosition, kIdsSawName, kIdsSawDescription)
{
    (void)typeId;
    BuildCode("CInstStreamOscSaw", &GetOscSawTemplate);
}

CInstStreamOscSawDouble::CInstStreamOscSawDouble(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(kSawDoubleTypeId, pParent, pPosition, kIdsSawDoubleName, kIdsSawDoubleDescription)
{
    (void)typeId;
    BuildCode("CInstStreamOscSawDouble", &GetOscSawDoubleTemplate);
}

CInstStreamOscTriangle::CInstStreamOscTriangle(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(typeId, pParent, pPosition, kIdsTriangleName, kIdsTriangleDescription)
{
    BuildCode("CInstStreamOscTriangle", &GetOscTriangleTemplate);
}

CInstStreamOscTriangleDouble::CInstStreamOscTriangleDouble(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(typeId, pParent, pPosition, kIdsTriangleDoubleName, kIdsTriangleDoubleDescription)
{
    BuildCode("CInstStreamOscTriangleDouble", &GetOscTriangleDoubleTemplate);
}

CInstStreamOscSine::CInstStreamOscSine(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(typeId, pParent, pPosition, kIdsSineName, kIdsSineDescription)
{
    BuildCode("CInstStreamOscSine", &GetOscSineTemplate);
}

CInstStreamOscSineDouble::CInstStreamOscSineDouble(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(typeId, pParent, pPosition, kIdsSineDoubleName, kIdsSineDoubleDescription)
{
    BuildCode("CInstStreamOscSineDouble", &GetOscSineDoubleTemplate);
}
