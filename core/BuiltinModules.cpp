#include "core/BuiltinModules.h"

#include <array>
#include <memory>
#include <mutex>

#include "core/InstCustom.h"
#include "core/InstErrors.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "core/ModuleRecord.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "platform/win32/Resources.h"
#include "plugin/AppInfo.h"

namespace {

#include "core/BuiltinModules.inc"

static_assert(std::size(kBuiltinModuleTable) == kBuiltinModuleCount);

} // namespace

std::span<const SBuiltinModule> GetBuiltinModules() { return kBuiltinModuleTable; }

const SBuiltinModule* FindBuiltinModule(WORD resourceId)
{
    for (const SBuiltinModule& module : kBuiltinModuleTable) {
        if (module.resourceId == resourceId)
            return &module;
    }
    return nullptr;
}

std::vector<BYTE> EncodeBuiltinModule(const SBuiltinModule& description)
{
    const float position[2] = {description.x, description.y};
    CInstCustom module(kModuleTypeId, nullptr, position);
    module.SetZoom(description.zoom);
    module.SetViewOrigin(Gdiplus::PointF(description.originX, description.originY));
    module.SetLabel(description.label);
    module.SetOwnSize(description.width, description.height);
    module.SetSyncId(description.syncId);

    std::vector<CInst*> parts;
    for (const SBuiltinComponent& part : description.components) {
        const float at[2] = {part.x, part.y};
        CInst* pInst = CreateInstById(part.typeId, &module, at);
        if (!pInst) {
            CString text;
            text.Format("Built-in module %u: Type (%d) not found", description.resourceId, part.typeId);
            throw CInstLoadError(text);
        }
        module.GetModuleContents().AddInst(pInst);
        pInst->SetLabel(part.label);
        parts.push_back(pInst);
    }
    for (const SBuiltinLink& link : description.links) {
        if (link.from < 0 || link.to < 0 || link.from >= static_cast<int>(parts.size()) ||
            link.to >= static_cast<int>(parts.size()))
            continue;
        module.LinkByIndex(parts[static_cast<size_t>(link.from)], link.output, parts[static_cast<size_t>(link.to)],
                           link.input);
    }

    CMemFile record;
    {
        CArchive ar(&record, CArchive::store);
        module.Save(ar);
        ar.Close();
    }
    CMemFile resource;
    {
        CArchive ar(&resource, CArchive::store);
        // The length counts what follows the version: the record, type id included.
        ar << static_cast<DWORD>(record.GetLength()) << static_cast<SHORT>(kCurrentFileVersion);
        ar.Write(record.GetData(), static_cast<UINT>(record.GetLength()));
        ar.Close();
    }
    return std::vector<BYTE>(resource.GetData(), resource.GetData() + resource.GetLength());
}

void RegisterBuiltinModules()
{
    static std::once_flag s_once;
    // The resource table keeps pointers: the bytes live as long as the program.
    static std::array<std::vector<BYTE>, kBuiltinModuleCount> s_bytes;
    std::call_once(s_once, [] {
        for (size_t i = 0; i < s_bytes.size(); ++i) {
            const SBuiltinModule& module = kBuiltinModuleTable[i];
            s_bytes[i] = EncodeBuiltinModule(module);
            RegisterResource(kModuleResourceType, module.resourceId, s_bytes[i].data(), s_bytes[i].size());
        }
    });
}
