#pragma once
// The multi-line text component (236; 25 is its older record): a block of text typed on its face,
// replaced by input 0 and given by output 0, which also answers every typed question by reading its
// text, and shows arriving MIDI messages as one line. Saved as 236. User-interface thread.

#include "codeeditor/MultiLineEditor.h"
#include "components/gui/MouseCursors.h"
#include "components/gui/TextValueAnswers.h"
#include "components/stream/MultiLineStateData.h"
#include "core/Inst.h"

// The editor colour parts 0 to 25 as schematic style colours; other parts are red.
Gdiplus::ARGB MultiLineEditorColor(int part);

class CInstMultiLineEdit : public CInst, public IMultiLineEditorOwner {
public:
    CInstMultiLineEdit(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstMultiLineEdit() override;

    const CMultiLineStateData& GetState() const { return m_state; }
    float GetTextWidth() const { return m_textWidth; }
    float GetTextHeight() const { return m_textHeight; }
    WORD GetCreatedTypeId() const { return m_createdTypeId; }
    // The editor window is open: input 0 and MIDI messages change nothing.
    bool IsEditorOpen() const { return m_editorOpen; }
    void SetEditorOpen(bool bOpen) { m_editorOpen = bOpen; }
    void SetText(const CString& text, DWORD id);
    int GetLineCount() const;
    // Lines the face editor showed at its last drawing; before one, 2-unit lines of the text area.
    int GetShownLineCount() const;
    CMultiLineEditor& GetInPlaceEditor() { return m_inPlace; }
    CMultiLineEditor& GetFaceEditor() { return m_face; }

    // ---- IMultiLineEditorOwner: no colouring, the menu and commands of the defaults ----
    float GetFontSize() override;
    void OnTextChanged() override;
    // The editor ended: the final state is taken, the face shows it, the window gets 99001.
    void OnEditorClosed(const CMultiLineStateData& before, const CMultiLineStateData& after) override;
    DWORD GetEditorColor(int part) override { return MultiLineEditorColor(part); }

    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    bool Resize(const Gdiplus::SizeF& size) override;
    bool IsResizable() override { return true; }
    Gdiplus::RectF GetBodyRect(float scale) override;
    Gdiplus::RectF GetLabelRect(const Gdiplus::PointF& position) override;
    void Draw(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale, const Gdiplus::RectF* pClip,
              int flags) override;
    void DrawCustom(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                    const Gdiplus::RectF* pClip, int flags) override;
    void OnMouseEvent(CGuiMouseEvent* pEvent) override;
    CMouseCursorInfo* HitTest(const Gdiplus::PointF& point) override;
    void SetData(CStateData* pData) override;
    CStateData* GetData() override;
    bool UsesTimedMidi(const CMidiMessage&, int) override { return true; }

    void L2R_TriggerId(DWORD id, int index) override;
    void L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index) override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    Gdiplus::RectF* R2L_GetArea(DWORD id, int index) override;
    Gdiplus::StringFormat* R2L_GetStringFormat(DWORD id, int index) override;
    Gdiplus::PointF R2L_GetPoint(DWORD id, int index) override;
    std::vector<Gdiplus::PointF>* R2L_GetPointArray(DWORD id, int index) override;
    Gdiplus::ARGB* R2L_GetColor(DWORD id, int index) override;
    CPaintTool* R2L_GetPaintTool(DWORD id, int index) override;
    CFontSpec* R2L_GetFont(DWORD id, CConnectorOut* pAsking, int index) override;
    CFontSpec* GetFontAtScale(float scale);
    std::vector<int>* R2L_GetIntArray(DWORD id, int index) override;
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override;
    std::vector<CString>* R2L_GetStringArray(DWORD id, int index) override;

private:
    void RedrawText();
    // The face editor takes the state when it changed outside the editors.
    void TakePendingState();

    float m_textWidth = 10.0f;
    float m_textHeight = 14.0f;
    CMultiLineStateData m_state;
    WORD m_createdTypeId;
    CTextValueAnswers m_answers{true};
    CMouseCursorInfo m_cursor;
    bool m_editorOpen = false;
    BYTE m_statePending = 0;
    CMultiLineEditor m_inPlace{this};
    CMultiLineEditor m_face{this};
};
