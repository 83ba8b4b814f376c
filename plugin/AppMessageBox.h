#pragma once
// The application's message box. In the editor application (run mode 0) on the user-interface
// thread it is a modal box through the platform's message sink. Everywhere else (the exported
// runtimes, plug-ins, worker and audio threads) nobody may be kept waiting: the text goes to stderr
// and to the host's callback, and the box answers at once.

#include "platform/mfc/CString.h"
#include "platform/win32/MessageSink.h"
#include "platform/win32/Types.h"

// Receives a box that is not shown: text and caption as UTF-8, and the box type.
using AppMessageCallback = void (*)(void* pContext, const char* pszText, const char* pszCaption, UINT nType);

// Installs the host's callback (null removes it). When this returns, no call of the previous
// callback is still running on another thread. Any thread.
void SetAppMessageCallback(AppMessageCallback pCallback, void* pContext);

// Makes the calling thread the user-interface thread. Until then it is the process's main thread.
void SetAppUiThread();
// Any thread.
bool IsAppUiThread();

// The answer of a box that is not shown: IDOK when it has an OK button, else the declining button
// (IDNO, IDCANCEL or IDABORT): a question nobody saw is not agreed to. 0 for an unknown type.
int UnshownMessageBoxAnswer(UINT nType);

// Shows the box and returns the button; the caption is the product name unless given.
// 0 for an unknown button type (nothing is shown then). Any thread.
int AppMessageBox(const char* pszText, UINT nType = MB_OK, const char* pszCaption = nullptr);
// The text is string resource nIDPrompt (empty when it is missing). Any thread.
int AppMessageBox(UINT nIDPrompt, UINT nType = MB_OK);
