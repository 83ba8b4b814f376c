#pragma once
// The table of component type descriptors, 1,200 slots indexed by type id, and its builders.
//
// The process-wide table is built once, on first use, and read-only afterwards, so any thread may read
// it; building and clearing run on the main thread.

#include <array>
#include <functional>
#include <memory>

#include "core/InstSymbol.h"

class ITextMeasurer;

constexpr int kInstSymbolTableSize = 1200;

class CInstSymbolTable {
public:
    CInstSymbolTable();
    ~CInstSymbolTable();
    CInstSymbolTable(const CInstSymbolTable&) = delete;
    CInstSymbolTable& operator=(const CInstSymbolTable&) = delete;

    // Null for an empty slot or an id outside 0 to 1199.
    CInstSymbol* Get(int typeId) const;
    // Destroys every descriptor and empties every slot.
    void Clear();

private:
    friend CInstSymbol* CreateInstSymbol(CInstSymbolTable& table, int typeId);

    std::array<std::unique_ptr<CInstSymbol>, kInstSymbolTableSize> m_slots;
};

// The process-wide table; the first call builds it. Any thread.
CInstSymbolTable& GetInstSymbolTable();
// The descriptor of typeId, or null for ids outside 1 to 1199 and ids without one. Any thread.
CInstSymbol* GetInstSymbol(int typeId);
// Destroys every descriptor of the process-wide table, which stays empty. Main thread, at shut-down,
// when no component is left.
void ClearInstSymbolTable();
// Whether any slot of the process-wide table holds a descriptor; never builds it. Any thread.
bool HasInstSymbols();

// A new empty descriptor in slot typeId. An id outside 0 to 1199 raises "Symbols array is too small"
// and leaves the table unchanged.
CInstSymbol* CreateInstSymbol(CInstSymbolTable& table, int typeId);

// Empties the table and runs the five builders in id order with the measurer (editor run mode only;
// null otherwise), which lives for the build alone.
void BuildSymbolTable(CInstSymbolTable& table);

// The builders, each filling only the slots of its own ids: 1 to 295, 318 to 495, 501 to 805,
// 900 to 1093, 1105 to 1199. A standard face is laid out with the measurer when its block ends.
void BuildInstSymbols1(CInstSymbolTable& table, ITextMeasurer* pMeasure);
void BuildInstSymbols2(CInstSymbolTable& table, ITextMeasurer* pMeasure);
void BuildInstSymbols3(CInstSymbolTable& table, ITextMeasurer* pMeasure);
void BuildInstSymbols4(CInstSymbolTable& table, ITextMeasurer* pMeasure);
void BuildInstSymbols5(CInstSymbolTable& table, ITextMeasurer* pMeasure);

// Makes the measurer of a table build; until one is given, the faces' own measurer on a small bitmap
// (MakeFaceTextMeasurer). With a null factory, or when it gives null, faces are built but not sized.
// Main thread.
using SymbolMeasurerFactory = std::function<std::unique_ptr<ITextMeasurer>()>;
void SetSymbolMeasurerFactory(SymbolMeasurerFactory factory);
// A measurer from the factory in the editor run mode; null in the other run modes or without one.
// Faces built outside the table (SDK modules, their placeholders) are laid out with it. Main thread.
std::unique_ptr<ITextMeasurer> MakeSymbolMeasurer();
