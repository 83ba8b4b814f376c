#pragma once
// Builds component type descriptors from catalogue rows with the descriptor operations. Main thread,
// while the descriptor table is built.

#include <string_view>

#include "catalogue/CatalogueRow.h"

class CInstSymbolTable;
class ITextMeasurer;

// Makes the descriptor of one row in its slot of the table; a standard face is laid out with the
// measurer when its block ends, also when a descriptor operation fails on the way.
void BuildCatalogueRow(CInstSymbolTable& table, ITextMeasurer* pMeasure, const CCatalogueRow& row);

// Reads every row of a catalogue text, then builds them in order. A malformed row, or an id outside
// firstId to lastId, raises CInstLoadError before anything is built.
void BuildCatalogueRows(CInstSymbolTable& table, ITextMeasurer* pMeasure, std::string_view rows, int firstId,
                        int lastId);

// The rows of ids firstId to lastId whose slot is still empty, after the descriptors that components
// build themselves; rows of other ids are left for their own builder. A malformed row raises
// CInstLoadError before anything is built.
void BuildCatalogueRowsInEmptySlots(CInstSymbolTable& table, ITextMeasurer* pMeasure, std::string_view rows,
                                    int firstId, int lastId);
