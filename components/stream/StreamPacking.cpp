#include "components/stream/StreamPacking.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/Connector.h"

CString GetPackTemplate()
{
    return "movaps xmm0,in0;movaps xmm2,in2;shufps xmm0,in1,68;shufps xmm2,in3,68;shufps xmm0,xmm2,136;"
           "movaps out0,xmm0;";
}

CString GetPackDoubleTemplate()
{
    return "streamdoublein in0;streamdoublein in1;streamdoublein in2;streamdoublein in3;streamdoubleout out0;"
           "movapd xmm0,in0;movapd xmm1,in2;shufpd xmm0,in1,0;shufpd xmm1,in3,0;movapd out0[0],xmm0;"
           "movapd out0[2],xmm1;";
}

CString GetUnpackTemplate()
{
    return "movd xmm0,in0[0];movd xmm1,in0[1];movd xmm2,in0[2];movd xmm3,in0[3];movaps out0,xmm0;"
           "movaps out1,xmm1;movaps out2,xmm2;movaps out3,xmm3;";
}

CString GetUnpackDoubleTemplate()
{
    return "streamdoublein in0;streamdoubleout out0;streamdoubleout out1;streamdoubleout out2;"
           "streamdoubleout out3;movapd xmm0,in0[0];movapd out0,xmm0;shufpd xmm0,xmm0,1;movapd out1,xmm0;"
           "movapd xmm0,in0[2];movapd out2,xmm0;shufpd xmm0,xmm0,1;movapd out3,xmm0;";
}

CString GetToDoubleTemplate()
{
    return "streamin in0;streamdoubleout out0;fld in0[0];dfstp out0[0];fld in0[1];dfstp out0[1];fld in0[2];"
           "dfstp out0[2];fld in0[3];dfstp out0[3];";
}

CString GetDoubleToStreamTemplate()
{
    return "streamdoublein in0;streamout out0;dfld in0[0];fstp out0[0];dfld in0[1];fstp out0[1];dfld in0[2];"
           "fstp out0[2];dfld in0[3];fstp out0[3];";
}

CString GetFloatArrayReadTemplate()
{
    return "int mask = 2047;int tmp;__const p_buffer;cvtps2dq xmm0,in1;pand xmm0,mask;movaps tmp,xmm0;push rcx;"
           "mov rcx,p_buffer;mov eax,tmp[0];fld [rcx+eax*4];mov eax,tmp[1];fld [rcx+eax*4];mov eax,tmp[2];"
           "fld [rcx+eax*4];mov eax,tmp[3];fld [rcx+eax*4];pop rcx;fstp out0[3];fstp out0[2];fstp out0[1];"
           "fstp out0[0];";
}

CInstStreamPack::CInstStreamPack(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(typeId, pParent, pPosition, 25821, 25820)
{
    BuildCode("CInstStreamPack", &GetPackTemplate);
}

CInstStreamPackDouble::CInstStreamPackDouble(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(typeId, pParent, pPosition, 25829, 25828)
{
    BuildCode("CInstStreamPackDouble", &GetPackDoubleTemplate);
}

CInstStreamUnpack::CInstStreamUnpack(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(typeId, pParent, pPosition, 25837, 25836)
{
    BuildCode("CInstStreamUnpack", &GetUnpackTemplate);
}

CInstStreamUnpackDouble::CInstStreamUnpackDouble(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(typeId, pParent, pPosition, 25845, 25844)
{
    BuildCode("CInstStreamUnpackDouble", &GetUnpackDoubleTemplate);
}

CInstStreamToDouble::CInstStreamToDouble(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(typeId, pParent, pPosition, 25138, 25137)
{
    BuildCode("CInstStreamToDouble", &GetToDoubleTemplate);
}

CInstStreamDoubleToStream::CInstStreamDoubleToStream(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(typeId, pParent, pPosition, 21207, 21206)
{
    BuildCode("CInstStreamDoubleToStream", &GetDoubleToStreamTemplate);
}

CInstStreamFloatArrayRead::CInstStreamFloatArrayRead(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(typeId, pParent, pPosition, 21674, 21675),
      m_pTable(static_cast<float*>(AllocateCell(kTableSize * sizeof(float))))
{
    if (BuildCode("CInstStreamFloatArrayRead", &GetFloatArrayReadTemplate))
        BindCell("p_buffer", m_pTable);
    AddToSoundList();
}

void CInstStreamFloatArrayRead::FillTable(DWORD triggerId)
{
    CConnectorIn* pIn = GetInput(0);
    const std::vector<float>* pArray = pIn ? pIn->GetFloatArray(triggerId) : nullptr;
    if (!pArray || pArray->empty())
        return;
    // Entries past a shorter array keep what they held.
    const size_t n = std::min(pArray->size(), static_cast<size_t>(kTableSize));
    std::memcpy(m_pTable, pArray->data(), n * sizeof(float));
}

void CInstStreamFloatArrayRead::Init()
{
    CInstStreamFrame::Init();
    FillTable(NewTriggerId());
}

void CInstStreamFloatArrayRead::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    FillTable(id);
}
