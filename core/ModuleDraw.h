#pragma once
// Helpers of the module drawing (core/ModuleDraw.cpp). User-interface thread.

#include "platform/gdiplus/Fonts.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/mfc/CString.h"

// The text when it fits in room pixels, else its longest beginning that fits followed by "..", else "..".
CString FitTextWithCutMark(Gdiplus::Graphics* pGraphics, const CString& text, const Gdiplus::Font* pFont, float room);
