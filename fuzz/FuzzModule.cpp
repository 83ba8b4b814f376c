#include "FuzzModule.h"

#include "core/Connector.h"
#include "core/InstFactory.h"
#include "core/Link.h"
#include "plugin/RunMode.h"

CFuzzSource::CFuzzSource(CInstCustom* pParent, int type) : CInst(0, pParent, nullptr)
{
    auto* pOut = new CConnectorOut(this, 0, 4, 1);
    m_outputs.push_back(pOut);
    pOut->SetType(type);
}

CFuzzModule::CFuzzModule()
{
    SetRunMode(kRunModeEditor);
    m_pModule = std::make_unique<CInstCustom>(0, nullptr, nullptr, &m_synth);
}

CFuzzModule::~CFuzzModule() = default;

CInst* CFuzzModule::Add(WORD typeId)
{
    CInst* p = CreateInstById(typeId, m_pModule.get(), nullptr);
    if (p)
        AdoptInst(p);
    return p;
}

void CFuzzModule::AdoptInst(CInst* pInst)
{
    pInst->SetContentsIndex(static_cast<short>(m_pModule->GetContents().size()));
    m_pModule->GetContents().push_back(pInst);
}

CFuzzSource* CFuzzModule::Feed(CInst* pInst, int index, int type)
{
    CFuzzSource* p = Adopt(new CFuzzSource(m_pModule.get(), type));
    Link(p->GetOutput(0), pInst->GetInput(index));
    return p;
}

void CFuzzModule::Link(CConnectorOut* pFrom, CConnectorIn* pTo)
{
    if (!pFrom || !pTo)
        return;
    auto* pLink = new CLink(m_pModule.get());
    pLink->SetFrom(pFrom);
    pLink->SetTo(pTo);
    m_pModule->GetLinks().push_back(pLink);
}
