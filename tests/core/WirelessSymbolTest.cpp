#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/ConnectorTypes.h"
#include "core/GenericInsts.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "core/Wireless.h"
#include "editor/support/Styles.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/win32/CodePage.h"
#include "plugin/RunMode.h"
#include "tests/support/TempDir.h"

using Gdiplus::ARGB;
using Gdiplus::Bitmap;
using Gdiplus::Color;
using Gdiplus::PointF;

namespace {

constexpr WORD kIntOutId = 401;
constexpr WORD kInId = 402;
constexpr WORD kDynamicInId = 703;
constexpr float kScale = 20.0f;

// A linked and an unlinked pair of static wireless ends: the linked sender's module holds the
// module of its receiver; the other two go by names nothing else has.
class WirelessSymbolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedMode = GetRunMode();
        SetRunMode(kRunModeEditor);
        ResetStylesForTest();
        InstallModuleSeams();
        InstallWirelessSeams();
        m_pSynth = std::make_unique<CSynth>();
        CInstCustom* pOuter = AddModule(m_pSynth->m_pTopModule);
        CInstCustom* pInner = AddModule(pOuter);
        m_pLinkedOut = static_cast<CInstWirelessOut*>(Add(kIntOutId, pOuter, "Level"));
        m_pLinkedIn = static_cast<CInstWirelessIn*>(Add(kInId, pInner, "Level"));
        m_pLonelyOut = static_cast<CInstWirelessOut*>(Add(kIntOutId, pOuter, "Nobody"));
        m_pLonelyIn = static_cast<CInstWirelessIn*>(Add(kInId, pInner, "Nothing"));
        m_pLinkedOut->ReLink();
        m_pLonelyOut->ReLink();
        ASSERT_EQ(m_pLinkedOut->GetLinkedIns().size(), 1u);
        ASSERT_EQ(m_pLinkedIn->GetLinkedOuts().size(), 1u);
        ASSERT_TRUE(m_pLonelyOut->GetLinkedIns().empty());
        ASSERT_TRUE(m_pLonelyIn->GetLinkedOuts().empty());
    }
    void TearDown() override
    {
        m_pSynth.reset();
        ResetEngineSeams();
        GetModuleContentsServices().pfnCountWirelessConnections = nullptr;
        GetModuleServices().pfnRelinkPropertiesOuts = nullptr;
        SetRunMode(m_savedMode);
        ResetStylesForTest();
    }

    static CInstCustom* AddModule(CInstCustom* pParent)
    {
        auto* p = new CInstCustom(kModuleTypeId, pParent, nullptr);
        pParent->GetModuleContents().AddInst(p);
        return p;
    }

    static CInst* Add(WORD typeId, CInstCustom* pModule, const char* pszName)
    {
        CInst* p = CreateInstById(typeId, pModule, nullptr);
        pModule->GetModuleContents().AddInst(p);
        if (auto* pOut = dynamic_cast<CInstWirelessOut*>(p)) {
            pOut->SetInputType(0, kConnectorFloat);
            pOut->SetWirelessName(pszName);
        } else if (auto* pIn = dynamic_cast<CInstWirelessIn*>(p)) {
            pIn->SetOutputType(0, kConnectorFloat);
            pIn->SetWirelessName(pszName);
        }
        return p;
    }

    int m_savedMode = kRunModeEditor;
    std::unique_ptr<CSynth> m_pSynth;
    CInstWirelessOut* m_pLinkedOut = nullptr;
    CInstWirelessIn* m_pLinkedIn = nullptr;
    CInstWirelessOut* m_pLonelyOut = nullptr;
    CInstWirelessIn* m_pLonelyIn = nullptr;
};

ARGB StyleColor(int id) { return GetSchematicStyle(id).m_color; }

ARGB PixelOf(Bitmap& bitmap, int x, int y)
{
    Color c;
    bitmap.GetPixel(x, y, &c);
    return c.GetValue();
}

TEST_F(WirelessSymbolTest, SymbolsLieInTheirRectanglesInTheColourOfTheirLinkState)
{
    const ARGB active = StyleColor(SchematicStyle::ColorWirelessPrimitiveSymbolActive);
    const ARGB idle = StyleColor(SchematicStyle::ColorWirelessPrimitiveSymbol);
    ASSERT_NE(active, idle);

    // Positions in grid units; at scale 20 a receiver at (2, 1) has its outer arc's ellipse in
    // pixels (30, 25, 20, 30) and its inner one in (38, 31, 10, 18), the dot around (46.2, 40); a
    // sender at (0, 1) has them at (110, 25, 20, 30), (112, 31, 10, 18) and around (113.8, 40).
    struct Case {
        const char* name;
        CInst* pInst;
        PointF position;
        ARGB color;
        float left, right;               // the outer rectangle's sides in pixels
        std::vector<int> paintedX, emptyX;   // along the symbol's middle row, y = 40
    };
    Bitmap bitmap(160, 80 * 4);
    const Case cases[] = {
        {"linked receiver", m_pLinkedIn, PointF(2, 1), active, 30, 50, {30, 38, 46}, {34, 42, 50}},
        {"unlinked receiver", m_pLonelyIn, PointF(2, 5), idle, 30, 50, {30, 38, 46}, {34, 42, 50}},
        {"linked sender", m_pLinkedOut, PointF(0, 9), active, 110, 130, {113, 122, 130}, {110, 118, 126}},
        {"unlinked sender", m_pLonelyOut, PointF(0, 13), idle, 110, 130, {113, 122, 130}, {110, 118, 126}},
    };
    Gdiplus::Graphics graphics(&bitmap);
    for (const Case& c : cases)
        c.pInst->DrawCustom(&graphics, c.position, kScale, nullptr, 0);

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const int top = static_cast<int>(i) * 80;
        const int middle = top + 40;
        for (int x : c.paintedX)
            EXPECT_EQ(c.color, PixelOf(bitmap, x, middle)) << c.name << " x " << x;
        for (int x : c.emptyX)
            EXPECT_EQ(0u, PixelOf(bitmap, x, middle)) << c.name << " x " << x;
        // Everything drawn in this band lies in the outer rectangle widened by half the pen, in one colour.
        int painted = 0;
        for (int y = top; y < top + 80; ++y)
            for (int x = 0; x < 160; ++x) {
                const ARGB p = PixelOf(bitmap, x, y);
                if (!p)
                    continue;
                ++painted;
                EXPECT_EQ(c.color, p) << c.name << " at " << x << "," << y - top;
                EXPECT_TRUE(x >= c.left - 3 && x <= c.right + 3 && y - top >= 25 - 3 && y - top <= 55 + 3)
                    << c.name << " at " << x << "," << y - top;
            }
        EXPECT_GT(painted, 60) << c.name;
    }

    // A folder of its own: a fixed name in the shared temporary folder may belong to another user.
    TempDir dir;
    EXPECT_EQ(Gdiplus::Ok, bitmap.SaveAsPng(Utf8ToUtf16(dir.file("wireless-symbols.png")).c_str()));
}

TEST_F(WirelessSymbolTest, ArcsOpenTowardsTheBody)
{
    // The receiver's arcs bulge to the left, the sender's to the right: the outer ellipse's far
    // side stays empty while its near side is drawn, at the top and bottom of the arcs too.
    Bitmap bitmap(160, 80);
    Gdiplus::Graphics graphics(&bitmap);
    m_pLinkedIn->DrawCustom(&graphics, PointF(2, 1), kScale, nullptr, 0);
    m_pLinkedOut->DrawCustom(&graphics, PointF(0, 1), kScale, nullptr, 0);
    struct Probe {
        int x, y;
        bool painted;
    } probes[] = {
        // receiver: outer ellipse centre (40, 40), radii 10 and 15; arc 100..260 degrees
        {31, 40, true}, {40, 26, false}, {40, 54, false}, {49, 40, false},
        // sender: outer ellipse centre (120, 40); arc 280..80 degrees
        {129, 40, true}, {120, 26, false}, {120, 54, false}, {111, 40, false},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(p.painted, PixelOf(bitmap, p.x, p.y) != 0) << p.x << "," << p.y;
}

TEST_F(WirelessSymbolTest, DynamicReceiversAndMissingGraphicsDrawNothing)
{
    CInstCustom* pModule = AddModule(m_pSynth->m_pTopModule);
    CInst* pDynamic = Add(kDynamicInId, pModule, "Level");
    ASSERT_NE(dynamic_cast<CInstWirelessIn*>(pDynamic), nullptr);
    Bitmap bitmap(160, 80);
    Gdiplus::Graphics graphics(&bitmap);
    pDynamic->DrawCustom(&graphics, PointF(2, 1), kScale, nullptr, 0);
    m_pLinkedIn->DrawCustom(nullptr, PointF(2, 1), kScale, nullptr, 0);
    m_pLinkedOut->DrawCustom(&graphics, PointF(0, 1), 0.0f, nullptr, 0);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 160; ++x)
            ASSERT_EQ(0u, PixelOf(bitmap, x, y)) << x << "," << y;
}

} // namespace
