// The interpreter-thread side of CInstRubyEdit: compiling and running its code, error reports,
// the Ruby variables of its connectors, its output values and its saved state.

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "engine/MidiMessage.h"
#include "engine/Synth.h"
#include "engine/TimedEvents.h"
#include "components/gui/PaintTool.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/Region.h"
#include "ruby/RubyDrawing.h"
#include "ruby/RubyApi_p.h"
#include "ruby/RubyEdit.h"
#include "ruby/RubyGlobals.h"
#include "ruby/RubyInputEvent.h"
#include "ruby/RubyScriptClasses.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubyValues.h"

namespace {

const char* const kEventMethodNames[CInstRubyEdit::kEventMethodCount] = {
    "init", "ready", "event", "draw", "viewSize", "isInMousePoint", "mouseCursor", "mouseTooltip",
    "mouseMove", "mouseMoveCaptured", "mouseLDown", "mouseLUp", "mouseLDouble", "mouseRDown", "mouseRUp",
    "mouseRDouble", "mouseLUpCaptured", "mouseWheel", "mouseWheelCaptured", "mouseEnter", "mouseLeave",
    "keyDown", "keyUp", "mouseDrop", "mouseDragLeave", "mouseDragOver", "editChanged", "editFinished",
    "messageBoxFinished", "dropListFinished", "dropListCanceled"};

bool IsReservedLabel(const CString& label)
{
    return label.IsEmpty() || label == "in" || label == "ins" || label == "outs";
}

// The RubyEdit object's free function: a released component lives only through its object.
void FreeComponent(void* p)
{
    auto* pComponent = static_cast<CInstRubyEdit*>(p);
    if (pComponent && pComponent->IsReleased())
        delete pComponent;
}

VALUE SingletonNil(VALUE self)
{
    (void)self;
    return Qnil;
}

VALUE SingletonNil1(VALUE self, VALUE v)
{
    (void)self;
    (void)v;
    return Qnil;
}

// The number at the start of text, -1 without one.
int LeadingNumber(const CString& text)
{
    const char* p = text.GetString();
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return -1;
    return std::atoi(p);
}

RubyValue CallTimed(RubyValue receiver, const char* pszMethod, int argc, const VALUE* argv, int& state)
{
    const SRubyCallRecord record{receiver, rb_intern(pszMethod), argc, argv};
    return RubyProtect(RubyCallMethodWithTimeout, reinterpret_cast<RubyValue>(&record), state);
}

VALUE VectorToArray(const std::vector<float>* p)
{
    VALUE a = rb_ary_new();
    if (p)
        for (float x : *p)
            rb_ary_push(a, DBL2NUM(x));
    return a;
}

}  // namespace

// ---- CRubyEventValue ------------------------------------------------------------------------------

CRubyEventValue::CRubyEventValue(const CRubyEventValue& other) { *this = other; }

CRubyEventValue& CRubyEventValue::operator=(const CRubyEventValue& other)
{
    if (this == &other)
        return *this;
    Clear();
    m_kind = other.m_kind;
    m_text = other.m_text;
    m_midi = other.m_midi;
    if (m_kind == kConnectorPoint && other.m_payload.pPoint)
        m_payload.pPoint = new Gdiplus::PointF(*other.m_payload.pPoint);
    else if (m_kind == kKindStringList && other.m_payload.p)
        m_payload.p = new std::vector<CString>(*static_cast<const std::vector<CString>*>(other.m_payload.p));
    else
        m_payload.raw = other.m_payload.raw;
    return *this;
}

CRubyEventValue::~CRubyEventValue() { Clear(); }

void CRubyEventValue::Clear()
{
    if (m_kind == kConnectorPoint)
        delete m_payload.pPoint;
    else if (m_kind == kKindStringList)
        delete static_cast<std::vector<CString>*>(m_payload.p);
    m_payload.raw = 0;
    m_kind = 0;
    m_text.Empty();
    m_midi.Empty();
}

void CRubyEventValue::SetBoolean(bool b)
{
    Clear();
    m_kind = kConnectorBoolean;
    m_payload.b = b ? 1 : 0;
}

void CRubyEventValue::SetConnector(int index, const CString& label)
{
    Clear();
    m_kind = kKindConnector;
    m_payload.n = index;
    m_text = label;
}

void CRubyEventValue::SetFloat(float x)
{
    Clear();
    m_kind = kConnectorFloat;
    m_payload.f = x;
}

void CRubyEventValue::SetInt(int n)
{
    Clear();
    m_kind = kConnectorInt;
    m_payload.n = n;
}

void CRubyEventValue::SetMidi(const CMidiMessage& message)
{
    Clear();
    m_kind = kConnectorMidi;
    m_midi = message;
}

void CRubyEventValue::SetString(const CString& text)
{
    Clear();
    m_kind = kConnectorString;
    m_text = text;
}

void CRubyEventValue::SetStringList(const std::vector<CString>& list)
{
    Clear();
    m_kind = kKindStringList;
    m_payload.p = new std::vector<CString>(list);
}

void CRubyEventValue::SetRubyValue(RubyValue value)
{
    Clear();
    m_kind = kKindRubyValue;
    m_payload.value = value;
}

void CRubyEventValue::ReadInput(CConnectorIn* pInput, unsigned long id)
{
    Clear();
    if (!pInput)
        return;
    const DWORD trigger = static_cast<DWORD>(id);
    const int type = pInput->GetType();
    switch (type) {
    case kConnectorString: m_text = pInput->GetString(trigger); break;
    case kConnectorFloat: m_payload.f = pInput->GetFloat(trigger); break;
    case kConnectorInt: m_payload.n = pInput->GetInt(trigger); break;
    case kConnectorBoolean: m_payload.b = pInput->GetBoolean(trigger) ? 1 : 0; break;
    case kConnectorPoint: m_payload.pPoint = new Gdiplus::PointF(pInput->GetPoint(trigger)); break;
    case kConnectorArea: m_payload.p = pInput->GetArea(trigger); break;
    case kConnectorColour: m_payload.p = pInput->GetColor(trigger); break;
    case kConnectorBitmap: m_payload.p = pInput->GetBitmap(trigger); break;
    case kConnectorFloatArray: m_payload.p = pInput->GetFloatArray(trigger); break;
    case kConnectorIntArray: m_payload.p = pInput->GetIntArray(trigger); break;
    case kConnectorPointArray: m_payload.p = pInput->GetPointArray(trigger); break;
    case kConnectorStringArray: m_payload.p = pInput->GetStringArray(trigger); break;
    case kConnectorTrigger: break;
    default: return;
    }
    m_kind = type;
}

RubyValue CRubyEventValue::ToRuby() const
{
    switch (m_kind) {
    case kConnectorString: return RubyTextToString(m_text);
    case kConnectorFloat: return DBL2NUM(m_payload.f);
    case kConnectorInt: return INT2NUM(m_payload.n);
    case kConnectorBoolean: return m_payload.b ? Qtrue : Qfalse;
    case kKindRubyValue: return m_payload.value;
    case kConnectorMidi: return RubyNewMidi(m_midi);
    case kConnectorPoint: {
        const Gdiplus::PointF p = m_payload.pPoint ? *m_payload.pPoint : Gdiplus::PointF();
        return rb_ary_new_from_args(2, DBL2NUM(p.X), DBL2NUM(p.Y));
    }
    case kConnectorArea: {
        VALUE a = rb_ary_new();
        if (const auto* r = static_cast<const Gdiplus::RectF*>(m_payload.p))
            for (float x : {r->X, r->Y, r->Width, r->Height})
                rb_ary_push(a, DBL2NUM(x));
        return a;
    }
    case kConnectorFloatArray: return VectorToArray(static_cast<const std::vector<float>*>(m_payload.p));
    case kConnectorIntArray: {
        VALUE a = rb_ary_new();
        if (const auto* p = static_cast<const std::vector<int>*>(m_payload.p))
            for (int n : *p)
                rb_ary_push(a, INT2NUM(n));
        return a;
    }
    case kConnectorPointArray: {
        VALUE a = rb_ary_new();
        if (const auto* p = static_cast<const std::vector<Gdiplus::PointF>*>(m_payload.p))
            for (const Gdiplus::PointF& pt : *p)
                rb_ary_push(a, rb_ary_new_from_args(2, DBL2NUM(pt.X), DBL2NUM(pt.Y)));
        return a;
    }
    case kConnectorStringArray:
    case kKindStringList: {
        VALUE a = rb_ary_new();
        if (const auto* p = static_cast<const std::vector<CString>*>(m_payload.p))
            for (const CString& s : *p)
                rb_ary_push(a, RubyTextToString(s));
        return a;
    }
    case kKindConnector: {
        CRubyInterpreter* pInterpreter = GetRubyInterpreter();
        const VALUE cls = pInterpreter->GetClass(ERubyClass::RubyEditConnector);
        if (cls == Qfalse)
            return INT2NUM(m_payload.n);
        VALUE args[2] = {INT2NUM(m_payload.n), RubyTextToString(m_text)};
        return rb_class_new_instance(2, args, cls);
    }
    case kConnectorColour: {
        const auto* pArgb = static_cast<const Gdiplus::ARGB*>(m_payload.p);
        return pArgb ? RubyNewColor(*pArgb) : Qnil;
    }
    case kConnectorPaintTool: {
        const auto* pTool = static_cast<const CPaintTool*>(m_payload.p);
        return pTool ? CPaintTool::ToRuby(*pTool) : Qnil;
    }
    case kConnectorBitmap: {
        const auto* pBitmap = static_cast<const Gdiplus::Bitmap*>(m_payload.p);
        if (!pBitmap)
            return Qnil;
        Gdiplus::Bitmap* pCopy = pBitmap->Clone(0, 0, static_cast<INT>(pBitmap->GetWidth()),
                                                static_cast<INT>(pBitmap->GetHeight()), pBitmap->GetPixelFormat());
        return pCopy ? RubyWrapBitmap(pCopy) : Qnil;
    }
    default:
        // Font and StringFormat values have no script form to make here yet.
        return Qnil;
    }
}

void CRubyEventValue::SetFromResult(RubyValue value)
{
    Clear();
    if (value == Qtrue || value == Qfalse)
        SetBoolean(value == Qtrue);
    else if (RB_FLOAT_TYPE_P(value))
        SetFloat(RubyValueToFloat(value));
    else if (RB_TYPE_P(value, T_STRING))
        SetString(RubyValueToText(value));
    else if (FIXNUM_P(value) && FIX2LONG(value) >= INT32_MIN && FIX2LONG(value) <= INT32_MAX)
        SetInt(static_cast<int>(FIX2LONG(value)));
}

// ---- garbage-collector roots ----------------------------------------------------------------------

void CInstRubyEdit::RegisterRoots()
{
    CRubyInterpreter* pInterpreter = FindRubyInterpreter();
    if (!pInterpreter)
        return;
    RubyValue* pRoots = m_pRoots;
    pInterpreter->QueueEvent(new CRubyThreadEventCustom(nullptr, [pRoots] {
        for (int i = 0; i < kRootCount; ++i)
            rb_gc_register_address(&pRoots[i]);
    }, true, "RegisterRoots"));
}

void CInstRubyEdit::UnregisterRoots(bool bDeleting)
{
    CRubyInterpreter* pInterpreter = FindRubyInterpreter();
    // Never registered, or no longer looked at: a stopped interpreter has cleaned Ruby up.
    RubyValue* pRoots = m_pRoots;
    if (bDeleting)
        m_pRoots = nullptr;
    if (!pInterpreter || !pInterpreter->IsStarted()) {
        if (bDeleting)
            delete[] pRoots;
        return;
    }
    // Deleted, the roots go with the item, run or not.
    std::shared_ptr<RubyValue> owned(bDeleting ? pRoots : nullptr, std::default_delete<RubyValue[]>());
    pInterpreter->QueueEvent(new CRubyThreadEventCustom(nullptr, [pRoots, owned] {
        for (int i = 0; i < kRootCount; ++i)
            rb_gc_unregister_address(&pRoots[i]);
        // Deleted while its object lives: the object must not reach the component any more.
        if (owned && pRoots[0] != kRubyFalse)
            DATA_PTR(pRoots[0]) = nullptr;
    }, true, "UnregisterRoots"));
}

// ---- compiling and running --------------------------------------------------------------------------

bool CInstRubyEdit::HasEventMethod(const char* pszName) const
{
    for (int i = 0; i < kEventMethodCount; ++i)
        if (std::strcmp(kEventMethodNames[i], pszName) == 0)
            return m_eventMethods[i] != 0;
    return false;
}

void CInstRubyEdit::CompileCode(bool runInit, bool inSystemModule)
{
    SetErrorText(CString(), -1);
    SetValueText(CString());
    CRubyInterpreter* pInterpreter = GetRubyInterpreter();
    if (m_rubyObject == kRubyFalse) {
        const VALUE cls = pInterpreter->GetClass(ERubyClass::RubyEdit);
        if (cls == Qfalse)
            return;
        m_rubyObject = rb_data_object_wrap(cls, this, nullptr, FreeComponent);
    }
    InitInputValues();
    UpdateRubyVariables();
    if (!inSystemModule) {
        std::fill(std::begin(m_eventMethods), std::end(m_eventMethods), 0);
        RubyUndefSingletonMethodsExcept(m_rubyObject, {"hrwdEvalProc"});
        const VALUE singleton = rb_singleton_class(m_rubyObject);
        rb_define_method(singleton, "saveState", SingletonNil, 0);
        rb_define_method(singleton, "loadState", SingletonNil1, 1);
    }
    if (m_state.m_text.IsEmpty())
        return;
    int state = 0;
    if (m_editCount != m_compiledCount) {
        CancelPendingEvents();
        const VALUE proc = RubyEvalProtected("Proc.new do \n" + m_state.m_text + "\n end", state);
        if (state == 0)
            rb_iv_set(m_rubyObject, "@intern_hrwdEvalProc", proc);
        m_compiledCount = m_editCount;
    }
    VALUE result = Qnil;
    if (state == 0) {
        if (inSystemModule)
            result = RubyCallProtected(SRubyCallRecord{m_rubyObject, rb_intern("hrwdEvalProc"), 0, nullptr}, state);
        else
            result = CallTimed(m_rubyObject, "hrwdEvalProc", 0, nullptr, state);
    }
    if (m_interpreterOff)
        return;
    if (state != 0) {
        ReportRubyError(CString());
        return;
    }
    ScanEventMethods();
    if (runInit && HasEventMethod("init")) {
        CallTimed(m_rubyObject, "init", 0, nullptr, state);
        if (state != 0) {
            if (!HasError())
                ReportRubyError("init");
            else
                rb_set_errinfo(Qnil);
            return;
        }
    }
    SetValueText(RubyValueToText(result));
    SetErrorText(CString(), -1);
}

void CInstRubyEdit::ScanEventMethods()
{
    std::vector<CString> names;
    RubyListSingletonMethods(m_rubyObject, names);
    std::fill(std::begin(m_eventMethods), std::end(m_eventMethods), 0);
    for (const CString& name : names)
        for (int i = 0; i < kEventMethodCount; ++i)
            if (name == kEventMethodNames[i])
                m_eventMethods[i] = 1;
}

int CInstRubyEdit::GetMethodArgCount(const CString& name)
{
    if (m_rubyObject == kRubyFalse)
        return -999;
    const VALUE arg = RubyTextToString(name);
    int state = 0;
    const VALUE n = RubyCallProtected(SRubyCallRecord{m_rubyObject, rb_intern("methodArgCount"), 1, &arg}, state);
    if (state != 0) {
        rb_set_errinfo(Qnil);
        return 0;
    }
    return RB_INTEGER_TYPE_P(n) ? RubyValueToInt(n) : 0;
}

RubyValue CInstRubyEdit::RunMethod(const CString& name, int argc, CRubyEventValue* args)
{
    UpdateRubyVariables();
    const int n = GetMethodArgCount(name);
    if (n == -999)
        return Qnil;
    int first = 0;
    int count = argc;
    if (n == 0) {
        count = 0;
    } else if (n > 0 && n < argc) {
        if (name == "event" || name.Left(3) == "key") {
            count = n;
        } else {
            first = 1;
            count = argc - 1;
        }
    }
    VALUE argv[8];
    count = std::min(count, 8);
    for (int k = 0; k < count; ++k)
        argv[k] = args[first + k].ToRuby();
    int state = 0;
    const VALUE result = CallTimed(m_rubyObject, name.GetString(), count, argv, state);
    if (m_interpreterOff)
        return Qnil;
    if (state == 0)
        return result;
    if (GetErrorText().IsEmpty())
        ReportRubyError(name);
    else
        rb_set_errinfo(Qnil);
    return Qnil;
}

void CInstRubyEdit::RunMethodWithArray(const CString& name, RubyValue args)
{
    UpdateRubyVariables();
    const int n = GetMethodArgCount(name);
    if (n == -999)
        return;
    const long m = RB_TYPE_P(args, T_ARRAY) ? RARRAY_LEN(args) : 0;
    const long count = n < 0 ? m : std::min<long>(n, m);
    std::vector<VALUE> argv;
    for (long k = 0; k < count; ++k)
        argv.push_back(rb_ary_entry(args, k));
    int state = 0;
    CallTimed(m_rubyObject, name.GetString(), static_cast<int>(count), argv.data(), state);
    if (m_interpreterOff || state == 0)
        return;
    if (GetErrorText().IsEmpty())
        ReportRubyError(name);
    else
        rb_set_errinfo(Qnil);
}

void CInstRubyEdit::RunDraw(int index, const CString& label, const std::shared_ptr<SRubyDrawLease>& pLease,
                            float scale, const Gdiplus::RectF& area)
{
    UpdateRubyVariables();
    const int n = GetMethodArgCount("draw");
    if (n == -999)
        return;
    const VALUE view = RubyNewView(pLease, scale, area);
    CRubyEventValue connector;
    connector.SetConnector(index, label);
    VALUE argv[2] = {connector.ToRuby(), view};
    int state = 0;
    if (n == 1)
        CallTimed(m_rubyObject, "draw", 1, &argv[1], state);
    else
        CallTimed(m_rubyObject, "draw", 2, argv, state);
    if (state != 0) {
        if (!m_interpreterOff && !HasError())
            ReportRubyError("draw");
        else
            rb_set_errinfo(Qnil);
    }
    // A View the code keeps draws nothing after this call.
    RubyEndView(view);
}

void CInstRubyEdit::RunParse(const CString& text, CLineSpanTable& lines)
{
    if (m_rubyObject == kRubyFalse)
        return;
    const VALUE format = RubyWrapLineFormat(&lines);
    int state = 0;
    RubyCallProtected(SRubyCallRecord{format, rb_intern("clear"), 0, nullptr}, state);
    const VALUE argv[2] = {RubyTextToString(text), format};
    RubyCallProtected(SRubyCallRecord{m_rubyObject, rb_intern("parse"), 2, argv}, state);
    RubyEndLineFormat(format);
    if (state == 0)
        return;
    if (GetErrorText().IsEmpty())
        ReportRubyError("parse");
    else
        rb_set_errinfo(Qnil);
}

void CInstRubyEdit::ReportRubyError(const CString& methodName)
{
    const VALUE e = rb_gv_get("$!");
    if (e == Qfalse || e == Qnil)
        return;
    CString message = RubyValueToText(RubyCallToS(e));
    CString where;
    const VALUE b = rb_gv_get("$@");
    if (b != Qnil && RB_TYPE_P(b, T_ARRAY) && RARRAY_LEN(b) > 0)
        where = RubyValueToText(RubyCallToS(rb_ary_shift(b)));
    else
        where = RubyValueToText(RubyCallToS(b));
    rb_set_errinfo(Qnil);
    int line = -1;
    if (where.Left(5) == "eval:") {
        where = where.Mid(5);
        const int n = LeadingNumber(where);
        if (n >= 0)
            line = n - 3;
    }
    if (message.Left(5) == "eval:") {
        message = message.Mid(5);
        if (line == -1) {
            const int n = LeadingNumber(message);
            if (n >= 0)
                line = n - 3;
        }
        const int colon = message.Find(':');
        message = colon >= 0 ? message.Mid(colon + 2) : message.Mid(1);
    }
    const int cut = message.FindOneOf("\r\n");
    if (cut >= 0)
        message = message.Left(cut);
    const int object = message.Find("for #<RubyEdit");
    if (object >= 0) {
        // The object's inspect nests those of its variables: it ends at its own bracket.
        int depth = 0;
        int close = object + 4;
        for (; close < message.GetLength(); ++close) {
            if (message[close] == '<')
                ++depth;
            else if (message[close] == '>' && --depth == 0)
                break;
        }
        message = message.Left(object) + message.Mid(close + 1);
    }
    message.TrimRight(">^");
    message.TrimRight();
    message.TrimLeft();
    if (line >= 0) {
        CString prefix;
        prefix.Format("Line %d: ", line + 1);
        message = prefix + message;
    }
    if (!methodName.IsEmpty()) {
        CString suffix;
        suffix.Format(" (in method '%s')", methodName.GetString());
        message += suffix;
    }
    SetErrorText(message, line);
}

// ---- values in and out ------------------------------------------------------------------------------

void CInstRubyEdit::InitInputValues()
{
    if (m_valuesReady)
        return;
    m_rubyOuts = rb_ary_new();
    m_rubyIns = rb_ary_new();
    if (m_globalValues == kRubyFalse)
        m_globalValues = rb_hash_new();
    for (int i = 0; i < GetInputCount(); ++i) {
        VALUE v = Qnil;
        switch (m_inputs[static_cast<size_t>(i)]->GetType()) {
        case kConnectorString: v = RubyTextToString(CString()); break;
        case kConnectorFloat: v = DBL2NUM(0.0); break;
        case kConnectorInt: v = INT2FIX(0); break;
        case kConnectorBoolean: v = Qfalse; break;
        case kConnectorFloatArray:
        case kConnectorIntArray:
        case kConnectorStringArray: v = rb_ary_new(); break;
        default: break;
        }
        rb_ary_store(m_rubyIns, i, v);
    }
    m_rubyIn = rb_ary_entry(m_rubyIns, 0);
    m_valuesReady = 1;
}

void CInstRubyEdit::UpdateRubyVariables()
{
    // A component without inputs still has @outs to write to.
    if (m_rubyIns == kRubyFalse || m_rubyObject == kRubyFalse)
        return;
    rb_iv_set(m_rubyObject, "@ins", m_rubyIns);
    rb_iv_set(m_rubyObject, "@outs", m_rubyOuts);
    rb_iv_set(m_rubyObject, "@this", m_rubyObject);
    const long nIns = RARRAY_LEN(m_rubyIns);
    for (int i = 0; i < GetInputCount() && i < nIns; ++i) {
        const CString label = m_inputs[static_cast<size_t>(i)]->GetLabel();
        if (!IsReservedLabel(label))
            rb_iv_set(m_rubyObject, ("@" + label).GetString(), rb_ary_entry(m_rubyIns, i));
    }
    m_rubyIn = rb_ary_entry(m_rubyIns, 0);
    rb_iv_set(m_rubyObject, "@in", m_rubyIn);
    const long nOuts = RARRAY_LEN(m_rubyOuts);
    for (int i = 0; i < GetOutputCount() && i < nOuts; ++i) {
        const CString label = m_outputs[static_cast<size_t>(i)]->GetLabel();
        if (!IsReservedLabel(label))
            rb_iv_set(m_rubyObject, ("@" + label).GetString(), rb_ary_entry(m_rubyOuts, i));
    }
}

void CInstRubyEdit::StoreInput(int index, const CRubyEventValue& value)
{
    InitInputValues();
    if (index >= 0 && value.m_kind != 0)
        rb_ary_store(m_rubyIns, index, value.ToRuby());
}

void CInstRubyEdit::RunSaveState(BYTE*& pBuffer, int& size, bool load)
{
    if (m_rubyObject == kRubyFalse) {
        if (!load) {
            pBuffer = nullptr;
            size = 0;
        }
        return;
    }
    UpdateRubyVariables();
    int state = 0;
    VALUE answer = Qnil;
    if (load) {
        const VALUE data = rb_str_new(reinterpret_cast<const char*>(pBuffer), size);
        answer = CallTimed(m_rubyObject, "doLoad", 1, &data, state);
    } else {
        answer = CallTimed(m_rubyObject, "doSave", 0, nullptr, state);
    }
    if (state != 0) {
        if (GetErrorText().IsEmpty())
            ReportRubyError(load ? "loadState" : "saveState");
        else
            rb_set_errinfo(Qnil);
    }
    if (load)
        return;
    std::uint8_t* pBytes = nullptr;
    size = state == 0 ? RubyStringToBytes(answer, pBytes) : 0;
    pBuffer = size > 0 ? pBytes : nullptr;
    if (size <= 0) {
        delete[] pBytes;
        size = 0;
    }
}

// ---- input events -----------------------------------------------------------------------------------

namespace {
std::atomic<DWORD> g_blockLoopWaitMs{CInstRubyEdit::kBlockLoopWaitMs};
}

void CInstRubyEdit::SetBlockLoopWait(DWORD ms)
{
    g_blockLoopWaitMs = ms ? ms : kBlockLoopWaitMs;
}

void CInstRubyEdit::PostInputEvent(int index, const CRubyEventValue& value, double time, bool bDefer)
{
    auto* pItem = new CRubyThreadEventInput(this, index, value, time, bDefer);
    if (!IsInBlockLoop()) {
        RunRubyEvent(pItem);
        return;
    }
    // The block loop keeps the same-call answer only while the interpreter is free within a bound;
    // later, the input runs in its turn, never dropped. The item attributes its errors itself,
    // as that takes the text lock.
    CRubyInterpreter* pInterpreter = FindRubyInterpreter();
    if (!pInterpreter || IsRemoved(true) || m_interpreterOff) {
        delete pItem;
        return;
    }
    pItem->m_bAttributeErrors = true;
    pInterpreter->PostEventWithin(pItem, g_blockLoopWaitMs.load());
}

void CInstRubyEdit::RunInput(CRubyThreadEventInput& item)
{
    const CString name = item.GetName();
    const CString before = item.m_bAttributeErrors ? BeginErrorAttribution(name) : CString();
    if (item.m_bDefer)
        m_pDeferringInput = &item;
    StoreInput(item.m_index, item.m_value);
    if (item.m_bEventMethod) {
        const int i = item.m_index;
        CRubyEventValue args[3];
        args[0].SetConnector(i, i >= 0 && i < GetInputCount() ? m_inputs[static_cast<size_t>(i)]->GetLabel() : CString());
        args[1] = item.m_value;
        args[2].SetRubyValue(DBL2NUM(item.m_time));
        RunMethod("event", 3, args);
    } else {
        CompileCode(false, false);
        InvalidateOutputPane();
    }
    m_pDeferringInput = nullptr;
    if (item.m_bAttributeErrors)
        EndErrorAttribution(name, before);
}

// ---- the input's work item ------------------------------------------------------------------------

static_assert(sizeof(CRubyThreadEventInput) <= CRubyItemSlots::kSlotBytes);

CRubyThreadEventInput::CRubyThreadEventInput(CInstRubyEdit* pOwner, int index, const CRubyEventValue& value,
                                             double time, bool bDefer)
    : CRubyThreadEvent(pOwner), m_index(index), m_value(value), m_time(time),
      m_bEventMethod(pOwner && pOwner->HasEventMethod("event")), m_bDefer(bDefer)
{
}

CString CRubyThreadEventInput::GetName()
{
    return m_bEventMethod ? "Event" : "InitCode";
}

void CRubyThreadEventInput::Run()
{
    if (m_pOwner)
        m_pOwner->RunInput(*this);
}

void CRubyThreadEventInput::Answered()
{
    if (m_pOwner && m_nDeferred > 0)
        m_pOwner->FireDeferredOutputs(*this);
}

void CRubyThreadEventInput::Unanswered()
{
    if (m_pOwner && m_nDeferred > 0)
        m_pOwner->PostDeferredOutputs(*this);
}

bool CRubyThreadEventInput::Defer(int outIndex, int valueId)
{
    if (m_nDeferred == kMaxDeferred)
        return false;
    m_deferred[m_nDeferred++] = {outIndex, valueId};
    return true;
}

void CInstRubyEdit::SetInputType(int index, int connectorType)
{
    CInst::SetInputType(index, connectorType);
    if (connectorType != kConnectorValue && connectorType != kConnectorMidi) {
        L2R_TriggerId(NewTriggerId(), index);
        return;
    }
    CRubyEventValue nil;
    nil.SetRubyValue(Qnil);
    PostInputEvent(index, nil, m_pSynth ? m_pSynth->GetEventTime() : 0.0);
}

void CInstRubyEdit::SetOutputType(int index, int connectorType) { CInst::SetOutputType(index, connectorType); }

void CInstRubyEdit::T_Event(CTimedEventBase* pEvent, int index)
{
    if (!pEvent || static_cast<short>(index) < 0 || m_interpreterOff || m_rubyObject == kRubyFalse)
        return;
    CRubyEventValue value;
    if (pEvent->GetKind() == kTimedEventKindValue) {
        auto* pValue = dynamic_cast<CTimedEventValue*>(pEvent);
        if (!pValue)
            return;
        value.SetRubyValue(pValue->m_value);
    } else if (pEvent->GetKind() == kTimedEventKindMidi) {
        auto* pMidi = dynamic_cast<CTimedEventMIDI*>(pEvent);
        if (!pMidi)
            return;
        value.SetMidi(pMidi->m_message);
    } else {
        return;
    }
    PostInputEvent(static_cast<short>(index), value, pEvent->m_time);
}

void CInstRubyEdit::L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float scale,
                             const Gdiplus::RectF* pClip, int flags, int index)
{
    if (pGraphics && m_rubyObject != kRubyFalse && HasEventMethod("draw")) {
        const Gdiplus::SmoothingMode smoothing = pGraphics->GetSmoothingMode();
        const Gdiplus::TextRenderingHint hint = pGraphics->GetTextRenderingHint();
        const bool isInput = index >= 0 && index < GetInputCount();
        const Gdiplus::RectF* pArea = isInput ? m_inputs[static_cast<size_t>(index)]->R2L_GetViewArea(id) : nullptr;
        const bool moved = origin.X != 0.0f || origin.Y != 0.0f;
        if (moved)
            pGraphics->TranslateTransform(-origin.X, -origin.Y);
        // The item draws through the lease, which this call takes back however long the script runs.
        auto pLease = std::make_shared<SRubyDrawLease>(pGraphics);
        auto* pItem = new CRubyThreadEventRunDraw(this);
        pItem->m_inIndex = index;
        pItem->m_inLabel = isInput ? m_inputs[static_cast<size_t>(index)]->GetLabel() : CString();
        pItem->m_pLease = pLease;
        pItem->m_scale = scale;
        pItem->m_area = Gdiplus::RectF(origin.X, origin.Y, pArea ? pArea->Width : 0.0f, pArea ? pArea->Height : 0.0f);
        RunRubyEvent(pItem);
        pLease->Revoke();
        pGraphics->SetClip(pLease->baseClip);
        if (moved)
            pGraphics->TranslateTransform(origin.X, origin.Y);
        pGraphics->SetSmoothingMode(smoothing);
        pGraphics->SetTextRenderingHint(hint);
    }
    for (CConnectorOut* pOut : m_outputs)
        if (pOut->GetType() == kConnectorView)
            pOut->L2R_Draw(id, pGraphics, origin, scale, pClip, flags);
}

// ---- output getters ---------------------------------------------------------------------------------

namespace {

// The place of a plain value among an output's kept answers; -1 for the others.
template <class T>
constexpr int KeptKind()
{
    if constexpr (std::is_same_v<T, bool>)
        return 0;
    else if constexpr (std::is_same_v<T, int>)
        return 1;
    else if constexpr (std::is_same_v<T, float>)
        return 2;
    else if constexpr (std::is_same_v<T, Gdiplus::PointF>)
        return 3;
    else
        return -1;
}

// The builtin: Ruby's headers make memcpy a macro.
template <class T>
std::uint64_t ToKeptBits(const T& value)
{
    static_assert(sizeof(T) <= sizeof(std::uint64_t) && std::is_trivially_copyable_v<T>);
    std::uint64_t bits = 0;
    __builtin_memcpy(&bits, &value, sizeof(T));
    return bits;
}

template <class T>
T FromKeptBits(std::uint64_t bits)
{
    T value{};
    __builtin_memcpy(static_cast<void*>(&value), &bits, sizeof(T));
    return value;
}

enum class EOutputRead { Unanswered, NoOutput, Read };

}  // namespace

// Converts an output on the interpreter thread into a value of its own, which reaches the poster
// only while it still waits; a plain value is kept for the reads that cannot wait. From the slots,
// so that the block loop allocates nothing for it.
template <class T, class F>
class CRubyThreadEventReadOutput : public CRubyThreadEvent, public CRubyItemSlots {
public:
    CRubyThreadEventReadOutput(CInstRubyEdit* pComponent, bool bOwned, int index, const char* pszName, F convert,
                               T& out, EOutputRead& answer)
        : CRubyThreadEvent(bOwned ? pComponent : nullptr), m_pComponent(pComponent), m_index(index),
          m_pszName(pszName), m_convert(convert), m_pOut(&out), m_pAnswer(&answer)
    {
        m_pLifeline = pComponent->GetLifeline();
    }
    CString GetName() override { return m_pszName; }
    void Run() override
    {
        const RubyValue outs = m_pComponent->m_rubyOuts;
        if (outs == kRubyFalse || m_index >= RARRAY_LEN(outs))
            return;
        m_convert(rb_ary_entry(outs, m_index), m_value);
        m_bRead = true;
        if constexpr (KeptKind<T>() >= 0)
            m_pComponent->KeepAnswer(m_index, KeptKind<T>(), ToKeptBits(m_value));
    }
    void Answered() override
    {
        *m_pAnswer = m_bRead ? EOutputRead::Read : EOutputRead::NoOutput;
        if (m_bRead)
            *m_pOut = std::move(m_value);
    }

private:
    CInstRubyEdit* m_pComponent;
    int m_index;
    const char* m_pszName;
    F m_convert;
    T m_value{};
    bool m_bRead = false;
    T* m_pOut;
    EOutputRead* m_pAnswer;
};

void CInstRubyEdit::KeepAnswer(int index, int kind, std::uint64_t bits)
{
    if (index >= 0 && index < kKeptOutputs && kind >= 0 && kind < kKeptKinds)
        m_keptAnswers[index][kind].store(bits, std::memory_order_relaxed);
}

std::uint64_t CInstRubyEdit::GetKeptAnswer(int index, int kind) const
{
    if (index < 0 || index >= kKeptOutputs || kind < 0 || kind >= kKeptKinds)
        return 0;
    return m_keptAnswers[index][kind].load(std::memory_order_relaxed);
}

void CInstRubyEdit::ForgetKeptAnswers()
{
    for (auto& output : m_keptAnswers)
        for (std::atomic<std::uint64_t>& kept : output)
            kept.store(0, std::memory_order_relaxed);
}

template <class T, class F>
bool CInstRubyEdit::ReadOutput(int index, const char* pszName, T& out, F convert)
{
    CRubyInterpreter* pInterpreter = FindRubyInterpreter();
    if (!pInterpreter || index < 0)
        return false;
    using CItem = CRubyThreadEventReadOutput<T, F>;
    static_assert(KeptKind<T>() < 0 || sizeof(CItem) <= CRubyItemSlots::kSlotBytes);
    // Strings may run to_s: a busy interpreter then switches the component off. Plain values are
    // answered empty instead.
    const bool ownsItem = std::strcmp(pszName, "GetString") == 0 || std::strcmp(pszName, "GetStringArray") == 0;
    EOutputRead answer = EOutputRead::Unanswered;
    auto* pItem = new CItem(this, ownsItem, index, pszName, convert, out, answer);
    if (!IsInBlockLoop()) {
        pInterpreter->PostEvent(pItem);
        return answer == EOutputRead::Read;
    }
    // The block loop waits within the bound only. Past it the item still reads the output in its
    // turn, for the kept answer of the next read that cannot wait; this one answers the last.
    pInterpreter->PostEventWithin(pItem, g_blockLoopWaitMs.load());
    if constexpr (KeptKind<T>() >= 0) {
        if (answer == EOutputRead::Unanswered)
            out = FromKeptBits<T>(GetKeptAnswer(index, KeptKind<T>()));
    }
    return answer == EOutputRead::Read;
}

bool CInstRubyEdit::R2L_GetBoolean(DWORD id, int index)
{
    (void)id;
    bool b = false;
    ReadOutput(index, "GetBoolean", b, [](VALUE e, bool& v) { v = RubyValueToBool(e); });
    return b;
}

int CInstRubyEdit::R2L_GetInt(DWORD id, int index)
{
    (void)id;
    int n = 0;
    ReadOutput(index, "GetInt", n, [](VALUE e, int& v) {
        int state = 0;
        const VALUE r = RubyProtect([](VALUE x) -> VALUE { return INT2NUM(RubyValueToInt(x)); }, e, state);
        if (state != 0)
            rb_set_errinfo(Qnil);
        else
            v = NUM2INT(r);
    });
    return n;
}

float CInstRubyEdit::R2L_GetFloat(DWORD id, int index)
{
    (void)id;
    float x = 0.0f;
    ReadOutput(index, "GetFloat", x, [](VALUE e, float& v) { v = RubyValueToFloat(e); });
    return x;
}

CString CInstRubyEdit::R2L_GetString(DWORD id, int index)
{
    (void)id;
    CString text;
    ReadOutput(index, "GetString", text, [](VALUE e, CString& v) { v = RubyValueToText(e); });
    return text;
}

Gdiplus::PointF CInstRubyEdit::R2L_GetPoint(DWORD id, int index)
{
    (void)id;
    Gdiplus::PointF point;
    ReadOutput(index, "GetPoint", point, [](VALUE e, Gdiplus::PointF& v) {
        if (!RubyValueToPoint(e, 1.0f, v))
            v = Gdiplus::PointF();
    });
    point.X = std::clamp(point.X, -1e8f, 1e8f);
    point.Y = std::clamp(point.Y, -1e8f, 1e8f);
    return point;
}

// The converted object of an output of the required type, built once per output version.
template <class T, class F>
T* CInstRubyEdit::GetCachedOutput(int index, short kind, const char* pszName, F convert, bool keepWhenDropped)
{
    if (index < 0 || index >= GetOutputCount() || GetOutput(index)->GetType() != kind)
        return nullptr;
    if (void* p = FindOutputCache(index, kind))
        return static_cast<T*>(p);
    if (m_rubyOuts == kRubyFalse)
        return nullptr;
    auto pObject = std::make_unique<T>();
    const int version = m_outputVersion;
    // The block loop keeps no answer it did not get in time: a later read asks again.
    if (!ReadOutput(index, pszName, *pObject, convert) && (!keepWhenDropped || IsInBlockLoop()))
        return nullptr;
    SetOutputCacheEntry(index, version, pObject.get(), kind);
    return pObject.release();
}

namespace {

// The native object a data object of exactly that class holds; null for anything else.
template <class T>
T* HeldObject(VALUE e, const char* pszClass, T* (*get)(RubyValue))
{
    if (!RB_TYPE_P(e, T_DATA) || !RubyIsClassNamed(e, pszClass))
        return nullptr;
    return get(e);
}

struct SPaintToolFill {
    CPaintTool* pTool;
    VALUE value;
};

VALUE FillPaintTool(VALUE arg)
{
    auto* p = reinterpret_cast<SPaintToolFill*>(arg);
    p->pTool->SetFromRuby(p->value);
    return Qnil;
}

}  // namespace

Gdiplus::ARGB* CInstRubyEdit::R2L_GetColor(DWORD id, int index)
{
    (void)id;
    if (index < 0 || index >= GetOutputCount() || GetOutput(index)->GetType() != kConnectorColour)
        return nullptr;
    if (void* p = FindOutputCache(index, kConnectorColour))
        return static_cast<Gdiplus::ARGB*>(p);
    const int version = m_outputVersion;
    struct SColor {
        Gdiplus::ARGB argb = 0;
        bool isColor = false;
    } color;
    ReadOutput(index, "GetColor", color, [](VALUE e, SColor& v) {
        v.isColor = RB_TYPE_P(e, T_DATA) && RubyIsClassNamed(e, "Color") && RubyGetColor(e, v.argb);
    });
    if (!color.isColor)
        return nullptr;
    // A copy of the object's colour, valid until the output's next value.
    auto* pArgb = new Gdiplus::ARGB(color.argb);
    SetOutputCacheEntry(index, version, pArgb, kConnectorColour);
    return pArgb;
}

CFontSpec* CInstRubyEdit::R2L_GetFont(DWORD id, CConnectorOut* pAsking, int index)
{
    (void)id;
    (void)pAsking;
    if (index < 0 || index >= GetOutputCount() || GetOutput(index)->GetType() != kConnectorFont)
        return nullptr;
    CFontSpec* pFont = nullptr;
    ReadOutput(index, "GetFont", pFont, [](VALUE e, CFontSpec*& v) { v = HeldObject(e, "Font", RubyGetFont); });
    return pFont;
}

Gdiplus::StringFormat* CInstRubyEdit::R2L_GetStringFormat(DWORD id, int index)
{
    (void)id;
    if (index < 0 || index >= GetOutputCount() || GetOutput(index)->GetType() != kConnectorStringFormat)
        return nullptr;
    Gdiplus::StringFormat* pFormat = nullptr;
    ReadOutput(index, "GetStringFormat", pFormat,
               [](VALUE e, Gdiplus::StringFormat*& v) { v = HeldObject(e, "StringFormat", RubyGetStringFormat); });
    return pFormat;
}

Gdiplus::Bitmap* CInstRubyEdit::R2L_GetBitmap(DWORD id, int index)
{
    (void)id;
    if (index < 0 || index >= GetOutputCount() || GetOutput(index)->GetType() != kConnectorBitmap)
        return nullptr;
    Gdiplus::Bitmap* pBitmap = nullptr;
    ReadOutput(index, "GetBitmap", pBitmap, [](VALUE e, Gdiplus::Bitmap*& v) { v = HeldObject(e, "Bitmap", RubyGetBitmap); });
    return pBitmap;
}

CPaintTool* CInstRubyEdit::R2L_GetPaintTool(DWORD id, int index)
{
    (void)id;
    return GetCachedOutput<CPaintTool>(index, kConnectorPaintTool, "GetPaintTool", [](VALUE e, CPaintTool& tool) {
        SPaintToolFill fill{&tool, e};
        int state = 0;
        RubyProtect(FillPaintTool, reinterpret_cast<VALUE>(&fill), state);
        if (state != 0)
            rb_set_errinfo(Qnil);
    }, false);
}

Gdiplus::RectF* CInstRubyEdit::R2L_GetArea(DWORD id, int index)
{
    (void)id;
    return GetCachedOutput<Gdiplus::RectF>(index, kConnectorArea, "GetArea", [](VALUE e, Gdiplus::RectF& r) {
        float v[4] = {};
        if (RB_TYPE_P(e, T_ARRAY)) {
            for (long k = 0; k < 4 && k < RARRAY_LEN(e); ++k) {
                const VALUE x = rb_ary_entry(e, k);
                if (RB_FLOAT_TYPE_P(x))
                    v[k] = static_cast<float>(RFLOAT_VALUE(x));
                else if (FIXNUM_P(x))
                    v[k] = static_cast<float>(static_cast<std::int32_t>(FIX2LONG(x)));
            }
        }
        r = Gdiplus::RectF(v[0], v[1], v[2], v[3]);
    }, false);
}

std::vector<Gdiplus::PointF>* CInstRubyEdit::R2L_GetPointArray(DWORD id, int index)
{
    (void)id;
    return GetCachedOutput<std::vector<Gdiplus::PointF>>(index, kConnectorPointArray, "GetPointArray",
        [](VALUE e, std::vector<Gdiplus::PointF>& list) { RubyArrayToPoints(e, list, 1.0f); }, false);
}

std::vector<int>* CInstRubyEdit::R2L_GetIntArray(DWORD id, int index)
{
    (void)id;
    return GetCachedOutput<std::vector<int>>(index, kConnectorIntArray, "GetIntArray",
        [](VALUE e, std::vector<int>& list) {
            std::vector<std::int32_t> values;
            RubyArrayToInts(e, values);
            list.assign(values.begin(), values.end());
        }, false);
}

std::vector<float>* CInstRubyEdit::R2L_GetFloatArray(DWORD id, int index)
{
    (void)id;
    return GetCachedOutput<std::vector<float>>(index, kConnectorFloatArray, "GetFloatArray",
        [](VALUE e, std::vector<float>& list) { RubyArrayToFloats(e, list); }, false);
}

std::vector<CString>* CInstRubyEdit::R2L_GetStringArray(DWORD id, int index)
{
    (void)id;
    // A dropped item gives an empty list, cached like a converted one.
    return GetCachedOutput<std::vector<CString>>(index, kConnectorStringArray, "GetStringArray",
        [](VALUE e, std::vector<CString>& list) { RubyArrayToStrings(e, list); }, true);
}
