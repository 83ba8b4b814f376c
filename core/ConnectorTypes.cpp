#include "core/ConnectorTypes.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <mutex>

#include "core/ConnectorSymbol.h"

namespace {

struct SConnectorTypeName {
    int id;
    const char* pszName;
};

// Every named id; the slots not listed stay empty. 49 and 50 are types of their own that share a name.
constexpr SConnectorTypeName kTypeNames[] = {
    {0, ""}, {1, "String"}, {2, "Float"}, {3, "Int"}, {4, "Midi"}, {5, "Poly"}, {6, "Mono"}, {7, "View"},
    {8, "Area"}, {9, "Trigger"}, {12, "Mouse"}, {13, "Colour"}, {14, "Paint Tool"}, {15, "Boolean"},
    {16, "Bitmap"}, {17, "Font"}, {18, "StringFormat"}, {20, "Template"}, {21, "Bus"}, {23, "FloatArray"},
    {24, "IntArray"}, {25, "PolyBoolean"}, {27, "Preset"}, {28, "Mono4"}, {29, "PointArray"}, {30, "Rule"},
    {31, "MonoBoolean"}, {32, "BitmapArray"}, {33, "StringArray"}, {34, "MonoInt"}, {35, "Mem"},
    {36, "MemArray"}, {37, "MemStereo"}, {38, "MemMono"}, {39, "Stream"}, {41, "Invisible"}, {42, "Voices"},
    {43, "ColourMatrix"}, {44, "StreamBoolean"}, {45, "StreamDouble"}, {46, "PolyDouble"}, {47, "MonoDouble"},
    {48, "Mono4Double"}, {49, "Float"}, {50, "Boolean"}, {51, "Value"}, {52, "Point"},
};

constexpr uint64_t Bits(std::initializer_list<int> ids)
{
    uint64_t bits = 0;
    for (int id : ids)
        bits |= uint64_t{1} << id;
    return bits;
}

constexpr uint64_t kFloatStreams = Bits({5, 6, 28, 39});
constexpr uint64_t kDoubleStreams = Bits({45, 46, 47, 48});
constexpr uint64_t kBooleanStreams = Bits({25, 31, 44});
constexpr uint64_t kMonoStreams = Bits({6, 28, 31, 34, 47, 48});
constexpr uint64_t kPolyStreams = Bits({5, 25, 46});
constexpr uint64_t kPlainValues = Bits({1, 2, 3, 9, 15, 23, 24, 29, 33, 52});

// Index = group number.
constexpr uint64_t kGroupMembers[] = {
    kFloatStreams | kDoubleStreams | kBooleanStreams | Bits({34}),
    kFloatStreams,
    kDoubleStreams,
    kBooleanStreams,
    kMonoStreams,
    kPolyStreams,
    Bits({39, 44, 45}),
    Bits({5, 6, 28}),
    Bits({46, 47, 48}),
    Bits({25, 31}),
    kFloatStreams | kBooleanStreams,
    kDoubleStreams,
    kMonoStreams | kPolyStreams,
    Bits({35, 36, 37, 38}),
    kPlainValues,
    kPlainValues,
};
constexpr int kGroupCount = static_cast<int>(sizeof(kGroupMembers) / sizeof(kGroupMembers[0]));

constexpr int kSelectableTypes[] = {
    20, 9, 15, 2, 3, 1, 52, 23, 24, 33, 29, 51, 35, 36, 39, 5, 6, 28, 44, 25,
    31, 45, 46, 47, 48, 4, 42, 27, 21, 7, 8, 12, 13, 43, 14, 17, 18, 16, 32, 30,
};

CConnectorSymbolTable g_table;
// Set once the table is built; readers that see it set read the slots without a lock.
std::atomic<bool> g_bBuilt{false};
std::mutex g_buildMutex;
bool g_bExitCleanupRegistered = false;

void ClearAtExit() { ClearConnectorSymbolTable(); }

} // namespace

void BuildConnectorTypeTable(CConnectorSymbolTable& table)
{
    for (auto& pSymbol : table)
        pSymbol.reset();
    for (const SConnectorTypeName& entry : kTypeNames)
        table[entry.id] = std::make_unique<CGOConnectorSymbol>(entry.id, CString(entry.pszName));
}

const CConnectorSymbolTable& GetConnectorSymbolTable()
{
    if (g_bBuilt.load(std::memory_order_acquire))
        return g_table;
    std::lock_guard<std::mutex> lock(g_buildMutex);
    if (!g_bBuilt.load(std::memory_order_relaxed)) {
        BuildConnectorTypeTable(g_table);
        if (!g_bExitCleanupRegistered) {
            g_bExitCleanupRegistered = true;
            std::atexit(ClearAtExit);
        }
        g_bBuilt.store(true, std::memory_order_release);
    }
    return g_table;
}

void ClearConnectorSymbolTable()
{
    std::lock_guard<std::mutex> lock(g_buildMutex);
    g_bBuilt.store(false, std::memory_order_release);
    for (auto& pSymbol : g_table)
        pSymbol.reset();
}

bool HasConnectorSymbols()
{
    std::lock_guard<std::mutex> lock(g_buildMutex);
    return std::any_of(g_table.begin(), g_table.end(), [](const auto& pSymbol) { return pSymbol != nullptr; });
}

CGOConnectorSymbol* GetConnectorSymbol(int typeId)
{
    if (typeId < 0 || typeId >= kConnectorTypeSlots)
        return nullptr;
    return GetConnectorSymbolTable()[typeId].get();
}

CString GetConnectorTypeName(int typeId)
{
    const CGOConnectorSymbol* pSymbol = GetConnectorSymbol(typeId);
    return pSymbol ? pSymbol->GetTypeName() : CString();
}

int RemapLegacyConnectorType(int typeId)
{
    switch (typeId) {
    case 10: return kConnectorFloatArray;
    case 19: return kConnectorNone;
    case 26: return kConnectorPoly;
    default: return typeId;
    }
}

bool IsConnectorTypeInGroup(int typeId, int group)
{
    if (group < 0 || group >= kGroupCount || typeId < 0 || typeId >= kConnectorTypeSlots)
        return false;
    return (kGroupMembers[group] >> typeId) & 1;
}

std::vector<int> GetSelectableConnectorTypes()
{
    return std::vector<int>(std::begin(kSelectableTypes), std::end(kSelectableTypes));
}

bool ConnectorTypeSortsBefore(int a, int b)
{
    // None and Template lead; among the rest the id decides.
    const bool bLeadA = a == kConnectorNone || a == kConnectorTemplate;
    const bool bLeadB = b == kConnectorNone || b == kConnectorTemplate;
    if (bLeadA || bLeadB)
        return bLeadA && !bLeadB;
    return a < b;
}
