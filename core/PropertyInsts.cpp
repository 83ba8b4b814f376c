#include "core/PropertyInsts.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/HiddenPanels.h"
#include "core/InstCustom.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/ModuleGui.h"
#include "core/ModuleIO.h"
#include "core/PlaceholderInsts.h"
#include "core/Wireless.h"
#include "engine/Scheduler.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"

namespace {

// Files from this version on store the edge settings of each panel state.
constexpr short kEdgeStateVersion = 157;
// The colour component, whose two-state layouts of older files become three.
constexpr WORD kColorTypeId = 403;
constexpr WORD kStaticSenderTypeId = 401;
// Module input 0 of a panel: bit 15 of the property index.
constexpr WORD kLabelIndexBit = 0x8000;
// The smallest stored panel state and order value, for the length checks.
constexpr ULONGLONG kMinStateBytes = 24;
constexpr ULONGLONG kOrderBytes = 2;

bool ReadFlag(CArchive& ar)
{
    BYTE b = 0;
    ar >> b;
    return b != 0;
}

// The temporary "Properties" View sender that stands in for the properties panel while the panel
// module's receivers are looked up.
std::unique_ptr<CInstWirelessOutStaticInt> MakeProbeSender(CInstCustom* pModule)
{
    auto pOut = std::make_unique<CInstWirelessOutStaticInt>(kStaticSenderTypeId, nullptr, nullptr);
    if (CConnectorIn* pIn = pOut->GetInput(0))
        pIn->SetType(kConnectorView);
    pOut->SetWirelessName(kPropertiesWirelessName);
    CollectWirelessIns(pModule, pOut.get());
    return pOut;
}

bool IsPropertiesViewSender(CInst* pInst)
{
    if (!IsWirelessSender(pInst))
        return false;
    auto* pOut = static_cast<CInstWirelessOut*>(pInst);
    return pOut->Matches(kConnectorView, kPropertiesWirelessName);
}

// Senders in the module, its hidden sets and every module inside.
void CollectPropertiesSenders(CInstCustom* pModule, std::vector<CInstWirelessOut*>& out)
{
    for (CInst* pInst : {pModule->GetImplicitGuiWirelessOut(), pModule->GetImplicitPropertiesWirelessOut()}) {
        if (pInst && !pInst->IsMarkedRemoved() && IsPropertiesViewSender(pInst))
            out.push_back(static_cast<CInstWirelessOut*>(pInst));
    }
    for (CInst* pInst : pModule->GetContents()) {
        if (IsPropertiesViewSender(pInst))
            out.push_back(static_cast<CInstWirelessOut*>(pInst));
        else if (pInst->IsModule())
            CollectPropertiesSenders(static_cast<CInstCustom*>(pInst), out);
    }
}

// Takes the component out of the list and deletes it without the undoable removal, which would
// park the boundary connector the replacement has just taken over.
void DropFromContents(CModuleContents& contents, CInst* pInst)
{
    std::vector<CInst*>& insts = contents.GetInsts();
    insts.erase(std::remove(insts.begin(), insts.end(), pInst), insts.end());
    contents.Renumber();
    delete pInst;
}

} // namespace

// ---- property link --------------------------------------------------------------------------------

CPropertyLink::~CPropertyLink() { delete m_module; }

void CPropertyLink::SetModule(CInstCustom* pModule)
{
    if (!pModule) {
        if (m_module) {
            CaptureLayout();
            m_module = nullptr;
        }
        return;
    }
    m_module = pModule;
    ConvertModuleInOuts();
    if (!m_guiStates.empty() || !m_wirelessOrders.empty())
        ApplyLayout();
    else
        CaptureLayout();
}

void CPropertyLink::Trigger(DWORD id, int index)
{
    if (m_module)
        m_module->L2R_TriggerId(id, index);
}

void CPropertyLink::ConvertModuleInOuts()
{
    if (!m_module)
        return;
    CModuleContents& contents = m_module->GetModuleContents();
    const std::vector<CInstAllIn*> oldIns = m_module->GetAllIns();
    const std::vector<CInstAllOut*> oldOuts = m_module->GetAllOuts();
    m_module->GetAllIns().clear();
    m_module->GetAllOuts().clear();
    for (CInstAllIn* pOld : oldIns) {
        const float position[2] = {static_cast<float>(pOld->GetX()), static_cast<float>(pOld->GetY())};
        auto* pNew = new CInstAllInProp(pOld->GetAskedTypeId(), m_module, position, this);
        m_module->GetAllIns().push_back(pNew);
        contents.AddInst(pNew);
        CConnectorOut* pOldOut = pOld->GetOutput(0);
        CConnectorOut* pNewOut = pNew->GetOutput(0);
        if (pOldOut && pNewOut) {
            pNewOut->SetType(pOldOut->GetType());
            const std::vector<CLink*> links = pOldOut->GetLinks();
            for (CLink* pLink : links)
                pLink->SetFrom(pNewOut);
        }
        pNew->SetInIndex(pOld->GetInIndex());
        DropFromContents(contents, pOld);
    }
    for (CInstAllOut* pOld : oldOuts) {
        const float position[2] = {static_cast<float>(pOld->GetX()), static_cast<float>(pOld->GetY())};
        auto* pNew = new CInstAllOutProp(pOld->GetAskedTypeId(), m_module, position, this);
        m_module->GetAllOuts().push_back(pNew);
        contents.AddInst(pNew);
        CConnectorIn* pOldIn = pOld->GetInput(0);
        CConnectorIn* pNewIn = pNew->GetInput(0);
        if (pOldIn && pNewIn) {
            pNewIn->SetType(pOldIn->GetType());
            const std::vector<CLink*> links = pOldIn->GetLinks();
            for (CLink* pLink : links)
                pLink->SetTo(pNewIn);
        }
        pNew->SetOutIndex(pOld->GetOutIndex());
        DropFromContents(contents, pOld);
    }
    m_module->OnGuiChanged();
}

void CPropertyLink::CollectPanelGuis(std::vector<CGuiItemRef>& items)
{
    if (!m_module)
        return;
    std::unique_ptr<CInstWirelessOutStaticInt> pProbe = MakeProbeSender(m_module);
    pProbe->L2R_GetGuiItems(m_owner->NewTriggerId(), items, 0);
}

void CPropertyLink::CollectPanelWirelessIns(std::vector<CInstWirelessIn*>& ins)
{
    if (!m_module)
        return;
    std::unique_ptr<CInstWirelessOutStaticInt> pProbe = MakeProbeSender(m_module);
    pProbe->AppendLinkedIns(ins);
}

void CPropertyLink::CaptureLayout()
{
    m_guiStates.clear();
    m_wirelessOrders.clear();
    std::vector<CGuiItemRef> items;
    CollectPanelGuis(items);
    for (const CGuiItemRef& item : items) {
        CInstModuleGui* pGui = item.GetGui();
        if (!pGui)
            continue;
        CPanelGuiState state;
        state.originX = pGui->GetOrigin().X;
        state.originY = pGui->GetOrigin().Y;
        state.moduleWidth = static_cast<int>(pGui->GetSize().Width);
        state.moduleHeight = static_cast<int>(pGui->GetSize().Height);
        state.panelWidth = pGui->GetPanelRect().Width;
        state.panelHeight = pGui->GetPanelRect().Height;
        state.edgeLeft = pGui->HasEdgeFlag(kEdgeLeft);
        state.edgeTop = pGui->HasEdgeFlag(kEdgeTop);
        state.edgeRight = pGui->HasEdgeFlag(kEdgeRight);
        state.edgeBottom = pGui->HasEdgeFlag(kEdgeBottom);
        if (const SPanelEdgeOffsets* pOffsets = pGui->GetEdgeOffsets()) {
            state.hasOffsets = true;
            state.offsetX = pOffsets->x;
            state.offsetY = pOffsets->y;
            state.offsetWidth = pOffsets->width;
            state.offsetHeight = pOffsets->height;
        }
        m_guiStates.push_back(state);
    }
    std::vector<CInstWirelessIn*> ins;
    CollectPanelWirelessIns(ins);
    for (CInstWirelessIn* pIn : ins)
        m_wirelessOrders.push_back(pIn->GetOrder());
}

void CPropertyLink::ApplyLayout()
{
    if (!m_module)
        return;
    std::vector<CGuiItemRef> items;
    CollectPanelGuis(items);
    const size_t states = std::min(items.size(), m_guiStates.size());
    for (size_t i = 0; i < states; ++i) {
        CInstModuleGui* pGui = items[i].GetGui();
        if (!pGui)
            continue;
        const CPanelGuiState& s = m_guiStates[i];
        pGui->SetOrigin(Gdiplus::PointF(s.originX, s.originY));
        pGui->SetSize(Gdiplus::SizeF(static_cast<float>(s.moduleWidth), static_cast<float>(s.moduleHeight)));
        const Gdiplus::RectF panel = pGui->GetPanelRect();
        pGui->SetPanelRect(Gdiplus::RectF(panel.X, panel.Y, s.panelWidth, s.panelHeight), true);
        pGui->SetEdgeFlags(false, kEdgeLeft, s.edgeLeft);
        pGui->SetEdgeFlags(false, kEdgeTop, s.edgeTop);
        pGui->SetEdgeFlags(false, kEdgeRight, s.edgeRight);
        pGui->SetEdgeFlags(false, kEdgeBottom, s.edgeBottom);
        if (s.hasOffsets) {
            const SPanelEdgeOffsets offsets{s.offsetX, s.offsetY, s.offsetWidth, s.offsetHeight};
            pGui->SetEdgeOffsets(&offsets);
        }
        if (CInstCustom* pGuiModule = pGui->GetParent())
            pGuiModule->ApplyPanelEdges();
    }
    std::vector<CInstWirelessIn*> ins;
    CollectPanelWirelessIns(ins);
    const size_t orders = std::min(ins.size(), m_wirelessOrders.size());
    for (size_t i = 0; i < orders; ++i)
        ins[i]->SetOrder(m_wirelessOrders[i]);
}

void CPropertyLink::Load(CArchive& ar, short version)
{
    m_guiStates.clear();
    m_wirelessOrders.clear();
    int count = 0;
    ar >> count;
    if (count < 0)
        AfxThrowArchiveException(CArchiveException::badIndex);
    ar.CheckAvailable(static_cast<ULONGLONG>(count), kMinStateBytes);
    for (int i = 0; i < count; ++i) {
        CPanelGuiState s;
        ar >> s.originX >> s.originY >> s.moduleWidth >> s.moduleHeight >> s.panelWidth >> s.panelHeight;
        if (version >= kEdgeStateVersion) {
            s.edgeLeft = ReadFlag(ar);
            s.edgeTop = ReadFlag(ar);
            s.edgeRight = ReadFlag(ar);
            s.edgeBottom = ReadFlag(ar);
            s.hasOffsets = ReadFlag(ar);
            if (s.hasOffsets)
                ar >> s.offsetX >> s.offsetY >> s.offsetWidth >> s.offsetHeight;
        }
        m_guiStates.push_back(s);
    }
    // The colour panel grew a swatch column in front of its two old panels.
    if (m_owner && m_owner->GetTypeId() == kColorTypeId && m_guiStates.size() == 2) {
        const CPanelGuiState first = m_guiStates[0];
        m_guiStates.insert(m_guiStates.begin(), first);
        m_guiStates[0].originX += m_guiStates[0].panelWidth;
        m_guiStates[0].panelWidth = 1.0f;
    }
    int orders = 0;
    ar >> orders;
    if (orders < 0)
        AfxThrowArchiveException(CArchiveException::badIndex);
    ar.CheckAvailable(static_cast<ULONGLONG>(orders), kOrderBytes);
    for (int i = 0; i < orders; ++i) {
        short order = 0;
        ar >> order;
        m_wirelessOrders.push_back(order);
    }
    if (m_module)
        ApplyLayout();
}

void CPropertyLink::Save(CArchive& ar)
{
    if (m_module)
        CaptureLayout();
    ar << static_cast<int>(m_guiStates.size());
    for (const CPanelGuiState& s : m_guiStates) {
        ar << s.originX << s.originY << s.moduleWidth << s.moduleHeight << s.panelWidth << s.panelHeight;
        ar << static_cast<BYTE>(s.edgeLeft) << static_cast<BYTE>(s.edgeTop) << static_cast<BYTE>(s.edgeRight)
           << static_cast<BYTE>(s.edgeBottom) << static_cast<BYTE>(s.hasOffsets);
        if (s.hasOffsets)
            ar << s.offsetX << s.offsetY << s.offsetWidth << s.offsetHeight;
    }
    ar << static_cast<int>(m_wirelessOrders.size());
    for (short order : m_wirelessOrders)
        ar << order;
}

template <class T, class FromOutput, class FromOwner>
T CPropertyLink::OwnerValue(DWORD id, WORD index, T empty, FromOutput fromOutput, FromOwner fromOwner)
{
    if (!m_owner || (index & kLabelIndexBit))
        return empty;
    if (index < m_owner->GetOutputCount())
        return fromOutput(m_owner->GetOutput(index), id);
    return fromOwner(m_owner, id, static_cast<int>(index));
}

Gdiplus::Bitmap* CPropertyLink::GetOwnerBitmap(DWORD id, WORD index)
{
    return OwnerValue<Gdiplus::Bitmap*>(
        id, index, nullptr, [](CConnectorOut* p, DWORD i) { return p->GetBitmap(i); },
        [](CInst* p, DWORD i, int n) { return p->R2L_GetBitmap(i, n); });
}

bool CPropertyLink::GetOwnerBoolean(DWORD id, WORD index)
{
    return OwnerValue<bool>(
        id, index, false, [](CConnectorOut* p, DWORD i) { return p->GetBoolean(i); },
        [](CInst* p, DWORD i, int n) { return p->R2L_GetBoolean(i, n); });
}

Gdiplus::ARGB* CPropertyLink::GetOwnerColor(DWORD id, WORD index)
{
    return OwnerValue<Gdiplus::ARGB*>(
        id, index, nullptr, [](CConnectorOut* p, DWORD i) { return p->GetColor(i); },
        [](CInst* p, DWORD i, int n) { return p->R2L_GetColor(i, n); });
}

float CPropertyLink::GetOwnerFloat(DWORD id, WORD index)
{
    return OwnerValue<float>(
        id, index, 0.0f, [](CConnectorOut* p, DWORD i) { return p->GetFloat(i); },
        [](CInst* p, DWORD i, int n) { return p->R2L_GetFloat(i, n); });
}

CFontSpec* CPropertyLink::GetOwnerFont(DWORD id, WORD index)
{
    return OwnerValue<CFontSpec*>(
        id, index, nullptr, [](CConnectorOut* p, DWORD i) { return p->GetFont(i); },
        [](CInst* p, DWORD i, int n) { return p->R2L_GetFont(i, nullptr, n); });
}

int CPropertyLink::GetOwnerInt(DWORD id, WORD index)
{
    return OwnerValue<int>(
        id, index, 0, [](CConnectorOut* p, DWORD i) { return p->GetInt(i); },
        [](CInst* p, DWORD i, int n) { return p->R2L_GetInt(i, n); });
}

CPaintTool* CPropertyLink::GetOwnerPaintTool(DWORD id, WORD index)
{
    return OwnerValue<CPaintTool*>(
        id, index, nullptr, [](CConnectorOut* p, DWORD i) { return p->GetPaintTool(i); },
        [](CInst* p, DWORD i, int n) { return p->R2L_GetPaintTool(i, n); });
}

CString CPropertyLink::GetOwnerString(DWORD id, WORD index)
{
    return OwnerValue<CString>(
        id, index, CString(), [](CConnectorOut* p, DWORD i) { return p->GetString(i); },
        [](CInst* p, DWORD i, int n) { return p->R2L_GetString(i, n); });
}

Gdiplus::StringFormat* CPropertyLink::GetOwnerStringFormat(DWORD id, WORD index)
{
    return OwnerValue<Gdiplus::StringFormat*>(
        id, index, nullptr, [](CConnectorOut* p, DWORD i) { return p->GetStringFormat(i); },
        [](CInst* p, DWORD i, int n) { return p->R2L_GetStringFormat(i, n); });
}

CString CPropertyLink::GetOwnerLabel() const { return m_owner ? m_owner->GetLabel() : CString(); }

Gdiplus::Bitmap* CPropertyLink::GetBitmap(DWORD id, int index)
{
    return m_module ? m_module->R2L_GetBitmap(id, index) : nullptr;
}
bool CPropertyLink::GetBoolean(DWORD id, int index) { return m_module && m_module->R2L_GetBoolean(id, index); }
Gdiplus::ARGB* CPropertyLink::GetColor(DWORD id, int index)
{
    return m_module ? m_module->R2L_GetColor(id, index) : nullptr;
}
float CPropertyLink::GetFloat(DWORD id, int index) { return m_module ? m_module->R2L_GetFloat(id, index) : 0.0f; }
CFontSpec* CPropertyLink::GetFont(DWORD id, int index)
{
    return m_module ? m_module->R2L_GetFont(id, nullptr, index) : nullptr;
}
int CPropertyLink::GetInt(DWORD id, int index) { return m_module ? m_module->R2L_GetInt(id, index) : 0; }
CPaintTool* CPropertyLink::GetPaintTool(DWORD id, int index)
{
    return m_module ? m_module->R2L_GetPaintTool(id, index) : nullptr;
}
CString CPropertyLink::GetString(DWORD id, int index)
{
    return m_module ? m_module->R2L_GetString(id, index) : CString();
}
Gdiplus::StringFormat* CPropertyLink::GetStringFormat(DWORD id, int index)
{
    return m_module ? m_module->R2L_GetStringFormat(id, index) : nullptr;
}

void CPropertyLink::NotifyOwnerValueChanged(DWORD id, int outputIndex)
{
    if (m_owner)
        m_owner->OnPropertyValueChanged(id, outputIndex);
}

// ---- property component -----------------------------------------------------------------------------

CInstProperty::CInstProperty(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CInstProperty::~CInstProperty() { delete m_propertyLink; }

void CInstProperty::CreatePropertyLink()
{
    delete m_propertyLink;
    m_propertyLink = new CPropertyLink(this);
}

void LoadPropertyPart(CArchive& ar, short version, CInst& owner, BYTE& mode, CPropertyLink*& pLink)
{
    BYTE stored = 0, hasLink = 0;
    ar >> stored >> hasLink;
    mode = stored ? 1 : 0;
    if (!hasLink)
        return;
    delete pLink;
    pLink = new CPropertyLink(&owner);
    pLink->Load(ar, version);
    owner.AddToAttachList();
}

void SavePropertyPart(CArchive& ar, BYTE mode, CPropertyLink* pLink)
{
    ar << static_cast<BYTE>(mode ? 1 : 0) << static_cast<BYTE>(pLink ? 1 : 0);
    if (pLink)
        pLink->Save(ar);
}

void CreatePanelModuleFromResource(CInst& owner, CPropertyLink* pLink, WORD resourceId)
{
    if (!pLink || pLink->GetModule())
        return;
    auto* pModule = new CInstCustom(1, nullptr, nullptr, owner.GetSynth());
    pModule->LoadFromResource(resourceId);
    pLink->SetModule(pModule);
}

void ReleasePanelModule(CInst& owner, CPropertyLink* pLink)
{
    if (!pLink || pLink->IsKeep())
        return;
    // Events posted by the panel's components may still point into it: let them fire first.
    if (CSynth* pSynth = owner.GetSynth())
        if (CEventScheduler* pScheduler = pSynth->GetScheduler())
            pScheduler->PumpPosted();
    CInstCustom* pModule = pLink->GetModule();
    pLink->SetModule(nullptr);
    delete pModule;
}

void RelinkPropertyPanelsOf(CInst& owner, CPropertyLink* pLink)
{
    if (!pLink || !pLink->GetModule() || !owner.GetParent())
        return;
    std::vector<CInstWirelessOut*> senders;
    for (CInstCustom* pLevel = owner.GetParent(); pLevel && senders.empty(); pLevel = pLevel->GetParent())
        CollectPropertiesSenders(pLevel, senders);
    for (CInstWirelessOut* pOut : senders)
        pOut->ReLink();
}

void CInstProperty::LoadData(CArchive& ar, short version)
{
    LoadPropertyPart(ar, version, *this, m_propertyMode, m_propertyLink);
}

void CInstProperty::SaveData(CArchive& ar) { SavePropertyPart(ar, m_propertyMode, m_propertyLink); }

void CInstProperty::Detach(CInst* pArg)
{
    CInst::Detach(pArg);
    if (m_pSynth)
        RelinkPropertyPanels();
}

void CInstProperty::Attach(CInst* pArg)
{
    CInst::Attach(pArg);
    if (m_pSynth)
        RelinkPropertyPanels();
}

void CInstProperty::OnPropertyEdit()
{
    if (!m_propertyMode) {
        if (!m_propertyLink)
            CreatePropertyLink();
        if (!m_propertyLink->GetModule())
            CreatePropertyModule();
        m_propertyLink->Trigger(NewTriggerId(), 1);
        AddToAttachList();
    } else {
        RemoveFromAttachList();
    }
    m_propertyMode = m_propertyMode ? 0 : 1;
    RelinkPropertyPanels();
}

void CInstProperty::FirePropertyTriggers()
{
    if (!m_propertyLink)
        return;
    m_propertyLink->Trigger(NewTriggerId(), 0);
    m_propertyLink->Trigger(NewTriggerId(), 1);
}

void CInstProperty::ReleasePropertyModule() { ReleasePanelModule(*this, m_propertyLink); }

void CInstProperty::RelinkPropertyPanels() { RelinkPropertyPanelsOf(*this, m_propertyLink); }

void InstallPropertyLinkSeams()
{
    SPropertyLinkAccess& access = GetPropertyLinkAccess();
    access.pfnGetOwnerBoolean = [](CPropertyLink* p, DWORD id, WORD n) { return p->GetOwnerBoolean(id, n); };
    access.pfnGetOwnerInt = [](CPropertyLink* p, DWORD id, WORD n) { return p->GetOwnerInt(id, n); };
    access.pfnGetOwnerFloat = [](CPropertyLink* p, DWORD id, WORD n) { return p->GetOwnerFloat(id, n); };
    access.pfnGetOwnerString = [](CPropertyLink* p, DWORD id, WORD n) { return p->GetOwnerString(id, n); };
    access.pfnGetOwnerStringFormat = [](CPropertyLink* p, DWORD id, WORD n) {
        return p->GetOwnerStringFormat(id, n);
    };
    access.pfnGetOwnerColor = [](CPropertyLink* p, DWORD id, WORD n) { return p->GetOwnerColor(id, n); };
    access.pfnGetOwnerPaintTool = [](CPropertyLink* p, DWORD id, WORD n) { return p->GetOwnerPaintTool(id, n); };
    access.pfnGetOwnerFont = [](CPropertyLink* p, DWORD id, WORD n) { return p->GetOwnerFont(id, n); };
    access.pfnGetOwnerBitmap = [](CPropertyLink* p, DWORD id, WORD n) { return p->GetOwnerBitmap(id, n); };
    access.pfnGetOwnerLabel = [](CPropertyLink* p) { return p->GetOwnerLabel(); };
    access.pfnNotifyOwnerValueChanged = [](CPropertyLink* p, DWORD id, int n) { p->NotifyOwnerValueChanged(id, n); };

    SetPropertyLabelHandler([](CInst* pInst) {
        if (CPropertyLink* pLink = pInst->GetPropertyLink())
            pLink->Trigger(pInst->NewTriggerId(), 0);
    });
    GetModuleContentsServices().pfnGetPropertyPanelModule = [](CInst* pInst) -> CInstCustom* {
        CPropertyLink* pLink = pInst->GetPropertyLink();
        return pLink ? pLink->GetModule() : nullptr;
    };
}
