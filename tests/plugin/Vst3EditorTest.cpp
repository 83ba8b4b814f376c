// The editor view's offscreen picture: the root module's front panel at the header's zoom, drawn
// over the schematic's background colour.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/Link.h"
#include "core/ModuleGui.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "plugin/Export.h"
#include "plugin/Vst3Plugin.h"
#include "plugin/ZipContainer.h"
#include "tests/support/ArchiveBytes.h"

namespace {

// A type id without a class, taken by the test's drawing component while a test runs.
constexpr WORD kFillTypeId = 21;

// Fills a rectangle of the panel (grid units) in red, as a view component draws.
class CFillView : public CInst {
public:
    CFillView(WORD typeId, CInstCustom* pParent, const float* pPosition) : CInst(typeId, pParent, pPosition)
    {
        m_inputs.push_back(new CConnectorIn(this, 0, 0, 0));
        m_inputs.back()->SetType(kConnectorView);
    }
    void L2R_Draw(DWORD, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float scale,
                  const Gdiplus::RectF*, int, int) override
    {
        Gdiplus::SolidBrush brush{Gdiplus::Color(0xFFFF0000)};
        pGraphics->FillRectangle(&brush, 2 * scale - origin.X, 1 * scale - origin.Y, 3 * scale, 2 * scale);
    }
};

class Vst3EditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallModuleSeams();
        InstallVstPluginSeams();
        m_previous = GetInstCreatorTable()[kFillTypeId];
        GetInstCreatorTable()[kFillTypeId] = [](WORD typeId, CInstCustom* pParent, const float* pPosition) -> CInst* {
            return new CFillView(typeId, pParent, pPosition);
        };
        m_pModule.reset(static_cast<CInstCustom*>(CreateInstById(1, &m_top, nullptr)));
    }
    void TearDown() override
    {
        m_pModule.reset();
        GetInstCreatorTable()[kFillTypeId] = m_previous;
    }

    CInst* Place(WORD typeId)
    {
        CInst* p = CreateInstById(typeId, m_pModule.get(), nullptr);
        p->SetContentsIndex(static_cast<short>(m_pModule->GetContents().size()));
        m_pModule->GetContents().push_back(p);
        return p;
    }
    std::vector<BYTE> Schematic()
    {
        CMemFile file;
        CZippedArchive zip(&file, CArchive::store);
        WriteVst3Archive(m_pModule.get(), zip.GetArchive(), CExportVst3Settings(), true);
        EXPECT_TRUE(zip.Close());
        return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
    }

    InstCreatorFn m_previous;
    CSynth m_synth;
    CInstCustom m_top{0, nullptr, nullptr, &m_synth};
    std::unique_ptr<CInstCustom> m_pModule;
};

TEST_F(Vst3EditorTest, PictureIsThePanelOverTheBackgroundColour)
{
    auto* pGui = static_cast<CInstModuleGui*>(Place(kFrontPanelGuiTypeId));
    pGui->SetSize(Gdiplus::SizeF(8, 5));
    pGui->SetPanelRect(Gdiplus::RectF(0, 0, 8, 5), true);
    CInst* pFill = Place(kFillTypeId);
    m_pModule->AddLink(pGui->GetOutput(0), pFill->GetInput(0))->NotifyEnds();
    Read(Bytes{0x10, 0x80, 0x20}, [&](CArchive& ar) { Place(1055)->LoadData(ar, 171); });

    CVst3Plugin plugin(Schematic());
    const float zoom = plugin.GetHeader().m_zoom;
    ASSERT_GT(zoom, 0.0f);
    qvst::IPlugView* pView = plugin.createView("editor");
    ASSERT_NE(pView, nullptr);
    ASSERT_EQ(pView->attached(nullptr), qvst::kResultOk);
    qvst::SViewRect rect{};
    ASSERT_EQ(pView->getSize(&rect), qvst::kResultOk);
    const int width = rect.right, height = rect.bottom;
    ASSERT_EQ(width, static_cast<int>(8 * zoom));
    ASSERT_EQ(height, static_cast<int>(5 * zoom));

    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    ASSERT_EQ(pView->renderOffscreen(pixels.data(), width, height), qvst::kResultOk);
    const auto at = [&](float gx, float gy) {
        return pixels[static_cast<size_t>(gy * zoom) * width + static_cast<size_t>(gx * zoom)];
    };
    EXPECT_EQ(at(3.5f, 2.0f), 0xFFFF0000u);   // inside the filled rectangle
    EXPECT_EQ(at(0.5f, 0.5f), 0xFF108020u);   // the panel is clear there: the background shows
    EXPECT_EQ(at(7.5f, 4.5f), 0xFF108020u);

    EXPECT_EQ(pView->renderOffscreen(nullptr, width, height), qvst::kInvalidArgument);
    EXPECT_EQ(pView->renderOffscreen(pixels.data(), 0, height), qvst::kInvalidArgument);
    EXPECT_EQ(pView->removed(), qvst::kResultOk);
    pView->release();
}

} // namespace
