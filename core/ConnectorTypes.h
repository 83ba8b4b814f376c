#pragma once
// Connector type ids, the table of their shared symbols, the type groups and the small type-list operations.
//
// The table is built on first use and read-only afterwards, so any thread may read it without a lock.

#include <array>
#include <memory>
#include <vector>

#include "platform/mfc/CString.h"

class CGOConnectorSymbol;

// Ids 0 to 52; 10, 19 and 26 are retired ids that old files still hold, 11, 22 and 40 were never used.
enum ConnectorType : int {
    kConnectorNone = 0,
    kConnectorString = 1,
    kConnectorFloat = 2,
    kConnectorInt = 3,
    kConnectorMidi = 4,
    kConnectorPoly = 5,
    kConnectorMono = 6,
    kConnectorView = 7,
    kConnectorArea = 8,
    kConnectorTrigger = 9,
    kConnectorMouse = 12,
    kConnectorColour = 13,
    kConnectorPaintTool = 14,
    kConnectorBoolean = 15,
    kConnectorBitmap = 16,
    kConnectorFont = 17,
    kConnectorStringFormat = 18,
    kConnectorTemplate = 20,
    kConnectorBus = 21,
    kConnectorFloatArray = 23,
    kConnectorIntArray = 24,
    kConnectorPolyBoolean = 25,
    kConnectorPreset = 27,
    kConnectorMono4 = 28,
    kConnectorPointArray = 29,
    kConnectorRule = 30,
    kConnectorMonoBoolean = 31,
    kConnectorBitmapArray = 32,
    kConnectorStringArray = 33,
    kConnectorMonoInt = 34,
    kConnectorMem = 35,
    kConnectorMemArray = 36,
    kConnectorMemStereo = 37,
    kConnectorMemMono = 38,
    kConnectorStream = 39,
    kConnectorInvisible = 41,
    kConnectorVoices = 42,
    kConnectorColourMatrix = 43,
    kConnectorStreamBoolean = 44,
    kConnectorStreamDouble = 45,
    kConnectorPolyDouble = 46,
    kConnectorMonoDouble = 47,
    kConnectorMono4Double = 48,
    kConnectorFloatDisabled = 49,
    kConnectorBooleanDisabled = 50,
    kConnectorValue = 51,
    kConnectorPoint = 52,
};

constexpr int kConnectorTypeSlots = 53;

// The sets IsConnectorTypeInGroup tests.
enum ConnectorGroup : int {
    kGroupStream = 0,               // every stream type
    kGroupFloatStream = 1,          // Poly, Mono, Mono4, Stream
    kGroupDoubleStream = 2,         // StreamDouble, PolyDouble, MonoDouble, Mono4Double
    kGroupBooleanStream = 3,        // PolyBoolean, MonoBoolean, StreamBoolean
    kGroupMonoStream = 4,           // Mono, Mono4, MonoBoolean, MonoInt, MonoDouble, Mono4Double
    kGroupPolyStream = 5,           // Poly, PolyBoolean, PolyDouble
    kGroupGenericStream = 6,        // Stream, StreamBoolean, StreamDouble
    kGroupConcreteFloatStream = 7,  // Poly, Mono, Mono4
    kGroupConcreteDoubleStream = 8, // PolyDouble, MonoDouble, Mono4Double
    kGroupConcreteBooleanStream = 9, // PolyBoolean, MonoBoolean
    kGroupFloatOrBooleanStream = 10, // groups 1 and 3
    kGroupDoubleStreamAlt = 11,     // the same as group 2
    kGroupMonoOrPolyStream = 12,    // groups 4 and 5
    kGroupMemory = 13,              // Mem, MemArray, MemStereo, MemMono
    kGroupPlainValue = 14,          // String, Float, Int, Trigger, Boolean, the arrays of those, Point
    kGroupReadoutValue = 15,        // the same as group 14
};

// Slot = type id; empty slots hold null.
using CConnectorSymbolTable = std::array<std::unique_ptr<CGOConnectorSymbol>, kConnectorTypeSlots>;

// The shared table, built on the first call. Any thread; the build is guarded.
const CConnectorSymbolTable& GetConnectorSymbolTable();
// Empties every slot, then makes one symbol per named id.
void BuildConnectorTypeTable(CConnectorSymbolTable& table);
// Destroys every shared symbol; the next use builds the table afresh. Main thread, at shut-down, when
// nothing holds a symbol any more.
void ClearConnectorSymbolTable();
// Whether any slot of the shared table holds a symbol; never builds it. Any thread.
bool HasConnectorSymbols();

// Null for ids outside 0 to 52 and for the empty slots. Any thread.
CGOConnectorSymbol* GetConnectorSymbol(int typeId);
// The symbol's name, or the empty text without a symbol. Any thread.
CString GetConnectorTypeName(int typeId);

// Retired ids read from old files: 10 becomes FloatArray, 19 none, 26 Poly; any other id stays.
int RemapLegacyConnectorType(int typeId);
// False for groups outside 0 to 15 and for ids outside the group, negative ids included.
bool IsConnectorTypeInGroup(int typeId, int group);
// The 40 types a module input, output or wireless link may be switched to, in menu order.
std::vector<int> GetSelectableConnectorTypes();
// Strict order for sorting type lists: none and Template first (equal to each other), then ascending ids.
bool ConnectorTypeSortsBefore(int a, int b);
