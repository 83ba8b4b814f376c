#include "components/logic/ChangeComponents.h"

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstSymbol.h"
#include "core/SymbolTable.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/Resources.h"

using Gdiplus::ARGB;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

const int kChangeTypes[] = {kConnectorTemplate,   kConnectorFloat,     kConnectorInt,        kConnectorString,
                            kConnectorBoolean,    kConnectorPoint,     kConnectorColour,     kConnectorArea,
                            kConnectorFloatArray, kConnectorIntArray,  kConnectorStringArray, kConnectorPointArray};

} // namespace

CInstAllChanged::CInstAllChanged(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllBase(typeId, pParent, pPosition)
{
}

CString CInstAllChanged::GetName() { return LoadResString(20086); }
CString CInstAllChanged::GetDescription() { return LoadResString(20085); }

void CInstAllChanged::LoadData(CArchive& ar, short version)
{
    CInstAllBase::LoadData(ar, version == 148 || version == 149 ? short(147) : version);
    if (version >= 132)
        m_stored.Load(ar, GetInputCount() > 0 ? GetInput(0)->GetType() : 0, version);
}

void CInstAllChanged::SaveData(CArchive& ar)
{
    CInstAllBase::SaveData(ar);
    m_stored.Save(ar, GetInputCount() > 0 ? GetInput(0)->GetType() : 0);
}

bool CInstAllChanged::CanInputTakeType(int inputIndex) { return inputIndex == 0; }

void CInstAllChanged::PrepareStoredValue()
{
    m_stored.SwitchTo(CHeldValue::KindOfType(GetInputCount() > 0 ? GetInput(0)->GetType() : 0));
}

bool CInstAllChanged::UpdateStoredValue(DWORD id)
{
    const int before = m_stored.GetKind();
    PrepareStoredValue();
    if (m_stored.GetKind() == CHeldValue::kNone)
        return false;
    const bool changed = m_stored.ReadFrom(GetInput(0), id);
    return changed || m_stored.GetKind() != before;
}

void CInstAllChanged::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    if (UpdateStoredValue(id) && GetOutputCount() > 0)
        GetOutput(0)->Trigger(id);
}

void CInstAllChanged::OnTypesChanged(DWORD id) { UpdateStoredValue(id); }

#define QN_CHANGE_GETTER(ret, name, answer)                                                                    \
    ret CInstAllChanged::name(DWORD id, int index)                                                              \
    {                                                                                                           \
        (void)id;                                                                                               \
        return CHeldValueAnswers::answer(this, m_stored, index);                                                \
    }

QN_CHANGE_GETTER(bool, R2L_GetBoolean, Boolean)
QN_CHANGE_GETTER(int, R2L_GetInt, Int)
QN_CHANGE_GETTER(float, R2L_GetFloat, Float)
QN_CHANGE_GETTER(CString, R2L_GetString, String)
QN_CHANGE_GETTER(RectF*, R2L_GetArea, Area)
QN_CHANGE_GETTER(PointF, R2L_GetPoint, Point)
QN_CHANGE_GETTER(std::vector<PointF>*, R2L_GetPointArray, PointArray)
QN_CHANGE_GETTER(ARGB*, R2L_GetColor, Colour)
QN_CHANGE_GETTER(std::vector<int>*, R2L_GetIntArray, IntArray)
QN_CHANGE_GETTER(std::vector<float>*, R2L_GetFloatArray, FloatArray)
QN_CHANGE_GETTER(std::vector<CString>*, R2L_GetStringArray, StringArray)

#undef QN_CHANGE_GETTER

const CTypeCombinationList& CInstAllChanged::GetTypeCombinations()
{
    static const CTypeCombinationList s_list = [] {
        CTypeCombinationList list;
        for (int type : kChangeTypes)
            list.push_back({type, type});
        return list;
    }();
    return s_list;
}

void BuildChangeSymbols(CInstSymbolTable& table, int firstId, int lastId)
{
    if (firstId > 1058 || lastId < 1058)
        return;
    CInstSymbol* p = CreateInstSymbol(table, 1058);
    p->MakeInlineFace1In1Out(kConnectorTemplate, kConnectorTemplate, "Changed", "Change", 8.0f);
    AddSymbolFlags(p, kSymbolFlagToolbox);
}
