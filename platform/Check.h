#pragma once
// Impossible states: the check shows its text ("Class::Method>condition") in a message box with
// an OK button, every time it fails, and the process goes on. Off the user-interface thread (the
// audio thread, workers) nothing modal may open, so there the text goes to the debug output.

// Shows pszText exactly as given, or off the user-interface thread writes it to the debug output
// followed by CR LF. Any thread may call.
void ReportImpossibleState(const char* pszText);

// Makes the calling thread the user-interface thread. Until a thread is named, the process's main
// thread is the one. Call once at start-up, before other threads report.
void SetUserInterfaceThread();
// Forgets the named thread, so that the main thread counts again (tests). Any thread may call.
void ClearUserInterfaceThread();
// True on the user-interface thread. Any thread may call.
bool IsUserInterfaceThread();

// Evaluates cond once; when it is false, reports the text. Yields cond as a bool:
//   if (!QN_CHECK(pParent != nullptr, "CLink::CLink>pParentInstCustom==NULL")) return;
#define QN_CHECK(cond, text) (static_cast<bool>(cond) ? true : (ReportImpossibleState(text), false))
