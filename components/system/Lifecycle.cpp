#include "components/system/Lifecycle.h"

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstSymbol.h"
#include "core/SymbolTable.h"
#include "platform/win32/Resources.h"

namespace {

// Output 0 with a fresh trigger id; nothing when the component has no output.
void FireFresh(CInst* p)
{
    if (p->GetOutputCount() > 0)
        p->GetOutput(0)->Trigger(p->NewTriggerId());
}

} // namespace

// ---- CInstAfterLoad ----------------------------------------------------------------------------

CInstAfterLoad::CInstAfterLoad(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition), IAfterLoadListener(CInst::GetSynth())
{
    IAfterLoadListener::Register();
    AddToAttachList();
}

CInstAfterLoad::~CInstAfterLoad()
{
    IAfterLoadListener::Unregister();
    RemoveFromAttachList();
}

CString CInstAfterLoad::GetName() { return LoadResString(20078); }
CString CInstAfterLoad::GetDescription() { return LoadResString(20079); }
bool CInstAfterLoad::IsInputLinked(int index) { (void)index; return false; }

void CInstAfterLoad::Detach(CInst* pArg)
{
    CInst::Detach(pArg);
    IAfterLoadListener::Unregister();
}

void CInstAfterLoad::Attach(CInst* pArg)
{
    CInst::Attach(pArg);
    IAfterLoadListener::m_pSynth = CInst::GetSynth();
    IAfterLoadListener::Register();
}

void CInstAfterLoad::OnAfterLoad() { FireFresh(this); }

// ---- CInstAfterDuplicate -----------------------------------------------------------------------

CInstAfterDuplicate::CInstAfterDuplicate(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CString CInstAfterDuplicate::GetName() { return LoadResString(20073); }
CString CInstAfterDuplicate::GetDescription() { return LoadResString(20074); }
bool CInstAfterDuplicate::IsInputLinked(int index) { (void)index; return false; }

// Never in the engine's initialisation list, so only a module's Init outside a load reaches it.
void CInstAfterDuplicate::Init() { FireFresh(this); }

// ---- CInstAboutToClose -------------------------------------------------------------------------

CInstAboutToClose::CInstAboutToClose(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition), IAboutToCloseListener(CInst::GetSynth())
{
    IAboutToCloseListener::Register();
    AddToAttachList();
}

CInstAboutToClose::~CInstAboutToClose()
{
    IAboutToCloseListener::Unregister();
    RemoveFromAttachList();
}

CString CInstAboutToClose::GetName() { return LoadResString(20544); }
CString CInstAboutToClose::GetDescription() { return LoadResString(20543); }
bool CInstAboutToClose::IsInputLinked(int index) { (void)index; return false; }

void CInstAboutToClose::Detach(CInst* pArg)
{
    CInst::Detach(pArg);
    IAboutToCloseListener::Unregister();
}

void CInstAboutToClose::Attach(CInst* pArg)
{
    CInst::Attach(pArg);
    IAboutToCloseListener::m_pSynth = CInst::GetSynth();
    IAboutToCloseListener::Register();
}

void CInstAboutToClose::L2R_TriggerId(DWORD id, int index)
{
    (void)id;
    if (index == 1)
        m_bAnswer = 0;
}

void CInstAboutToClose::OnAboutToClose()
{
    m_bAnswer = GetInputCount() > 0 && GetInput(0)->GetBoolean(NewTriggerId()) ? 1 : 0;
    FireFresh(this);
}

BOOL CInstAboutToClose::GetCloseAnswer() { return m_bAnswer ? TRUE : FALSE; }

void BuildLifecycleSymbols(CInstSymbolTable& table, ITextMeasurer* pMeasure, int firstId, int lastId)
{
    if (firstId > 1068 || lastId < 1068)
        return;
    CInstSymbol* p = CreateInstSymbol(table, 1068);
    CInstSymbolLayoutGuard layout(pMeasure, p);
    p->SetTitleFromResource(20544, true);
    p->AddInputRes(1, kConnectorBoolean, 20545, 0, 0);
    p->AddInputRes(2, kConnectorTrigger, 20546, 0, 0);
    p->AddOutputRes(1, kConnectorTrigger, 20551, 0, 0);
    AddSymbolFlags(p, kSymbolFlagToolbox);
}
