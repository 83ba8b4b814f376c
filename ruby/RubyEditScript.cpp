// The Ruby side of CInstRubyEdit that the interpreter's work items reach: the switched-off state,
// the value Hash and the output values.

#include "core/Connector.h"
#include "core/InstCustom.h"
#include "engine/Synth.h"
#include "engine/TimedEvents.h"
#include "platform/win32/Resources.h"
#include "ruby/RubyApi_p.h"
#include "ruby/RubyEdit.h"
#include "ruby/RubyInterpreter.h"

namespace {

bool IsReservedLabel(const CString& label)
{
    return label.IsEmpty() || label == "in" || label == "ins" || label == "outs";
}

}  // namespace

void CInstRubyEdit::SetInterpreterOff(bool off, bool showMessage)
{
    if ((m_interpreterOff != 0) == off)
        return;
    m_interpreterOff = off ? 1 : 0;
    if (!off) {
        RestoreFaceEditor();
        m_editor.RestoreState(m_state);
        ++m_editCount;
        OnCodeChanged();
        m_editor.Reparse();
        InvalidateOutputPane();
    } else {
        SetErrorText(CString(), -1);
        SetValueText(CString());
        const CString message = showMessage ? LoadResString(kIdsInterpreterOff) : CString();
        if (!message.IsEmpty()) {
            SetErrorText(message, -1);
            if (m_pSynth && !IsEngineClosing() && m_pParentInstCustom && !m_pParentInstCustom->HasError())
                m_pParentInstCustom->SetErrorInside();
        }
    }
    // The face changes colours: its four edges and the pane with its button are drawn again.
    if (m_pSynth) {
        const float w = m_innerWidth, h = m_innerHeight, p = GetOutputPaneHeight();
        for (const Gdiplus::RectF& area : {Gdiplus::RectF(-1, -1, 2, h + 2), Gdiplus::RectF(-1, -1, w + 4, 1),
                                           Gdiplus::RectF(w + 1, -1, 2, h + 2), Gdiplus::RectF(-1, h - p, w + 4, p + 1)})
            m_pSynth->QueueRedraw(this, area, false);
    }
}

void CInstRubyEdit::SetGlobalValue(int id, RubyValue value)
{
    // The Hash is a garbage-collector root of the component (registered at construction).
    if (m_globalValues == kRubyFalse)
        m_globalValues = rb_hash_new();
    rb_hash_aset(m_globalValues, INT2NUM(id), value);
}

RubyValue CInstRubyEdit::FindGlobalValue(int id)
{
    if (m_globalValues == kRubyFalse)
        return Qnil;
    return rb_hash_lookup(m_globalValues, INT2NUM(id));
}

void CInstRubyEdit::RemoveGlobalValue(int id)
{
    if (m_globalValues != kRubyFalse)
        rb_hash_delete(m_globalValues, INT2NUM(id));
}

void CInstRubyEdit::SetOutputValue(int index, RubyValue value)
{
    if (m_rubyOuts != kRubyFalse && RB_TYPE_P(m_rubyOuts, T_ARRAY)) {
        rb_ary_store(m_rubyOuts, index, value);
        if (m_rubyObject != kRubyFalse && index >= 0 && index < GetOutputCount()) {
            const CString label = m_outputs[static_cast<size_t>(index)]->GetLabel();
            if (!IsReservedLabel(label))
                rb_ivar_set(m_rubyObject, rb_intern(("@" + label).GetString()), value);
        }
    }
    ++m_outputVersion;
}

void CInstRubyEdit::CancelPendingEvents()
{
    if (m_pSynth)
        m_pSynth->CancelEvents(this, true, {kTimedEventKindRefreshRubyEditor});
    if (CRubyInterpreter* pInterpreter = FindRubyInterpreter())
        pInterpreter->ClearPendingEvents();
}

