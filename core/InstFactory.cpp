#include "core/InstFactory.h"

#include <array>
#include <memory>

#include "core/InstCustomFwd.h"
#include "core/TypeIdTable.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/File.h"
#include "plugin/AppInfo.h"

namespace {

// Emptied again at process exit.
struct CInstCreatorTable {
    std::array<InstCreatorFn, kInstCreatorCount> entries{};
    bool bBuilt = false;
    ~CInstCreatorTable() { entries.fill(nullptr); }
};

CInstCreatorTable& GetTableStorage()
{
    static CInstCreatorTable s_table;
    return s_table;
}

constexpr UINT kCloneGrowBytes = 100000;
constexpr int kCloneBufferSize = 4096;

InstCreatorFn FindCreator(DWORD typeId)
{
    if (typeId >= static_cast<DWORD>(kInstCreatorCount))
        return nullptr;
    return GetInstCreatorTable()[typeId];
}

// The stored id read and the component, null when the id has no creator.
CInst* ReadRecord(CArchive& ar, WORD version, CInstCustom* pParent, short& storedId)
{
    WORD raw = 0;
    ar >> raw;
    storedId = static_cast<short>(raw);
    // Negative ids widen to huge unsigned values and fall out with the ids above the table.
    const DWORD typeId = static_cast<DWORD>(static_cast<int>(storedId));
    InstCreatorFn pfnCreate = FindCreator(typeId);
    if (!pfnCreate)
        return nullptr;
    const float origin[2] = {0.0f, 0.0f};
    std::unique_ptr<CInst> pInst(pfnCreate(static_cast<WORD>(typeId), pParent, origin));
    if (!pInst)
        return nullptr;
    // It belongs to no module yet, so nobody else would free it when its record is bad.
    pInst->Load(ar, static_cast<short>(version));
    return pInst.release();
}

} // namespace

InstCreatorFn* GetInstCreatorTable()
{
    CInstCreatorTable& table = GetTableStorage();
    if (!table.bBuilt) {
        BuildInstCreatorTable(table.entries.data());
        table.bBuilt = true;
    }
    return table.entries.data();
}

void BuildInstCreatorTable(InstCreatorFn* pTable)
{
    for (int i = 0; i < kInstCreatorCount; ++i)
        pTable[i] = nullptr;
    for (const STypeIdRow& row : GetTypeIdRows()) {
        for (int id = row.firstId; id <= row.lastId && id < kInstCreatorCount; ++id)
            pTable[id] = row.pfnCreate;
    }
}

CInst* CreateInstById(DWORD typeId, CInstCustom* pParent, const float* pPosition)
{
    InstCreatorFn pfnCreate = FindCreator(typeId);
    return pfnCreate ? pfnCreate(static_cast<WORD>(typeId), pParent, pPosition) : nullptr;
}

CInst* ReadInstFromArchive(CArchive& ar, WORD version, CInstCustom* pParent)
{
    short storedId = 0;
    return ReadRecord(ar, version, pParent, storedId);
}

CInst* ReadRequiredInstFromArchive(CArchive& ar, WORD version, CInstCustom* pParent)
{
    short storedId = 0;
    CInst* pInst = ReadRecord(ar, version, pParent, storedId);
    if (!pInst)
        throw MakeTypeNotFoundError(storedId);
    return pInst;
}

std::runtime_error MakeTypeNotFoundError(short typeId)
{
    CString text;
    text.Format("Schematic Load: Type (%d) not found", static_cast<int>(typeId));
    return std::runtime_error(text.str());
}

CInst* CloneInst(CInst* pInst, CInstCustom* pTarget)
{
    if (!pInst)
        return nullptr;
    CMemFile file(kCloneGrowBytes);
    {
        CArchive store(&file, CArchive::store, kCloneBufferSize);
        pInst->Save(store);
        store.Flush();
        store.Close();
    }
    file.SeekToBegin();
    CArchive load(&file, CArchive::load, kCloneBufferSize);
    CInst* pClone = ReadInstFromArchive(load, static_cast<WORD>(GetCurrentFileVersion()), pTarget);
    if (pClone && pTarget) {
        std::vector<CInst*>& contents = pTarget->GetContents();
        pClone->SetContentsIndex(static_cast<short>(contents.size()));
        contents.push_back(pClone);
    }
    load.Close();
    file.Close();
    return pClone;
}
