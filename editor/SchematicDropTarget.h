#pragma once
// The schematic window's drop target: hands the drag to the window and spares it the repeated
// "over" calls that arrive while neither the pointer nor the keys change. User-interface thread.

#include "platform/mfc/OleDropTarget.h"

class CSchematicWnd;

class CSchematicDropTarget : public COleDropTarget {
public:
    explicit CSchematicDropTarget(CSchematicWnd* pWnd) : m_pWnd(pWnd) {}

    DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;
    void OnDragLeave(CWnd* pWnd) override;

private:
    CSchematicWnd* m_pWnd;
    DWORD m_lastKeyState = 0;
    CPoint m_lastPoint{-999, -999};
    DROPEFFECT m_lastEffect = DROPEFFECT_NONE;
};
