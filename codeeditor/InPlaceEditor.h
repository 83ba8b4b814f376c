#pragma once
// What the text components share about their two editors: the in-place editor opened over the
// text area of the face (1, 0, width, height in grid units), the end of an edit with its notice to
// the schematic window, and the scroll marks of the face. User-interface thread.

#include "codeeditor/MultiLineEditor.h"

class CInst;

// Creates the editor once as child window 3 of the engine's schematic window over the text area
// (the module's zoom and scroll), restores the state, reparses, shows and focuses it. A point of
// the module (grid units) with both coordinates above 0 is passed on as a press, so that the caret
// lands there. The window keeps inset pixels off every side of the area. False without a schematic
// window.
bool OpenInPlaceEditor(CMultiLineEditor& editor, CInst* pInst, float width, float height,
                       const Gdiplus::PointF& point, const CMultiLineStateData& state, int inset = 0);
// The edit ended: the face editor takes the final state (reparsed unless the owner does it when it
// next draws), the in-place window is hidden, the schematic window gets both states (99001; its
// undo step recompiles the streams when bRecompile), then the window is destroyed.
void EndInPlaceEdit(CMultiLineEditor& editor, CMultiLineEditor& face, CInst* pInst,
                    const CMultiLineStateData& oldState, const CMultiLineStateData& newState, bool bRecompile = true,
                    bool bReparseFace = true);
// The colour of an editor part 0..25 from a code style family whose first entry (part 0, the
// background) is backgroundStyleId; opaque red for any other part.
DWORD CodeEditorPartColor(int backgroundStyleId, int part);
// Triangles 0.8 grid units wide, 0.5 in from the text area's right corners: up when lines lie
// above, down when lines follow. position and scale as the face's DrawCustom gets them.
void DrawFaceScrollMarks(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                         const Gdiplus::RectF& area, bool bUp, bool bDown, int upStyleId, int downStyleId);
