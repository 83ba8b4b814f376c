// The editor's keys: the toolbox shortcuts, the command keys, arrow moves and clippings.
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/InstCustom.h"
#include "editor/SchematicWnd.h"
#include "editor/SchematicWndEditing.h"
#include "editor/support/toolbox/ShortcutKeys.h"
#include "editor/support/undo/ItemActions.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/win32/Clipboard.h"
#include "plugin/AppInfo.h"
#include "plugin/AppMessageBox.h"
#include "plugin/Cursors.h"
#include "plugin/Paths.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

using namespace SchematicWndEditing;

namespace {

constexpr UINT kSpaceCommand = 10115;
constexpr UINT kClearSyncIdsQuestion = 11244;
constexpr UINT kWaitCursor = 32514;

bool IsArrow(UINT key) { return key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN; }

float RoundToGrid(float v, float z) { return static_cast<float>(std::lround(v / z)) * z; }

} // namespace

CString CSchematicWnd::ClippingName(const CString& schematicPath)
{
    CString name = "clip";
    if (!schematicPath.IsEmpty()) {
        CString file = GetFileNamePart(schematicPath);
        StripFileExtension(file);
        name = file + " clip";
    }
    // The name must keep the file inside the clippings folder: no NUL bytes, no leading dots.
    std::string text(name.GetString(), static_cast<size_t>(name.GetLength()));
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    CString clean(text.c_str());
    clean.Trim();
    while (!clean.IsEmpty() && clean[0] == '.')
        clean = clean.Mid(1);
    clean.Trim();
    return clean.IsEmpty() ? CString("clip") : clean;
}

bool CSchematicWnd::HandleShortcutKey(UINT nChar)
{
    if (m_gestureMode != kGestureNone)
        return false;
    CShortcutKey key;
    key.m_code = static_cast<int>(nChar);
    key.m_bShift = KeyHeld(VK_SHIFT) ? 1 : 0;
    key.m_bControl = KeyHeld(VK_CONTROL) ? 1 : 0;
    key.m_bAlt = KeyHeld(VK_MENU) ? 1 : 0;
    const int typeId = GetTypeForShortcut(key);
    if (typeId < 0)
        return false;
    CreateFromShortcut(typeId);
    return true;
}

bool CSchematicWnd::HandleEditorKey(UINT nChar)
{
    const bool shift = KeyHeld(VK_SHIFT), ctrl = KeyHeld(VK_CONTROL);
    if (m_gestureMode == kGestureSyncPainter) {
        if (nChar != VK_ESCAPE)
            return false;
        EndSyncPainter();
        return true;
    }
    if (m_gestureMode == kGestureDrawLink)
        return HandleEditorKeyUp(nChar);
    if (m_gestureMode != kGestureNone)
        return false;
    const bool selection = !m_viewport.Selection().empty();
    if (nChar == VK_TAB) {
        if (shift)
            StepPrevious();
        else
            StepNext();
        return true;
    }
    if (nChar == VK_ESCAPE) {
        if (!selection)
            return false;
        DeselectAll();
        RedrawView(0);
        return true;
    }
    if (nChar == VK_SPACE) {
        if (CWnd* pMain = AfxGetMainWnd(); pMain && pMain->m_hWnd)
            pMain->SendMessage(WM_COMMAND, kSpaceCommand, 0);
        return false;
    }
    if (IsArrow(nChar)) {
        if (!selection)
            return false;
        if (IsEditingGuiItems())
            MoveGuiItemsByKey(nChar);
        else
            MoveSelectionByKey(nChar);
        return true;
    }
    if (nChar == VK_DELETE) {
        DeleteSelection();
        return true;
    }
    if (nChar >= '1' && nChar <= '9') {
        const CSchematicItem module = m_viewport.GetNavigatorModule(static_cast<int>(nChar - '1'), false);
        if (!module.IsEmpty() && m_viewport.OpenModule(module, true))
            ShowJumped();
        return true;
    }
    if (shift && (nChar == 'C' || nChar == 'D' || nChar == 'F' || nChar == 'X')) {
        TakeClipping();
        return true;
    }
    if (nChar == 'X') {
        m_overlay.SetHidden(!m_overlay.IsHidden());
        RedrawSelection(0);
        return true;
    }
    if (nChar == 'S' && shift && ctrl) {
        if (AppMessageBox(kClearSyncIdsQuestion, MB_YESNO | MB_ICONQUESTION) == IDYES) {
            HCURSOR hBefore = ::SetCursor(LoadAppCursor(kWaitCursor));
            if (CSynth* pSynth = GetEngine(); pSynth && pSynth->m_pRootModule)
                pSynth->m_pRootModule->ClearSyncIds();
            ::SetCursor(hBefore);
            RedrawView(0);
            m_pHooks->RefreshPanels(*this);
        }
        return true;
    }
    if (nChar >= VK_F1 && nChar <= VK_F24) {
        const int number = static_cast<int>(nChar - VK_F1);
        if (shift) {
            m_viewport.SetBookmark(m_viewport.GetModuleItem(), number);
            m_pHooks->RefreshPanels(*this);
            return true;
        }
        if (!m_viewport.JumpToBookmark(number))
            return false;
        ShowJumped();
        return true;
    }
    return false;
}

bool CSchematicWnd::HandleEditorKeyUp(UINT nChar)
{
    if (m_gestureMode != kGestureDrawLink || (nChar != VK_SHIFT && nChar != VK_CONTROL))
        return false;
    const auto view = [](CPoint p) { return PointF(static_cast<float>(p.x), static_cast<float>(p.y)); };
    ContinueLinkDrag(view(m_prevPoint), view(m_lastPoint));
    return true;
}

void CSchematicWnd::ShowJumped()
{
    RedrawView(0);
    RefreshHover();
    RedrawToolbox();
}

void CSchematicWnd::MoveSelectionByKey(UINT nChar)
{
    const float z = m_viewport.GetZoom();
    const BYTE suppressed = m_suppressItemRedraw;
    m_suppressItemRedraw = 1;
    PointF offset(nChar == VK_LEFT ? -z : nChar == VK_RIGHT ? z : 0.0f, nChar == VK_UP ? -z : nChar == VK_DOWN ? z : 0.0f);
    const RectF b = m_viewport.GetSelectionBounds(true, false, false);
    const RectF v = m_viewport.ModuleToView(b);
    const PointF before = m_viewport.GetScrollOffset();
    PointF s = before;
    const float area = kSchematicAreaSize * z;
    CRect client;
    CWnd::GetClientRect(&client);
    // Each axis: scroll the selection back into view, and drop the move that would leave the area.
    const auto axis = [&](float pos, float size, float clientSize, float bPos, float& scroll, float& move) {
        if (pos < 0)
            scroll = std::max(scroll - 1.5f * z, 0.0f);
        else if (pos + size > clientSize)
            scroll = std::max(scroll + 1.5f * z, 0.0f);
        if (bPos + move < 0 || bPos + size + move > area)
            move = 0;
    };
    axis(v.X, v.Width, static_cast<float>(client.Width()), b.X, s.X, offset.X);
    axis(v.Y, v.Height, static_cast<float>(client.Height()), b.Y, s.Y, offset.Y);
    const bool scrolled = s.X != before.X || s.Y != before.Y;
    if (scrolled) {
        m_viewport.SetScrollOffset(s, false);
        m_pressPoint.x += std::lround(s.X - before.X);
        m_pressPoint.y += std::lround(s.Y - before.Y);
    }
    const bool moved = offset.X != 0 || offset.Y != 0;
    if (moved) {
        std::vector<CSchematicItem> items = m_viewport.GetSelection();
        PerformEdit(new CSchematicActionMoveItems(&m_viewport, items, offset));
    }
    if (moved || scrolled) {
        RedrawView(0);
        m_pHooks->RefreshPanels(*this);
    }
    m_suppressItemRedraw = suppressed;
}

void CSchematicWnd::TakeClipping()
{
    if (m_viewport.Selection().empty())
        return;
    const float z = m_viewport.GetZoom();
    const bool keepSelection = KeyHeld('X') || KeyHeld('D');
    const bool toFile = KeyHeld('D') || KeyHeld('F');
    const bool links = !KeyHeld(VK_CONTROL);
    RectF area;
    if (keepSelection) {
        area = m_viewport.GetSelectionExtents(links);
    } else {
        area = m_viewport.GetItemsExtents(m_viewport.GetSelection(), false, true, links);
        DeselectAll();
        RedrawView(0);
    }
    area = m_viewport.ModuleToView(area);
    area = RectF(RoundToGrid(area.X, z), RoundToGrid(area.Y, z), RoundToGrid(area.Width, z), RoundToGrid(area.Height, z));
    const float margin = 4.0f * std::trunc(z);
    const int x = static_cast<int>(area.X - margin), y = static_cast<int>(area.Y - margin);
    const int width = static_cast<int>(area.Width + 2 * margin), height = static_cast<int>(area.Height + 2 * margin);
    if (width <= 0 || height <= 0)
        return;
    Gdiplus::Bitmap picture(width, height, PixelFormat32bppPARGB);
    {
        Gdiplus::Graphics graphics(&picture);
        graphics.TranslateTransform(static_cast<float>(-x), static_cast<float>(-y));
        graphics.SetClip(RectF(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                               static_cast<float>(height)));
        CSynth* pSynth = GetEngine();
        std::unique_lock<std::recursive_mutex> lock;
        if (pSynth)
            lock = std::unique_lock<std::recursive_mutex>(pSynth->m_viewMutex);
        for (int tries = 0; tries < 2 && !m_frameBuffer.Draw(&graphics); ++tries)
            PaintView(m_frameBuffer.GetGraphics(), nullptr, 0);
    }
    if (toFile) {
        CString folder = AddTrailingBackslash(GetDocumentsPath()) + GetProductName();
        folder = AddTrailingBackslash(folder) + "Clippings";
        CString name = ClippingName(GetEngine() ? GetEngine()->GetSchematicPath() : CString());
        // A folder that cannot be made or a file that cannot be written costs only the file.
        if (CreateFolderPath(folder) && !MakeUniqueFileName(folder, name, ".png").IsEmpty()) {
            const CStringW path = (AddTrailingBackslash(folder) + name + ".png").ToWide();
            picture.SaveAsPng(path.GetString());
        }
    }
    HBITMAP hPicture = nullptr;
    if (picture.GetHBITMAP(Gdiplus::Color(0xFFFFFFFF), &hPicture) != Gdiplus::Ok || !hPicture)
        return;
    CClientDC dc(this);
    HDC hSource = ::CreateCompatibleDC(dc.m_hDC);
    HDC hTarget = ::CreateCompatibleDC(dc.m_hDC);
    HBITMAP hCopy = ::CreateCompatibleBitmap(dc.m_hDC, width, height);
    HGDIOBJ hOldSource = ::SelectObject(hSource, hPicture);
    HGDIOBJ hOldTarget = ::SelectObject(hTarget, hCopy);
    ::BitBlt(hTarget, 0, 0, width, height, hSource, 0, 0, SRCCOPY);
    ::SelectObject(hSource, hOldSource);
    ::SelectObject(hTarget, hOldTarget);
    ::DeleteDC(hSource);
    ::DeleteDC(hTarget);
    ::DeleteObject(hPicture);
    if (hCopy && ::OpenClipboard(m_hWnd)) {
        ::EmptyClipboard();
        if (!::SetClipboardData(CF_BITMAP, hCopy))
            ::DeleteObject(hCopy);
        ::CloseClipboard();
    } else if (hCopy) {
        ::DeleteObject(hCopy);
    }
}
