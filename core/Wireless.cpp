#include "core/Wireless.h"

#include <algorithm>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/InstSymbol.h"
#include "core/ItemPath.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/ModuleIO.h"
#include "editor/support/Styles.h"
#include "editor/support/export/ModuleTreeSearch.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/MessageSink.h"
#include "plugin/RunMode.h"

namespace {

constexpr WORD kModulePropertiesPanelId = 1192;
constexpr WORD kOldModulePanelId = 400;
constexpr short kFirstVersionWithFlags = 60;
constexpr short kFirstVersionWithOrder = 58;
constexpr short kFirstVersionWithPaths = 101;

bool HasFlags(CInst* pInst, int mask)
{
    return pInst && (pInst->GetWirelessFlags() & mask) == mask;
}

CInstWirelessOut* AsSender(CInst* pInst)
{
    return IsWirelessSender(pInst) ? dynamic_cast<CInstWirelessOut*>(pInst) : nullptr;
}

CInstWirelessIn* AsReceiver(CInst* pInst)
{
    return IsWirelessReceiver(pInst) ? dynamic_cast<CInstWirelessIn*>(pInst) : nullptr;
}

CInstCustom* AsModule(CInst* pInst)
{
    return pInst && pInst->IsModule() ? dynamic_cast<CInstCustom*>(pInst) : nullptr;
}

const std::vector<CInst*>& Contents(CInstCustom* pModule)
{
    return pModule->GetModuleContents().GetInsts();
}

// Whether the module directly holds a sender of the kind (internal or external) matching pOut.
bool HoldsMatchingSender(CInstCustom* pModule, CInstWirelessOut* pOut, bool external)
{
    for (CInst* pInst : Contents(pModule)) {
        const bool kind = external ? IsExternalWirelessSender(pInst) : IsInternalWirelessSender(pInst);
        if (kind && pOut->MatchesInst(AsSender(pInst)))
            return true;
    }
    return false;
}

bool HiddenSenderMatches(CInstCustom* pModule, CInstWirelessOut* pOut)
{
    if (pModule->IsImplicitGuiEnabled() && pOut->MatchesInst(AsSender(pModule->GetImplicitGuiWirelessOut())))
        return true;
    return pModule->IsImplicitPropertiesEnabled() &&
           pOut->MatchesInst(AsSender(pModule->GetImplicitPropertiesWirelessOut()));
}

void Search(CInstCustom* pModule, CInstWirelessOut* pOut)
{
    CInstCustom* pOwn = pOut->GetParent();
    const bool external = IsExternalWirelessSender(pOut);
    if (external && pModule == pOwn)
        return;
    const bool top = external ? (pOwn && pModule == pOwn->GetParent()) : pModule == pOwn;
    bool descend = true;
    bool descendAll = true;
    if (!top) {
        if (HoldsMatchingSender(pModule, pOut, false) || HiddenSenderMatches(pModule, pOut))
            descend = false;
        if (pModule->IsImplicitGuiEnabled()) {
            if (pOut->AddIn(AsReceiver(pModule->GetImplicitGuiWirelessIn())))
                descend = false;
        }
        descendAll = descend;
        for (CInst* pInst : Contents(pModule)) {
            CInstCustom* pChild = AsModule(pInst);
            if (descendAll && pChild && HoldsMatchingSender(pChild, pOut, true))
                descendAll = false;
        }
    }
    const std::vector<CInst*> contents = Contents(pModule);
    for (CInst* pInst : contents) {
        if (!top && IsWirelessReceiver(pInst)) {
            pOut->AddIn(AsReceiver(pInst));
            continue;
        }
        CInstCustom* pChild = AsModule(pInst);
        if (!pChild)
            continue;
        if (descendAll || (descend && HoldsMatchingSender(pChild, pOut, true)))
            Search(pChild, pOut);
    }
}

template <class T> void EraseFirst(std::vector<T*>& list, T* p)
{
    auto it = std::find(list.begin(), list.end(), p);
    if (it != list.end())
        list.erase(it);
}

template <class T> bool Contains(const std::vector<T*>& list, T* p)
{
    return std::find(list.begin(), list.end(), p) != list.end();
}

// True for the types whose values start flowing without a trigger of their own.
bool FiresOnStart(int type)
{
    return !IsConnectorTypeInGroup(type, 0) && type != kConnectorView && type != kConnectorTrigger &&
           type != kConnectorPreset;
}

bool IsStreamKind(int type)
{
    return type == kConnectorStream || type == kConnectorStreamBoolean || type == kConnectorStreamDouble;
}

// The name given to an unnamed end linked to a module's properties panel.
template <class TConnector> bool FarEndIsPropertiesPanel(TConnector* pConnector, bool bInput)
{
    if (!pConnector || pConnector->GetLinkCount() == 0)
        return false;
    CLink* pLink = pConnector->GetLink(0);
    if (!pLink)
        return false;
    CConnectorBase* pFar = bInput ? static_cast<CConnectorBase*>(pLink->GetFrom())
                                  : static_cast<CConnectorBase*>(pLink->GetTo());
    CInst* pOwner = pFar ? pFar->GetOwner() : nullptr;
    if (!pOwner)
        return false;
    const WORD typeId = pOwner->GetTypeId();
    return typeId == kModulePropertiesPanelId || typeId == kOldModulePanelId;
}

bool QueryStream(int type, BYTE flags, int streamType, BYTE streamBit, int group)
{
    return type == streamType || (flags & streamBit) || (!(flags & kIoFlagFixed) && IsConnectorTypeInGroup(type, group));
}

} // namespace

bool IsWirelessReceiver(CInst* pInst) { return HasFlags(pInst, kWirelessComponent | kWirelessReceiver); }
bool IsWirelessSender(CInst* pInst) { return HasFlags(pInst, kWirelessComponent | kWirelessSender); }
bool IsInternalWirelessSender(CInst* pInst)
{
    return HasFlags(pInst, kWirelessComponent | kWirelessSender | kWirelessInternal);
}
bool IsExternalWirelessSender(CInst* pInst)
{
    return HasFlags(pInst, kWirelessComponent | kWirelessSender | kWirelessExternal);
}

// ---- module-side search ----------------------------------------------------------------------------

void CollectWirelessIns(CInstCustom* pModule, CInstWirelessOut* pOut)
{
    if (pModule && pOut)
        Search(pModule, pOut);
}

namespace {

void UpdateSender(CInstCustom* pModule, CInstWirelessOut* pOut, int oldType, const CString& oldName)
{
    CInstCustom* pLevel = pModule ? pModule->GetParent() : nullptr;
    if (pLevel && IsExternalWirelessSender(pOut))
        pLevel = pLevel->GetParent();
    std::vector<CInstWirelessOut*> found;
    FindWirelessMatches(pLevel, pOut, found, oldType, oldName);
    for (CInstWirelessOut* p : found)
        if (p != pOut)
            p->ReLink();
    pOut->ReLink();
}

// Every sender from pStart up to the root that could reach pIn, or matched the old type and name.
std::vector<CInstWirelessOut*> SendersThatCouldReach(CInstCustom* pStart, CInstWirelessIn* pIn, int oldType,
                                                     const CString& oldName)
{
    std::vector<CInstWirelessOut*> found;
    FindWirelessOutsForIn(pStart, pIn, found, oldType, oldName);
    return found;
}

void CollectReceivers(CInstCustom* pModule, std::vector<CInstWirelessIn*>& ins)
{
    for (CInst* pInst : Contents(pModule)) {
        if (CInstWirelessIn* pIn = AsReceiver(pInst))
            ins.push_back(pIn);
        else if (CInstCustom* pChild = AsModule(pInst))
            CollectReceivers(pChild, ins);
    }
    if (pModule->IsImplicitGuiEnabled()) {
        if (CInstWirelessIn* pIn = AsReceiver(pModule->GetImplicitGuiWirelessIn()))
            ins.push_back(pIn);
    }
}

} // namespace

void UpdateWirelessLinks(CInstCustom* pModule, CInst* pInst, int oldType, const CString& oldName)
{
    if (!pModule || !pInst)
        return;
    if (CInstWirelessOut* pOut = AsSender(pInst)) {
        UpdateSender(pModule, pOut, oldType, oldName);
    } else if (CInstWirelessIn* pIn = AsReceiver(pInst)) {
        const std::vector<CInstWirelessOut*> found = SendersThatCouldReach(pModule->GetParent(), pIn, oldType, oldName);
        const std::vector<CInstWirelessOut*> current = pIn->GetLinkedOuts();
        for (CInstWirelessOut* p : current) {
            if (!Contains(found, p)) {
                pIn->RemoveOut(p);
                p->RemoveIn(pIn);
            }
        }
        for (CInstWirelessOut* p : found)
            p->ReLink();
    } else if (CInstCustom* pChild = AsModule(pInst)) {
        std::vector<CInstWirelessIn*> ins;
        CollectReceivers(pChild, ins);
        for (CInstWirelessIn* p : ins) {
            if (!p->GetLinkedOuts().empty())
                continue;
            for (CInstWirelessOut* pOut : SendersThatCouldReach(pModule, p, kConnectorNone, CString()))
                pOut->ReLink();
        }
        if ((GetModuleWirelessFlags(pChild) & kWirelessHoldsExternal) != 0) {
            const std::vector<CInst*> contents = Contents(pChild);
            for (CInst* p : contents) {
                if (IsExternalWirelessSender(p))
                    UpdateSender(pChild, AsSender(p), kConnectorNone, CString());
            }
        }
    }
}

void RelinkWirelessOuts(CInstCustom* pModule)
{
    if (!pModule)
        return;
    const std::vector<CInst*> contents = Contents(pModule);
    for (CInst* pInst : contents) {
        if (CInstWirelessOut* pOut = AsSender(pInst))
            pOut->ReLink();
        else if (CInstCustom* pChild = AsModule(pInst))
            RelinkWirelessOuts(pChild);
    }
    if (pModule->IsImplicitGuiEnabled()) {
        if (CInstWirelessOut* pOut = AsSender(pModule->GetImplicitGuiWirelessOut()))
            pOut->ReLink();
    }
    if (pModule->IsImplicitPropertiesEnabled()) {
        if (CInstWirelessOut* pOut = AsSender(pModule->GetImplicitPropertiesWirelessOut()))
            pOut->ReLink();
    }
}

void RelinkPropertiesOuts(CInstCustom* pModule)
{
    if (!pModule)
        return;
    const std::vector<CInst*> contents = Contents(pModule);
    for (CInst* pInst : contents) {
        CInstWirelessOut* pOut = AsSender(pInst);
        if (pOut && pOut->GetLabel() == "Properties")
            pOut->ReLink();
    }
    if (pModule->IsImplicitPropertiesEnabled()) {
        if (CInstWirelessOut* pOut = AsSender(pModule->GetImplicitPropertiesWirelessOut()))
            pOut->ReLink();
    }
}

int GetModuleWirelessFlags(CInstCustom* pModule)
{
    if (!pModule)
        return 0;
    for (CInst* pInst : Contents(pModule)) {
        if (IsExternalWirelessSender(pInst))
            return kWirelessFlagsModuleWithExternal;
    }
    return 0;
}

int ReadConnectorType(CArchive& ar)
{
    int type = 0;
    ar >> type;
    return RemapLegacyConnectorType(type);
}

void InstallWirelessSeams()
{
    SComponentSeam& seam = GetComponentSeam();
    seam.pfnWirelessUnlinkAll = [](CInstWirelessOut* p) { p->UnlinkAll(); };
    seam.pfnWirelessReLink = [](CInstWirelessOut* p) { p->ReLink(); };
    seam.pfnWirelessResolveLoadedLinks = [](CInstWirelessOut* p) { p->ResolveLoadedLinks(); };
    GetModuleServices().pfnRelinkPropertiesOuts = RelinkPropertiesOuts;
    GetModuleContentsServices().pfnCountWirelessConnections = [](CInst* pInst) {
        CInstWirelessIn* pIn = AsReceiver(pInst);
        return pIn ? static_cast<int>(pIn->GetLinkedOuts().size()) : 0;
    };
}

// ---- sender ----------------------------------------------------------------------------------------

CInstWirelessOut::CInstWirelessOut(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    if (m_pSynth)
        m_pSynth->AddWirelessOut(this);
}

CInstWirelessOut::~CInstWirelessOut()
{
    // Outside an engine (a toolbox module) the receivers are still unlinked: they would call back
    // into this sender when they go.
    if (!IsEngineClosing()) {
        if (m_pSynth)
            m_pSynth->RemoveWirelessOut(this);
        UnlinkAll();
    }
    m_pPendingPaths.reset();
}

int CInstWirelessOut::InputType() const
{
    CConnectorIn* pIn = GetInput(0);
    return pIn ? pIn->GetType() : kConnectorNone;
}

void CInstWirelessOut::LoadData(CArchive& ar, short version)
{
    const int type = ReadConnectorType(ar);
    if (CConnectorIn* pIn = GetInput(0))
        pIn->SetType(type);
    ar >> m_typeFlags;
    if (version < kFirstVersionWithFlags)
        m_typeFlags = m_typeFlags ? 1 : 0;
    if (version >= kFirstVersionWithPaths) {
        int count = 0;
        ar >> count;
        std::vector<CWirelessPath> paths;
        if (count > 0) {
            ar.CheckAvailable(static_cast<ULONGLONG>(count), sizeof(int));
            paths.resize(count);
        }
        for (int i = 0; i < count; ++i)
            paths[i] = ReadItemPath(ar);
        SetPendingPaths(std::move(paths));
    }
    if (m_pSynth && (IsFixedStreamFamily() || IsFixedStreamFamilyBoolean() || IsFixedStreamFamilyDouble()))
        AddToSoundList();
}

void CInstWirelessOut::SaveData(CArchive& ar)
{
    ar << InputType();
    ar << m_typeFlags;
    CInstCustom* pScope = GetWirelessScope();
    ar << static_cast<int>(m_linkedIns.size());
    for (CInstWirelessIn* pIn : m_linkedIns) {
        CWirelessPath path;
        if (pScope)
            MakeItemPath(pIn, pScope, path);
        WriteItemPath(ar, path);
    }
}

void CInstWirelessOut::Detach(CInst* pArg)
{
    CInst::Detach(pArg);
    if (m_pSynth)
        m_pSynth->RemoveWirelessOut(this);
    UnlinkAll();
}

void CInstWirelessOut::Attach(CInst* pArg)
{
    CInst::Attach(pArg);
    if (m_pSynth)
        m_pSynth->AddWirelessOut(this);
}

void CInstWirelessOut::Init()
{
    if (m_pSynth && (IsFixedStreamFamily() || IsFixedStreamFamilyBoolean() || IsFixedStreamFamilyDouble()))
        L2R_ReLinkType(NewTriggerId(), 0);
}

void CInstWirelessOut::Start()
{
    if (m_linkedIns.empty() || !FiresOnStart(InputType()))
        return;
    if (m_pSynth)
        ++m_pSynth->m_fanOut;
    const DWORD id = NewTriggerId();
    const std::vector<CInstWirelessIn*> ins = m_linkedIns;
    for (CInstWirelessIn* pIn : ins) {
        if (CConnectorOut* pOut = pIn->GetOutput(0))
            pOut->Trigger(id);
    }
    if (m_pSynth)
        --m_pSynth->m_fanOut;
}

void CInstWirelessOut::NameFromFarEnd()
{
    if (GetWirelessName().IsEmpty() && FarEndIsPropertiesPanel(GetInput(0), true))
        SetWirelessName("Properties");
}

void CInstWirelessOut::OnInputLinkChanged(int inputIndex)
{
    CConnectorIn* pIn = GetInput(0);
    if (inputIndex != 0 || !pIn)
        return;
    const int linked = pIn->GetLinkCount() > 0 ? pIn->GetLinkedType() : kConnectorNone;
    if (pIn->GetType() == kConnectorTemplate && linked != kConnectorTemplate && linked != kConnectorNone)
        pIn->SetType(linked);
    else if (!(m_typeFlags & kIoFlagFixed) && pIn->GetLinkCount() == 0)
        pIn->SetType(kConnectorTemplate);
    NameFromFarEnd();
}

void CInstWirelessOut::SetInputType(int index, int connectorType)
{
    m_typeFlags = connectorType != kConnectorTemplate ? kIoFlagFixed : 0;
    CConnectorIn* pIn = GetInput(0);
    if (connectorType == kConnectorTemplate && pIn && pIn->GetLinkCount() > 0)
        connectorType = pIn->GetLinkedType();
    CInst::SetInputType(index, connectorType);
    if (IsStreamKind(connectorType)) {
        m_typeFlags = TypeFlagsForType(connectorType);
        const DWORD id = NewTriggerId();
        const std::vector<CInstWirelessIn*> ins = m_linkedIns;
        for (CInstWirelessIn* pRecv : ins) {
            if (CConnectorOut* pOut = pRecv->GetOutput(0))
                pOut->L2R_ReLinkType(id);
        }
    } else if (pIn && (IsFixedStreamFamily() || IsFixedStreamFamilyBoolean() || IsFixedStreamFamilyDouble())) {
        pIn->R2L_SetInOutType(NewTriggerId(), connectorType);
    }
}

bool CInstWirelessOut::IsInputTemplate(int index)
{
    return index == 0 && (InputType() == kConnectorTemplate || !(m_typeFlags & kIoFlagFixed));
}

bool CInstWirelessOut::IsInputStream(int index)
{
    return index == 0 && QueryStream(InputType(), m_typeFlags, kConnectorStream, kIoFlagStream, 1);
}

bool CInstWirelessOut::IsInputStreamBoolean(int index)
{
    return index == 0 && QueryStream(InputType(), m_typeFlags, kConnectorStreamBoolean, kIoFlagStreamBoolean, 3);
}

bool CInstWirelessOut::IsInputStreamDouble(int index)
{
    return index == 0 && QueryStream(InputType(), m_typeFlags, kConnectorStreamDouble, kIoFlagStreamDouble, 2);
}

bool CInstWirelessOut::CanInputTakeType(int inputIndex) { return inputIndex == 0; }

std::vector<int> CInstWirelessOut::GetInputTypes(int index)
{
    return index == 0 ? GetSelectableConnectorTypes() : std::vector<int>();
}

bool CInstWirelessOut::IsFixedStreamFamily()
{
    return (m_typeFlags & kIoFlagFixed) && !(m_typeFlags & kIoFlagStream) && IsConnectorTypeInGroup(InputType(), 1);
}

bool CInstWirelessOut::IsFixedStreamFamilyBoolean()
{
    return (m_typeFlags & kIoFlagFixed) && !(m_typeFlags & kIoFlagStreamBoolean) &&
           IsConnectorTypeInGroup(InputType(), 3);
}

bool CInstWirelessOut::IsFixedStreamFamilyDouble()
{
    return (m_typeFlags & kIoFlagFixed) && !(m_typeFlags & kIoFlagStreamDouble) &&
           IsConnectorTypeInGroup(InputType(), 2);
}

// ---- sender linking ----------------------------------------------------------------------------------

bool CInstWirelessOut::Matches(int connectorType, const CString& name)
{
    // Byte-wise comparison of the whole text, which is exact for multibyte names too.
    return connectorType == InputType() && name == GetWirelessName();
}

bool CInstWirelessOut::MatchesIn(CInstWirelessIn* pIn)
{
    if (!pIn)
        return false;
    CConnectorOut* pOut = pIn->GetOutput(0);
    return Matches(pOut ? pOut->GetType() : kConnectorNone, pIn->GetWirelessName());
}

bool CInstWirelessOut::MatchesInst(CInstWirelessOut* pOther)
{
    return pOther && pOther->InputType() == InputType() && pOther->GetWirelessName() == GetWirelessName();
}

bool CInstWirelessOut::AddIn(CInstWirelessIn* pIn)
{
    if (!MatchesIn(pIn))
        return false;
    m_linkedIns.push_back(pIn);
    return true;
}

bool CInstWirelessOut::InsertIn(CInstWirelessIn* pIn, short position)
{
    if (!MatchesIn(pIn))
        return false;
    const size_t at = position < 0 ? 0 : static_cast<size_t>(position);
    m_linkedIns.insert(at >= m_linkedIns.size() ? m_linkedIns.end() : m_linkedIns.begin() + at, pIn);
    return true;
}

void CInstWirelessOut::RemoveIn(CInstWirelessIn* pIn) { EraseFirst(m_linkedIns, pIn); }

void CInstWirelessOut::UnlinkAll()
{
    const std::vector<CInstWirelessIn*> ins = std::move(m_linkedIns);
    m_linkedIns.clear();
    for (CInstWirelessIn* pIn : ins)
        pIn->RemoveOut(this);
}

void CInstWirelessOut::ReLink()
{
    CInstCustom* pScope = GetWirelessScope();
    if (!pScope) {
        UnlinkAll();
        return;
    }
    std::vector<CInstWirelessIn*> old = std::move(m_linkedIns);
    m_linkedIns.clear();
    CollectWirelessIns(pScope, this);
    for (CInstWirelessIn* pIn : m_linkedIns) {
        auto it = std::find(old.begin(), old.end(), pIn);
        if (it != old.end())
            old.erase(it);
        else
            pIn->AddOut(this);
    }
    for (CInstWirelessIn* pIn : old)
        pIn->RemoveOut(this);
    if (InputType() == kConnectorView) {
        std::stable_sort(m_linkedIns.begin(), m_linkedIns.end(),
                         [](CInstWirelessIn* a, CInstWirelessIn* b) { return a->GetOrder() < b->GetOrder(); });
        for (size_t i = 0; i < m_linkedIns.size(); ++i)
            m_linkedIns[i]->SetOrder(static_cast<short>(i));
    }
}

void CInstWirelessOut::AppendLinkedIns(std::vector<CInstWirelessIn*>& list) const
{
    list.insert(list.end(), m_linkedIns.begin(), m_linkedIns.end());
}

void CInstWirelessOut::SetPendingPaths(std::vector<CWirelessPath> paths)
{
    m_pPendingPaths = std::make_unique<std::vector<CWirelessPath>>(std::move(paths));
}

void CInstWirelessOut::ResolveLoadedLinks()
{
    if (!m_pPendingPaths) {
        ReLink();
        return;
    }
    const std::unique_ptr<std::vector<CWirelessPath>> pPaths = std::move(m_pPendingPaths);
    CInstCustom* pScope = GetWirelessScope();
    bool failed = false;
    for (const CWirelessPath& path : *pPaths) {
        // A stored count of 0 names no receiver, never the scope module itself.
        CInst* pInst = nullptr;
        if (pScope && !path.empty() && !ResolveItemPath(pInst, pScope, path, false))
            pInst = nullptr;
        if (CInstWirelessIn* pIn = AsReceiver(pInst)) {
            m_linkedIns.push_back(pIn);
            pIn->AddOut(this);
            continue;
        }
        failed = true;
        if (pInst && GetRunMode() == kRunModeEditor) {
            CString pathText;
            for (size_t i = 0; i < path.size(); ++i) {
                CString element;
                element.Format(i ? ",%d" : "%d", path[i]);
                pathText += element;
            }
            CString text;
            text.Format("Error: loading wireless - found non wireless in (Type: %d, Path: %s)",
                        static_cast<int>(pInst->GetTypeId()), static_cast<const char*>(pathText));
            AfxMessageBox(text);
        }
        break;
    }
    if (failed)
        ReLink();
}

// ---- static and dynamic senders ----------------------------------------------------------------------

Gdiplus::RectF CInstWirelessOutStatic::GetLabelRect(const Gdiplus::PointF& position)
{
    CInstSymbol* pSymbol = GetSymbol();
    const float width = pSymbol ? pSymbol->GetFaceRect().Width - 1.0f : 0.0f;
    return Gdiplus::RectF(position.X, position.Y - 1.5f, width, 2.0f);
}

namespace {

// Two arcs and a dot; rectangles in grid units from the component position, arcs opening towards
// the body (right for a receiver, left for a sender).
void DrawWirelessSymbol(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale, bool sender,
                        bool linked)
{
    if (!pGraphics || scale <= 0.0f)
        return;
    using Gdiplus::RectF;
    const RectF outer(sender ? position.X + 5.5f : position.X - 0.5f, position.Y + 0.25f, 1.0f, 1.5f);
    RectF inner(0, outer.Y + 0.2f * outer.Height, 0.5f * outer.Width, 0.6f * outer.Height);
    inner.X = sender ? outer.X + outer.Width - inner.Width - 0.4f * outer.Width : outer.X + 0.4f * outer.Width;
    const float d = 0.3f * inner.Height;
    const float dotX = sender ? inner.X + inner.Width - d - 0.55f * inner.Width : inner.X + 0.55f * inner.Width;
    const RectF dot(dotX, inner.Y + 0.35f * inner.Height, d, d);

    auto toPixels = [scale](const RectF& r) { return RectF(r.X * scale, r.Y * scale, r.Width * scale, r.Height * scale); };
    const Gdiplus::Color color(GetSchematicStyle(linked ? SchematicStyle::ColorWirelessPrimitiveSymbolActive
                                                        : SchematicStyle::ColorWirelessPrimitiveSymbol)
                                   .m_color);
    Gdiplus::Pen pen(color, 0.2f * scale);
    Gdiplus::SolidBrush brush(color);
    pGraphics->DrawArc(&pen, toPixels(outer), sender ? 280.0f : 100.0f, 160.0f);
    pGraphics->DrawArc(&pen, toPixels(inner), sender ? 275.0f : 95.0f, 170.0f);
    pGraphics->FillEllipse(&brush, toPixels(dot));
}

} // namespace

void CInstWirelessOutStatic::DrawCustom(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                                        const Gdiplus::RectF*, int)
{
    DrawWirelessSymbol(pGraphics, position, scale, true, !m_linkedIns.empty());
}

void CInstWirelessIn::DrawCustom(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                                 const Gdiplus::RectF* pClip, int flags)
{
    if (!(GetWirelessFlags() & kWirelessStatic)) {
        CInst::DrawCustom(pGraphics, position, scale, pClip, flags);
        return;
    }
    DrawWirelessSymbol(pGraphics, position, scale, false, !m_linkedOuts.empty());
}

void CInstWirelessOutDynamic::LoadData(CArchive& ar, short version)
{
    ar >> m_name;
    CInstWirelessOut::LoadData(ar, version);
}

void CInstWirelessOutDynamic::SaveData(CArchive& ar)
{
    ar << m_name;
    CInstWirelessOut::SaveData(ar);
}

void CInstWirelessOutDynamic::L2R_TriggerId(DWORD id, int index)
{
    constexpr int kNameInput = 1;
    if (index != kNameInput) {
        CInstWirelessOut::L2R_TriggerId(id, index);
        return;
    }
    CConnectorIn* pIn = GetInput(kNameInput);
    const CString name = pIn ? pIn->GetString(id) : CString();
    if (name == m_name)
        return;
    const CString oldName = m_name;
    m_name = name;
    const std::vector<CInstWirelessIn*> before = m_linkedIns;
    UpdateWirelessLinks(GetParent(), this, InputType(), oldName);
    const std::vector<CInstWirelessIn*> after = m_linkedIns;
    const DWORD wave = NewTriggerId();
    const std::vector<CInstWirelessIn*>* lists[] = {&before, &after};
    for (const std::vector<CInstWirelessIn*>* pList : lists)
        for (CInstWirelessIn* pReceiver : *pList)
            if (CConnectorOut* pOut = pReceiver->GetOutput(0))
                pOut->Trigger(wave);
}

// ---- receiver ------------------------------------------------------------------------------------------

CInstWirelessIn::CInstWirelessIn(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CInstWirelessIn::~CInstWirelessIn()
{
    if (m_pSynth && IsEngineClosing())
        return;
    const std::vector<CInstWirelessOut*> outs = m_linkedOuts;
    for (CInstWirelessOut* pOut : outs)
        pOut->RemoveIn(this);
}

int CInstWirelessIn::OutputType() const
{
    CConnectorOut* pOut = GetOutput(0);
    return pOut ? pOut->GetType() : kConnectorNone;
}

void CInstWirelessIn::LoadData(CArchive& ar, short version)
{
    BYTE type = 0;
    ar >> type;
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->SetType(RemapLegacyConnectorType(type));
    ar >> m_typeFlags;
    if (version < kFirstVersionWithFlags)
        m_typeFlags = m_typeFlags ? 1 : 0;
    if (version >= kFirstVersionWithOrder) {
        ar >> m_order;
        if (m_pSynth && !m_pSynth->m_loading)
            m_order = static_cast<short>(m_order + kWirelessPastedOrderOffset);
    }
}

void CInstWirelessIn::SaveData(CArchive& ar)
{
    ar << static_cast<BYTE>(OutputType());
    ar << m_typeFlags;
    ar << m_order;
}

void CInstWirelessIn::Detach(CInst* pArg)
{
    CInst::Detach(pArg);
    for (CInstWirelessOut* pOut : m_linkedOuts)
        pOut->RemoveIn(this);
}

void CInstWirelessIn::Attach(CInst* pArg)
{
    CInst::Attach(pArg);
    for (CInstWirelessOut* pOut : m_linkedOuts)
        pOut->InsertIn(this, m_order);
}

void CInstWirelessIn::Start()
{
    if (m_linkedOuts.empty() || !FiresOnStart(OutputType()))
        return;
    if (m_pSynth)
        ++m_pSynth->m_fanOut;
    CConnectorOut* pOut = GetOutput(0);
    if (pOut && pOut->GetLinkCount() > 0)
        pOut->Trigger(NewTriggerId());
    if (m_pSynth)
        --m_pSynth->m_fanOut;
}

void CInstWirelessIn::NameFromFarEnd()
{
    if (GetWirelessName().IsEmpty() && FarEndIsPropertiesPanel(GetOutput(0), false))
        SetWirelessName("Properties");
}

void CInstWirelessIn::StartTypeWave()
{
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->L2R_ReLinkType(NewTriggerId());
}

namespace {

int OutputLinkedType(CConnectorOut* pOut)
{
    if (!pOut || pOut->GetLinkCount() == 0)
        return kConnectorNone;
    CLink* pLink = pOut->GetLink(0);
    return pLink && pLink->GetTo() ? pLink->GetTo()->GetType() : kConnectorNone;
}

} // namespace

void CInstWirelessIn::OnOutputLinkChanged(int outputIndex)
{
    CConnectorOut* pOut = GetOutput(0);
    if (outputIndex != 0 || !pOut)
        return;
    const int linked = OutputLinkedType(pOut);
    if (pOut->GetType() == kConnectorTemplate && linked != kConnectorTemplate && linked != kConnectorNone) {
        pOut->SetType(linked);
    } else if ((m_typeFlags & kIoFlagFixed) || pOut->GetLinkCount() > 0) {
        if ((m_typeFlags & kIoFlagStream) ||
            (!(m_typeFlags & kIoFlagFixed) && IsConnectorTypeInGroup(pOut->GetType(), 1))) {
            StartTypeWave();
            SetOutputType(0, kConnectorStream);
            StartTypeWave();
            if (pOut->GetType() == kConnectorStream && !m_linkedOuts.empty()) {
                if (CConnectorIn* pIn = m_linkedOuts.front()->GetInput(0))
                    pIn->R2L_SetInOutType(NewTriggerId(), kConnectorStream);
            }
        }
    } else {
        pOut->SetType(kConnectorTemplate);
    }
    NameFromFarEnd();
}

void CInstWirelessIn::SetOutputType(int index, int connectorType)
{
    m_typeFlags = connectorType != kConnectorTemplate ? kIoFlagFixed : 0;
    if (IsStreamKind(connectorType)) {
        m_typeFlags = TypeFlagsForType(connectorType);
        StartTypeWave();
    } else if (connectorType == kConnectorTemplate && index == 0) {
        const int linked = OutputLinkedType(GetOutput(0));
        if (linked != kConnectorTemplate && linked != kConnectorNone)
            connectorType = linked;
    }
    CInst::SetOutputType(index, connectorType);
    if (connectorType == kConnectorStream && index == 0) {
        StartTypeWave();
        if (OutputType() == kConnectorStream && !m_linkedOuts.empty()) {
            if (CConnectorIn* pIn = m_linkedOuts.front()->GetInput(0))
                pIn->R2L_SetInOutType(NewTriggerId(), kConnectorStream);
        }
    }
}

bool CInstWirelessIn::IsOutputTemplate(int index)
{
    return index == 0 && (OutputType() == kConnectorTemplate || !(m_typeFlags & kIoFlagFixed));
}

bool CInstWirelessIn::IsOutputStream(int index)
{
    return index == 0 && QueryStream(OutputType(), m_typeFlags, kConnectorStream, kIoFlagStream, 1);
}

bool CInstWirelessIn::IsOutputStreamBoolean(int index)
{
    return index == 0 && QueryStream(OutputType(), m_typeFlags, kConnectorStreamBoolean, kIoFlagStreamBoolean, 3);
}

bool CInstWirelessIn::IsOutputStreamDouble(int index)
{
    return index == 0 && QueryStream(OutputType(), m_typeFlags, kConnectorStreamDouble, kIoFlagStreamDouble, 2);
}

bool CInstWirelessIn::CanOutputTakeType(int outputIndex)
{
    (void)outputIndex;
    return true;
}

std::vector<int> CInstWirelessIn::GetOutputTypes(int index)
{
    return index == 0 ? GetSelectableConnectorTypes() : std::vector<int>();
}

// ---- receiver linking ------------------------------------------------------------------------------------

bool CInstWirelessIn::Matches(int connectorType, const CString& name)
{
    return connectorType == OutputType() && name == GetWirelessName();
}

bool CInstWirelessIn::MatchesOut(CInstWirelessOut* pOut)
{
    if (!pOut)
        return false;
    CConnectorIn* pIn = pOut->GetInput(0);
    return Matches(pIn ? pIn->GetType() : kConnectorNone, pOut->GetWirelessName());
}

bool CInstWirelessIn::AddOut(CInstWirelessOut* pOut)
{
    if (!pOut || (!MatchesOut(pOut) && !(m_pSynth && m_pSynth->m_loading)))
        return false;
    m_linkedOuts.push_back(pOut);
    return true;
}

void CInstWirelessIn::RemoveOut(CInstWirelessOut* pOut) { std::erase(m_linkedOuts, pOut); }

void CInstWirelessIn::AppendLinkedOuts(std::vector<CInstWirelessOut*>& list) const
{
    list.insert(list.end(), m_linkedOuts.begin(), m_linkedOuts.end());
}

bool CInstWirelessIn::HasStreamOutput() const
{
    const int type = OutputType();
    return IsConnectorTypeInGroup(type, 0) || type == kConnectorTemplate || type == kConnectorNone;
}

int CInstWirelessIn::GetStreamSlotSize()
{
    // Four lanes; double streams need 64-bit lanes.
    return IsOutputStreamDouble(0) || IsConnectorTypeInGroup(OutputType(), 2) ? 32 : 16;
}

SWirelessStreamMerge& CInstWirelessIn::StreamMerge()
{
    if (!m_pStreamMerge)
        m_pStreamMerge = std::make_unique<SWirelessStreamMerge>();
    return *m_pStreamMerge;
}

SWirelessBusMerge& CInstWirelessIn::BusMerge()
{
    if (!m_pBusMerge)
        m_pBusMerge = std::make_unique<SWirelessBusMerge>();
    return *m_pBusMerge;
}
