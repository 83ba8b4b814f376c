#pragma once
// The WM_NOTIFY records an in-place edit sends to the schematic window when editing ends; wParam is
// the code. The window takes over both snapshots: when they differ it records an undoable change
// of the component's data, else it deletes them. User-interface thread.

#include "platform/win32/Window.h"

class CInst;
class CStateData;

constexpr UINT kEditFinishedNotification = 99000;
constexpr UINT kStateEditFinishedNotification = 99001;

struct SEditFinishedNotification {
    NMHDR hdr;            // the schematic window, its control id, code 0
    CInst* pInst;
    BYTE bTab;            // Tab ended the edit: go to the next edit component
    BYTE bClick;          // a click ended it: repeat the press
    BYTE reserved;
    CStateData* pBefore;  // the text before editing
    CStateData* pAfter;   // the final text
};

struct SStateEditFinishedNotification {
    NMHDR hdr;            // the editor's window, the schematic window's control id, code 0
    CInst* pInst;
    BYTE flag;            // 1
    BYTE flag2;           // 1: the undo step recompiles the streams
    CStateData* pBefore;
    CStateData* pAfter;
};

// Sends the record to the engine's schematic window, which then owns the snapshots; without a
// window the snapshots are deleted and false is answered.
bool SendEditFinished(CInst* pInst, BYTE bTab, BYTE bClick, CStateData* pBefore, CStateData* pAfter);
bool SendStateEditFinished(CInst* pInst, HWND hEditor, CStateData* pBefore, CStateData* pAfter,
                           bool bRecompile = true);
// The engine's schematic window, or null.
HWND GetSchematicWindowOf(const CInst* pInst);
