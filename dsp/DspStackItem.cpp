#include "dsp/DspStackItem.h"

CDspStackItem CDspStackItem::Register(int type, int nFirst, int nSecond)
{
    CDspStackItem item;
    item.m_kind = SI_REG;
    item.m_type = type;
    item.m_firstRegister = static_cast<uint16_t>(nFirst);
    item.m_secondRegister = static_cast<uint16_t>(nSecond == 999 ? nFirst : nSecond);
    return item;
}

CDspStackItem CDspStackItem::Var(int type, const CString& name)
{
    CDspStackItem item;
    item.m_kind = SI_VAR;
    item.m_type = type;
    item.m_name = name;
    return item;
}

CDspStackItem CDspStackItem::Const(int type, double value)
{
    CDspStackItem item;
    item.m_kind = SI_CONST;
    item.m_type = type;
    item.m_value = value;
    return item;
}

int CDspStackItem::GetXmm(int index) const
{
    if (m_kind != SI_REG)
        throw CDspTranslatorError("GetXmm called on non XMM");
    if (index == 0)
        return m_firstRegister;
    if (index == 2 && m_type == DSP_DOUBLE)
        return m_secondRegister;
    throw CDspTranslatorError("GetXmm called with invalid index?");
}

CString CDspStackItem::GetName(int index) const
{
    CString name;
    switch (m_kind) {
    case SI_REG:
        name.Format("xmm%d", GetXmm(index));
        return name;
    case SI_VAR:
        if (index < 0)
            throw CDspTranslatorError("GetName called with negative index for SI_VAR");
        if (index == 0)
            return m_name;
        name.Format("%s[%d]", m_name.GetString(), index);
        return name;
    default:
        throw CDspTranslatorError("GetName called for SI_CONST");
    }
}
