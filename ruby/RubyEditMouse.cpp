// The face of a Ruby component under the mouse while the schematic is edited: the ON/OFF button,
// the code area that opens the editor window, the splitter above the output pane, the two grips
// that add and remove connectors, and the scrolling of the pane and the code. User-interface thread.

#include <algorithm>
#include <cmath>

#include "core/Connector.h"
#include "core/InstCustom.h"
#include "core/ModuleGuiRecords.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "ruby/RubyEdit.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// A grip moves a connector once the pointer is this far from where the last one sits.
float SnapGripOffset(float a)
{
    if (std::fabs(a) < 0.5f)
        return 0.0f;
    if (std::fabs(a) > 1.5f)
        return a > 0 ? 2.0f : -2.0f;
    return a;
}

// The pane's scroll track (grid units): the pane less the button's corner.
float ScrollTrack(float paneHeight) { return std::max(paneHeight - 0.5f - 2.25f, 0.0f); }

} // namespace

void CInstRubyEdit::OnMouseEvent(CGuiMouseEvent* pEvent)
{
    if (!pEvent || !m_pSynth)
        return;
    const PointF at(pEvent->m_point.X - static_cast<float>(GetX()), pEvent->m_point.Y - static_cast<float>(GetY()));
    switch (pEvent->m_kind) {
    case kMouseLeftDown:
        OnFaceLeftDown(pEvent->m_point, at);
        break;
    case kMouseLeftUpCaptured:
        OnFaceLeftUp();
        break;
    case kMouseCapturedMove:
        OnFaceDrag(at);
        break;
    case kMouseLeftDoubleClick:
        OnFaceDoubleClick(at);
        break;
    case kMouseWheel:
        if (OnFaceWheel(at, pEvent->m_value))
            m_pSynth->RedrawItem(this, nullptr, 0);
        pEvent->m_handled = true;
        break;
    default:
        break;
    }
}

void CInstRubyEdit::CaptureFaceMouse(EFaceDrag drag)
{
    m_pSynth->CaptureMouse();
    m_pSynth->AddMouseCapture(this);
    SetFaceDrag(drag);
}

void CInstRubyEdit::OnFaceLeftDown(const PointF& atModule, const PointF& at)
{
    const float h = GetOutputPaneHeight();
    const CInstCustom* pModule = GetParent();
    const float z = pModule && pModule->GetZoom() > 0.0f ? pModule->GetZoom() : 8.0f;
    if (GetOnOffButtonRect(PointF(0, 0), 1.0f, PointF(0, 0)).Contains(at)) {
        SetInterpreterOff(!m_interpreterOff, false);
        return;
    }
    if (GetCodeArea().Contains(at)) {
        OpenEditorWindow(atModule);
        return;
    }
    RectF splitter = GetSplitterRect();
    splitter.Inflate(2.0f / z, 2.0f / z);
    if (h > 0.0f && splitter.Contains(at)) {
        CaptureFaceMouse(EFaceDrag::Splitter);
        m_pSynth->RedrawItem(this, nullptr, 0);
        return;
    }
    const bool inputGrip = GetInputGripRect().Contains(at);
    if (inputGrip || GetOutputGripRect().Contains(at)) {
        const int n = inputGrip ? GetInputCount() : GetOutputCount();
        CaptureFaceMouse(inputGrip ? EFaceDrag::InputGrip : EFaceDrag::OutputGrip);
        m_dragOffset = 0.0f;
        m_dragStartY = at.Y - 2.0f * static_cast<float>(n);
        m_pSynth->RedrawConnectorStrips(this, true);
        return;
    }
    if (!GetOutputPaneRect().Contains(at) || GetMaxOutputScroll() <= 0.0f)
        return;
    const RectF thumb = GetScrollThumbRect(PointF(0, 0), 1.0f);
    const RectF strip(m_innerWidth - 0.25f, m_innerHeight - h + 0.5f, 1.0f, ScrollTrack(h));
    if (thumb.Contains(at)) {
        CaptureFaceMouse(EFaceDrag::Scroll);
        m_dragStartY = at.Y;
        m_dragOffset = m_outputScroll;
    } else if (strip.Contains(at)) {
        // A page up or down.
        m_outputScroll = ClampOutputScroll(m_outputScroll + (at.Y < thumb.Y ? -h : h));
    } else {
        return;
    }
    m_pSynth->RedrawItem(this, nullptr, 0);
}

void CInstRubyEdit::OnFaceLeftUp()
{
    if (m_pSynth->m_pCaptureHolder != this)
        return;
    ::ReleaseCapture();
    m_pSynth->RemoveMouseCapture(this);
    if (m_dragSplitter && m_outputPaneHeight != 0.5f)
        m_outputPaneOther = 0.5f;
    m_outputScroll = ClampOutputScroll(m_outputScroll);
    SetFaceDrag(EFaceDrag::None);
    m_dragOffset = 0.0f;
    m_pSynth->RedrawItem(nullptr, nullptr, 0);
}

void CInstRubyEdit::OnFaceDrag(const PointF& at)
{
    if (m_dragSplitter) {
        const int rows = std::max(2 * std::max(GetInputCount(), GetOutputCount()), 2);
        const float height = std::max(0.5f, std::min(m_innerHeight - at.Y, m_innerHeight - static_cast<float>(rows)));
        if (height != m_outputPaneHeight) {
            m_outputPaneHeight = height;
            m_pSynth->RedrawItem(this, nullptr, 0);
        }
        m_outputScroll = ClampOutputScroll(m_outputScroll);
    } else if (m_dragInputGrip || m_dragOutputGrip) {
        DragGrip(m_dragInputGrip != 0, at.Y);
    } else if (m_dragScroll) {
        const float h = GetOutputPaneHeight();
        const float room = ScrollTrack(h) - GetScrollThumbRect(PointF(0, 0), 1.0f).Height;
        if (room <= 0.0f)
            return;
        const float scroll = ClampOutputScroll(GetMaxOutputScroll() / room * (at.Y - m_dragStartY) + m_dragOffset);
        if (scroll != m_outputScroll) {
            m_outputScroll = scroll;
            m_pSynth->RedrawItem(this, nullptr, 0);
        }
    }
}

void CInstRubyEdit::DragGrip(bool bInputs, float y)
{
    IWindowSeam* pSeam = GetWindowSeam();
    CSchematicWnd* pWnd = m_pSynth->m_pWnd;
    const int nIn = GetInputCount();
    const int n = bInputs ? nIn : GetOutputCount();
    const float d = std::clamp(y - m_dragStartY, 0.0f, std::max(m_innerHeight - 1.0f, 0.0f));
    float a = SnapGripOffset(d - 2.0f * static_cast<float>(n));
    bool changed = false;
    bool unlinked = false;
    // Connectors are numbered over the inputs, then the outputs; -2 stands before the first output.
    const int last = bInputs ? nIn - 1 : (n > 0 ? nIn + n - 1 : -2);
    if (a >= 2.0f) {
        if (pSeam && pWnd)
            pSeam->ApplyConnectorCommand(pWnd, this, last, "*Add");
        a -= 2.0f;
        changed = true;
    } else if (a <= -2.0f && n > 0) {
        const CConnectorBase* pLast = bInputs ? static_cast<CConnectorBase*>(m_inputs.back())
                                              : static_cast<CConnectorBase*>(m_outputs.back());
        unlinked = pLast->GetLinkCount() > 0;
        if (pSeam && pWnd)
            pSeam->ApplyConnectorCommand(pWnd, this, last, "*Delete");
        a += 2.0f;
        changed = true;
    }
    m_dragOffset = a;
    if (unlinked) {
        m_pSynth->RedrawItem(nullptr, nullptr, 0);
    } else if (changed) {
        m_pSynth->RedrawItem(this, nullptr, 0);
        m_pSynth->RedrawConnectorStrips(this, true);
    }
}

void CInstRubyEdit::OnFaceDoubleClick(const PointF& at)
{
    if (!GetSplitterRect().Contains(at))
        return;
    const float content = GetPaneBitmapHeight();
    if (m_outputPaneHeight >= content)
        std::swap(m_outputPaneHeight, m_outputPaneOther);
    else
        m_outputPaneHeight = content;
    m_outputScroll = ClampOutputScroll(m_outputScroll);
    m_pSynth->RedrawItem(this, nullptr, 0);
}

bool CInstRubyEdit::OnFaceWheel(const PointF& at, float notches)
{
    if (GetCodeArea().Contains(at)) {
        const int top = m_faceEditor.GetTopLine();
        const int lastTop = std::max(0, m_faceEditor.GetLineCount() - m_faceEditor.GetDrawnLines());
        const int wanted = std::clamp(top - static_cast<int>(std::lround(3.0f * notches)), 0, lastTop);
        if (wanted == top)
            return false;
        m_faceEditor.ScrollToLine(wanted);
        m_state.m_topLine = wanted;
        m_faceEditor.ResetBackBuffer();
        return true;
    }
    if (GetOutputPaneHeight() <= 0.0f || !GetOutputPaneRect().Contains(at))
        return false;
    const float scroll = ClampOutputScroll(m_outputScroll - 3.0f * 1.525f * notches);
    if (scroll == m_outputScroll)
        return false;
    m_outputScroll = scroll;
    return true;
}
