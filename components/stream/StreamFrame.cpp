#include "components/stream/StreamFrame.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "asm/CodeModule.h"
#include "platform/win32/Resources.h"

CString FormatTemplatePiece(const char* pszFormat, int value)
{
    CString s;
    s.Format(pszFormat, value);
    return s;
}

CString FormatTemplatePiece(const char* pszFormat, double value)
{
    CString s;
    s.Format(pszFormat, value);
    return s;
}

CString GetTableIndexText(bool bDouble)
{
    constexpr int kTableSize = 65536;
    constexpr int kTableMask = 65535;
    if (!bDouble) {
        CString s = FormatTemplatePiece("float fTABLESIZE=%d;", kTableSize);
        s += FormatTemplatePiece("int iTABLEMASK=%d;", kTableMask);
        s += "int tmp=0;movaps xmm0,in0;mulps xmm0,fTABLESIZE;cvtps2dq xmm0,xmm0;pand xmm0,iTABLEMASK;"
             "movaps tmp,xmm0;";
        return s;
    }
    CString s = "streamdoublein in0;streamdoubleout out0;";
    s += FormatTemplatePiece("double dTABLESIZE=%d;", kTableSize);
    s += FormatTemplatePiece("int iTABLEMASK=%d;", kTableMask);
    s += "int tmp=0;movapd xmm0,in0[0];mulpd xmm0,dTABLESIZE;cvtpd2dq xmm0,xmm0;movapd xmm1,in0[2];"
         "mulpd xmm1,dTABLESIZE;cvtpd2dq xmm1,xmm1;shufps xmm0,xmm1,68;pand xmm0,iTABLEMASK;pslld xmm0,3;"
         "movaps tmp,xmm0;";
    return s;
}

CString GetTableReadText(bool bDouble, const char* pszTable)
{
    CString s;
    if (!bDouble) {
        s.Format("push rcx;mov rcx,%s;mov eax,tmp[0];fld [rcx+rax*4];mov eax,tmp[1];fld [rcx+rax*4];"
                 "mov eax,tmp[2];fld [rcx+rax*4];mov eax,tmp[3];fld [rcx+rax*4];pop rcx;"
                 "fstp out0[3];fstp out0[2];fstp out0[1];fstp out0[0];",
                 pszTable);
        return s;
    }
    s.Format("push rcx;mov rcx,%s;mov eax,tmp[0];dfld [rcx+rax];mov eax,tmp[1];dfld [rcx+rax];"
             "mov eax,tmp[2];dfld [rcx+rax];mov eax,tmp[3];dfld [rcx+rax];pop rcx;"
             "dfstp out0[3];dfstp out0[2];dfstp out0[1];dfstp out0[0];",
             pszTable);
    return s;
}

CInstStreamFrame::CInstStreamFrame(WORD typeId, CInstCustom* pParent, const float* pPosition, UINT nameId,
                                   UINT descriptionId)
    : CInstStreamBase(typeId, pParent, pPosition), m_nameId(nameId), m_descriptionId(descriptionId)
{
}

CInstStreamFrame::~CInstStreamFrame()
{
    // The module goes first so that no process keeps code that points into a freed cell.
    SetCodeModule(nullptr);
    for (void* p : m_cells)
        std::free(p);
}

CString CInstStreamFrame::GetName() { return LoadResString(m_nameId); }

CString CInstStreamFrame::GetDescription() { return LoadResString(m_descriptionId); }

bool CInstStreamFrame::BuildCode(const CString& key, TemplateFn pfnTemplate)
{
    if (!GetSynth())
        return false;
    if (!UseCachedAsm(key))
        CompileAsm(key, pfnTemplate());
    return m_pCodeModule != nullptr;
}

void* CInstStreamFrame::AllocateCell(size_t nBytes)
{
    const size_t size = nBytes == 0 ? 16 : (nBytes + 15) / 16 * 16;
    void* p = std::aligned_alloc(16, size);
    if (!p)
        throw std::bad_alloc();
    std::memset(p, 0, size);
    m_cells.push_back(p);
    return p;
}

void CInstStreamFrame::BindCell(const char* pszName, const void* pCell)
{
    if (m_pCodeModule)
        m_pCodeModule->BindSymbol(pszName, static_cast<ULONGLONG>(reinterpret_cast<std::uintptr_t>(pCell)));
}

CString CInstStreamFrame::InputVariableName(int index) const
{
    CString name;
    name.Format("in%d", index);
    return name;
}

CString CInstStreamFrame::OutputVariableName(int index) const
{
    CString name;
    name.Format("out%d", index);
    return name;
}
