#include "editor/ComponentClipboard.h"

#include <cstring>
#include <exception>
#include <memory>

#include "core/DrawSwitches.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "editor/ComponentPlacement.h"
#include "editor/SchematicLinkSets.h"
#include "editor/ScopedRestore.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/File.h"
#include "platform/win32/Clipboard.h"
#include "platform/win32/GlobalMemory.h"
#include "plugin/AppInfo.h"

namespace {

constexpr UINT kArchiveBufferSize = 4096;
// The oldest records the component loaders still read.
constexpr int kOldestRecordVersion = 136;

} // namespace

UINT GetComponentClipboardFormat()
{
    static const UINT format = ::RegisterClipboardFormat(kComponentClipboardFormatName);
    return format;
}

std::vector<BYTE> WriteComponentRecord(const std::vector<CSchematicItem>& items)
{
    std::vector<BYTE> bytes;
    if (items.empty())
        return bytes;
    // Pictures go inline: the record carries no bitmap store, and the schematic it is pasted into
    // has its own.
    const CScopedRestore<bool> inlineBitmaps(g_useSharedBitmapStore, false);
    std::unique_ptr<CInstCustom> pHolder(new CInstCustom(kModuleTypeId, nullptr, nullptr));
    PasteItems(items, CSchematicItem(pHolder.get()));
    CMemFile file(kArchiveBufferSize);
    {
        CArchive ar(&file, CArchive::store, kArchiveBufferSize);
        ar << static_cast<WORD>(GetCurrentFileVersion());
        pHolder->Save(ar);
        ar.Close();
    }
    bytes.assign(file.GetData(), file.GetData() + file.GetLength());
    return bytes;
}

std::vector<CSchematicItem> ReadComponentRecord(const std::vector<BYTE>& bytes, const CSchematicItem& module,
                                                CString& error)
{
    std::vector<CSchematicItem> pasted;
    if (!module.IsModule()) {
        error = "nothing to paste into";
        return pasted;
    }
    std::unique_ptr<CInst> pHolder;
    try {
        // The archive reads from its own copy: it never writes, but takes a writable buffer.
        std::vector<BYTE> copy(bytes);
        CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
        CArchive ar(&file, CArchive::load, kArchiveBufferSize);
        WORD version = 0;
        ar >> version;
        if (version > static_cast<WORD>(GetCurrentFileVersion()) || version < kOldestRecordVersion)
            AfxThrowArchiveException(CArchiveException::badSchema);
        pHolder.reset(ReadRequiredInstFromArchive(ar, version, nullptr));
        if (!pHolder->IsModule())
            AfxThrowArchiveException(CArchiveException::badClass);
        ar.Close();
    } catch (const std::exception& e) {
        error = e.what();
        return pasted;
    }
    auto* pHeld = static_cast<CInstCustom*>(pHolder.get());
    CSynth* pSynth = module.GetModule()->GetSynth();
    std::vector<CSchematicItem> takes;
    for (CInst* pInst : pHeld->GetContents())
        if (!pSynth || IsTypePlaceable(pSynth, pInst->GetTypeId()))
            takes.emplace_back(pInst);
    std::vector<CInst*>& contents = module.GetModule()->GetContents();
    const size_t before = contents.size();
    try {
        const CScopedRestore<bool> inlineBitmaps(g_useSharedBitmapStore, false);
        pasted = PasteItems(takes, module);
    } catch (const std::exception& e) {
        // The copies made before the failing one go again: a paste is whole or nothing.
        while (contents.size() > before) {
            CSchematicItem made(contents.back());
            module.GetModule()->GetModuleContents().RemoveInst(contents.back());
            made.DestroyInst();
        }
        pasted.clear();
        error = e.what();
    }
    return pasted;
}

bool GetComponentRecordFromClipboard(HWND hOwner, std::vector<BYTE>& bytes)
{
    bytes.clear();
    // Registered before the clipboard opens: opening reads another program's offer of the formats
    // known then.
    const UINT format = GetComponentClipboardFormat();
    if (!::OpenClipboard(hOwner))
        return false;
    if (HANDLE h = ::GetClipboardData(format)) {
        const SIZE_T n = ::GlobalSize(h);
        if (const void* p = ::GlobalLock(h)) {
            bytes.assign(static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + n);
            ::GlobalUnlock(h);
        }
    }
    ::CloseClipboard();
    return !bytes.empty();
}

bool PutComponentRecordOnClipboard(HWND hOwner, const std::vector<BYTE>& bytes)
{
    const UINT format = GetComponentClipboardFormat();
    if (bytes.empty() || !::OpenClipboard(hOwner))
        return false;
    ::EmptyClipboard();
    HGLOBAL h = ::GlobalFromBytes(bytes.data(), bytes.size());
    const bool ok = h && ::SetClipboardData(format, h);
    if (h && !ok)
        ::GlobalFree(h);
    ::CloseClipboard();
    return ok;
}

bool ClipboardHasComponents(HWND hOwner)
{
    const UINT format = GetComponentClipboardFormat();
    if (!::OpenClipboard(hOwner))
        return false;
    const bool has = ::IsClipboardFormatAvailable(format) != FALSE;
    ::CloseClipboard();
    return has;
}
