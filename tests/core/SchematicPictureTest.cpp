#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorSymbol.h"
#include "core/ConnectorTypes.h"
#include "core/Inst.h"
#include "core/InstSymbol.h"
#include "core/Link.h"
#include "core/SymbolTable.h"
#include "editor/support/FacePrimitives.h"
#include "engine/Synth.h"
#include "tests/support/EditorStylesFixture.h"
#include "tests/support/ImageProbe.h"
#include "tests/support/SchematicPicture.h"

using Gdiplus::ARGB;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// A free slot of the descriptor table: a 6 x 4 standard body with a float input and a float output.
constexpr WORD kPartId = 867;

void RegisterDescriptor()
{
    if (GetInstSymbol(kPartId))
        return;
    CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kPartId);
    // As the standard faces are: pins one unit inside the body's sides.
    p->SetFaceRect(RectF(-1, 0, 6, 4));
    p->AddInput(2, kConnectorFloat, "", "");
    p->AddOutput(2, kConnectorFloat, "", "");
    p->AddPrimitive(std::make_unique<CGOStdPrimitiveBackground>(RectF(-1, 0, 6, 4)));
}

class SchematicPictureTest : public CodeSchematicTest {
protected:
    void SetUp() override
    {
        CodeSchematicTest::SetUp();
        RegisterDescriptor();
    }
};

} // namespace

TEST_F(SchematicPictureTest, PinsLinksAndLabelsLandWhereTheGeometryPutsThem)
{
    CInst* pA = Add(kPartId, 2, 4, "Source");
    CInst* pB = Add(kPartId, 12, 4, "Filter");
    CInst* pC = Add(kPartId, 22, 10, "Sink");
    Connect(pA, pB);
    Connect(pB, pC);
    const CGOConnectorSymbol* pSymbol = GetConnectorSymbol(kConnectorFloat);
    const ARGB glyph = pSymbol->GetBackgroundColor().GetValue();
    const ARGB link = pSymbol->GetLinkColor(0).GetValue();
    for (float zoom : {8.0f, 16.0f}) {
        SCOPED_TRACE(zoom);
        auto pImage = DrawSchematic(m_module, zoom, INT(32 * zoom), INT(18 * zoom));
        probe::WritePng(*pImage, probe::OutputFolder() / probe::TestFileName("-" + std::to_string(int(zoom)) + ".png"));
        auto px = [&](const PointF& p, float dx, float dy) {
            return probe::At(*pImage, INT((p.X + dx) * zoom + 0.5f), INT((p.Y + dy) * zoom + 0.5f));
        };
        for (CInst* pInst : {pA, pB, pC}) {
            EXPECT_TRUE(probe::Near(px(pInst->GetInput(0)->GetPosition(), -0.5f, 0), glyph, 6));
            EXPECT_TRUE(probe::Near(px(pInst->GetOutput(0)->GetPosition(), -0.5f, 0), glyph, 6));
        }
        // Half way along each link.
        for (auto [pFrom, pTo] : {std::pair{pA, pB}, std::pair{pB, pC}}) {
            const PointF a = pFrom->GetOutput(0)->GetPosition(), b = pTo->GetInput(0)->GetPosition();
            EXPECT_TRUE(probe::Near(px(PointF((a.X + b.X) / 2, (a.Y + b.Y) / 2), 0, 0), link, 90));
        }
        // The labels are what changes with the label switch, and they lie in their strips above the bodies
        // (a badge may reach a little beyond its strip).
        SetInstLabelSwitch(false);
        auto pUnlabelled = DrawSchematic(m_module, zoom, INT(32 * zoom), INT(18 * zoom));
        SetInstLabelSwitch(true);
        std::vector<RectF> strips;
        std::vector<int> changed;
        for (CInst* pInst : {pA, pB, pC}) {
            const RectF strip = pInst->GetLabelRect(PointF(float(pInst->GetX()), float(pInst->GetY())));
            strips.push_back(RectF((strip.X - 1) * zoom, (strip.Y - 0.6f) * zoom, (strip.Width + 2) * zoom,
                                   (strip.Height + 0.6f) * zoom));
            changed.push_back(0);
        }
        int stray = 0;
        for (INT y = 0; y < INT(pImage->GetHeight()); ++y)
            for (INT x = 0; x < INT(pImage->GetWidth()); ++x) {
                if (probe::At(*pImage, x, y) == probe::At(*pUnlabelled, x, y))
                    continue;
                bool inStrip = false;
                for (size_t i = 0; i < strips.size(); ++i)
                    if (strips[i].Contains(float(x) + 0.5f, float(y) + 0.5f)) {
                        ++changed[i];
                        inStrip = true;
                    }
                stray += !inStrip;
            }
        EXPECT_EQ(stray, 0);
        for (int n : changed)
            EXPECT_GT(n, 20);
    }
}
