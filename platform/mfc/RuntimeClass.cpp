#include "platform/mfc/RuntimeClass.h"

#include "platform/mfc/Wnd.h"

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    if (!pBaseClass)
        return false;
    for (const CRuntimeClass* p = this; p; p = p->m_pBaseClass)
        if (p == pBaseClass)
            return true;
    return false;
}

const CRuntimeClass* CWnd::GetThisClass()
{
    static const CRuntimeClass record{"CWnd", nullptr};
    return &record;
}

const CRuntimeClass* CWnd::GetRuntimeClass() const { return GetThisClass(); }

BOOL CWnd::IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass) ? TRUE : FALSE; }
