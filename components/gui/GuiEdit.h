#pragma once
// The edit field of a front panel (193): its text drawn in an area of the view, and a native edit
// window opened exactly over that area when the area is clicked or Show is triggered. The text is
// the String output; a Boolean output tells whether the edit is open. User-interface thread.

#include "components/gui/MouseCursors.h"
#include "components/gui/ViewBase.h"
#include "editor/support/controls/EditStyled.h"

class CFontSpec;
class CSchematicControlArea;
class CSynth;

// The look of an edit opened over a control area.
struct SAreaEditLook {
    const CFontSpec* pFont = nullptr;   // none: Arial at the edit's own height
    Gdiplus::ARGB textColour = 0xFF000000;
    Gdiplus::ARGB backColour = 0xFFFFFFFF;
    bool bMultiLine = false;
    bool bPassword = false;   // wins over multi-line
};

// Creates edit as control 4 of the area's window just inside the area's rectangle, sized by the zoom
// of the module the engine shows, with the text all selected and the focus. False when the area has
// no window or the edit could not be made.
bool OpenEditOverArea(CEditAutoClose& edit, CSchematicControlArea& area, CSynth* pSynth, const CString& text,
                      const SAreaEditLook& look);

class CInstGuiEdit : public CInstViewBase, public IEditorOwner {
public:
    CInstGuiEdit(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstGuiEdit() override;

    const CString& GetText() const { return m_text; }
    CEditAutoClose& GetEdit() { return m_edit; }
    bool IsEditing() const { return m_edit.GetSafeHwnd() && !m_edit.HasEnded(); }
    bool IsPointInArea(DWORD id, const Gdiplus::PointF& point);
    void BeginEdit();

    CString GetName() override;
    CString GetDescription() override;
    // A password field (input 9 true at saving) keeps its text out of the record.
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    void L2R_TriggerId(DWORD id, int index) override;
    void L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float scale,
                  const Gdiplus::RectF* pClip, int flags, int index) override;
    void L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index) override;
    CMouseCursorInfo* L2R_GetMousePositionInfo(DWORD id, const Gdiplus::PointF& point, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    bool R2L_GetBoolean(DWORD id, int index) override;

    void OnEditChanged(const CString& text) override;
    void OnEditFinished(const CString& before, const CString& after, bool bTab, bool bClick) override;

private:
    bool PullBoolean(int input, DWORD id);
    void Fire(int output, DWORD id);

    CEditAutoClose m_edit{this};
    CMouseCursorInfo m_cursor;
    CString m_text;
    DWORD m_lastTextTriggerId = static_cast<DWORD>(-1);
    bool m_quiet = false;
    bool m_reportAtEnd = false;
    bool m_closed = true;
};
