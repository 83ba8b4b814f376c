#pragma once
// Command ids of the text views (3000..3073), their accelerator table (3102) and context menu
// (3103). Ids 3000..3399 belong to the views; anything else goes to the view's owner.

#include "platform/win32/Types.h"

enum ETextEditCommand : UINT {
    ID_TEXTEDIT_FIRST = 3000,
    ID_TEXTEDIT_COPY = 3000,
    ID_TEXTEDIT_PASTE = 3001,
    ID_TEXTEDIT_CUT = 3002,
    ID_TEXTEDIT_DELETE = 3003,
    ID_TEXTEDIT_SELECT_ALL = 3004,
    ID_TEXTEDIT_FIND = 3005,
    ID_TEXTEDIT_FIND_NEXT = 3006,
    ID_TEXTEDIT_FIND_PREVIOUS = 3007,
    ID_TEXTEDIT_REPLACE = 3008,
    ID_TEXTEDIT_GOTO_LINE = 3009,
    ID_TEXTEDIT_UNDO = 3010,
    ID_TEXTEDIT_REDO = 3011,
    // Caret movement 3012..3023; the same with the selection extended is 12 higher (3024..3035).
    ID_TEXTEDIT_CHAR_LEFT = 3012,
    ID_TEXTEDIT_CHAR_RIGHT = 3013,
    ID_TEXTEDIT_LINE_UP = 3014,
    ID_TEXTEDIT_LINE_DOWN = 3015,
    ID_TEXTEDIT_WORD_LEFT = 3016,
    ID_TEXTEDIT_WORD_RIGHT = 3017,
    ID_TEXTEDIT_HOME = 3018,
    ID_TEXTEDIT_LINE_END = 3019,
    ID_TEXTEDIT_PAGE_UP = 3020,
    ID_TEXTEDIT_PAGE_DOWN = 3021,
    ID_TEXTEDIT_TEXT_BEGIN = 3022,
    ID_TEXTEDIT_TEXT_END = 3023,
    ID_TEXTEDIT_EXTEND_OFFSET = 12,
    ID_TEXTEDIT_SCROLL_UP = 3036,
    ID_TEXTEDIT_SCROLL_DOWN = 3037,
    ID_TEXTEDIT_TAB = 3038,
    ID_TEXTEDIT_UNTAB = 3039,
    ID_TEXTEDIT_BACKSPACE = 3040,
    ID_TEXTEDIT_DELETE_WORD = 3041,
    ID_TEXTEDIT_DELETE_WORD_BACK = 3042,
    // Bookmarks.
    ID_TEXTEDIT_TOGGLE_BOOKMARK0 = 3043,   // .. 3052
    ID_TEXTEDIT_GO_BOOKMARK0 = 3053,       // .. 3062
    ID_TEXTEDIT_CLEAR_NR_BOOKMARKS = 3063,
    ID_TEXTEDIT_TOGGLE_BOOKMARK = 3066,
    ID_TEXTEDIT_NEXT_BOOKMARK = 3067,
    ID_TEXTEDIT_PREV_BOOKMARK = 3068,
    ID_TEXTEDIT_CLEAR_ALL_BOOKMARKS = 3069,
    ID_TEXTEDIT_NEWLINE = 3070,
    ID_TEXTEDIT_SELECT_LINE = 3071,
    ID_TEXTEDIT_LAST = 3073,
    ID_TEXTEDIT_RANGE_LAST = 3399,
};

constexpr UINT kTextEditAcceleratorsId = 3102;
constexpr UINT kTextEditContextMenuId = 3103;

// One entry of the accelerator table: modifier bits, virtual key, command.
enum : BYTE { kAccelShift = 1, kAccelControl = 2, kAccelAlt = 4 };
struct STextAccel {
    BYTE mods;
    WORD vk;
    WORD cmd;
};
