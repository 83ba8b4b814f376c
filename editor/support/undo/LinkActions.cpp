#include "editor/support/undo/LinkActions.h"

#include <algorithm>

#include "components/stream/MultiLineStateData.h"
#include "core/Connector.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "core/Link.h"
#include "editor/SchematicViewport.h"
#include "editor/support/undo/ActionSteps.h"

using Gdiplus::PointF;

namespace {

// Components whose typed text a linked input replaces.
bool IsEditTypeId(WORD typeId)
{
    return typeId == 11 || typeId == 29 || typeId == 88 || typeId == 406 || typeId == 236;
}

int CombinedOutput(const CSchematicLinkEnds& record) { return record.m_from.GetInputCount() + record.m_fromOutput; }

bool IsWirelessItem(const CSchematicItem& item) { return HasWirelessFlags(item, kWirelessFlag); }

void RelinkEnds(const CSchematicLinkEnds& record, int inputType, int outputType)
{
    if (IsWirelessItem(record.m_to))
        record.m_to.RelinkWirelessOfType(inputType);
    if (IsWirelessItem(record.m_from))
        record.m_from.RelinkWirelessOfType(outputType);
}

void RetriggerEnds(const CSchematicLinkEnds& record)
{
    record.m_from.RefireWirelessInput();
    record.m_to.TriggerFirstInput();
}

bool EndMissingOrRecompiles(const CSchematicLinkEnds& record, bool checkOutput)
{
    if (!record.m_to.IsInputIndex(record.m_toInput) || IsRecompileType(record.m_to.GetInputType(record.m_toInput)))
        return true;
    if (!checkOutput)
        return false;
    const int output = CombinedOutput(record);
    return !record.m_from.IsOutputIndex(output) || IsRecompileType(record.m_from.GetOutputType(output));
}

} // namespace

CSchematicAction* MakeConnectorCommandAction(CSchematicViewport* pViewport, const CSchematicItem& item, int index,
                                             const CString& command)
{
    CSchematicAction* pAction = nullptr;
    if (command.Find("*Delete") >= 0)
        pAction = new CSchematicActionDeleteConnector(pViewport, item, index);
    else if (command.Find("*Add") >= 0)
        pAction = new CSchematicActionAddConnector(pViewport, item, index);
    if (pAction) {
        if (command.Find('$') >= 0)
            pAction->SetQuiet(true);
        return pAction;
    }
    const bool up = command == "*MoveUp";
    if ((up || command == "*MoveDn") && item.CanMoveConnector(index, up))
        return new CSchematicActionMoveConnector(pViewport, item, index, up);
    return nullptr;
}

// ---- connectors ---------------------------------------------------------------------------------

CSchematicActionAddConnector::CSchematicActionAddConnector(CSchematicViewport* pViewport, const CSchematicItem& item,
                                                           int index)
    : CSchematicAction(pViewport), m_item(item), m_index(index)
{
}

void CSchematicActionAddConnector::DropHeld()
{
    delete m_pHeldIn;
    delete m_pHeldOut;
    m_pHeldIn = nullptr;
    m_pHeldOut = nullptr;
}

CSchematicAction* CSchematicActionAddConnector::Clone(const CSchematicItem& from, const CSchematicItem& to) const
{
    return new CSchematicActionAddConnector(m_pViewport, m_item.Retarget(from, to), m_index);
}

void CSchematicActionAddConnector::Do()
{
    DropHeld();
    if (!m_item.IsInputIndex(m_index) && m_index != -1)
        m_item.InsertOutput(m_index);
    else
        m_item.InsertInput(m_index);
}

void CSchematicActionAddConnector::Undo()
{
    // In front of the outputs (-2) the removed one is output 0, which RemoveOutput names -1.
    if (m_item.IsInputIndex(m_index + 1))
        m_pHeldIn = m_item.RemoveInput(m_index + 1);
    else
        m_pHeldOut = m_item.RemoveOutput(m_index + 1);
}

CSchematicActionDeleteConnector::CSchematicActionDeleteConnector(CSchematicViewport* pViewport,
                                                                 const CSchematicItem& item, int index)
    : CSchematicAction(pViewport), m_item(item), m_index(index)
{
}

CSchematicActionDeleteConnector::~CSchematicActionDeleteConnector()
{
    if (m_done) {
        delete m_pHeldIn;
        delete m_pHeldOut;
    }
}

CSchematicAction* CSchematicActionDeleteConnector::Clone(const CSchematicItem& from, const CSchematicItem& to) const
{
    return new CSchematicActionDeleteConnector(m_pViewport, m_item.Retarget(from, to), m_index);
}

void CSchematicActionDeleteConnector::Do()
{
    if (m_item.IsInputIndex(m_index))
        m_pHeldIn = m_item.RemoveInput(m_index);
    else
        m_pHeldOut = m_item.RemoveOutput(m_index);
}

void CSchematicActionDeleteConnector::Undo()
{
    if (m_pHeldIn)
        m_item.ReinsertInput(m_pHeldIn);
    else if (m_pHeldOut)
        m_item.ReinsertOutput(m_pHeldOut);
    m_pHeldIn = nullptr;
    m_pHeldOut = nullptr;
}

CSchematicActionMoveConnector::CSchematicActionMoveConnector(CSchematicViewport* pViewport, const CSchematicItem& item,
                                                             int index, bool up)
    : CSchematicAction(pViewport), m_item(item), m_index(index), m_up(up)
{
}

CSchematicAction* CSchematicActionMoveConnector::Clone(const CSchematicItem& from, const CSchematicItem& to) const
{
    return new CSchematicActionMoveConnector(m_pViewport, m_item.Retarget(from, to), m_index, m_up);
}

void CSchematicActionMoveConnector::Do()
{
    m_item.MoveConnector(m_index, m_up);
    m_index += m_up ? -1 : 1;
}

void CSchematicActionMoveConnector::Undo()
{
    m_item.MoveConnector(m_index, !m_up);
    m_index += m_up ? 1 : -1;
}

CSchematicActionRenameConnector::CSchematicActionRenameConnector(CSchematicViewport* pViewport,
                                                                 const CSchematicItem& item, int index,
                                                                 const CString& name)
    : CSchematicAction(pViewport), m_item(item), m_index(index), m_newName(name),
      m_oldName(item.GetConnectorName(index))
{
}

CSchematicAction* CSchematicActionRenameConnector::Clone(const CSchematicItem& from, const CSchematicItem& to) const
{
    return new CSchematicActionRenameConnector(m_pViewport, m_item.Retarget(from, to), m_index, m_newName);
}

CSchematicActionChangeConnectorType::CSchematicActionChangeConnectorType(CSchematicViewport* pViewport,
                                                                         const CSchematicItem& item, int index,
                                                                         int type)
    : CSchematicAction(pViewport), m_item(item), m_index(index), m_oldType(item.GetConnectorType(index)),
      m_newType(type)
{
    if (IsWireless() && m_pViewport) {
        m_savedWirelessName = m_pViewport->GetNewComponentName();
        m_savedWirelessType = m_pViewport->GetNewComponentType();
    }
}

bool CSchematicActionChangeConnectorType::IsWireless() const { return IsWirelessItem(m_item); }

bool CSchematicActionChangeConnectorType::NeedsRecompile() const
{
    return IsRecompileType(m_oldType) || IsRecompileType(m_newType);
}

CSchematicAction* CSchematicActionChangeConnectorType::Clone(const CSchematicItem& from, const CSchematicItem& to) const
{
    auto* pCopy = new CSchematicActionChangeConnectorType(m_pViewport, m_item, m_index, m_newType);
    pCopy->m_item = m_item.Retarget(from, to);
    pCopy->m_savedWirelessName = m_savedWirelessName;
    pCopy->m_savedWirelessType = m_savedWirelessType;
    return pCopy;
}

void CSchematicActionChangeConnectorType::Do()
{
    m_item.SetConnectorType(m_index, m_newType);
    if (IsWireless() && m_pViewport)
        m_pViewport->SetNewComponentType(m_newType);
}

void CSchematicActionChangeConnectorType::Undo()
{
    m_item.SetConnectorType(m_index, m_oldType);
    if (IsWireless() && m_pViewport) {
        m_pViewport->SetNewComponentName(m_savedWirelessName);
        m_pViewport->SetNewComponentType(m_savedWirelessType);
    }
}

void CSchematicActionChangeConnectorType::RelinkPhase(int type)
{
    if (IsWireless())
        m_item.RelinkWirelessOfType(type == kActionUndo ? m_newType : m_oldType);
}

void CSchematicActionChangeConnectorType::RetriggerPhase(int type)
{
    (void)type;
    if (IsWireless())
        m_item.RefreshInst();
}

// ---- links --------------------------------------------------------------------------------------

CSchematicActionAddLink::CSchematicActionAddLink(CSchematicViewport* pViewport, const CSchematicLinkEnds& record,
                                                 bool noRefresh)
    : CSchematicAction(pViewport), m_record(record), m_noRefresh(noRefresh),
      m_inputBefore(record.m_to.GetInputType(record.m_toInput)),
      m_outputBefore(record.m_from.GetOutputType(CombinedOutput(record)))
{
    if (CInst* pTarget = record.m_to.GetInst(); pTarget && IsEditTypeId(record.m_to.GetTypeId()))
        m_pTargetData = pTarget->GetData();
}

CSchematicActionAddLink::~CSchematicActionAddLink()
{
    if (!m_done)
        delete m_pHeld;
    delete m_pTargetData;
}

bool CSchematicActionAddLink::NeedsRecompile() const { return EndMissingOrRecompiles(m_record, true); }

CSchematicAction* CSchematicActionAddLink::Clone(const CSchematicItem& from, const CSchematicItem& to) const
{
    return new CSchematicActionAddLink(m_pViewport, m_record.Retarget(from, to), m_noRefresh);
}

void CSchematicActionAddLink::Do()
{
    delete m_pHeld;
    m_pHeld = nullptr;
    m_record.m_from.AddLinkTo(CombinedOutput(m_record), m_record.m_to, m_record.m_toInput, true);
    m_inputAfter = m_record.m_to.GetInputType(m_record.m_toInput);
    m_outputAfter = m_record.m_from.GetOutputType(CombinedOutput(m_record));
}

void CSchematicActionAddLink::Undo()
{
    m_pHeld = m_record.FindLink();
    if (m_pHeld)
        m_pHeld->Disconnect(true);
    if (m_pTargetData && m_record.m_to.GetInst())
        m_record.m_to.GetInst()->SetData(m_pTargetData);
}

void CSchematicActionAddLink::Redo()
{
    if (!m_pHeld)
        return;
    m_pHeld->Reconnect(true);
    m_pHeld = nullptr;
}

void CSchematicActionAddLink::RelinkPhase(int type)
{
    const bool undo = type == kActionUndo;
    RelinkEnds(m_record, undo ? m_inputAfter : m_inputBefore, undo ? m_outputAfter : m_outputBefore);
}

void CSchematicActionAddLink::RetriggerPhase(int type)
{
    (void)type;
    RetriggerEnds(m_record);
}

CSchematicActionDeleteLink::CSchematicActionDeleteLink(CSchematicViewport* pViewport,
                                                       const CSchematicLinkEnds& record)
    : CSchematicAction(pViewport), m_record(record), m_inputBefore(record.m_to.GetInputType(record.m_toInput)),
      m_outputBefore(record.m_from.GetOutputType(CombinedOutput(record)))
{
}

CSchematicActionDeleteLink::~CSchematicActionDeleteLink()
{
    if (m_done)
        delete m_pHeld;
}

bool CSchematicActionDeleteLink::NeedsRecompile() const { return EndMissingOrRecompiles(m_record, false); }

CSchematicAction* CSchematicActionDeleteLink::Clone(const CSchematicItem& from, const CSchematicItem& to) const
{
    return new CSchematicActionDeleteLink(m_pViewport, m_record.Retarget(from, to));
}

void CSchematicActionDeleteLink::Do()
{
    m_pHeld = m_record.FindLink();
    if (m_pHeld)
        m_pHeld->Disconnect(true);
    m_inputAfter = m_record.m_to.GetInputType(m_record.m_toInput);
    m_outputAfter = m_record.m_from.GetOutputType(CombinedOutput(m_record));
}

void CSchematicActionDeleteLink::Undo()
{
    if (m_pHeld)
        m_pHeld->Reconnect(true);
    m_pHeld = nullptr;
}

void CSchematicActionDeleteLink::RelinkPhase(int type)
{
    const bool undo = type == kActionUndo;
    RelinkEnds(m_record, undo ? m_inputAfter : m_inputBefore, undo ? m_outputAfter : m_outputBefore);
}

void CSchematicActionDeleteLink::RetriggerPhase(int type)
{
    (void)type;
    RetriggerEnds(m_record);
}

CSchematicActionMoveLink::CSchematicActionMoveLink(CSchematicViewport* pViewport, const CSchematicItem& from,
                                                   int fromInput, const CSchematicItem& to, int toInput)
    : CSchematicAction(pViewport), m_from(from), m_to(to), m_fromInput(fromInput), m_toInput(toInput)
{
}

bool CSchematicActionMoveLink::NeedsRecompile() const
{
    return IsRecompileType(m_from.GetInputType(m_fromInput)) || IsRecompileType(m_to.GetInputType(m_toInput));
}

CSchematicAction* CSchematicActionMoveLink::Clone(const CSchematicItem& from, const CSchematicItem& to) const
{
    return new CSchematicActionMoveLink(m_pViewport, m_from.Retarget(from, to), m_fromInput, m_to.Retarget(from, to),
                                        m_toInput);
}

namespace {

std::vector<CLink*>* ModuleLinksOf(const CSchematicItem& item)
{
    CInstCustom* pParent = item.GetInst() ? item.GetInst()->GetParent() : nullptr;
    return pParent ? &pParent->GetModuleContents().GetLinks() : nullptr;
}

} // namespace

void CSchematicActionMoveLink::Do()
{
    if (SameInput()) {
        m_from.MoveLinkOrder(m_fromInput, -1, 0);
        return;
    }
    m_haveOldPlace = false;
    if (CLink* pLink = m_from.GetLastInputLink(m_fromInput)) {
        m_oldFromOrder = pLink->GetFromOrder();
        if (std::vector<CLink*>* pLinks = ModuleLinksOf(m_from)) {
            const auto at = std::find(pLinks->begin(), pLinks->end(), pLink);
            m_haveOldPlace = at != pLinks->end();
            m_oldListIndex = static_cast<size_t>(at - pLinks->begin());
        }
    }
    m_from.MoveLastInputLink(m_fromInput, m_to, m_toInput);
}

void CSchematicActionMoveLink::Undo()
{
    if (SameInput()) {
        m_from.MoveLinkOrder(m_fromInput, 0, -1);
        return;
    }
    if (!m_to.MoveLastInputLink(m_toInput, m_from, m_fromInput) || !m_haveOldPlace)
        return;
    CLink* pLink = m_from.GetLastInputLink(m_fromInput);
    std::vector<CLink*>* pLinks = ModuleLinksOf(m_from);
    if (!pLink || !pLinks)
        return;
    pLink->SetFromOrder(m_oldFromOrder);
    const auto at = std::find(pLinks->begin(), pLinks->end(), pLink);
    if (at == pLinks->end())
        return;
    pLinks->erase(at);
    pLinks->insert(pLinks->begin() + static_cast<std::ptrdiff_t>(std::min(m_oldListIndex, pLinks->size())), pLink);
}

void CSchematicActionMoveLink::RelinkPhase(int type)
{
    (void)type;
    for (const CSchematicItem& item : {m_from, m_to}) {
        if (IsWirelessItem(item))
            item.RelinkWireless();
    }
}

void CSchematicActionMoveLink::RetriggerPhase(int type)
{
    (void)type;
    m_from.TriggerFirstInput();
    m_to.TriggerFirstInput();
}

CSchematicLink RetargetLink(const CSchematicLink& link, const CSchematicItem& from, const CSchematicItem& to)
{
    if (link.IsEmpty())
        return CSchematicLink();
    const CSchematicItem toItem = link.GetToItem().Retarget(from, to);
    const CSchematicItem fromItem = link.GetFromItem().Retarget(from, to);
    return CSchematicLink(toItem.FindLinkFrom(link.GetToIndex(), fromItem, link.GetFromIndex()));
}

CSchematicActionChangeLinkPoints::CSchematicActionChangeLinkPoints(CSchematicViewport* pViewport,
                                                                   const CSchematicLink& link,
                                                                   std::vector<PointF> oldPoints,
                                                                   std::vector<PointF> newPoints)
    : CSchematicAction(pViewport), m_link(link), m_old(std::move(oldPoints)), m_new(std::move(newPoints)),
      m_zoom(pViewport ? pViewport->GetZoom() : 1.0f)
{
}

CSchematicAction* CSchematicActionChangeLinkPoints::Clone(const CSchematicItem& from, const CSchematicItem& to) const
{
    auto* pCopy = new CSchematicActionChangeLinkPoints(m_pViewport, RetargetLink(m_link, from, to), m_old, m_new);
    pCopy->m_zoom = m_zoom;
    return pCopy;
}

void CSchematicActionChangeLinkPoints::Apply(const std::vector<PointF>& points)
{
    if (m_link.IsEmpty())
        return;
    std::vector<PointF> copy = points;
    m_link.SetBendPoints(copy, m_zoom);
}

CSchematicActionChangeLinkForcedStraight::CSchematicActionChangeLinkForcedStraight(CSchematicViewport* pViewport,
                                                                                   const CSchematicLink& link,
                                                                                   bool oldFlag, bool newFlag)
    : CSchematicAction(pViewport), m_link(link), m_old(oldFlag), m_new(newFlag)
{
}

CSchematicAction* CSchematicActionChangeLinkForcedStraight::Clone(const CSchematicItem& from,
                                                                  const CSchematicItem& to) const
{
    return new CSchematicActionChangeLinkForcedStraight(m_pViewport, RetargetLink(m_link, from, to), m_old, m_new);
}
