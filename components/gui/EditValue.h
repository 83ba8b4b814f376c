#pragma once
// The editable value box (11 Float, 29 Int, 406 Boolean, 88 String; 117 to 119 are built and saved
// as 88): a face that shows one value as text, changed by input 0, by typing into an in-place edit,
// by dragging its handle (numbers) or by a click (Booleans). Every change leaves by output 0 with a
// new trigger id. As a String box it also reads its text as the other value types.
// Main thread, except the pulls and triggers, which run where the engine delivers them.

#include <memory>

#include "components/gui/MouseCursors.h"
#include "components/gui/TextValueAnswers.h"
#include "core/PropertyInsts.h"
#include "editor/support/controls/EditStyled.h"

class CInstAllEdit : public CInstProperty, public IEditorOwner {
public:
    CInstAllEdit(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstAllEdit() override;

    int GetValueType() const { return m_valueType; }
    const CString& GetText() const { return m_text; }
    float GetEditWidth() const { return m_editWidth; }
    bool IsDragging() const { return m_dragging; }
    CEditAutoClose* GetEditWindow() const { return m_pEdit.get(); }

    // The text becomes the value; fires unless busy.
    void CommitText();
    // The value becomes the text.
    void FormatValue();
    // Only Float, Int, String and Boolean (2, 3, 1, 15); the descriptor and panel follow.
    void SetValueType(int type);
    // Grid units relative to the position; empty when the face has no such part.
    Gdiplus::RectF GetTextRect() const;
    Gdiplus::RectF GetDragRect() const;
    // Opens the in-place edit over the text area.
    void BeginEdit();
    // The font answer at a scale (R2L_GetFont answers at scale 1).
    CFontSpec* GetFontAtScale(DWORD id, float scale);

    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    bool Resize(const Gdiplus::SizeF& size) override;
    bool IsResizable() override { return true; }
    bool IsEditComponent() override { return true; }
    bool UsesTimedMidi(const CMidiMessage&, int) override { return true; }
    bool CanInputTakeType(int) override { return true; }
    bool CanOutputTakeType(int) override { return true; }
    std::vector<int> GetInputTypes(int flag) override;
    std::vector<int> GetOutputTypes(int flag) override;
    void SetInputType(int index, int type) override;
    void SetOutputType(int index, int type) override;
    Gdiplus::RectF GetBodyRect(float scale) override;
    Gdiplus::RectF GetLabelRect(const Gdiplus::PointF& body) override;
    void Draw(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale, const Gdiplus::RectF* pClip,
              int flags) override;
    void OnMouseEvent(CGuiMouseEvent* pEvent) override;
    CMouseCursorInfo* HitTest(const Gdiplus::PointF& point) override;
    void SetData(CStateData* pData) override;
    CStateData* GetData() override;
    void GetEditRect(Gdiplus::RectF* pRect) override;
    void OnPropertyValueChanged(DWORD id, int outputIndex) override;
    void CreatePropertyModule() override;

    void L2R_TriggerId(DWORD id, int index) override;
    void L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index) override;
    float R2L_GetFloat(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    Gdiplus::RectF* R2L_GetArea(DWORD id, int index) override;
    Gdiplus::PointF R2L_GetPoint(DWORD id, int index) override;
    std::vector<Gdiplus::PointF>* R2L_GetPointArray(DWORD id, int index) override;
    Gdiplus::ARGB* R2L_GetColor(DWORD id, int index) override;
    CPaintTool* R2L_GetPaintTool(DWORD id, int index) override;
    CFontSpec* R2L_GetFont(DWORD id, CConnectorOut* pAsking, int index) override;
    Gdiplus::StringFormat* R2L_GetStringFormat(DWORD id, int index) override;
    std::vector<int>* R2L_GetIntArray(DWORD id, int index) override;
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override;
    std::vector<CString>* R2L_GetStringArray(DWORD id, int index) override;

    void OnEditChanged(const CString& text) override;
    void OnEditFinished(const CString& before, const CString& after, bool bTab, bool bClick) override;

private:
    void Pull(DWORD id);
    void ReadInputValue(DWORD id);
    void ReadPanelValue(DWORD id);
    void SetStringValue(const CString& text);
    void DragValue(const CGuiMouseEvent& event);
    void FireChange(DWORD id);
    void RedrawText();
    void ApplyType(int type);

    std::unique_ptr<CEditAutoClose> m_pEdit;
    bool m_busy = false;
    DWORD m_lastTriggerId = static_cast<DWORD>(-1);
    DWORD m_lastPullId = static_cast<DWORD>(-1);
    CString m_text;
    int m_valueType = 20;
    float m_floatValue = 0.0f;
    bool m_boolValue = false;
    int m_intValue = 0;
    CString m_stringValue;
    CTextValueAnswers m_answers{false};
    bool m_dragging = false;
    float m_dragStep = 0.0f;
    float m_dragStartValue = 0.0f;
    Gdiplus::PointF m_dragStartPoint;
    CMouseCursorInfo m_cursor;
    float m_editWidth = 10.0f;
};
