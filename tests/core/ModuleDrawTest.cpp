#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/ModuleGuiFixture.h"
#include "core/ModuleGuiRecords.h"
#include "editor/support/Styles.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/Matrix.h"
#include "tests/support/ImageProbe.h"

using Gdiplus::ARGB;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr ARGB kWhite = 0xFFFFFFFF;
constexpr ARGB kGreen = 0xFF00C000;

bool TryLockFromAnotherThread(std::recursive_mutex& mutex)
{
    bool locked = false;
    std::thread([&] {
        locked = mutex.try_lock();
        if (locked)
            mutex.unlock();
    }).join();
    return locked;
}

// A component that fills its 2 x 2 body and notes whether the view mutex was free while it drew.
class CSquare : public CInst {
public:
    CSquare(CInstCustom* pParent, float x, float y) : CInst(0, pParent, std::vector<float>{x, y}.data()) {}
    void DrawInArea(Gdiplus::Graphics* pGraphics, float scale, const RectF*, int) override
    {
        ++m_draws;
        m_mutexFreeWhileDrawing = TryLockFromAnotherThread(GetSynth()->m_viewMutex);
        Gdiplus::SolidBrush brush{Gdiplus::Color(kGreen)};
        pGraphics->FillRectangle(&brush, GetX() * scale, GetY() * scale, 2 * scale, 2 * scale);
    }
    int m_draws = 0;
    bool m_mutexFreeWhileDrawing = true;
};

class ModuleDrawTest : public ModuleGuiFixture {
protected:
    void SetUp() override
    {
        ModuleGuiFixture::SetUp();
        ResetStylesForTest();
    }
    void TearDown() override
    {
        ResetStylesForTest();
        ModuleGuiFixture::TearDown();
    }
    static std::unique_ptr<Gdiplus::Bitmap> MakeTarget(int width, int height)
    {
        auto pTarget = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppARGB);
        Gdiplus::Graphics g(pTarget.get());
        g.Clear(Gdiplus::Color(kWhite));
        return pTarget;
    }
};

} // namespace

TEST_F(ModuleDrawTest, ContentsAreDrawnShiftedByTheViewOriginUnderTheViewMutex)
{
    auto* pSquare = new CSquare(m_pModule, 15, 10);   // (120, 80) at zoom 8
    m_pModule->GetModuleContents().AddInst(pSquare);
    auto pTarget = MakeTarget(64, 64);
    Gdiplus::Graphics g(pTarget.get());
    g.TranslateTransform(3, 4);
    Gdiplus::Matrix before;
    g.GetTransform(&before);

    m_pModule->DrawContents(&g, PointF(100, 50), 8, nullptr, 0, {}, {});

    ASSERT_EQ(pSquare->m_draws, 1);
    EXPECT_FALSE(pSquare->m_mutexFreeWhileDrawing);
    EXPECT_TRUE(TryLockFromAnotherThread(m_pSynth->m_viewMutex)) << "the mutex is free afterwards";
    Gdiplus::Matrix after;
    g.GetTransform(&after);
    float b[6], a[6];
    before.GetElements(b);
    after.GetElements(a);
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(a[i], b[i]) << i;
    // 120 - 100 + 3, 80 - 50 + 4: a 16-pixel square from (23, 34).
    const probe::Box ink = probe::InkBounds(*pTarget, kGreen);
    ASSERT_TRUE(ink.found);
    EXPECT_EQ(ink.left, 23);
    EXPECT_EQ(ink.top, 34);
    EXPECT_EQ(ink.Width(), 16);
    EXPECT_EQ(ink.Height(), 16);

    // A scale that is not a number draws nothing.
    m_pModule->DrawContents(&g, PointF(0, 0), std::numeric_limits<float>::quiet_NaN(), nullptr, 0, {}, {});
    EXPECT_EQ(pSquare->m_draws, 1);
}
