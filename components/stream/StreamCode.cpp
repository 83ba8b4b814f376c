#include "components/stream/StreamCode.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <memory>

#include "asm/AsmState.h"
#include "asm/CodeModule.h"
#include "asm/CodeVariables.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/FloatToInt.h"
#include "core/StreamTyping.h"
#include "dsp/DspTranslator.h"
#include "engine/EngineMutex.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "platform/win32/Resources.h"
#include "plugin/AppSettings.h"

namespace {

constexpr UINT kIdsAsmDescription = 20881;
constexpr UINT kIdsDspDescription = 20882;
constexpr UINT kIdsAsmName = 20883;
constexpr UINT kIdsDspName = 20884;

// Versions of the stored record.
constexpr short kVersionNewLayout = 154;
constexpr short kVersionStoredModule = 171;
constexpr short kVersionSecondModule = 86;
constexpr short kVersionLineFlags = 144;
constexpr short kVersionLineFlagMap = 153;
constexpr int kVersionStageOne = 112;
constexpr int kVersionCompatibilityLine = 138;

const char kCompatibilityLine[] = "# COMPATIBILITY_3_0_8 // remove this line and check for errors\r\n";

DspTranslateFn g_pfnTranslate = nullptr;

float Nearest(float v)
{
    return std::round(v);
}

// The output pins' x offset beside a face of the given width; widths come from records and may be
// anything, the offset is 16-bit.
SHORT PinXBeside(float width)
{
    return static_cast<SHORT>(std::clamp(FloatToIntTrunc(std::min(width, static_cast<float>(SHRT_MAX))), 0, SHRT_MAX - 2) + 2);
}

bool IsSoundOrTemplate(int connectorType)
{
    return connectorType == kConnectorTemplate || IsConnectorTypeInGroup(connectorType, kGroupStream);
}

const CConnectorDeclaration* FindDeclaration(const std::vector<CConnectorDeclaration>& list, const CString& name)
{
    for (const CConnectorDeclaration& d : list)
        if (d.name == name)
            return &d;
    return nullptr;
}

// A module that holds nothing, as a failed assembly for the target leaves.
CCodeModule* NewFailedModule(int target)
{
    CCodeModule* p = new CCodeModule;
    p->m_target = target;
    p->m_failed = true;
    return p;
}

// Reads one module record and drops it.
void SkipModule(CArchive& ar, short version)
{
    CCodeModule module;
    module.Load(ar, version);
}

} // namespace

void SetDspTranslator(DspTranslateFn pfn)
{
    g_pfnTranslate = pfn;
}

// ---- construction ------------------------------------------------------------------------------------

CInstStreamCode::CInstStreamCode(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamBase(typeId, pParent, pPosition), m_isDsp(typeId == kDspCodeTypeId ? 1 : 0)
{
    AddToSoundList();
}

CInstStreamCode::~CInstStreamCode()
{
    for (CConnectorIn* p : m_spareInputs)
        delete p;
    for (CConnectorOut* p : m_spareOutputs)
        delete p;
}

CString CInstStreamCode::GetName()
{
    return LoadResString(m_isDsp ? kIdsDspName : kIdsAsmName);
}

CString CInstStreamCode::GetDescription()
{
    return LoadResString(m_isDsp ? kIdsDspDescription : kIdsAsmDescription);
}

void CInstStreamCode::FireTextOutput()
{
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(NewTriggerId());
}

void CInstStreamCode::Init()
{
    // One trigger id per input, so each of them sends its type upstream.
    for (int n = 0; n < GetInputCount(); ++n)
        if (IsConnectorTypeInGroup(DeclaredInputType(n), kGroupMonoOrPolyStream))
            L2R_ReLinkType(NewTriggerId(), n);
    if (m_fireOnInit)
        FireTextOutput();
}

// ---- face geometry -----------------------------------------------------------------------------------

bool CInstStreamCode::Resize(const Gdiplus::SizeF& size)
{
    const float oldWidth = m_width;
    const float oldHeight = m_height;
    const int rows = 2 * std::max(GetOutputCount(), GetInputCount() + 1);
    // fmax: a NaN size gives the smallest face.
    m_width = Nearest(std::fmax(size.Width - 4.0f, 1.0f));
    m_height = Nearest(std::fmax(size.Height - 2.0f, static_cast<float>(rows)));
    const SHORT pinX = PinXBeside(m_width);
    for (CConnectorOut* pOut : m_outputs)
        pOut->SetPinOffset(pinX, pOut->GetPinY());
    return m_width != oldWidth || m_height != oldHeight;
}

Gdiplus::RectF CInstStreamCode::GetBodyRect(float scale)
{
    const float x = static_cast<SHORT>(m_x);
    const float y = static_cast<SHORT>(m_y);
    return Gdiplus::RectF((x - 1) * scale, (y - 1) * scale, (m_width + 4) * scale, (m_height + 2) * scale);
}

Gdiplus::RectF CInstStreamCode::GetLabelRect(const Gdiplus::PointF& position)
{
    return Gdiplus::RectF(position.X, position.Y - 1.5f, static_cast<float>(FloatToIntTrunc(m_width + 4)), 2.0f);
}

// ---- compile road ------------------------------------------------------------------------------------

CString CInstStreamCode::GetAssemblerText()
{
    if (m_translatePending == 1) {
        m_text = g_pfnTranslate ? g_pfnTranslate(m_text) : TranslateDspCode(m_text);
        m_translatePending = 0;
    }
    return m_text;
}

CCodeModule* CInstStreamCode::AssembleOwnText(int target)
{
    CString text;
    // A translator error is a failed translation: the component keeps an empty module.
    try {
        text = GetAssemblerText();
    } catch (const CDspTranslatorError&) {
        return NewFailedModule(target);
    } catch (const std::exception&) {
        return NewFailedModule(target);
    }
    return AssembleCode(text, target);
}

void CInstStreamCode::AssembleOwnModule()
{
    SetCodeModule(AssembleOwnText(2));
    m_assemblyFailed = m_pCodeModule && m_pCodeModule->m_failed ? 1 : 0;
    UpdateCodeError();
}

void CInstStreamCode::SetParseFailed(bool bFailed)
{
    m_parseFailed = bFailed ? 1 : 0;
    UpdateCodeError();
}

void CInstStreamCode::UpdateCodeError()
{
    // The parser sees only the grammar; an assembly can still fail on a clean text (a jump to a
    // label that is never defined).
    if (m_parseFailed || m_assemblyFailed)
        SetCodeError();
    else
        ClearCodeError();
}

void CInstStreamCode::Compile()
{
    if (!m_pSynth)
        return;
    CEngineLock lock(g_engineMutex);
    SetCodeModule(nullptr);
    AssembleOwnModule();
    RebuildConnectors(false);
    BindInputVariables(m_pCodeModule);
}

int CInstStreamCode::DeclaredInputType(int n) const
{
    if (!m_pCodeModule || n < 0 || n >= static_cast<int>(m_pCodeModule->m_inputs.size()))
        return 0;
    return m_pCodeModule->m_inputs[n].type;
}

void CInstStreamCode::AddInput(int connectorType, bool draw)
{
    const int n = GetInputCount();
    CConnectorIn* pIn = nullptr;
    if (!m_spareInputs.empty()) {
        pIn = m_spareInputs.front();
        m_spareInputs.erase(m_spareInputs.begin());
    } else {
        pIn = new CConnectorIn(this, n, 0, static_cast<SHORT>(2 * n + 3));
    }
    pIn->SetType(connectorType);
    pIn->SetIndex(n);
    m_inputs.push_back(pIn);
    if (draw && m_pSynth && m_pSynth->m_pWnd && m_pSynth->m_pShownModule == m_pParentInstCustom)
        m_pSynth->RedrawConnectorStrips(this, false);
}

void CInstStreamCode::AddOutput(int connectorType, bool draw)
{
    const int n = GetOutputCount();
    const SHORT pinX = PinXBeside(m_width);
    CConnectorOut* pOut = nullptr;
    if (!m_spareOutputs.empty()) {
        pOut = m_spareOutputs.front();
        m_spareOutputs.erase(m_spareOutputs.begin());
        pOut->SetPinOffset(pinX, pOut->GetPinY());
    } else {
        pOut = new CConnectorOut(this, n, pinX, static_cast<SHORT>(2 * n + 1));
    }
    pOut->SetType(connectorType);
    pOut->SetIndex(n);
    m_outputs.push_back(pOut);
    if (draw && m_pSynth && m_pSynth->m_pWnd && m_pSynth->m_pShownModule == m_pParentInstCustom)
        m_pSynth->RedrawConnectorStrips(this, false);
}

void CInstStreamCode::RemoveLastOutput()
{
    // Output 0 belongs to the descriptor; a linked output keeps its links.
    if (GetOutputCount() < 2 || m_outputs.back()->GetLinkCount() > 0)
        return;
    m_spareOutputs.insert(m_spareOutputs.begin(), m_outputs.back());
    m_outputs.pop_back();
}

void CInstStreamCode::RebuildConnectors(bool keepSurplus)
{
    if (!m_pCodeModule)
        return;
    bool changed = false;

    const std::vector<CConnectorDeclaration>& outs = m_pCodeModule->m_outputs;
    const int d = static_cast<int>(outs.size());
    const int e = GetOutputCount() - 1;
    if (e < d) {
        for (int j = e; j < d; ++j)
            AddOutput(outs[j].type, true);
        changed = true;
    } else if (e > d && !keepSurplus) {
        for (int k = 0; k < e - d; ++k)
            RemoveLastOutput();
        changed = true;
    }
    for (int j = 0; j < d && j + 1 < GetOutputCount(); ++j) {
        CConnectorOut* pOut = m_outputs[j + 1];
        pOut->SetType(outs[j].type);
        pOut->SetIndex(j + 1);
        pOut->SetLabel(outs[j].name);
    }

    const std::vector<CConnectorDeclaration>& ins = m_pCodeModule->m_inputs;
    const int di = static_cast<int>(ins.size());
    const int ei = GetInputCount();
    if (ei < di) {
        for (int i = ei; i < di; ++i)
            AddInput(ins[i].type, true);
        changed = true;
    } else if (ei > di && !keepSurplus) {
        // Only from the end: a linked last input stays and shields the ones before it.
        for (int k = 0; k < ei - di; ++k) {
            if (m_inputs.back()->GetLinkCount() > 0)
                break;
            m_spareInputs.insert(m_spareInputs.begin(), m_inputs.back());
            m_inputs.pop_back();
        }
        changed = true;
    }
    for (int i = 0; i < di && i < GetInputCount(); ++i) {
        CConnectorIn* pIn = m_inputs[i];
        pIn->SetType(ins[i].type);
        pIn->SetIndex(i);
        pIn->SetLabel(ins[i].name);
        pIn->R2L_SetInOutType(NewTriggerId(), ins[i].type);
    }

    SetStreamTypes(m_streamType, NewTriggerId());
    if (changed)
        m_height = std::max(m_height, static_cast<float>(2 * std::max(GetOutputCount(), GetInputCount() + 1)));
}

bool CInstStreamCode::TakesVariableBinding(int connectorType) const
{
    return !IsSoundOrTemplate(connectorType);
}

void CInstStreamCode::BindInputVariables(CCodeModule* pModule)
{
    if (!pModule)
        return;
    for (CConnectorIn* pIn : m_inputs) {
        if (!TakesVariableBinding(pIn->GetType()))
            continue;
        const CString label = pIn->GetLabel();
        for (CVar* pVar : pModule->m_variables)
            if (pVar->m_name == label)
                pVar->SetConnector(pIn);
    }
}

void CInstStreamCode::RefreshInputVariable(DWORD triggerId, int inputIndex)
{
    CConnectorIn* pIn = GetInput(inputIndex);
    if (!m_pCodeModule || !pIn || !TakesVariableBinding(pIn->GetType()))
        return;
    m_pCodeModule->InitVariableInProcesses(pIn->GetLabel(), triggerId);
}

void CInstStreamCode::OnTextChanged(const CMultiLineStateData& state)
{
    m_state = state;
    m_text = m_state.m_text;
    m_translatePending = m_isDsp;
    const bool compileNow = GetAppSettings().m_bCompileAsYouType != 0;
    if (compileNow)
        Compile();
    m_editWnd.Reparse();
    if (!m_pSynth)
        return;
    FireTextOutput();
    if (compileNow) {
        m_pSynth->RequestRebuild(true, false, true);
        if (m_pSynth->m_pWnd)
            m_pSynth->RedrawItem(nullptr, nullptr, 0);
    }
}

void CInstStreamCode::SetData(CStateData* pData)
{
    const CMultiLineStateData* pState = dynamic_cast<const CMultiLineStateData*>(pData);
    if (!pState)
        return;
    m_state = *pState;
    m_text = m_state.m_text;
    m_translatePending = m_isDsp;
    for (CMultiLineEditor* pEditor : {&m_editWnd, &m_drawEditor}) {
        pEditor->RestoreState(m_state);
        pEditor->Reparse();
    }
    Compile();
    if (m_pSynth)
        FireTextOutput();
}

CStateData* CInstStreamCode::GetData()
{
    return m_state.Clone();
}

// ---- connectors and types ------------------------------------------------------------------------------

bool CInstStreamCode::IsOutputStream(int index)
{
    if (!m_pCodeModule || index < 1 || index > static_cast<int>(m_pCodeModule->m_outputs.size()))
        return false;
    return IsGenericStreamType(m_pCodeModule->m_outputs[index - 1].type);
}

bool CInstStreamCode::IsOutputVariable(const CString& name) const
{
    return m_pCodeModule && FindDeclaration(m_pCodeModule->m_outputs, name);
}

bool CInstStreamCode::IsInputStreamVariable(const CString& name) const
{
    if (!m_pCodeModule)
        return false;
    const CConnectorDeclaration* pDecl = FindDeclaration(m_pCodeModule->m_inputs, name);
    return pDecl && IsConnectorTypeInGroup(pDecl->type, kGroupStream);
}

void CInstStreamCode::SetStreamTypes(int connectorType, DWORD triggerId)
{
    m_streamType = connectorType;
    if (!m_pCodeModule)
        return;
    const std::vector<CConnectorDeclaration>& outs = m_pCodeModule->m_outputs;
    for (size_t j = 0; j < outs.size(); ++j)
        AdaptOutputType(static_cast<int>(j) + 1, connectorType, outs[j].type);
    const std::vector<CConnectorDeclaration>& ins = m_pCodeModule->m_inputs;
    for (size_t j = 0; j < ins.size(); ++j)
        AdaptInputType(static_cast<int>(j), connectorType, triggerId, ins[j].type);
}

void CInstStreamCode::R2L_SetInOutType(DWORD id, int connectorType, int index)
{
    if (static_cast<int>(id) == m_lastWaveId)
        return;
    m_lastWaveId = static_cast<int>(id);
    if (IsOutputStream(index))
        SetStreamTypes(connectorType, id);
}

void CInstStreamCode::L2R_ReLinkType(DWORD id, int index)
{
    CConnectorIn* pIn = GetInput(index);
    if (pIn && IsConnectorTypeInGroup(DeclaredInputType(index), kGroupMonoOrPolyStream)) {
        if (static_cast<int>(id) == m_lastWaveId)
            return;
        m_lastWaveId = static_cast<int>(id);
        pIn->R2L_SetInOutType(NewTriggerId(), pIn->GetType());
        return;
    }
    RefreshInputVariable(id, index);
    CInst::L2R_ReLinkType(id, index);
}

void CInstStreamCode::L2R_TriggerId(DWORD id, int index)
{
    RefreshInputVariable(id, index);
}

void CInstStreamCode::OnOutputLinkChanged(int outputIndex)
{
    if (outputIndex == 0)
        return;
    if (IsOutputStream(outputIndex)) {
        const DWORD id = NewTriggerId();
        SetStreamTypes(kConnectorStream, id);
        for (int n = 1; n < GetOutputCount(); ++n)
            if (IsOutputStream(n))
                m_outputs[n]->L2R_ReLinkType(id);
    }
    RebuildConnectors(false);
}

void CInstStreamCode::OnInputLinkChanged(int inputIndex)
{
    const int spare = inputIndex - GetInputCount();
    if (spare >= 0 && spare < static_cast<int>(m_spareInputs.size()) && m_spareInputs[spare]->GetLinkCount() > 0)
        while (GetInputCount() <= inputIndex)
            AddInput(kConnectorTemplate, true);
    RebuildConnectors(false);
}

// ---- data block and code -------------------------------------------------------------------------------

void CInstStreamCode::R2L_AllocateOffsets(DWORD id, int& offset, int index)
{
    (void)index;
    if (static_cast<int>(id) == m_lastAllocId)
        return;
    m_lastAllocId = static_cast<int>(id);
    // Indexed by output; output 0, the text, has no slot.
    m_outputOffsets.assign(static_cast<size_t>(GetOutputCount()), 0);
    if (!m_pCodeModule) {
        for (CConnectorIn* pIn : m_inputs)
            pIn->R2L_AllocateOffsets(id, offset);
        return;
    }
    const std::vector<CConnectorDeclaration>& outs = m_pCodeModule->m_outputs;
    for (size_t j = 0; j < outs.size(); ++j) {
        m_pCodeModule->SetVariableOffset(outs[j].name, offset);
        if (j + 1 < m_outputOffsets.size())
            m_outputOffsets[j + 1] = offset;
        offset += GetStreamSlotSize(outs[j].type);
    }
    for (CConnectorIn* pIn : m_inputs)
        pIn->R2L_AllocateOffsets(id, offset);
    for (CVar* pVar : m_pCodeModule->m_variables) {
        if (IsInputStreamVariable(pVar->m_name) || IsOutputVariable(pVar->m_name))
            continue;
        m_pCodeModule->SetVariableOffset(pVar->m_name, offset);
        offset += pVar->GetDataSize();
    }
    m_inputOffsets.assign(static_cast<size_t>(GetInputCount()), -1);
    for (int i = 0; i < GetInputCount(); ++i)
        m_inputOffsets[i] = m_inputs[i]->GetOffset(id);
    // Stream inputs read the upstream value where it lies.
    const std::vector<CConnectorDeclaration>& ins = m_pCodeModule->m_inputs;
    for (int i = 0; i < GetInputCount() && i < static_cast<int>(ins.size()); ++i)
        if (IsInputStreamVariable(ins[i].name))
            m_pCodeModule->SetVariableOffset(ins[i].name, m_inputOffsets[i]);
}

CString CInstStreamCode::R2L_GetString(DWORD id, int index)
{
    (void)id, (void)index;
    if (!m_pCodeModule)
        return CString();
    if (!m_isDsp)
        return m_pCodeModule->Dump();
    try {
        return GetAssemblerText();
    } catch (const CDspTranslatorError&) {
        return CString();
    } catch (const std::exception&) {
        return CString();
    }
}

// ---- stored record -----------------------------------------------------------------------------------

void CInstStreamCode::SaveEditorState(CArchive& ar)
{
    ar << static_cast<int>(m_state.m_lineFlags.size());
    for (const auto& [line, flags] : m_state.m_lineFlags)
        ar << line << flags;
}

void CInstStreamCode::LoadEditorState(CArchive& ar, short version)
{
    if (version < kVersionLineFlags)
        return;
    int count = 0;
    ar >> count;
    if (version < kVersionLineFlagMap) {
        // One value per line, zero for a line without flags.
        if (count <= 0)
            return;
        ar.CheckAvailable(static_cast<ULONGLONG>(count), 4);
        m_state.m_lineFlags.clear();
        for (int i = 0; i < count; ++i) {
            int flags = 0;
            ar >> flags;
            if (flags != 0)
                m_state.m_lineFlags[i] = flags;
        }
        return;
    }
    if (count < 0)
        AfxThrowArchiveException(CArchiveException::badSchema);
    ar.CheckAvailable(static_cast<ULONGLONG>(count), 8);
    m_state.m_lineFlags.clear();
    for (int i = 0; i < count; ++i) {
        int line = 0, flags = 0;
        ar >> line >> flags;
        m_state.m_lineFlags[line] = flags;
    }
}

void CInstStreamCode::LoadConnectorCounts(CArchive& ar)
{
    BYTE inputs = 0, outputs = 0;
    ar >> inputs >> outputs;
    for (int i = 0; i < inputs; ++i)
        AddInput(kConnectorTemplate, false);
    for (int i = 0; i < outputs; ++i)
        AddOutput(kConnectorTemplate, false);
}

void CInstStreamCode::SaveData(CArchive& ar)
{
    // One byte per count: more connectors than that cannot be read back.
    if (GetInputCount() > 255 || GetOutputCount() - 1 > 255)
        AfxThrowArchiveException(CArchiveException::badIndex);
    ar << m_width << m_height << static_cast<BYTE>(GetInputCount()) << static_cast<BYTE>(GetOutputCount() - 1);
    const bool exportMode = m_pSynth && m_pSynth->m_export;
    if (!exportMode) {
        ar << m_state.m_text;
        SaveEditorState(ar);
    }
    CCodeModule* pModule = m_pCodeModule;
    std::unique_ptr<CCodeModule> pExported;
    if (ExportTarget != 2) {
        CEngineLock lock(g_engineMutex);
        pExported.reset(AssembleOwnText(ExportTarget));
        pModule = pExported.get();
    }
    if (pModule) {
        ar << static_cast<BYTE>(1);
        pModule->Save(ar);
    } else {
        ar << static_cast<BYTE>(0);
    }
}

void CInstStreamCode::LoadOld(CArchive& ar, short version)
{
    const bool exportMode = m_pSynth && m_pSynth->m_export;
    BYTE present = 0;
    ar >> present;
    if (present)
        SkipModule(ar, version);
    if (!exportMode)
        ar >> m_state.m_text;
    UpgradeStageSyntax(this, version);
    float width = 0, height = 0;
    ar >> width >> height;
    Resize(Gdiplus::SizeF(width + 4, height + 2));
    LoadConnectorCounts(ar);
    CString dropped;
    BYTE droppedFlag = 0;
    ar >> dropped >> droppedFlag;
    if (version >= kVersionSecondModule) {
        ar >> present;
        if (present)
            SkipModule(ar, version);
    }
    LoadEditorState(ar, version);
}

void CInstStreamCode::LoadData(CArchive& ar, short version)
{
    const bool hasEngine = m_pSynth != nullptr;
    const bool exportMode = m_pSynth && m_pSynth->m_export;
    SetCodeModule(nullptr);
    if (version >= kVersionNewLayout) {
        float width = 0, height = 0;
        ar >> width >> height;
        Resize(Gdiplus::SizeF(width + 4, height + 2));
        LoadConnectorCounts(ar);
        if (!exportMode) {
            ar >> m_state.m_text;
            LoadEditorState(ar, version);
        }
        BYTE count = 0;
        ar >> count;
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<CCodeModule> pModule(new CCodeModule);
            pModule->Load(ar, version);
            // Only code assembled by this version for this target is taken as it is.
            if (pModule->m_target == 2 && version >= kVersionStoredModule)
                SetCodeModule(pModule.release());
        }
    } else {
        LoadOld(ar, version);
    }

    if (exportMode || (m_isDsp && !hasEngine)) {
        m_text.Empty();
        m_translatePending = 0;
    } else {
        m_text = m_state.m_text;
        m_translatePending = m_isDsp;
    }
    m_drawEditorParsed = 0;
    m_drawEditor.RestoreState(m_state);

    if (m_pCodeModule || !hasEngine) {
        m_fireOnInit = 0;
    } else {
        AssembleOwnModule();
        m_fireOnInit = 1;
    }
    RebuildConnectors(true);
    BindInputVariables(m_pCodeModule);
}

// ---- upgrade of old texts ------------------------------------------------------------------------------

bool UpgradeStageText(CString& text, bool isDsp, int version)
{
    bool rewritten = false;
    if (version <= kVersionStageOne) {
        for (int p = text.Find("stage"); p >= 0; p = text.Find("stage", p + 5)) {
            if (!isDsp) {
                const int semicolon = text.Find(';', p + 5);
                if (semicolon < 0)
                    continue;
                CString middle = text.Mid(p + 5, semicolon - p - 5);
                if (middle.Trim() != "1")
                    continue;
                const CString statement = text.Mid(p, semicolon - p + 1);
                text.Replace(statement, "stage2;");
                rewritten = true;
            } else {
                const int open = text.Find('(', p);
                if (open < 0)
                    continue;
                CString head = text.Mid(p, open - p);
                if (head.Trim() != "stage")
                    continue;
                const int close = text.Find(')', open);
                if (close < 0)
                    continue;
                CString inner = text.Mid(open + 1, close - open - 1);
                if (inner.Trim() != "1")
                    continue;
                const CString statement = text.Mid(p, close - p + 1);
                text.Replace(statement, "stage(2)");
                rewritten = true;
            }
        }
    }
    if (version <= kVersionCompatibilityLine)
        text = CString(kCompatibilityLine) + text;
    return rewritten;
}

void UpgradeStageSyntax(CInstStreamCode* pInst, int version)
{
    if (!pInst || version > kVersionLineFlagMap)
        return;
    if (UpgradeStageText(pInst->GetState().m_text, pInst->IsDsp(), version) && pInst->GetSynth())
        pInst->GetSynth()->m_codeRewritten = 1;
}
