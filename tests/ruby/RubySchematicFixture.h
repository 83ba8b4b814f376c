#pragma once
// Ruby components in a root module with an engine, and the edits the schematic makes to them.

#include "components/stream/MultiLineStateData.h"
#include "core/Connector.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "engine/Scheduler.h"
#include "engine/Synth.h"
#include "plugin/AppSettings.h"
#include "ruby/RubyEdit.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubyValues.h"

namespace {

// n lines "line 0\n" ... of text.
inline CString Lines(int n)
{
    CString text;
    for (int i = 0; i < n; ++i) {
        CString line;
        line.Format("line %d\n", i);
        text += line;
    }
    return text;
}

// The code's value as text, evaluated on the interpreter thread; "error" when it raised.
inline CString EvalRuby(const char* pszCode)
{
    CString text;
    GetRubyInterpreter()->PostEvent(new CRubyThreadEventCustom(nullptr, [&] {
        int state = 0;
        const RubyValue v = RubyEvalProtected(pszCode, state);
        text = state == 0 ? RubyValueToText(v) : "error";
    }, false, "Test"));
    return text;
}

// Ruby components in a root module with an engine; the module releases them.
struct CRubySchematic {
    CRubySchematic() : settings(GetAppSettings()), root(1, nullptr, nullptr, &synth) {}
    ~CRubySchematic() { GetAppSettings() = settings; }

    CInstRubyEdit* Add()
    {
        auto* p = dynamic_cast<CInstRubyEdit*>(CreateInstById(CInstRubyEdit::kTypeId, &root, nullptr));
        root.GetModuleContents().AddInst(p);
        return p;
    }
    // Inserted as the editor does: the component hears of it before the connector exists.
    static void AddInput(CInstRubyEdit* p, int type, const char* label)
    {
        const int n = p->GetInputCount();
        p->OnInputInserted(n);
        auto* pIn = new CConnectorIn(p, n, 0, static_cast<SHORT>(2 * n + 1));
        pIn->SetType(type);
        pIn->SetLabel(label);
        p->GetInputs().push_back(pIn);
    }
    static void AddOutput(CInstRubyEdit* p, int type, const char* label)
    {
        const int n = p->GetOutputCount();
        p->OnOutputInserted(n);
        auto* pOut = new CConnectorOut(p, n, 42, static_cast<SHORT>(2 * n + 1));
        pOut->SetType(type);
        pOut->SetLabel(label);
        p->GetOutputs().push_back(pOut);
    }
    static void SetCode(CInstRubyEdit* p, const char* code)
    {
        CMultiLineStateData state;
        state.m_text = code;
        p->SetData(&state);
    }
    size_t Posted() { return synth.GetScheduler()->GetPostedCount(); }
    void Connect(CInst* pFrom, int output, CInst* pTo, int input)
    {
        auto* pLink = new CLink(&root);
        pLink->SetFrom(pFrom->GetOutput(output));
        pLink->SetTo(pTo->GetInput(input));
        root.GetModuleContents().GetLinks().push_back(pLink);
        pLink->NotifyEnds();
    }

    CAppSettings settings;
    CSynth synth;
    CInstCustom root;
};

}  // namespace
