#include "editor/support/export/ModuleTreeSearch.h"

#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "core/Wireless.h"

namespace {

CInstWirelessOut* AsSender(CInst* pInst)
{
    return IsWirelessSender(pInst) ? dynamic_cast<CInstWirelessOut*>(pInst) : nullptr;
}

CInstCustom* AsModule(CInst* pInst)
{
    return pInst && pInst->IsModule() ? dynamic_cast<CInstCustom*>(pInst) : nullptr;
}

void PutFirst(std::vector<CInstWirelessOut*>& found, CInstWirelessOut* pOut)
{
    found.insert(found.begin(), pOut);
}

// Tests of one search: a sender against the searched component, and against the pair.
struct SMatchTests {
    bool (*component)(CInstWirelessOut* pOut, void* pWanted);
    void* pWanted;
    int type;
    const CString& name;

    bool ByComponent(CInstWirelessOut* pOut) const { return pWanted && component(pOut, pWanted); }
    bool ByPair(CInstWirelessOut* pOut) const { return pOut->Matches(type, name); }
    bool Either(CInstWirelessOut* pOut) const { return ByComponent(pOut) || ByPair(pOut); }
};

bool MatchesSender(CInstWirelessOut* pOut, void* pWanted)
{
    return pOut->MatchesInst(AsSender(static_cast<CInst*>(pWanted)));
}

bool FeedsReceiver(CInstWirelessOut* pOut, void* pWanted)
{
    return pOut->MatchesIn(static_cast<CInstWirelessIn*>(pWanted));
}

bool ReceiverAccepts(CInstWirelessOut* pOut, void* pWanted)
{
    return static_cast<CInstWirelessIn*>(pWanted)->MatchesOut(pOut);
}

void ExternalStep(CInstCustom& module, const SMatchTests& tests, std::vector<CInstWirelessOut*>& found)
{
    const std::vector<CInst*>& contents = module.GetModuleContents().GetInsts();
    for (auto it = contents.rbegin(); it != contents.rend(); ++it) {
        CInstWirelessOut* pOut = IsExternalWirelessSender(*it) ? AsSender(*it) : nullptr;
        if (pOut && tests.Either(pOut))
            PutFirst(found, pOut);
    }
}

// The hidden sets' senders are offered once per test, so a sender that matches both comes in twice.
void HiddenSetStep(CInstWirelessOut* pOut, const SMatchTests& tests, std::vector<CInstWirelessOut*>& found)
{
    if (!pOut)
        return;
    if (tests.ByComponent(pOut))
        PutFirst(found, pOut);
    if (tests.ByPair(pOut))
        PutFirst(found, pOut);
}

// One level of either search; internal is the test of the level's own internal senders.
template <class External, class Internal>
void LevelStep(CInstCustom& level, const SMatchTests& tests, External external, Internal internal,
               std::vector<CInstWirelessOut*>& found)
{
    const std::vector<CInst*>& contents = level.GetModuleContents().GetInsts();
    for (auto it = contents.rbegin(); it != contents.rend(); ++it) {
        if (CInstCustom* pChild = AsModule(*it)) {
            external(*pChild);
        } else if (IsInternalWirelessSender(*it)) {
            CInstWirelessOut* pOut = AsSender(*it);
            if (pOut && internal(pOut))
                PutFirst(found, pOut);
        }
    }
    if (level.IsImplicitGuiEnabled())
        HiddenSetStep(AsSender(level.GetImplicitGuiWirelessOut()), tests, found);
    if (level.IsImplicitPropertiesEnabled())
        HiddenSetStep(AsSender(level.GetImplicitPropertiesWirelessOut()), tests, found);
}

} // namespace

CInst* FindInstByTypeId(CInstCustom* pModule, WORD typeId)
{
    if (!pModule)
        return nullptr;
    std::vector<CInst*> found;
    pModule->GetModuleContents().FindByType(found, typeId, 1);
    return found.empty() ? nullptr : found.front();
}

void CInstCustom::FindExternalWirelessMatches(CInst* pInst, std::vector<CInstWirelessOut*>& found,
                                              int connectorType, const CString& name)
{
    ExternalStep(*this, SMatchTests{MatchesSender, pInst, connectorType, name}, found);
}

void CInstCustom::FindExternalWirelessOutsForIn(CInstWirelessIn* pIn, std::vector<CInstWirelessOut*>& found,
                                                int connectorType, const CString& name)
{
    ExternalStep(*this, SMatchTests{FeedsReceiver, pIn, connectorType, name}, found);
}

void FindWirelessMatches(CInstCustom* pModule, CInst* pInst, std::vector<CInstWirelessOut*>& found,
                         int connectorType, const CString& name)
{
    const SMatchTests tests{MatchesSender, pInst, connectorType, name};
    for (CInstCustom* pLevel = pModule; pLevel; pLevel = pLevel->GetParent()) {
        LevelStep(
            *pLevel, tests,
            [&](CInstCustom& child) { child.FindExternalWirelessMatches(pInst, found, connectorType, name); },
            [&](CInstWirelessOut* pOut) { return tests.Either(pOut); }, found);
        if (!found.empty())
            return;
    }
}

void FindWirelessOutsForIn(CInstCustom* pModule, CInstWirelessIn* pIn, std::vector<CInstWirelessOut*>& found,
                           int connectorType, const CString& name)
{
    const SMatchTests feeds{FeedsReceiver, pIn, connectorType, name};
    const SMatchTests accepts{ReceiverAccepts, pIn, connectorType, name};
    for (CInstCustom* pLevel = pModule; pLevel; pLevel = pLevel->GetParent()) {
        LevelStep(
            *pLevel, feeds,
            [&](CInstCustom& child) { child.FindExternalWirelessOutsForIn(pIn, found, connectorType, name); },
            [&](CInstWirelessOut* pOut) { return accepts.Either(pOut); }, found);
    }
}
