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
