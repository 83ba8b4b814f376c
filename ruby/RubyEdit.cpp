#include "ruby/RubyEdit.h"

#include <algorithm>
#include <cmath>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "platform/win32/DebugOutput.h"
#include "plugin/AppSettings.h"
#include "plugin/Paths.h"
#include "plugin/RunMode.h"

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

// Left alone when a caller (a test) has put its own in.
void InstallScriptServices()
{
    SModuleContentsServices& services = GetModuleContentsServices();
    if (!services.pfnReleaseScriptComponent)
        services.pfnReleaseScriptComponent = ReleaseScriptComponent;
    if (!services.pfnGetScriptText)
        services.pfnGetScriptText = GetScriptText;
}

float RoundHalfAway(float value) { return std::round(value); }

SHORT OutputPinX(float innerWidth) { return static_cast<SHORT>(static_cast<int>(innerWidth + 2.0f)); }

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
    : CInst(typeId, pParent, pPosition)
{
    InstallScriptServices();
    if (m_pSynth)
        Resize(Gdiplus::SizeF(44.0f, 27.0f));
    AddToAttachList();
    AddToSoundList();
    PostInitCode(true);
}

CInstRubyEdit::~CInstRubyEdit()
{
    ForgetGlobalValues();
}

void CInstRubyEdit::ReleaseResources()
{
    RemoveFromAttachList();
    DestroyConnectors(m_inputs);
    DestroyConnectors(m_outputs);
    if (m_pSynth && !IsEngineClosing())
        m_pSynth->RemoveRedrawItems({this});
    m_pParentInstCustom = nullptr;
    m_pSynth = nullptr;
    m_released = 1;
    // Nothing else can hold it: the Ruby object that would have is only made when code runs.
    if (m_rubyObject == kRubyFalse)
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
    if (m_pSynth)
        m_pSynth->CancelEvents(this, true, {});
    if (m_pParentInstCustom)
        m_pParentInstCustom->UpdateErrorInside(true);
}

void CInstRubyEdit::Attach(CInst* pArg)
{
    (void)pArg;
    if (m_pParentInstCustom && HasError())
        m_pParentInstCustom->SetErrorInside();
}

void CInstRubyEdit::Init()
{
    if (GetRunMode() != 0 || !m_useDefaultCode)
        return;
    m_state.m_text = GetDefaultCode();
    ++m_editCount;
    m_useDefaultCode = 0;
    PostInitCode(true);
}

// ---- running code -------------------------------------------------------------------------------------

bool CInstRubyEdit::RunRubyEvent(const CString& name, bool forced)
{
    if (IsRemoved(true) || (m_interpreterOff && !forced))
        return false;
    CString line;
    line.Format("Ruby: \"%s\" was not run: no Ruby interpreter\r\n", name.GetString());
    OutputDebugString(line.GetString());
    return false;
}

bool CInstRubyEdit::PostInitCode(bool initial)
{
    (void)initial;
    if (RunRubyEvent("InitCode", false))
        return true;
    // Empty code has nothing to run; code that should have run shows why it did not.
    if (!m_state.m_text.IsEmpty() && !IsRemoved(true) && !m_interpreterOff)
        SetErrorText(kNoInterpreterText, -1);
    return false;
}

CString CInstRubyEdit::GetErrorText()
{
    std::lock_guard<std::mutex> lock(m_textLock);
    return m_errorText;
}

void CInstRubyEdit::SetErrorText(const CString& text, int line)
{
    std::lock_guard<std::mutex> lock(m_textLock);
    m_errorText = text;
    m_errorLine = line;
    m_textsChanged = 1;
}

int CInstRubyEdit::GetErrorLine()
{
    std::lock_guard<std::mutex> lock(m_textLock);
    return m_errorLine;
}

bool CInstRubyEdit::HasError() { return !GetErrorText().IsEmpty(); }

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
    (void)n;
    (void)up;
    const bool input = op == EConnectorOp::InsertInput || op == EConnectorOp::RemoveInput ||
                       op == EConnectorOp::MoveInput;
    // Before the code first runs there are no Arrays; they are built from the list as it is then.
    if ((input ? m_rubyIns : m_rubyOuts) == kRubyFalse)
        return;
    // The item would evaluate GetConnectorSnippet(op, n, up) on the component's Ruby object.
    RunRubyEvent(GetConnectorOpName(op), false);
    PostInitCode(false);
}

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
        ReadConnectors(ar, this, m_inputs, inputs, 0);
        ReadConnectors(ar, this, m_outputs, outputs, OutputPinX(m_innerWidth));
    }
    m_keptState.clear();
    if (version >= kStateSince) {
        int size = 0;
        ar >> size;
        if (size > 0) {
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
    // Handed to the code once it can run; until then it is kept so that a save writes it back.
    if (!m_keptState.empty() && RunRubyEvent("Load", GetAppSettings().m_bAllowSaveIoWhenRubyOff))
        m_keptState.clear();
}

void CInstRubyEdit::SaveData(CArchive& ar)
{
    ar << m_state.m_text << m_innerWidth << m_innerHeight << m_outputPaneHeight << m_outputPaneOther
       << static_cast<BYTE>(m_interpreterOff ? 1 : 0);
    ar << GetInputCount() << GetOutputCount();
    WriteConnectors(ar, m_inputs);
    WriteConnectors(ar, m_outputs);
    // The code's own state comes from "doSave"; without it the state loaded last is written back.
    RunRubyEvent("Save", GetAppSettings().m_bAllowSaveIoWhenRubyOff);
    ar << static_cast<int>(m_keptState.size());
    if (!m_keptState.empty())
        ar.Write(m_keptState.data(), static_cast<UINT>(m_keptState.size()));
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
