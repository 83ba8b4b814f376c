#include "catalogue/InstSymbolCatalogue.h"

#include "catalogue/CatalogueBuilder.h"
#include "core/SymbolTable.h"

namespace {

constexpr char kRows1To190[] =
#include "catalogue/Catalogue_1_190.inc"
    ;
constexpr char kRows191To295[] =
#include "catalogue/Catalogue_191_295.inc"
    ;
constexpr char kRows318To418[] =
#include "catalogue/Catalogue_318_418.inc"
    ;
constexpr char kRows419To500[] =
#include "catalogue/Catalogue_419_500.inc"
    ;
constexpr char kRows501To599[] =
#include "catalogue/Catalogue_501_599.inc"
    ;
constexpr char kRows600To805[] =
#include "catalogue/Catalogue_600_805.inc"
    ;

constexpr char kRows900To1199[] =
#include "catalogue/Catalogue_900_1199.inc"
    ;

constexpr CCatalogueRange kRanges[] = {
    {1, 190, kRows1To190},       {191, 295, kRows191To295}, {318, 418, kRows318To418},
    {419, 500, kRows419To500},   {501, 599, kRows501To599}, {600, 805, kRows600To805},
};

// Each builder fills only the slots of its own ids.
void BuildRanges(CInstSymbolTable& table, ITextMeasurer* pMeasure, int firstId, int lastId)
{
    for (const CCatalogueRange& range : kRanges)
        if (range.firstId >= firstId && range.firstId <= lastId)
            BuildCatalogueRows(table, pMeasure, range.rows, firstId, lastId);
}

} // namespace

std::span<const CCatalogueRange> GetCatalogueRanges() { return kRanges; }

const CCatalogueRange& GetUpperCatalogueRows()
{
    static constexpr CCatalogueRange s_upper{900, 1199, kRows900To1199};
    return s_upper;
}

void BuildUpperCatalogueRows(CInstSymbolTable& table, ITextMeasurer* pMeasure, int firstId, int lastId)
{
    BuildCatalogueRowsInEmptySlots(table, pMeasure, kRows900To1199, firstId, lastId);
}

void BuildInstSymbols1(CInstSymbolTable& table, ITextMeasurer* pMeasure) { BuildRanges(table, pMeasure, 1, 295); }
void BuildInstSymbols2(CInstSymbolTable& table, ITextMeasurer* pMeasure) { BuildRanges(table, pMeasure, 318, 495); }
void BuildInstSymbols3(CInstSymbolTable& table, ITextMeasurer* pMeasure) { BuildRanges(table, pMeasure, 501, 805); }
