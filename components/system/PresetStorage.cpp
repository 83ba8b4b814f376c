#include "components/system/PresetStorage.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "components/system/PresetBase.h"
#include "core/Connector.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/File.h"

namespace {

constexpr char kTagCurrent[4] = {'Q', 'n', 'C', 'c'};
constexpr char kTagAll[4] = {'Q', 'n', 'C', 'a'};
constexpr char kVersionHeader[3] = {'/', 'C', '/'};
constexpr int kChunkVersion = 2;

// A sort key taken once per component: the automatable and order inputs are pulled by the
// comparisons otherwise, many times over.
struct SSortEntry {
    CInstPresetBase* pInst;
    bool bAutomatable;
    float order;
};

std::vector<CInstPresetBase*> SortedPresets(const std::vector<CInstPresetBase*>& insts, bool bAutomatableFirst)
{
    std::vector<SSortEntry> entries;
    entries.reserve(insts.size());
    for (CInstPresetBase* p : insts)
        entries.push_back({p, bAutomatableFirst && p->IsAutomatable(), p->GetOrder()});
    std::stable_sort(entries.begin(), entries.end(), [](const SSortEntry& a, const SSortEntry& b) {
        if (a.bAutomatable != b.bAutomatable)
            return a.bAutomatable;
        return a.order < b.order;
    });
    std::vector<CInstPresetBase*> sorted;
    sorted.reserve(entries.size());
    for (const SSortEntry& e : entries)
        sorted.push_back(e.pInst);
    return sorted;
}

} // namespace

// ---- collecting ----------------------------------------------------------------------------------

std::vector<CInstPresetBase*> CInstPresetStorage::CollectPresets()
{
    std::vector<CInstPresetBase*> presets;
    CConnectorOut* pOut = GetOutput(0);
    if (!pOut)
        return presets;
    std::vector<CInst*> insts;
    pOut->L2R_GetPresetInsts(insts);
    presets.reserve(insts.size());
    // Only preset components answer this notice, each by appending itself.
    for (CInst* pInst : insts) {
        if (pInst)
            presets.push_back(static_cast<CInstPresetBase*>(pInst));
    }
    return presets;
}

std::vector<CInstPresetBase*> CInstPresetStorage::CollectPresetsInHostOrder()
{
    return SortedPresets(CollectPresets(), true);
}

std::vector<CInstPresetBase*> CInstPresetStorage::CollectPresetsInOrder()
{
    return SortedPresets(CollectPresets(), false);
}

int CInstPresetStorage::CountAutomatableParameters()
{
    int count = 0;
    for (CInstPresetBase* p : CollectPresets()) {
        if (p->IsAutomatable())
            count += p->GetParameterCount();
    }
    return count;
}

// ---- binary chunk ----------------------------------------------------------------------------------

int CInstPresetStorage::WritePresetChunk(CArchive& ar, std::vector<CString>& names, bool bCurrentOnly,
                                         bool bWithLive)
{
    const std::vector<CInstPresetBase*> presets = CollectPresetsInOrder();
    int count = 0;
    int index = 0;
    if (!presets.empty()) {
        count = presets.front()->GetProgramCount();
        index = presets.front()->GetCurrentIndex();
    }

    ar.Write(bCurrentOnly ? kTagCurrent : kTagAll, 4);
    ar << kChunkVersion << (bCurrentOnly ? 1 : count) << index;

    if (bCurrentOnly) {
        const CString name =
            index >= 0 && index < static_cast<int>(names.size()) ? names[static_cast<size_t>(index)] : CString("Program");
        names.assign(1, name);
        ar << name;
    } else {
        for (int i = 0; i < count; ++i) {
            if (static_cast<int>(names.size()) <= i) {
                CString name;
                name.Format("Program %d", i);
                names.push_back(name);
            }
            ar << names[static_cast<size_t>(i)];
        }
        names.resize(static_cast<size_t>(std::max(count, 0)));
    }

    ar << static_cast<int>(presets.size());
    for (CInstPresetBase* p : presets) {
        ar << p->GetPresetKind();
        p->SaveValues(ar, bCurrentOnly, bWithLive);
    }
    return count;
}

int CInstPresetStorage::ReadPresetChunk(CArchive& ar, std::vector<CString>& names, bool bCurrentOnly)
{
    const std::vector<CInstPresetBase*> presets = CollectPresetsInOrder();
    int available = 0;
    int result = 0;
    if (!presets.empty()) {
        available = presets.front()->GetProgramCount();
        result = presets.front()->GetCurrentIndex();
    }
    try {
        char tag[4];
        if (ar.Read(tag, 4) < 4)
            return -1;
        if (std::memcmp(tag, bCurrentOnly ? kTagCurrent : kTagAll, 4) != 0)
            return -1;
        int version = 0;
        int count = 0;
        ar >> version >> count;
        if (version == 2)
            ar >> result;
        else if (version != 1)
            return -1;
        if (bCurrentOnly ? count != 1 : (count < 1 || count > available))
            return -1;
        for (int i = 0; i < count; ++i) {
            CString name;
            ar >> name;
            names.push_back(name);
        }
        int stored = 0;
        ar >> stored;
        if (stored < 0)
            return -1;
        for (CInstPresetBase* p : presets) {
            if (stored > 0) {
                int kind = 0;
                ar >> kind;
                if (kind != p->GetPresetKind())
                    return -1;
                p->LoadValues(ar, bCurrentOnly, version);
                --stored;
            } else {
                p->StoreInputValue(bCurrentOnly);
            }
        }
    } catch (const CException&) {
        return -1;
    } catch (const CPresetValueError&) {
        return -1;
    }
    return result;
}

void CInstPresetStorage::WriteVersionHeader(CArchive& ar, int version)
{
    ar.Write(kVersionHeader, 3);
    ar << version;
}

bool CInstPresetStorage::ReadVersionHeader(CArchive& ar, int& version)
{
    CFile* pFile = ar.GetFile();
    if (!pFile)
        return false;
    // The archive buffers ahead; hand the unread bytes back so the file position is the read position.
    ar.Flush();
    const ULONGLONG start = pFile->GetPosition();
    char header[3];
    if (ar.Read(header, 3) == 3 && std::memcmp(header, kVersionHeader, 3) == 0) {
        try {
            ar >> version;
            return true;
        } catch (const CException&) {
            // A header without its version is no header: read from the start.
        }
    }
    ar.Flush();
    pFile->Seek(static_cast<LONGLONG>(start), CFile::begin);
    return false;
}
