#pragma once
// The message box drawn by the layer (the sink's presenter on a real display).

#include "platform/win32/MessageSink.h"

// The pressed button. User-interface thread; elsewhere it answers the first button at once.
int ShowMessageBoxDialog(const MessageBoxRecord& record);
