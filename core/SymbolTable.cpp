#include "core/SymbolTable.h"

#include <atomic>
#include <mutex>

#include "catalogue/ComponentTexts.h"
#include "catalogue/InstSymbolCatalogue.h"
#include "components/logic/ChangeComponents.h"
#include "components/logic/CompareComponents.h"
#include "components/logic/SelectComponents.h"
#include "components/logic/SwitchComponents.h"
#include "components/maths/AllMathsSymbols.h"
#include "components/stream/StreamSymbols.h"
#include "components/system/PresetFileComponents.h"
#include "components/system/Lifecycle.h"
#include "components/system/SystemInfo.h"
#include "core/ConnectorTypes.h"
#include "core/InstErrors.h"
#include "editor/support/FacePrimitives.h"
#include "editor/support/FaceTextMeasurer.h"
#include "platform/win32/Resources.h"
#include "plugin/RunMode.h"

namespace {

// Built on first use; a clear at shut-down re-arms the build, so a plug-in loaded again in the same
// process finds its descriptors, as the connector-type table does.
std::atomic<bool> g_tableBuilt{false};
std::recursive_mutex g_buildMutex;

// Function-local, so that a lookup from another file's static initialiser finds the table constructed.
CInstSymbolTable& TheTable()
{
    static CInstSymbolTable table;
    return table;
}

SymbolMeasurerFactory& TheMeasurerFactory()
{
    static SymbolMeasurerFactory factory = MakeFaceTextMeasurer;
    return factory;
}

} // namespace

CInstSymbolTable::CInstSymbolTable() = default;
CInstSymbolTable::~CInstSymbolTable() = default;

CInstSymbol* CInstSymbolTable::Get(int typeId) const
{
    return typeId >= 0 && typeId < kInstSymbolTableSize ? m_slots[static_cast<size_t>(typeId)].get() : nullptr;
}

void CInstSymbolTable::Clear()
{
    for (auto& slot : m_slots)
        slot.reset();
}

CInstSymbolTable& GetInstSymbolTable()
{
    if (!g_tableBuilt.load(std::memory_order_acquire)) {
        std::lock_guard<std::recursive_mutex> lock(g_buildMutex);
        // A builder that looks a descriptor up on this thread sees the table being filled; other threads
        // wait on the lock until it is complete.
        static thread_local bool t_building = false;
        if (!g_tableBuilt.load(std::memory_order_relaxed) && !t_building) {
            struct Building {
                Building() { t_building = true; }
                ~Building() { t_building = false; }
            } building;
            BuildSymbolTable(TheTable());
            g_tableBuilt.store(true, std::memory_order_release);
        }
    }
    return TheTable();
}

CInstSymbol* GetInstSymbol(int typeId)
{
    if (typeId < 1 || typeId >= kInstSymbolTableSize)
        return nullptr;
    return GetInstSymbolTable().Get(typeId);
}

void ClearInstSymbolTable()
{
    std::lock_guard<std::recursive_mutex> lock(g_buildMutex);
    TheTable().Clear();
    g_tableBuilt.store(false, std::memory_order_release);
}

bool HasInstSymbols()
{
    std::lock_guard<std::recursive_mutex> lock(g_buildMutex);
    for (int id = 0; id < kInstSymbolTableSize; ++id)
        if (TheTable().Get(id))
            return true;
    return false;
}

CInstSymbol* CreateInstSymbol(CInstSymbolTable& table, int typeId)
{
    // Negative ids would index before the table; they get the same refusal as ids past its end.
    if (typeId < 0 || typeId >= kInstSymbolTableSize)
        throw CInstLoadError("Symbols array is too small");
    auto& slot = table.m_slots[static_cast<size_t>(typeId)];
    slot = std::make_unique<CInstSymbol>(typeId);
    return slot.get();
}

void SetSymbolMeasurerFactory(SymbolMeasurerFactory factory) { TheMeasurerFactory() = std::move(factory); }

std::unique_ptr<ITextMeasurer> MakeSymbolMeasurer()
{
    if (GetRunMode() != kRunModeEditor || !TheMeasurerFactory())
        return nullptr;
    return TheMeasurerFactory()();
}

void BuildSymbolTable(CInstSymbolTable& table)
{
    table.Clear();
    // The texts the descriptors load, also when a static initialiser asks for the table first.
    RegisterComponentTexts();
    std::unique_ptr<ITextMeasurer> pMeasure = MakeSymbolMeasurer();
    BuildInstSymbols1(table, pMeasure.get());
    BuildInstSymbols2(table, pMeasure.get());
    BuildInstSymbols3(table, pMeasure.get());
    BuildInstSymbols4(table, pMeasure.get());
    BuildInstSymbols5(table, pMeasure.get());
}

// BuildInstSymbols1 to 3, the catalogue of the ids 1 to 805, are in catalogue/.

void BuildInstSymbols4(CInstSymbolTable& table, ITextMeasurer* pMeasure)
{
    {
        // Binary digit text to hex, and back.
        CInstSymbol* p = CreateInstSymbol(table, 1000);
        p->MakeInlineFace1In1Out(kConnectorString, kConnectorString, "B2Hex", "B2Hex", 8.0f);
        AddSymbolFlags(p, kSymbolFlagToolbox);
        p->AddHelpText(LoadResString(11114));
    }
    {
        CInstSymbol* p = CreateInstSymbol(table, 1001);
        p->MakeInlineFace1In1Out(kConnectorString, kConnectorString, "Hex2B", "Hex2B", 8.0f);
        AddSymbolFlags(p, kSymbolFlagToolbox);
        p->AddHelpText(LoadResString(11114));
    }
    BuildAllMathsSymbols(table, 900, 1093);
    BuildCompareSymbols(table, 900, 1093);
    BuildSwitchSymbols(table, 900, 1093);
    BuildSelectSymbols(table, pMeasure, 900, 1093);
    BuildChangeSymbols(table, 900, 1093);
    BuildLifecycleSymbols(table, pMeasure, 900, 1093);
    BuildSystemInfoSymbols(table, pMeasure, 900, 1093);
    {
        // Background colour of an exported front panel: one colour input, read by the engine and the
        // export rather than by a connector.
        CInstSymbol* p = CreateInstSymbol(table, 1055);
        CInstSymbolLayoutGuard layout(pMeasure, p);
        p->SetTitleFromResource(21639, true);
        p->AddInputRes(1, kConnectorColour, 0, 0, 0);
        AddSymbolFlags(p, kSymbolFlagToolbox);
    }
    {
        // Goal progress.
        CInstSymbol* p = CreateInstSymbol(table, 1072);
        CInstSymbolLayoutGuard layout(pMeasure, p);
        p->SetTitleFromResource(22369, true);
        p->AddInputRes(1, kConnectorTrigger, 22372, 22373, 0);
        p->AddOutputRes(1, kConnectorInt, 22374, 22375, 0);
        p->AddOutputRes(2, kConnectorInt, 22376, 22377, 0);
        p->AddOutputRes(3, kConnectorString, 22378, 22379, 0);
        AddSymbolFlags(p, kSymbolFlagBit1);
        p->AddHelpText(LoadResString(11101));
    }
    BuildUpperCatalogueRows(table, pMeasure, 900, 1093);
}

void BuildInstSymbols5(CInstSymbolTable& table, ITextMeasurer* pMeasure)
{
    BuildAllMathsSymbols(table, 1105, 1199);
    BuildStreamSymbols(table, pMeasure, 1105, 1199);
    BuildPresetFileSymbols(table, pMeasure, 1105, 1199);
    {
        // Array append: two array inputs joined onto one output.
        CInstSymbol* p = CreateInstSymbol(table, 1171);
        p->MakeRoundFace2In1Out(kConnectorTemplate, kConnectorTemplate, kConnectorTemplate, 0, "Append", "a");
        AddSymbolFlags(p, kSymbolFlagToolbox);
    }
    {
        // Module front panel: view in, mouse-move gate, unframed.
        CInstSymbol* p = CreateInstSymbol(table, 1191);
        CInstSymbolLayoutGuard layout(pMeasure, p);
        p->SetTitleFromResource(23358, true);
        p->AddInputRes(1, kConnectorView, 23359, 0, 0);
        p->AddInputRes(2, kConnectorBoolean, 23367, 23368, 0);
        p->AddInputRes(3, kConnectorBoolean, 23365, 23366, 0);
        p->AddLabelledOutput(1, kConnectorView, CString(), CString(), 0);
        AddSymbolFlags(p, kSymbolFlagBit1);
    }
    {
        // Module properties panel: view in, mouse-move gate.
        CInstSymbol* p = CreateInstSymbol(table, 1192);
        CInstSymbolLayoutGuard layout(pMeasure, p);
        p->SetTitleFromResource(24820, true);
        p->AddInputRes(1, kConnectorView, 24821, 0, 0);
        p->AddInputRes(2, kConnectorBoolean, 24826, 24827, 0);
        p->AddLabelledOutput(1, kConnectorView, CString(), CString(), 0);
        AddSymbolFlags(p, kSymbolFlagBit1);
    }
    BuildUpperCatalogueRows(table, pMeasure, 1105, 1199);
}
