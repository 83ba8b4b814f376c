#include "core/Inst.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "components/gui/DrawingFunctions.h"
#include "components/stream/MultiLineStateData.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/DrawSwitches.h"
#include "core/FloatToInt.h"
#include "core/InstCustomFwd.h"
#include "core/InstSymbol.h"
#include "core/StreamTyping.h"
#include "core/StripedPen.h"
#include "core/SymbolTable.h"
#include "editor/support/FacePrimitives.h"
#include "editor/support/Styles.h"
#include "editor/support/styles/ComponentCaption.h"
#include "engine/EngineSeams.h"
#include "engine/MidiMessage.h"
#include "engine/Synth.h"
#include "engine/TimedEvents.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/MessageSink.h"
#include "platform/win32/Resources.h"
#include "plugin/AppSettings.h"
#include "plugin/RunMode.h"

namespace {

// Trigger ids of components without an engine.
DWORD s_freeTriggerId = 0;

PropertyLabelHandler s_propertyLabelHandler = nullptr;
ScriptMidiReader s_scriptMidiReader = nullptr;
LoadCancelQuery s_loadCancelQuery = nullptr;
bool s_shadowSwitch = true;
bool s_labelSwitch = true;

// Smallest overlap that counts as overlapping when a component is drawn into a clip area.
constexpr float kMinDrawOverlap = 1.1920929e-7f;
// Saved positions beyond this fold back into the grid.
constexpr int kPositionFold = 1020;

WORD FoldPosition(WORD value)
{
    int v = value;
    while (v > kPositionFold)
        v -= kPositionFold;
    return static_cast<WORD>(v);
}

// One axis of MoveBy: the delta rounded half away from zero, the sum clamped to the 16-bit grid.
WORD MoveAxis(WORD from, float delta)
{
    const int32_t step = FloatToIntTrunc(std::round(static_cast<double>(delta)));
    const int64_t moved = static_cast<int64_t>(from) + step;
    return static_cast<WORD>(std::clamp<int64_t>(moved, 0, 65535));
}

bool IsInstLoadCancelled(const CSynth* pSynth)
{
    return pSynth && pSynth->m_pLoadProgress && s_loadCancelQuery && s_loadCancelQuery(pSynth->m_pLoadProgress);
}

} // namespace

void SetPropertyLabelHandler(PropertyLabelHandler handler)
{
    s_propertyLabelHandler = handler;
}

void SetScriptMidiReader(ScriptMidiReader reader)
{
    s_scriptMidiReader = reader;
}

void SetLoadCancelQuery(LoadCancelQuery query)
{
    s_loadCancelQuery = query;
}

LoadCancelQuery GetLoadCancelQuery()
{
    return s_loadCancelQuery;
}

void SetInstShadowSwitch(bool on)
{
    s_shadowSwitch = on;
}

bool GetInstShadowSwitch()
{
    return s_shadowSwitch;
}

void SetInstLabelSwitch(bool on)
{
    s_labelSwitch = on;
}

bool GetInstLabelSwitch()
{
    return s_labelSwitch;
}

// ---- construction and destruction -----------------------------------------------------------------

CInst::CInst(WORD typeId, CInstCustom* pParent, const float* pPosition, CSynth* pSynth)
    : m_pSynth(pSynth ? pSynth : (pParent ? pParent->GetSynth() : nullptr)),
      m_pParentInstCustom(pParent),
      m_typeId(typeId)
{
    m_pSymbol = GetInstSymbol(typeId);
    const float x = pPosition ? pPosition[0] : 0.0f;
    const float y = pPosition ? pPosition[1] : 0.0f;
    m_x = static_cast<WORD>(FloatToIntTrunc(x));
    m_y = static_cast<WORD>(FloatToIntTrunc(y));

    // Modules build their connectors from their contents.
    if (m_pSymbol && typeId != 1) {
        try {
            m_pSymbol->CreateOutputConnectors(this, m_outputs);
            m_pSymbol->CreateInputConnectors(this, m_inputs);
        } catch (...) {
            for (CConnectorIn* pIn : m_inputs)
                delete pIn;
            for (CConnectorOut* pOut : m_outputs)
                delete pOut;
            throw;
        }
    }
    for (CConnectorIn* pIn : m_inputs) {
        if (IsFixedStreamType(pIn->GetType())) {
            AddToSoundList();
            break;
        }
    }
}

CInst::~CInst()
{
    for (CConnectorIn* pIn : m_inputs)
        delete pIn;
    m_inputs.clear();
    for (CConnectorOut* pOut : m_outputs)
        delete pOut;
    m_outputs.clear();
    if (!IsEngineClosing()) {
        RemoveFromAttachList();
        if (m_pSynth)
            m_pSynth->RemoveRedrawItems({this});
    }
}

WORD CInst::GetTypeId() const
{
    return m_pSymbol ? static_cast<WORD>(m_pSymbol->GetTypeId()) : m_typeId;
}

CConnectorIn* CInst::GetInput(int n) const
{
    return n >= 0 && n < GetInputCount() ? m_inputs[n] : nullptr;
}

CConnectorOut* CInst::GetOutput(int n) const
{
    return n >= 0 && n < GetOutputCount() ? m_outputs[n] : nullptr;
}

bool CInst::HasInputType(int index, int connectorType) const
{
    const CConnectorIn* pIn = GetInput(index);
    return pIn && pIn->GetType() == connectorType;
}

bool CInst::HasOutputType(int index, int connectorType) const
{
    const CConnectorOut* pOut = GetOutput(index);
    return pOut && pOut->GetType() == connectorType;
}

// ---- non-virtual operations -----------------------------------------------------------------------

DWORD CInst::NewTriggerId()
{
    if (m_pSynth)
        return ++m_pSynth->m_triggerId;
    return s_freeTriggerId++;
}

void CInst::LockEngine()
{
    if (m_pSynth)
        m_pSynth->LockEngine();
}

void CInst::UnlockEngine()
{
    if (m_pSynth)
        m_pSynth->UnlockEngine();
}

bool CInst::IsEngineClosing() const
{
    return m_pSynth && m_pSynth->m_closing != 0;
}

bool CInst::IsInsideModule(const CInstCustom* pModule) const
{
    if (!pModule)
        return false;
    for (const CInstCustom* p = m_pParentInstCustom; p; p = p->GetParent()) {
        if (p == pModule)
            return true;
    }
    return false;
}

void CInst::MarkRemoved()
{
    m_removed = 1;
    if (IsEngineClosing())
        return;
    for (CConnectorIn* pIn : m_inputs)
        pIn->DetachLinks();
    for (CConnectorOut* pOut : m_outputs)
        pOut->DetachLinks();
    Detach(this);
    if (m_pSynth)
        m_pSynth->RemoveRedrawItems({this});
}

void CInst::Restore()
{
    m_removed = 0;
    for (CConnectorIn* pIn : m_inputs)
        pIn->ReattachLinks();
    for (CConnectorOut* pOut : m_outputs)
        pOut->ReattachLinks();
    Attach(this);
}

void CInst::DetachIfPresent(CInst* pArg)
{
    if (m_removed)
        return;
    Detach(pArg);
    if (m_pSynth)
        m_pSynth->RemoveRedrawItems({this});
}

void CInst::AttachIfPresent(CInst* pArg)
{
    if (!m_removed)
        Attach(pArg);
}

void CInst::AddToSoundList()
{
    if (m_pSynth && m_pSynth->m_loading)
        m_pSynth->AddToSoundList(this);
}

void CInst::AddToAttachList()
{
    if (GetRunMode() != 0 || !m_pSynth || !m_pParentInstCustom)
        return;
    std::vector<CInst*>& list = m_pParentInstCustom->GetAttachList();
    if (std::find(list.begin(), list.end(), this) == list.end())
        list.push_back(this);
}

void CInst::RemoveFromAttachList()
{
    if (GetRunMode() != 0 || !m_pSynth || !m_pParentInstCustom)
        return;
    std::vector<CInst*>& list = m_pParentInstCustom->GetAttachList();
    auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end())
        list.erase(it);
}

void CInst::RecordDataChange(CStateData* pData)
{
    IWindowSeam* pSeam = GetWindowSeam();
    if (!m_pSynth || !m_pSynth->m_pWnd || !pSeam) {
        delete pData;
        return;
    }
    pSeam->RecordDataChange(m_pSynth->m_pWnd, this, pData);
}

void CInst::DrawFitted(Gdiplus::Graphics* pGraphics, const Gdiplus::RectF& rect, int flags)
{
    const Gdiplus::RectF body = GetBodyRect(1.0f);
    const float shadowRoom = s_shadowSwitch ? 0.5f : 0.0f;
    // A body without height (or a rectangle without size) gives no usable scale; Draw refuses it.
    if (!(body.Height > 0.0f))
        return;
    const float scale = std::min(rect.Height / body.Height, rect.Width / (body.Width + shadowRoom));
    if (!std::isfinite(scale) || !(scale > 0.0f))
        return;
    const Gdiplus::PointF position(rect.X / scale - body.X, rect.Y / scale - body.Y);
    Draw(pGraphics, position, scale, nullptr, flags);
}

// ---- identity and persistence ---------------------------------------------------------------------

// A class without texts of its own answers those its descriptor names, if any.
CString CInst::GetName()
{
    return m_pSymbol && m_pSymbol->GetNameResource() ? LoadResString(m_pSymbol->GetNameResource()) : CString();
}

CString CInst::GetDescription()
{
    return m_pSymbol && m_pSymbol->GetDescriptionResource() ? LoadResString(m_pSymbol->GetDescriptionResource())
                                                            : CString();
}

void CInst::Load(CArchive& ar, short version)
{
    if (IsInstLoadCancelled(m_pSynth))
        return;
    if (version < 121) {
        BYTE x = 0, y = 0;
        ar >> x >> y;
        m_x = x;
        m_y = y;
    } else {
        WORD x = 0, y = 0;
        ar >> x >> y;
        m_x = x;
        m_y = y;
    }
    m_x = FoldPosition(m_x);
    m_y = FoldPosition(m_y);
    ar >> m_label;
    LoadData(ar, version);
}

void CInst::Save(CArchive& ar)
{
    if (IsInstLoadCancelled(m_pSynth))
        return;
    // Always written, also without a descriptor, so that the record reads back by id.
    ar << GetTypeId();
    if (GetAppSettings().m_bSavePositionsAsBytes) {
        ar << static_cast<BYTE>(m_x) << static_cast<BYTE>(m_y);
    } else {
        ar << m_x << m_y;
    }
    ar << m_label;
    SaveData(ar);
}

void CInst::LoadData(CArchive& ar, short version) { (void)ar, (void)version; }
void CInst::SaveData(CArchive& ar) { (void)ar; }

// ---- life cycle ------------------------------------------------------------------------------------

void CInst::Detach(CInst* pArg) { (void)pArg; }
void CInst::Attach(CInst* pArg) { (void)pArg; }

void CInst::Init()
{
    for (int n = 0; n < GetInputCount(); ++n) {
        if (IsFixedStreamType(m_inputs[n]->GetType()))
            L2R_ReLinkType(NewTriggerId(), n);
    }
}

void CInst::Start()
{
    Init();
}

// ---- geometry ----------------------------------------------------------------------------------------

bool CInst::MoveBy(const Gdiplus::PointF& delta)
{
    const WORD x = MoveAxis(m_x, delta.X);
    const WORD y = MoveAxis(m_y, delta.Y);
    const bool changed = x != m_x || y != m_y;
    m_x = x;
    m_y = y;
    return changed;
}

bool CInst::Resize(const Gdiplus::SizeF& size) { (void)size; return false; }
bool CInst::IsResizable() { return false; }
int CInst::GetX() { return m_x; }
int CInst::GetY() { return m_y; }

Gdiplus::RectF CInst::GetBodyRect(float scale)
{
    if (!m_pSymbol)
        return Gdiplus::RectF(-999, -999, -999, -999);
    const Gdiplus::RectF& face = m_pSymbol->GetFaceRect();
    return Gdiplus::RectF((face.X + m_x) * scale, (face.Y + m_y) * scale, face.Width * scale, face.Height * scale);
}

Gdiplus::RectF CInst::GetLabelRect(const Gdiplus::PointF& position)
{
    const float width = m_pSymbol ? m_pSymbol->GetFaceRect().Width : 6.0f;
    return Gdiplus::RectF(position.X, position.Y - 1.5f, width, 2.0f);
}

void CInst::SetLabel(const CString& label)
{
    m_label = label;
    if (IsProperty() && s_propertyLabelHandler)
        s_propertyLabelHandler(this);
}

// The outer module the engine made, which holds the loaded schematic, counts as the root here.
bool CInst::IsInRootModule()
{
    return m_pSynth && m_pParentInstCustom && m_pParentInstCustom == m_pSynth->m_pTopModule;
}

// ---- queries -----------------------------------------------------------------------------------------

bool CInst::IsRemoved(bool recursive)
{
    if (GetRunMode() != 0)
        return false;
    if (m_removed)
        return true;
    if (recursive && m_pParentInstCustom && m_pSynth)
        return m_pParentInstCustom->IsRemoved(true);
    return false;
}

bool CInst::IsSuperseded()
{
    return m_pSymbol && (m_pSymbol->GetFlags() & kSymbolFlagSuperseded) != 0;
}

bool CInst::IsModule() { return false; }
bool CInst::IsModule2() { return false; }
bool CInst::IsProperty() { return false; }
bool CInst::UsesComPort() { return false; }
bool CInst::IsHardwareIO() { return false; }
bool CInst::IsEditComponent() { return false; }
bool CInst::ReservedFlag() { return false; }
bool CInst::IsPropertyComponent() { return false; }
bool CInst::HasError() { return false; }
int CInst::GetDeviceQuery() { return 0; }
int CInst::GetWirelessFlags() { return 0; }
void CInst::SetOutIndex(int index) { (void)index; }
void CInst::SetInIndex(int index) { (void)index; }
void CInst::OnInputLinkChanged(int inputIndex) { (void)inputIndex; }

bool CInst::GrowConnectorForLink(bool bOutput, int index)
{
    (void)bOutput, (void)index;
    return false;
}

void CInst::NoteLoadedLink(bool bKept) { (void)bKept; }

void CInst::OnOutputLinkChanged(int outputIndex)
{
    if (!m_pSymbol || outputIndex < 0 || outputIndex >= m_pSymbol->GetOutputCount())
        return;
    CConnectorOut* pChanged = GetOutput(outputIndex);
    if (!pChanged || pChanged->GetLinkCount() > 0)
        return;
    const int declared = m_pSymbol->GetOutput(outputIndex)->GetConnectorType();
    if (!IsGenericStreamType(declared) || pChanged->GetType() == declared)
        return;

    // The last link left a generic output: the component returns to its declared generic types.
    const DWORD id = NewTriggerId();
    pChanged->SetType(declared);
    const int inputs = std::min(GetInputCount(), m_pSymbol->GetInputCount());
    for (int n = 0; n < inputs; ++n) {
        const int inDeclared = m_pSymbol->GetInput(n)->GetConnectorType();
        if (IsGenericStreamType(inDeclared) && m_inputs[n]->GetType() != inDeclared) {
            m_inputs[n]->SetType(inDeclared);
            m_inputs[n]->R2L_SetInOutType(id, inDeclared);
        }
    }
    const int outputs = std::min(GetOutputCount(), m_pSymbol->GetOutputCount());
    for (int n = 0; n < outputs; ++n) {
        const int outDeclared = m_pSymbol->GetOutput(n)->GetConnectorType();
        if (IsGenericStreamType(outDeclared) && m_outputs[n]->GetType() != outDeclared)
            m_outputs[n]->SetType(outDeclared);
    }
    for (CConnectorOut* pOut : m_outputs) {
        if (IsGenericStreamType(pOut->GetType()))
            pOut->L2R_ReLinkType(id);
    }
}

bool CInst::SupportsType(int connectorType)
{
    if (m_pSymbol && m_pSymbol->HasConnectorOfType(connectorType))
        return true;
    for (int n = 0; n < GetInputCount(); ++n) {
        const std::vector<int> types = GetInputTypes(n);
        if (std::find(types.begin(), types.end(), connectorType) != types.end())
            return true;
    }
    for (int n = 0; n < GetOutputCount(); ++n) {
        const std::vector<int> types = GetOutputTypes(n);
        if (std::find(types.begin(), types.end(), connectorType) != types.end())
            return true;
    }
    return false;
}

void CInst::SetInputType(int index, int connectorType)
{
    if (CConnectorIn* pIn = GetInput(index))
        pIn->SetType(connectorType);
}

void CInst::SetOutputType(int index, int connectorType)
{
    if (CConnectorOut* pOut = GetOutput(index))
        pOut->SetType(connectorType);
}

bool CInst::IsInputTemplate(int index) { return HasInputType(index, kConnectorTemplate); }
bool CInst::IsOutputTemplate(int index) { return HasOutputType(index, kConnectorTemplate); }
bool CInst::IsInputStream(int index) { return HasInputType(index, kConnectorStream); }
bool CInst::IsOutputStream(int index) { return HasOutputType(index, kConnectorStream); }
bool CInst::IsInputStreamBoolean(int index) { return HasInputType(index, kConnectorStreamBoolean); }
bool CInst::IsOutputStreamBoolean(int index) { return HasOutputType(index, kConnectorStreamBoolean); }
bool CInst::IsInputStreamDouble(int index) { return HasInputType(index, kConnectorStreamDouble); }
bool CInst::IsOutputStreamDouble(int index) { return HasOutputType(index, kConnectorStreamDouble); }

bool CInst::IsInputLinked(int index)
{
    const CConnectorIn* pIn = GetInput(index);
    return pIn && pIn->GetLinkCount() > 0;
}

bool CInst::CanRenameInput(int inputIndex) { (void)inputIndex; return false; }
bool CInst::CanRenameOutput(int outputIndex) { (void)outputIndex; return false; }
bool CInst::RenamesConnectors() { return false; }
int CInst::GetInputListEditMode() { return -1; }
int CInst::GetOutputListEditMode() { return -1; }
bool CInst::CanOutputTakeType(int outputIndex) { (void)outputIndex; return false; }
bool CInst::CanInputTakeType(int inputIndex) { (void)inputIndex; return false; }
std::vector<int> CInst::GetInputTypes(int index) { (void)index; return {}; }
std::vector<int> CInst::GetOutputTypes(int index) { (void)index; return {}; }
void CInst::RemoveInput(int index) { (void)index; }
void CInst::InsertInput(int index) { (void)index; }
void CInst::MoveInput(int index, int newIndex) { (void)index, (void)newIndex; }
void CInst::RemoveOutput(int index) { (void)index; }
void CInst::InsertOutput(int index) { (void)index; }
void CInst::MoveOutput(int index, int newIndex) { (void)index, (void)newIndex; }
void CInst::OnInputRemoved(int n) { (void)n; }
void CInst::OnInputInserted(int n) { (void)n; }
void CInst::OnInputMoved(int n, bool up) { (void)n, (void)up; }
void CInst::OnOutputRemoved(int n) { (void)n; }
void CInst::OnOutputInserted(int n) { (void)n; }
void CInst::OnOutputMoved(int n, bool up) { (void)n, (void)up; }

// ---- drawing -----------------------------------------------------------------------------------------
// The schematic drawing itself belongs to the drawing layer; these keep the order and the tests that
// decide whether anything is drawn.

void CInst::AddOutlineToPath(Gdiplus::GraphicsPath* pPath, const Gdiplus::PointF& position, float scale)
{
    if (!pPath || !m_pSymbol)
        return;
    if (CGOPrimitiveBackground* pBody = m_pSymbol->FindBackgroundPrimitive()) {
        pBody->AddOutline(pPath, scale, position);
        return;
    }
    const Gdiplus::RectF& face = m_pSymbol->GetFaceRect();
    AddRoundRectToPath(pPath,
                       Gdiplus::RectF((face.X + position.X) * scale, (face.Y + position.Y) * scale, face.Width * scale,
                                      face.Height * scale),
                       scale, scale, scale, scale);
}

void CInst::DrawInArea(Gdiplus::Graphics* pGraphics, float scale, const Gdiplus::RectF* pClip, int flags)
{
    if (pClip && !BodyOverlaps(scale, *pClip))
        return;
    Draw(pGraphics, Gdiplus::PointF(m_x, m_y), scale, pClip, flags);
}

void CInst::DrawConnectorsInArea(Gdiplus::Graphics* pGraphics, float scale, const Gdiplus::RectF* pClip, int flags)
{
    if (pClip && !BodyOverlaps(scale, *pClip))
        return;
    DrawConnectors(pGraphics, Gdiplus::PointF(m_x, m_y), scale, false, pClip, flags);
}

bool CInst::BodyOverlaps(float scale, const Gdiplus::RectF& clip)
{
    const Gdiplus::RectF body = GetBodyRect(scale);
    const float overlapX = std::min(body.X + body.Width, clip.X + clip.Width) - std::max(body.X, clip.X);
    const float overlapY = std::min(body.Y + body.Height, clip.Y + clip.Height) - std::max(body.Y, clip.Y);
    return overlapX > kMinDrawOverlap && overlapY > kMinDrawOverlap;
}

void CInst::Draw(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                 const Gdiplus::RectF* pClip, int flags)
{
    if (!m_pSymbol || !std::isfinite(scale) || !(scale > 0.0f))
        return;
    if (s_shadowSwitch) {
        m_pSymbol->DrawPrimitives(pGraphics, scale, position, true);
        DrawConnectors(pGraphics, position, scale, true, pClip, flags);
    }
    m_pSymbol->DrawPrimitives(pGraphics, scale, position, false);
    DrawCustom(pGraphics, position, scale, pClip, flags);
    if (IsSuperseded())
        DrawSupersededOutline(pGraphics, position, scale);
    else if (HasError())
        DrawErrorOutline(pGraphics, position, scale);
    DrawConnectors(pGraphics, position, scale, false, pClip, flags);
    DrawLabel(pGraphics, position, scale, pClip, flags);
}

void CInst::DrawCustom(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                       const Gdiplus::RectF* pClip, int flags)
{
    (void)pGraphics, (void)position, (void)scale, (void)pClip, (void)flags;
}

void CInst::DrawConnectors(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale, bool shadow,
                           const Gdiplus::RectF* pClip, int flags)
{
    (void)pClip, (void)flags;
    if (!g_drawConnectors)
        return;
    for (CConnectorOut* pOut : m_outputs)
        pOut->Draw(pGraphics, scale, position, shadow);
    for (CConnectorIn* pIn : m_inputs)
        pIn->Draw(pGraphics, scale, position, shadow);
}

void CInst::DrawLabel(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                      const Gdiplus::RectF* pClip, int flags)
{
    (void)pClip, (void)flags;
    if (!pGraphics || !s_labelSwitch)
        return;
    const Gdiplus::RectF strip = GetLabelRect(position);
    DrawComponentCaption(pGraphics, m_label, Gdiplus::PointF(strip.X, strip.Y), strip.Width, scale);
}

void CInst::DrawStripedOutline(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                               int lineColour, int tileColour)
{
    if (!pGraphics)
        return;
    std::unique_ptr<Gdiplus::Pen> pPen =
        CreateStripedPen(Gdiplus::Color(GetSchematicStyle(lineColour).m_color),
                         Gdiplus::Color(GetSchematicStyle(tileColour).m_color),
                         GetSchematicStyle(SchematicStyle::FloatPrimitiveOutlineSize).m_float * scale, scale * 0.125f);
    pPen->SetAlignment(Gdiplus::PenAlignmentInset);
    Gdiplus::GraphicsPath path;
    AddOutlineToPath(&path, position, scale);
    pGraphics->DrawPath(pPen.get(), &path);
}

void CInst::DrawSupersededOutline(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale)
{
    DrawStripedOutline(pGraphics, position, scale, SchematicStyle::ColorPrimitiveSupercededOutline1,
                       SchematicStyle::ColorPrimitiveSupercededOutline2);
}

void CInst::DrawErrorOutline(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale)
{
    DrawStripedOutline(pGraphics, position, scale, SchematicStyle::ColorPrimitiveErrorOutline1,
                       SchematicStyle::ColorPrimitiveErrorOutline2);
}

void CInst::InvalidateArea(const Gdiplus::RectF& area)
{
    if (m_pSynth)
        m_pSynth->QueueRedraw(this, area, true);
}

// ---- editor and property hooks ---------------------------------------------------------------------

void CInst::OnMouseEvent(CGuiMouseEvent* pEvent) { (void)pEvent; }
CMouseCursorInfo* CInst::HitTest(const Gdiplus::PointF& point) { (void)point; return nullptr; }
void CInst::SpareOperationA() {}
void CInst::SpareOperationB() {}
void CInst::SpareOperationC() {}
bool CInst::IsPointInGui(const Gdiplus::PointF& point) { (void)point; return false; }
void CInst::SetData(CStateData* pData) { (void)pData; }

CStateData* CInst::GetData()
{
    AfxMessageBox("Error: GetData", MB_OK);
    return nullptr;
}

bool CInst::HasInputMonoProcess(CMonoSoundProcess* pProcess)
{
    return pProcess && pProcess == m_pMonoSoundProcess;
}

bool CInst::HasOutputMonoProcess(CMonoSoundProcess* pProcess)
{
    return pProcess && pProcess == m_pMonoSoundProcess;
}

CPropertyLink* CInst::GetPropertyLink() { return nullptr; }
void CInst::OnPropertyEdit() {}
void CInst::OnPropertyValueChanged(DWORD id, int outputIndex) { (void)id, (void)outputIndex; }
void CInst::CreatePropertyModule() {}
void CInst::FirePropertyTriggers() {}
void CInst::ReleasePropertyModule() {}
void CInst::GetEditRect(Gdiplus::RectF* pRect) { (void)pRect; }
void CInst::RebuildRules() {}
void CInst::NotifyContents() {}

// ---- MIDI ----------------------------------------------------------------------------------------------

bool CInst::UsesTimedMidi(const CMidiMessage& message, int index)
{
    (void)message, (void)index;
    return false;
}

void CInst::OnMidiIn(const CMidiMessage& message, int index)
{
    if (m_pSynth && UsesTimedMidi(message, index)) {
        // Delivered through the timed queue, so that it lands on the right sample.
        auto* pEvent = new CTimedEventMIDI(this);
        pEvent->m_message = message;
        pEvent->m_targetIndex = kTimedMidiIndex;
        pEvent->m_time = m_pSynth->GetEventTime();
        m_pSynth->ScheduleEvent(pEvent);
        return;
    }
    L2R_MidiEvent(NewTriggerId(), message, index);
}

// ---- stream compilation ------------------------------------------------------------------------------

void CInst::R2L_AllocateOffsets(DWORD id, int& offset, int index) { (void)id, (void)offset, (void)index; }
void CInst::R2L_BusAllocateOffsets(const CString& channel, DWORD id, int& offset, int index)
{
    (void)channel, (void)id, (void)offset, (void)index;
}
void CInst::R2L_Compile(DWORD id, int section, CCodeSink& sink, int index)
{
    (void)id, (void)section, (void)sink, (void)index;
}
void CInst::R2L_BusCompile(const CString& channel, DWORD id, int section, CCodeSink& sink, int index)
{
    (void)channel, (void)id, (void)section, (void)sink, (void)index;
}
void CInst::R2L_InitSound(DWORD id, CPolyCodeSet* pCodeSet, int index) { (void)id, (void)pCodeSet, (void)index; }
void CInst::R2L_InitData(DWORD id, CMonoSoundProcess* pProcess, int index) { (void)id, (void)pProcess, (void)index; }
void CInst::R2L_BusInitData(const CString& channel, DWORD id, CMonoSoundProcess* pProcess, int index)
{
    (void)channel, (void)id, (void)pProcess, (void)index;
}
void CInst::R2L_BusInitSound(const CString& channel, DWORD id, CPolyCodeSet* pCodeSet, int index)
{
    (void)channel, (void)id, (void)pCodeSet, (void)index;
}
int CInst::R2L_GetOffset(DWORD id, int index) { (void)id, (void)index; return 0; }
int CInst::R2L_BusGetOffset(const CString& channel, DWORD id, int index)
{
    (void)channel, (void)id, (void)index;
    return 0;
}
void CInst::R2L_CaptureMouse(DWORD id, CLink* pLink, int index) { (void)id, (void)pLink, (void)index; }
void CInst::R2L_ReleaseMouse(DWORD id, CLink* pLink, int index) { (void)id, (void)pLink, (void)index; }

// ---- value requests ------------------------------------------------------------------------------------

bool CInst::R2L_GetBoolean(DWORD id, int index) { (void)id, (void)index; return false; }
int CInst::R2L_GetInt(DWORD id, int index) { (void)id, (void)index; return 0; }
float CInst::R2L_GetFloat(DWORD id, int index) { (void)id, (void)index; return 0.0f; }
CString CInst::R2L_GetString(DWORD id, int index) { (void)id, (void)index; return CString(); }
Gdiplus::RectF* CInst::R2L_GetArea(DWORD id, int index) { (void)id, (void)index; return nullptr; }
Gdiplus::StringFormat* CInst::R2L_GetStringFormat(DWORD id, int index) { (void)id, (void)index; return nullptr; }
Gdiplus::PointF CInst::R2L_GetPoint(DWORD id, int index) { (void)id, (void)index; return Gdiplus::PointF(0, 0); }
std::vector<Gdiplus::PointF>* CInst::R2L_GetPointArray(DWORD id, int index) { (void)id, (void)index; return nullptr; }
Gdiplus::ARGB* CInst::R2L_GetColor(DWORD id, int index) { (void)id, (void)index; return nullptr; }
CPaintTool* CInst::R2L_GetPaintTool(DWORD id, int index) { (void)id, (void)index; return nullptr; }
CFontSpec* CInst::R2L_GetFont(DWORD id, CConnectorOut* pAsking, int index)
{
    (void)id, (void)pAsking, (void)index;
    return nullptr;
}
Gdiplus::Bitmap* CInst::R2L_GetBitmap(DWORD id, int index) { (void)id, (void)index; return nullptr; }
void* CInst::R2L_GetSpare(DWORD id, int index) { (void)id, (void)index; return nullptr; }
CMemBlock* CInst::R2L_GetMem(DWORD id, int index) { (void)id, (void)index; return nullptr; }
std::vector<int>* CInst::R2L_GetIntArray(DWORD id, int index) { (void)id, (void)index; return nullptr; }
std::vector<float>* CInst::R2L_GetFloatArray(DWORD id, int index) { (void)id, (void)index; return nullptr; }
std::vector<CString>* CInst::R2L_GetStringArray(DWORD id, int index) { (void)id, (void)index; return nullptr; }
std::vector<Gdiplus::Bitmap*>* CInst::R2L_GetBitmapArray(DWORD id, int index) { (void)id, (void)index; return nullptr; }
std::vector<CMemBlock*>* CInst::R2L_GetMemArray(DWORD id, int index) { (void)id, (void)index; return nullptr; }

float CInst::R2L_BusGetFloat(const CString& channel, DWORD id, int index)
{
    (void)channel, (void)id, (void)index;
    return 0.0f;
}
int CInst::R2L_BusGetInt(const CString& channel, DWORD id, int index)
{
    (void)channel, (void)id, (void)index;
    return 0;
}
CString CInst::R2L_BusGetString(const CString& channel, DWORD id, int index)
{
    (void)channel, (void)id, (void)index;
    return CString();
}
Gdiplus::PointF CInst::R2L_BusGetPoint(const CString& channel, DWORD id, int index)
{
    (void)channel, (void)id, (void)index;
    return Gdiplus::PointF(0, 0);
}
Gdiplus::RectF* CInst::R2L_BusGetArea(const CString& channel, DWORD id, int index)
{
    (void)channel, (void)id, (void)index;
    return nullptr;
}
Gdiplus::ARGB* CInst::R2L_BusGetColor(const CString& channel, DWORD id, int index)
{
    (void)channel, (void)id, (void)index;
    return nullptr;
}
CPaintTool* CInst::R2L_BusGetPaintTool(const CString& channel, DWORD id, int index)
{
    (void)channel, (void)id, (void)index;
    return nullptr;
}
std::vector<int>* CInst::R2L_BusGetIntArray(const CString& channel, DWORD id, int index)
{
    (void)channel, (void)id, (void)index;
    return nullptr;
}
std::vector<float>* CInst::R2L_BusGetFloatArray(const CString& channel, DWORD id, int index)
{
    (void)channel, (void)id, (void)index;
    return nullptr;
}
std::vector<CString>* CInst::R2L_BusGetStringArray(const CString& channel, DWORD id, int index)
{
    (void)channel, (void)id, (void)index;
    return nullptr;
}
std::vector<Gdiplus::PointF>* CInst::R2L_BusGetPointArray(const CString& channel, DWORD id, int index)
{
    (void)channel, (void)id, (void)index;
    return nullptr;
}
CMouseCursorInfo* CInst::L2R_GetMousePositionInfo(DWORD id, const Gdiplus::PointF& point, int index)
{
    (void)id, (void)point, (void)index;
    return nullptr;
}
CInstCustom* CInst::R2L_GetInstCustom(DWORD id, int index) { (void)id, (void)index; return nullptr; }
void CInst::R2L_Redraw(DWORD id, int index) { (void)id, (void)index; }
void CInst::R2L_RedrawArea(DWORD id, const Gdiplus::RectF& area, int index) { (void)id, (void)area, (void)index; }
void* CInst::R2L_Spare() { return nullptr; }
void CInst::R2L_PresetFloatAutomation(int flatIndex, float value, int index) { (void)flatIndex, (void)value, (void)index; }
void CInst::R2L_PresetFloatAutomationRecording(int flatIndex, bool recording, int index)
{
    (void)flatIndex, (void)recording, (void)index;
}

// ---- notices -------------------------------------------------------------------------------------------

void CInst::L2R_TriggerId(DWORD id, int index) { (void)id, (void)index; }
void CInst::L2R_BusTriggerId(DWORD id, const CString& channel, int index) { (void)id, (void)channel, (void)index; }
void CInst::L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index) { (void)id, (void)message, (void)index; }
void CInst::L2R_MidiAllNotesOff(DWORD id, int index) { (void)id, (void)index; }
void CInst::L2R_GetGuiItems(DWORD id, std::vector<CGuiItemRef>& items, int index) { (void)id, (void)items, (void)index; }
void CInst::L2R_GetPresetInsts(std::vector<CInst*>& insts, int index) { (void)insts, (void)index; }
void CInst::L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index) { (void)id, (void)pEvent, (void)index; }
void CInst::L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float scale,
                     const Gdiplus::RectF* pClip, int flags, int index)
{
    (void)id, (void)pGraphics, (void)origin, (void)scale, (void)pClip, (void)flags, (void)index;
}
int CInst::L2R_GetInputType(DWORD id, int index) { (void)id, (void)index; return 0; }
void CInst::L2R_SetVstParameter(int parameter, float value, int index) { (void)parameter, (void)value, (void)index; }
void CInst::L2R_SetNProgs(int count, bool clear, int index) { (void)count, (void)clear, (void)index; }
void CInst::L2R_SetCurrentProg(int program, bool fire, int index) { (void)program, (void)fire, (void)index; }
void CInst::L2R_ClearCurrentProg(bool notify, int index) { (void)notify, (void)index; }
void CInst::L2R_SaveCurrentProg(int index) { (void)index; }
void CInst::L2R_SetLock(bool locked, int index) { (void)locked, (void)index; }
CRule* CInst::L2R_GetRule(DWORD id, int index) { (void)id, (void)index; return nullptr; }
void CInst::L2R_ReLink(DWORD id, int index) { (void)id, (void)index; }
void CInst::L2R_OffsetChange(DWORD id, CInst* pOrigin, int index) { (void)id, (void)pOrigin, (void)index; }

void CInst::L2R_ReLinkType(DWORD id, int index)
{
    if (static_cast<int>(id) == m_lastWaveId)
        return;
    m_lastWaveId = static_cast<int>(id);
    if (CConnectorIn* pIn = GetInput(index)) {
        const int type = pIn->GetType();
        if (IsFixedStreamType(type)) {
            // A definite input answers with a set-type wave to the left.
            pIn->R2L_SetInOutType(NewTriggerId(), type);
            return;
        }
        if (type != kConnectorTemplate && !IsGenericStreamType(type))
            return;
    }
    for (CConnectorOut* pOut : m_outputs)
        pOut->L2R_ReLinkType(id);
}

void CInst::L2R_BusReLink(const CString& channel, DWORD id, int index) { (void)channel, (void)id, (void)index; }
void CInst::L2R_BusOffsetChange(DWORD id, CInst* pOrigin, const CString& channel, int index)
{
    (void)id, (void)pOrigin, (void)channel, (void)index;
}

void CInst::R2L_SetInOutType(DWORD id, int connectorType, int index)
{
    (void)index;
    if (static_cast<int>(id) == m_lastWaveId)
        return;
    m_lastWaveId = static_cast<int>(id);
    if (!IsConnectorTypeInGroup(connectorType, kGroupStream) || !m_pSymbol)
        return;
    const int inputs = std::min(GetInputCount(), m_pSymbol->GetInputCount());
    for (int n = 0; n < inputs; ++n) {
        const int declared = m_pSymbol->GetInput(n)->GetConnectorType();
        if (!IsGenericStreamType(declared))
            continue;
        const int adapted = AdaptedStreamType(declared, connectorType);
        m_inputs[n]->SetType(adapted);
        m_inputs[n]->R2L_SetInOutType(id, adapted);
    }
    const int outputs = std::min(GetOutputCount(), m_pSymbol->GetOutputCount());
    for (int n = 0; n < outputs; ++n) {
        const int declared = m_pSymbol->GetOutput(n)->GetConnectorType();
        if (IsGenericStreamType(declared))
            m_outputs[n]->SetType(AdaptedStreamType(declared, connectorType));
    }
}

void CInst::L2R_GetWirelessOuts(DWORD id, std::vector<CInstWirelessOut*>& outs, int index)
{
    (void)id, (void)outs, (void)index;
}
CSchematicControlArea* CInst::R2L_GetWndArea(DWORD id, const Gdiplus::RectF& area, float scale, int index)
{
    (void)id, (void)area, (void)scale, (void)index;
    return nullptr;
}
Gdiplus::RectF* CInst::R2L_GetViewArea(DWORD id, int index) { (void)id, (void)index; return nullptr; }
void CInst::L2R_ViewAreaChanged(DWORD id, int index) { (void)id, (void)index; }
void CInst::L2R_Spare(DWORD id, int index) { (void)id, (void)index; }
void CInst::R2L_BusSetInOutType(const CString& channel, DWORD id, int connectorType, int index)
{
    (void)channel, (void)id, (void)connectorType, (void)index;
}
Gdiplus::ColorMatrix* CInst::R2L_GetColorMatrix(DWORD id, int index) { (void)id, (void)index; return nullptr; }
Gdiplus::ColorMatrix* CInst::R2L_BusGetColorMatrix(const CString& channel, DWORD id, int index)
{
    (void)channel, (void)id, (void)index;
    return nullptr;
}
void CInst::L2R_VoiceNew(DWORD id, int voiceId, int note, int velocity, float layer, CVoiceContext* pContext,
                         int index)
{
    (void)id, (void)voiceId, (void)note, (void)velocity, (void)layer, (void)pContext, (void)index;
}
void CInst::L2R_VoiceAttack(DWORD id, int voiceId, int note, int velocity, float layer, int index)
{
    (void)id, (void)voiceId, (void)note, (void)velocity, (void)layer, (void)index;
}
void CInst::L2R_VoiceUpdate(DWORD id, int voiceId, int note, int velocity, float layer, int index)
{
    (void)id, (void)voiceId, (void)note, (void)velocity, (void)layer, (void)index;
}
void CInst::L2R_VoiceRelease(DWORD id, int voiceId, int note, int velocity, float layer, int index)
{
    (void)id, (void)voiceId, (void)note, (void)velocity, (void)layer, (void)index;
}
void CInst::R2L_BusGetNames(DWORD id, std::vector<CString>& names, int index) { (void)id, (void)names, (void)index; }
int CInst::L2R_BusGetInputType(const CString& channel, DWORD id, int index)
{
    (void)channel, (void)id, (void)index;
    return 0;
}
CInstModuleGui* CInst::R2L_GetModuleGui(DWORD id, int index) { (void)id, (void)index; return nullptr; }

void CInst::T_Event(CTimedEventBase* pEvent, int index)
{
    if (!pEvent)
        return;
    // Kinds are shared between classes, so the real type decides.
    auto* pMidi = dynamic_cast<CTimedEventMIDI*>(pEvent);
    if (index == kTimedMidiIndex) {
        if (pMidi) {
            const CMidiMessage copy(pMidi->m_message);
            L2R_MidiEvent(NewTriggerId(), copy, kTimedMidiIndex);
        }
        return;
    }
    if (pMidi) {
        OnMidiIn(pMidi->m_message, index);
        return;
    }
    if (dynamic_cast<CTimedEventValue*>(pEvent) && s_scriptMidiReader) {
        if (const CMidiMessage* pMessage = s_scriptMidiReader(pEvent))
            OnMidiIn(*pMessage, index);
    }
}

bool CInst::L2R_StreamIsActive(DWORD id, int index) { (void)id, (void)index; return false; }
void CInst::L2R_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints, int index)
{
    (void)id, (void)endPoints, (void)index;
}
void CInst::L2R_BusGetPolyStreamEndPoints(const CString& channel, DWORD id, CPolyEndPointSet& endPoints, int index)
{
    (void)channel, (void)id, (void)endPoints, (void)index;
}
void CInst::R2L_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints, int index)
{
    (void)id, (void)endPoints, (void)index;
}
void CInst::R2L_BusGetPolyStreamEndPoints(const CString& channel, DWORD id, CPolyEndPointSet& endPoints, int index)
{
    (void)channel, (void)id, (void)endPoints, (void)index;
}
