// The Ruby classes RubyEdit, RubyEditConnector and CustomModule: how a component's code talks to its
// component. No method here changes the schematic: what has to happen there becomes a timed event
// in one of the interpreter's pending lists, which the posting thread hands to the engine.

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "codeeditor/ColourSpan.h"
#include "codeeditor/SpanRecorder.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "engine/Synth.h"
#include "engine/TimedEvents.h"
#include "platform/win32/Window.h"
#include "platform/win32/DebugOutput.h"
#include "plugin/AppSettings.h"
#include "plugin/FontDescription.h"
#include "plugin/RunMode.h"
#include "ruby/RubyApi_p.h"
#include "ruby/RubyDrawing.h"
#include "ruby/RubyEdit.h"
#include "ruby/RubyGlobals.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubyScriptClasses.h"
#include "ruby/RubyValues.h"

namespace {

VALUE g_cRubyEdit = Qfalse;
VALUE g_cCustomModule = Qfalse;
VALUE g_cLineFormat = Qfalse;

// The call records that "hrwdRunMethod" may run: only those a timed call has handed out, so that a
// script cannot make it run from a made-up number. Touched only while holding Ruby's lock.
std::vector<const SRubyCallRecord*> g_openCalls;

const char* const kRubyEditPrelude = R"RUBY(
class RubyEdit
  def doSave
    Marshal.dump([@ins, @outs, saveState])
  end

  def doLoad(data)
    return nil unless data.class == String
    a = nil
    begin
      a = Marshal.load(data)
      @ins.replace(a[0])
      @outs.replace(a[1])
      setupInputVariables
      init if respond_to?(:init, true)
    rescue
    end
    loadState(a[2]) if a.is_a?(Array) && a.length > 2
  end

  def parse(t, f)
  end

  def methodArgCount(m)
    respond_to?(m) ? public_method(m).arity : -999
  end

  def marshal_dump
  end

  def marshal_load(v)
  end

  def hrwdRunMethodTimeout(data, timeout)
    th = Thread.new { Thread.current.report_on_exception = false; send(:hrwdRunMethod, data) }
    th.priority = 100
    if th.join(timeout)
      [th.value]
    else
      th.kill
    end
  end

  def hrwdEvalProc
    instance_eval(&@intern_hrwdEvalProc) unless @intern_hrwdEvalProc.nil?
  end

  [:doLoad, :doSave, :setupInputVariables, :clearErrors, :hrwdEvalProc, :hrwdRunMethodTimeout,
   :hrwdRunMethod].each do |m|
    private m if method_defined?(m) || private_method_defined?(m)
  end
end
)RUBY";

const char* const kConnectorPrelude = R"RUBY(
class RubyEditConnector
  include Comparable

  def initialize(i, s)
    @index = i
    @name = s
  end

  def index
    @index
  end

  def name
    @name
  end

  def ==(v)
    @index == v || @name == v
  end

  def coerce(v)
    [RubyEditConnector.new(v, ""), self]
  end

  def <=>(v)
    if v.is_a?(RubyEditConnector)
      @index <=> v.index
    elsif v.is_a?(Numeric)
      @index <=> v
    else
      a, b = v.coerce(self)
      a <=> b
    end
  rescue StandardError
    nil
  end

  def hrwdOperand(v)
    return v.index if v.is_a?(RubyEditConnector)
    return v if v.is_a?(Numeric)
    v.coerce(self)[0].index
  end
  private :hrwdOperand

  def +(v)
    @index + hrwdOperand(v)
  end

  def -(v)
    @index - hrwdOperand(v)
  end

  def *(v)
    @index * hrwdOperand(v)
  end

  def /(v)
    @index / hrwdOperand(v)
  end
end

class String
  alias_method :hrwdStringEql, :==
  def ==(s)
    s.is_a?(RubyEditConnector) ? s == self : eql?(s)
  end

  def ===(s)
    s.is_a?(RubyEditConnector) ? s == self : eql?(s)
  end
end
)RUBY";

// ---- helpers ------------------------------------------------------------------------------------

CInstRubyEdit* Component(VALUE self)
{
    return RubyGetComponent(self);
}

CSynth* Engine(CInstRubyEdit* pComponent)
{
    return pComponent ? pComponent->GetSynth() : nullptr;
}

// nil, false or a missing argument mean connector 0.
int OptionalInput(CInstRubyEdit* pComponent, int argc, const VALUE* argv, int position)
{
    if (argc <= position || NIL_P(argv[position]) || argv[position] == Qfalse)
        return 0;
    return RubyFindInputIndex(pComponent, argv[position]);
}

CConnectorIn* InputAt(CInstRubyEdit* pComponent, int index)
{
    if (!pComponent || index < 0 || index >= pComponent->GetInputCount())
        return nullptr;
    return pComponent->GetInput(index);
}

int TimeoutInForce(const CInstRubyEdit* pComponent)
{
    const int timeout = pComponent->GetTimeout();
    return timeout < 0 ? GetAppSettings().m_nRubyTimeout : timeout;
}

void QueueMain(CTimedEventBase* pEvent)
{
    GetRubyInterpreter()->QueueMainThreadEvent(pEvent);
}

void QueueInputAction(CInstRubyEdit* pComponent, CConnectorIn* pInput, const char* pszName,
                      std::function<void(CConnectorIn*, DWORD)> action)
{
    const DWORD id = pComponent->NewTriggerId();
    auto* pEvent = new CTimedEventCustom(pComponent, pszName, [pInput, id, action] { action(pInput, id); });
    pEvent->m_time = Engine(pComponent)->GetEventTime();
    pEvent->m_bMadeByRuby = 1;
    QueueMain(pEvent);
}

// ---- RubyEdit methods ---------------------------------------------------------------------------

void SendInput(CInstRubyEdit* pComponent, VALUE connector, VALUE v, double t)
{
    CSynth* pSynth = Engine(pComponent);
    if (!pSynth)
        return;
    const int index = RubyFindInputIndex(pComponent, connector);
    if (index < 0)
        return;
    auto* pEvent = new CTimedEventValue(pComponent);
    pEvent->m_bMadeByRuby = 1;
    pEvent->m_inIndex = index;
    pEvent->m_value = v;
    pEvent->m_time = t;
    const int id = static_cast<int>(pComponent->NewTriggerId());
    pComponent->SetGlobalValue(id, v);
    pEvent->m_valueId = id;
    GetRubyInterpreter()->QueueScheduledEvent(pEvent);
}

// "input" and "output": (v) on connector 0 now, (c, v) now, (c, v, t) at time t.
VALUE SendByArguments(int argc, VALUE* argv, VALUE self, void (*send)(CInstRubyEdit*, VALUE, VALUE, double))
{
    if (argc == 0)
        return Qnil;
    CInstRubyEdit* pComponent = Component(self);
    CSynth* pSynth = Engine(pComponent);
    if (!pSynth)
        return Qnil;
    const double t = argc >= 3 ? rb_num2dbl(argv[2]) : pSynth->GetEventTime();
    if (argc == 1)
        send(pComponent, INT2FIX(0), argv[0], t);
    else
        send(pComponent, argv[0], argv[1], t);
    return Qnil;
}

VALUE MethodInput(int argc, VALUE* argv, VALUE self)
{
    return SendByArguments(argc, argv, self, SendInput);
}

VALUE MethodScheduleMethod(int argc, VALUE* argv, VALUE self)
{
    CInstRubyEdit* pComponent = Component(self);
    if (argc < 2 || !pComponent)
        return Qnil;
    const CString name = RubyValueToText(argv[0]);
    if (name.IsEmpty())
        return Qnil;
    const double t = RubyValueToDouble(argv[argc - 1]);
    const VALUE args = rb_ary_new_from_values(argc - 2, argv + 1);
    const int id = static_cast<int>(pComponent->NewTriggerId());
    pComponent->SetGlobalValue(id, args);
    auto* pEvent = new CTimedEventScheduleMethod(pComponent);
    pEvent->m_bMadeByRuby = 1;
    pEvent->m_methodName = name;
    pEvent->m_args = args;
    pEvent->m_valueId = id;
    pEvent->m_time = t;
    GetRubyInterpreter()->QueueScheduledEvent(pEvent);
    return Qnil;
}

VALUE MethodRedraw(int argc, VALUE* argv, VALUE self)
{
    CInstRubyEdit* pComponent = Component(self);
    if (!Engine(pComponent))
        return Qnil;
    CConnectorIn* pInput = InputAt(pComponent, OptionalInput(pComponent, argc, argv, 0));
    if (!pInput)
        return Qnil;
    Gdiplus::RectF rect;
    if (argc >= 2 && RubyValueToRect(argv[1], 1.0f, rect)) {
        QueueInputAction(pComponent, pInput, "Invalidate",
                         [rect](CConnectorIn* p, DWORD id) { p->R2L_RedrawArea(id, rect); });
    } else {
        QueueInputAction(pComponent, pInput, "Invalidate", [](CConnectorIn* p, DWORD id) { p->R2L_Redraw(id); });
    }
    return Qnil;
}

// (v) or (name, v): nil and false show as such, everything else as its text ("True" for true).
VALUE MethodWatch(int argc, VALUE* argv, VALUE self)
{
    CInstRubyEdit* pComponent = Component(self);
    if (!pComponent)
        return Qnil;
    VALUE name = Qnil;
    VALUE value = Qnil;
    if (argc == 1) {
        value = argv[0];
    } else if (argc >= 2) {
        name = argv[0];
        value = argv[1];
    }
    if (value == Qundef)
        return Qnil;
    const CString valueText = NIL_P(value) ? CString("nil") : value == Qfalse ? CString("false") : RubyValueToText(value);
    const CString nameText = NIL_P(name) || name == Qfalse ? CString() : RubyValueToText(name);
    pComponent->SetWatch(nameText, valueText);
    pComponent->InvalidateOutputPane();
    return Qnil;
}

VALUE MethodCaptureMouse(int argc, VALUE* argv, VALUE self)
{
    CInstRubyEdit* pComponent = Component(self);
    CSynth* pSynth = Engine(pComponent);
    if (!pSynth)
        return Qnil;
    pSynth->m_pCaptureHolder = pComponent;
    pSynth->m_captureList.push_back(pComponent);
    if (CConnectorIn* pInput = InputAt(pComponent, OptionalInput(pComponent, argc, argv, 0)))
        QueueInputAction(pComponent, pInput, "SetMouseCaptured",
                         [](CConnectorIn* p, DWORD id) { p->R2L_CaptureMouse(id); });
    return Qnil;
}

VALUE MethodReleaseMouse(int argc, VALUE* argv, VALUE self)
{
    CInstRubyEdit* pComponent = Component(self);
    CSynth* pSynth = Engine(pComponent);
    if (!pSynth)
        return Qnil;
    pSynth->m_pCaptureHolder = nullptr;
    auto it = std::find(pSynth->m_captureList.begin(), pSynth->m_captureList.end(), pComponent);
    if (it != pSynth->m_captureList.end())
        pSynth->m_captureList.erase(it);
    if (CConnectorIn* pInput = InputAt(pComponent, OptionalInput(pComponent, argc, argv, 0)))
        QueueInputAction(pComponent, pInput, "ClearMouseCaptured",
                         [](CConnectorIn* p, DWORD id) { p->R2L_ReleaseMouse(id); });
    return Qnil;
}

VALUE MethodTime(VALUE self)
{
    CSynth* pSynth = Engine(Component(self));
    return pSynth ? rb_float_new(pSynth->GetEventTime()) : Qnil;
}

int KeyCodeOf(VALUE key)
{
    if (RB_INTEGER_TYPE_P(key))
        return RubyValueToInt(key);
    CString text = RubyValueToText(key);
    if (text.IsEmpty())
        return 0;
    const long number = std::strtol(text.GetString(), nullptr, 10);
    if (number != 0)
        return static_cast<int>(number);
    CString upper = text;
    upper.MakeUpper();
    if (upper.Find("CTRL") >= 0 || upper.Find("CONTROL") >= 0)
        return 17;
    if (upper.Find("SHIFT") >= 0)
        return 16;
    if (upper.Find("ALT") >= 0)
        return 18;
    if (upper.Find("SPACE") >= 0)
        return 32;
    if (upper.Find("RETURN") >= 0 || upper.Find("ENTER") >= 0)
        return 13;
    if (upper == "UP" || upper == "ARROW UP")
        return 38;
    if (upper == "DOWN" || upper == "ARROW DOWN")
        return 40;
    if (upper == "LEFT" || upper == "ARROW LEFT")
        return 37;
    if (upper == "RIGHT" || upper == "ARROW RIGHT")
        return 39;
    return VkKeyScanA(text[0]) - 256;
}

VALUE MethodIsKeyPressed(VALUE self, VALUE key)
{
    (void)self;
    const int code = KeyCodeOf(key);
    return code > 0 && (GetAsyncKeyState(code) & 0x8000) != 0 ? Qtrue : Qfalse;
}

VALUE ViewArea(int argc, VALUE* argv, VALUE self, bool bSize)
{
    CInstRubyEdit* pComponent = Component(self);
    CConnectorIn* pInput = InputAt(pComponent, OptionalInput(pComponent, argc, argv, 0));
    if (!pInput)
        return Qnil;
    const Gdiplus::RectF* pArea = pInput->R2L_GetViewArea(pComponent->NewTriggerId());
    if (!pArea)
        return Qnil;
    return bSize ? rb_ary_new_from_args(2, rb_float_new(pArea->Width), rb_float_new(pArea->Height))
                 : rb_ary_new_from_args(2, rb_float_new(pArea->X), rb_float_new(pArea->Y));
}

VALUE MethodGetViewSize(int argc, VALUE* argv, VALUE self)
{
    return ViewArea(argc, argv, self, true);
}

VALUE MethodGetViewPos(int argc, VALUE* argv, VALUE self)
{
    return ViewArea(argc, argv, self, false);
}

VALUE MethodSetViewSize(int argc, VALUE* argv, VALUE self)
{
    CInstRubyEdit* pComponent = Component(self);
    CSynth* pSynth = Engine(pComponent);
    if (argc == 0 || !pSynth)
        return Qnil;
    const int index = argc >= 2 ? OptionalInput(pComponent, argc, argv, 0) : 0;
    const VALUE size = argv[argc >= 2 ? 1 : 0];
    CConnectorIn* pInput = InputAt(pComponent, index);
    if (!pInput || !RB_TYPE_P(size, T_ARRAY))
        return Qnil;
    const long n = RARRAY_LEN(size);
    if (n != 2 && n != 4)
        return Qnil;
    Gdiplus::RectF rect;
    auto at = [&](long i) { return RubyValueToFloat(rb_ary_entry(size, i)); };
    if (n == 2)
        rect = Gdiplus::RectF(0.0f, 0.0f, at(0), at(1));
    else
        rect = Gdiplus::RectF(at(0), at(1), at(2), at(3));
    auto* pEvent = new CTimedEventSetViewSize(pSynth->GetEventTime(), pInput, pComponent->NewTriggerId(), rect, n == 4);
    pEvent->m_bMadeByRuby = 1;
    QueueMain(pEvent);
    return Qnil;
}

VALUE MethodSetShowInParent(int argc, VALUE* argv, VALUE self)
{
    CInstRubyEdit* pComponent = Component(self);
    CSynth* pSynth = Engine(pComponent);
    if (argc == 0 || !pSynth)
        return Qnil;
    const VALUE flag = argv[argc >= 2 ? 1 : 0];
    if (flag != Qtrue && flag != Qfalse)
        return Qnil;
    CConnectorIn* pInput = InputAt(pComponent, argc >= 2 ? OptionalInput(pComponent, argc, argv, 0) : 0);
    if (!pInput)
        return Qnil;
    auto* pEvent =
        new CTimedEventSetShowInParent(pSynth->GetEventTime(), pInput, pComponent->NewTriggerId(), flag == Qtrue);
    pEvent->m_bMadeByRuby = 1;
    QueueMain(pEvent);
    return Qnil;
}

void SendOutput(CInstRubyEdit* pComponent, VALUE connector, VALUE v, double t)
{
    CSynth* pSynth = Engine(pComponent);
    const int index = RubyFindOutputIndex(pComponent, connector);
    if (!pSynth || index < 0 || index >= pComponent->GetOutputCount())
        return;
    CConnectorOut* pOutput = pComponent->GetOutput(index);
    const int type = pOutput->GetType();
    if (type != kConnectorValue && RubyIsClassNamed(v, "ConsoleOut")) {
        int state = 0;
        const VALUE text = RubyProtectCall(RubyCallToS, v, &state);
        if (state != 0)
            rb_set_errinfo(Qnil);
        else
            v = text;
    }
    const double now = pSynth->GetEventTime();
    const int id = static_cast<int>(pComponent->NewTriggerId());
    if (type == kConnectorValue || t > now) {
        pComponent->SetGlobalValue(id, v);
        if (t == now)
            pComponent->SetOutputValue(index, v);
        auto* pEvent = new CTimedEventValue(pComponent);
        pEvent->m_bMadeByRuby = 1;
        pEvent->m_pConnector = pOutput;
        pEvent->m_value = v;
        pEvent->m_outIndex = index;
        pEvent->m_valueId = id;
        pEvent->m_time = t;
        GetRubyInterpreter()->QueueScheduledEvent(pEvent);
        return;
    }
    pComponent->SetOutputValue(index, v);
    pComponent->SetGlobalValue(id, v);
    // Inside a trigger's handling the output fires when the handling ends.
    if (pComponent->DeferOutput(index, id))
        return;
    auto* pEvent = new CTimedEventTrigger(pComponent);
    pEvent->m_bMadeByRuby = 1;
    pEvent->m_pConnector = pOutput;
    pEvent->m_value = v;
    pEvent->m_valueId = id;
    pEvent->m_time = t;
    QueueMain(pEvent);
}

VALUE MethodOutput(int argc, VALUE* argv, VALUE self)
{
    return SendByArguments(argc, argv, self, SendOutput);
}

// The methods that take any arguments and only have their component do something.
VALUE ForComponent(VALUE self, void (CInstRubyEdit::*action)())
{
    if (CInstRubyEdit* pComponent = Component(self))
        (pComponent->*action)();
    return Qnil;
}

VALUE MethodClearEvents(int, VALUE*, VALUE self) { return ForComponent(self, &CInstRubyEdit::CancelPendingEvents); }

VALUE MethodSetupInputVariables(int, VALUE*, VALUE self)
{
    return ForComponent(self, &CInstRubyEdit::UpdateRubyVariables);
}

VALUE MethodClearErrors(int, VALUE*, VALUE self) { return ForComponent(self, &CInstRubyEdit::ClearErrors); }

// nil gives input 0; an index that is not an input gives -1.
int PopUpInput(CInstRubyEdit* pComponent, VALUE value)
{
    const int index = NIL_P(value) ? 0 : RubyFindInputIndex(pComponent, value);
    return index >= 0 && index < pComponent->GetInputCount() ? index : -1;
}

VALUE MethodCreateEdit(int argc, VALUE* argv, VALUE self)
{
    CInstRubyEdit* pComponent = Component(self);
    CSynth* pSynth = Engine(pComponent);
    if (argc < 3 || !pSynth)
        return Qfalse;
    const int index = PopUpInput(pComponent, argv[0]);
    Gdiplus::RectF rect;
    if (index < 0 || !RubyValueToRect(argv[2], 1.0f, rect))
        return Qfalse;
    // What may raise comes first, before anything is made that a Ruby exception would leak.
    const int id = RubyValueToInt(argv[1]);
    const Gdiplus::ARGB textColour = argc > 5 ? RubyValueToColor(argv[5]) : 0xFF000000;
    const Gdiplus::ARGB backColour = argc > 6 ? RubyValueToColor(argv[6]) : 0xFFFFFFFF;
    const CFontSpec* pFont = argc > 4 ? RubyGetFont(argv[4]) : nullptr;
    auto* pEvent = new CTimedEventCreateEdit();
    pEvent->m_pOwner = pComponent;
    pEvent->m_pComponent = pComponent;
    pEvent->m_bMadeByRuby = 1;
    pEvent->m_time = pSynth->GetEventTime();
    pEvent->m_inIndex = index;
    pEvent->m_id = id;
    pEvent->m_rect = rect;
    if (argc > 3)
        pEvent->m_text = RubyValueToText(argv[3]);
    if (pFont)
        pEvent->m_pFont = new CFontSpec(*pFont);
    pEvent->m_textColour = textColour;
    pEvent->m_backColour = backColour;
    const bool password = argc > 8 && argv[8] == Qtrue;
    pEvent->m_bPassword = password ? 1 : 0;
    pEvent->m_bMultiLine = !password && argc > 7 && argv[7] == Qtrue ? 1 : 0;
    QueueMain(pEvent);
    return Qtrue;
}

VALUE MethodCreateDropList(int argc, VALUE* argv, VALUE self)
{
    CInstRubyEdit* pComponent = Component(self);
    CSynth* pSynth = Engine(pComponent);
    if (argc < 4 || !pSynth)
        return Qfalse;
    const int index = PopUpInput(pComponent, argv[0]);
    Gdiplus::PointF point;
    if (index < 0 || !RubyValueToPoint(argv[2], 1.0f, point))
        return Qfalse;
    const int id = RubyValueToInt(argv[1]);
    const int marked = argc > 4 ? RubyValueToInt(argv[4]) : -1;
    const int disabledOne = argc > 6 && RB_INTEGER_TYPE_P(argv[6]) ? RubyValueToInt(argv[6]) : -1;
    auto* pEvent = new CTimedEventCreateDropList();
    pEvent->m_pOwner = pComponent;
    pEvent->m_pComponent = pComponent;
    pEvent->m_bMadeByRuby = 1;
    pEvent->m_time = pSynth->GetEventTime();
    pEvent->m_inIndex = index;
    pEvent->m_id = id;
    pEvent->m_point = point;
    pEvent->m_items = RubyValueToText(argv[3]);
    pEvent->m_marked = marked;
    if (argc > 5)
        pEvent->m_columns = RubyValueToText(argv[5]);
    if (argc > 6 && RB_TYPE_P(argv[6], T_ARRAY))
        RubyArrayToInts(argv[6], pEvent->m_disabled);
    else if (disabledOne >= 0)
        pEvent->m_disabled.push_back(disabledOne);
    QueueMain(pEvent);
    return Qtrue;
}

VALUE MethodCaption(VALUE self)
{
    CInstRubyEdit* pComponent = Component(self);
    return RubyTextToString(pComponent ? pComponent->GetLabel() : CString());
}

VALUE MethodParent(VALUE self)
{
    CInstRubyEdit* pComponent = Component(self);
    return pComponent ? RubyWrapModule(pComponent->GetParent()) : Qnil;
}

VALUE MethodSetTimeout(VALUE self, VALUE ms)
{
    CInstRubyEdit* pComponent = Component(self);
    if (!pComponent)
        return INT2FIX(0);
    const int value = RB_TYPE_P(ms, T_STRING) ? -1 : RubyValueToInt(ms);
    pComponent->SetTimeout(value < 0 ? -1000 : value);
    return INT2NUM(TimeoutInForce(pComponent));
}

VALUE MethodTimeout(VALUE self)
{
    CInstRubyEdit* pComponent = Component(self);
    return INT2NUM(pComponent ? TimeoutInForce(pComponent) : 0);
}

VALUE MethodHrwdRunMethod(VALUE self, VALUE token)
{
    (void)self;
    const auto* pRecord = reinterpret_cast<const SRubyCallRecord*>(
        FIXNUM_P(token) ? FIX2LONG(token) : static_cast<long>(rb_num2ll(token)));
    if (std::find(g_openCalls.begin(), g_openCalls.end(), pRecord) == g_openCalls.end())
        return Qnil;
    return RubyCallMethod(reinterpret_cast<VALUE>(pRecord));
}

VALUE MethodNil(VALUE self)
{
    (void)self;
    return Qnil;
}

VALUE MethodNil1(VALUE self, VALUE v)
{
    (void)self;
    (void)v;
    return Qnil;
}

// ---- LineFormat ---------------------------------------------------------------------------------

const char* const kColourKinds[] = {"ident", "delimeter", "operator", "keyword", "class", "method", "comment",
                                    "class_variable", "instance_variable", "global_variable", "symbol", "constant",
                                    "integer", "float", "char", "content", "string", "regexp", "shell", "schematic"};
VALUE g_colourKinds[std::size(kColourKinds)] = {};

CLineSpanTable* Lines(VALUE self)
{
    return RB_TYPE_P(self, T_DATA) ? static_cast<CLineSpanTable*>(DATA_PTR(self)) : nullptr;
}

VALUE LineFormatNewLine(VALUE self)
{
    if (CLineSpanTable* pLines = Lines(self))
        pLines->emplace_back();
    return Qnil;
}

VALUE LineFormatAddSection(VALUE self, VALUE start, VALUE end, VALUE kind)
{
    const int first = RubyValueToInt(start);
    const int last = RubyValueToInt(end);
    CLineSpanTable* pLines = Lines(self);
    if (!pLines || last < first || pLines->empty())
        return Qnil;
    int code = 0;
    for (size_t i = 0; i < std::size(g_colourKinds); ++i) {
        if (g_colourKinds[i] == kind) {
            code = static_cast<int>(i);
            break;
        }
    }
    pLines->back().push_back(new CColourSpan(first, last, code));
    return Qnil;
}

VALUE LineFormatEndLine(VALUE self, VALUE length)
{
    const int n = RubyValueToInt(length);
    CLineSpanTable* pLines = Lines(self);
    if (!pLines || pLines->empty())
        return Qnil;
    CLineSpans& line = pLines->back();
    std::stable_sort(line.begin(), line.end(),
                     [](const CColourSpan* a, const CColourSpan* b) { return a->start < b->start; });
    CLineSpans covered = BuildLineSpans(line, 0, n - 1);
    DeleteSpans(line);
    line = std::move(covered);
    return Qnil;
}

VALUE LineFormatClear(VALUE self)
{
    if (CLineSpanTable* pLines = Lines(self))
        FreeLineSpanTable(*pLines);
    return Qnil;
}

VALUE ModuleCaption(VALUE self)
{
    auto* pModule = RB_TYPE_P(self, T_DATA) ? static_cast<CInstCustom*>(DATA_PTR(self)) : nullptr;
    return RubyTextToString(pModule ? pModule->GetLabel() : CString());
}


void EvalPrelude(const char* pszText, const char* pszWhat)
{
    int state = 0;
    RubyEvalProtected(pszText, state);
    if (state != 0) {
        CString line;
        line.Format("Ruby: the %s prelude failed: %s\r\n", pszWhat, RubyTakeErrorText().GetString());
        OutputDebugString(line.GetString());
    }
}

struct STimedCall {
    const SRubyCallRecord* pRecord;
    double seconds;
};

VALUE RunTimedCall(VALUE arg)
{
    const auto* pCall = reinterpret_cast<const STimedCall*>(arg);
    const VALUE token = rb_ll2inum(reinterpret_cast<long long>(pCall->pRecord));
    return rb_funcall(pCall->pRecord->receiver, rb_intern("hrwdRunMethodTimeout"), 2, token,
                      rb_float_new(pCall->seconds));
}

// Runs also when the call raises: Ruby's exceptions skip C++ destructors.
VALUE CloseTimedCall(VALUE arg)
{
    const auto* pCall = reinterpret_cast<const STimedCall*>(arg);
    auto it = std::find(g_openCalls.begin(), g_openCalls.end(), pCall->pRecord);
    if (it != g_openCalls.end())
        g_openCalls.erase(it);
    return Qnil;
}

}  // namespace

// ---- definition ---------------------------------------------------------------------------------

// An instance method, and the same as a global function for code in any object.
#define QN_DEFINE_BOTH(name, function, arity)                    \
    do {                                                          \
        rb_define_method(g_cRubyEdit, name, function, arity);     \
        rb_define_global_function(name, function, arity);         \
    } while (0)

void DefineRubyScriptClasses()
{
    g_cRubyEdit = rb_define_class("RubyEdit", rb_cObject);
    rb_gc_register_address(&g_cRubyEdit);
    // Objects are made only by the component, with the component inside.
    rb_undef_alloc_func(g_cRubyEdit);
    QN_DEFINE_BOTH("input", MethodInput, -1);
    QN_DEFINE_BOTH("watch", MethodWatch, -1);
    QN_DEFINE_BOTH("redraw", MethodRedraw, -1);
    QN_DEFINE_BOTH("captureMouse", MethodCaptureMouse, -1);
    QN_DEFINE_BOTH("releaseMouse", MethodReleaseMouse, -1);
    QN_DEFINE_BOTH("time", MethodTime, 0);
    QN_DEFINE_BOTH("isKeyPressed", MethodIsKeyPressed, 1);
    QN_DEFINE_BOTH("getViewSize", MethodGetViewSize, -1);
    QN_DEFINE_BOTH("setViewSize", MethodSetViewSize, -1);
    QN_DEFINE_BOTH("showInParent", MethodSetShowInParent, -1);
    QN_DEFINE_BOTH("setShowInParent", MethodSetShowInParent, -1);
    QN_DEFINE_BOTH("setupInputVariables", MethodSetupInputVariables, -1);
    QN_DEFINE_BOTH("clearErrors", MethodClearErrors, -1);
    QN_DEFINE_BOTH("scheduleMethod", MethodScheduleMethod, -1);
    QN_DEFINE_BOTH("getViewPos", MethodGetViewPos, -1);
    QN_DEFINE_BOTH("caption", MethodCaption, 0);
    QN_DEFINE_BOTH("parent", MethodParent, 0);
    QN_DEFINE_BOTH("setTimeout", MethodSetTimeout, 1);
    QN_DEFINE_BOTH("timeout", MethodTimeout, 0);
    QN_DEFINE_BOTH("output", MethodOutput, -1);
    QN_DEFINE_BOTH("clearEvents", MethodClearEvents, -1);
    QN_DEFINE_BOTH("createEdit", MethodCreateEdit, -1);
    QN_DEFINE_BOTH("createDropList", MethodCreateDropList, -1);
    rb_define_method(g_cRubyEdit, "hrwdRunMethod", MethodHrwdRunMethod, 1);
    rb_define_method(g_cRubyEdit, "saveState", MethodNil, 0);
    rb_define_method(g_cRubyEdit, "loadState", MethodNil1, 1);
    EvalPrelude(kRubyEditPrelude, "RubyEdit");

    EvalPrelude(kConnectorPrelude, "RubyEditConnector");

    g_cCustomModule = rb_define_class("CustomModule", rb_cObject);
    rb_gc_register_address(&g_cCustomModule);
    rb_undef_alloc_func(g_cCustomModule);
    rb_define_method(g_cCustomModule, "caption", ModuleCaption, 0);

    g_cLineFormat = rb_define_class("LineFormat", rb_cObject);
    rb_gc_register_address(&g_cLineFormat);
    rb_undef_alloc_func(g_cLineFormat);
    for (size_t i = 0; i < std::size(kColourKinds); ++i)
        g_colourKinds[i] = ID2SYM(rb_intern(kColourKinds[i]));
    rb_define_method(g_cLineFormat, "newLine", LineFormatNewLine, 0);
    rb_define_method(g_cLineFormat, "addSection", LineFormatAddSection, 3);
    rb_define_method(g_cLineFormat, "endLine", LineFormatEndLine, 1);
    rb_define_method(g_cLineFormat, "clear", LineFormatClear, 0);
}

RubyValue RubyWrapLineFormat(CLineSpanTable* pLines)
{
    return rb_data_object_wrap(g_cLineFormat, pLines, nullptr, nullptr);
}

void RubyEndLineFormat(RubyValue lineFormat)
{
    if (RB_TYPE_P(lineFormat, T_DATA))
        DATA_PTR(lineFormat) = nullptr;
}

RubyValue RubyWrapComponent(CInstRubyEdit* pComponent)
{
    return rb_data_object_wrap(g_cRubyEdit, pComponent, nullptr, nullptr);
}

RubyValue RubyWrapModule(CInstCustom* pModule)
{
    return rb_data_object_wrap(g_cCustomModule, pModule, nullptr, nullptr);
}

RubyValue RubyNewEmptyFrame()
{
    return RubyNewFrame(0);
}

namespace {

template <class List>
int FindConnector(CInstRubyEdit* pComponent, VALUE value, const List& connectors)
{
    if (RB_INTEGER_TYPE_P(value))
        return RubyValueToInt(value);
    CRubyInterpreter* pInterpreter = GetRubyInterpreter();
    const VALUE connectorClass = pInterpreter->GetClass(ERubyClass::RubyEditConnector);
    if (connectorClass != Qfalse && RTEST(rb_obj_is_kind_of(value, connectorClass)))
        return RubyValueToInt(rb_funcall(value, rb_intern("index"), 0));
    if (!pComponent)
        return -1;
    const CString text = RubyValueToText(value);
    for (size_t i = 0; i < connectors.size(); ++i) {
        if (connectors[i]->GetLabel() == text)
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

int RubyFindInputIndex(CInstRubyEdit* pComponent, RubyValue value)
{
    if (!pComponent)
        return -1;
    return FindConnector(pComponent, value, pComponent->GetInputs());
}

int RubyFindOutputIndex(CInstRubyEdit* pComponent, RubyValue value)
{
    if (!pComponent)
        return -1;
    return FindConnector(pComponent, value, pComponent->GetOutputs());
}

// ---- the timed call -----------------------------------------------------------------------------

RubyValue RubyCallMethodWithTimeout(RubyValue record)
{
    const auto* p = reinterpret_cast<const SRubyCallRecord*>(record);
    rb_check_type(p->receiver, T_DATA);
    if (!RTEST(rb_obj_is_kind_of(p->receiver, g_cRubyEdit)))
        rb_raise(rb_eTypeError, "not a RubyEdit object");
    auto* pComponent = static_cast<CInstRubyEdit*>(DATA_PTR(p->receiver));
    if (!pComponent)
        return RubyCallMethod(record);
    pComponent->RaiseOutputVersion();
    const int timeout = GetRunMode() == kRunModeEditor ? TimeoutInForce(pComponent) : 0;
    if (timeout <= 0)
        return RubyCallMethod(record);
    STimedCall call{p, timeout / 1000.0};
    g_openCalls.push_back(p);
    const VALUE answer = rb_ensure(RunTimedCall, reinterpret_cast<VALUE>(&call), CloseTimedCall,
                                   reinterpret_cast<VALUE>(&call));
    if (RB_TYPE_P(answer, T_ARRAY))
        return rb_ary_entry(answer, 0);
    pComponent->SetInterpreterOff(true, true);
    return answer;
}
