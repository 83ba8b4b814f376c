#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "catalogue/CatalogueRow.h"
#include "catalogue/InstSymbolCatalogue.h"
#include "core/InstSymbol.h"
#include "core/SymbolTable.h"
#include "editor/support/FacePrimitives.h"
#include "editor/support/FaceTextMeasurer.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/win32/Resources.h"
#include "plugin/RunMode.h"

using Gdiplus::RectF;

namespace {

struct STitledRow {
    int typeId;
    WORD titleId;
};

// The first two standard rows whose titles come from string resources.
std::vector<STitledRow> TwoTitledStdRows()
{
    std::vector<STitledRow> rows;
    for (const CCatalogueRange& range : GetCatalogueRanges())
        for (const CCatalogueRow& row : ReadCatalogueRows(range.rows)) {
            if (row.face == ECatalogueFace::Std && row.title.fromResource && rows.size() < 2)
                rows.push_back({row.typeId, row.title.resourceId});
        }
    return rows;
}

class FaceMeasureTest : public ::testing::Test {
protected:
    void SetUp() override { m_savedMode = GetRunMode(); }
    void TearDown() override
    {
        SetRunMode(m_savedMode);
        SetSymbolMeasurerFactory(MakeFaceTextMeasurer);
        for (const auto& [id, text] : m_savedTexts)
            RegisterStringResource(id, text ? text->GetString() : "");
    }
    void SetText(WORD id, const char* pszText)
    {
        CString old;
        m_savedTexts.emplace_back(id, LoadStringInto(old, id) ? std::optional<CString>(old) : std::nullopt);
        RegisterStringResource(id, pszText);
    }

private:
    int m_savedMode = kRunModeUnset;
    std::vector<std::pair<WORD, std::optional<CString>>> m_savedTexts;
};

} // namespace

TEST_F(FaceMeasureTest, EditorFacesAreSizedByTheirMeasuredTexts)
{
    const std::vector<STitledRow> rows = TwoTitledStdRows();
    ASSERT_EQ(rows.size(), 2u);
    SetText(rows[0].titleId, "X");
    SetText(rows[1].titleId, "A title long enough to set the width of its face");
    SetRunMode(kRunModeEditor);
    SetSymbolMeasurerFactory(MakeFaceTextMeasurer);
    CInstSymbolTable table;
    BuildSymbolTable(table);

    const CInstSymbol* pShort = table.Get(rows[0].typeId);
    const CInstSymbol* pLong = table.Get(rows[1].typeId);
    ASSERT_TRUE(pShort && pLong);
    EXPECT_GT(pLong->GetFaceRect().Width, pShort->GetFaceRect().Width + 10);
    // The title's own width is what the measurer gives, plus one unit.
    CFaceTextMeasurer measurer;
    const auto* pTitle = static_cast<CGOStdPrimitiveTitle*>(pLong->FindPrimitive(kKindStdPrimitiveTitle));
    ASSERT_NE(pTitle, nullptr);
    EXPECT_NEAR(pTitle->GetPreferredSize(&measurer).Width,
                measurer.MeasureString("A title long enough to set the width of its face", kTitleFont).Width + 1, 1e-3);

    // Every standard face has a size; drawing at any zoom leaves it as measured.
    int sized = 0;
    for (int id = 1; id < kInstSymbolTableSize; ++id) {
        CInstSymbol* p = table.Get(id);
        if (!p || !p->FindPrimitive(kKindStdPrimitiveTitle))
            continue;
        EXPECT_GT(p->GetFaceRect().Width, 0.0f) << id;
        ++sized;
    }
    EXPECT_GT(sized, 100);
    CInstSymbol* pFace = table.Get(rows[1].typeId);
    const RectF before = pFace->GetFaceRect();
    for (float zoom : {4.0f, 8.0f, 24.0f}) {
        Gdiplus::Bitmap image(64, 64, PixelFormat32bppARGB);
        Gdiplus::Graphics graphics(&image);
        pFace->DrawPrimitives(&graphics, zoom, Gdiplus::PointF(1, 1), false);
        EXPECT_TRUE(RectsEqual(pFace->GetFaceRect(), before)) << zoom;
    }
}
