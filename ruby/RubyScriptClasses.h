#pragma once
// The classes and functions that scripts see, defined on the interpreter thread when it starts.

#include "codeeditor/ColourSpan.h"
#include "ruby/RubyThreadEvents.h"

class CInstCustom;
class CInstRubyEdit;

// Interpreter thread, once, in the order the classes depend on each other.
void DefineRubyScriptClasses();

// A RubyEdit object for the component; it does not own the component. Interpreter thread.
RubyValue RubyWrapComponent(CInstRubyEdit* pComponent);
// A CustomModule object for the module, not owning it. Interpreter thread.
RubyValue RubyWrapModule(CInstCustom* pModule);
// A LineFormat object over the code parser's per-line span lists, not owning them. Interpreter thread.
RubyValue RubyWrapLineFormat(CLineSpanTable* pLines);
// The LineFormat forgets its lines: one the code keeps after its "parse" call changes nothing.
void RubyEndLineFormat(RubyValue lineFormat);
// A new Frame with an empty sample block; Qundef while the Frame class is not defined. Interpreter thread.
RubyValue RubyNewEmptyFrame();

// The input or output index a connector reference names: an Integer as it is, a RubyEditConnector
// by its index, anything else by the first connector whose label equals its text; -1 for none.
int RubyFindInputIndex(CInstRubyEdit* pComponent, RubyValue value);
int RubyFindOutputIndex(CInstRubyEdit* pComponent, RubyValue value);
