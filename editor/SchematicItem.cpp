#include "editor/SchematicItem.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/ItemPath.h"
#include "core/ModuleContents.h"
#include "core/ModuleGuiRecords.h"
#include "core/ModuleIO.h"
#include "core/PropertyInsts.h"
#include "core/Wireless.h"
#include "editor/ScopedRestore.h"
#include "editor/ViewTextMeasurer.h"
#include "editor/support/export/ExportCommands.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Graphics.h"
#include "plugin/RunMode.h"

using Gdiplus::PointF;
using Gdiplus::RectF;
using Gdiplus::SizeF;

namespace {

const char* const kModuleChildrenNote =
    "Module component - these are built from low-level primitives and other modules. Double-click to go inside";
const char* const kSupersededNote =
    "SUPERCEDED\nThis component is either no longer supported or has been replaced by an updated version.";
const char* const kModuleErrorNote =
    "\nWARNING: module contains one or more errors. Navigate inside and look for any Ruby components with errors, "
    "infinite loops (dotted red links) or sub modules which themselves show an error";

// The wireless flag sums that the two re-fire requests look for.
constexpr int kInternalSenderFlags = 0x16;
constexpr int kReceiverFlags = 0x11;

// Half away from zero without a library call: the hit tests round every body under the mouse.
float RoundHalfAway(float v)
{
    const double d = v;
    if (!(std::fabs(d) < 4.0e15))
        return v;
    return static_cast<float>(static_cast<int64_t>(d + (d >= 0 ? 0.5 : -0.5)));
}

bool InRuntimeMode() { return GetRunMode() != kRunModeEditor; }

bool Contains(const RectF& r, const PointF& p)
{
    return p.X >= r.X && p.X < r.X + r.Width && p.Y >= r.Y && p.Y < r.Y + r.Height;
}

RectF RoundedBody(const RectF& body, float z)
{
    return RectF(RoundHalfAway(body.X) * z, RoundHalfAway(body.Y) * z, RoundHalfAway(body.Width) * z,
                 RoundHalfAway(body.Height) * z);
}

RectF Scaled(const RectF& r, float z) { return RectF(r.X * z, r.Y * z, r.Width * z, r.Height * z); }

bool HasFlags(CInst* pInst, int flags) { return (pInst->GetWirelessFlags() & flags) == flags; }

} // namespace

CInstCustom* CSchematicItem::GetModule() const
{
    return m_pInst && m_pInst->IsModule() ? static_cast<CInstCustom*>(m_pInst) : nullptr;
}

// ---- kind and identity ------------------------------------------------------------------------------

WORD CSchematicItem::GetTypeId() const { return m_pInst && m_pInst->GetSymbol() ? m_pInst->GetTypeId() : 0; }

CSchematicItem CSchematicItem::GetParent() const
{
    return CSchematicItem(m_pInst ? static_cast<CInst*>(m_pInst->GetParent()) : nullptr);
}

bool CSchematicItem::IsModule() const { return m_pInst && m_pInst->IsModule(); }
bool CSchematicItem::IsProperty() const { return m_pInst && m_pInst->IsProperty(); }
bool CSchematicItem::IsPropertyComponent() const { return m_pInst && m_pInst->IsPropertyComponent(); }
bool CSchematicItem::IsEditComponent() const { return m_pInst && m_pInst->IsEditComponent(); }
bool CSchematicItem::IsResizable() const { return m_pInst && m_pInst->IsResizable(); }
bool CSchematicItem::ReservedFlag() const { return m_pInst && m_pInst->ReservedFlag(); }

bool CSchematicItem::IsSoundModule() const
{
    CInstCustom* pModule = GetModule();
    return pModule && pModule->IsSoundModuleWithPanel();
}

bool CSchematicItem::IsBefore(const CSchematicItem& other) const
{
    const RectF a = GetRect(1.0f);
    const RectF b = other.GetRect(1.0f);
    if (a.X != b.X)
        return a.X < b.X;
    return a.Y < b.Y;
}

// ---- connectors -------------------------------------------------------------------------------------

int CSchematicItem::GetInputCount() const { return m_pInst ? m_pInst->GetInputCount() : 0; }
int CSchematicItem::GetOutputCount() const { return m_pInst ? m_pInst->GetOutputCount() : 0; }
int CSchematicItem::GetConnectorCount() const { return GetInputCount() + GetOutputCount(); }
bool CSchematicItem::IsInputIndex(int i) const { return i >= 0 && i < GetInputCount(); }
bool CSchematicItem::IsOutputIndex(int i) const { return i >= GetInputCount() && i < GetConnectorCount(); }

CConnectorBase* CSchematicItem::GetConnector(int i) const
{
    if (IsInputIndex(i))
        return m_pInst->GetInput(i);
    if (IsOutputIndex(i))
        return m_pInst->GetOutput(i - GetInputCount());
    return nullptr;
}

int CSchematicItem::GetConnectorType(int i) const
{
    CConnectorBase* pConnector = GetConnector(i);
    return pConnector ? pConnector->GetType() : 0;
}

int CSchematicItem::GetInputType(int n) const { return IsInputIndex(n) ? GetConnectorType(n) : 0; }
int CSchematicItem::GetOutputType(int i) const { return IsOutputIndex(i) ? GetConnectorType(i) : 0; }

std::vector<int> CSchematicItem::GetConnectorTypes(int i) const
{
    if (IsInputIndex(i))
        return m_pInst->GetInputTypes(i);
    if (IsOutputIndex(i))
        return m_pInst->GetOutputTypes(i - GetInputCount());
    return {};
}

bool CSchematicItem::IsTemplateConnector(int i) const
{
    if (IsInputIndex(i))
        return m_pInst->CanInputTakeType(i);
    if (IsOutputIndex(i))
        return m_pInst->CanOutputTakeType(i - GetInputCount());
    return false;
}

bool CSchematicItem::CanRenameConnector(int i) const
{
    if (IsInputIndex(i))
        return m_pInst->CanRenameInput(i);
    if (IsOutputIndex(i))
        return m_pInst->CanRenameOutput(i - GetInputCount());
    return false;
}

bool CSchematicItem::HasEditableConnectors() const
{
    return m_pInst && (m_pInst->GetInputListEditMode() >= 0 || m_pInst->GetOutputListEditMode() >= 0);
}

CString CSchematicItem::GetConnectorName(int i) const
{
    CConnectorBase* pConnector = GetConnector(i);
    if (!pConnector)
        return CString();
    if (CInstCustom* pModule = GetModule()) {
        // The port component inside stands for the connector: its port text, else its label.
        CInst* pPort = nullptr;
        CString text;
        if (IsInputIndex(i)) {
            CInstAllIn* pIn = pModule->GetAllIn(i);
            pPort = pIn;
            if (pIn)
                text = pIn->GetPinLabel();
        } else {
            CInstAllOut* pOut = pModule->GetAllOut(i - GetInputCount());
            pPort = pOut;
            if (pOut)
                text = pOut->GetPinLabel();
        }
        if (!text.IsEmpty())
            return text;
        return pPort ? pPort->GetLabel() : CString();
    }
    return pConnector->GetLabel();
}

CString CSchematicItem::GetConnectorDescription(int i) const
{
    if (GetModule())
        return GetConnectorName(i);
    CConnectorBase* pConnector = GetConnector(i);
    return pConnector ? pConnector->GetDescription() : CString();
}

const std::vector<CLink*>* CSchematicItem::GetConnectorLinks(int i) const
{
    CConnectorBase* pConnector = GetConnector(i);
    return pConnector ? &pConnector->GetLinks() : nullptr;
}

bool CSchematicItem::HasLinkAt(int i, int k) const
{
    const std::vector<CLink*>* pLinks = GetConnectorLinks(i);
    return pLinks && k >= 0 && static_cast<int>(pLinks->size()) > k;
}

bool CSchematicItem::IsInputLinked(int n) const { return IsInputIndex(n) && HasLinkAt(n, 0); }

CLink* CSchematicItem::GetLastInputLink(int n) const
{
    if (!IsInputLinked(n))
        return nullptr;
    return m_pInst->GetInput(n)->GetLinks().back();
}

PointF CSchematicItem::GetPinPoint(int i, float z) const
{
    CConnectorBase* pConnector = GetConnector(i);
    if (!pConnector)
        return PointF(0, 0);
    const PointF p = pConnector->GetPosition();
    return PointF(p.X * z, p.Y * z);
}

RectF CSchematicItem::GetConnectorRect(int i, float z) const
{
    CConnectorBase* pConnector = GetConnector(i);
    return pConnector ? Scaled(pConnector->GetPinRect(), z) : RectF(0, 0, 0, 0);
}

int CSchematicItem::FindConnectorAt(const PointF& p, float z) const
{
    if (!m_pInst || z == 0.0f)
        return -1;
    const PointF q(p.X / z, p.Y / z);
    const int count = GetConnectorCount();
    for (int i = 0; i < count; ++i) {
        CConnectorBase* pConnector = GetConnector(i);
        if (pConnector && Contains(pConnector->GetPinRect(), q))
            return pConnector->GetType() == kConnectorInvisible ? -1 : i;
    }
    return -1;
}

CConnectorBase* CSchematicItem::GetConnectorAt(const PointF& p, float z) const
{
    return GetConnector(FindConnectorAt(p, z));
}

// ---- geometry and hit tests -------------------------------------------------------------------------

RectF CSchematicItem::GetRect(float z) const
{
    if (!m_pInst)
        return RectF(0, 0, 0, 0);
    return RoundedBody(m_pInst->GetBodyRect(1.0f), z);
}

bool CSchematicItem::IsInRect(const PointF& p, float z) const
{
    if (!m_pInst)
        return false;
    // Rounding moves an edge by at most half a unit (the far edge by one), so a point more than a
    // unit off the unrounded body is outside without rounding: most bodies under the mouse are.
    const RectF b = m_pInst->GetBodyRect(1.0f);
    if (z > 0 && (p.X < (b.X - 1) * z || p.Y < (b.Y - 1) * z || p.X >= (b.X + b.Width + 1) * z ||
                  p.Y >= (b.Y + b.Height + 1) * z))
        return false;
    return Contains(RoundedBody(b, z), p);
}

RectF CSchematicItem::GetPanelArea(float z) const
{
    CInstCustom* pModule = GetModule();
    return pModule ? Scaled(pModule->GetGuiArea(), z) : RectF(0, 0, 0, 0);
}

RectF CSchematicItem::GetLabelEditRect(IViewTextMeasurer* pMeasure, float z) const
{
    if (!m_pInst || !pMeasure)
        return RectF(0, 0, 0, 0);
    const SViewFont font{kLabelStyleFont, z * 1.1f};
    const float h = pMeasure->MeasureText("Dummy", font).Height;
    const RectF label = m_pInst->GetLabelRect(PointF(static_cast<float>(m_pInst->GetX()),
                                                     static_cast<float>(m_pInst->GetY())));
    RectF r(label.X * z, label.Y * z - 0.3f * h, label.Width * z, 1.4f * h);
    const CString& text = m_pInst->GetLabel();
    if (!text.IsEmpty()) {
        // A long label is centred over the label strip.
        const float c = pMeasure->MeasureText(text, font).Width;
        r.X = label.X * z - std::max(0.0f, c - label.Width * z) * 0.5f;
        r.Width = c + 0.6f * h;
    }
    return r;
}

bool CSchematicItem::IsOnLabel(IViewTextMeasurer* pMeasure, const PointF& p, float z) const
{
    return !InRuntimeMode() && m_pInst && Contains(GetLabelEditRect(pMeasure, z), p);
}

CMouseCursorInfo* CSchematicItem::HitTest(const PointF& p, float z) const
{
    if (!m_pInst || z == 0.0f)
        return nullptr;
    return m_pInst->HitTest(PointF(p.X / z - m_pInst->GetX(), p.Y / z - m_pInst->GetY()));
}

bool CSchematicItem::IsPointInPanel(const PointF& p, float z) const
{
    if (InRuntimeMode() || !m_pInst || z == 0.0f)
        return false;
    return m_pInst->IsPointInGui(PointF(p.X / z - m_pInst->GetX(), p.Y / z - m_pInst->GetY()));
}

bool CSchematicItem::IsOnResizeCorner(const PointF& p, float z) const
{
    if (!IsResizable())
        return false;
    const RectF r = GetRect(z);
    const float right = r.X + r.Width;
    const float bottom = r.Y + r.Height;
    return right - z <= p.X && p.X < right + 1 && bottom - z <= p.Y && p.Y < bottom + 1;
}

bool CSchematicItem::IsOnPropertiesButton(const PointF& p, float z) const
{
    if (InRuntimeMode() || !HasPropertyPanel())
        return false;
    const RectF r = GetRect(z);
    const float right = r.X + r.Width;
    const float bottom = r.Y + r.Height;
    return right - 3 * z <= p.X && p.X < right - z && bottom - 2 * z <= p.Y && p.Y < bottom;
}

void CSchematicItem::DrawAt(Gdiplus::Graphics* pGraphics, const PointF& offset, float scale, const RectF* pClip,
                            int flags) const
{
    if (!m_pInst || !pGraphics)
        return;
    const Gdiplus::GraphicsState state = pGraphics->Save();
    pGraphics->TranslateTransform(-offset.X, -offset.Y);
    pGraphics->SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    m_pInst->DrawInArea(pGraphics, scale, pClip, flags);
    pGraphics->Restore(state);
}

// ---- module panels and view state -------------------------------------------------------------------

float CSchematicItem::GetZoom() const
{
    CInstCustom* pModule = GetModule();
    return pModule ? pModule->GetZoom() : kItemDefaultZoom;
}

void CSchematicItem::SetZoom(float z) const
{
    if (CInstCustom* pModule = GetModule())
        pModule->SetZoom(std::max(z, 1.0f));
}

PointF CSchematicItem::GetScrollOffset() const
{
    CInstCustom* pModule = GetModule();
    return pModule ? pModule->GetViewOrigin() : PointF(0, 0);
}

void CSchematicItem::SetScrollOffset(const PointF& offset) const
{
    if (CInstCustom* pModule = GetModule())
        pModule->SetViewOrigin(offset);
}

bool CSchematicItem::HasPanel() const
{
    CInstCustom* pModule = GetModule();
    return pModule && pModule->GetCurrentGui();
}

bool CSchematicItem::HasFrontPanel() const
{
    CInstCustom* pModule = GetModule();
    return pModule && pModule->CountFrontPanelGuis() > 0;
}

bool CSchematicItem::HasPropertyPanel() const
{
    CInstCustom* pModule = GetModule();
    return pModule && pModule->HasPropertiesGui();
}

bool CSchematicItem::IsShowingProperties() const
{
    CInstCustom* pModule = GetModule();
    return pModule && pModule->IsShowingProperties();
}

bool CSchematicItem::IsPanelMissing() const
{
    CInstCustom* pModule = GetModule();
    if (!pModule)
        return false;
    if (pModule->IsShowingProperties())
        return !pModule->GetFrontGui();
    return !pModule->GetCurrentGui();
}

bool CSchematicItem::IsFrontPanelDrawn() const
{
    CInstCustom* pModule = GetModule();
    return pModule && pModule->IsFrontPanelDrawn();
}

bool CSchematicItem::IsShownInParent() const
{
    CInstCustom* pModule = GetModule();
    return pModule && pModule->IsFrontPanelShownInParent();
}

void CSchematicItem::SetShownInParent(bool shown) const
{
    if (CInstCustom* pModule = GetModule())
        pModule->SetFrontPanelShownInParent(shown);
}

bool CSchematicItem::IsPanelEdgeSnapped(int bit) const
{
    CInstCustom* pModule = GetModule();
    return pModule && pModule->IsPanelEdgeAttached(bit);
}

void CSchematicItem::SetFrontPanelRect(const RectF& r, float z) const
{
    CInstCustom* pModule = GetModule();
    if (pModule && pModule->GetCurrentGui() && z != 0.0f)
        pModule->SetPanelRect(RectF(r.X / z, r.Y / z, r.Width / z, r.Height / z));
}

void CSchematicItem::ShowFrontPanel() const
{
    if (CInstCustom* pModule = GetModule())
        pModule->ShowFrontPanel();
}

void CSchematicItem::ToggleProperties() const
{
    if (HasPropertyPanel())
        GetModule()->ToggleProperties();
}

bool CSchematicItem::IsPropertiesPinned() const
{
    CInstCustom* pModule = GetModule();
    return pModule && pModule->IsPropertiesPinned();
}

void CSchematicItem::SetPropertiesPinned(bool pinned) const
{
    if (HasPropertyPanel())
        GetModule()->SetPropertiesPinned(pinned);
}

bool CSchematicItem::IsEditPanelClosed() const
{
    CInstCustom* pModule = GetModule();
    return !(pModule && pModule->GetCurrentGui() && pModule->IsEditPanelOpen());
}

void CSchematicItem::ToggleEditPanel() const
{
    if (CInstCustom* pModule = GetModule())
        pModule->SetEditPanelOpen(!pModule->IsEditPanelOpen());
}

void CSchematicItem::HideSyncMarker() const
{
    if (CInstCustom* pModule = GetModule())
        pModule->SetSyncMarkerHidden(true);
}

void CSchematicItem::ShowSyncMarker() const
{
    if (CInstCustom* pModule = GetModule())
        pModule->SetSyncMarkerHidden(false);
}

bool CSchematicItem::UsesImplicitGui() const
{
    CInstCustom* pModule = GetModule();
    return pModule && pModule->UsesImplicitGui();
}

bool CSchematicItem::UsesImplicitProperties() const
{
    CInstCustom* pModule = GetModule();
    return pModule && pModule->UsesImplicitProperties();
}

bool CSchematicItem::IsImplicitGuiActive() const { return UsesImplicitGui() && GetModule()->IsImplicitGuiEnabled(); }

bool CSchematicItem::IsImplicitPropertiesActive() const
{
    return UsesImplicitProperties() && GetModule()->IsImplicitPropertiesEnabled();
}

void CSchematicItem::ToggleImplicitGui() const
{
    if (!UsesImplicitGui())
        return;
    if (GetModule()->IsImplicitGuiEnabled())
        GetModule()->DisableImplicitGui();
    else
        GetModule()->EnableImplicitGui();
}

void CSchematicItem::ToggleImplicitProperties() const
{
    if (!UsesImplicitProperties())
        return;
    if (GetModule()->IsImplicitPropertiesEnabled())
        GetModule()->DisableImplicitProperties();
    else
        GetModule()->EnableImplicitProperties();
}

void RefreshModuleConnectors(CInstCustom* pModule)
{
    if (!pModule)
        return;
    pModule->OnGuiChanged();
    pModule->UpdateInputTypes();
    pModule->UpdateOutputTypes();
}

void CSchematicItem::RefreshParentConnectors() const
{
    RefreshModuleConnectors(m_pInst ? m_pInst->GetParent() : nullptr);
}

bool CSchematicItem::Open() const
{
    CInstCustom* pModule = GetModule();
    if (!pModule || !pModule->GetSynth())
        return false;
    pModule->GetSynth()->ShowModule(pModule);
    return true;
}

// The export dialogs belong to the editor support that is not here yet: nothing to hand to.
void CSchematicItem::ExportExecutable() const
{
    if (CInstCustom* pModule = GetModule())
        ExportExeCommand(pModule);
}

void CSchematicItem::ExportVst() const
{
    if (CInstCustom* pModule = GetModule())
        ExportVstCommand(pModule);
}

// ---- names ------------------------------------------------------------------------------------------

CString CSchematicItem::GetName() const { return m_pInst ? m_pInst->GetLabel() : CString(); }

void CSchematicItem::SetName(const CString& name) const
{
    if (m_pInst)
        m_pInst->SetLabel(name);
}

CString CSchematicItem::GetDescription() const { return m_pInst ? m_pInst->GetDescription() : CString(); }

CString CSchematicItem::GetToolTipText() const
{
    if (!m_pInst)
        return CString();
    CString name = m_pInst->GetName();
    CString description = m_pInst->GetDescription();
    CInstCustom* pModule = GetModule();
    if (pModule) {
        if (pModule->FindHelpComponent()) {
            name = pModule->GetHelpText();
            description.Empty();
        } else if (!pModule->GetLabel().IsEmpty()) {
            name = pModule->GetLabel();
            if (pModule->GetModuleContents().GetInstCount() > 0)
                description = kModuleChildrenNote;
        }
    }
    if (m_pInst->IsSuperseded())
        description = kSupersededNote;
    if (pModule && pModule->HasError())
        description += kModuleErrorNote;
    return description.IsEmpty() ? name : name + "\n" + description;
}

CString CSchematicItem::GetEditCaption() const
{
    if (!m_pInst)
        return CString();
    CString text;
    if (auto* pIn = dynamic_cast<CInstAllIn*>(m_pInst))
        text = pIn->GetPinLabel();
    else if (auto* pOut = dynamic_cast<CInstAllOut*>(m_pInst))
        text = pOut->GetPinLabel();
    const WORD typeId = GetTypeId();
    if (typeId != kAllInTypeId && typeId != kAllOutTypeId)
        return m_pInst->GetLabel();
    if (text == "<0>")
        return m_pInst->GetLabel() + "\\n";
    if (!text.IsEmpty())
        return m_pInst->GetLabel() + "\\n" + text;
    return m_pInst->GetLabel();
}

CString CSchematicItem::GetPathName() const
{
    if (!m_pInst)
        return CString();
    CString path = m_pInst->GetLabel();
    for (CInstCustom* pAncestor = m_pInst->GetParent(); pAncestor; pAncestor = pAncestor->GetParent()) {
        const CString& label = pAncestor->GetLabel();
        path = (label.IsEmpty() ? CString("[noname]") : label) + "\\" + path;
    }
    return path;
}

// ---- item paths -------------------------------------------------------------------------------------

CSchematicItem CSchematicItem::Retarget(const CSchematicItem& fromRoot, const CSchematicItem& toRoot) const
{
    if (!m_pInst)
        return CSchematicItem();
    if (m_pInst == fromRoot.m_pInst)
        return CSchematicItem(toRoot.m_pInst);
    CItemPath path;
    if (!MakeItemPathAllChildren(m_pInst, fromRoot.m_pInst, path))
        return CSchematicItem();
    CInst* pFound = nullptr;
    if (!toRoot.m_pInst || !ResolveItemPath(pFound, toRoot.m_pInst, path, true))
        return CSchematicItem();
    return CSchematicItem(pFound);
}

bool CSchematicItem::PinEnclosingPropertyPanel() const
{
    CInstCustom* pAncestor = m_pInst ? m_pInst->GetParent() : nullptr;
    if (!pAncestor)
        return false;
    while (pAncestor->GetParent())
        pAncestor = pAncestor->GetParent();
    CPropertyLink* pLink = FindPanelPropertyLink(*pAncestor);
    if (!pLink)
        return false;
    pLink->SetKeep(true);
    return true;
}

// ---- requests ---------------------------------------------------------------------------------------

bool CSchematicItem::SetPosition(const PointF& delta) const { return m_pInst && m_pInst->MoveBy(delta); }

bool CSchematicItem::SetSize(const SizeF& size, float z) const
{
    (void)z;
    return m_pInst && m_pInst->Resize(size);
}

void CSchematicItem::ToggleProperty() const
{
    if (m_pInst)
        m_pInst->OnPropertyEdit();
}

void CSchematicItem::BeginValueEdit() const
{
    if (!m_pInst)
        return;
    RectF rect = GetRect(GetParent().GetZoom());
    m_pInst->GetEditRect(&rect);
}

void CSchematicItem::RefreshInst() const
{
    if (!m_pInst)
        return;
    CSynth* pSynth = m_pInst->GetSynth();
    if (!pSynth) {
        m_pInst->Start();
        return;
    }
    const CScopedRestore<int> depth(pSynth->m_bulkDepth, pSynth->m_bulkDepth + 1);
    const CScopedRestore<BYTE> suspended(pSynth->m_bulkChangeActive, BYTE(1));
    m_pInst->Start();
}

void CSchematicItem::DestroyInst()
{
    CInst* pInst = m_pInst;
    m_pInst = nullptr;
    m_flash = 0;
    if (!pInst)
        return;
    CSynth* pSynth = pInst->GetSynth();
    BYTE unused = 0;
    const CScopedRestore<BYTE> closing(pSynth ? pSynth->m_closing : unused, BYTE(1));
    const auto release = GetModuleContentsServices().pfnReleaseScriptComponent;
    if (pInst->GetTypeId() == kScriptComponentTypeId && release)
        release(pInst);
    else
        delete pInst;
}

void CSchematicItem::RemoveFromParent() const
{
    CInstCustom* pParent = m_pInst ? m_pInst->GetParent() : nullptr;
    if (!pParent)
        return;
    pParent->GetModuleContents().RemoveInst(m_pInst);
    pParent->OnGuiChanged();
    pParent->Resize(SizeF(static_cast<float>(pParent->GetPanelWidth() + 2),
                          static_cast<float>(pParent->GetPanelHeight())));
}

void CSchematicItem::ReinsertIntoParent() const
{
    CInstCustom* pParent = m_pInst ? m_pInst->GetParent() : nullptr;
    if (!pParent)
        return;
    pParent->GetModuleContents().InsertInst(m_pInst);
    pParent->OnGuiChanged();
}

void CSchematicItem::TriggerFirstInput() const
{
    if (m_pInst && HasFlags(m_pInst, kInternalSenderFlags) && IsInputLinked(0))
        m_pInst->L2R_TriggerId(m_pInst->NewTriggerId(), 0);
}

void CSchematicItem::RefireWirelessInput() const
{
    if (!m_pInst || !HasFlags(m_pInst, kReceiverFlags))
        return;
    CConnectorOut* pOut = m_pInst->GetOutput(0);
    if (pOut && pOut->GetLinkCount() > 0)
        pOut->Trigger(m_pInst->NewTriggerId());
}

// ---- mouse ------------------------------------------------------------------------------------------

bool CSchematicItem::SendMouseEvent(int kind, const PointF& p, float z, int wheelDelta,
                                    const std::vector<CString>* pFiles) const
{
    if (!m_pInst || z == 0.0f)
        return false;
    CGuiMouseEvent event(kind, PointF(p.X / z, p.Y / z), z);
    if (kind == kMouseWheel || kind == kMouseWheelCaptured)
        event.m_value = static_cast<float>(wheelDelta) / kWheelDeltaPerNotch;
    if (pFiles && kind >= kMouseDragOver && kind <= kMouseDrop)
        event.m_files = *pFiles;
    m_pInst->OnMouseEvent(&event);
    // The file takers answer a drag with the accepted flag alone.
    const bool dragKind = kind >= kMouseDragOver && kind <= kMouseDrop;
    return event.m_handled || (dragKind && event.m_accepted);
}
