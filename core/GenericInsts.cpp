#include "core/GenericInsts.h"

#include <cstring>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstSymbol.h"
#include "core/SymbolTable.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/Resources.h"

namespace {

// The legacy wireless ids that fix the connector type instead of reading it.
int FixedWirelessType(WORD createdTypeId, WORD viewId, WORD presetId)
{
    if (createdTypeId == viewId)
        return kConnectorView;
    if (createdTypeId == presetId)
        return kConnectorPreset;
    return kConnectorNone;
}

} // namespace

// ---- generic classes declared by hand ------------------------------------------------------------------

CInstWirelessInStatic::CInstWirelessInStatic(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstWirelessIn(402, pParent, pPosition), m_createdTypeId(typeId)
{
}

CString CInstWirelessInStatic::GetName() { return LoadResString(26223); }
CString CInstWirelessInStatic::GetDescription() { return LoadResString(26224); }

void CInstWirelessInStatic::LoadData(CArchive& ar, short version)
{
    const int fixedType = FixedWirelessType(m_createdTypeId, 188, 203);
    if (fixedType == kConnectorNone) {
        CInstWirelessIn::LoadData(ar, version);
        return;
    }
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->SetType(fixedType);
}

CString CInstWirelessInDynamic::GetName() { return LoadResString(25987); }
CString CInstWirelessInDynamic::GetDescription() { return LoadResString(25988); }

void CInstWirelessInDynamic::LoadData(CArchive& ar, short version)
{
    ar >> m_name;
    CInstWirelessIn::LoadData(ar, version);
}

void CInstWirelessInDynamic::SaveData(CArchive& ar)
{
    ar << m_name;
    CInstWirelessIn::SaveData(ar);
}

void CInstWirelessInDynamic::L2R_TriggerId(DWORD id, int index)
{
    CConnectorIn* pIn = GetInput(index);
    if (index != 0 || !pIn)
        return;
    const CString name = pIn->GetString(id);
    if (name == m_name)
        return;
    const CString oldName = m_name;
    m_name = name;
    CConnectorOut* pOut = GetOutput(0);
    UpdateWirelessLinks(GetParent(), this, pOut ? pOut->GetType() : kConnectorNone, oldName);
    if (pOut)
        pOut->Trigger(NewTriggerId());
}

// ---- what is still generic -----------------------------------------------------------------------

const std::vector<const char*>& GetGenericInstClasses()
{
    static const std::vector<const char*> s_classes = {
#define QN_GENERIC_INST(cls, base, builtAs) #cls,
#define QN_GENERIC_BY_HAND(cls) #cls,
#include "core/GenericInsts.inc"
#undef QN_GENERIC_INST
#undef QN_GENERIC_BY_HAND
    };
    return s_classes;
}

bool IsGenericInstClass(const char* pszClass)
{
    if (!pszClass)
        return false;
    for (const char* pszName : GetGenericInstClasses()) {
        if (std::strcmp(pszName, pszClass) == 0)
            return true;
    }
    return false;
}

Gdiplus::RectF CInstWirelessInStatic::GetLabelRect(const Gdiplus::PointF& position)
{
    CInstSymbol* pSymbol = GetSymbol();
    const float width = pSymbol ? pSymbol->GetFaceRect().Width - 1.0f : 0.0f;
    return Gdiplus::RectF(position.X - 1.0f, position.Y - 1.5f, width, 2.0f);
}
