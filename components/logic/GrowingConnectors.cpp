#include "components/logic/GrowingConnectors.h"

#include <algorithm>

#include "core/Connector.h"
#include "core/Inst.h"
#include "core/InstSymbol.h"
#include "core/SymbolTable.h"
#include "editor/support/FacePrimitives.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/Pens.h"

namespace {

ITextMeasurer* s_pMeasurer = nullptr;

float FaceWidth(const CInst& inst) { return inst.GetSymbol() ? inst.GetSymbol()->GetFaceRect().Width : 0.0f; }

} // namespace

int CheckedGrowingLastIndex(CArchive& ar, int count, int existing)
{
    const long long last = static_cast<long long>(count) + existing - 1;
    if (count < 0 || last >= kMaxGrowingConnectors)
        throw CArchiveException(CArchiveException::badIndex, ar.m_strFileName.GetString());
    return static_cast<int>(last);
}

bool IsSchematicLoading(CInst& inst) { return inst.GetSynth() && inst.GetSynth()->m_loading; }

Gdiplus::RectF GrowingFaceBodyRect(CInst& inst, float scale, int minimumRows)
{
    const int rows = std::max({inst.GetInputCount() + 1, inst.GetOutputCount() + 1, minimumRows});
    return Gdiplus::RectF(static_cast<float>(inst.GetX() - 1) * scale, static_cast<float>(inst.GetY()) * scale,
                          FaceWidth(inst) * scale, static_cast<float>(2 * rows + 1) * scale);
}

Gdiplus::RectF GrowingFaceLabelRect(const Gdiplus::PointF& anchor, float width)
{
    return Gdiplus::RectF(anchor.X, anchor.Y - 1.5f, width, 2.0f);
}

void PrepareGrowingFace(CInst& inst) { PrepareGrowingFace(inst, FaceWidth(inst) - 2); }

void RedrawIfShown(CInst& inst, bool bQueue)
{
    CSynth* pSynth = inst.GetSynth();
    if (!pSynth || !pSynth->m_pShownModule || pSynth->m_pShownModule != inst.GetParent())
        return;
    if (bQueue)
        pSynth->QueueRedraw(&inst, Gdiplus::RectF(), false);
    else
        pSynth->RedrawItem(&inst, nullptr, 0);
}

float GrowingFaceWidth(const CInst& inst) { return FaceWidth(inst); }

SHORT GrowingFaceOutputPinX(const CInst& inst) { return static_cast<SHORT>(static_cast<int>(FaceWidth(inst)) - 2); }

void DrawRoutingLine(CInst& inst, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                     const Gdiplus::PointF& from, const Gdiplus::PointF& to)
{
    CConnectorOut* pOut = inst.GetOutput(0);
    if (!pGraphics || !pOut)
        return;
    Gdiplus::Pen pen(pOut->GetLinkColor(0.0f), 0.4f * scale);
    pGraphics->DrawLine(&pen, (position.X + from.X) * scale, (position.Y + from.Y) * scale,
                        (position.X + to.X) * scale, (position.Y + to.Y) * scale);
}

void PrepareGrowingFace(CInst& inst, float width)
{
    CInstSymbol* pSymbol = inst.GetSymbol();
    if (!pSymbol)
        return;
    const float height = static_cast<float>(2 * std::max(inst.GetInputCount(), inst.GetOutputCount()) + 3);
    if (CGOPrimitiveElement* pBack = pSymbol->FindPrimitive(kKindStdPrimitiveBackground))
        pBack->SetRect(Gdiplus::RectF(0, 0, width, height));
    if (CGOPrimitiveElement* pTitle = pSymbol->FindPrimitive(kKindStdPrimitiveTitle))
        pTitle->SetRect(Gdiplus::RectF(0, 0, width, 0));
}

std::vector<std::unique_ptr<CGOStdPrimitiveLabel>> LayOutIndexLabels(CInst& inst, bool outputs,
                                                                      ITextMeasurer* pMeasure, float fitWidth)
{
    std::vector<std::unique_ptr<CGOStdPrimitiveLabel>> labels;
    const int count = outputs ? inst.GetOutputCount() : inst.GetInputCount();
    if (count <= 1)
        return labels;
    const float faceWidth = FaceWidth(inst);
    for (int n = 0; n + 1 < count; ++n) {
        CString text;
        text.Format("%d", n);
        if (fitWidth > 0)
            text = CGOStdPrimitiveLabel::FitText(text, fitWidth, pMeasure);
        std::unique_ptr<CGOStdPrimitiveLabel> pLabel;
        if (outputs)
            pLabel = std::make_unique<CGOStdPrimitiveOutputLabel>(n, text, 0.0f);
        else
            pLabel = std::make_unique<CGOStdPrimitiveInputLabel>(n, text, 0.0f);
        Gdiplus::RectF r = pLabel->GetRect();
        r.Width = std::min(pLabel->GetPreferredSize(pMeasure).Width, fitWidth > 0 ? fitWidth : faceWidth - 3);
        if (outputs)
            r.X = faceWidth - r.Width - 2;
        pLabel->SetRect(r);
        labels.push_back(std::move(pLabel));
    }
    return labels;
}

void DrawIndexLabels(CInst& inst, bool outputs, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position,
                     float scale, float fitWidth)
{
    const CGrowingFaceMeasure measure;
    for (const auto& pLabel : LayOutIndexLabels(inst, outputs, measure.Get(), fitWidth))
        if (pLabel->IsVisible())
            pLabel->Draw(pGraphics, scale, position);
}

void SetGrowingFaceMeasurer(ITextMeasurer* pMeasure) { s_pMeasurer = pMeasure; }
CGrowingFaceMeasure::CGrowingFaceMeasure() : m_pMeasure(s_pMeasurer)
{
    if (!m_pMeasure) {
        m_pOwn = MakeSymbolMeasurer();
        m_pMeasure = m_pOwn.get();
    }
}

CGrowingFaceMeasure::~CGrowingFaceMeasure() = default;
