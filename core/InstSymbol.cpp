#include "core/InstSymbol.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/Connector.h"
#include "core/ConnectorSymbol.h"
#include "core/ConnectorTypes.h"
#include "core/InstErrors.h"
#include "editor/support/FacePrimitives.h"
#include "platform/win32/Resources.h"
#include "plugin/RunMode.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// Faces exist only in the editor; the runtimes keep connectors, titles and flags.
bool MakesFaces() { return GetRunMode() == kRunModeEditor; }

CString ResourceText(WORD resourceId) { return resourceId == 0 ? CString() : LoadResString(resourceId); }

// Pin y of a standard-face row counted from 1.
float RowPinY(int row) { return 2.0f * static_cast<float>(row) + 1.0f; }

SHORT CutToShort(float v) { return static_cast<SHORT>(static_cast<int>(v)); }

} // namespace

CSymbolConnector::CSymbolConnector(CGOConnectorSymbol* pSymbol, const CString& label, const CString& description,
                                   float pinX, float pinY)
    : m_pSymbol(pSymbol), m_label(label), m_description(description), m_pinX(pinX), m_pinY(pinY)
{
}

int CSymbolConnector::GetConnectorType() const { return m_pSymbol ? m_pSymbol->GetTypeId() : 0; }
SHORT CSymbolConnector::GetPinOffsetX() const { return CutToShort(m_pinX); }
SHORT CSymbolConnector::GetPinOffsetY() const { return CutToShort(m_pinY); }

CInstSymbol::CInstSymbol(int typeId) : m_typeId(static_cast<SHORT>(typeId)) {}

CInstSymbol::~CInstSymbol() = default;

// The symbol of a connector type, or the descriptor error; called before anything is changed.
static CGOConnectorSymbol* RequireSymbol(SHORT typeId, int connectorType, bool input)
{
    CGOConnectorSymbol* pSymbol = GetConnectorSymbol(connectorType);
    if (!pSymbol) {
        CString text;
        text.Format(input ? "Symbol %d: input symbol %d not found" : "Symbol %d: output symbol %d not found",
                    static_cast<int>(typeId), connectorType);
        throw CInstLoadError(text);
    }
    return pSymbol;
}

void CInstSymbol::SetTitle(const CString& text, bool titleFlag)
{
    m_faceRect = RectF(-1, 0, 0, 2);
    m_title = text;
    if (!MakesFaces())
        return;
    AddPrimitive(std::make_unique<CGOStdPrimitiveBackground>(RectF(0, 0, 9, 11)));
    AddPrimitive(std::make_unique<CGOStdPrimitiveTitle>(RectF(0, 0, 9, 0), text, titleFlag ? 1 : 0));
}

void CInstSymbol::SetTitleFromResource(WORD resourceId, bool titleFlag) { SetTitle(ResourceText(resourceId), titleFlag); }

void CInstSymbol::AddInput(float y, int connectorType, const CString& label, const CString& description)
{
    CGOConnectorSymbol* pSymbol = RequireSymbol(m_typeId, connectorType, true);
    m_inputs.emplace_back(pSymbol, label, description, 0.0f, y);
}

void CInstSymbol::AddOutput(float y, int connectorType, const CString& label, const CString& description)
{
    CGOConnectorSymbol* pSymbol = RequireSymbol(m_typeId, connectorType, false);
    m_outputs.emplace_back(pSymbol, label, description, m_faceRect.Width - 2, y);
}

void CInstSymbol::AddLabelled(bool input, int row, int connectorType, CString label, CString description,
                              float middleWidth)
{
    // A lone text names the connector and puts nothing on the face.
    if (description.IsEmpty()) {
        description = label;
        label.Empty();
    }
    if (input)
        AddInput(RowPinY(row), connectorType, label, description);
    else
        AddOutput(RowPinY(row), connectorType, label, description);
    if (!MakesFaces() || label.IsEmpty())
        return;
    if (input)
        AddPrimitive(std::make_unique<CGOStdPrimitiveInputLabel>(row - 1, label, middleWidth));
    else
        AddPrimitive(std::make_unique<CGOStdPrimitiveOutputLabel>(row - 1, label, middleWidth));
}

void CInstSymbol::AddLabelledInput(int row, int connectorType, const CString& label, const CString& description,
                                   float middleWidth)
{
    AddLabelled(true, row, connectorType, label, description, middleWidth);
}

void CInstSymbol::AddLabelledOutput(int row, int connectorType, const CString& label, const CString& description,
                                    float middleWidth)
{
    AddLabelled(false, row, connectorType, label, description, middleWidth);
}

void CInstSymbol::AddInputRes(int row, int connectorType, WORD labelResource, WORD descriptionResource,
                              float middleWidth)
{
    AddLabelled(true, row, connectorType, ResourceText(labelResource), ResourceText(descriptionResource), middleWidth);
}

void CInstSymbol::AddOutputRes(int row, int connectorType, WORD labelResource, WORD descriptionResource,
                               float middleWidth)
{
    AddLabelled(false, row, connectorType, ResourceText(labelResource), ResourceText(descriptionResource), middleWidth);
}

void CInstSymbol::AddInputGroupLabel(int row, int count, const CString& text)
{
    if (MakesFaces())
        AddPrimitive(std::make_unique<CGOStdPrimitiveInputGroupLabel>(row - 1, count, text));
}

void CInstSymbol::AddOutputGroupLabel(int row, int count, const CString& text)
{
    if (MakesFaces())
        AddPrimitive(std::make_unique<CGOStdPrimitiveOutputGroupLabel>(row - 1, count, text));
}

void CInstSymbol::MakeEditFace(int connectorType, const CString& title)
{
    CGOConnectorSymbol* pIn = RequireSymbol(m_typeId, connectorType, true);
    CGOConnectorSymbol* pOut = RequireSymbol(m_typeId, connectorType, false);
    const float w = connectorType == kConnectorBoolean ? 10.0f : 14.0f;
    m_faceRect = RectF(-1, -1, w, 4);
    m_title = title;
    m_inputs.emplace_back(pIn, CString(), CString(), 0.0f, 1.0f);
    m_outputs.emplace_back(pOut, CString(), CString(), w - 2, 1.0f);
    if (!MakesFaces())
        return;
    AddPrimitive(std::make_unique<CGOEditPrimitiveBackground>(0, RectF(0, -0.4f, w - 2, 2.8f)));
    if (connectorType == kConnectorFloat || connectorType == kConnectorInt) {
        AddPrimitive(std::make_unique<CGOEditPrimitiveEditArea>(0, RectF(1, 0, w - 5, 2)));
        AddPrimitive(std::make_unique<CGOEditPrimitiveDragArea>(RectF(w - 4, 0, 1, 2)));
    } else {
        AddPrimitive(std::make_unique<CGOEditPrimitiveEditArea>(0, RectF(1, 0, w - 4, 2)));
    }
}

void CInstSymbol::MakeInOutFace(int inType, int outType, int style, const CString& text, float width)
{
    CGOConnectorSymbol* pIn = RequireSymbol(m_typeId, inType, true);
    CGOConnectorSymbol* pOut = RequireSymbol(m_typeId, outType, false);
    m_faceRect = RectF(-1, 0, width, 2);
    m_title = text;
    m_inputs.emplace_back(pIn, CString(), CString(), 0.0f, 1.0f);
    m_outputs.emplace_back(pOut, CString(), CString(), width - 2, 1.0f);
    if (MakesFaces())
        AddPrimitive(std::make_unique<CGOInOutPrimitiveBackground>(style, text, RectF(0, 0, width - 2, 2)));
}

void CInstSymbol::MakeInputFace(int inType, int style, const CString& text, float width)
{
    CGOConnectorSymbol* pIn = RequireSymbol(m_typeId, inType, true);
    m_faceRect = RectF(-1, 0, width, 2);
    m_title = text;
    m_inputs.emplace_back(pIn, CString(), CString(), 0.0f, 1.0f);
    if (MakesFaces())
        AddPrimitive(std::make_unique<CGOInOutPrimitiveBackground>(style, text, RectF(0, 0, width - 1, 2)));
}

void CInstSymbol::MakeOutputFace(int outType, int style, const CString& text, float width)
{
    CGOConnectorSymbol* pOut = RequireSymbol(m_typeId, outType, false);
    m_faceRect = RectF(-1, 0, width, 2);
    m_title = text;
    m_outputs.emplace_back(pOut, CString(), CString(), width - 2, 1.0f);
    if (MakesFaces())
        AddPrimitive(std::make_unique<CGOInOutPrimitiveBackground>(style, text, RectF(-1, 0, width - 1, 2)));
}

void CInstSymbol::MakeInlineFace1In1Out(int inType, int outType, const CString& title, const CString& text,
                                        float width)
{
    CGOConnectorSymbol* pIn = RequireSymbol(m_typeId, inType, true);
    CGOConnectorSymbol* pOut = RequireSymbol(m_typeId, outType, false);
    m_faceRect = RectF(-1, 0, width, 2);
    m_title = title;
    m_inputs.emplace_back(pIn, CString(), CString(), 0.0f, 1.0f);
    m_outputs.emplace_back(pOut, CString(), CString(), width - 2, 1.0f);
    if (MakesFaces())
        AddPrimitive(std::make_unique<CGOInlinePrimitiveBackground>(0, text, RectF(0, 0.125f, width - 2, 1.75f)));
}

void CInstSymbol::MakeInlineFace1In2Out(int inType, int out1Type, int out2Type, const CString& title,
                                        const CString& text, float width)
{
    CGOConnectorSymbol* pIn = RequireSymbol(m_typeId, inType, true);
    CGOConnectorSymbol* pOut1 = RequireSymbol(m_typeId, out1Type, false);
    CGOConnectorSymbol* pOut2 = RequireSymbol(m_typeId, out2Type, false);
    m_faceRect = RectF(-1, 0, width, 4);
    m_title = title;
    m_inputs.emplace_back(pIn, CString(), CString(), 0.0f, 1.0f);
    m_outputs.emplace_back(pOut1, CString(), CString(), width - 2, 1.0f);
    m_outputs.emplace_back(pOut2, CString(), CString(), width - 2, 3.0f);
    if (MakesFaces())
        AddPrimitive(std::make_unique<CGOInlinePrimitiveBackground>(0, text, RectF(0, 0.125f, width - 2, 1.75f)));
}

void CInstSymbol::MakeRoundFace2In1Out(int in1Type, int in2Type, int outType, int style, const CString& title,
                                       const CString& text)
{
    CGOConnectorSymbol* pIn1 = RequireSymbol(m_typeId, in1Type, true);
    CGOConnectorSymbol* pIn2 = RequireSymbol(m_typeId, in2Type, true);
    CGOConnectorSymbol* pOut = RequireSymbol(m_typeId, outType, false);
    m_faceRect = RectF(-1, 0, 6, 4);
    m_title = title;
    m_inputs.emplace_back(pIn1, CString(), CString(), 0.0f, 1.0f);
    m_inputs.emplace_back(pIn2, CString(), CString(), 0.0f, 3.0f);
    m_outputs.emplace_back(pOut, CString(), CString(), 4.0f, 2.0f);
    if (MakesFaces())
        AddPrimitive(std::make_unique<CGORoundPrimitiveBackground>(style, text, RectF(1, 1, 2, 2)));
}

void CInstSymbol::AddHelpText(const CString& text)
{
    if (!text.IsEmpty())
        m_helpLines.push_back(text);
}

bool CInstSymbol::HasTag(const CString& text) const
{
    return std::find(m_tags.begin(), m_tags.end(), text) != m_tags.end();
}

void CInstSymbol::AddPrimitive(std::unique_ptr<CGOPrimitiveElement> pPrimitive)
{
    if (pPrimitive)
        m_primitives.push_back(std::move(pPrimitive));
}

CGOPrimitiveElement* CInstSymbol::GetPrimitive(int i) const
{
    return i >= 0 && i < GetPrimitiveCount() ? m_primitives[static_cast<size_t>(i)].get() : nullptr;
}

CGOPrimitiveElement* CInstSymbol::FindPrimitive(int kind) const
{
    for (const auto& p : m_primitives)
        if (p->GetKind() == kind)
            return p.get();
    return nullptr;
}

CGOPrimitiveBackground* CInstSymbol::FindBackgroundPrimitive() const
{
    for (const auto& p : m_primitives)
        if (p->IsBackground())
            return static_cast<CGOPrimitiveBackground*>(p.get());
    return nullptr;
}

std::vector<CGOStdPrimitiveLabel*> CInstSymbol::GetLabelPrimitives(bool inputs) const
{
    const int kind = inputs ? kKindStdPrimitiveInputLabel : kKindStdPrimitiveOutputLabel;
    std::vector<CGOStdPrimitiveLabel*> labels;
    for (const auto& p : m_primitives)
        if (p->GetKind() == kind)
            labels.push_back(static_cast<CGOStdPrimitiveLabel*>(p.get()));
    std::stable_sort(labels.begin(), labels.end(), [](const CGOStdPrimitiveLabel* a, const CGOStdPrimitiveLabel* b) {
        return a->GetConnectorIndex() < b->GetConnectorIndex();
    });
    return labels;
}

void CInstSymbol::DrawPrimitives(Gdiplus::Graphics* pGraphics, float zoom, const PointF& position, bool shadowPass)
{
    for (const auto& p : m_primitives) {
        if (shadowPass) {
            if (p->IsBackground())
                static_cast<CGOPrimitiveBackground*>(p.get())->DrawShadowIfVisible(pGraphics, zoom, position);
        } else if (p->IsVisible()) {
            p->Draw(pGraphics, zoom, position);
        }
    }
}

const CSymbolConnector* CInstSymbol::GetInput(int i) const
{
    return i >= 0 && i < GetInputCount() ? &m_inputs[static_cast<size_t>(i)] : nullptr;
}

const CSymbolConnector* CInstSymbol::GetOutput(int i) const
{
    return i >= 0 && i < GetOutputCount() ? &m_outputs[static_cast<size_t>(i)] : nullptr;
}

CSymbolConnector* CInstSymbol::GetInput(int i)
{
    return const_cast<CSymbolConnector*>(static_cast<const CInstSymbol*>(this)->GetInput(i));
}

CSymbolConnector* CInstSymbol::GetOutput(int i)
{
    return const_cast<CSymbolConnector*>(static_cast<const CInstSymbol*>(this)->GetOutput(i));
}

bool CInstSymbol::HasConnectorOfType(int connectorType) const
{
    auto admits = [connectorType](const CSymbolConnector& entry) {
        switch (const int type = entry.GetConnectorType()) {
        case kConnectorStream:
            return type == connectorType || IsConnectorTypeInGroup(connectorType, kGroupFloatStream);
        case kConnectorStreamDouble:
            return type == connectorType || IsConnectorTypeInGroup(connectorType, kGroupDoubleStream);
        case kConnectorStreamBoolean:
            return type == connectorType || IsConnectorTypeInGroup(connectorType, kGroupBooleanStream);
        default:
            return type == connectorType;
        }
    };
    return std::any_of(m_inputs.begin(), m_inputs.end(), admits) ||
           std::any_of(m_outputs.begin(), m_outputs.end(), admits);
}

void LayoutInstSymbol(ITextMeasurer* pMeasure, CInstSymbol* pSymbol)
{
    if (!MakesFaces() || !pMeasure || !pSymbol)
        return;
    auto& primitives = pSymbol->m_primitives;
    if (primitives.size() < 2 || primitives[0]->GetKind() != kKindStdPrimitiveBackground ||
        primitives[1]->GetKind() != kKindStdPrimitiveTitle) {
        CString text;
        text.Format("Symbol %d: not a standard face", static_cast<int>(pSymbol->m_typeId));
        throw CInstLoadError(text, kInstErrorNotStandardFace);
    }

    float maxY = pSymbol->m_faceRect.Height;
    for (const auto* pEntries : {&pSymbol->m_inputs, &pSymbol->m_outputs})
        for (const CSymbolConnector& entry : *pEntries)
            maxY = std::max(maxY, entry.GetPinY());

    const int rows = std::max(0, static_cast<int>(maxY / 2));
    std::vector<float> inputWidth(static_cast<size_t>(rows)), outputWidth(inputWidth), middleWidth(inputWidth);
    auto inRange = [rows](int r) { return r >= 0 && r < rows; };
    auto isLaidOut = [](int kind) {
        return kind == kKindStdPrimitiveInputGroupLabel || kind == kKindStdPrimitiveOutputGroupLabel ||
               kind == kKindStdPrimitiveInputLabel || kind == kKindStdPrimitiveOutputLabel;
    };

    // What each row needs, from the measured label texts.
    for (size_t i = 2; i < primitives.size(); ++i) {
        CGOPrimitiveElement* p = primitives[i].get();
        const int kind = p->GetKind();
        if (!isLaidOut(kind))
            continue;
        const float w = p->GetPreferredSize(pMeasure).Width;
        if (kind == kKindStdPrimitiveInputLabel || kind == kKindStdPrimitiveOutputLabel) {
            auto* pLabel = static_cast<CGOStdPrimitiveLabel*>(p);
            const int r = pLabel->GetConnectorIndex();
            if (!inRange(r))
                continue;
            auto& side = kind == kKindStdPrimitiveInputLabel ? inputWidth : outputWidth;
            side[static_cast<size_t>(r)] += w;
            middleWidth[static_cast<size_t>(r)] += pLabel->GetExtraWidth();
        } else {
            auto* pGroup = static_cast<CGOStdPrimitiveGroupLabel*>(p);
            if (pGroup->GetCaption().IsEmpty())
                continue;
            auto& side = kind == kKindStdPrimitiveInputGroupLabel ? inputWidth : outputWidth;
            for (int r = pGroup->GetFirstIndex(); r < pGroup->GetFirstIndex() + pGroup->GetCount(); ++r)
                if (inRange(r))
                    side[static_cast<size_t>(r)] += w;
        }
    }

    float width = std::max(pSymbol->m_faceRect.Width, std::ceil(primitives[1]->GetPreferredSize(pMeasure).Width));
    // Row needs are cut to whole units, not rounded up.
    auto widenTo = [&width](float need) {
        if (need > width)
            width = std::trunc(need);
    };
    for (size_t r = 0; r < static_cast<size_t>(rows); ++r) {
        if (middleWidth[r] > 0) {
            widenTo(2 * inputWidth[r] + middleWidth[r] + 2);
            widenTo(2 * outputWidth[r] + middleWidth[r] + 2);
        }
        widenTo(inputWidth[r] + outputWidth[r] + 2);
    }

    // Group labels take the width of their widest row; outputs end at the right edge.
    for (size_t i = 2; i < primitives.size(); ++i) {
        CGOPrimitiveElement* p = primitives[i].get();
        const int kind = p->GetKind();
        if (!isLaidOut(kind))
            continue;
        RectF rect = p->GetRect();
        if (kind == kKindStdPrimitiveInputGroupLabel || kind == kKindStdPrimitiveOutputGroupLabel) {
            auto* pGroup = static_cast<CGOStdPrimitiveGroupLabel*>(p);
            const auto& side = kind == kKindStdPrimitiveInputGroupLabel ? inputWidth : outputWidth;
            float widest = 0;
            for (int r = pGroup->GetFirstIndex(); r < pGroup->GetFirstIndex() + pGroup->GetCount(); ++r)
                if (inRange(r))
                    widest = std::max(widest, side[static_cast<size_t>(r)]);
            rect.Width = pGroup->GetCaption().IsEmpty() ? width : widest;
        }
        if (kind == kKindStdPrimitiveOutputGroupLabel || kind == kKindStdPrimitiveOutputLabel)
            rect.X = width - rect.Width;
        p->SetRect(rect);
    }

    RectF background = primitives[0]->GetRect();
    primitives[0]->SetRect(RectF(background.X, background.Y, width, maxY + 2));
    RectF title = primitives[1]->GetRect();
    primitives[1]->SetRect(RectF(title.X, title.Y, width, title.Height));

    pSymbol->m_faceRect.Width = width + 2;
    pSymbol->m_faceRect.Height = maxY + 2;
    for (CSymbolConnector& entry : pSymbol->m_outputs)
        entry.SetPinX(width);
}

CInstSymbolLayoutGuard::CInstSymbolLayoutGuard(ITextMeasurer* pMeasure, CInstSymbol* pSymbol)
    : m_pMeasure(pMeasure), m_pSymbol(pSymbol), m_uncaught(std::uncaught_exceptions())
{
}

CInstSymbolLayoutGuard::~CInstSymbolLayoutGuard() noexcept(false)
{
    if (std::uncaught_exceptions() <= m_uncaught) {
        LayoutInstSymbol(m_pMeasure, m_pSymbol);
        return;
    }
    // An error is already on its way out of the block: lay out what was built, and let that error arrive.
    try {
        LayoutInstSymbol(m_pMeasure, m_pSymbol);
    } catch (...) {
    }
}

void AddSymbolFlags(CInstSymbol* pSymbol, DWORD bits)
{
    if (pSymbol)
        pSymbol->AddFlags(bits);
}

bool IsListedInToolbox(DWORD flags, const std::function<bool(DWORD flagBit)>& isShown)
{
    const bool listed = (flags & (kSymbolFlagToolbox | kSymbolFlagSdkModule)) != 0 ||
                        ((flags & kSymbolFlagExperimental) != 0 && isShown(kSymbolFlagExperimental));
    if (!listed)
        return false;
    for (DWORD bit = kSymbolFlagDmx; bit <= kSymbolFlagXimea; bit <<= 1)
        if ((flags & bit) != 0 && !isShown(bit))
            return false;
    return true;
}

void CInstSymbol::CreateInputConnectors(CInst* pInst, std::vector<CConnectorIn*>& connectors) const
{
    if (connectors.capacity() < m_inputs.size())
        connectors.reserve(m_inputs.size());
    for (size_t i = 0; i < m_inputs.size(); ++i) {
        const CSymbolConnector& entry = m_inputs[i];
        auto* pConnector = new CConnectorIn(pInst, static_cast<int>(i), entry.GetPinOffsetX(), entry.GetPinOffsetY());
        pConnector->SetTypeSymbol(entry.GetSymbol());
        connectors.push_back(pConnector);
    }
}

void CInstSymbol::CreateOutputConnectors(CInst* pInst, std::vector<CConnectorOut*>& connectors) const
{
    if (connectors.capacity() < m_outputs.size())
        connectors.reserve(m_outputs.size());
    for (size_t i = 0; i < m_outputs.size(); ++i) {
        const CSymbolConnector& entry = m_outputs[i];
        auto* pConnector = new CConnectorOut(pInst, static_cast<int>(i), entry.GetPinOffsetX(), entry.GetPinOffsetY());
        pConnector->SetTypeSymbol(entry.GetSymbol());
        connectors.push_back(pConnector);
    }
}

const CFaceEntryOverrides::SEntry* CFaceEntryOverrides::Find(bool bInput, int index) const
{
    const std::vector<SEntry>& entries = bInput ? m_inputs : m_outputs;
    return index >= 0 && static_cast<size_t>(index) < entries.size() ? &entries[static_cast<size_t>(index)] : nullptr;
}

CFaceEntryOverrides::SEntry* CFaceEntryOverrides::Make(bool bInput, int index)
{
    if (index < 0)
        return nullptr;
    std::vector<SEntry>& entries = bInput ? m_inputs : m_outputs;
    if (static_cast<size_t>(index) >= entries.size())
        entries.resize(static_cast<size_t>(index) + 1);
    return &entries[static_cast<size_t>(index)];
}

void CFaceEntryOverrides::SetHidden(bool bInput, int index, bool bHidden)
{
    if (SEntry* p = Make(bInput, index))
        p->bHidden = bHidden;
}

void CFaceEntryOverrides::SetText(bool bInput, int index, const CString& text)
{
    if (SEntry* p = Make(bInput, index)) {
        p->bText = true;
        p->text = text;
    }
}

void CFaceEntryOverrides::ClearText(bool bInput, int index)
{
    if (SEntry* p = Make(bInput, index)) {
        p->bText = false;
        p->text = CString();
    }
}

bool CFaceEntryOverrides::IsHidden(bool bInput, int index) const
{
    const SEntry* p = Find(bInput, index);
    return p && p->bHidden;
}

const CString* CFaceEntryOverrides::GetText(bool bInput, int index) const
{
    const SEntry* p = Find(bInput, index);
    return p && p->bText ? &p->text : nullptr;
}

CFaceEntryOverrideScope::CFaceEntryOverrideScope(CInstSymbol* pSymbol, const CFaceEntryOverrides& overrides)
{
    if (!pSymbol)
        return;
    for (bool bInput : {true, false})
        for (CGOStdPrimitiveLabel* pLabel : pSymbol->GetLabelPrimitives(bInput)) {
            const int index = pLabel->GetConnectorIndex();
            const CString* pText = overrides.GetText(bInput, index);
            const bool bHidden = overrides.IsHidden(bInput, index);
            if (!pText && !bHidden)
                continue;
            m_saved.push_back({pLabel, pLabel->IsVisible(), pLabel->GetText()});
            if (bHidden)
                pLabel->SetVisible(false);
            if (pText)
                pLabel->SetText(*pText);
        }
}

CFaceEntryOverrideScope::~CFaceEntryOverrideScope()
{
    for (const SSaved& saved : m_saved) {
        saved.pLabel->SetVisible(saved.bVisible);
        if (saved.pLabel->GetText() != saved.text)
            saved.pLabel->SetText(saved.text);
    }
}
