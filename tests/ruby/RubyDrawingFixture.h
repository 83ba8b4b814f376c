#pragma once
// Running script code for the drawing-class tests: every check runs on the interpreter thread,
// inside the work item that evaluated the code.

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "ruby/RubyInterpreter.h"
#include "ruby/RubyValues.h"

namespace rubydraw {

// The value of code handed to check, on the interpreter thread; a raised error fails the test.
inline void WithValue(const std::string& code, const std::function<void(RubyValue)>& check)
{
    StartRubyThread();
    const bool ran = GetRubyInterpreter()->PostEvent(new CRubyThreadEventCustom(nullptr, [&] {
        int state = 0;
        const RubyValue v = RubyEvalProtected(code.c_str(), state);
        ASSERT_EQ(state, 0) << code << ": " << RubyTakeErrorText().GetString();
        check(v);
    }, false, "Test"));
    ASSERT_TRUE(ran);
}

// What code gives, as Ruby inspects it, or "!" and the error's "Class: message" when it raises.
inline std::string Inspect(const std::string& code)
{
    std::string result;
    StartRubyThread();
    GetRubyInterpreter()->PostEvent(new CRubyThreadEventCustom(nullptr, [&] {
        int state = 0;
        const RubyValue v = RubyEvalProtected(("(" + code + "\n).inspect").c_str(), state);
        result = state == 0 ? RubyValueToText(v).GetString() : "!" + std::string(RubyTakeErrorText().GetString());
    }, false, "Test"));
    return result;
}

// The class of the error code raises; empty when it raises none.
inline std::string ErrorClass(const std::string& code)
{
    const std::string r = Inspect(code);
    if (r.empty() || r[0] != '!')
        return {};
    return r.substr(1, r.find(':') == std::string::npos ? std::string::npos : r.find(':') - 1);
}

struct SInspectCase {
    const char* code;
    const char* expected;
};

inline void ExpectInspections(std::initializer_list<SInspectCase> cases)
{
    for (const SInspectCase& c : cases)
        EXPECT_EQ(Inspect(c.code), c.expected) << c.code;
}

}  // namespace rubydraw
