#pragma once
// The Ruby C interface, for the sources of this folder only: its macros stay out of the rest of the
// program. Ruby values are passed around the program as RubyValue, which is the same word as VALUE.

#include <ruby.h>
#include <ruby/encoding.h>

#include <type_traits>

#include "ruby/RubyThreadEvents.h"

static_assert(std::is_same_v<VALUE, RubyValue>, "RubyValue must be Ruby's VALUE");

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

// Ruby raises with a jump that the address sanitizer does not see, so the frames it skipped keep
// their poisoned guard bytes; clear the dead stack below the caller before it is used again.
inline void RubySettleStack()
{
#if defined(__SANITIZE_ADDRESS__)
    __asan_handle_no_return();
#endif
}

// rb_protect and rb_eval_string_protect, with the stack settled after a jump.
inline VALUE RubyProtectCall(VALUE (*f)(VALUE), VALUE arg, int* pState)
{
    const VALUE result = rb_protect(f, arg, pState);
    RubySettleStack();
    return result;
}

inline VALUE RubyEvalStringProtect(const char* pszCode, int* pState)
{
    const VALUE result = rb_eval_string_protect(pszCode, pState);
    RubySettleStack();
    return result;
}
