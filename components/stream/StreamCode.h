#pragma once
// CInstStreamCode: the code component whose text the user writes. Type 22 holds assembler text,
// type 154 DSP text that is translated to assembler text before it is assembled. The declarations
// of the assembled module decide the connectors beyond output 0 (the code text).
//
// Created, loaded, saved and edited on the main thread; the R2L_/L2R_ operations run on whichever
// thread holds the global engine mutex.

#include <vector>

#include "codeeditor/CodeParser.h"
#include "codeeditor/MultiLineEditor.h"
#include "components/gui/MouseCursors.h"
#include "components/stream/MultiLineStateData.h"
#include "engine/StreamBase.h"

class CCodeModule;

constexpr WORD kAsmCodeTypeId = 22;
constexpr WORD kDspCodeTypeId = 154;

class CInstStreamCode : public CInstStreamBase, public IMultiLineEditorOwner {
public:
    CInstStreamCode(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstStreamCode() override;

    // ---- CInst slots ----------------------------------------------------------------------------------
    CString GetName() override;
    CString GetDescription() override;
    // The component's own record, after the base record; raise the archive's exception for read
    // and write errors.
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    void Init() override;
    bool Resize(const Gdiplus::SizeF& size) override;
    bool IsResizable() override { return true; }
    Gdiplus::RectF GetBodyRect(float scale) override;
    Gdiplus::RectF GetLabelRect(const Gdiplus::PointF& position) override;
    void OnInputLinkChanged(int inputIndex) override;
    void OnOutputLinkChanged(int outputIndex) override;
    bool IsOutputStream(int index) override;
    // The face: the drawn editor's text at the text area, scroll marks; a press opens the editor.
    void Draw(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale, const Gdiplus::RectF* pClip,
              int flags) override;
    void DrawCustom(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                    const Gdiplus::RectF* pClip, int flags) override;
    void OnMouseEvent(CGuiMouseEvent* pEvent) override;
    CMouseCursorInfo* HitTest(const Gdiplus::PointF& point) override;
    // Takes a CMultiLineStateData (undo and redo): the text is compiled and output 0 fires.
    void SetData(CStateData* pData) override;
    CStateData* GetData() override;
    // Outputs, then the inputs' sources, then the own variables; stream inputs read in place.
    void R2L_AllocateOffsets(DWORD id, int& offset, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    void L2R_ReLinkType(DWORD id, int index) override;
    void R2L_SetInOutType(DWORD id, int connectorType, int index) override;

    // The name is one of the module's output declarations.
    bool IsOutputVariable(const CString& name) const override;
    // The name is an input declaration of a sound type.
    bool IsInputStreamVariable(const CString& name) const override;
    // The component's C++ code touches its variables in the data block only to initialise them.
    bool KeepsVariablesToItself() const override { return true; }

    // ---- compile road ---------------------------------------------------------------------------------
    // Under the global engine mutex: a fresh module from the text, connectors and bindings rebuilt.
    // Nothing without an engine. A failed translation or assembly leaves an empty module.
    void Compile();
    // The text to assemble; pending DSP source is translated once and kept. Throws the translator's
    // error when the translation fails.
    CString GetAssemblerText();
    void RebuildConnectors(bool keepSurplus);
    void BindInputVariables(CCodeModule* pModule);
    void AddInput(int connectorType, bool draw);
    void AddOutput(int connectorType, bool draw);
    void RemoveLastOutput();
    void SetStreamTypes(int connectorType, DWORD triggerId);
    void RefreshInputVariable(DWORD triggerId, int inputIndex);
    // The editor's text changed: the state is taken, compiled when "Compile as you type" is on (the
    // engine is then asked to rebuild), and output 0 fires.
    void OnTextChanged(const CMultiLineStateData& state);
    // The editor's parser found an error in the text, or none. The code-error flag shows while the
    // text has a syntax error or the last assembly of it failed.
    void SetParseFailed(bool bFailed);

    // ---- the editors --------------------------------------------------------------------------------
    // The editor window over the text area of the shown schematic, the state restored; a point
    // inside the component (grid units of its module) places the caret there.
    void OpenEditWindow(const Gdiplus::PointF& point);
    CMultiLineEditor& GetEditWnd() { return m_editWnd; }
    CMultiLineEditor& GetDrawEditor() { return m_drawEditor; }
    // IMultiLineEditorOwner
    CMultiLineEditorParser* GetParser() override;
    float GetFontSize() override;
    void OnTextChanged() override;
    void OnEditorClosed(const CMultiLineStateData& oldState, const CMultiLineStateData& newState) override;
    DWORD GetEditorColor(int part) override;
    DWORD GetSyntaxColor(int code, bool background) override;

    // ---- parts of the stored record -------------------------------------------------------------------
    void LoadOld(CArchive& ar, short version);
    void LoadConnectorCounts(CArchive& ar);
    void LoadEditorState(CArchive& ar, short version);
    void SaveEditorState(CArchive& ar);

    // ---- state --------------------------------------------------------------------------------------
    bool IsDsp() const { return m_isDsp != 0; }
    const CString& GetText() const { return m_text; }
    bool IsTranslatePending() const { return m_translatePending != 0; }
    CMultiLineStateData& GetState() { return m_state; }
    bool WillFireOnInit() const { return m_fireOnInit != 0; }
    float GetTextWidth() const { return m_width; }
    float GetTextHeight() const { return m_height; }
    int GetStreamType() const { return m_streamType; }
    const std::vector<CConnectorIn*>& GetSpareInputs() const { return m_spareInputs; }
    const std::vector<CConnectorOut*>& GetSpareOutputs() const { return m_spareOutputs; }

private:
    // The declared type of input n, 0 without a declaration.
    int DeclaredInputType(int n) const;
    bool TakesVariableBinding(int connectorType) const;
    CCodeModule* AssembleOwnText(int target);
    // The own text assembled for x86-64 as the component's module; a failure shows as a code error.
    void AssembleOwnModule();
    void UpdateCodeError();
    void FireTextOutput();

    CString m_text;
    int m_translatePending = 0;
    int m_isDsp = 0;
    CCodeParser m_parser{this};
    CMultiLineStateData m_state;
    BYTE m_drawEditorParsed = 0;
    BYTE m_parseFailed = 0;
    BYTE m_assemblyFailed = 0;
    BYTE m_fireOnInit = 1;
    float m_width = 20.0f;
    float m_height = 18.0f;
    std::vector<CConnectorIn*> m_spareInputs;
    std::vector<CConnectorOut*> m_spareOutputs;
    int m_streamType = 39;
    CMouseCursorInfo m_cursorInfo;
    CMultiLineEditor m_editWnd{this};
    CMultiLineEditor m_drawEditor{this};
};

// The DSP translator the components use; null puts TranslateDspCode back. Main thread.
using DspTranslateFn = CString (*)(const CString& text);
void SetDspTranslator(DspTranslateFn pfn);

// Rewrites the stage statements of texts saved by version 153 and before, and puts the compatibility
// line in front of texts of version 138 and before. Sets the engine's rewritten-code flag when a
// statement changed. Main thread.
void UpgradeStageSyntax(CInstStreamCode* pInst, int version);
// The text part of it: answers whether a stage statement was rewritten.
bool UpgradeStageText(CString& text, bool isDsp, int version);
