#include "components/maths/EvaluatorComponent.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstSymbol.h"
#include "editor/support/FacePrimitives.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/Resources.h"

namespace {

constexpr UINT kIdsName = 23833;
constexpr UINT kIdsDescription = 23834;
const char kUnusedLabel[] = "*n/a";
// Pins are 16-bit; a wider face than this is of no use.
constexpr float kMaxWidth = 10000.0f;

ITextMeasurer* s_pLabelMeasurer = nullptr;

SHORT PinFromWidth(float width) { return static_cast<SHORT>(static_cast<int>(width)); }

} // namespace

CInstMathEvaluator::CInstMathEvaluator(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    m_width = GetMinimumWidth();
    SetOutputPins();
    AddToSoundList();
}

CInstMathEvaluator::~CInstMathEvaluator()
{
    for (CConnectorIn* pIn : m_spareInputs)
        delete pIn;
}

void CInstMathEvaluator::SetLabelMeasurer(ITextMeasurer* pMeasure) { s_pLabelMeasurer = pMeasure; }

CString CInstMathEvaluator::GetName() { return LoadResString(kIdsName); }

CString CInstMathEvaluator::GetDescription() { return LoadResString(kIdsDescription); }

float CInstMathEvaluator::GetMinimumWidth() const
{
    const CInstSymbol* pSymbol = GetSymbol();
    return (pSymbol ? pSymbol->GetFaceRect().Width : 2.0f) - 2.0f;
}

const CConnectorIn* CInstMathEvaluator::GetSpareInput(int i) const
{
    return i >= 0 && i < GetSpareInputCount() ? m_spareInputs[static_cast<size_t>(i)] : nullptr;
}

void CInstMathEvaluator::SetOutputPins()
{
    for (int i = 0; i < GetOutputCount(); ++i) {
        CConnectorOut* pOut = m_outputs[static_cast<size_t>(i)];
        pOut->SetIndex(i);
        pOut->SetPinOffset(PinFromWidth(m_width), pOut->GetPinY());
    }
}

// ---- record ---------------------------------------------------------------------------------------

void CInstMathEvaluator::LoadData(CArchive& ar, short version)
{
    (void)version;
    ar.CheckAvailable(sizeof(BYTE) + 2 * sizeof(float));
    BYTE count = 0;
    float width = 0.0f;
    float result = 0.0f;
    ar >> count >> width >> result;
    const float minimum = GetMinimumWidth();
    m_width = width >= minimum ? std::min(width, kMaxWidth) : minimum;   // also NaN
    m_result = result;
    for (int i = 0; i < count; ++i) {
        const int k = GetInputCount();
        auto* pIn = new CConnectorIn(this, k, 0, static_cast<SHORT>(2 * k + 3));
        pIn->SetType(kConnectorFloat);
        m_inputs.push_back(pIn);
    }
    SetOutputPins();
}

void CInstMathEvaluator::SaveData(CArchive& ar)
{
    const int variableInputs = std::clamp(GetInputCount() - 1, 0, kMaxVariableInputs);
    ar << static_cast<BYTE>(variableInputs) << m_width << m_result;
}

// ---- variable inputs --------------------------------------------------------------------------------

int CInstMathEvaluator::GetVariableInputTarget() const
{
    return std::min(m_evaluator.getVariableCount(), kMaxVariableInputs);
}

void CInstMathEvaluator::AppendVariableInput(CConnectorIn* pIn)
{
    const int k = GetInputCount();
    pIn->SetIndex(k);
    pIn->SetPinOffset(0, static_cast<SHORT>(2 * k + 3));
    pIn->SetType(kConnectorFloat);
    m_inputs.push_back(pIn);
}

void CInstMathEvaluator::CompileFromInput()
{
    CConnectorIn* pIn = GetInput(0);
    const CString text = pIn ? pIn->GetString(NewTriggerId()) : CString();
    m_evaluator.clearVariables();
    m_bCompiledOk = m_evaluator.compileExpression(text);
}

void CInstMathEvaluator::SyncVariableInputs()
{
    const int n = GetVariableInputTarget();
    // A spare that an undo linked again comes back with every spare before it, whatever n is.
    int lastLinked = -1;
    for (int i = 0; i < GetSpareInputCount(); ++i) {
        if (m_spareInputs[static_cast<size_t>(i)]->GetLinkCount() > 0)
            lastLinked = i;
    }
    if (lastLinked >= 0) {
        for (int i = 0; i <= lastLinked; ++i)
            AppendVariableInput(m_spareInputs[static_cast<size_t>(i)]);
        m_spareInputs.erase(m_spareInputs.begin(), m_spareInputs.begin() + lastLinked + 1);
    }
    while (GetInputCount() - 1 < n && !m_spareInputs.empty()) {
        CConnectorIn* pIn = m_spareInputs.front();
        m_spareInputs.erase(m_spareInputs.begin());
        AppendVariableInput(pIn);
    }
    while (GetInputCount() - 1 < n) {
        const int k = GetInputCount();
        AppendVariableInput(new CConnectorIn(this, k, 0, static_cast<SHORT>(2 * k + 3)));
    }
}

void CInstMathEvaluator::TrimVariableInputs()
{
    const int n = GetVariableInputTarget();
    while (GetInputCount() - 1 > n && m_inputs.back()->GetLinkCount() == 0) {
        m_spareInputs.insert(m_spareInputs.begin(), m_inputs.back());
        m_inputs.pop_back();
    }
}

void CInstMathEvaluator::LabelVariableInputs()
{
    const std::vector<std::string> names = m_evaluator.getVariableNames();
    for (int k = 1; k < GetInputCount(); ++k) {
        CConnectorIn* pIn = m_inputs[static_cast<size_t>(k)];
        pIn->SetType(kConnectorFloat);
        pIn->SetLabel(k <= GetVariableInputTarget() ? CString(names[static_cast<size_t>(k - 1)].c_str())
                                                    : CString(kUnusedLabel));
    }
}

void CInstMathEvaluator::ReadVariableInputs()
{
    const DWORD id = NewTriggerId();
    for (int k = 1; k < GetInputCount(); ++k) {
        CConnectorIn* pIn = m_inputs[static_cast<size_t>(k)];
        const CString label = pIn->GetLabel();
        if (double* pValue = m_evaluator.findVariable(label))
            *pValue = static_cast<double>(pIn->GetFloat(id));
    }
}

// ---- operations ---------------------------------------------------------------------------------------

void CInstMathEvaluator::Init()
{
    CompileFromInput();
    SyncVariableInputs();
    LabelVariableInputs();
}

bool CInstMathEvaluator::IsInputLinked(int index)
{
    (void)index;
    return true;
}

float CInstMathEvaluator::R2L_GetFloat(DWORD id, int index)
{
    (void)id, (void)index;
    return m_result;
}

void CInstMathEvaluator::L2R_TriggerId(DWORD id, int index)
{
    if (index == 0 || !m_bCompiledOk) {
        CompileFromInput();
        SyncVariableInputs();
        TrimVariableInputs();
        LabelVariableInputs();
    }
    ReadVariableInputs();
    double value = 0.0;
    m_result = m_evaluator.evaluate(value) ? static_cast<float>(value) : 0.0f;
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(id);
}

// ---- face -------------------------------------------------------------------------------------------

bool CInstMathEvaluator::Resize(const Gdiplus::SizeF& size)
{
    const float defaultWidth = GetMinimumWidth() + 2.0f;
    const float requested = size.Width >= defaultWidth ? std::min(size.Width, kMaxWidth) : defaultWidth;
    const float width = std::round(requested - 2.0f);
    const bool changed = width != m_width;
    m_width = width;
    SetOutputPins();
    return changed;
}

Gdiplus::RectF CInstMathEvaluator::GetBodyRect(float scale)
{
    const int rows = std::max({GetInputCount() + 1, GetOutputCount() + 1, 2});
    return Gdiplus::RectF((static_cast<float>(m_x) - 1.0f) * scale, static_cast<float>(m_y) * scale,
                          (m_width + 2.0f) * scale, static_cast<float>(2 * rows + 1) * scale);
}

Gdiplus::RectF CInstMathEvaluator::GetLabelRect(const Gdiplus::PointF& position)
{
    return Gdiplus::RectF(position.X, position.Y - 1.5f, m_width + 2.0f, 2.0f);
}

void CInstMathEvaluator::Draw(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                              const Gdiplus::RectF* pClip, int flags)
{
    if (CInstSymbol* pSymbol = GetSymbol()) {
        const int rows = std::max(GetInputCount(), GetOutputCount());
        if (CGOPrimitiveElement* pBackground = pSymbol->FindPrimitive(kKindStdPrimitiveBackground))
            pBackground->SetRect(Gdiplus::RectF(0, 0, m_width, static_cast<float>(2 * rows + 3)));
        if (CGOPrimitiveElement* pTitle = pSymbol->FindPrimitive(kKindStdPrimitiveTitle))
            pTitle->SetRect(Gdiplus::RectF(0, 0, m_width, 0));
    }
    CInst::Draw(pGraphics, position, scale, pClip, flags);
}

CString CInstMathEvaluator::GetFittedLabel(int i, ITextMeasurer* pMeasure) const
{
    if (i < 1 || i >= GetInputCount())
        return CString();
    const CString text =
        i > GetVariableInputTarget() ? CString(kUnusedLabel) : m_inputs[static_cast<size_t>(i)]->GetLabel();
    if (text.IsEmpty() || m_width <= 2.0f)
        return CString();
    return CGOStdPrimitiveLabel::FitText(text, m_width - 2.0f, pMeasure);
}

void CInstMathEvaluator::DrawCustom(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                                    const Gdiplus::RectF* pClip, int flags)
{
    (void)pClip, (void)flags;
    const Gdiplus::PointF origin(position.X, position.Y);
    for (int i = 1; i < GetInputCount(); ++i) {
        const CString text = GetFittedLabel(i, s_pLabelMeasurer);
        if (text.IsEmpty())
            continue;
        CGOStdPrimitiveInputLabel label(i, text, m_width - 2.0f);
        label.SetRect(Gdiplus::RectF(0, 2.0f * static_cast<float>(i) + 2.2f, m_width - 2.0f, 1.6f));
        if (label.IsVisible())
            label.Draw(pGraphics, scale, origin);
    }
}
