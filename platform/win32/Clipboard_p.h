#pragma once
// What the clipboard shares with its back-ends (X11's CLIPBOARD selection).

#include <string>
#include <utility>
#include <vector>

#include "platform/win32/Types.h"

namespace wl {

// The most a transfer from another program may bring.
constexpr size_t kMaxClipboardTransfer = size_t(64) << 20;

// Text of a global block, cut at its terminator or the block's end.
bool ReadGlobalText(HANDLE h, std::string& out);
bool ReadGlobalWideText(HANDLE h, std::u16string& out);

struct SClipboardBackend {
    void (*pfnOwn)() = nullptr;       // EmptyClipboard: take the selection
    void (*pfnRefresh)() = nullptr;   // OpenClipboard: read what another program owns
};
void SetClipboardBackend(const SClipboardBackend* pBackend);
// The store becomes what another program offers (the clipboard takes the handles; no owner of ours).
void ReplaceClipboardFromOutside(std::vector<std::pair<UINT, HANDLE>> formats);
// The formats set by our windows (not those made on request).
std::vector<std::pair<UINT, HANDLE>> ClipboardContents();
bool ClipboardOwnedHere();
// Headless reset: everything freed, nothing open.
void ForgetClipboard();

}  // namespace wl
