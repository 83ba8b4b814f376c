// The records of the drop list, the popup list and the SVG image inside a module: each is read back
// whole, so the component after it loads too.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "components/gui/DropList.h"
#include "components/gui/PopupList.h"
#include "components/gui/SvgComponent.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "tests/support/ArchiveBytes.h"

namespace {

constexpr short kVersion = 171;
constexpr WORD kFollowerId = 18;   // a message box, which saves nothing of its own

TEST(InteractionRecordsTest, EachRecordIsReadWholeInAModule)
{
    InstallModuleSeams();
    const std::string svg = "<svg width='4' height='4'><rect width='2' height='2'/></svg>";
    struct Case {
        WORD typeId;
        Bytes data;   // the component's own data
        std::function<bool(CInst*)> same;
    };
    const Case cases[] = {
        {237, Write([](CArchive& ar) { ar << 3; }),
         [](CInst* p) { return static_cast<CInstGuiDropList*>(p)->GetSelected() == 3; }},
        {194, Write([](CArchive& ar) { ar << CString("second"); }),
         [](CInst* p) { return static_cast<CInstGuiPopupList*>(p)->GetSelectedText() == "second"; }},
        {1185,
         Write([&](CArchive& ar) {
             ar << static_cast<int>(svg.size() + 1);
             ar.Write(svg.c_str(), static_cast<UINT>(svg.size() + 1));
         }),
         [&](CInst* p) {
             const std::vector<char>& text = static_cast<CInstSvg*>(p)->GetStoredText();
             return std::string(text.data()) == svg && p->R2L_GetBitmap(0, 0) != nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeId);
        CInstCustom module(kModuleTypeId, nullptr, nullptr);
        CInst* p = CreateInstById(c.typeId, &module, nullptr);
        ASSERT_NE(p, nullptr);
        module.GetModuleContents().AddInst(p);
        Read(c.data, [&](CArchive& ar) { p->LoadData(ar, kVersion); });
        module.GetModuleContents().AddInst(CreateInstById(kFollowerId, &module, nullptr));
        const Bytes bytes = Write([&](CArchive& ar) { module.Save(ar); });

        CInstCustom loaded(kModuleTypeId, nullptr, nullptr);
        const ULONGLONG left = Read(bytes, [&](CArchive& ar) {
            WORD typeId = 0;
            ar >> typeId;
            loaded.Load(ar, kVersion);
        });
        EXPECT_EQ(left, 0u);
        ASSERT_EQ(loaded.GetContents().size(), 2u);
        EXPECT_EQ(loaded.GetContents()[0]->GetTypeId(), c.typeId);
        EXPECT_EQ(loaded.GetContents()[1]->GetTypeId(), kFollowerId);
        EXPECT_TRUE(c.same(loaded.GetContents()[0]));
    }
}

} // namespace
