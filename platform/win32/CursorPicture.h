#pragma once
// The pictures of the cursors: 32 x 32 two-colour images (black ink with a white rim) and their
// hot spots, drawn by the layer to match each cursor's name. Any thread.

#include <vector>

#include "platform/win32/Types.h"

struct SCursorPicture {
    static constexpr int kSide = 32;
    enum : BYTE { Clear = 0, Black = 1, White = 2 };
    int hotX = 0;
    int hotY = 0;
    std::vector<BYTE> pixels;   // kSide * kSide, row by row
    BYTE At(int x, int y) const { return pixels[static_cast<size_t>(y) * kSide + x]; }
    bool IsEmpty() const;
};

// False for a handle that names no cursor.
bool GetCursorPicture(HCURSOR hCursor, SCursorPicture& picture);
