// Cut, copy and paste of components through the component clipboard.
#include <cmath>

#include "editor/ComponentClipboard.h"
#include "editor/SchematicWnd.h"
#include "core/InstCustom.h"
#include "engine/Synth.h"
#include "platform/win32/MessageSink.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

bool CSchematicWnd::CopySelection()
{
    if (!IsEditor() || m_viewport.Selection().empty())
        return false;
    std::vector<BYTE> bytes;
    try {
        bytes = WriteComponentRecord(m_viewport.Selection());
    } catch (const std::exception& e) {
        AfxMessageBox(CString("Could not copy the components: ") + e.what(), MB_ICONERROR);
        return false;
    }
    return PutComponentRecordOnClipboard(m_hWnd, bytes);
}

bool CSchematicWnd::CutSelection()
{
    if (!CopySelection())
        return false;
    DeleteSelection();
    return true;
}

bool CSchematicWnd::PasteComponents()
{
    CSynth* pSynth = GetEngine();
    if (!IsEditor() || !pSynth || !pSynth->m_pShownModule)
        return false;
    std::vector<BYTE> bytes;
    if (!GetComponentRecordFromClipboard(m_hWnd, bytes))
        return false;
    CString error;
    std::vector<CSchematicItem> pasted = ReadComponentRecord(bytes, CSchematicItem(pSynth->m_pShownModule), error);
    if (!error.IsEmpty()) {
        AfxMessageBox("Could not paste the components: " + error, MB_ICONERROR);
        return false;
    }
    if (pasted.empty())
        return false;
    const float z = m_viewport.GetZoom();
    const RectF at = m_viewport.GetItemsExtents(pasted, false, false, false);
    PointF delta(2 * z, 2 * z);
    CRect client;
    CWnd::GetClientRect(&client);
    const CPoint pointer = ClientCursorPos();
    if (client.PtInRect(pointer)) {
        // Whole grid squares, as placing snaps.
        const PointF p = ToModule(pointer);
        delta = PointF(std::round(p.X / z) * z - at.X, std::round(p.Y / z) * z - at.Y);
    }
    m_viewport.MoveItemsBy(pasted, delta);
    AddItemsAndSelect(pasted);
    return true;
}
