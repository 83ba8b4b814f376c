#include "plugin/TempFolder.h"

#include "platform/win32/FileSystem.h"

CTempFolder::~CTempFolder()
{
    Remove();
}

bool CTempFolder::Create()
{
    if (IsCreated())
        return true;
    CString path;
    if (!CreateFreshTempFolder(path))
        return false;
    m_path = path;
    return true;
}

void CTempFolder::Remove()
{
    if (!IsCreated())
        return;
    RemoveFolderTree(m_path.GetString());
    m_path.Empty();
}

CTempFolder& GetProcessTempFolder()
{
    static CTempFolder folder;
    return folder;
}
