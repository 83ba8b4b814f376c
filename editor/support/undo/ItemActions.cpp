#include "editor/support/undo/ItemActions.h"

#include <algorithm>

#include "components/stream/MultiLineStateData.h"
#include "core/Connector.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/Link.h"
#include "core/Wireless.h"
#include "editor/SchematicLink.h"
#include "editor/SchematicLinkSets.h"
#include "editor/SchematicViewport.h"
#include "editor/SchematicWireless.h"
#include "editor/support/undo/ActionSteps.h"

using Gdiplus::PointF;
using Gdiplus::SizeF;

namespace {

constexpr WORD kStaticWirelessInTypeId = 402;
constexpr WORD kDynamicWirelessInTypeId = 703;
constexpr int kWirelessSearchRoom = 256;

void RefreshItems(const CSchematicItemList& items)
{
    for (const CSchematicItem& item : items)
        item.RefreshInst();
}

void DestroyItems(CSchematicItemList& items)
{
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        it->DestroyInst();
    items.clear();
}

} // namespace

// ---- shared steps -------------------------------------------------------------------------------

bool HasWirelessFlags(const CSchematicItem& item, int flags)
{
    return item.GetInst() && (item.GetInst()->GetWirelessFlags() & flags) == flags;
}

void TakeOutItems(CSchematicViewport& viewport, const std::vector<CSchematicItem>& items)
{
    for (const CSchematicItem& item : items)
        item.RemoveFromParent();
    viewport.RemoveItems(items);
}

void RelinkItem(const CSchematicItem& item)
{
    item.UpdateWireless();
    item.RelinkWireless();
}

void RefireWirelessInputs(const CSchematicItem& module, const std::vector<CSchematicItem>& items)
{
    std::vector<CInstWirelessIn*> found;
    RelinkWirelessInputs(module, items, found);
    if (found.empty())
        return;
    std::vector<CInstWirelessIn*> once;
    for (CInstWirelessIn* pIn : found) {
        if (std::find(once.begin(), once.end(), pIn) == once.end())
            once.push_back(pIn);
    }
    const DWORD id = module.GetInst()->NewTriggerId();
    for (CInstWirelessIn* pIn : once) {
        if (CConnectorOut* pOut = pIn->GetOutput(0))
            pOut->Trigger(id);
    }
}

CSchematicItemList RetargetItems(const CSchematicItemList& items, const CSchematicItem& from, const CSchematicItem& to)
{
    CSchematicItemList mapped;
    mapped.reserve(items.size());
    for (const CSchematicItem& item : items)
        mapped.push_back(item.Retarget(from, to));
    return mapped;
}

CSchematicItemList RetargetPresentItems(const CSchematicItemList& items, const CSchematicItem& from,
                                        const CSchematicItem& to)
{
    CSchematicItemList mapped = RetargetItems(items, from, to);
    mapped.erase(std::remove_if(mapped.begin(), mapped.end(), [](const CSchematicItem& item) { return item.IsEmpty(); }),
                 mapped.end());
    return mapped;
}

// ---- add ----------------------------------------------------------------------------------------

CSchematicActionAddItems::CSchematicActionAddItems(CSchematicViewport* pViewport, CSchematicItemList& items)
    : CSchematicAction(pViewport)
{
    m_items.swap(items);
    if (m_pViewport)
        TakeOutItems(*m_pViewport, m_items);
}

CSchematicActionAddItems::~CSchematicActionAddItems()
{
    if (!m_done)
        DestroyItems(m_items);
}

bool CSchematicActionAddItems::NeedsRecompile() const
{
    return std::any_of(m_items.begin(), m_items.end(), [](const CSchematicItem& item) { return item.IsModule(); });
}

CSchematicAction* CSchematicActionAddItems::Clone(const CSchematicItem& from, const CSchematicItem& to) const
{
    const CSchematicItem module = m_moduleItem.Retarget(from, to);
    if (module.IsEmpty())
        return nullptr;
    CSchematicItemList clones;
    for (const CSchematicItem& item : m_items) {
        const CSchematicItem clone = item.CloneInto(module);
        if (!clone.IsEmpty())
            clones.push_back(clone);
    }
    // The clones went into the module; the new action takes them out until it is done.
    auto* pCopy = new CSchematicActionAddItems(m_pViewport, clones);
    pCopy->SetModuleItem(module);
    return pCopy;
}

void CSchematicActionAddItems::Do()
{
    if (m_pViewport)
        m_pViewport->RestoreItems(m_items);
    bool noted = false;
    for (const CSchematicItem& item : m_items) {
        if (item.HasPropertyPanel())
            item.RebuildPropertyModules();
        else if (item.IsPropertyComponent() || item.IsModule())   // a module without a property panel
            noted = true;
    }
    if (noted && !m_items.empty())
        m_items.front().GetParent().RebuildPropertyModules();
}

void CSchematicActionAddItems::Undo()
{
    if (m_pViewport)
        TakeOutItems(*m_pViewport, m_items);
}

void CSchematicActionAddItems::Redo()
{
    if (m_pViewport)
        m_pViewport->RestoreItems(m_items);
}

void CSchematicActionAddItems::RelinkPhase(int type)
{
    if (type == kActionUndo) {
        RefireWirelessInputs(m_moduleItem, m_items);
        return;
    }
    for (const CSchematicItem& item : m_items)
        RelinkItem(item);
}

void CSchematicActionAddItems::RetriggerPhase(int type)
{
    if (type != kActionUndo)
        RefreshItems(m_items);
}

// ---- delete -------------------------------------------------------------------------------------

CSchematicActionDeleteItems::CSchematicActionDeleteItems(CSchematicViewport* pViewport, CSchematicItemList& items)
    : CSchematicAction(pViewport)
{
    m_items.swap(items);
}

CSchematicActionDeleteItems::~CSchematicActionDeleteItems()
{
    if (m_done)
        DestroyItems(m_items);
}

CSchematicAction* CSchematicActionDeleteItems::Clone(const CSchematicItem& from, const CSchematicItem& to) const
{
    CSchematicItemList mapped = RetargetPresentItems(m_items, from, to);
    auto* pCopy = new CSchematicActionDeleteItems(m_pViewport, mapped);
    pCopy->SetModuleItem(m_moduleItem.Retarget(from, to));
    return pCopy;
}

void CSchematicActionDeleteItems::Do()
{
    if (m_pViewport)
        TakeOutItems(*m_pViewport, m_items);
}

void CSchematicActionDeleteItems::Undo()
{
    if (m_pViewport)
        m_pViewport->RestoreItems(m_items);
}

void CSchematicActionDeleteItems::RelinkPhase(int type)
{
    if (type == kActionUndo) {
        for (const CSchematicItem& item : m_items) {
            item.UpdateWireless();
            if (HasWirelessFlags(item, kWirelessFlag | kWirelessOutFlag))
                item.RelinkWireless();
        }
    } else if (m_moduleItem.IsModule()) {
        RefireWirelessInputs(m_moduleItem, m_items);
    }
    for (CLink* pLink : GetCrossingLinks(m_items)) {
        const CSchematicLink link(pLink);
        for (const CSchematicItem& end : {link.GetFromItem(), link.GetToItem()}) {
            if (HasWirelessFlags(end, kWirelessFlag))
                end.RelinkWireless();
        }
    }
}

void CSchematicActionDeleteItems::RetriggerPhase(int type)
{
    if (type == kActionUndo)
        RefreshItems(m_items);
}

// ---- move and resize ----------------------------------------------------------------------------

CSchematicActionMoveItems::CSchematicActionMoveItems(CSchematicViewport* pViewport, CSchematicItemList& items,
                                                     const PointF& offset)
    : CSchematicActionMoveItems(pViewport, std::move(items), offset, pViewport ? pViewport->GetZoom() : 1.0f)
{
    items.clear();
}

CSchematicActionMoveItems::CSchematicActionMoveItems(CSchematicViewport* pViewport, CSchematicItemList items,
                                                     const PointF& offset, float zoom)
    : CSchematicAction(pViewport), m_items(std::move(items)), m_offset(offset), m_zoom(zoom > 0 ? zoom : 1.0f)
{
}

CSchematicAction* CSchematicActionMoveItems::Clone(const CSchematicItem& from, const CSchematicItem& to) const
{
    return new CSchematicActionMoveItems(m_pViewport, RetargetItems(m_items, from, to), m_offset, m_zoom);
}

void CSchematicActionMoveItems::MoveBy(float sign)
{
    if (!m_pViewport)
        return;
    // The viewport divides by the zoom it shows now; the offset was made at m_zoom.
    const float scale = sign * m_pViewport->GetZoom() / m_zoom;
    CSchematicItemList present;
    for (const CSchematicItem& item : m_items) {
        if (!item.IsEmpty())
            present.push_back(item);
    }
    m_pViewport->MoveItemsBy(present, PointF(m_offset.X * scale, m_offset.Y * scale));
}

CSchematicActionResizeItem::CSchematicActionResizeItem(CSchematicViewport* pViewport, const CSchematicItem& item,
                                                       const SizeF& before, const SizeF& after)
    : CSchematicAction(pViewport), m_item(item), m_before(before), m_after(after)
{
}

CSchematicAction* CSchematicActionResizeItem::Clone(const CSchematicItem& from, const CSchematicItem& to) const
{
    return new CSchematicActionResizeItem(m_pViewport, m_item.Retarget(from, to), m_before, m_after);
}

// ---- rename -------------------------------------------------------------------------------------

CSchematicActionRenameItem::CSchematicActionRenameItem(CSchematicViewport* pViewport, const CSchematicItem& item,
                                                       const CString& name)
    : CSchematicAction(pViewport), m_item(item), m_newName(name), m_oldName(item.GetName())
{
    if (IsWireless() && m_pViewport) {
        m_savedWirelessName = m_pViewport->GetNewComponentName();
        m_savedWirelessType = m_pViewport->GetNewComponentType();
    }
}

bool CSchematicActionRenameItem::IsWireless() const { return HasWirelessFlags(m_item, kWirelessFlag); }

CSchematicAction* CSchematicActionRenameItem::Clone(const CSchematicItem& from, const CSchematicItem& to) const
{
    auto* pCopy = new CSchematicActionRenameItem(m_pViewport, m_item.Retarget(from, to), m_newName);
    pCopy->m_savedWirelessName = m_savedWirelessName;
    pCopy->m_savedWirelessType = m_savedWirelessType;
    return pCopy;
}

void CSchematicActionRenameItem::Do()
{
    m_item.SetName(m_newName);
    if (IsWireless() && m_pViewport)
        m_pViewport->SetNewComponentName(m_newName);
}

void CSchematicActionRenameItem::Undo()
{
    m_item.SetName(m_oldName);
    if (IsWireless() && m_pViewport) {
        m_pViewport->SetNewComponentName(m_savedWirelessName);
        m_pViewport->SetNewComponentType(m_savedWirelessType);
    }
}

void CSchematicActionRenameItem::RelinkPhase(int type)
{
    if (!IsWireless())
        return;
    const CString& previous = type == kActionUndo ? m_newName : m_oldName;
    m_item.RelinkWirelessAs(previous);
    CInstCustom* pModule = m_moduleItem.GetModule();
    CInst* pInst = m_item.GetInst();
    if (!pModule || !HasWirelessFlags(m_item, kInternalWirelessOutFlags) || pInst->GetInputCount() < 1)
        return;
    // Receivers that listened to the old name lost their sender; they fire once more.
    std::vector<CInst*> inputs;
    inputs.reserve(kWirelessSearchRoom);
    pModule->FindComponentsByType(inputs, kStaticWirelessInTypeId, kWirelessSearchRoom);
    pModule->FindComponentsByType(inputs, kDynamicWirelessInTypeId, kWirelessSearchRoom);
    const int connectorType = pInst->GetInput(0)->GetType();
    const DWORD id = pModule->NewTriggerId();
    for (CInst* pFound : inputs) {
        auto* pIn = dynamic_cast<CInstWirelessIn*>(pFound);
        if (pIn && pIn->Matches(connectorType, previous) && pIn->GetOutputCount() > 0)
            pIn->GetOutput(0)->Trigger(id);
    }
}

void CSchematicActionRenameItem::RetriggerPhase(int type)
{
    (void)type;
    if (IsWireless())
        m_item.RefreshInst();
}

// ---- make module --------------------------------------------------------------------------------

CSchematicActionMakeModule::CSchematicActionMakeModule(CSchematicViewport* pViewport)
    : CSchematicActionMakeModule(pViewport, pViewport ? pViewport->GetSelection() : CSchematicItemList())
{
}

CSchematicActionMakeModule::CSchematicActionMakeModule(CSchematicViewport* pViewport, CSchematicItemList replaced)
    : CSchematicAction(pViewport), m_replaced(std::move(replaced))
{
}

CSchematicActionMakeModule::~CSchematicActionMakeModule()
{
    if (m_done)
        DestroyItems(m_replaced);
    else
        DestroyItems(m_newModule);
}

CSchematicAction* CSchematicActionMakeModule::Clone(const CSchematicItem& from, const CSchematicItem& to) const
{
    return new CSchematicActionMakeModule(m_pViewport, RetargetPresentItems(m_replaced, from, to));
}

void CSchematicActionMakeModule::Do()
{
    if (!m_pViewport)
        return;
    CSchematicItemList copy = m_replaced;
    const CSchematicItem made = m_pViewport->MakeModule(copy);
    m_newModule.clear();
    if (!made.IsEmpty())
        m_newModule.push_back(made);
    TakeOutItems(*m_pViewport, m_replaced);
}

void CSchematicActionMakeModule::Undo()
{
    if (!m_pViewport)
        return;
    m_pViewport->RestoreItems(m_replaced);
    TakeOutItems(*m_pViewport, m_newModule);
}

void CSchematicActionMakeModule::Redo()
{
    if (!m_pViewport)
        return;
    m_pViewport->RestoreItems(m_newModule);
    TakeOutItems(*m_pViewport, m_replaced);
}

void CSchematicActionMakeModule::RelinkPhase(int type)
{
    if (type == kActionUndo) {
        for (const CSchematicItem& item : m_replaced)
            RelinkItem(item);
        return;
    }
    for (const CSchematicItem& item : m_newModule)
        RelinkItem(item);
    RefireWirelessInputs(m_moduleItem, m_replaced);
}

void CSchematicActionMakeModule::RetriggerPhase(int type)
{
    RefreshItems(type == kActionUndo ? m_replaced : m_newModule);
}

// ---- data and sync ------------------------------------------------------------------------------

CSchematicActionMakeProperty::CSchematicActionMakeProperty(CSchematicViewport* pViewport, const CSchematicItem& item)
    : CSchematicAction(pViewport), m_item(item)
{
}

CSchematicAction* CSchematicActionMakeProperty::Clone(const CSchematicItem& from, const CSchematicItem& to) const
{
    const CSchematicItem mapped = m_item.Retarget(from, to);
    return mapped.IsEmpty() ? nullptr : new CSchematicActionMakeProperty(m_pViewport, mapped);
}

CSchematicActionChangeData::CSchematicActionChangeData(CSchematicViewport* pViewport, const CSchematicItem& item,
                                                       CStateData* pOld, CStateData* pNew, bool recompile)
    : CSchematicAction(pViewport), m_item(item), m_pOld(pOld), m_pNew(pNew), m_recompile(recompile)
{
}

CSchematicActionChangeData::~CSchematicActionChangeData()
{
    delete m_pOld;
    delete m_pNew;
}

CSchematicAction* CSchematicActionChangeData::Clone(const CSchematicItem& from, const CSchematicItem& to) const
{
    const CSchematicItem mapped = m_item.Retarget(from, to);
    // Another type's component would not understand the records.
    if (mapped.IsEmpty() || mapped.GetTypeId() != m_item.GetTypeId())
        return nullptr;
    return new CSchematicActionChangeData(m_pViewport, mapped, m_pOld ? m_pOld->Clone() : nullptr,
                                          m_pNew ? m_pNew->Clone() : nullptr, m_recompile);
}

void CSchematicActionChangeData::Do()
{
    if (m_item.GetInst())
        m_item.GetInst()->SetData(m_pNew);
}

void CSchematicActionChangeData::Undo()
{
    if (m_item.GetInst())
        m_item.GetInst()->SetData(m_pOld);
}

CSchematicActionChangeSync::CSchematicActionChangeSync(CSchematicViewport* pViewport,
                                                       const CSchematicItemList& modules, short newId,
                                                       bool keepSyncMode)
    : CSchematicAction(pViewport), m_modules(modules), m_newId(newId), m_keepSyncMode(keepSyncMode)
{
    for (const CSchematicItem& module : m_modules)
        m_oldIds.push_back(module.GetSyncId());
}

void CSchematicActionChangeSync::Do()
{
    for (const CSchematicItem& module : m_modules)
        module.SetSyncId(m_newId);
}

void CSchematicActionChangeSync::Undo()
{
    for (size_t k = 0; k < m_modules.size(); ++k)
        m_modules[k].SetSyncId(m_oldIds[k]);
}
