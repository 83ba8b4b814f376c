#pragma once
// The Ruby C interface, for the sources of this folder only: its macros stay out of the rest of the
// program. Ruby values are passed around the program as RubyValue, which is the same word as VALUE.

#include <ruby.h>
#include <ruby/encoding.h>

#include <type_traits>

#include "ruby/RubyThreadEvents.h"

static_assert(std::is_same_v<VALUE, RubyValue>, "RubyValue must be Ruby's VALUE");
