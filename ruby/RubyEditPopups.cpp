// The pop-ups a script opens from its component: message boxes, drop lists and in-place edits. The
// script only queues them; they open here on the main thread and the answers go back to the code's
// methods, which the main thread waits for.

#include "components/gui/DropList.h"
#include "components/gui/GuiEdit.h"
#include "core/Connector.h"
#include "core/ModuleGuiRecords.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "platform/win32/MessageSink.h"
#include "ruby/RubyEdit.h"

namespace {

const char* MessageBoxAnswerText(int answer)
{
    switch (answer) {
    case IDOK: return "ok";
    case IDCANCEL: return "cancel";
    case IDABORT: return "abort";
    case IDRETRY: return "retry";
    case IDIGNORE: return "ignore";
    case IDYES: return "yes";
    case IDNO: return "no";
    default: return "";
    }
}

}  // namespace

void CInstRubyEdit::ShowMessageBox(int id, const CString& text, const CString& caption, int type)
{
    if (!m_pSynth || !m_pSynth->m_pWnd)
        return;
    IWindowSeam* pSeam = GetWindowSeam();
    const HWND hOwner = pSeam ? pSeam->GetWindowHandle(m_pSynth->m_pWnd) : nullptr;
    const int answer = ::MessageBox(hOwner, text, caption, static_cast<UINT>(type));
    if (!HasEventMethod("messageBoxFinished"))
        return;
    CRubyEventValue args[2];
    args[0].SetInt(id);
    args[1].SetString(MessageBoxAnswerText(answer));
    CRubyEventValue result;
    PostRunMethod(result, "messageBoxFinished", 2, args);
}

void CInstRubyEdit::ShowDropList(int index, int id, float x, float y, const CString& text, int selected,
                                 const CString& layout, const std::vector<int>& disabled)
{
    if (!m_pSynth || !m_pSynth->m_pWnd || index < 0 || index >= GetInputCount())
        return;
    m_popupId = id;
    CSchematicControlArea* pArea =
        m_inputs[static_cast<size_t>(index)]->R2L_GetWndArea(NewTriggerId(), Gdiplus::RectF(x, y, 1, 1), 1.0f);
    if (!pArea || !pArea->GetParent())
        return;
    const CDropListItems items(text);
    m_dropListText = text;
    DropListResult(TrackDropListMenu(*pArea, items, layout, selected, disabled));
}

void CInstRubyEdit::DropListResult(int number)
{
    if (number < 0 && HasEventMethod("dropListCanceled")) {
        CRubyEventValue arg;
        arg.SetInt(m_popupId);
        CRubyEventValue result;
        PostRunMethod(result, "dropListCanceled", 1, &arg);
    } else if (number >= 0 && HasEventMethod("dropListFinished")) {
        const CDropListItems items(m_dropListText);
        const CDropListItem* pItem = items.FindItem(number, true);
        CRubyEventValue args[3];
        args[0].SetInt(m_popupId);
        args[1].SetInt(number);
        args[2].SetString(pItem ? pItem->m_text : CString());
        CRubyEventValue result;
        PostRunMethod(result, "dropListFinished", 3, args);
    }
    RefreshViewAfterDropList(m_pSynth);
    m_dropListText.Empty();
}

bool CInstRubyEdit::ShowEdit(int index, int id, const Gdiplus::RectF& area, const CString& text,
                             const CFontSpec* pFont, Gdiplus::ARGB textColour, Gdiplus::ARGB backColour, bool multiLine,
                             bool password)
{
    if (index < 0 || index >= GetInputCount())
        return false;
    CSchematicControlArea* pArea = m_inputs[static_cast<size_t>(index)]->R2L_GetWndArea(NewTriggerId(), area, 1.0f);
    ISchematicControlParent* pParent = pArea ? pArea->GetParent() : nullptr;
    if (!pParent || !pParent->GetWnd() || (m_edit && m_edit->GetSafeHwnd()))
        return false;
    m_popupId = id;
    if (!m_edit)
        m_edit = std::make_unique<CEditAutoClose>(this);
    m_editOpening = 1;
    SAreaEditLook look;
    look.pFont = pFont;
    look.textColour = textColour;
    look.backColour = backColour;
    look.bMultiLine = multiLine;
    look.bPassword = password;
    const bool opened = OpenEditOverArea(*m_edit, *pArea, m_pSynth, text, look);
    m_editOpening = 0;
    return opened;
}

void CInstRubyEdit::OnEditChanged(const CString& text)
{
    if (m_editOpening || !HasEventMethod("editChanged"))
        return;
    CRubyEventValue args[2];
    args[0].SetInt(m_popupId);
    args[1].SetString(text);
    CRubyEventValue result;
    PostRunMethod(result, "editChanged", 2, args);
}

void CInstRubyEdit::OnEditFinished(const CString& previous, const CString& text, bool bTab, bool bSecond)
{
    (void)previous, (void)bTab, (void)bSecond;
    if (m_editOpening)
        return;
    if (HasEventMethod("editFinished")) {
        CRubyEventValue args[2];
        args[0].SetInt(m_popupId);
        args[1].SetString(text);
        CRubyEventValue result;
        PostRunMethod(result, "editFinished", 2, args);
    }
    if (m_pSynth)
        m_pSynth->RedrawItem(nullptr, nullptr, 1);
}
