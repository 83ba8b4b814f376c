// Titles and connector texts of the text components' catalogue faces. Registered at start-up, before
// the descriptor table is first built from them.
#include <iterator>

#include "platform/win32/Resources.h"

namespace {

} // namespace
