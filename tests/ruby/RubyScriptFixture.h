#pragma once
// A script component in an engine of its own, and code evaluated as that component's work item.
// Results come back as their inspect texts; a raised error as "error: Class: message".

#include <functional>

#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "engine/Synth.h"
#include "ruby/RubyEdit.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubyValues.h"

struct CRubyScriptFixture {
    CRubyScriptFixture() : root(1, nullptr, nullptr, &synth)
    {
        StartRubyThread();
        pRuby = dynamic_cast<CInstRubyEdit*>(CreateInstById(CInstRubyEdit::kTypeId, &root, nullptr));
    }
    ~CRubyScriptFixture() { delete pRuby; }

    // f runs on the interpreter thread as the component's work item (pOwner null: no component).
    void Run(const std::function<void()>& f, bool withComponent = true)
    {
        GetRubyInterpreter()->PostEvent(new CRubyThreadEventCustom(withComponent ? pRuby : nullptr, f, false, "Test"));
    }
    CString Eval(const CString& code, bool withComponent = true)
    {
        CString text;
        Run([&] {
            int state = 0;
            const RubyValue v = RubyEvalProtected("(" + code + "\n).inspect", state);
            text = state == 0 ? RubyValueToText(v) : "error: " + RubyTakeErrorText();
        }, withComponent);
        return text;
    }

    CSynth synth;
    CInstCustom root;
    CInstRubyEdit* pRuby = nullptr;
};

// A table row: code and the inspect text of its result.
struct SRubyCase {
    const char* code;
    const char* expected;
};

inline void ExpectRubyCases(CRubyScriptFixture& f, std::initializer_list<SRubyCase> cases)
{
    for (const SRubyCase& c : cases)
        EXPECT_EQ(f.Eval(c.code), c.expected) << c.code;
}
