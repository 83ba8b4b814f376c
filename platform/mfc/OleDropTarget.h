#pragma once
// COleDropTarget and COleDataObject: a window's drop target with handlers in client coordinates,
// and the data of a drop.

#include "platform/mfc/Geometry.h"
#include "platform/win32/DragDrop.h"

class CWnd;

class COleDataObject {
public:
    COleDataObject() = default;
    ~COleDataObject() { Release(); }
    COleDataObject(const COleDataObject&) = delete;
    COleDataObject& operator=(const COleDataObject&) = delete;
    void Attach(IDataObject* pDataObject, BOOL bAutoRelease = TRUE);
    IDataObject* Detach();
    void Release();
    BOOL IsDataAvailable(CLIPFORMAT cfFormat) const;
    // A global block the caller frees (GlobalFree), or null.
    HGLOBAL GetGlobalData(CLIPFORMAT cfFormat) const;
    // The medium the caller releases (ReleaseStgMedium).
    BOOL GetData(CLIPFORMAT cfFormat, STGMEDIUM* pStgMedium) const;

private:
    IDataObject* m_pObject = nullptr;
    bool m_bAutoRelease = false;
};

class COleDropTarget {
public:
    COleDropTarget();
    virtual ~COleDropTarget();
    COleDropTarget(const COleDropTarget&) = delete;
    COleDropTarget& operator=(const COleDropTarget&) = delete;

    BOOL Register(CWnd* pWnd);
    void Revoke();

    virtual DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual void OnDragLeave(CWnd* pWnd);
    virtual BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);

    HWND m_hWnd = nullptr;

private:
    class CTarget;
    CTarget* m_pTarget;
    friend class CTarget;
};
