#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "catalogue/CatalogueRow.h"
#include "catalogue/InstSymbolCatalogue.h"
#include "core/InstSymbol.h"
#include "core/SymbolTable.h"
#include "core/TypeIdTable.h"
#include "plugin/RunMode.h"

// The rows of the ids above 805 that no component builds in code: each names a type of the type-id
// table, and its slot holds a descriptor; where it is the row's own (the title tells), it has the
// row's connectors and flags. A component that later builds its own keeps its slot.
TEST(UpperCatalogueTest, EveryRowBuildsTheDescriptorOfItsSlot)
{
    const int savedMode = GetRunMode();
    SetRunMode(kRunModeVst3);
    auto pTable = std::make_unique<CInstSymbolTable>();
    BuildSymbolTable(*pTable);
    const CCatalogueRange& upper = GetUpperCatalogueRows();
    EXPECT_EQ(upper.firstId, 900);
    int count = 0;
    for (const CCatalogueRow& row : ReadCatalogueRows(upper.rows)) {
        SCOPED_TRACE(row.typeId);
        ++count;
        EXPECT_GE(row.typeId, 900);
        EXPECT_NE(GetInstClassName(static_cast<DWORD>(row.typeId)), nullptr);
        const CInstSymbol* d = pTable->Get(row.typeId);
        ASSERT_NE(d, nullptr);
        if (d->GetTitle() != row.title.Resolve())
            continue;
        EXPECT_EQ(d->GetInputCount(), static_cast<int>(row.inputs.size()));
        EXPECT_EQ(d->GetOutputCount(), static_cast<int>(row.outputs.size()));
        EXPECT_EQ(d->GetFlags(), row.flags);
    }
    EXPECT_GT(count, 0);
    // A component that makes its connectors itself gets its name and none.
    const CInstSymbol* pRuby = pTable->Get(1110);
    ASSERT_NE(pRuby, nullptr);
    EXPECT_EQ(pRuby->GetTitle().str(), "Ruby");
    EXPECT_EQ(pRuby->GetInputCount(), 0);
    EXPECT_EQ(pRuby->GetOutputCount(), 0);
    // A type that shares its name is written as its number: the LabJack's line outputs are the second Boolean.
    const CInstSymbol* pLabJack = pTable->Get(1013);
    ASSERT_NE(pLabJack, nullptr);
    EXPECT_EQ(pLabJack->GetInput(11)->GetConnectorType(), 50);
    EXPECT_EQ(pLabJack->GetOutput(6)->GetConnectorType(), 15);
    SetRunMode(savedMode);
}

TEST(UpperCatalogueTest, LiteralConnectorTextsStandAsWritten)
{
    const CCatalogueRow row = ReadCatalogueRow(
        "1193 | std | \"Dialog\" | Trigger (\"Show\" / \"Show the dialog\"); String (\"Folder | path\") | - | flags 1");
    ASSERT_EQ(row.inputs.size(), 2u);
    EXPECT_TRUE(row.inputs[0].literalTexts);
    EXPECT_EQ(row.inputs[0].label.str(), "Show");
    EXPECT_EQ(row.inputs[0].description.str(), "Show the dialog");
    EXPECT_TRUE(row.inputs[1].label.IsEmpty());
    EXPECT_EQ(row.inputs[1].description.str(), "Folder | path");
    EXPECT_THROW(ReadCatalogueRow("1193 | std | \"D\" | Trigger (\"\") | - | flags 1"), std::exception);
}
