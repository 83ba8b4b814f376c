// The faces of the routing components drawn headless in the built-in styles: pixel probes of what
// each face shows, and the whole face against a reviewed reference picture.
#include <gtest/gtest.h>

#include <functional>

#include "components/logic/BusComponents.h"
#include "components/logic/GrowingConnectors.h"
#include "components/logic/IndexSelector.h"
#include "components/logic/ModMatrix.h"
#include "components/logic/Multiplexer.h"
#include "components/logic/Selector.h"
#include "tests/components/logic/FacesFixture.h"

namespace {

class RoutingFacesTest : public FacesFixture {
protected:
    // The line's middle, from and to in grid units from the face's position.
    static Gdiplus::ARGB Middle(const Gdiplus::Bitmap& page, Gdiplus::PointF from, Gdiplus::PointF to)
    {
        return probe::At(page, INT((1 + (from.X + to.X) / 2) * kZoom + 0.5f), INT((2 + (from.Y + to.Y) / 2) * kZoom + 0.5f));
    }

    CInstBusCreate* Creator(const char* pszNames)
    {
        CInstBusCreate* p = Make<CInstBusCreate>(kBusCreateId);
        Text(p, 0, pszNames);
        p->Init();
        return p;
    }
    // "a,b" with output b linked, then renamed to the names.
    CInstBusExtract* Extractor(const char* pszNames)
    {
        CInstBusExtract* p = Make<CInstBusExtract>(kBusExtractId);
        CArraySource* pNames = Text(p, 0, "a,b");
        p->Init();
        Connect(p, 1, Adopt(std::make_unique<CArrayRecorder>(&m_module, std::vector<int>{kConnectorFloat})), 0);
        pNames->m_s = pszNames;
        p->L2R_TriggerId(NewId(), 0);
        return p;
    }
    // Three linked Float outputs, the index on input 0.
    CInstMultiplexer* Mux(int index)
    {
        CInstMultiplexer* p = Make<CInstMultiplexer>(kMultiplexerId);
        Feed(p, 0, kConnectorInt)->m_i = index;
        Connect(Source(kConnectorFloat), 0, p, 1);
        CArrayRecorder* pWatch = Adopt(std::make_unique<CArrayRecorder>(&m_module, std::vector<int>(3, kConnectorFloat)));
        for (int n = 0; n < 3; ++n)
            Connect(p, n, pWatch, n);
        p->L2R_TriggerId(NewId(), 0);
        return p;
    }
    // Three Mono sources and two outputs.
    CInstModMatrix* Matrix(const char* pszRoutes)
    {
        CInstModMatrix* p = Make<CInstModMatrix>(kModMatrixId);
        Feed(p, 0, kConnectorString)->m_s = pszRoutes;
        for (int s = 0; s < 3; ++s)
            Connect(Source(kConnectorMono), 0, p, s + 1);
        CArrayRecorder* pWatch = Adopt(std::make_unique<CArrayRecorder>(&m_module, std::vector<int>(2, kConnectorMono)));
        for (int n = 0; n < 2; ++n)
            Connect(p, n, pWatch, n);
        p->L2R_TriggerId(NewId(), 0);
        return p;
    }
    // Three linked Float data inputs.
    CInstSelector* Selector(int index)
    {
        CInstSelector* p = Make<CInstSelector>(kSelectorId);
        Feed(p, 0, kConnectorInt)->m_i = index;
        for (int n = 0; n < 3; ++n)
            Connect(Source(kConnectorFloat), 0, p, n + 1);
        p->L2R_TriggerId(NewId(), 0);
        return p;
    }

    CInstIndexSelector* Options(const char* pszOptions, int selected)
    {
        CInstIndexSelector* p = Make<CInstIndexSelector>(kIndexSelectorId);
        Text(p, 0, pszOptions);
        p->Init();
        p->Select(selected, false);
        return p;
    }

    static constexpr INT kWidth = 96, kHeight = 120;
};

} // namespace

// Each face is drawn twice: as reviewed, and with one thing changed (a name, the index, a route), which
// the comparison must catch, so the tolerance cannot hide a changed face.
TEST_F(RoutingFacesTest, FacesMatchTheirReferencePicturesAndAChangedFaceDoesNot)
{
    struct SCase {
        const char* golden;
        std::function<CInst*(bool changed)> make;
    };
    const SCase cases[] = {
        // The long name is cut with "...".
        {"routing-bus-create", [&](bool c) { return Creator(c ? "alpha,d,a much longer name" : "alpha,b,a much longer name"); }},
        // The removed linked name shows "*n/a".
        {"routing-bus-extract", [&](bool c) { return Extractor(c ? "a,b" : "a"); }},
        {"routing-multiplexer", [&](bool c) { return Mux(c ? 2 : 1); }},
        {"routing-mod-matrix", [&](bool c) { return Matrix(c ? "0,0,1,0" : "0,0,1,0,0,1"); }},
        {"routing-selector", [&](bool c) { return Selector(c ? 2 : 1); }},
        {"routing-index-selector", [&](bool c) { return Options("red,green,blue", c ? 2 : 1); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.golden);
        const auto pFace = Face(c.make(false), kWidth, kHeight);
        EXPECT_TRUE(probe::MatchesGolden(*pFace, c.golden, kTolerance, kAllowed));
        const auto pChanged = Face(c.make(true), kWidth, kHeight);
        EXPECT_GT(probe::Differences(*pFace, *pChanged, kTolerance), kAllowed);
    }
}

// The routing lines run from the selected input's row to the selected output's row in the link colour.
TEST_F(RoutingFacesTest, RoutingLinesJoinTheSelectedRows)
{
    // From the input side at row from to the output pins at row to (grid units from the position).
    struct SLine {
        float from, to;
        bool drawn;
    };
    struct SCase {
        const char* what;
        std::function<CInst*()> make;
        std::vector<SLine> lines;
    };
    // Data inputs sit at rows 5, 7, ..., outputs at 3, 5, ...
    const SCase cases[] = {
        {"multiplexer index 1", [&] { return Mux(1); }, {{5, 5, true}, {5, 7, false}}},
        {"selector index 1", [&] { return Selector(1); }, {{7, 3, true}, {5, 3, false}}},
        {"matrix 0>0, 1>0, 0>1",
         [&] { return Matrix("0,0,1,0,0,1"); },
         {{5, 3, true}, {7, 3, true}, {5, 5, true}, {9, 3, false}, {7, 5, false}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CInst* p = c.make();
        const float right = GrowingFaceWidth(*p) - 2;
        const Gdiplus::ARGB link = p->GetOutput(0)->GetLinkColor(0.0f).GetValue();
        const auto pFace = Face(p, kWidth, kHeight);
        for (const SLine& line : c.lines) {
            SCOPED_TRACE(std::to_string(line.from) + " to " + std::to_string(line.to));
            const Gdiplus::ARGB at = Middle(*pFace, Gdiplus::PointF(0, line.from), Gdiplus::PointF(right, line.to));
            if (line.drawn)
                EXPECT_TRUE(probe::Near(at, link, 24)) << std::hex << at << " " << link;
            else
                EXPECT_FALSE(probe::Near(at, link, 32)) << std::hex << at << " " << link;
        }
    }
}
