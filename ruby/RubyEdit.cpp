#include "ruby/RubyEdit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "components/gui/PaintTool.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "engine/RubyEventHooks.h"
#include "engine/Synth.h"
#include "engine/TimedEvents.h"
#include "platform/gdiplus/Region.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "platform/win32/DebugOutput.h"
#include "plugin/AppSettings.h"
#include "plugin/Paths.h"
#include "plugin/RunMode.h"
#include "ruby/RubyInputEvent.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubyThreadEvents.h"
#include "ruby/RubyValues.h"

namespace {

constexpr short kConnectorsSince = 116;
constexpr short kStateSince = 118;
constexpr short kPaneSince = 119;
constexpr short kOffFlagSince = 120;
constexpr short kFlagArraySince = 144;
constexpr short kFlagMapSince = 153;

void ReleaseScriptComponent(CInst* pInst)
{
    if (auto* pRuby = dynamic_cast<CInstRubyEdit*>(pInst))
        pRuby->ReleaseResources();
    else
        delete pInst;
}

CString GetScriptText(CInst* pInst)
{
    auto* pRuby = dynamic_cast<CInstRubyEdit*>(pInst);
    return pRuby ? pRuby->GetCode() : CString();
}

void RefreshEditorErrorLine(CInst* pInst)
{
    if (auto* pRuby = dynamic_cast<CInstRubyEdit*>(pInst))
        pRuby->RefreshEditorErrorLine();
}

void ShowMessageBox(CInst* pInst, int id, const CString& text, const CString& caption, int type)
{
    if (auto* pRuby = dynamic_cast<CInstRubyEdit*>(pInst))
        pRuby->ShowMessageBox(id, text, caption, type);
}

void ShowDropList(CInst* pInst, int index, int id, float x, float y, const CString& text, int selected,
                  const CString& layout, const std::vector<int>& disabled)
{
    if (auto* pRuby = dynamic_cast<CInstRubyEdit*>(pInst))
        pRuby->ShowDropList(index, id, x, y, text, selected, layout, disabled);
}

bool ShowEdit(CInst* pInst, int index, int id, const Gdiplus::RectF& area, const CString& text,
              const CFontSpec* pFont, Gdiplus::ARGB textColour, Gdiplus::ARGB backColour, bool multiLine,
              bool password)
{
    auto* pRuby = dynamic_cast<CInstRubyEdit*>(pInst);
    return pRuby && pRuby->ShowEdit(index, id, area, text, pFont, textColour, backColour, multiLine, password);
}

template <class F> bool FillHook(F*& pfn, F* f)
{
    if (pfn)
        return false;
    pfn = f;
    return true;
}

// Each left alone when a caller (a test) has put its own in. The table is written only when one was
// missing, since other threads read it.
void InstallScriptServices()
{
    CRubyEventHooks hooks = GetRubyEventHooks();
    bool changed = FillHook(hooks.pfnRefreshEditorErrorLine, RefreshEditorErrorLine);
    changed = FillHook(hooks.pfnShowMessageBox, ShowMessageBox) || changed;
    changed = FillHook(hooks.pfnShowDropList, ShowDropList) || changed;
    changed = FillHook(hooks.pfnShowEdit, ShowEdit) || changed;
    if (changed)
        InstallRubyEventHooks(hooks);
    SModuleContentsServices& services = GetModuleContentsServices();
    if (!services.pfnReleaseScriptComponent)
        services.pfnReleaseScriptComponent = ReleaseScriptComponent;
    if (!services.pfnGetScriptText)
        services.pfnGetScriptText = GetScriptText;
}

float RoundHalfAway(float value) { return std::round(value); }

// The output pins' column; a width from a damaged record (not finite, or beyond what a pin offset
// holds) saturates instead of being cast out of range.
SHORT OutputPinX(float innerWidth)
{
    const float x = innerWidth + 2.0f;
    if (std::isnan(x))
        return 0;
    return static_cast<SHORT>(std::clamp(x, float(SHRT_MIN), float(SHRT_MAX)));
}

SHORT PinY(int index) { return static_cast<SHORT>(2 * index + 1); }

// Brings the list to count connectors (surplus from the end destroyed, missing ones made at their
// rows), then reads each one's type and label.
template <class Connector>
void ReadConnectors(CArchive& ar, CInst* pOwner, std::vector<Connector*>& list, int count, SHORT pinX)
{
    while (static_cast<int>(list.size()) > count) {
        delete list.back();
        list.pop_back();
    }
    for (int j = 0; j < count; ++j) {
        short type = 0;
        CString label;
        ar >> type >> label;
        Connector* pConnector = nullptr;
        if (j < static_cast<int>(list.size())) {
            pConnector = list[static_cast<size_t>(j)];
            pConnector->SetIndex(j);
        } else {
            pConnector = new Connector(pOwner, j, pinX, PinY(j));
            list.push_back(pConnector);
        }
        pConnector->SetType(type);
        pConnector->SetLabel(label);
    }
}

template <class Connector>
void WriteConnectors(CArchive& ar, const std::vector<Connector*>& list)
{
    for (const Connector* pConnector : list)
        ar << static_cast<short>(pConnector->GetType()) << pConnector->GetLabel();
}

template <class Connector>
void DestroyConnectors(std::vector<Connector*>& list)
{
    for (Connector* pConnector : list)
        delete pConnector;
    list.clear();
}

} // namespace

// ---- construction and release -----------------------------------------------------------------------

CInstRubyEdit::CInstRubyEdit(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition), m_keyboard(this, GetSynth())
{
    InstallScriptServices();
    GetRubyInterpreter();
    StartRubyThread();
    RegisterRoots();
    if (m_pSynth)
        Resize(Gdiplus::SizeF(44.0f, 27.0f));
    m_keyboard.Register();
    AddToAttachList();
    AddToSoundList();
    PostInitCode(true);
}

CInstRubyEdit::~CInstRubyEdit()
{
    m_pLifeline->End();
    // Deleted by the collector after its release: the roots were let go before the object could
    // be collected. Deleted outright by a caller that owns it: the roots go now, their memory
    // once the interpreter has let go of them.
    if (m_released)
        delete[] m_pRoots;
    else
        UnregisterRoots(true);
    m_keyboard.Unregister();
    for (SOutputCacheEntry& entry : m_outputCache)
        ClearOutputCacheEntry(entry);
    if (m_edit)
        m_edit->SetOwner(nullptr);
}

void CInstRubyEdit::ReleaseResources()
{
    m_keyboard.Unregister();
    m_keyboard.m_pSynth = nullptr;
    // The Ruby collector may delete the component on its own thread; the edit window goes here.
    if (m_edit) {
        m_edit->SetOwner(nullptr);
        m_edit.reset();
    }
    RemoveFromAttachList();
    // Its events point at its connectors: none may stay queued once they are gone.
    if (m_pSynth)
        m_pSynth->CancelEvents(this, true, {});
    DestroyConnectors(m_inputs);
    DestroyConnectors(m_outputs);
    if (m_pSynth && !IsEngineClosing())
        m_pSynth->RemoveRedrawItems({this});
    m_pParentInstCustom = nullptr;
    m_pSynth = nullptr;
    m_released = 1;
    // Without a Ruby object nothing would ever delete it: it goes now, its roots with the item.
    const bool bDeleting = m_rubyObject == kRubyFalse;
    UnregisterRoots(bDeleting);
    if (bDeleting)
        delete this;
}

CString CInstRubyEdit::GetName() { return "Ruby"; }

CString CInstRubyEdit::GetDescription()
{
    return "Allows you to run Ruby code within a schematic. You can process input data and send out results.";
}

void CInstRubyEdit::Detach(CInst* pArg)
{
    (void)pArg;
    m_keyboard.Unregister();
    if (m_pSynth)
        m_pSynth->CancelEvents(this, true, {});
    if (m_pParentInstCustom)
        m_pParentInstCustom->UpdateErrorInside(true);
}

void CInstRubyEdit::Attach(CInst* pArg)
{
    (void)pArg;
    m_keyboard.Register();
    if (m_pParentInstCustom && HasError())
        m_pParentInstCustom->SetErrorInside();
    for (CConnectorIn* pIn : m_inputs)
        if (pIn->GetType() == kConnectorView)
            pIn->R2L_Redraw(NewTriggerId());
}

void CInstRubyEdit::Init()
{
    if (GetRunMode() == kRunModeEditor && m_useDefaultCode) {
        m_state.m_text = GetDefaultCode();
        RestoreFaceEditor();
        ++m_editCount;
        m_useDefaultCode = 0;
        PostInitCode(true);
    }
    if (HasEventMethod("ready")) {
        CRubyEventValue result;
        PostRunMethod(result, "ready", 0, nullptr);
    }
}

// ---- running code -------------------------------------------------------------------------------------

bool CInstRubyEdit::RunRubyEvent(CRubyThreadEvent* pItem, DWORD boundMs)
{
    if (!pItem)
        return false;
    if (IsRemoved(true) || (m_interpreterOff && !pItem->IsForced())) {
        delete pItem;
        return false;
    }
    const CString name = pItem->GetName();
    const CString before = BeginErrorAttribution(name);
    CRubyInterpreter* pInterpreter = GetRubyInterpreter();
    const bool ran = boundMs == INFINITE ? pInterpreter->PostEvent(pItem) : pInterpreter->PostEventWithin(pItem, boundMs);
    EndErrorAttribution(name, before);
    return ran;
}

CString CInstRubyEdit::BeginErrorAttribution(const CString& name)
{
    const CString before = GetErrorText();
    if (!m_lastErrorEvent.IsEmpty() && name == m_lastErrorEvent)
        SetErrorText(CString(), -1);
    return before;
}

void CInstRubyEdit::EndErrorAttribution(const CString& name, const CString& before)
{
    const CString after = GetErrorText();
    if (!after.IsEmpty() && after != before)
        m_lastErrorEvent = name;
    UpdateParentError();
}

void CInstRubyEdit::UpdateParentError()
{
    if (!m_pSynth || IsEngineClosing() || !m_pParentInstCustom)
        return;
    const bool error = HasError();
    if (error && !m_pParentInstCustom->HasError())
        m_pParentInstCustom->SetErrorInside();
    else if (!error && m_pParentInstCustom->HasError())
        m_pParentInstCustom->UpdateErrorInside(true);
}

bool CInstRubyEdit::IsInSystemModule()
{
    return m_pSynth && m_pParentInstCustom && m_pParentInstCustom->GetLabel() == "___SYSTEM___";
}

bool CInstRubyEdit::PostInitCode(bool initial)
{
    const bool system = IsInSystemModule();
    return RunRubyEvent(new CRubyThreadEventCustom(
        this, [this, initial, system] { CompileCode(initial, system); }, false, "InitCode"));
}

CRubyEventValue& CInstRubyEdit::PostRunMethod(CRubyEventValue& result, const CString& name, int argc,
                                              CRubyEventValue* args)
{
    result.Clear();
    // The item owns its arguments and result: a caller that stopped waiting has gone.
    struct SCall {
        std::vector<CRubyEventValue> args;
        CRubyEventValue result;
    };
    auto pCall = std::make_shared<SCall>();
    if (args && argc > 0)
        pCall->args.assign(args, args + argc);
    if (RunRubyEvent(new CRubyThreadEventCustom(this, [this, pCall, name] {
            pCall->result.SetFromResult(RunMethod(name, static_cast<int>(pCall->args.size()), pCall->args.data()));
        }, false, "RunMethod-" + name)))
        result = pCall->result;
    return result;
}

void CInstRubyEdit::OnCodeChanged()
{
    ClearWatches();
    PostInitCode(true);
    if (HasEventMethod("ready")) {
        CRubyEventValue result;
        PostRunMethod(result, "ready", 0, nullptr);
    }
    for (CConnectorIn* pIn : m_inputs)
        if (pIn->GetType() == kConnectorView)
            pIn->R2L_Redraw(NewTriggerId());
}

void CInstRubyEdit::L2R_TriggerId(DWORD id, int index)
{
    if (index < 0 || index >= GetInputCount() || m_interpreterOff)
        return;
    CConnectorIn* pInput = m_inputs[static_cast<size_t>(index)];
    if (pInput->GetType() == kConnectorValue)
        return;
    CRubyEventValue value;
    value.ReadInput(pInput, id);
    PostInputEvent(index, value, m_pSynth ? m_pSynth->GetEventTime() : 0.0, true);
}

void CInstRubyEdit::FireDeferredOutputs(const CRubyThreadEventInput& item)
{
    const bool bBlockLoop = IsInBlockLoop();
    for (int i = 0; i < item.m_nDeferred; ++i) {
        const int o = item.m_deferred[i].outIndex;
        if (o < 0 || o >= GetOutputCount())
            continue;
        auto* pItem = new CRubyThreadEventSetOutValue(this);
        pItem->m_outIndex = o;
        pItem->m_valueId = item.m_deferred[i].valueId;
        pItem->m_bUseGlobalValue = 1;
        // The block loop does not wait for it: items run in order, so it comes before whatever
        // the trigger makes others ask of this component.
        if (!bBlockLoop)
            RunRubyEvent(pItem);
        else if (CRubyInterpreter* pInterpreter = FindRubyInterpreter(); pInterpreter && !m_interpreterOff)
            pInterpreter->QueueEvent(pItem);
        else
            delete pItem;
        m_outputs[static_cast<size_t>(o)]->Trigger(NewTriggerId());
    }
}

void CInstRubyEdit::PostDeferredOutputs(const CRubyThreadEventInput& item)
{
    if (!m_pSynth)
        return;
    for (int i = 0; i < item.m_nDeferred; ++i) {
        const int o = item.m_deferred[i].outIndex;
        if (o < 0 || o >= GetOutputCount())
            continue;
        auto* pEvent = new CTimedEventTrigger(this);
        pEvent->m_bMadeByRuby = 1;
        pEvent->m_pConnector = m_outputs[static_cast<size_t>(o)];
        pEvent->m_valueId = item.m_deferred[i].valueId;
        pEvent->m_value = FindGlobalValue(pEvent->m_valueId);
        pEvent->m_time = m_pSynth->GetEventTime();
        m_pSynth->PostEvent(pEvent);
    }
}

bool CInstRubyEdit::DeferOutput(int outIndex, int valueId)
{
    return m_pDeferringInput && m_pDeferringInput->Defer(outIndex, valueId);
}

void CInstRubyEdit::L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index)
{
    (void)id;
    CRubyEventValue value;
    value.SetMidi(message);
    PostInputEvent(index, value, m_pSynth ? m_pSynth->GetEventTime() : 0.0);
}

bool CInstRubyEdit::RunKeyMethod(const char* pszName, char ch, int nVirtKey, int nRepeat, int nFlags)
{
    if (!HasEventMethod(pszName))
        return false;
    CRubyEventValue args[4];
    args[0].SetString(CString(ch, ch ? 1 : 0));
    args[1].SetInt(nVirtKey);
    args[2].SetInt(nRepeat);
    args[3].SetInt(nFlags & 0x7FFF);
    CRubyEventValue result;
    PostRunMethod(result, pszName, 4, args);
    return (result.m_kind == kConnectorInt && result.m_payload.n == 1) ||
           (result.m_kind == kConnectorBoolean && result.m_payload.b != 0);
}

bool CInstRubyEdit::OnKeyDown(char ch, int nVirtKey, int nRepeat, int nFlags)
{
    return RunKeyMethod("keyDown", ch, nVirtKey, nRepeat, nFlags);
}

bool CInstRubyEdit::OnKeyUp(char ch, int nVirtKey, int nRepeat, int nFlags)
{
    return RunKeyMethod("keyUp", ch, nVirtKey, nRepeat, nFlags);
}

CString CInstRubyEdit::GetErrorText()
{
    std::lock_guard<std::mutex> lock(m_textLock);
    return m_errorText;
}

void CInstRubyEdit::SetErrorText(const CString& text, int line)
{
    bool moved = false;
    {
        std::lock_guard<std::mutex> lock(m_textLock);
        m_errorText = CutLongText(text);
        m_textsChanged = 1;
        moved = line != m_errorLine;
        m_errorLine = line;
    }
    // The editor's marker moves on the main thread.
    if (moved && m_pSynth && !IsEngineClosing()) {
        auto* pEvent = new CTimedEventRefreshRubyEditor(this);
        pEvent->m_time = m_pSynth->GetEventTime();
        m_pSynth->PostEvent(pEvent);
    }
}

void CInstRubyEdit::RefreshEditorErrorLine()
{
    // The code's lines: the editor's error marker (bit 0) goes on the error line, off every other.
    int lines = 1;
    for (int i = 0; i < m_state.m_text.GetLength(); ++i)
        if (m_state.m_text[i] == '\n')
            ++lines;
    const int e = GetErrorLine();
    const int marked = e < 0 ? -1 : std::min(e, lines - 1);
    for (auto it = m_state.m_lineFlags.begin(); it != m_state.m_lineFlags.end();) {
        if (it->first != marked)
            it->second &= ~1;
        it = it->second == 0 ? m_state.m_lineFlags.erase(it) : std::next(it);
    }
    if (marked >= 0)
        m_state.m_lineFlags[marked] |= 1;
    // An open editor window shows the marker too and hands it back when it closes.
    if (m_editor.m_hWnd)
        m_editor.RestoreLineFlags(m_state.m_lineFlags);
    RestoreFaceEditor();
    const bool shown = m_pSynth && m_pParentInstCustom && m_pSynth->m_pShownModule == m_pParentInstCustom;
    if (!m_editor.m_hWnd) {
        if (shown)
            m_pSynth->QueueRedraw(this, Gdiplus::RectF(), true);
        return;
    }
    // The window covers the code, so only the error frame drawn around it when it opened has to go.
    if (!m_redrawFrame || HasError())
        return;
    if (shown) {
        const float w = m_innerWidth, h = m_innerHeight;
        for (const Gdiplus::RectF& strip : {Gdiplus::RectF(0, 2, 1, h), Gdiplus::RectF(0, -1, w + 4, 1),
                                            Gdiplus::RectF(0, h, w + 4, 1), Gdiplus::RectF(w + 2, 0, 1, h)})
            m_pSynth->QueueRedraw(this, strip, false);
    }
    m_redrawFrame = 0;
}

void CInstRubyEdit::ClearErrors()
{
    SetErrorText(CString(), -1);
    SetValueText(CString());
}

void CInstRubyEdit::SetConsoleMaxLines(int n)
{
    std::lock_guard<std::mutex> lock(m_textLock);
    n = std::max(n, 0);
    if (n < m_consoleMaxLines)
        KeepLastLines(m_consoleText, n);
    m_consoleMaxLines = n;
    m_textsChanged = 1;
}

CString CInstRubyEdit::GetConsoleText()
{
    std::lock_guard<std::mutex> lock(m_textLock);
    return m_consoleText;
}

void CInstRubyEdit::KeepLastLines(CString& text, int n)
{
    if (n <= 0) {
        text.Empty();
        return;
    }
    int passed = 0;
    int i = text.GetLength() - 1;
    for (; i >= 0; --i) {
        if (text[i] == '\n' && ++passed == n + 1)
            break;
    }
    if (i > 0)
        text = text.Mid(i + 1);
}

CString CInstRubyEdit::CutLongText(const CString& text)
{
    return text.GetLength() <= kMaxTextLength ? text : text.Left(kMaxTextLength) + "\r\n...";
}

int CInstRubyEdit::GetErrorLine()
{
    std::lock_guard<std::mutex> lock(m_textLock);
    return m_errorLine;
}

CString CInstRubyEdit::GetValueText()
{
    std::lock_guard<std::mutex> lock(m_textLock);
    return m_valueText;
}

void CInstRubyEdit::SetValueText(const CString& text)
{
    std::lock_guard<std::mutex> lock(m_textLock);
    m_valueText = CutLongText(text);
    m_textsChanged = 1;
}

bool CInstRubyEdit::HasError() { return !GetErrorText().IsEmpty(); }

// ---- output cache -------------------------------------------------------------------------------------

void* CInstRubyEdit::FindOutputCache(int index, short kind)
{
    if (index < 0 || index >= static_cast<int>(m_outputCache.size()))
        return nullptr;
    const SOutputCacheEntry& entry = m_outputCache[static_cast<size_t>(index)];
    return entry.kind == kind && entry.version == m_outputVersion ? entry.pObject : nullptr;
}

void CInstRubyEdit::SetOutputCacheEntry(int index, int version, void* pObject, short kind)
{
    if (index < 0)
        return;
    if (static_cast<int>(m_outputCache.size()) <= index)
        m_outputCache.resize(static_cast<size_t>(index) + 1);
    SOutputCacheEntry& entry = m_outputCache[static_cast<size_t>(index)];
    ClearOutputCacheEntry(entry);
    entry.version = version;
    entry.pObject = pObject;
    entry.kind = kind;
}

void CInstRubyEdit::ClearOutputCacheEntry(SOutputCacheEntry& entry)
{
    switch (entry.kind) {
    case kConnectorArea: delete static_cast<Gdiplus::RectF*>(entry.pObject); break;
    case kConnectorColour: delete static_cast<Gdiplus::ARGB*>(entry.pObject); break;
    case kConnectorPaintTool: delete static_cast<CPaintTool*>(entry.pObject); break;
    case kConnectorFloatArray: delete static_cast<std::vector<float>*>(entry.pObject); break;
    case kConnectorIntArray: delete static_cast<std::vector<int>*>(entry.pObject); break;
    case kConnectorPointArray: delete static_cast<std::vector<Gdiplus::PointF>*>(entry.pObject); break;
    case kConnectorStringArray: delete static_cast<std::vector<CString>*>(entry.pObject); break;
    default: break;
    }
    entry.pObject = nullptr;
    entry.kind = 0;
}

// ---- geometry -----------------------------------------------------------------------------------------

bool CInstRubyEdit::Resize(const Gdiplus::SizeF& size)
{
    const int rows = 2 * std::max(GetInputCount(), GetOutputCount());
    const float width = RoundHalfAway(std::max(size.Width - 4.0f, 1.0f));
    const float height = RoundHalfAway(std::max(size.Height - 2.0f, static_cast<float>(rows)));
    const bool changed = width != m_innerWidth || height != m_innerHeight;
    m_innerWidth = width;
    m_innerHeight = height;
    for (CConnectorOut* pOut : m_outputs)
        pOut->SetPinOffset(OutputPinX(m_innerWidth), pOut->GetPinY());
    return changed;
}

Gdiplus::RectF CInstRubyEdit::GetBodyRect(float scale)
{
    return Gdiplus::RectF((static_cast<float>(m_x) - 1.0f) * scale, (static_cast<float>(m_y) - 1.0f) * scale,
                          (m_innerWidth + 4.0f) * scale, (m_innerHeight + 2.0f) * scale);
}

Gdiplus::RectF CInstRubyEdit::GetLabelRect(const Gdiplus::PointF& position)
{
    return Gdiplus::RectF(position.X, position.Y - 1.5f, std::floor(m_innerWidth + 4.0f), 2.0f);
}

// ---- connectors ---------------------------------------------------------------------------------------

const std::vector<int>& CInstRubyEdit::GetConnectorTypes()
{
    static const std::vector<int> s_types = {
        kConnectorFloat,     kConnectorInt,       kConnectorString,  kConnectorPoint,       kConnectorFloatArray,
        kConnectorIntArray,  kConnectorStringArray, kConnectorPointArray, kConnectorTrigger, kConnectorBoolean,
        kConnectorValue,     kConnectorView,      kConnectorArea,    kConnectorMouse,       kConnectorColour,
        kConnectorPaintTool, kConnectorFont,      kConnectorStringFormat, kConnectorBitmap, kConnectorMidi};
    return s_types;
}

bool CInstRubyEdit::CanInputTakeType(int inputIndex)
{
    (void)inputIndex;
    return true;
}

bool CInstRubyEdit::CanOutputTakeType(int outputIndex)
{
    (void)outputIndex;
    return true;
}

std::vector<int> CInstRubyEdit::GetInputTypes(int index)
{
    (void)index;
    return GetConnectorTypes();
}

std::vector<int> CInstRubyEdit::GetOutputTypes(int index)
{
    (void)index;
    return GetConnectorTypes();
}

const char* CInstRubyEdit::GetConnectorOpName(EConnectorOp op)
{
    switch (op) {
    case EConnectorOp::InsertInput: return "InsertInput";
    case EConnectorOp::InsertOutput: return "InsertOutput";
    case EConnectorOp::RemoveInput: return "RemoveInput";
    case EConnectorOp::RemoveOutput: return "RemoveOutput";
    case EConnectorOp::MoveInput: return "MoveInput";
    case EConnectorOp::MoveOutput: return "MoveOutput";
    }
    return "";
}

CString CInstRubyEdit::GetConnectorSnippet(EConnectorOp op, int i, bool up)
{
    const int j = i + (up ? -1 : 1);
    CString text;
    switch (op) {
    case EConnectorOp::InsertInput: text.Format("@ins.insert(%d,nil)", i); break;
    case EConnectorOp::InsertOutput: text.Format("@outs.insert(%d,nil)", i); break;
    case EConnectorOp::RemoveInput: text.Format("@ins.delete_at(%d)", i); break;
    case EConnectorOp::RemoveOutput: text.Format("@outs.delete_at(%d)", i); break;
    case EConnectorOp::MoveInput: text.Format("@ins[%d],@ins[%d] = @ins[%d],@ins[%d]", i, j, j, i); break;
    case EConnectorOp::MoveOutput: text.Format("@outs[%d],@outs[%d] = @outs[%d],@outs[%d]", i, j, j, i); break;
    }
    return text;
}

void CInstRubyEdit::OnConnectorListChanged(EConnectorOp op, int n, bool up)
{
    const bool input = op == EConnectorOp::InsertInput || op == EConnectorOp::RemoveInput ||
                       op == EConnectorOp::MoveInput;
    if (!input)
        ForgetKeptAnswers();
    // Before the code first runs there are no Arrays; they are built from the list as it is then.
    if ((input ? m_rubyIns : m_rubyOuts) == kRubyFalse)
        return;
    const CString snippet = GetConnectorSnippet(op, n, up);
    RunRubyEvent(new CRubyThreadEventCustom(this, [this, snippet] {
        int state = 0;
        RubyInstanceEvalProtected(m_rubyObject, snippet, state);
        // A failed snippet leaves the Arrays as they were and reports nothing of its own.
        if (state != 0)
            RubyTakeErrorText();
    }, false, GetConnectorOpName(op)));
    PostInitCode(false);
}

bool CInstRubyEdit::CanRenameInput(int inputIndex) { (void)inputIndex; return true; }
bool CInstRubyEdit::CanRenameOutput(int outputIndex) { (void)outputIndex; return true; }
bool CInstRubyEdit::RenamesConnectors() { return true; }
int CInstRubyEdit::GetInputListEditMode() { return 0; }
int CInstRubyEdit::GetOutputListEditMode() { return 0; }

void CInstRubyEdit::OnInputRemoved(int n) { OnConnectorListChanged(EConnectorOp::RemoveInput, n, false); }
void CInstRubyEdit::OnInputInserted(int n) { OnConnectorListChanged(EConnectorOp::InsertInput, n, false); }
void CInstRubyEdit::OnInputMoved(int n, bool up) { OnConnectorListChanged(EConnectorOp::MoveInput, n, up); }
void CInstRubyEdit::OnOutputRemoved(int n) { OnConnectorListChanged(EConnectorOp::RemoveOutput, n, false); }
void CInstRubyEdit::OnOutputInserted(int n) { OnConnectorListChanged(EConnectorOp::InsertOutput, n, false); }
void CInstRubyEdit::OnOutputMoved(int n, bool up) { OnConnectorListChanged(EConnectorOp::MoveOutput, n, up); }

// ---- record -------------------------------------------------------------------------------------------

void CInstRubyEdit::LoadData(CArchive& ar, short version)
{
    if (!ar.IsLoading())
        AfxThrowArchiveException(CArchiveException::genericException);
    ar >> m_state.m_text;
    ++m_editCount;
    m_useDefaultCode = 0;
    float width = 0.0f;
    float height = 0.0f;
    ar >> width >> height;
    Resize(Gdiplus::SizeF(width + 4.0f, height + 2.0f));
    if (version >= kPaneSince)
        ar >> m_outputPaneHeight >> m_outputPaneOther;
    if (version >= kOffFlagSince) {
        BYTE off = 0;
        ar >> off;
        m_interpreterOff = off == 1 ? 1 : 0;
        const CAppSettings& settings = GetAppSettings();
        if (settings.m_bForceOnAllRuby)
            m_interpreterOff = 0;
        if (settings.m_bForceOffAllRuby)
            m_interpreterOff = 1;
    }
    if (version >= kConnectorsSince) {
        int inputs = 0;
        int outputs = 0;
        ar >> inputs >> outputs;
        // A negative count is a damaged record, refused before any connector goes.
        if (inputs < 0 || outputs < 0)
            AfxThrowArchiveException(CArchiveException::badIndex);
        ReadConnectors(ar, this, m_inputs, inputs, 0);
        ReadConnectors(ar, this, m_outputs, outputs, OutputPinX(m_innerWidth));
    }
    m_keptState.clear();
    if (version >= kStateSince) {
        int size = 0;
        ar >> size;
        if (size > 0) {
            ar.CheckAvailable(static_cast<ULONGLONG>(size));
            m_keptState.resize(static_cast<size_t>(size));
            if (ar.Read(m_keptState.data(), static_cast<UINT>(size)) != static_cast<UINT>(size))
                AfxThrowArchiveException(CArchiveException::endOfFile);
        }
    }
    if (version >= kFlagMapSince) {
        int count = 0;
        ar >> count;
        m_state.m_lineFlags.clear();
        for (int k = 0; k < count; ++k) {
            int line = 0;
            int flags = 0;
            ar >> line >> flags;
            m_state.m_lineFlags[line] = flags;
        }
    } else if (version >= kFlagArraySince) {
        int count = 0;
        ar >> count;
        if (count > 0) {
            m_state.m_lineFlags.clear();
            for (int line = 0; line < count; ++line) {
                int flags = 0;
                ar >> flags;
                if (flags != 0)
                    m_state.m_lineFlags[line] = flags;
            }
        }
    }
    RestoreFaceEditor();
    if (m_state.m_text.Find("def ") >= 0) {
        PostInitCode(false);
    } else {
        for (const auto& [line, flags] : m_state.m_lineFlags) {
            if ((flags & 0xff) != 0) {
                CString text;
                text.Format("Line %d: ", line + 1);
                SetErrorText(text + "error", line);
                break;
            }
        }
    }
    // Kept when the code cannot take it, so that a save writes it back instead of losing it.
    if (!m_keptState.empty()) {
        // The item reads its own copy: a load past the wait still finds its bytes.
        auto pState = std::make_shared<std::vector<BYTE>>(m_keptState);
        auto pTaken = std::make_shared<bool>(false);
        const bool ran = RunRubyEvent(new CRubyThreadEventCustom(this, [this, pState, pTaken] {
            if (m_rubyObject == kRubyFalse)
                return;
            BYTE* pBuffer = pState->data();
            int size = static_cast<int>(pState->size());
            RunSaveState(pBuffer, size, true);
            *pTaken = true;
        }, GetAppSettings().m_bAllowSaveIoWhenRubyOff, "Load"));
        if (ran && *pTaken)
            m_keptState.clear();
    }
}

void CInstRubyEdit::SaveData(CArchive& ar)
{
    ar << m_state.m_text << m_innerWidth << m_innerHeight << m_outputPaneHeight << m_outputPaneOther
       << static_cast<BYTE>(m_interpreterOff ? 1 : 0);
    ar << GetInputCount() << GetOutputCount();
    WriteConnectors(ar, m_inputs);
    WriteConnectors(ar, m_outputs);
    // The code's own state comes from "doSave"; a state loaded but never taken is written back,
    // and so is one that "doSave" answered after the wait had run out.
    std::vector<BYTE> state;
    if (m_keptState.empty()) {
        struct SSave {
            std::mutex lock;
            bool done = false;
            bool abandoned = false;
            std::vector<BYTE> bytes;
        };
        auto pSave = std::make_shared<SSave>();
        const bool ran = RunRubyEvent(new CRubyThreadEventCustom(this, [this, pSave] {
            BYTE* pBuffer = nullptr;
            int size = 0;
            RunSaveState(pBuffer, size, false);
            std::vector<BYTE> bytes;
            if (pBuffer && size > 0)
                bytes.assign(pBuffer, pBuffer + size);
            delete[] pBuffer;
            std::lock_guard<std::mutex> guard(pSave->lock);
            pSave->done = true;
            if (!pSave->abandoned) {
                pSave->bytes.swap(bytes);
                return;
            }
            // Not waited for any more: the state lands with the component for the next save.
            std::lock_guard<std::mutex> lock(m_textLock);
            m_lateSavedState.swap(bytes);
            m_hasLateSavedState = 1;
        }, GetAppSettings().m_bAllowSaveIoWhenRubyOff, "Save"));
        bool bSaved = ran;
        if (!ran) {
            std::lock_guard<std::mutex> guard(pSave->lock);
            bSaved = pSave->done;
            pSave->abandoned = !bSaved;
        }
        std::lock_guard<std::mutex> lock(m_textLock);
        if (bSaved) {
            state.swap(pSave->bytes);
            m_lateSavedState.clear();
            m_hasLateSavedState = 0;
        } else if (m_hasLateSavedState) {
            state = m_lateSavedState;
        }
    } else {
        state = m_keptState;
    }
    ar << static_cast<int>(state.size());
    if (!state.empty())
        ar.Write(state.data(), static_cast<UINT>(state.size()));
    ar << static_cast<int>(m_state.m_lineFlags.size());
    for (const auto& [line, flags] : m_state.m_lineFlags)
        ar << line << flags;
}

// ---- files --------------------------------------------------------------------------------------------

CString CInstRubyEdit::GetDefaultCodePath()
{
    return HasUserDataFolder() ? GetUserDataFolder() + "/Snippets/{default}.txt" : CString();
}

CString CInstRubyEdit::GetDefaultCode()
{
    static CString s_code = "!";
    if (s_code == "!") {
        s_code.Empty();
        const CString path = GetDefaultCodePath();
        if (!path.IsEmpty())
            ReadTextFile(path, s_code);
    }
    return s_code;
}
