// The faces of the array builder and split drawn headless in the built-in styles, with their index
// labels, against reviewed reference pictures.
#include <gtest/gtest.h>

#include <functional>

#include "components/logic/ArrayBuilderSplit.h"
#include "tests/components/logic/FacesFixture.h"

namespace {

class ArrayFacesTest : public FacesFixture {
protected:
    // Three linked Float inputs and the free one after them.
    CInst* Builder(int linked)
    {
        auto* p = Make<CInstAllArrayBuilder>(kArrayBuilderId);
        for (int n = 0; n < linked; ++n)
            Connect(Source(kConnectorFloat), 0, p, n);
        return p;
    }
    // A Float array in, three linked outputs and the free one after them.
    CInst* Split(int linked)
    {
        auto* p = Make<CInstAllArraySplit>(kArraySplitId);
        Connect(Source(kConnectorFloatArray), 0, p, 0);
        CArrayRecorder* pWatch =
            Adopt(std::make_unique<CArrayRecorder>(&m_module, std::vector<int>(4, kConnectorFloat)));
        for (int n = 0; n < linked; ++n)
            Connect(p, n, pWatch, n);
        return p;
    }

    static constexpr INT kWidth = 80, kHeight = 120;
};

} // namespace

// Each face is drawn as reviewed and with one connector fewer, which the comparison must catch.
TEST_F(ArrayFacesTest, BuilderAndSplitWithFourVariableConnectorsMatchTheirReferencePictures)
{
    struct SCase {
        const char* golden;
        std::function<CInst*(int linked)> make;
        bool outputs;
    };
    const SCase cases[] = {
        {"array-builder", [&](int n) { return Builder(n); }, false},
        {"array-split", [&](int n) { return Split(n); }, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.golden);
        CInst* p = c.make(3);
        ASSERT_EQ(c.outputs ? p->GetOutputCount() : p->GetInputCount(), 4);
        const auto pFace = Face(p, kWidth, kHeight);
        EXPECT_TRUE(probe::MatchesGolden(*pFace, c.golden, kTolerance, kAllowed));
        const auto pFewer = Face(c.make(2), kWidth, kHeight);
        EXPECT_GT(probe::Differences(*pFace, *pFewer, kTolerance), kAllowed);
    }
}
