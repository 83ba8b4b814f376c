#include "core/InstCustom.h"

#include <algorithm>
#include <climits>

#include "components/gui/OptionSelectorFace.h"
#include "core/Connector.h"
#include "core/FloatToInt.h"
#include "core/ConnectorTypes.h"
#include "core/GenericInsts.h"
#include "core/InstFactory.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/ModuleGui.h"
#include "core/ModuleIO.h"
#include "core/Wireless.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "platform/win32/Resources.h"
#include "plugin/AppInfo.h"
#include "plugin/AppSettings.h"
#include "plugin/RunMode.h"

namespace {

constexpr WORD kLegacyModuleIdA = 542;
constexpr WORD kLegacyModuleIdB = 543;
constexpr UINT kModuleNameString = 21165;
constexpr UINT kModuleDescriptionString = 21164;
constexpr WORD kPropertiesGuiTypeId = 1192;
constexpr WORD kOldPropertiesGuiTypeId = 400;

WORD CurrentModuleTypeId(WORD typeId)
{
    return typeId == kLegacyModuleIdA || typeId == kLegacyModuleIdB ? kModuleTypeId : typeId;
}

void InstallLinkAccess()
{
    SLinkModuleAccess& access = GetLinkModuleAccess();
    access.pfnSetErrorInside = [](CInstCustom* pModule) { pModule->SetErrorInside(); };
    access.pfnUpdateErrorInside = [](CInstCustom* pModule, bool propagate) { pModule->UpdateErrorInside(propagate); };
    access.pfnGetCreationVersion = [](CInstCustom* pModule) -> int { return pModule->GetCreatedVersion(); };
    access.pfnIsExcludedFromExport = [](CInstCustom* pModule) { return pModule->IsPurgeable(); };
}

// Links made before the start-up code ran still reach their module; a seam that a test replaced
// stays as it is.
void EnsureLinkAccess()
{
    const SLinkModuleAccess& access = GetLinkModuleAccess();
    if (!access.pfnSetErrorInside && !access.pfnUpdateErrorInside && !access.pfnGetCreationVersion &&
        !access.pfnIsExcludedFromExport)
        InstallLinkAccess();
}

bool IsFixedSoundType(CInstAllIn* pIn)
{
    return pIn && pIn->IsFixedSoundType();
}

bool IsAudioOrMidiType(int type)
{
    return type == kConnectorMono || type == kConnectorStream || type == kConnectorMidi;
}

CInstCustom* AsModule(CInst* pInst)
{
    return pInst && pInst->IsModule() ? static_cast<CInstCustom*>(pInst) : nullptr;
}

} // namespace

SModuleGuiAccess& GetModuleGuiAccess()
{
    static SModuleGuiAccess access;
    return access;
}

SImplicitPanelFactory& GetImplicitPanelFactory()
{
    static SImplicitPanelFactory factory;
    return factory;
}

SModuleServices& GetModuleServices()
{
    static SModuleServices services;
    return services;
}

void InstallModuleSeams()
{
    SModuleSeam& seam = GetModuleSeam();
    seam.pfnCreateOuterModule = [](CSynth* pSynth) -> CInstCustom* {
        const float position[2] = {10.0f, 10.0f};
        return new CInstCustom(0, nullptr, position, pSynth);
    };
    seam.pfnDeleteModule = [](CInstCustom* pModule) { delete pModule; };
    seam.pfnUpdateConnectorTypes = [](CInstCustom* pModule) {
        pModule->UpdateInputTypes();
        pModule->UpdateOutputTypes();
    };
    seam.pfnAppendToModule = [](CInstCustom* pModule, CInst* pInst) { pModule->GetModuleContents().AddInst(pInst); };
    if (!seam.pfnCreateInstById) {
        seam.pfnCreateInstById = [](WORD typeId, CInstCustom* pParent, const float* pPosition) {
            return CreateInstById(typeId, pParent, pPosition);
        };
    }
    InstallLinkAccess();
    InstallWirelessSeams();
    InstallModuleGuiSeams();
    InstallOptionSelectorFace();
}

int CInstCustom::GetWirelessFlags() { return GetModuleWirelessFlags(this); }

// ---- construction and destruction -----------------------------------------------------------------

CInstCustom::CInstCustom(WORD typeId, CInstCustom* pParent, const float* pPosition, CSynth* pSynth)
    : CInst(CurrentModuleTypeId(typeId), pParent, pPosition, pSynth),
      m_pContents(std::make_unique<CModuleContents>(this)),
      m_zoom(GetAppSettings().m_fDefaultZoom),
      m_createdVersion(static_cast<short>(kCurrentFileVersion))
{
    EnsureLinkAccess();
    AddToAttachList();
}

CInstCustom::~CInstCustom()
{
    m_destroying = true;
    if (m_pSynth) {
        m_pSynth->ForgetModuleExportSettings(this);
        if (GetRunMode() == kRunModeEditor && !IsEngineClosing()) {
            if (m_syncId > 0)
                m_pSynth->ReleaseSyncRef(m_syncId);
            if (m_pSynth->m_pShownModule == this)
                m_pSynth->m_pShownModule = nullptr;
        }
    }
    // reset() clears the pointer before the set goes, so a GUI leaving meanwhile finds no set.
    m_pImplicitGui.reset();
    m_pImplicitProperties.reset();
    // The contents go while the module still answers for its lists: the links leave them as they go.
    m_pContents->DestroyAll();
    m_pCurrentGui = nullptr;
    m_pFrontGui = nullptr;
    m_guis.clear();
}

// ---- lists and fields -------------------------------------------------------------------------------

std::vector<CInst*>& CInstCustom::GetContents() { return m_pContents->GetInsts(); }
std::vector<CLink*>& CInstCustom::GetLinks() { return m_pContents->GetLinks(); }

CInstAllIn* CInstCustom::GetAllIn(int n) const
{
    return n >= 0 && n < static_cast<int>(m_allIns.size()) ? m_allIns[static_cast<size_t>(n)] : nullptr;
}

CInstAllOut* CInstCustom::GetAllOut(int n) const
{
    return n >= 0 && n < static_cast<int>(m_allOuts.size()) ? m_allOuts[static_cast<size_t>(n)] : nullptr;
}

void CInstCustom::SetViewOrigin(const Gdiplus::PointF& origin)
{
    m_viewOriginX = origin.X;
    m_viewOriginY = origin.Y;
}

void CInstCustom::SetOwnSize(int width, int height)
{
    m_width = width;
    m_height = height;
}

void CInstCustom::SetShift(BYTE x, BYTE y)
{
    m_shiftX = x;
    m_shiftY = y;
}

// ---- overridden operations --------------------------------------------------------------------------

CString CInstCustom::GetName() { return LoadResString(kModuleNameString); }
CString CInstCustom::GetDescription() { return LoadResString(kModuleDescriptionString); }

bool CInstCustom::CanRenameInput(int inputIndex) { (void)inputIndex; return true; }
bool CInstCustom::CanRenameOutput(int outputIndex) { (void)outputIndex; return true; }
bool CInstCustom::RenamesConnectors() { return true; }
bool CInstCustom::CanOutputTakeType(int outputIndex) { (void)outputIndex; return true; }
bool CInstCustom::CanInputTakeType(int inputIndex) { (void)inputIndex; return true; }

void CInstCustom::Attach(CInst* pArg)
{
    if (GetRunMode() == kRunModeEditor && m_pSynth) {
        if (m_syncId > 0)
            m_pSynth->AddSyncRef(m_syncId);
        // A component may leave or join the list while it attaches.
        const std::vector<CInst*> list = m_attachList;
        for (CInst* pInst : list)
            pInst->AttachIfPresent(pArg);
    }
    if (m_errorInside && m_pParentInstCustom)
        m_pParentInstCustom->SetErrorInside();
}

void CInstCustom::Detach(CInst* pArg)
{
    if (GetRunMode() == kRunModeEditor && m_pSynth) {
        if (m_syncId > 0)
            m_pSynth->ReleaseSyncRef(m_syncId);
        if (m_pSynth->m_pShownModule == this)
            m_pSynth->m_pShownModule = nullptr;
        const std::vector<CInst*> list = m_attachList;
        for (CInst* pInst : list)
            pInst->DetachIfPresent(pArg);
    }
    if (m_errorInside && m_pParentInstCustom)
        m_pParentInstCustom->UpdateErrorInside(true);
}

void CInstCustom::Init()
{
    if (!(m_pSynth && m_pSynth->m_loading)) {
        for (CInst* pInst : GetContents())
            pInst->Init();
    }
    RunInitSteps();
}

void CInstCustom::Start()
{
    for (CInst* pInst : GetContents())
        pInst->Start();
    RunInitSteps();
}

void CInstCustom::RunInitSteps()
{
    if (m_pSynth) {
        for (int n = 0; n < GetInputCount(); ++n) {
            if (IsFixedSoundType(GetAllIn(n)))
                L2R_ReLinkType(NewTriggerId(), n);
        }
    }
    if (!IsShowingProperties())
        return;
    for (CInst* pInst : GetContents()) {
        if (pInst->IsProperty())
            pInst->FirePropertyTriggers();
        else if (CInstCustom* pModule = AsModule(pInst))
            pModule->RefreshProperties();
    }
}

void CInstCustom::RebuildRules()
{
    for (CInst* pInst : GetContents()) {
        if (pInst->IsModule())
            pInst->RebuildRules();
    }
}

void CInstCustom::NotifyContents()
{
    for (CInst* pInst : GetContents())
        pInst->NotifyContents();
}

bool CInstCustom::WantsSoundList()
{
    if (IsShowingProperties())
        return true;
    if (!m_pSynth)
        return false;
    return std::any_of(m_allIns.begin(), m_allIns.end(), [](CInstAllIn* pIn) { return IsFixedSoundType(pIn); });
}

// ---- module GUIs --------------------------------------------------------------------------------------

bool CInstCustom::IsPropertiesGui(CInstModuleGui* pGui)
{
    if (!pGui)
        return false;
    if (const auto pfn = GetModuleGuiAccess().pfnIsPropertiesGui)
        return pfn(pGui);
    const WORD typeId = pGui->GetTypeId();
    return typeId == kPropertiesGuiTypeId || typeId == kOldPropertiesGuiTypeId;
}

CInst* CInstCustom::GuiAsInst(CInstModuleGui* pGui) { return pGui; }

void CInstCustom::ApplyAttachedEdges(CInstModuleGui* pGui)
{
    if (const auto pfn = GetModuleGuiAccess().pfnApplyAttachedEdges; pGui && pfn)
        pfn(pGui);
}

Gdiplus::SizeF CInstCustom::GetGuiSize(CInstModuleGui* pGui)
{
    const auto pfn = GetModuleGuiAccess().pfnGetSize;
    return pGui && pfn ? pfn(pGui) : Gdiplus::SizeF();
}

void CInstCustom::SetGuiSize(CInstModuleGui* pGui, const Gdiplus::SizeF& size)
{
    if (const auto pfn = GetModuleGuiAccess().pfnSetSize; pGui && pfn)
        pfn(pGui, size);
}

void CInstCustom::AddModuleGui(CInstModuleGui* pGui)
{
    if (!pGui) {
        m_pCurrentGui = nullptr;
        m_pFrontGui = nullptr;
        OnGuiChanged();
        return;
    }
    const bool properties = IsPropertiesGui(pGui);
    if (!properties && m_pImplicitGui && m_pImplicitGui->IsEnabled() && m_pImplicitGui->GetGui() != pGui)
        m_pImplicitGui->Displace();
    if (properties && m_pImplicitProperties && m_pImplicitProperties->IsEnabled() &&
        m_pImplicitProperties->GetGui() != pGui)
        m_pImplicitProperties->Displace();
    // A GUI registers at construction and again on Attach; it is listed once.
    if (std::find(m_guis.begin(), m_guis.end(), pGui) == m_guis.end())
        m_guis.push_back(pGui);
    if (properties)
        return;
    m_pCurrentGui = pGui;
    m_pFrontGui = pGui;
    ApplyAttachedEdges(m_pCurrentGui);
    OnGuiChanged();
}

CInstModuleGui* CInstCustom::RemoveModuleGui(CInstModuleGui* pGui)
{
    CInstModuleGui* pFrontOnEntry = m_pFrontGui;
    const bool properties = IsPropertiesGui(pGui);
    // A module going away frees its sets first; nothing may bring them back.
    if (!m_destroying) {
        if (!properties && m_pImplicitGui && m_pImplicitGui->GetGui() != pGui && m_pImplicitGui->IsReEnablePending())
            m_pImplicitGui->Enable(true);
        if (properties && m_pImplicitProperties && m_pImplicitProperties->GetGui() != pGui &&
            m_pImplicitProperties->IsReEnablePending())
            m_pImplicitProperties->Enable(true);
    }
    if (m_pCurrentGui == pGui)
        m_pCurrentGui = nullptr;
    m_guis.erase(std::remove(m_guis.begin(), m_guis.end(), pGui), m_guis.end());
    if (m_pFrontGui && m_pFrontGui != pGui)
        m_pCurrentGui = m_pFrontGui;
    else if (m_pFrontGui == pGui)
        m_pFrontGui = nullptr;
    return pFrontOnEntry && pFrontOnEntry != pGui ? pFrontOnEntry : pGui;
}

CInstModuleGui* CInstCustom::GetPropertiesGui() const
{
    for (CInstModuleGui* pGui : m_guis) {
        if (IsPropertiesGui(pGui))
            return pGui;
    }
    return nullptr;
}

CInstModuleGui* CInstCustom::GetFrontPanelGui() const
{
    for (CInstModuleGui* pGui : m_guis) {
        if (!IsPropertiesGui(pGui))
            return pGui;
    }
    return nullptr;
}

int CInstCustom::CountFrontPanelGuis() const
{
    return static_cast<int>(
        std::count_if(m_guis.begin(), m_guis.end(), [](CInstModuleGui* pGui) { return !IsPropertiesGui(pGui); }));
}

bool CInstCustom::IsShowingProperties() const { return IsPropertiesGui(m_pCurrentGui); }

bool CInstCustom::IsFrontPanelDrawn() const
{
    if (!m_pCurrentGui)
        return true;
    const auto pfn = GetModuleGuiAccess().pfnIsFramed;
    return !pfn || pfn(m_pCurrentGui);
}

// Sizes come from records and may be anything; the connector pin offsets they feed are 16-bit.
int CInstCustom::ClampPanelSize(int size)
{
    return std::clamp(size, 0, SHRT_MAX);
}

namespace {

// A GUI's float size truncated; NaN gives 0.
int TruncatedPanelSize(float size)
{
    return CInstCustom::ClampPanelSize(FloatToIntTrunc(std::min(size, static_cast<float>(SHRT_MAX))));
}

} // namespace

int CInstCustom::GetPanelWidth() const
{
    return m_pCurrentGui ? TruncatedPanelSize(GetGuiSize(m_pCurrentGui).Width) : ClampPanelSize(m_width);
}

int CInstCustom::GetPanelHeight() const
{
    return m_pCurrentGui ? TruncatedPanelSize(GetGuiSize(m_pCurrentGui).Height) : ClampPanelSize(m_height);
}

Gdiplus::RectF CInstCustom::GetGuiArea() const
{
    const auto pfn = GetModuleGuiAccess().pfnGetPanelRect;
    return m_pCurrentGui && pfn ? pfn(m_pCurrentGui) : Gdiplus::RectF(0, 0, 0, 0);
}

bool CInstCustom::IsPanelEdgeAttached(int edgeBits) const
{
    const auto pfn = GetModuleGuiAccess().pfnGetAttachFlags;
    return m_pCurrentGui && pfn && (pfn(m_pCurrentGui) & edgeBits) != 0;
}

void CInstCustom::SetPanelRect(const Gdiplus::RectF& rect)
{
    if (const auto pfn = GetModuleGuiAccess().pfnSetPanelRect; m_pCurrentGui && pfn)
        pfn(m_pCurrentGui, rect, true);
}

void CInstCustom::ApplyPanelEdges()
{
    ApplyAttachedEdges(m_pCurrentGui);
    OnGuiChanged();
}

bool CInstCustom::IsFrontPanelShownInParent() const
{
    CInstModuleGui* pGui = GetFrontPanelGui();
    const auto pfn = GetModuleGuiAccess().pfnIsShownInParent;
    return pGui && pfn && pfn(pGui);
}

void CInstCustom::SetFrontPanelShownInParent(bool shown)
{
    CInstModuleGui* pGui = GetFrontPanelGui();
    if (const auto pfn = GetModuleGuiAccess().pfnSetShownInParent; pGui && pfn)
        pfn(pGui, shown);
}

bool CInstCustom::GetPanelGuiItems(std::vector<CGuiItemRef>& items, bool viaFrontPanel, bool viaProperties)
{
    CInstModuleGui* pGui = viaFrontPanel ? GetFrontPanelGui() : viaProperties ? GetPropertiesGui() : m_pCurrentGui;
    if (!pGui)
        return false;
    const auto pfn = GetModuleGuiAccess().pfnGetGuiItems;
    return pfn && pfn(pGui, items);
}

bool CInstCustom::CollectGuiGroups(std::vector<CInst*>& targets, CInstWirelessOut*& pOut, bool viaFrontPanel,
                                          bool viaProperties)
{
    CInstModuleGui* pGui = viaFrontPanel ? GetFrontPanelGui() : viaProperties ? GetPropertiesGui() : m_pCurrentGui;
    if (!pGui)
        return false;
    const auto pfn = GetModuleGuiAccess().pfnGetWirelessTargets;
    return pfn && pfn(pGui, targets, pOut);
}

// ---- hidden panel sets ------------------------------------------------------------------------------

bool CInstCustom::UsesImplicitGui() const
{
    return (m_pImplicitGui && m_pImplicitGui->IsEnabled()) || !HasFrontPanelGui();
}

bool CInstCustom::UsesImplicitProperties() const
{
    return (m_pImplicitProperties && m_pImplicitProperties->IsEnabled()) || !HasPropertiesGui();
}

void CInstCustom::EnableImplicitGui()
{
    if (HasFrontPanelGui())
        return;
    if (m_pImplicitGui) {
        m_pImplicitGui->Enable(true);
        return;
    }
    if (const auto pfn = GetImplicitPanelFactory().pfnCreateGuiSet)
        m_pImplicitGui.reset(pfn(this, true));
}

void CInstCustom::EnableImplicitProperties()
{
    if (HasPropertiesGui())
        return;
    if (m_pImplicitProperties) {
        m_pImplicitProperties->Enable(true);
        return;
    }
    if (const auto pfn = GetImplicitPanelFactory().pfnCreatePropertiesSet)
        m_pImplicitProperties.reset(pfn(this, true));
}

void CInstCustom::DisableImplicitGui()
{
    if (!m_pImplicitGui || !m_pImplicitGui->IsEnabled())
        return;
    m_pImplicitGui->Enable(false);
    m_height = kModuleDefaultHeight;
    ApplyAttachedEdges(m_pCurrentGui);
    OnGuiChanged();
}

void CInstCustom::DisableImplicitProperties()
{
    if (!m_pImplicitProperties || !m_pImplicitProperties->IsEnabled())
        return;
    m_pImplicitProperties->Enable(false);
    ApplyAttachedEdges(m_pCurrentGui);
    OnGuiChanged();
}

bool CInstCustom::ShowInnerPanelsOnImplicitGui()
{
    if (HasFrontPanelGui())
        return false;
    EnableImplicitGui();
    // The hidden sender finds the inner modules' panels once the senders link again.
    RelinkWirelessOuts();
    CInstModuleGui* pGui = IsImplicitGuiEnabled() ? GetImplicitGui() : nullptr;
    std::vector<CGuiItemRef> items;
    if (pGui)
        pGui->GetGuiItems(items);
    if (items.empty()) {
        DisableImplicitGui();
        return false;
    }
    pGui->GrowToHoldItems();
    return true;
}

CInstModuleGui* CInstCustom::GetImplicitGui() const { return m_pImplicitGui ? m_pImplicitGui->GetGui() : nullptr; }

CInst* CInstCustom::GetImplicitGuiWirelessIn() const
{
    return m_pImplicitGui ? m_pImplicitGui->GetWirelessIn() : nullptr;
}

CInst* CInstCustom::GetImplicitGuiWirelessOut() const
{
    return m_pImplicitGui ? m_pImplicitGui->GetWirelessOut() : nullptr;
}

CInstModuleGui* CInstCustom::GetImplicitPropertiesGui() const
{
    return m_pImplicitProperties ? m_pImplicitProperties->GetGui() : nullptr;
}

CInst* CInstCustom::GetImplicitPropertiesWirelessOut() const
{
    return m_pImplicitProperties ? m_pImplicitProperties->GetWirelessOut() : nullptr;
}

bool CInstCustom::IsImplicitGuiEnabled() const { return m_pImplicitGui && m_pImplicitGui->IsEnabled(); }

bool CInstCustom::IsImplicitPropertiesEnabled() const
{
    return m_pImplicitProperties && m_pImplicitProperties->IsEnabled();
}

bool CInstCustom::IsImplicitGui(const CInstModuleGui* pGui) const { return pGui && pGui == GetImplicitGui(); }

bool CInstCustom::IsImplicitGuiWirelessIn(const CInst* pInst) const
{
    return pInst && pInst == GetImplicitGuiWirelessIn();
}

bool CInstCustom::IsImplicitGuiWirelessOut(const CInst* pInst) const
{
    return pInst && pInst == GetImplicitGuiWirelessOut();
}

bool CInstCustom::IsImplicitPropertiesGui(const CInstModuleGui* pGui) const
{
    return pGui && pGui == GetImplicitPropertiesGui();
}

bool CInstCustom::IsImplicitPropertiesWirelessOut(const CInst* pInst) const
{
    return pInst && pInst == GetImplicitPropertiesWirelessOut();
}

// ---- linking inside -----------------------------------------------------------------------------------

CLink* CInstCustom::AddLink(CConnectorOut* pFrom, CConnectorIn* pTo)
{
    auto* pLink = new CLink(this);
    pLink->SetTo(pTo);
    pLink->SetFrom(pFrom);
    m_pContents->AppendLink(pLink);
    return pLink;
}

CLink* CInstCustom::LinkByIndex(CInst* pSource, int output, CInst* pTarget, int input)
{
    if (!pSource || !pTarget || output < 0 || input < 0)
        return nullptr;
    if (output >= pSource->GetOutputCount() || input >= pTarget->GetInputCount())
        return nullptr;
    return AddLink(pSource->GetOutput(output), pTarget->GetInput(input));
}

// ---- sync ids -----------------------------------------------------------------------------------------

void CInstCustom::SetSyncId(short id)
{
    if (id == m_syncId)
        return;
    if (m_pSynth) {
        if (m_syncId > 0)
            m_pSynth->ReleaseSyncRef(m_syncId);
        if (id > 0)
            m_pSynth->AddSyncRef(id);
    }
    m_syncId = id;
}

void CInstCustom::ClearSyncIds()
{
    if (m_syncId != 0) {
        if (m_syncId > 0 && m_pSynth)
            m_pSynth->ReleaseSyncRef(m_syncId);
        m_syncId = 0;
    }
    for (CInst* pInst : GetContents()) {
        if (CInstCustom* pModule = AsModule(pInst))
            pModule->ClearSyncIds();
    }
}

int CInstCustom::GetSyncCount() const
{
    if (m_syncId <= 0)
        return 0;
    return m_pSynth ? static_cast<int>(m_pSynth->GetSyncRefCount(m_syncId)) : 1;
}

bool CInstCustom::IsSynced(CInstCustom* pSubtree) const
{
    if (m_syncId <= 0)
        return false;
    if (pSubtree)
        return ContainsSyncId(m_syncId, pSubtree, this);
    return m_pSynth && m_pSynth->GetSyncRefCount(m_syncId) > 1;
}

bool CInstCustom::ContainsSyncId(short id, CInst* pModule, const CInstCustom* pExcluded)
{
    CInstCustom* pCustom = AsModule(pModule);
    if (id < 1 || !pCustom || pCustom == pExcluded)
        return false;
    if (pCustom->m_syncId == id)
        return true;
    for (CInst* pInst : pCustom->GetContents()) {
        if (ContainsSyncId(id, pInst, pExcluded))
            return true;
    }
    return false;
}

// ---- error inside -------------------------------------------------------------------------------------

void CInstCustom::SetErrorInside()
{
    if (m_errorInside)
        return;
    m_errorInside = 1;
    if (m_pParentInstCustom)
        m_pParentInstCustom->SetErrorInside();
    if (IsInRootModule())
        m_pSynth->QueueRedraw(this, Gdiplus::RectF(), false);
}

void CInstCustom::UpdateErrorInside(bool propagate)
{
    if (!m_errorInside)
        return;
    for (CLink* pLink : GetLinks()) {
        if (pLink->IsTriggerLooping() || pLink->IsValueLooping())
            return;
    }
    for (CInst* pInst : GetContents()) {
        if (pInst->HasError())
            return;
    }
    m_errorInside = 0;
    if (propagate && m_pParentInstCustom)
        m_pParentInstCustom->UpdateErrorInside(true);
    if (IsInRootModule())
        m_pSynth->QueueRedraw(this, Gdiplus::RectF(), false);
}

// ---- walks --------------------------------------------------------------------------------------------

void CInstCustom::RefreshProperties()
{
    for (CInst* pInst : GetContents()) {
        if (pInst->IsProperty())
            pInst->FirePropertyTriggers();
        else if (CInstCustom* pModule = AsModule(pInst))
            pModule->RefreshProperties();
    }
}

void CInstCustom::ReleasePropertyModules()
{
    for (CInst* pInst : GetContents()) {
        if (pInst->IsProperty()) {
            pInst->ReleasePropertyModule();
        } else if (CInstCustom* pModule = AsModule(pInst)) {
            // A sub-module with its own properties panel keeps its properties.
            if (!pModule->HasPropertiesGui())
                pModule->ReleasePropertyModules();
        }
    }
}

void CInstCustom::CreatePropertyModules()
{
    // Nested walks count in and out, so the flag stays up until the outermost walk ends.
    struct SDepth {
        CSynth* pSynth;
        explicit SDepth(CSynth* p) : pSynth(p)
        {
            if (pSynth && pSynth->m_creatingPropertyModules < 255)
                ++pSynth->m_creatingPropertyModules;
        }
        ~SDepth()
        {
            if (pSynth && pSynth->m_creatingPropertyModules > 0)
                --pSynth->m_creatingPropertyModules;
        }
        SDepth(const SDepth&) = delete;
        SDepth& operator=(const SDepth&) = delete;
    } depth(m_pSynth);

    for (CInst* pInst : GetContents()) {
        if (pInst->IsProperty()) {
            pInst->CreatePropertyModule();
        } else if (CInstCustom* pModule = AsModule(pInst)) {
            if (!pModule->HasPropertiesGui())
                pModule->CreatePropertyModules();
        }
    }
}

void CInstCustom::RelinkWirelessOuts() { ::RelinkWirelessOuts(this); }

void CInstCustom::RelinkPropertiesOuts()
{
    if (const auto pfn = GetModuleServices().pfnRelinkPropertiesOuts)
        pfn(this);
}

CInstPresetManager* CInstCustom::FindPresetManager() const
{
    if (m_pPresetManager)
        return m_pPresetManager;
    for (CInst* pInst : m_pContents->GetInsts()) {
        if (CInstCustom* pModule = AsModule(pInst)) {
            if (CInstPresetManager* pFound = pModule->FindPresetManager())
                return pFound;
        }
    }
    return nullptr;
}

CInst* CInstCustom::FindHelpComponent() const
{
    for (CInst* pInst : m_pContents->GetInsts()) {
        if (pInst->GetTypeId() == kHelpComponentTypeId)
            return pInst;
    }
    return nullptr;
}

CString CInstCustom::GetHelpText() const
{
    CInst* pHelp = FindHelpComponent();
    const auto pfn = GetModuleServices().pfnGetHelpText;
    return pHelp && pfn ? pfn(pHelp) : CString();
}

void CInstCustom::FindComponentsByType(std::vector<CInst*>& out, WORD typeId, int maximum) const
{
    m_pContents->FindByType(out, typeId, maximum);
}

void CInstCustom::CollectExternalWirelessOuts(std::vector<CInst*>& out) const
{
    for (CInst* pInst : m_pContents->GetInsts())
        if (IsExternalWirelessSender(pInst))
            out.push_back(pInst);
}

bool CInstCustom::IsAudioMidiModule()
{
    if (GetInputCount() < 1 || GetOutputCount() < 1 || !HasFrontPanelGui())
        return false;
    for (CConnectorIn* pIn : m_inputs) {
        if (!IsAudioOrMidiType(pIn->GetType()))
            return false;
    }
    for (CConnectorOut* pOut : m_outputs) {
        if (!IsAudioOrMidiType(pOut->GetType()))
            return false;
    }
    return true;
}

bool CInstCustom::IsMidiToStereoModule()
{
    if (GetInputCount() != 1 || GetOutputCount() != 2 || m_inputs[0]->GetType() != kConnectorMidi)
        return false;
    for (CConnectorOut* pOut : m_outputs) {
        if (pOut->GetType() != kConnectorMono && pOut->GetType() != kConnectorStream)
            return false;
    }
    return true;
}
