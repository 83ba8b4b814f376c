#pragma once
// CInstRubyEdit (1110): a component whose behaviour is the Ruby code typed into its face. Its inputs
// and outputs are made by the user, every one of the 20 value types; the code sees them as the
// Arrays @ins and @outs, which the connector notices keep in step.
//
// This build has no Ruby interpreter: every work item that would run code is refused with a line
// on the debugger output ("... was not run: no Ruby interpreter"), and code that should have run
// shows the error text kNoInterpreterText. The record is still read and written in full, the saved
// Ruby state included, so schematics with scripts load and save without loss.
//
// Construction, the connector notices, loading, saving and release run on the main thread.

#include <cstdint>
#include <mutex>
#include <vector>

#include "components/stream/MultiLineStateData.h"
#include "core/Inst.h"

// A Ruby object reference; 0 is Ruby's false, which every field holds until the code first runs.
using RubyValue = std::uint64_t;
constexpr RubyValue kRubyFalse = 0;

class CInstRubyEdit : public CInst {
public:
    static constexpr WORD kTypeId = 1110;
    static constexpr const char* kNoInterpreterText = "Ruby code cannot run: no Ruby interpreter";
    // The message shown while the interpreter is switched off.
    static constexpr UINT kIdsInterpreterOff = 11242;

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

    // The teardown used instead of delete: connectors go, the engine and parent are forgotten. The
    // component then deletes itself, since no Ruby object was ever made that could still hold it.
    void ReleaseResources();

    // Posts the "InitCode" work item (compile and evaluate the code); false when it did not run.
    bool PostInitCode(bool initial);
    // Runs a work item for this component; false when it did not run. Items of a removed component,
    // and unforced ones while the interpreter is off, are dropped silently; any other item is
    // refused with a debugger-output line, as no interpreter is built in.
    bool RunRubyEvent(const CString& name, bool forced);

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
    void RunDraw(int index, const CString& label);
    // Drops the component's timed events still queued in the engine (the editor refreshes stay)
    // and every event in the interpreter's pending lists. Interpreter thread only.
    void CancelPendingEvents();

    CString GetErrorText();
    // Replaces the error text and its code line (-1 for none).
    void SetErrorText(const CString& text, int line);
    int GetErrorLine();

    const CString& GetCode() const { return m_state.m_text; }
    const CMultiLineStateData& GetState() const { return m_state; }
    float GetInnerWidth() const { return m_innerWidth; }
    float GetInnerHeight() const { return m_innerHeight; }
    float GetOutputPaneHeight() const { return m_outputPaneHeight; }
    float GetOutputPaneOther() const { return m_outputPaneOther; }
    bool IsInterpreterOff() const { return m_interpreterOff != 0; }
    bool IsReleased() const { return m_released != 0; }
    // The saved Ruby state read by the last load and not yet handed to the code.
    const std::vector<BYTE>& GetKeptState() const { return m_keptState; }

    // The Ruby text that brings @ins or @outs in step with op at connector i (up: towards 0).
    static CString GetConnectorSnippet(EConnectorOp op, int i, bool up);
    static const char* GetConnectorOpName(EConnectorOp op);
    // The 20 connector types every input and output offers, in menu order.
    static const std::vector<int>& GetConnectorTypes();
    // The code new components start with, read once per process (empty when unreadable).
    static CString GetDefaultCode();
    static CString GetDefaultCodePath();

private:
    void OnConnectorListChanged(EConnectorOp op, int n, bool up);
    // Drops the value Hash from the interpreter's keeping (on the interpreter thread).
    void ForgetGlobalValues();

    float m_innerWidth = 20.0f;
    float m_innerHeight = 18.0f;
    RubyValue m_rubyIn = kRubyFalse;
    RubyValue m_rubyIns = kRubyFalse;
    RubyValue m_rubyOuts = kRubyFalse;
    RubyValue m_rubyObject = kRubyFalse;
    RubyValue m_globalValues = kRubyFalse;
    CMultiLineStateData m_state;
    int m_editCount = 0;
    int m_compiledCount = -1;
    BYTE m_useDefaultCode = 1;
    BYTE m_interpreterOff = 0;
    BYTE m_released = 0;
    float m_outputPaneHeight = 6.0f;
    float m_outputPaneOther = 0.5f;
    int m_timeout = -1000;
    int m_outputVersion = 0;
    std::mutex m_textLock;
    CString m_errorText;
    int m_errorLine = -1;
    BYTE m_textsChanged = 1;
    std::vector<BYTE> m_keptState;
};
