#include "components/maths/TextComponentBase.h"

#include "core/Connector.h"
#include "platform/win32/Resources.h"

CInstTextComponent::CInstTextComponent(WORD typeId, CInstCustom* pParent, const float* pPosition, UINT nameId,
                                       UINT descriptionId)
    : CInst(typeId, pParent, pPosition), m_nameId(nameId), m_descriptionId(descriptionId)
{
}

CString CInstTextComponent::GetName() { return LoadResString(m_nameId); }

CString CInstTextComponent::GetDescription() { return LoadResString(m_descriptionId); }

void CInstTextComponent::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    for (CConnectorOut* pOut : m_outputs)
        pOut->Trigger(id);
}

CString CInstTextComponent::InString(int n, DWORD id) const
{
    CConnectorIn* pIn = GetInput(n);
    return pIn ? pIn->GetString(id) : CString();
}

int CInstTextComponent::InInt(int n, DWORD id) const
{
    CConnectorIn* pIn = GetInput(n);
    return pIn ? pIn->GetInt(id) : 0;
}

bool CInstTextComponent::InBool(int n, DWORD id) const
{
    CConnectorIn* pIn = GetInput(n);
    return pIn && pIn->GetBoolean(id);
}

float CInstTextComponent::InFloat(int n, DWORD id) const
{
    CConnectorIn* pIn = GetInput(n);
    return pIn ? pIn->GetFloat(id) : 0.0f;
}

std::vector<CString>* CInstTextComponent::InStringArray(int n, DWORD id) const
{
    CConnectorIn* pIn = GetInput(n);
    return pIn ? pIn->GetStringArray(id) : nullptr;
}
