#pragma once
// Impossible states: the check shows its text ("Class::Method>condition") in a message box with
// an OK button, every time it fails, and the process goes on.

// Shows pszText exactly as given. Any thread may call.
void ReportImpossibleState(const char* pszText);

// Evaluates cond once; when it is false, reports the text. Yields cond as a bool:
//   if (!QN_CHECK(pParent != nullptr, "CLink::CLink>pParentInstCustom==NULL")) return;
#define QN_CHECK(cond, text) (static_cast<bool>(cond) ? true : (ReportImpossibleState(text), false))
