#pragma once
// The catalogue of component type descriptors for the type ids 1 to 805: one text of rows per id range,
// compiled in. BuildInstSymbols1 to 3 (core/SymbolTable.h) build them.

#include <span>
#include <string_view>

class CInstSymbolTable;
class ITextMeasurer;

struct CCatalogueRange {
    int firstId;
    int lastId;
    std::string_view rows;   // one row per line, as catalogue/CatalogueRow.h reads them
};

// The ranges in id order: 1-190, 191-295, 318-418, 419-500, 501-599, 600-805. Any thread.
std::span<const CCatalogueRange> GetCatalogueRanges();

// Rows of the ids 900 to 1199 for the types that do not build their descriptor in their own code;
// BuildInstSymbols4 and 5 build them last, in the slots still empty. Any thread.
const CCatalogueRange& GetUpperCatalogueRows();
// Builds the upper rows of firstId to lastId into the empty slots. Main thread, while the table is built.
void BuildUpperCatalogueRows(CInstSymbolTable& table, ITextMeasurer* pMeasure, int firstId, int lastId);
