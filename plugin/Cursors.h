#pragma once
// Mouse cursors by id: below 32000 the program's own cursors (5001 to 5025), from 32000 on the
// system cursors (32512 arrow, 32513 I-beam, 32642 to 32645 sizing ...). The handle only names a
// shape; the window layer turns the shape into a picture when it sets the cursor.

#include "platform/win32/Types.h"

enum class ECursorShape : int {
    None = 0,
    // System cursors.
    Arrow,
    IBeam,
    Wait,
    Cross,
    UpArrow,
    SizeNWSE,
    SizeNESW,
    SizeWE,
    SizeNS,
    SizeAll,
    No,
    Hand,
    AppStarting,
    Help,
    // The program's own cursors.
    LinkBend,          // 5001 dragging a bend of a link
    BendPoint,         // 5002 over a bend or guide point
    Crosshair,         // 5003
    Deny,              // 5004
    HandClosed,        // 5005 panning
    HandOpen,          // 5006
    HandPointer,       // 5007 pointing hand, hot spot at column 10, row 4
    SmallPointer,      // 5008
    Connector,         // 5009 over a connector
    ConnectorRing,     // 5010 over a connector whose ring is drawn
    Pointer,           // 5011 the default of a component's cursor choice
    Move,              // 5012
    ItemPointer,       // 5014 over an item
    SyncPaintModule,   // 5015 sync painter over a module
    SyncPaint,         // 5016 sync painter elsewhere
    PanelMove,         // 5017 moving a front-panel overlay
    PointerAdd,        // 5018
    Hidden,            // 5019 no visible cursor
    PanelToggle,       // 5020 over a property-panel toggle
    PointerDel,        // 5021
    SplitWE,           // 5022
    SplitNS,           // 5023
    LinkBends,         // 5024 on a link with bend points, SHIFT held
    LinkGhost,         // 5025 drawing a link with its ghost shown
};

// The shape of a cursor id; None when neither the program nor the system has that cursor.
// An id below 32000 without a program cursor falls back to the system cursor of that id. Any thread.
ECursorShape CursorShapeFromId(UINT nID);

// The cursor of an id; null when there is none (as the system answers). Any thread.
HCURSOR LoadAppCursor(UINT nID);

// Handles and shapes, for the window layer. Any thread.
HCURSOR CursorFromShape(ECursorShape shape);
// None for null and for a handle that did not come from here.
ECursorShape CursorShapeOf(HCURSOR hCursor);
