#pragma once
// The work item of a value, trigger or MIDI message at a script component's input: "Event", or
// "InitCode" for code without an event method. It comes from fixed slots and carries the outputs
// that the code fires while a trigger is handled, so that the block loop posts it, and fires them
// when it returns, without a lock or an allocation.

#include "ruby/RubyEventValue.h"
#include "ruby/RubyThreadEvents.h"

class CRubyThreadEventInput : public CRubyThreadEvent, public CRubyItemSlots {
public:
    // Outputs one trigger defers, at most; later ones fire at once, from the main thread.
    static constexpr int kMaxDeferred = 16;

    // bDefer: the outputs fired inside the handling wait for its end (a trigger).
    CRubyThreadEventInput(CInstRubyEdit* pOwner, int index, const CRubyEventValue& value, double time, bool bDefer);
    CString GetName() override;
    void Run() override;
    // The deferred outputs fire here when the poster waited, else from the main thread.
    void Answered() override;
    void Unanswered() override;
    // Interpreter thread, while it runs: false when no more fit.
    bool Defer(int outIndex, int valueId);

    struct SDeferred {
        int outIndex;
        int valueId;
    };

    int m_index;
    CRubyEventValue m_value;
    double m_time;
    bool m_bEventMethod;
    bool m_bDefer;
    // Set by a poster that does not attribute errors itself (the block loop's).
    bool m_bAttributeErrors = false;
    SDeferred m_deferred[kMaxDeferred];
    int m_nDeferred = 0;
};
