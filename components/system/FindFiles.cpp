#include "components/system/FindFiles.h"

#include "core/Connector.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Resources.h"

namespace {
constexpr int kPatternInput = 0;
constexpr int kSearchInput = 1;
constexpr int kOutputCount = 3;
} // namespace

CInstFindFiles::CInstFindFiles(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CString CInstFindFiles::GetName() { return LoadResString(21780); }
CString CInstFindFiles::GetDescription() { return LoadResString(21779); }

int CInstFindFiles::R2L_GetInt(DWORD id, int index)
{
    (void)id, (void)index;
    return static_cast<int>(m_names.size());
}

CString CInstFindFiles::R2L_GetString(DWORD id, int index)
{
    (void)id;
    CString text;
    if (index != 0)
        return text;
    for (const CString& name : m_names)
        text += name + "\r\n";
    return text;
}

std::vector<CString>* CInstFindFiles::R2L_GetStringArray(DWORD id, int index)
{
    (void)id, (void)index;
    return &m_names;
}

void CInstFindFiles::L2R_TriggerId(DWORD id, int index)
{
    (void)id;
    if (index != kSearchInput)
        return;
    Search();
    for (int n = 0; n < kOutputCount && n < GetOutputCount(); ++n)
        GetOutput(n)->Trigger(NewTriggerId());
}

void CInstFindFiles::Search()
{
    const CString pattern = kPatternInput < GetInputCount() ? GetInput(kPatternInput)->GetString(NewTriggerId()) : CString();
    m_names.clear();
    // Files and folders alike, hidden ones and the dot entries included, in the order listed.
    WIN32_FIND_DATA entry{};
    HANDLE hFind = FindFirstFile(pattern.GetString(), &entry);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do {
        m_names.emplace_back(entry.cFileName);
    } while (FindNextFile(hFind, &entry));
    FindClose(hFind);
}
