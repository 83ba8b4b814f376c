#include "components/system/PresetBase.h"

#include "components/system/PresetText.h"
#include "core/Connector.h"
#include "engine/Synth.h"

CInstPresetBase::CInstPresetBase(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

int CInstPresetBase::GetPresetKind() { return kPresetKindFloat; }
CString CInstPresetBase::GetTypeName() { return "Base"; }
int CInstPresetBase::GetProgramCount() { return 1; }
int CInstPresetBase::GetParameterCount() { return 1; }
CString CInstPresetBase::GetParameterName() { return CString(); }
bool CInstPresetBase::IsInPresets() { return true; }

void CInstPresetBase::SaveValues(CArchive& ar, bool bCurrentOnly, bool bWithLive)
{
    (void)ar, (void)bCurrentOnly, (void)bWithLive;
}

void CInstPresetBase::LoadValues(CArchive& ar, bool bCurrentOnly, int chunkVersion)
{
    (void)ar, (void)bCurrentOnly, (void)chunkVersion;
}

void CInstPresetBase::WriteText(CString& text, bool bCurrentOnly) { (void)text, (void)bCurrentOnly; }
void CInstPresetBase::ReadText(CPresetTextReader& text, bool bCurrentOnly) { (void)text, (void)bCurrentOnly; }
void CInstPresetBase::ReadText(CString& text, bool bCurrentOnly)
{
    CPresetTextReader reader(text);
    ReadText(reader, bCurrentOnly);
    reader.Commit();
}
void CInstPresetBase::StoreInputValue(bool bCurrentOnly) { (void)bCurrentOnly; }
bool CInstPresetBase::IsAutomatable() { return false; }
void CInstPresetBase::SetHostValue(int flatIndex, float value) { (void)flatIndex, (void)value; }
float CInstPresetBase::GetHostValue(int flatIndex)
{
    (void)flatIndex;
    return 0.0f;
}
CString CInstPresetBase::GetHostTitle(int flatIndex)
{
    (void)flatIndex;
    return GetParameterName();
}
CString CInstPresetBase::GetExtraText() { return CString(); }
CString CInstPresetBase::GetHostUnits(int flatIndex)
{
    (void)flatIndex;
    return CString();
}

int CInstPresetBase::ElementToFlatIndex(int element)
{
    if (m_firstFlatIndex == -1)
        return -1;
    if (element < 0 || element >= GetParameterCount())
        return m_firstFlatIndex;
    return m_firstFlatIndex + element;
}

int CInstPresetBase::FlatIndexToElement(int flatIndex)
{
    if (m_firstFlatIndex == -1)
        return -1;
    int element = flatIndex - m_firstFlatIndex;
    const int count = GetParameterCount();
    if (element > count - 1)
        element = count - 1;
    return element < 0 ? -1 : element;
}

void CInstPresetBase::L2R_GetPresetInsts(std::vector<CInst*>& insts, int index)
{
    (void)index;
    if (IsInPresets())
        insts.push_back(this);
}

void CInstPresetBase::L2R_SetLock(bool locked, int index)
{
    (void)index;
    m_bLocked = locked;
}

bool CInstPresetBase::ReadBoolInputOrTrue(int index)
{
    if (!HasInputLinks(index))
        return true;
    return GetInput(index)->GetBoolean(NewTriggerId());
}

bool CInstPresetBase::IsEngineQuiet() { return !m_pSynth || m_pSynth->m_quietCount != 0; }

bool CInstPresetBase::HasInputLinks(int index)
{
    CConnectorIn* pIn = GetInput(index);
    return pIn && pIn->GetLinkCount() > 0;
}

float CInstPresetBase::ReadFloatInput(int index, DWORD id)
{
    CConnectorIn* pIn = GetInput(index);
    return pIn ? pIn->GetFloat(id) : 0.0f;
}

int CInstPresetBase::ReadIntInput(int index, DWORD id)
{
    CConnectorIn* pIn = GetInput(index);
    return pIn ? pIn->GetInt(id) : 0;
}

bool CInstPresetBase::ReadBoolInput(int index, DWORD id)
{
    CConnectorIn* pIn = GetInput(index);
    return pIn ? pIn->GetBoolean(id) : false;
}

CString CInstPresetBase::ReadStringInput(int index, DWORD id)
{
    CConnectorIn* pIn = GetInput(index);
    return pIn ? pIn->GetString(id) : CString();
}

void CInstPresetBase::FireOutput(int index, DWORD id)
{
    if (CConnectorOut* pOut = GetOutput(index))
        pOut->Trigger(id);
}

void CInstPresetBase::SendAutomation(int flatIndex, float value)
{
    if (CConnectorIn* pIn = GetInput(0))
        pIn->R2L_PresetFloatAutomation(flatIndex, value);
}

void CInstPresetBase::SendAutomationRecording(int flatIndex, bool recording)
{
    if (CConnectorIn* pIn = GetInput(0))
        pIn->R2L_PresetFloatAutomationRecording(flatIndex, recording);
}

void CInstPresetBase::NotifyOrderChanged(float order)
{
    m_order = order;
    if (m_pSynth)
        m_pSynth->NotifyPresetManagers();
}

int CInstPresetBase::ProgramToSelect(int program, bool force)
{
    if (!IsInPresets())
        return -1;
    if (program < 0)
        program = m_currentIndex;
    if (program < 0 || program >= GetProgramCount())
        return -1;
    if (!force && program == m_currentIndex)
        return -1;
    return program;
}
