#include "platform/mfc/OleDropTarget.h"

#include "platform/mfc/Wnd.h"
#include "platform/win32/GlobalMemory.h"

void COleDataObject::Attach(IDataObject* pDataObject, BOOL bAutoRelease)
{
    Release();
    m_pObject = pDataObject;
    m_bAutoRelease = bAutoRelease != FALSE;
}

IDataObject* COleDataObject::Detach()
{
    IDataObject* p = m_pObject;
    m_pObject = nullptr;
    return p;
}

void COleDataObject::Release()
{
    if (m_pObject && m_bAutoRelease)
        m_pObject->Release();
    m_pObject = nullptr;
}

namespace {

FORMATETC FormatOf(CLIPFORMAT cf)
{
    return FORMATETC{cf, nullptr, DVASPECT_CONTENT, -1, static_cast<DWORD>(cf == 2 ? TYMED_GDI : TYMED_HGLOBAL)};
}

}  // namespace

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT cfFormat) const
{
    const FORMATETC f = FormatOf(cfFormat);
    return m_pObject && m_pObject->QueryGetData(&f) == S_OK;
}

BOOL COleDataObject::GetData(CLIPFORMAT cfFormat, STGMEDIUM* pStgMedium) const
{
    const FORMATETC f = FormatOf(cfFormat);
    return m_pObject && pStgMedium && SUCCEEDED(m_pObject->GetData(&f, pStgMedium));
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT cfFormat) const
{
    STGMEDIUM m{};
    if (!GetData(cfFormat, &m))
        return nullptr;
    if (m.tymed != TYMED_HGLOBAL) {
        ReleaseStgMedium(&m);
        return nullptr;
    }
    return m.hGlobal;
}

// The interface the layer calls; it hands each call to the object's handlers.
class COleDropTarget::CTarget : public IDropTarget {
public:
    explicit CTarget(COleDropTarget* pOwner) : m_pOwner(pOwner) {}
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG n = --m_refs;
        if (n == 0)
            delete this;
        return n;
    }
    HRESULT DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override
    {
        if (!m_pOwner || !pdwEffect)
            return E_FAIL;
        m_data.Attach(pDataObj, FALSE);
        *pdwEffect = m_pOwner->OnDragEnter(Wnd(), &m_data, grfKeyState, Client(pt));
        return S_OK;
    }
    HRESULT DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override
    {
        if (!m_pOwner || !pdwEffect)
            return E_FAIL;
        *pdwEffect = m_pOwner->OnDragOver(Wnd(), &m_data, grfKeyState, Client(pt));
        return S_OK;
    }
    HRESULT DragLeave() override
    {
        if (m_pOwner)
            m_pOwner->OnDragLeave(Wnd());
        m_data.Release();
        return S_OK;
    }
    HRESULT Drop(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override
    {
        if (!m_pOwner || !pdwEffect)
            return E_FAIL;
        m_data.Attach(pDataObj, FALSE);
        const CPoint p = Client(pt);
        const DROPEFFECT effect = m_pOwner->OnDragOver(Wnd(), &m_data, grfKeyState, p) & *pdwEffect;
        *pdwEffect = effect != DROPEFFECT_NONE && m_pOwner->OnDrop(Wnd(), &m_data, effect, p) ? effect : DROPEFFECT_NONE;
        m_data.Release();
        return S_OK;
    }
    COleDropTarget* m_pOwner;

private:
    CWnd* Wnd() const { return CWnd::FromHandle(m_pOwner->m_hWnd); }
    CPoint Client(POINTL pt) const
    {
        POINT p{pt.x, pt.y};
        ::ScreenToClient(m_pOwner->m_hWnd, &p);
        return CPoint(p.x, p.y);
    }
    ULONG m_refs = 1;
    COleDataObject m_data;
};

COleDropTarget::COleDropTarget() : m_pTarget(new CTarget(this)) {}

COleDropTarget::~COleDropTarget()
{
    Revoke();
    m_pTarget->m_pOwner = nullptr;   // the layer may still hold it for a moment
    m_pTarget->Release();
}

BOOL COleDropTarget::Register(CWnd* pWnd)
{
    if (!pWnd || m_hWnd)
        return FALSE;
    if (FAILED(RegisterDragDrop(pWnd->m_hWnd, m_pTarget)))
        return FALSE;
    m_hWnd = pWnd->m_hWnd;
    return TRUE;
}

void COleDropTarget::Revoke()
{
    if (m_hWnd)
        RevokeDragDrop(m_hWnd);
    m_hWnd = nullptr;
}

DROPEFFECT COleDropTarget::OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    return OnDragOver(pWnd, pDataObject, dwKeyState, point);
}

DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
void COleDropTarget::OnDragLeave(CWnd*) {}
BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) { return FALSE; }
