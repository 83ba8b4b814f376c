#include "catalogue/CatalogueBuilder.h"

#include <memory>
#include <string>

#include "core/InstErrors.h"
#include "core/InstSymbol.h"
#include "core/SymbolTable.h"
#include "editor/support/FacePrimitives.h"
#include "platform/win32/Resources.h"

namespace {

std::unique_ptr<CGOPrimitiveElement> MakePrimitive(const CCataloguePrimitive& p)
{
    switch (p.kind) {
    case kKindEditPrimitiveBackground:
        return std::make_unique<CGOEditPrimitiveBackground>(p.style, p.rect);
    case kKindEditPrimitiveEditArea:
        return std::make_unique<CGOEditPrimitiveEditArea>(p.style, p.rect);
    case kKindEditPrimitiveDragArea:
        return std::make_unique<CGOEditPrimitiveDragArea>(p.rect);
    case kKindInlinePrimitiveBackground:
        return std::make_unique<CGOInlinePrimitiveBackground>(p.style, p.text, p.rect);
    case kKindRoundPrimitiveBackground:
        return std::make_unique<CGORoundPrimitiveBackground>(p.style, p.text, p.rect);
    case kKindInOutPrimitiveBackground:
        return std::make_unique<CGOInOutPrimitiveBackground>(p.style, p.text, p.rect);
    case kKindTriggerPrimitiveButton:
        return std::make_unique<CGOTriggerPrimitiveButton>(p.rect);
    case kKindStdPrimitiveBackground:
        return std::make_unique<CGOStdPrimitiveBackground>(p.rect);
    case kKindStdPrimitiveTitle:
        return std::make_unique<CGOStdPrimitiveTitle>(p.rect, p.text, 1);
    default:
        return nullptr;
    }
}

// The row's own primitives exist in every run mode, unlike those the descriptor operations make.
void AddRowPrimitives(CInstSymbol* pSymbol, const CCatalogueRow& row)
{
    for (const CCataloguePrimitive& p : row.primitives)
        pSymbol->AddPrimitive(MakePrimitive(p));
}

// One side of a standard face, row by row; a group label goes in just before the connector of its first row.
void AddStdConnectors(CInstSymbol* pSymbol, const CCatalogueRow& row, bool input)
{
    for (const CCatalogueConnector& c : input ? row.inputs : row.outputs) {
        for (const CCatalogueGroupLabel& label : row.groupLabels) {
            if (label.input != input || label.firstRow != c.row)
                continue;
            if (input)
                pSymbol->AddInputGroupLabel(label.firstRow, label.count, label.text.Resolve());
            else
                pSymbol->AddOutputGroupLabel(label.firstRow, label.count, label.text.Resolve());
        }
        if (c.literalTexts) {
            if (input)
                pSymbol->AddLabelledInput(c.row, c.type, c.label, c.description, 0);
            else
                pSymbol->AddLabelledOutput(c.row, c.type, c.label, c.description, 0);
        } else if (c.hasTexts) {
            if (input)
                pSymbol->AddInputRes(c.row, c.type, c.labelId, c.descriptionId, 0);
            else
                pSymbol->AddOutputRes(c.row, c.type, c.labelId, c.descriptionId, 0);
        } else if (input) {
            pSymbol->AddLabelledInput(c.row, c.type, CString(), CString(), 0);
        } else {
            pSymbol->AddLabelledOutput(c.row, c.type, CString(), CString(), 0);
        }
    }
}

void ApplyRenames(CInstSymbol* pSymbol, const CCatalogueRow& row)
{
    for (const CCatalogueRename& rename : row.renames) {
        CSymbolConnector* pEntry = rename.input ? pSymbol->GetInput(rename.index) : pSymbol->GetOutput(rename.index);
        if (pEntry)
            pEntry->SetDescription(LoadResString(rename.descriptionId));
    }
}

void AddFlagsAndHelp(CInstSymbol* pSymbol, const CCatalogueRow& row)
{
    AddSymbolFlags(pSymbol, row.flags);
    pSymbol->SetNameTexts(row.nameId, row.descriptionId);
    for (WORD helpId : row.helpIds)
        pSymbol->AddHelpText(LoadResString(helpId));
}

void BuildStdFace(CInstSymbol* pSymbol, ITextMeasurer* pMeasure, const CCatalogueRow& row)
{
    CInstSymbolLayoutGuard layout(pMeasure, pSymbol);
    if (row.title.fromResource)
        pSymbol->SetTitleFromResource(row.title.resourceId, row.titleFlag);
    else
        pSymbol->SetTitle(row.title.literal, row.titleFlag);
    AddStdConnectors(pSymbol, row, true);
    AddStdConnectors(pSymbol, row, false);
    ApplyRenames(pSymbol, row);
    if (row.sizeBeforeLayout) {
        // The layout grows the face from this size instead of the one the title leaves.
        Gdiplus::RectF face = pSymbol->GetFaceRect();
        face.Width = row.sizeBeforeLayoutValue.Width;
        face.Height = row.sizeBeforeLayoutValue.Height;
        pSymbol->SetFaceRect(face);
    }
    AddRowPrimitives(pSymbol, row);
    AddFlagsAndHelp(pSymbol, row);
}

void BuildFixedFace(CInstSymbol* pSymbol, const CCatalogueRow& row)
{
    const CString title = row.title.Resolve();
    const CString text = row.faceText.Resolve();
    const float width = row.faceRect.Width;
    auto inType = [&](size_t i) { return row.inputs[i].type; };
    auto outType = [&](size_t i) { return row.outputs[i].type; };
    switch (row.face) {
    case ECatalogueFace::Round:
        pSymbol->MakeRoundFace2In1Out(inType(0), inType(1), outType(0), row.style, title, text);
        break;
    case ECatalogueFace::Inline:
        if (row.outputs.size() == 2)
            pSymbol->MakeInlineFace1In2Out(inType(0), outType(0), outType(1), title, text, width);
        else
            pSymbol->MakeInlineFace1In1Out(inType(0), outType(0), title, text, width);
        break;
    case ECatalogueFace::InOut:
        // The title is the face text too.
        if (row.inputs.empty())
            pSymbol->MakeOutputFace(outType(0), row.style, title, width);
        else if (row.outputs.empty())
            pSymbol->MakeInputFace(inType(0), row.style, title, width);
        else
            pSymbol->MakeInOutFace(inType(0), outType(0), row.style, title, width);
        break;
    case ECatalogueFace::Edit:
        pSymbol->MakeEditFace(inType(0), title);
        break;
    case ECatalogueFace::Custom:
        pSymbol->SetTitleText(title);
        AddRowPrimitives(pSymbol, row);
        // Before the outputs: their pins sit at the face width of the moment minus 2.
        pSymbol->SetFaceRect(row.faceRect);
        for (const CCatalogueConnector& c : row.inputs)
            pSymbol->AddInput(c.y, c.type, CString(), CString());
        for (const CCatalogueConnector& c : row.outputs)
            pSymbol->AddOutput(c.y, c.type, CString(), CString());
        break;
    case ECatalogueFace::Std:
        break;
    }
    ApplyRenames(pSymbol, row);
    AddFlagsAndHelp(pSymbol, row);
}

} // namespace

void BuildCatalogueRow(CInstSymbolTable& table, ITextMeasurer* pMeasure, const CCatalogueRow& row)
{
    CInstSymbol* pSymbol = CreateInstSymbol(table, row.typeId);
    if (row.face == ECatalogueFace::Std)
        BuildStdFace(pSymbol, pMeasure, row);
    else
        BuildFixedFace(pSymbol, row);
}

void BuildCatalogueRows(CInstSymbolTable& table, ITextMeasurer* pMeasure, std::string_view rows, int firstId,
                        int lastId)
{
    const std::vector<CCatalogueRow> parsed = ReadCatalogueRows(rows);
    for (const CCatalogueRow& row : parsed)
        if (row.typeId < firstId || row.typeId > lastId)
            throw CInstLoadError(CString("Catalogue row " + std::to_string(row.typeId) + ": outside the ids " +
                                         std::to_string(firstId) + " to " + std::to_string(lastId)));
    for (const CCatalogueRow& row : parsed)
        BuildCatalogueRow(table, pMeasure, row);
}

void BuildCatalogueRowsInEmptySlots(CInstSymbolTable& table, ITextMeasurer* pMeasure, std::string_view rows,
                                    int firstId, int lastId)
{
    for (const CCatalogueRow& row : ReadCatalogueRows(rows))
        if (row.typeId >= firstId && row.typeId <= lastId && !table.Get(row.typeId))
            BuildCatalogueRow(table, pMeasure, row);
}
