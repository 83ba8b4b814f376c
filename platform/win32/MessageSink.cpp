#include "platform/win32/MessageSink.h"

static bool g_headless = true;
void SetMessageSinkHeadless(bool bHeadless) { g_headless = bHeadless; }
