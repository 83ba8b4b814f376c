#include "components/logic/TeachingGoal.h"

#include <algorithm>
#include <climits>
#include <ctime>

#include "core/ConnectorTypes.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/Resources.h"

namespace {

constexpr WORD kTeachingGoalId = 1071;
constexpr short kFirstVersionWithTypes = 152;

// Whole seconds from created to now; 0 when either time is unknown (negative).
int SecondsSince(std::time_t created, std::time_t now)
{
    if (created < 0 || now < 0)
        return 0;
    const long long seconds = static_cast<long long>(now) - static_cast<long long>(created);
    return static_cast<int>(std::clamp<long long>(seconds, INT_MIN, INT_MAX));
}

void InstallGoalSeams()
{
    SComponentSeam& seam = GetComponentSeam();
    seam.pfnGoalGetLabel = [](CInstAllTeachingGoal* p) { return p->GetLabel(); };
    seam.pfnGoalIsCompleted = [](CInstAllTeachingGoal* p) { return p->IsCompleted(); };
    seam.pfnGoalCompletionSeconds = [](CInstAllTeachingGoal* p) { return p->GetSecondsToComplete(); };
    seam.pfnGoalReset = [](CInstAllTeachingGoal* p) { p->ClearCompleted(); };
}

} // namespace

CInstAllTeachingGoal::CInstAllTeachingGoal(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllBase(kTeachingGoalId, pParent, pPosition)
{
    (void)typeId;
    InstallGoalSeams();
    if (m_pSynth)
        m_pSynth->AddTeachingGoal(this);
    AddToAttachList();
}

CInstAllTeachingGoal::~CInstAllTeachingGoal()
{
    if (m_pSynth)
        m_pSynth->RemoveTeachingGoal(this);
}

CString CInstAllTeachingGoal::GetName() { return LoadResString(25684); }
CString CInstAllTeachingGoal::GetDescription() { return LoadResString(25683); }

void CInstAllTeachingGoal::LoadData(CArchive& ar, short version)
{
    if (version < kFirstVersionWithTypes)
        ResolveConnectorTypes(false, -1);
    else
        CInstAllBase::LoadData(ar, version);
    BYTE completed = 0;
    ar >> completed >> m_secondsToComplete;
    m_completed = completed != 0 ? 1 : 0;
}

void CInstAllTeachingGoal::SaveData(CArchive& ar)
{
    CInstAllBase::SaveData(ar);
    ar << BYTE(m_completed != 0 ? 1 : 0) << m_secondsToComplete;
}

void CInstAllTeachingGoal::Detach(CInst* pArg)
{
    CInstAllBase::Detach(pArg);
    if (m_pSynth)
        m_pSynth->RemoveTeachingGoal(this);
}

void CInstAllTeachingGoal::Attach(CInst* pArg)
{
    CInstAllBase::Attach(pArg);
    if (m_pSynth)
        m_pSynth->AddTeachingGoal(this);
}

void CInstAllTeachingGoal::SetLabel(const CString& label)
{
    CInstAllBase::SetLabel(label);
    Reopen();
    RefreshProgress();
}

bool CInstAllTeachingGoal::CanInputTakeType(int inputIndex)
{
    (void)inputIndex;
    return true;
}

void CInstAllTeachingGoal::L2R_TriggerId(DWORD id, int index)
{
    (void)id, (void)index;
    if (m_completed)
        return;
    m_completed = 1;
    // Without an engine there is no creation time to count from.
    m_secondsToComplete = m_pSynth ? SecondsSince(m_pSynth->m_creationTime, std::time(nullptr)) : 0;
    RefreshProgress();
}

const CTypeCombinationList& CInstAllTeachingGoal::GetTypeCombinations()
{
    static const CTypeCombinationList s_list = {
        {kConnectorTrigger}, {kConnectorFloat},      {kConnectorInt},      {kConnectorString},
        {kConnectorBoolean}, {kConnectorColour},     {kConnectorArea},     {kConnectorFloatArray},
        {kConnectorIntArray}, {kConnectorStringArray},
    };
    return s_list;
}

void CInstAllTeachingGoal::OnTypesChanged(DWORD id)
{
    (void)id;
    if (Reopen())
        RefreshProgress();
}

bool CInstAllTeachingGoal::Reopen()
{
    if (!m_completed)
        return false;
    m_completed = 0;
    m_secondsToComplete = 0;
    return true;
}

void CInstAllTeachingGoal::RefreshProgress()
{
    if (m_pSynth)
        m_pSynth->UpdateGoalProgress();
}
