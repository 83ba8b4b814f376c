#pragma once
// Small helpers for schematics built in code (the demos and the system modules): components placed
// on a module's grid, value boxes holding a text, DSP code, module inputs and outputs, and links. Main thread,
// with the module seams installed. Each returns null (or false) when the part cannot be made.

#include <string>

#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/win32/Types.h"

class CInst;
class CInstCustom;
class CInstStreamCode;

// A place on the module's grid, so that the editor shows the schematic laid out.
struct SAt {
    float xy[2];
};

CInst* AddInst(CInstCustom* pModule, WORD typeId, SAt at);
// DSP code; null when it does not compile.
CInstStreamCode* AddCode(CInstCustom* pModule, const char* pszText, SAt at);
// A value box holding a fixed text: an area, a colour or pen, or a number read as the input asks.
CInst* AddBox(CInstCustom* pModule, WORD typeId, const std::string& text, SAt at);
CInst* AddStringBox(CInstCustom* pModule, const std::string& text, SAt at);
CInst* AddFloatBox(CInstCustom* pModule, float value, SAt at);
bool Link(CInstCustom* pModule, CInst* pFrom, int output, CInst* pTo, int input);
// A module input or output (its connector labelled) linked to an input or output of pInner.
CInst* AddModuleInput(CInstCustom* pModule, const char* pszLabel, CInst* pInner, int input, SAt at);
CInst* AddModuleOutput(CInstCustom* pModule, const char* pszLabel, CInst* pInner, int output, SAt at);
// "x,y,w,h", as an area box reads it.
std::string AreaText(const Gdiplus::RectF& r);
