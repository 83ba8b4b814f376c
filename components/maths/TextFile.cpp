#include "components/maths/TextFile.h"

#include <algorithm>
#include <iterator>

#include "core/Connector.h"
#include "engine/Synth.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/File.h"
#include "platform/win32/Resources.h"
#include "plugin/ParsePath.h"
#include "plugin/Paths.h"

namespace {

} // namespace

CString ResolveTextFilePath(const CInst* pInst, const CString& path)
{
    CParsePath parsed(path);
    CSynth* pSynth = pInst ? pInst->GetSynth() : nullptr;
    if (pSynth) {
        const CString folder = pSynth->GetDocumentFolder();
        if (parsed.IsRelative())
            parsed.SetPath(parsed.Canonicalize(folder));
        if (parsed.GetFolder().IsEmpty())
            parsed.SetPath(AddTrailingBackslash(folder) + parsed.GetFileName());
    }
    return parsed.GetPath();
}

bool HasRoomForText(size_t nBytes, bool bQueried, int nFreeKiB)
{
    if (!bQueried)
        return true;
    return nBytes / 1000 + 1 < static_cast<size_t>(std::max(nFreeKiB, 0));
}

CInstTextLoad::CInstTextLoad(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstTextComponent(typeId, pParent, pPosition, 25746, 25747)
{
}

void CInstTextLoad::L2R_TriggerId(DWORD id, int index)
{
    (void)id;
    if (index != 1)
        return;
    const CString path = ResolveTextFilePath(this, InString(0, NewTriggerId()));
    m_text.Empty();
    // Grows as it reads, so a huge or endless file costs no up-front allocation of a claimed size.
    if (!ReadTextFile(path, m_text))
        return;
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(NewTriggerId());
    if (CConnectorOut* pOut = GetOutput(1))
        pOut->Trigger(NewTriggerId());
}

CString CInstTextLoad::R2L_GetString(DWORD id, int index)
{
    (void)id;
    (void)index;
    return m_text;
}

CInstTextSave::CInstTextSave(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstTextComponent(typeId, pParent, pPosition, 25748, 25749)
{
}

void CInstTextSave::L2R_TriggerId(DWORD id, int index)
{
    (void)id;
    if (index != 2)
        return;
    const CString text = InString(0, NewTriggerId());
    const CString path = ResolveTextFilePath(this, InString(1, NewTriggerId()));
    const CString folder = GetFolderPart(path);

    int nKiB = 0, nMiB = 0;
    float fGiB = 0.0f;
    const bool bQueried = GetFreeDiskSpace(folder.IsEmpty() ? CString(".") : folder, nKiB, nMiB, fGiB);
    const size_t nBytes = text.str().size();
    if (!HasRoomForText(nBytes, bQueried, nKiB))
        return;
    if (!folder.IsEmpty())
        CreateFolderPath(folder);

    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary))
        return;
    try {
        const char* p = text.str().data();
        size_t left = nBytes;
        while (left > 0) {
            const UINT n = static_cast<UINT>(std::min<size_t>(left, 1u << 30));
            file.Write(p, n);
            p += n;
            left -= n;
        }
        file.Flush();
        file.Close();
    } catch (const CException&) {
        // A failed write is a failed save: no signal.
        file.Abort();
        return;
    }
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(NewTriggerId());
}
