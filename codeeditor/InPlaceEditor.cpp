#include "codeeditor/InPlaceEditor.h"

#include <cmath>

#include "components/gui/EditNotifications.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "editor/support/Styles.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Graphics.h"

namespace {

int Nearest(float v) { return static_cast<int>(v < 0 ? std::ceil(v - 0.5f) : std::floor(v + 0.5f)); }

constexpr UINT kInPlaceEditorId = 3;

// Colour parts 17..25 of a style family come after its part 16 key, in this order.
constexpr int kLinePartOffsets[9] = {21, 17, 22, 18, 23, 19, 24, 20, 25};

}  // namespace

bool OpenInPlaceEditor(CMultiLineEditor& editor, CInst* pInst, float width, float height,
                       const Gdiplus::PointF& point, const CMultiLineStateData& state, int inset)
{
    const HWND hSchematic = GetSchematicWindowOf(pInst);
    if (!hSchematic)
        return false;
    const CInstCustom* pModule = pInst->GetParent();
    const float s = pModule ? pModule->GetZoom() : 8.0f;
    const Gdiplus::PointF scroll = pModule ? pModule->GetViewOrigin() : Gdiplus::PointF(0, 0);
    const float x = static_cast<float>(pInst->GetX()), y = static_cast<float>(pInst->GetY());
    if (!editor.m_hWnd) {
        const int left = Nearest((x + 1.0f) * s - scroll.X), top = Nearest(y * s - scroll.Y);
        const RECT rc{left + inset, top + inset, left + Nearest(width * s) - inset, top + Nearest(height * s) - inset};
        if (!editor.CreateEditorWindow(CWnd::FromHandle(hSchematic), rc, kInPlaceEditorId, WS_CHILD))
            return false;
    }
    editor.RestoreState(state);
    editor.Reparse();
    editor.ShowWindow(SW_SHOW);
    editor.SetFocus();
    if (point.X > 0 && point.Y > 0)
        editor.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON,
                           MAKELPARAM(static_cast<WORD>(Nearest((point.X - x - 1.0f) * s)),
                                      static_cast<WORD>(Nearest((point.Y - y) * s))));
    return true;
}

void EndInPlaceEdit(CMultiLineEditor& editor, CMultiLineEditor& face, CInst* pInst,
                    const CMultiLineStateData& oldState, const CMultiLineStateData& newState, bool bRecompile,
                    bool bReparseFace)
{
    face.RestoreState(newState);
    // The face's spans must follow its new text.
    if (bReparseFace)
        face.Reparse();
    const HWND hEditor = editor.m_hWnd;
    if (hEditor)
        ::ShowWindow(hEditor, SW_HIDE);
    CSynth* pSynth = pInst->GetSynth();
    if (pSynth && pSynth->m_pWnd)
        SendStateEditFinished(pInst, hEditor, oldState.Clone(), newState.Clone(), bRecompile);
    if (editor.m_hWnd)
        editor.DestroyWindow();
}

DWORD CodeEditorPartColor(int backgroundStyleId, int part)
{
    if (part < 0 || part > 25)
        return 0xFFFF0000;
    return GetSchematicStyle(backgroundStyleId + (part <= 16 ? part : kLinePartOffsets[part - 17])).m_color;
}

void DrawFaceScrollMarks(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float s,
                         const Gdiplus::RectF& r, bool bUp, bool bDown, int upStyleId, int downStyleId)
{
    const float boxLeft = (position.X + r.X + r.Width - 1.3f) * s, side = 0.8f * s;
    auto fill = [&](const Gdiplus::PointF (&points)[3], int styleId) {
        const Gdiplus::SolidBrush brush{Gdiplus::Color(GetSchematicStyle(styleId).m_color)};
        pGraphics->FillPolygon(&brush, points, 3);
    };
    if (bUp) {
        const float top = (position.Y + r.Y + 0.5f) * s;
        const Gdiplus::PointF up[3] = {{boxLeft, top + side}, {boxLeft + side, top + side}, {boxLeft + side / 2, top}};
        fill(up, upStyleId);
    }
    if (bDown) {
        const float top = (position.Y + r.Y + r.Height - 1.3f) * s;
        const Gdiplus::PointF down[3] = {{boxLeft, top}, {boxLeft + side, top}, {boxLeft + side / 2, top + side}};
        fill(down, downStyleId);
    }
}
