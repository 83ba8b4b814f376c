#include "core/ItemPath.h"

#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "core/ModuleIO.h"
#include "core/PropertyInsts.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"

namespace {

// The hidden sets' parts in the order of their indices c to c + 4.
constexpr int kSpecialCount = 5;

CInst* SpecialPart(const CInstCustom& module, int k, bool enabledOnly)
{
    const bool gui = !enabledOnly || module.IsImplicitGuiEnabled();
    const bool props = !enabledOnly || module.IsImplicitPropertiesEnabled();
    switch (k) {
    case 0: return gui ? CInstCustom::GuiAsInst(module.GetImplicitGui()) : nullptr;
    case 1: return props ? CInstCustom::GuiAsInst(module.GetImplicitPropertiesGui()) : nullptr;
    case 2: return gui ? module.GetImplicitGuiWirelessIn() : nullptr;
    case 3: return gui ? module.GetImplicitGuiWirelessOut() : nullptr;
    case 4: return props ? module.GetImplicitPropertiesWirelessOut() : nullptr;
    default: return nullptr;
    }
}

bool IsSkipped(CInst* pChild, bool skip)
{
    return skip && pChild && pChild->IsModule() && static_cast<CInstCustom*>(pChild)->IsPurgeable();
}

bool MakePath(CInst* pItem, CInst* pRoot, CItemPath& path, bool skip);

} // namespace

CPropertyLink* FindPanelPropertyLink(CInstCustom& panel)
{
    for (CInst* pChild : panel.GetModuleContents().GetInsts()) {
        const WORD typeId = pChild ? pChild->GetTypeId() : 0;
        if (typeId == kAllInTypeId)
            if (auto* pIn = dynamic_cast<CInstAllInProp*>(pChild))
                return pIn->GetLink();
        if (typeId == kAllOutTypeId)
            if (auto* pOut = dynamic_cast<CInstAllOutProp*>(pChild))
                return pOut->GetLink();
    }
    return nullptr;
}

bool MakeItemPath(CInst* pItem, CInst* pRoot, CItemPath& path)
{
    return MakePath(pItem, pRoot, path, pRoot && pRoot->GetSynth() && pRoot->GetSynth()->m_export);
}

bool MakeItemPathAllChildren(CInst* pItem, CInst* pRoot, CItemPath& path)
{
    return MakePath(pItem, pRoot, path, false);
}

namespace {

bool MakePath(CInst* pItem, CInst* pRoot, CItemPath& path, bool skip)
{
    path.clear();
    if (pItem == pRoot)
        return true;
    const auto fail = [&path] {
        path.clear();
        return false;
    };
    CInst* pCurrent = pItem;
    for (;;) {
        if (!pCurrent || !pCurrent->GetParent())
            return fail();
        CInstCustom* pParent = pCurrent->GetParent();
        const std::vector<CInst*>& children = pParent->GetModuleContents().GetInsts();
        int skipped = 0;
        bool found = false;
        for (size_t i = 0; i < children.size() && !found; ++i) {
            const bool childSkipped = IsSkipped(children[i], skip);
            if (children[i] == pCurrent) {
                if (childSkipped)
                    return fail();
                path.push_back(static_cast<int>(i) - skipped);
                found = true;
            } else if (childSkipped) {
                ++skipped;
            }
        }
        if (!found) {
            const int c = static_cast<int>(children.size()) - skipped;
            for (int k = 0; k < kSpecialCount && !found; ++k)
                if (SpecialPart(*pParent, k, false) == pCurrent) {
                    path.push_back(c + k);
                    found = true;
                }
        }
        if (!found)
            return fail();
        if (pParent == pRoot)
            return true;
        if (pParent->GetParent()) {
            pCurrent = pParent;
            continue;
        }
        // A panel module: the path goes on from the property component that owns it.
        CPropertyLink* pLink = FindPanelPropertyLink(*pParent);
        if (!pLink)
            return fail();
        pLink->SetKeep(true);
        pCurrent = pLink->GetOwner();
    }
}

} // namespace

bool ResolveItemPath(CInst*& pItem, CInst* pRoot, const int* pCounted, bool createPanels)
{
    if (!pCounted)
        return false;
    CInst* pCurrent = pRoot;
    for (int i = pCounted[0]; i >= 1; --i) {
        if (!pCurrent)
            return false;
        if (!pCurrent->IsModule() && pCurrent->IsProperty()) {
            CPropertyLink* pLink = pCurrent->GetPropertyLink();
            if (!pLink)
                return false;
            if (!pLink->GetModule()) {
                if (!createPanels)
                    return false;
                pCurrent->CreatePropertyModule();
                if (!pLink->GetModule())
                    return false;
                pLink->SetKeep(true);
            }
            pCurrent = pLink->GetModule();
        }
        if (pCurrent->IsModule()) {
            auto* pModule = static_cast<CInstCustom*>(pCurrent);
            const std::vector<CInst*>& children = pModule->GetModuleContents().GetInsts();
            const int c = static_cast<int>(children.size());
            const int e = pCounted[i];
            if (e >= 0 && e < c)
                pCurrent = children[static_cast<size_t>(e)];
            else if (e >= c && e - c < kSpecialCount)
                pCurrent = SpecialPart(*pModule, e - c, true);
            else
                pCurrent = nullptr;
        } else {
            pCurrent = nullptr;
        }
    }
    if (!pCurrent)
        return false;
    pItem = pCurrent;
    return true;
}

bool ResolveItemPath(CInst*& pItem, CInst* pRoot, const CItemPath& path, bool createPanels)
{
    CItemPath counted;
    counted.reserve(path.size() + 1);
    counted.push_back(static_cast<int>(path.size()));
    counted.insert(counted.end(), path.begin(), path.end());
    return ResolveItemPath(pItem, pRoot, counted.data(), createPanels);
}

void WriteItemPath(CArchive& ar, const CItemPath& path)
{
    ar << static_cast<int>(path.size());
    for (int index : path)
        ar << index;
}

CItemPath ReadItemPath(CArchive& ar)
{
    int n = 0;
    ar >> n;
    if (n < 0)
        throw CArchiveException(CArchiveException::badIndex, ar.m_strFileName.GetString());
    ar.CheckAvailable(static_cast<ULONGLONG>(n), sizeof(int));
    CItemPath path(static_cast<size_t>(n));
    for (int& index : path)
        ar >> index;
    return path;
}
