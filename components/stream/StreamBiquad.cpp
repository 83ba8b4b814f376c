#include "components/stream/StreamBiquad.h"

#include "platform/win32/Resources.h"

namespace {

constexpr UINT kIdsBiquadName = 20000, kIdsBiquadDescription = 20001;
constexpr UINT kIdsBiquadDoubleName = 20015, kIdsBiquadDoubleDescription = 20016;
constexpr UINT kIdsCoefsName = 20886, kIdsCoefsDescription = 20885;
constexpr UINT kIdsCoefsDoubleName = 20898, kIdsCoefsDoubleDescription = 20897;

// "cosine" is the sine table a quarter period on.
constexpr int kQuarterTableSize = 16384;

} // namespace

CString GetBiquadTemplate()
{
    return "float d1=0;float d2=0;float DENORM=1e-18;movaps xmm6,d1;movaps xmm7,d2;movaps xmm0,in0;movaps xmm4,in4;"
           "mulps xmm4,xmm6;subps xmm0,xmm4;movaps xmm5,in5;mulps xmm5,xmm7;"
           "subps xmm0,xmm5;movaps d1,xmm0;mulps xmm0,in1;movaps xmm2,in2;mulps xmm2,xmm6;addps xmm0,xmm2;"
           "movaps xmm3,in3;mulps xmm3,xmm7;addps xmm0,xmm3;movaps out0,xmm0;addps xmm6,DENORM;"
           "subps xmm6,DENORM;movaps d2,xmm6;";
}

CString GetBiquadDoubleTemplate()
{
    return "streamdoublein in0;streamdoublein in1;streamdoublein in2;streamdoublein in3;streamdoublein in4;"
           "streamdoublein in5;streamdoubleout out0;double d1=0;double d2=0;movapd xmm2,d1[0];"
           "movapd xmm6,d1[2];movapd xmm3,d2[0];movapd xmm7,d2[2];movapd xmm0,in0[0];movapd xmm4,in0[2];"
           "movapd xmm1,in4[0];movapd xmm5,in4[2];mulpd xmm1,xmm2;mulpd xmm5,xmm6;subpd xmm0,xmm1;"
           "subpd xmm4,xmm5;movapd xmm1,in5[0];movapd xmm5,in5[2];mulpd xmm1,xmm3;mulpd xmm5,xmm7;subpd xmm0,xmm1;"
           "subpd xmm4,xmm5;movapd d1[0],xmm0;movapd d1[2],xmm4;mulpd xmm0,in1[0];"
           "mulpd xmm4,in1[2];movapd xmm1,in2[0];movapd xmm5,in2[2];mulpd xmm1,xmm2;mulpd xmm5,xmm6;addpd xmm0,xmm1;"
           "addpd xmm4,xmm5;movapd xmm1,in3[0];movapd xmm5,in3[2];mulpd xmm1,xmm3;"
           "mulpd xmm5,xmm7;addpd xmm0,xmm1;addpd xmm4,xmm5;movapd out0[0],xmm0;movapd out0[2],xmm4;"
           "movapd d2[0],xmm2;movapd d2[2],xmm6;";
}

CString GetBiquadCoefsTemplate()
{
    CString s = FormatTemplatePiece("float fQUARTERTABLESIZE=%d;", kQuarterTableSize);
    s += "float fONE=1.0;float fMAXCUTOFF=0.997;float fMINCUTOFF=0.01;float fMINQ=1e-30;float sin;float cos;"
         "mov eax,ecx;and eax,3;cmp eax,0;jnz end;movaps xmm0,in0;minps xmm0,fMAXCUTOFF;maxps xmm0,fMINCUTOFF;"
         "mulps xmm0,fQUARTERTABLESIZE;cvtps2dq xmm0,xmm0;movaps sin,xmm0;push rcx;mov rcx,sine;"
         "mov eax,sin[0];fld [rcx+rax*4];mov eax,sin[1];fld [rcx+rax*4];mov eax,sin[2];fld [rcx+rax*4];"
         "mov eax,sin[3];fld [rcx+rax*4];pop rcx;fstp sin[3];fstp sin[2];fstp sin[1];fstp sin[0];"
         "movaps xmm0,in0;minps xmm0,fMAXCUTOFF;maxps xmm0,fMINCUTOFF;mulps xmm0,fQUARTERTABLESIZE;"
         "cvtps2dq xmm0,xmm0;movaps cos,xmm0;push rcx;mov rcx,cosine;mov eax,cos[0];fld [rcx+rax*4];"
         "mov eax,cos[1];fld [rcx+rax*4];mov eax,cos[2];fld [rcx+rax*4];mov eax,cos[3];"
         "fld [rcx+rax*4];pop rcx;fstp cos[3];fstp cos[2];fstp cos[1];fstp cos[0];"
         "movaps xmm1,sin;divps xmm1,cos;movaps xmm0,xmm1;mulps xmm0,xmm0;movaps xmm4,in1;maxps xmm4,fMINQ;"
         "divps xmm1,xmm4;movaps xmm2,xmm0;"
         "addps xmm2,fONE;movaps xmm3,xmm2;addps xmm3,xmm1;rcpps xmm3,xmm3;subps xmm2,xmm1;mulps xmm2,xmm3;"
         "movaps out4,xmm2;mulps xmm0,xmm3;movaps out0,xmm0;movaps out2,xmm0;addps xmm0,xmm0;"
         "movaps out1,xmm0;subps xmm0,xmm3;subps xmm0,xmm3;movaps out3,xmm0;end:";
    return s;
}

CString GetBiquadCoefsDoubleTemplate()
{
    CString s = "streamdoublein in0;streamdoublein in1;streamdoubleout out0;streamdoubleout out1;"
                "streamdoubleout out2;streamdoubleout out3;streamdoubleout out4;";
    s += FormatTemplatePiece("double dQUARTERTABLESIZE=%d;", kQuarterTableSize);
    s += "double dONE=1.0;double dMAXCUTOFF=0.997;double dMINCUTOFF=0.01;double dMINQ=1e-300;double sin;double cos;"
         "int tmp=0;"
         "mov eax,ecx;and eax,3;cmp eax,0;jnz end;movapd xmm0,in0[0];minpd xmm0,dMAXCUTOFF;"
         "maxpd xmm0,dMINCUTOFF;mulpd xmm0,dQUARTERTABLESIZE;cvtpd2dq xmm0,xmm0;movapd xmm1,in0[2];"
         "minpd xmm1,dMAXCUTOFF;maxpd xmm1,dMINCUTOFF;mulpd xmm1,dQUARTERTABLESIZE;"
         "cvtpd2dq xmm1,xmm1;shufps xmm0,xmm1,68;pslld xmm0,3;movaps tmp,xmm0;push rcx;mov rcx,dsine;"
         "mov eax,tmp[0];dfld [rcx+rax];mov eax,tmp[1];dfld [rcx+rax];mov eax,tmp[2];"
         "dfld [rcx+rax];mov eax,tmp[3];dfld [rcx+rax];pop rcx;dfstp sin[3];dfstp sin[2];dfstp sin[1];dfstp sin[0];"
         "movapd xmm0,in0[0];minpd xmm0,dMAXCUTOFF;maxpd xmm0,dMINCUTOFF;"
         "mulpd xmm0,dQUARTERTABLESIZE;cvtpd2dq xmm0,xmm0;movapd xmm1,in0[2];minpd xmm1,dMAXCUTOFF;"
         "maxpd xmm1,dMINCUTOFF;mulpd xmm1,dQUARTERTABLESIZE;cvtpd2dq xmm1,xmm1;shufps xmm0,xmm1,68;"
         "pslld xmm0,3;movaps tmp,xmm0;push rcx;mov rcx,dcosine;mov eax,tmp[0];dfld [rcx+rax];mov eax,tmp[1];"
         "dfld [rcx+rax];mov eax,tmp[2];dfld [rcx+rax];mov eax,tmp[3];dfld [rcx+rax];"
         "pop rcx;dfstp cos[3];dfstp cos[2];dfstp cos[1];dfstp cos[0];movapd xmm3,dONE;movapd xmm1,sin[0];"
         "divpd xmm1,cos[0];movapd xmm0,xmm1;mulpd xmm0,xmm0;movapd xmm4,in1[0];maxpd xmm4,dMINQ;divpd xmm1,xmm4;"
         "movapd xmm2,xmm0;addpd xmm2,xmm3;movapd xmm7,xmm2;addpd xmm7,xmm1;divpd xmm3,xmm7;subpd xmm2,xmm1;"
         "mulpd xmm2,xmm3;movapd out4[0],xmm2;mulpd xmm0,xmm3;movapd out0[0],xmm0;"
         "movapd out2[0],xmm0;addpd xmm0,xmm0;movapd out1[0],xmm0;subpd xmm0,xmm3;subpd xmm0,xmm3;"
         "movapd out3[0],xmm0;movapd xmm3,dONE;movapd xmm1,sin[2];divpd xmm1,cos[2];movapd xmm0,xmm1;"
         "mulpd xmm0,xmm0;movapd xmm4,in1[2];maxpd xmm4,dMINQ;divpd xmm1,xmm4;movapd xmm2,xmm0;addpd xmm2,xmm3;"
         "movapd xmm7,xmm2;addpd xmm7,xmm1;"
         "divpd xmm3,xmm7;subpd xmm2,xmm1;mulpd xmm2,xmm3;movapd out4[2],xmm2;"
         "mulpd xmm0,xmm3;movapd out0[2],xmm0;movapd out2[2],xmm0;addpd xmm0,xmm0;movapd out1[2],xmm0;"
         "subpd xmm0,xmm3;subpd xmm0,xmm3;movapd out3[2],xmm0;end:";
    return s;
}

CInstStreamBiquad::CInstStreamBiquad(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(typeId, pParent, pPosition, kIdsBiquadName, kIdsBiquadDescription)
{
    BuildCode("CInstStreamBiquad", &GetBiquadTemplate);
}

CInstStreamBiquadDouble::CInstStreamBiquadDouble(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(typeId, pParent, pPosition, kIdsBiquadDoubleName, kIdsBiquadDoubleDescription)
{
    BuildCode("CInstStreamBiquadDouble", &GetBiquadDoubleTemplate);
}

CInstStreamBiquadCoefs::CInstStreamBiquadCoefs(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(typeId, pParent, pPosition, kIdsCoefsName, kIdsCoefsDescription)
{
    BuildCode("CInstStreamBiquadCoefs", &GetBiquadCoefsTemplate);
}

CInstStreamBiquadCoefsDouble::CInstStreamBiquadCoefsDouble(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(typeId, pParent, pPosition, kIdsCoefsDoubleName, kIdsCoefsDoubleDescription)
{
    BuildCode("CInstStreamBiquadCoefsDouble", &GetBiquadCoefsDoubleTemplate);
}
