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
    qvst::ViewRect rect{};
    ASSERT_EQ(pView->getSize(&rect), qvst::kResultOk);
    const int width = rect.right, height = rect.bottom;
    ASSERT_EQ(width, static_cast<int>(8 * zoom));
    ASSERT_EQ(height, static_cast<int>(5 * zoom));

    qvst::IOffscreenView* pOffscreen = qvst::QueryInterface<qvst::IOffscreenView>(pView);
    ASSERT_NE(pOffscreen, nullptr);
    // Rows a few words wider than the picture: the stride is kept and the margin untouched.
    const int stride = width + 3;
    std::vector<uint32_t> pixels(static_cast<size_t>(stride) * height, 0x12345678u);
    ASSERT_EQ(pOffscreen->renderOffscreen(pixels.data(), width, height, stride * 4), qvst::kResultOk);
    const auto at = [&](float gx, float gy) {
        return pixels[static_cast<size_t>(gy * zoom) * stride + static_cast<size_t>(gx * zoom)];
    };
    EXPECT_EQ(at(3.5f, 2.0f), 0xFFFF0000u);   // inside the filled rectangle
    EXPECT_EQ(at(0.5f, 0.5f), 0xFF108020u);   // the panel is clear there: the background shows
    EXPECT_EQ(at(7.5f, 4.5f), 0xFF108020u);
    EXPECT_EQ(pixels[width], 0x12345678u);

    EXPECT_EQ(pOffscreen->renderOffscreen(nullptr, width, height, width * 4), qvst::kInvalidArgument);
    EXPECT_EQ(pOffscreen->renderOffscreen(pixels.data(), 0, height, width * 4), qvst::kInvalidArgument);
    EXPECT_EQ(pOffscreen->renderOffscreen(pixels.data(), width, height, width * 4 - 1), qvst::kInvalidArgument);
    pOffscreen->release();
    pView->release();
}

// A frame that offers a run loop, as a host's editor frame does.
class CFrame : public qvst::IPlugFrame, public qvst::IRunLoop {
public:
    qvst::tresult queryInterface(const qvst::TUID iid, void** obj) override
    {
        *obj = nullptr;
        if (qvst::SameUid(iid, qvst::IRunLoop::iid))
            *obj = static_cast<qvst::IRunLoop*>(this);
        else if (qvst::SameUid(iid, qvst::IPlugFrame::iid))
            *obj = static_cast<qvst::IPlugFrame*>(this);
        if (!*obj)
            return qvst::kNoInterface;
        ++m_refs;
        return qvst::kResultOk;
    }
    qvst::uint32 addRef() override { return ++m_refs; }
    qvst::uint32 release() override { return --m_refs; }
    qvst::tresult resizeView(qvst::IPlugView*, qvst::ViewRect*) override { return qvst::kResultOk; }
    qvst::tresult registerEventHandler(qvst::IEventHandler*, qvst::FileDescriptor) override { return qvst::kResultOk; }
    qvst::tresult unregisterEventHandler(qvst::IEventHandler*) override { return qvst::kResultOk; }
    qvst::tresult registerTimer(qvst::ITimerHandler*, qvst::TimerInterval) override { return qvst::kResultOk; }
    qvst::tresult unregisterTimer(qvst::ITimerHandler*) override { return qvst::kResultOk; }
    int m_refs = 0;
};

// The view's slots before a window layer exists: a fixed panel that refuses input and windows,
// keeps its frame and hands the frame's run loop to the plug-in.
TEST_F(Vst3EditorTest, ViewAnswersAsAFixedPanelWithoutWindow)
{
    auto* pGui = static_cast<CInstModuleGui*>(Place(kFrontPanelGuiTypeId));
    pGui->SetSize(Gdiplus::SizeF(8, 5));
    pGui->SetPanelRect(Gdiplus::RectF(0, 0, 8, 5), true);
    CVst3Plugin plugin(Schematic());
    qvst::IPlugView* pView = plugin.createView(qvst::kEditor);
    ASSERT_NE(pView, nullptr);
    EXPECT_EQ(plugin.createView("other"), nullptr);
    qvst::ViewRect size{};
    ASSERT_EQ(pView->getSize(&size), qvst::kResultOk);
    ASSERT_GT(size.right, 0);

    struct Case {
        const char* pszWhat;
        qvst::tresult result;
        qvst::tresult expected;
    };
    const Case cases[] = {
        {"X11 window id", pView->isPlatformTypeSupported("X11EmbedWindowID"), qvst::kResultTrue},
        {"other platform", pView->isPlatformTypeSupported("HWND"), qvst::kResultFalse},
        {"no platform", pView->isPlatformTypeSupported(nullptr), qvst::kResultFalse},
        {"attached", pView->attached(reinterpret_cast<void*>(0x400001), "X11EmbedWindowID"), qvst::kResultFalse},
        {"wheel", pView->onWheel(1.0f), qvst::kResultFalse},
        {"key down", pView->onKeyDown(u'a', 0, 0), qvst::kResultFalse},
        {"key up", pView->onKeyUp(u'a', 0, 0), qvst::kResultFalse},
        {"focus", pView->onFocus(1), qvst::kResultFalse},
        {"resize", pView->canResize(), qvst::kResultFalse},
        {"removed", pView->removed(), qvst::kResultFalse},
        {"size of null", pView->getSize(nullptr), qvst::kInvalidArgument},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.pszWhat;

    qvst::ViewRect wish{10, 20, 1000, 900};
    ASSERT_EQ(pView->checkSizeConstraint(&wish), qvst::kResultOk);
    EXPECT_EQ(wish.left, 10);
    EXPECT_EQ(wish.right - wish.left, size.right);
    EXPECT_EQ(wish.bottom - wish.top, size.bottom);
    qvst::ViewRect placed{5, 6, 7, 8};
    ASSERT_EQ(pView->onSize(&placed), qvst::kResultOk);

    CFrame frame;
    EXPECT_EQ(plugin.GetHostRunLoop(), nullptr);
    ASSERT_EQ(pView->setFrame(&frame), qvst::kResultOk);
    EXPECT_EQ(plugin.GetHostRunLoop(), static_cast<qvst::IRunLoop*>(&frame));
    EXPECT_EQ(frame.m_refs, 2);   // the view keeps the frame, the plug-in its run loop
    pView->release();
    EXPECT_EQ(frame.m_refs, 0);
    EXPECT_EQ(plugin.GetHostRunLoop(), nullptr);
}

} // namespace
