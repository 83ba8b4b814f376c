#include "core/ModuleRecord.h"

#include <memory>
#include <utility>
#include <vector>

#include "core/BuiltinModules.h"
#include "core/Connector.h"
#include "core/InstCustom.h"
#include "core/InstErrors.h"
#include "core/InstFactory.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "platform/win32/Resources.h"
#include "plugin/AppSettings.h"
#include "plugin/RunMode.h"

namespace {

bool s_typesFromLoad = false;

// Saved positions beyond this fold back into the grid.
constexpr int kPositionFold = 1020;
// Record versions where the layout changes.
constexpr short kLastBytePositionVersion = 120;
constexpr short kFirstSoundFlagVersion = 101;
constexpr short kFirstLongCountVersion = 107;
constexpr short kFirstWideLinkCountVersion = 78;
constexpr short kFirstSingleStepProgressVersion = 132;
// Receivers read outside a whole-schematic load sort after those already there.
constexpr int kLateReceiverOrder = 10000;
// The smallest records: a component's type id, and a link with no bend points.
constexpr ULONGLONG kMinComponentRecord = 2;
constexpr ULONGLONG kMinLinkRecord = 7;
// The texts of the two resource errors.
constexpr UINT kMissingModuleString = 11258;
constexpr UINT kUnreadableModuleString = 11259;

constexpr BYTE kStateSyncId = 0x01;
constexpr BYTE kStateErrorInside = 0x02;
constexpr BYTE kPanelPinned = 0x01;
constexpr BYTE kPanelPurgeable = 0x02;

WORD FoldPosition(WORD value)
{
    int v = value;
    while (v > kPositionFold)
        v -= kPositionFold;
    return static_cast<WORD>(v);
}

CString ModuleName(const CInstCustom* pModule)
{
    return pModule ? pModule->GetLabel() : CString();
}

CSynth* OwnerSynth(const CInstCustom* pModule) { return pModule ? pModule->GetSynth() : nullptr; }

bool IsProgressCancelled(CSynth* pSynth)
{
    const LoadCancelQuery query = GetLoadCancelQuery();
    return pSynth && pSynth->m_pLoadProgress && query && query(pSynth->m_pLoadProgress);
}

void AdvanceProgress(CSynth* pSynth, int steps)
{
    if (const auto pfn = GetModuleServices().pfnAdvanceProgress; pSynth && pSynth->m_pLoadProgress && pfn)
        pfn(pSynth->m_pLoadProgress, steps);
}

bool IsPurgeableModule(CInst* pInst)
{
    return pInst && pInst->IsModule() && static_cast<CInstCustom*>(pInst)->IsPurgeable();
}

bool TouchesPurgeableModule(const CLink* pLink)
{
    return (pLink->GetFrom() && IsPurgeableModule(pLink->GetFrom()->GetOwner())) ||
           (pLink->GetTo() && IsPurgeableModule(pLink->GetTo()->GetOwner()));
}

void CheckRecordsLeft(CArchive& ar, ULONGLONG count, ULONGLONG minSize, const char* what, const CInstCustom* pOwner)
{
    if (count * minSize <= ar.GetBytesLeft())
        return;
    CString text;
    text.Format("Schematic Load: module '%s' announces %u %s, more than its record holds",
                ModuleName(pOwner).GetString(), static_cast<unsigned>(count), what);
    throw CInstLoadError(text);
}

CString ResourceErrorText(UINT stringId, const char* fallback, WORD resourceId)
{
    CString format = LoadResString(stringId);
    if (format.IsEmpty())
        format = fallback;
    CString text;
    text.Format(format.GetString(), static_cast<int>(resourceId));
    return text;
}

// Keeps a switch or flag for the length of a scope, on every way out.
template <class T> class CRestore {
public:
    CRestore(T& target, T value) : m_target(target), m_saved(target) { m_target = value; }
    ~CRestore() { m_target = m_saved; }
    CRestore(const CRestore&) = delete;
    CRestore& operator=(const CRestore&) = delete;

private:
    T& m_target;
    T m_saved;
};

} // namespace

void SetTypesFromLoad(bool on) { s_typesFromLoad = on; }
bool IsTypesFromLoad() { return s_typesFromLoad; }

// ---- contents record ------------------------------------------------------------------------------

void CModuleContents::Load(CArchive& ar, short version)
{
    CSynth* pSynth = OwnerSynth(m_pOwner);

    BYTE countByte = 0;
    ar >> countByte;
    int count = countByte;
    if (countByte == kLongCountEscape && version >= kFirstLongCountVersion) {
        SHORT longCount = 0;
        ar >> longCount;
        if (longCount < 0) {
            CString text;
            text.Format("Schematic Load: module '%s' has a negative component count (%d)",
                        ModuleName(m_pOwner).GetString(), static_cast<int>(longCount));
            throw CInstLoadError(text);
        }
        count = longCount;
    }
    CheckRecordsLeft(ar, static_cast<ULONGLONG>(count), kMinComponentRecord, "components", m_pOwner);
    m_insts.reserve(m_insts.size() + static_cast<size_t>(count));

    const float origin[2] = {0.0f, 0.0f};
    std::vector<int> placeholders;
    for (int i = 0; i < count; ++i) {
        SHORT typeId = 0;
        ar >> typeId;
        if (typeId == kPurgedTypeId) {
            placeholders.push_back(i);
            m_insts.push_back(nullptr);
            continue;
        }
        CInst* pInst = CreateInstById(static_cast<DWORD>(static_cast<int>(typeId)), m_pOwner, origin);
        if (!pInst) {
            CString text;
            text.Format("Schematic Load: Type (%d) not found", static_cast<int>(typeId));
            throw CInstLoadError(text);
        }
        try {
            pInst->Load(ar, version);
        } catch (...) {
            delete pInst;
            throw;
        }
        pInst->SetContentsIndex(static_cast<short>(i));
        m_insts.push_back(pInst);
        // The partly filled module is the caller's to discard.
        if (IsProgressCancelled(pSynth))
            return;
    }

    int linkCount = 0;
    if (version >= kFirstWideLinkCountVersion) {
        SHORT wide = 0;
        ar >> wide;
        if (wide < 0) {
            CString text;
            text.Format("Schematic Load: module '%s' has a negative link count (%d)", ModuleName(m_pOwner).GetString(),
                        static_cast<int>(wide));
            throw CInstLoadError(text);
        }
        linkCount = wide;
    } else {
        BYTE narrow = 0;
        ar >> narrow;
        linkCount = narrow;
    }
    CheckRecordsLeft(ar, static_cast<ULONGLONG>(linkCount), kMinLinkRecord, "links", m_pOwner);
    m_links.reserve(m_links.size() + static_cast<size_t>(linkCount));
    for (int j = 0; j < linkCount; ++j) {
        auto* pLink = new CLink(m_pOwner);
        try {
            pLink->Load(ar, version);
        } catch (...) {
            delete pLink;
            throw;
        }
        // A connector number the component lacks leaves the link without that end: it is dropped.
        if (pLink->GetFrom() && pLink->GetTo())
            AppendLink(pLink);
        else
            delete pLink;
    }

    for (auto it = placeholders.rbegin(); it != placeholders.rend(); ++it)
        m_insts.erase(m_insts.begin() + *it);
    Renumber();
}

void CModuleContents::Save(CArchive& ar)
{
    const int count = GetInstCount();
    CSynth* pSynth = OwnerSynth(m_pOwner);
    if (count < kLongCountEscape) {
        ar << static_cast<BYTE>(count);
    } else {
        ar << kLongCountEscape << static_cast<SHORT>(count);
    }

    const bool exporting = pSynth && pSynth->m_export;
    bool purged = false;
    for (CInst* pInst : m_insts) {
        if (exporting && IsPurgeableModule(pInst)) {
            ar << kPurgedTypeId;
            purged = true;
        } else {
            pInst->Save(ar);
        }
    }

    std::vector<CLink*> written;
    written.reserve(m_links.size());
    for (CLink* pLink : m_links) {
        if (!purged || !TouchesPurgeableModule(pLink))
            written.push_back(pLink);
    }
    ar << static_cast<SHORT>(written.size());
    for (CLink* pLink : written)
        pLink->Save(ar);
}

// ---- module record ----------------------------------------------------------------------------------

void CInstCustom::Load(CArchive& ar, short version)
{
    if (IsProgressCancelled(m_pSynth))
        return;

    ar >> m_zoom >> m_viewOriginX >> m_viewOriginY;
    ar >> m_label;
    if (version <= kLastBytePositionVersion) {
        BYTE x = 0, y = 0;
        ar >> x >> y;
        m_x = x;
        m_y = y;
    } else {
        ar >> m_x >> m_y;
    }
    m_x = FoldPosition(m_x);
    m_y = FoldPosition(m_y);

    // Module GUIs among the contents register with this module as they are built. While the
    // links are joined one by one, a boundary connector whose link is still to come keeps the
    // type it was saved with.
    {
        CRestore<bool> fromLoad(s_typesFromLoad, true);
        m_pContents->Load(ar, version);
    }
    // A cancelled contents reader stopped inside its record (placeholders and all): what follows
    // is not this module's, and the caller discards the module.
    if (IsProgressCancelled(m_pSynth))
        return;

    ar >> m_width >> m_height;
    BYTE state = 0;
    ar >> state;
    m_errorInside = (state & kStateErrorInside) ? 1 : 0;
    if (state & kStateSyncId) {
        SHORT syncId = 0;
        ar >> syncId;
        if (syncId != m_syncId && m_pSynth) {
            if (m_syncId > 0)
                m_pSynth->ReleaseSyncRef(m_syncId);
            if (syncId > 0)
                m_pSynth->AddSyncRef(syncId);
        }
        m_syncId = syncId;
    }
    BYTE guiMode = 0;
    ar >> guiMode;
    BYTE hiddenGui = 0;
    ar >> hiddenGui;
    if (hiddenGui)
        ReadImplicitSet(ar, version, true);
    BYTE hiddenProperties = 0;
    ar >> hiddenProperties;
    if (hiddenProperties)
        ReadImplicitSet(ar, version, false);

    ChooseLoadedGui(guiMode);

    BYTE panelFlags = 0;
    ar >> panelFlags;
    m_propertiesPinned = (panelFlags & kPanelPinned) ? 1 : 0;
    m_purgeable = (panelFlags & kPanelPurgeable) ? 1 : 0;
    if (IsShowingProperties())
        ar >> m_shiftX >> m_shiftY;

    OnGuiChanged();
    {
        // Typed but unlinked boundary connectors keep the types they were saved with.
        CRestore<bool> fromLoad(s_typesFromLoad, true);
        UpdateInputTypes();
        UpdateOutputTypes();
    }
    Resize(Gdiplus::SizeF(static_cast<float>(GetPanelWidth() + 2), static_cast<float>(GetPanelHeight())));

    if (version >= kFirstSoundFlagVersion) {
        BYTE sound = 0;
        ar >> sound;
        if (sound && m_pSynth)
            AddToSoundList();
    }

    if (m_pSynth && m_pSynth->m_pLoadProgress) {
        const auto held = GetModuleServices().pfnIsShiftOrControlDown;
        if (!(held && held()) && IsProgressCancelled(m_pSynth))
            return;
        if (version < kFirstSingleStepProgressVersion)
            AdvanceProgress(m_pSynth, m_pContents->GetInstCount() + 1);
        else if (!m_pSynth->m_creatingPropertyModules)
            AdvanceProgress(m_pSynth, 1);
    }
    if (m_pSynth && GetRunMode() == kRunModeExe) {
        const auto notify = GetModuleServices().pfnNotifyStartup;
        if (notify && m_pSynth->m_pStartupNotifier && !m_pSynth->m_creatingPropertyModules)
            notify(m_pSynth);
        return;
    }
    if (GetRunMode() == kRunModeEditor)
        UpdateErrorInside(false);
}

void CInstCustom::ReadImplicitSet(CArchive& ar, short version, bool frontPanel)
{
    std::unique_ptr<CImplicitPanelSet>& pSet = frontPanel ? m_pImplicitGui : m_pImplicitProperties;
    if (frontPanel)
        EnableImplicitGui();
    else
        EnableImplicitProperties();
    // An explicit panel of the kind is already there: the set is made switched off, so that its
    // record is still read and the rest of the archive stays in step.
    if (!pSet) {
        const SImplicitPanelFactory& factory = GetImplicitPanelFactory();
        if (const auto create = frontPanel ? factory.pfnCreateGuiSet : factory.pfnCreatePropertiesSet)
            pSet.reset(create(this, false));
    }
    if (!pSet) {
        CString text;
        text.Format("Schematic Load: the hidden %s of module '%s' cannot be created",
                    frontPanel ? "front panel" : "properties panel", m_label.GetString());
        throw CInstLoadError(text);
    }
    pSet->Load(ar, version);
    if (frontPanel && m_pSynth && !m_pSynth->m_loading)
        pSet->RaiseReceiverOrder(kLateReceiverOrder);
}

void CInstCustom::ChooseLoadedGui(BYTE guiMode)
{
    m_pFrontGui = nullptr;
    switch (guiMode) {
    case kGuiModeNone:
        m_pCurrentGui = nullptr;
        break;
    case kGuiModeProperties:
        m_pCurrentGui = GetPropertiesGui();
        CreatePropertyModules();
        break;
    case kGuiModePropertiesWithFront:
        m_pCurrentGui = GetPropertiesGui();
        m_pFrontGui = GetFrontPanelGui();
        CreatePropertyModules();
        break;
    default:
        m_pCurrentGui = GetFrontPanelGui();
        m_pFrontGui = m_pCurrentGui;
        break;
    }
}

void CInstCustom::Save(CArchive& ar)
{
    if (IsProgressCancelled(m_pSynth))
        return;
    // Counts are read back as signed 16-bit numbers.
    for (const auto& [count, what] : {std::pair(m_pContents->GetInstCount(), "components"),
                                      std::pair(m_pContents->GetLinkCount(), "links")}) {
        if (count > kMaxRecordCount) {
            CString text;
            text.Format("Schematic Save: module '%s' holds %d %s; a module can hold at most %d", m_label.GetString(),
                        count, what, kMaxRecordCount);
            throw CModuleSaveError(text);
        }
    }

    ar << kModuleTypeId << m_zoom << m_viewOriginX << m_viewOriginY << m_label;
    if (GetAppSettings().m_bSavePositionsAsBytes)
        ar << static_cast<BYTE>(m_x) << static_cast<BYTE>(m_y);
    else
        ar << m_x << m_y;
    m_pContents->Save(ar);
    ar << m_width << m_height;
    ar << static_cast<BYTE>((m_syncId != 0 ? kStateSyncId : 0) | (m_errorInside ? kStateErrorInside : 0));
    if (m_syncId != 0)
        ar << m_syncId;
    BYTE guiMode = kGuiModeNone;
    if (m_pCurrentGui)
        guiMode = !IsPropertiesGui(m_pCurrentGui) ? kGuiModeFrontPanel
                  : m_pFrontGui                   ? kGuiModePropertiesWithFront
                                                  : kGuiModeProperties;
    ar << guiMode;
    for (CImplicitPanelSet* pSet : {m_pImplicitGui.get(), m_pImplicitProperties.get()}) {
        const bool written = pSet && pSet->IsEnabled();
        ar << static_cast<BYTE>(written ? 1 : 0);
        if (written)
            pSet->Save(ar);
    }
    ar << static_cast<BYTE>((m_purgeable ? kPanelPurgeable : 0) | (m_propertiesPinned ? kPanelPinned : 0));
    if (IsShowingProperties())
        ar << m_shiftX << m_shiftY;
    ar << static_cast<BYTE>(WantsSoundList() ? 1 : 0);

    if (m_pSynth && !IsProgressCancelled(m_pSynth) && !m_pSynth->m_creatingPropertyModules)
        AdvanceProgress(m_pSynth, 1);
}

// ---- built-in modules -----------------------------------------------------------------------------------

void CInstCustom::LoadFromResource(WORD resourceId)
{
    // Receivers read now sort after those already in the schematic, as outside a whole load.
    BYTE noEngineFlag = 0;
    CRestore<BYTE> loading(m_pSynth ? m_pSynth->m_loading : noEngineFlag, 0);

    RegisterBuiltinModules();
    HRSRC hInfo = FindResource(nullptr, MAKEINTRESOURCE(resourceId), kModuleResourceType);
    if (!hInfo)
        throw CInstLoadError(ResourceErrorText(kMissingModuleString, "The built-in module %d is missing", resourceId));
    const auto* pData = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, hInfo)));
    const DWORD size = SizeofResource(nullptr, hInfo);
    const CString unreadable =
        ResourceErrorText(kUnreadableModuleString, "The built-in module %d cannot be loaded", resourceId);
    if (!pData || size < kModuleResourceHeader + sizeof(WORD))
        throw CInstLoadError(unreadable);

    // The archive only reads; the file needs a writable pointer.
    CMemFile file(const_cast<BYTE*>(pData), static_cast<UINT>(size));
    CArchive ar(&file, CArchive::load, 4096);
    DWORD length = 0;
    ar >> length;
    if (length != size - kModuleResourceHeader)
        throw CInstLoadError(unreadable);
    SHORT version = 0;
    WORD typeId = 0;
    ar >> version >> typeId;
    if (typeId != kModuleTypeId)
        throw CInstLoadError(unreadable);
    Load(ar, version);
    ar.Close();

    SetSyncId(0);
    Init();
}
