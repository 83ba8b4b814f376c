#include "components/maths/AllMathsSymbols.h"

#include "core/ConnectorTypes.h"
#include "core/InstSymbol.h"
#include "core/SymbolTable.h"
#include "platform/win32/Resources.h"

namespace {

// Toolbox flag and the help line of the maths components.
void Finish(CInstSymbol* p)
{
    AddSymbolFlags(p, kSymbolFlagToolbox);
    p->AddHelpText(LoadResString(11103));
}

struct SRange {
    int first;
    int last;
    bool Has(int typeId) const { return typeId >= first && typeId <= last; }
};

void Round(CInstSymbolTable& table, SRange range, int typeId, const char* pszGlyph)
{
    if (!range.Has(typeId))
        return;
    CInstSymbol* p = CreateInstSymbol(table, typeId);
    p->MakeRoundFace2In1Out(kConnectorTemplate, kConnectorTemplate, kConnectorTemplate, 0, pszGlyph, pszGlyph);
    Finish(p);
}

void Inline(CInstSymbolTable& table, SRange range, int typeId, const char* pszText, int outType)
{
    if (!range.Has(typeId))
        return;
    CInstSymbol* p = CreateInstSymbol(table, typeId);
    p->MakeInlineFace1In1Out(kConnectorTemplate, outType, pszText, pszText, 7);
    Finish(p);
}

} // namespace

void BuildAllMathsSymbols(CInstSymbolTable& table, int firstId, int lastId)
{
    const SRange r{firstId, lastId};
    Round(table, r, 1042, "Add");
    Round(table, r, 1043, "Sub");
    Round(table, r, 1044, "Mul");
    Round(table, r, 1045, "Div");
    Round(table, r, 1046, "M");
    Round(table, r, 1047, "m");
    Inline(table, r, 1166, "Abs", kConnectorTemplate);
    Inline(table, r, 1168, "Sum", kConnectorTemplate);
    Round(table, r, 1170, "Mod");
    Inline(table, r, 1172, "Len", kConnectorInt);
    Round(table, r, 1194, "Atan2");
    Round(table, r, 1199, "Hypot");
}
