#pragma once
// The catalogue of component type descriptors for the type ids 1 to 805: one text of rows per id range,
// compiled in. BuildInstSymbols1 to 3 (core/SymbolTable.h) build them.

#include <span>
#include <string_view>

struct CCatalogueRange {
    int firstId;
    int lastId;
    std::string_view rows;   // one row per line, as catalogue/CatalogueRow.h reads them
};

// The ranges in id order: 1-190, 191-295, 318-418, 419-500, 501-599, 600-805. Any thread.
std::span<const CCatalogueRange> GetCatalogueRanges();
