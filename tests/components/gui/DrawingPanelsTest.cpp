// The drawing components edited on a property panel: the panel module comes from its built-in
// resource, and a panel change without a value resets the component and still tells its users.
#include <gtest/gtest.h>

#include <functional>

#include "components/gui/BitmapComponents.h"
#include "components/gui/BrushComponents.h"
#include "components/gui/FontComponents.h"
#include "tests/components/gui/DrawingValueFixture.h"
#include "tests/support/ArchiveBytes.h"

using namespace drawingvalues;

namespace {

TEST_F(DrawingValueFixture, PanelModulesAndPanelChangesWithoutAValue)
{
    struct Case {
        WORD typeId;
        int outputs;
        // The component holds its reset value.
        std::function<bool(CInst&)> isReset;
    };
    const Case cases[] = {
        {105, 3, [](CInst& p) { return static_cast<CInstBitmapFile&>(p).GetEntry() == nullptr; }},
        {214, 1, [](CInst& p) { return static_cast<CInstPen&>(p).GetPaintTool().GetKind() == CPaintTool::kNone; }},
        {215, 1,
         [](CInst& p) {
             const CFontSpec& font = static_cast<CInstFont&>(p).GetFont();
             return font.GetFace() == CString("Arial") && font.GetSize() == 1.0f && font.GetStyle() == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeId);
        CInst* p = Make(c.typeId);
        for (int i = 0; i < c.outputs; ++i)
            LinkToSink(p, i, i);
        // Something to reset first: a pen, a bold font, an image.
        if (c.typeId == 105)
            Read(Write([](CArchive& ar) {
                     std::vector<BYTE> png;
                     Solid(2, 2, 0xFF000000)->SaveAsPng(png);
                     ar << BYTE(0) << BYTE(0) << BYTE(0) << static_cast<DWORD>(png.size());
                     ar.Write(png.data(), static_cast<UINT>(png.size()));
                 }),
                 [&](CArchive& ar) { p->LoadData(ar, 171); });
        else
            p->L2R_TriggerId(3, 2);
        m_pSink->m_triggers.clear();
        p->OnPropertyValueChanged(4, 0);
        EXPECT_TRUE(m_pSink->m_triggers.empty()) << "nothing without a property link";

        p->OnPropertyEdit();
        EXPECT_TRUE(p->IsProperty());
        ASSERT_NE(p->GetPropertyLink(), nullptr);
        ASSERT_NE(p->GetPropertyLink()->GetModule(), nullptr);
        EXPECT_FALSE(p->GetPropertyLink()->GetModule()->GetContents().empty());

        m_pSink->m_triggers.clear();
        p->OnPropertyValueChanged(5, 0);
        EXPECT_TRUE(c.isReset(*p));
        EXPECT_EQ(static_cast<int>(m_pSink->m_triggers.size()), c.outputs);
        p->OnPropertyEdit();
        EXPECT_FALSE(p->IsProperty());
    }
}

} // namespace
