#pragma once
// CInstRubyEdit (1110): a component whose behaviour is the Ruby code typed into its face. Its inputs
// and outputs are made by the user, every one of the 20 value types; the code sees them as the
// Arrays @ins and @outs, which the connector notices keep in step.
//
// The code runs on the interpreter thread with the component's RubyEdit object as self; every call
// goes through a work item that the calling thread waits for (RunRubyEvent).
//
// Construction, the connector notices, loading, saving and release run on the main thread.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "codeeditor/MultiLineEditor.h"
#include "components/gui/MouseCursors.h"
#include "components/stream/MultiLineStateData.h"
#include "core/Inst.h"
#include "codeeditor/ColourSpan.h"
#include "core/Listeners.h"
#include "platform/win32/Threads.h"
#include "editor/support/controls/EditStyled.h"
#include "ruby/RubyEventValue.h"
#include "ruby/RubyParser.h"
#include "ruby/RubyThreadEvents.h"

class CFontSpec;
class CRubyThreadEvent;
class CRubyThreadEventInput;
struct SRubyDrawLease;
class CMenu;
namespace Gdiplus {
class Bitmap;
class Region;
}

// A Ruby object reference; 0 is Ruby's false, which every field holds until the code first runs.
using RubyValue = std::uint64_t;
constexpr RubyValue kRubyFalse = 0;

class CInstRubyEdit : public CInst, public IMultiLineEditorOwner, public IEditorOwner {
public:
    static constexpr WORD kTypeId = 1110;
    static constexpr int kEventMethodCount = 31;
    static constexpr int kMaxTextLength = 20000;
    // The longest an input from the block loop waits for the interpreter, in milliseconds.
    static constexpr DWORD kBlockLoopWaitMs = 2;
    // Tests of same-block answers on a loaded machine give the wait longer; 0 restores the above.
    static void SetBlockLoopWait(DWORD ms);
    // The message shown while the interpreter is switched off.
    static constexpr UINT kIdsInterpreterOff = 11242;
    // Command ids of the code editor's context menu.
    static constexpr UINT kCmdSetDefault = 61000;
    static constexpr UINT kCmdSaveSnippet = 61001;
    static constexpr UINT kCmdOpenSnippetsFolder = 61002;
    static constexpr UINT kCmdFirstFunction = 61100;
    static constexpr UINT kCmdFirstSnippet = 61200;

    // A method the code may define, with its argument list, for the functions menu.
    struct SFunctionStub {
        const char* pszName;
        const char* pszArgs;
    };
    static const std::vector<SFunctionStub>& GetFunctionStubs();

    // The six edits of the connector list that reach the code's Arrays.
    enum class EConnectorOp { InsertInput, InsertOutput, RemoveInput, RemoveOutput, MoveInput, MoveOutput };

    CInstRubyEdit(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstRubyEdit() override;

    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    void Init() override;
    bool Resize(const Gdiplus::SizeF& size) override;
    bool IsResizable() override { return true; }
    Gdiplus::RectF GetBodyRect(float scale) override;
    Gdiplus::RectF GetLabelRect(const Gdiplus::PointF& position) override;
    bool HasError() override;
    // The user names, adds, deletes and moves the connectors: their labels are the code's variables.
    bool CanRenameInput(int inputIndex) override;
    bool CanRenameOutput(int outputIndex) override;
    bool RenamesConnectors() override;
    int GetInputListEditMode() override;
    int GetOutputListEditMode() override;
    bool CanInputTakeType(int inputIndex) override;
    bool CanOutputTakeType(int outputIndex) override;
    std::vector<int> GetInputTypes(int index) override;
    std::vector<int> GetOutputTypes(int index) override;
    void OnInputRemoved(int n) override;
    void OnInputInserted(int n) override;
    void OnInputMoved(int n, bool up) override;
    void OnOutputRemoved(int n) override;
    void OnOutputInserted(int n) override;
    void OnOutputMoved(int n, bool up) override;
    void SetInputType(int index, int connectorType) override;
    void SetOutputType(int index, int connectorType) override;
    void SetData(CStateData* pData) override;
    // The face, hit-testing and the menus run on the user-interface thread.
    void Draw(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale, const Gdiplus::RectF* pClip,
              int flags) override;
    void DrawCustom(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                    const Gdiplus::RectF* pClip, int flags) override;
    void DrawConnectors(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale, bool shadow,
                        const Gdiplus::RectF* pClip, int flags) override;
    CMouseCursorInfo* HitTest(const Gdiplus::PointF& point) override;

    // While the schematic is edited: the ON/OFF button, the code area, the splitter, the connector
    // grips and the pane's scrolling.
    void OnMouseEvent(CGuiMouseEvent* pEvent) override;

    // IMultiLineEditorOwner
    CMultiLineEditorParser* GetParser() override { return &m_parser; }
    float GetFontSize() override;
    // The editor window's text changed: the code is compiled and evaluated again.
    void OnTextChanged() override;
    // The editor window closed: the face takes the final state, the window records the undo step.
    void OnEditorClosed(const CMultiLineStateData& oldState, const CMultiLineStateData& newState) override;
    DWORD GetEditorColor(int part) override;
    DWORD GetSyntaxColor(int code, bool background) override;
    // The text editor's menu with the functions and snippets submenus in front, and their commands.
    void OnContextMenu(CMenu* pMenu) override;
    void OnMenuCommand(UINT id) override;
    // The editor window over the code area; a point of the module (grid units) places the caret.
    void OpenEditorWindow(const Gdiplus::PointF& point);
    CMultiLineEditor& GetEditorWindow() { return m_editor; }
    // The default code file and snippet files, and the snippets folder in the desktop's file manager.
    bool SaveDefaultCode(const CString& text);
    bool SaveSnippetAs(const CString& text);
    void OpenSnippetsFolder();
    // Input events; the delivering thread (audio or main) waits for the work item.
    void L2R_TriggerId(DWORD id, int index) override;
    void L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index) override;
    void T_Event(CTimedEventBase* pEvent, int index) override;
    // Main thread: the code's "draw" for the view on input index, then the View outputs.
    void L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float scale,
                  const Gdiplus::RectF* pClip, int flags, int index) override;
    // View notices and mouse events from the panel; main thread.
    void L2R_ViewAreaChanged(DWORD id, int index) override;
    CMouseCursorInfo* L2R_GetMousePositionInfo(DWORD id, const Gdiplus::PointF& point, int index) override;
    void L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index) override;
    void L2R_GetGuiItems(DWORD id, std::vector<CGuiItemRef>& items, int index) override;
    void L2R_GetWirelessOuts(DWORD id, std::vector<CInstWirelessOut*>& outs, int index) override;
    // Passed on to the View inputs (the first one answers).
    void R2L_CaptureMouse(DWORD id, CLink* pLink, int index) override;
    void R2L_ReleaseMouse(DWORD id, CLink* pLink, int index) override;
    void R2L_Redraw(DWORD id, int index) override;
    void R2L_RedrawArea(DWORD id, const Gdiplus::RectF& area, int index) override;
    CSchematicControlArea* R2L_GetWndArea(DWORD id, const Gdiplus::RectF& area, float scale, int index) override;
    Gdiplus::RectF* R2L_GetViewArea(DWORD id, int index) override;
    CInstModuleGui* R2L_GetModuleGui(DWORD id, int index) override;
    // Keys from the engine's keyboard listeners; true when the code handled the key. Main thread.
    bool OnKeyDown(char ch, int nVirtKey, int nRepeat, int nFlags);
    bool OnKeyUp(char ch, int nVirtKey, int nRepeat, int nFlags);
    // Runs "mouseEnter" or "mouseLeave" when the mouse crossed the edge of input index's view.
    void UpdateMouseInside(DWORD id, const Gdiplus::PointF& point, int index, bool suppress);
    // Output values, converted from @outs on the interpreter thread; the caller waits, the block
    // loop within the bound only (see ReadOutput).
    bool R2L_GetBoolean(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    float R2L_GetFloat(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    Gdiplus::RectF* R2L_GetArea(DWORD id, int index) override;
    Gdiplus::PointF R2L_GetPoint(DWORD id, int index) override;
    Gdiplus::ARGB* R2L_GetColor(DWORD id, int index) override;
    CPaintTool* R2L_GetPaintTool(DWORD id, int index) override;
    CFontSpec* R2L_GetFont(DWORD id, CConnectorOut* pAsking, int index) override;
    Gdiplus::StringFormat* R2L_GetStringFormat(DWORD id, int index) override;
    Gdiplus::Bitmap* R2L_GetBitmap(DWORD id, int index) override;
    std::vector<Gdiplus::PointF>* R2L_GetPointArray(DWORD id, int index) override;
    std::vector<int>* R2L_GetIntArray(DWORD id, int index) override;
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override;
    std::vector<CString>* R2L_GetStringArray(DWORD id, int index) override;

    // The teardown used instead of delete: connectors go, the engine and parent are forgotten. The
    // component then deletes itself, since no Ruby object was ever made that could still hold it.
    void ReleaseResources();

    // Posts the "InitCode" work item (compile and evaluate the code); false when it did not run.
    bool PostInitCode(bool initial);
    // Runs a work item for this component and waits for it; takes the item in every case. False
    // when it did not run: a removed component, or an unforced item while the interpreter is off.
    // Any thread.
    // Shared with the work items that reach into this component. Any thread.
    std::shared_ptr<CRubyItemLifeline> GetLifeline() const { return m_pLifeline; }
    // boundMs: at most that long in all, after which the item runs in its turn (PostEventWithin).
    bool RunRubyEvent(CRubyThreadEvent* pItem, DWORD boundMs = INFINITE);
    // Runs the method through a "RunMethod-" item; the result's kind is 0 when it did not run.
    CRubyEventValue& PostRunMethod(CRubyEventValue& result, const CString& name, int argc, CRubyEventValue* args);
    // Runs "event" for a value at input i, or evaluates the code again when there is none; with
    // bDefer the outputs the code fires meanwhile fire when it returns. In the block loop it
    // waits within the bound, takes no lock and allocates nothing.
    void PostInputEvent(int index, const CRubyEventValue& value, double time, bool bDefer = false);
    // The outputs an input deferred, fired with new trigger ids, each after its value is set: on
    // the poster's thread, or, when the poster has gone (interpreter thread), from the main thread.
    void FireDeferredOutputs(const CRubyThreadEventInput& item);
    void PostDeferredOutputs(const CRubyThreadEventInput& item);
    // Re-evaluation after the code text changed.
    void OnCodeChanged();

    // ---- interpreter thread only -----------------------------------------------------------------
    void CompileCode(bool runInit, bool inSystemModule);
    RubyValue RunMethod(const CString& name, int argc, CRubyEventValue* args);
    int GetMethodArgCount(const CString& name);
    void ScanEventMethods();
    void ReportRubyError(const CString& methodName);
    void InitInputValues();
    void UpdateRubyVariables();
    // Load: hands the bytes to "doLoad". Save: the bytes "doSave" answered (null and 0 for none).
    void RunSaveState(BYTE*& pBuffer, int& size, bool load);
    bool HasEventMethod(const char* pszName) const;

    // Switches the component's interpreter off (with the switched-off message when showMessage) or
    // back on. Any thread.
    void SetInterpreterOff(bool off, bool showMessage);
    int GetTimeout() const { return m_timeout; }
    void SetTimeout(int timeout) { m_timeout = timeout; }
    int GetOutputVersion() const { return m_outputVersion; }
    void RaiseOutputVersion() { ++m_outputVersion; }

    // The values kept alive for timed events, by id. Interpreter thread only.
    void SetGlobalValue(int id, RubyValue value);
    RubyValue FindGlobalValue(int id);
    void RemoveGlobalValue(int id);
    // @outs[index] = value and the output's labelled variable; every cached conversion goes stale.
    // Interpreter thread only.
    void SetOutputValue(int index, RubyValue value);
    // The script's methods. Without a compiled code object there is nothing to call.
    // Interpreter thread only.
    void RunMethodWithArray(const CString& name, RubyValue args);
    void RunDraw(int index, const CString& label, const std::shared_ptr<SRubyDrawLease>& pLease, float scale,
                 const Gdiplus::RectF& area);
    // The code's "parse" with the text and a LineFormat over lines.
    void RunParse(const CString& text, CLineSpanTable& lines);
    // Drops the component's timed events still queued in the engine (the editor refreshes stay)
    // and every event in the interpreter's pending lists. Interpreter thread only.
    void CancelPendingEvents();

    CString GetErrorText();
    // Replaces the error text and its code line (-1 for none).
    void SetErrorText(const CString& text, int line);
    int GetErrorLine();
    CString GetValueText();
    void SetValueText(const CString& text);
    void ClearErrors();
    void SetConsoleMaxLines(int n);
    CString GetConsoleText();
    // Puts the code's error marker on the error line; main thread (a timed event).
    void RefreshEditorErrorLine();
    // The last n lines (n + 1 at most when the text does not end with a line feed).
    static void KeepLastLines(CString& text, int n);
    // Texts longer than kMaxTextLength are cut and marked.
    static CString CutLongText(const CString& text);
    CString GetLastErrorEvent() const { return m_lastErrorEvent; }
    // An input's item: its value stored, then "event" or the code again.
    void RunInput(CRubyThreadEventInput& item);
    // An output the code fires while a trigger is handled waits for the handling's end: true when
    // it was taken to wait.
    bool DeferOutput(int outIndex, int valueId);
    // Around an item named so: an error an item of that name left is cleared as it runs again,
    // and a new error is put down to it. Begin answers the error text before. Any one thread at a time.
    CString BeginErrorAttribution(const CString& name);
    void EndErrorAttribution(const CString& name, const CString& before);

    const CString& GetCode() const { return m_state.m_text; }
    const CMultiLineStateData& GetState() const { return m_state; }
    float GetInnerWidth() const { return m_innerWidth; }
    float GetInnerHeight() const { return m_innerHeight; }
    float GetOutputPaneOther() const { return m_outputPaneOther; }
    bool IsInterpreterOff() const { return m_interpreterOff != 0; }
    bool IsReleased() const { return m_released != 0; }
    // The saved Ruby state read by the last load that the code never took.
    const std::vector<BYTE>& GetKeptState() const { return m_keptState; }
    RubyValue GetRubyObject() const { return m_rubyObject; }

    // The Ruby text that brings @ins or @outs in step with op at connector i (up: towards 0).
    static CString GetConnectorSnippet(EConnectorOp op, int i, bool up);
    static const char* GetConnectorOpName(EConnectorOp op);
    // The 20 connector types every input and output offers, in menu order.
    static const std::vector<int>& GetConnectorTypes();
    // The code new components start with, read once per process (empty when unreadable).
    static CString GetDefaultCode();
    static CString GetDefaultCodePath();

    // The console that scripts write to through $stdout: line breaks become CR LF and only the
    // last maximum lines are kept. Changes run on the interpreter thread; the user-interface
    // thread reads the text through GetConsoleState.
    void AppendConsoleText(const CString& text);
    void ClearConsole();
    void GetConsoleState(int& maxLines, CString& text);
    // Queues a redraw of the output pane. Any thread.
    void InvalidateOutputPane();
    // The watch list the code fills; an empty name is the quick watch. Interpreter thread.
    void SetWatch(const CString& name, const CString& valueText);
    void ClearWatches();
    std::map<CString, CString> GetWatches();
    // Brings the pane bitmap up to date with the texts, the zoom, the width and the on/off state.
    // Thread that draws the face.
    void RenderOutputPane(Gdiplus::Graphics* pGraphics, float zoom);
    Gdiplus::Bitmap* GetPaneBitmap() const { return m_paneBitmap.get(); }
    bool IsPaneEmpty() const { return m_paneEmpty != 0; }

    // ---- face geometry, grid units relative to the component's position unless said -------------
    // The pane's height now: the stored height where the connector column leaves room, else less.
    float GetOutputPaneHeight() const;
    float GetSavedPaneHeight() const { return m_outputPaneHeight; }
    // Content height of the pane bitmap; 0 without one.
    float GetPaneBitmapHeight() const;
    float GetMaxOutputScroll() const;
    float ClampOutputScroll(float value) const;
    float GetOutputScroll() const { return m_outputScroll; }
    void SetOutputScroll(float value) { m_outputScroll = ClampOutputScroll(value); }
    Gdiplus::RectF GetCodeArea() const;
    Gdiplus::RectF GetSplitterRect() const;
    Gdiplus::RectF GetOutputPaneRect() const;
    Gdiplus::RectF GetInputGripRect() const;
    Gdiplus::RectF GetOutputGripRect() const;
    // In pixels: (origin + button) times zoom, less offset; empty when the button does not show.
    Gdiplus::RectF GetOnOffButtonRect(const Gdiplus::PointF& origin, float zoom, const Gdiplus::PointF& offset) const;
    Gdiplus::RectF GetScrollThumbRect(const Gdiplus::PointF& origin, float zoom) const;
    // The drag in progress draws its part in the active colours; at most one is set.
    enum class EFaceDrag { None, Splitter, InputGrip, OutputGrip, Scroll };
    void SetFaceDrag(EFaceDrag drag);
    CMultiLineEditor& GetFaceEditor() { return m_faceEditor; }

    // ---- the code editor's submenus ----------------------------------------------------------------
    // Reads the snippet folders into the three lists (the application's snippets are copied into
    // the user's folder once per process).
    void ScanSnippets();
    // The snippet entries with ids from kCmdFirstSnippet, then the three fixed commands.
    void BuildSnippetsMenu(CMenu* pMenu);
    void BuildFunctionsMenu(CMenu* pMenu);
    const std::vector<CString>& GetSnippetNames() const { return m_snippetFolders; }
    const std::vector<int>& GetSnippetLevels() const { return m_snippetLevels; }
    const std::vector<CString>& GetSnippetFiles() const { return m_snippetFiles; }
    // Tests only: the next scan copies the application's snippets again.
    static void ResetSnippetCopyForTests();

    // ---- pop-ups the code opened; main thread, the answers wait for the interpreter --------------
    // A modal box owned by the schematic window; "messageBoxFinished" hears the button.
    void ShowMessageBox(int id, const CString& text, const CString& caption, int type);
    // The drop list of a definition at (x, y) of input index's view; ends in DropListResult.
    void ShowDropList(int index, int id, float x, float y, const CString& text, int selected, const CString& layout,
                      const std::vector<int>& disabled);
    // The chosen entry's number, negative for a dismissed list.
    void DropListResult(int number);
    // An edit over area of input index's view; false when there is no window for it or one is open.
    bool ShowEdit(int index, int id, const Gdiplus::RectF& area, const CString& text, const CFontSpec* pFont,
                  Gdiplus::ARGB textColour, Gdiplus::ARGB backColour, bool multiLine, bool password);
    void OnEditChanged(const CString& text) override;
    void OnEditFinished(const CString& previous, const CString& text, bool bTab, bool bSecond) override;
    CEditAutoClose* GetInPlaceEdit() const { return m_edit.get(); }
    int GetPopupId() const { return m_popupId; }

private:
    // The component's place among the engine's keyboard listeners.
    struct SKeyboardListener : IKeyboardListener {
        SKeyboardListener(CInstRubyEdit* pOwner, CSynth* pSynth) : IKeyboardListener(pSynth), m_pOwner(pOwner) {}
        bool OnKeyDown(char ch, int nVirtKey, int nRepeat, int nFlags) override
        {
            return m_pOwner->OnKeyDown(ch, nVirtKey, nRepeat, nFlags);
        }
        bool OnKeyUp(char ch, int nVirtKey, int nRepeat, int nFlags) override
        {
            return m_pOwner->OnKeyUp(ch, nVirtKey, nRepeat, nFlags);
        }
        CInstRubyEdit* m_pOwner;
    };
    bool RunKeyMethod(const char* pszName, char ch, int nVirtKey, int nRepeat, int nFlags);
    struct SOutputCacheEntry {
        int version = -1;
        void* pObject = nullptr;
        short kind = 0;
    };
    void OnConnectorListChanged(EConnectorOp op, int n, bool up);
    void RegisterRoots();
    // Queued, never dropped; bDeleting hands the roots over to the item, which frees them.
    void UnregisterRoots(bool bDeleting);
    void StoreInput(int index, const CRubyEventValue& value);
    bool IsInSystemModule();
    CRubyEventValue InputRef(int index);
    bool IsInsideView(DWORD id, int index, const Gdiplus::PointF& point);
    CConnectorIn* FirstViewInput();
    void UpdateParentError();
    // The face editor takes the code state again and is reparsed at the next drawing.
    void RestoreFaceEditor();
    // The face's mouse handling, the point relative to the component (grid units).
    void OnFaceLeftDown(const Gdiplus::PointF& atModule, const Gdiplus::PointF& at);
    void OnFaceLeftUp();
    void OnFaceDrag(const Gdiplus::PointF& at);
    void DragGrip(bool bInputs, float y);
    void OnFaceDoubleClick(const Gdiplus::PointF& at);
    bool OnFaceWheel(const Gdiplus::PointF& at, float notches);
    void CaptureFaceMouse(EFaceDrag drag);
    // The selected text of the editor window, or all of it.
    CString GetEditorSelectionOrAll();
    // The style entry of a face part: the enabled entry given, or its twin while switched off.
    int FaceStyle(int enabledStyleId) const;
    void DrawPane(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float s);
    void DrawOnOffButton(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float s);
    void DrawGrip(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float s, const Gdiplus::RectF& grip,
                  bool active);
    // The cached object of output index when it is of kind and current, else null.
    void* FindOutputCache(int index, short kind);
    void SetOutputCacheEntry(int index, int version, void* pObject, short kind);
    static void ClearOutputCacheEntry(SOutputCacheEntry& entry);
    // convert(@outs[index], value) on the interpreter thread into a copy of the item's own, moved
    // to out when the item ran in time and there is such an output; false otherwise. In the block
    // loop it waits within the bound only; a plain value (Boolean, Int, Float, Point) not answered
    // by then is its kept answer, the others stay empty.
    template <class T, class F> bool ReadOutput(int index, const char* pszName, T& out, F convert);
    template <class T, class F> friend class CRubyThreadEventReadOutput;
    // Any thread; kind is the plain value's place among kKeptKinds.
    void KeepAnswer(int index, int kind, std::uint64_t bits);
    std::uint64_t GetKeptAnswer(int index, int kind) const;
    // Main thread, when the outputs are edited: every kept answer is empty again.
    void ForgetKeptAnswers();
    template <class T, class F>
    T* GetCachedOutput(int index, short kind, const char* pszName, F convert, bool keepWhenDropped);

    float m_innerWidth = 20.0f;
    float m_innerHeight = 18.0f;
    // The collector's roots, on the heap: once the component is deleted, the item that unregisters
    // them owns them, so that they stay in place however long the interpreter takes to get there.
    static constexpr int kRootCount = 5;
    RubyValue* m_pRoots = new RubyValue[kRootCount]{};
    RubyValue& m_rubyObject = m_pRoots[0];
    RubyValue& m_rubyIn = m_pRoots[1];
    RubyValue& m_rubyIns = m_pRoots[2];
    RubyValue& m_rubyOuts = m_pRoots[3];
    RubyValue& m_globalValues = m_pRoots[4];
    CMultiLineStateData m_state;
    int m_editCount = 0;
    int m_compiledCount = -1;
    BYTE m_useDefaultCode = 1;
    BYTE m_interpreterOff = 0;
    BYTE m_released = 0;
    float m_outputPaneHeight = 6.0f;
    float m_outputPaneOther = 0.5f;
    int m_timeout = -1000;
    int m_outputVersion = -1;
    BYTE m_valuesReady = 0;
    // The input whose item runs, while its outputs are deferred.
    CRubyThreadEventInput* m_pDeferringInput = nullptr;
    BYTE m_eventMethods[kEventMethodCount] = {};
    CString m_lastErrorEvent;
    std::vector<SOutputCacheEntry> m_outputCache;
    // The last answer each of the first outputs gave a read of a plain value, by its kind, as the
    // value's bits; 0 (the empty value) before the first.
    static constexpr int kKeptOutputs = 64;
    static constexpr int kKeptKinds = 4;
    std::atomic<std::uint64_t> m_keptAnswers[kKeptOutputs][kKeptKinds] = {};
    std::mutex m_textLock;
    CString m_errorText;
    CString m_valueText;
    CString m_consoleText;
    int m_consoleMaxLines = 10;
    int m_errorLine = -1;
    BYTE m_textsChanged = 1;
    std::map<CString, CString> m_watches;
    BYTE m_faceEditorReady = 0;
    BYTE m_dragSplitter = 0;
    BYTE m_dragInputGrip = 0;
    BYTE m_dragOutputGrip = 0;
    BYTE m_dragScroll = 0;
    float m_outputScroll = 0.0f;
    std::unique_ptr<Gdiplus::Bitmap> m_paneBitmap;
    BYTE m_paneEmpty = 0;
    float m_paneBitmapScale = 8.0f;
    BYTE m_paneRenderedOff = 0;
    std::vector<CString> m_snippetFolders;
    std::vector<int> m_snippetLevels;
    std::vector<CString> m_snippetFiles;
    std::vector<BYTE> m_keptState;
    // What "doSave" answered after its save had stopped waiting; written by the next save that
    // cannot ask the code. Guarded by m_textLock.
    std::vector<BYTE> m_lateSavedState;
    BYTE m_hasLateSavedState = 0;
    CMouseCursorInfo m_cursorInfo;
    BYTE m_mouseInside = 0;
    BYTE m_dragOverActive = 0;
    SKeyboardListener m_keyboard;
    // Ends first in the destructor: a late item of this component runs out before the memory goes.
    std::shared_ptr<CRubyItemLifeline> m_pLifeline = std::make_shared<CRubyItemLifeline>();
    CRubyParser m_parser{this};
    int m_popupId = 0;
    CString m_dropListText;
    std::unique_ptr<CEditAutoClose> m_edit;
    BYTE m_editOpening = 0;
    BYTE m_redrawFrame = 0;
    float m_dragOffset = 0.0f;
    float m_dragStartY = 0.0f;
    CMultiLineEditor m_editor{this};
    CMultiLineEditor m_faceEditor{this};
};
