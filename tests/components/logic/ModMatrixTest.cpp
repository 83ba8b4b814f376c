// The modulation matrix: the routing text, the machine code of the sums run on a data block and read
// back by objdump, the clearing of unrouted outputs, routing changes, types and the records.
#include <gtest/gtest.h>

#include <cstring>

#include "components/logic/ModMatrix.h"
#include "tests/components/logic/RoutingFixture.h"
#include "tests/core/StubCodeRun.h"
#include "tests/support/ArchiveBytes.h"

namespace {

class ModMatrixTest : public RoutingFixture {
protected:
    // A matrix with Mono sources at 256, 272, ... and outputs linked to Mono consumers.
    CInstModMatrix* Matrix(int sources, int outputs, const char* pszRoutes)
    {
        CInstModMatrix* p = Make<CInstModMatrix>(kModMatrixId);
        m_pText = Feed(p, 0, kConnectorString);
        m_pText->m_s = pszRoutes;
        for (int s = 0; s < sources; ++s) {
            m_sources.push_back(Probe(kConnectorMono, "s"));
            m_sources.back()->m_offset = 256 + 16 * s;
            Connect(m_sources.back(), 0, p, s + 1);
        }
        m_pWatch = Consumers(p, std::vector<int>(static_cast<size_t>(outputs), kConnectorMono));
        return p;
    }
    static std::vector<std::vector<int>> Routes(const char* pszText, CInstModMatrix* p)
    {
        p->ParseRoutes(pszText);
        return p->GetOutputSources();
    }

    CArraySource* m_pText = nullptr;
    std::vector<CStreamProbe*> m_sources;
    CNoticeRecorder* m_pWatch = nullptr;
};

} // namespace

TEST_F(ModMatrixTest, TheSumsRunLaneWiseAndDecodeToMovapsAddpsMovaps)
{
    CInstModMatrix* p = Matrix(3, 2, "0,0,1,0,0,1");
    ASSERT_EQ(p->GetInputCount(), 5);
    ASSERT_EQ(p->GetOutputCount(), 3);
    ASSERT_EQ(p->GetOutputType(), kConnectorMono);
    EXPECT_EQ(p->GetOutputSources(), (std::vector<std::vector<int>>{{0, 1}, {0}}));

    const DWORD id = NewId();
    int offset = 1024;
    p->R2L_AllocateOffsets(id, offset, 0);
    EXPECT_EQ(p->GetOutputOffsets(), (std::vector<int>{1024, 1040, 1056}));
    for (int s = 0; s < 3; ++s)
        m_sources[static_cast<size_t>(s)]->m_offset = 256 + 16 * s;
    CStubCodeRun run;
    m_log.clear();
    p->R2L_Compile(id, 1, run.Sink(), 0);
    EXPECT_EQ(m_log, "s:compile1 s:compile1 ") << "only the routed sources, first";
    run.WriteFloats(256, {1, 2, 3, 4});
    run.WriteFloats(272, {10, 20, 30, 40});
    run.WriteFloats(288, {100, 200, 300, 400});
    ASSERT_TRUE(run.Run());
    EXPECT_EQ(run.ReadFloats(1024, 4), (std::vector<float>{11, 22, 33, 44}));
    EXPECT_EQ(run.ReadFloats(1040, 4), (std::vector<float>{1, 2, 3, 4}));

    const std::string listing = Disassemble(run.Sink().GetBytes(), run.Sink().GetSize());
    for (const char* line :
         {"0f 28 85 00 01 00 00 \tmovaps xmm0,XMMWORD PTR [rbp+0x100]", "addps  xmm0,XMMWORD PTR [rbp+0x110]",
          "movaps XMMWORD PTR [rbp+0x400],xmm0", "movaps XMMWORD PTR [rbp+0x410],xmm0"})
        EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
    EXPECT_EQ(run.Sink().GetSize(), 5 * 7);
}

TEST_F(ModMatrixTest, UnroutedOutputsAreClearedFromTheZeroVectorInPassOneOnly)
{
    CInstModMatrix* p = Matrix(1, 2, "0,1");
    const DWORD id = NewId();
    int offset = 1024;
    p->R2L_AllocateOffsets(id, offset, 0);
    const BYTE clear[] = {0x0F, 0x28, 0x85, 0x00, 0x10, 0x00, 0x00, 0x0F, 0x29, 0x85, 0x00, 0x04, 0x00, 0x00};
    for (int section = 0; section < 4; ++section) {
        SCOPED_TRACE(section);
        std::vector<BYTE> code(64);
        CCodeSink sink;
        sink.BindBytes(code.data(), 64);
        p->R2L_Compile(id, section, sink, 0);
        const int sums = 2 * 7;
        ASSERT_EQ(sink.GetSize(), section == 1 ? sums + 14 : sums);
        if (section == 1) {
            EXPECT_EQ(std::memcmp(code.data() + sums, clear, sizeof clear), 0);
        }
    }
}

TEST_F(ModMatrixTest, RoutingTextsGiveOnlyPairsOfExistingConnectors)
{
    CInstModMatrix* p = Matrix(3, 2, "");
    struct SCase {
        const char* text;
        std::vector<std::vector<int>> sources;
    };
    const SCase cases[] = {
        {"0,0,1", {{0}, {}}},           // the last number has no partner
        {"3,0,0,2", {{}, {}}},          // source 3 and output 2 are the spares
        {"1,1,1,1", {{}, {1, 1}}},      // a repeated pair adds its source twice
        {"x,1, 2 ,0\r\n-1,0", {{2}, {0}}}, // text reads as 0, blanks and line breaks do not matter
        {"", {{}, {}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Routes(c.text, p), c.sources);
    }
}

TEST_F(ModMatrixTest, ARoutingChangeTellsTheConsumersOnceAndUnlinkingTheTextEmptiesTheRoutes)
{
    CInstModMatrix* p = Matrix(2, 2, "0,0");
    int offset = 1024;
    p->R2L_AllocateOffsets(NewId(), offset, 0);
    m_pWatch->m_log.clear();
    m_pText->m_s = "0,0,1,1";
    Fire(p, 0);
    EXPECT_EQ(m_pWatch->m_log, "offset0 relink0 offset1 relink1 ");
    m_pWatch->m_log.clear();
    Fire(p, 0);
    Fire(p, 1);
    EXPECT_TRUE(m_pWatch->m_log.empty()) << "the same text, and a trigger on a source";

    Disconnect(p->GetInput(0)->GetLink(0));
    EXPECT_EQ(p->GetOutputSources(), (std::vector<std::vector<int>>{{}, {}}));
}

TEST_F(ModMatrixTest, DoubleStreamsAreMixedAsStreamAndATooSmallSinkIsNotOverrun)
{
    CInstModMatrix* p = Make<CInstModMatrix>(kModMatrixId);
    Connect(Probe(kConnectorStreamDouble, "d"), 0, p, 1);
    EXPECT_EQ(p->GetInputType(), kConnectorStream);
    EXPECT_EQ(p->GetOutputType(), kConnectorStream);

    CInstModMatrix* pSmall = Matrix(2, 1, "0,0,1,0");
    const DWORD id = NewId();
    int offset = 1024;
    pSmall->R2L_AllocateOffsets(id, offset, 0);
    std::vector<BYTE> code(24, 0xCC);
    CCodeSink sink;
    sink.BindBytes(code.data(), 16);
    pSmall->R2L_Compile(id, 2, sink, 0);
    EXPECT_TRUE(sink.HasOverflowed());
    EXPECT_EQ(sink.GetSize(), 3 * 7);
    EXPECT_EQ(std::vector<BYTE>(code.begin() + 16, code.end()), std::vector<BYTE>(8, 0xCC));
}

TEST_F(ModMatrixTest, RecordsHoldTypeCountsAndText)
{
    CInstModMatrix* pLoaded = Make<CInstModMatrix>(kModMatrixId);
    const Bytes old = Write([](CArchive& ar) { ar << int(kConnectorMono) << 1 << 0 << CString("0,0"); });
    EXPECT_EQ(Read(old, [&](CArchive& ar) { pLoaded->LoadData(ar, 171); }), 0u);
    EXPECT_EQ(pLoaded->GetInputCount(), 3);
    EXPECT_EQ(pLoaded->GetOutputCount(), 2);
    EXPECT_EQ(pLoaded->GetInput(1)->GetType(), kConnectorMono);
    EXPECT_EQ(pLoaded->GetInput(2)->GetType(), kConnectorTemplate);
    EXPECT_EQ(pLoaded->GetOutputSources(), (std::vector<std::vector<int>>{{0}}));

    CInstModMatrix* p = Matrix(2, 2, "1,0");
    Fire(p, 0);
    const Bytes saved = SaveRecord(*p);
    CInstModMatrix* pCopy = Make<CInstModMatrix>(kModMatrixId);
    LoadRecord(*pCopy, saved, 171);
    EXPECT_EQ(pCopy->GetInputCount(), 4);
    EXPECT_EQ(pCopy->GetOutputCount(), 3);
    EXPECT_EQ(pCopy->GetText(), "1,0");
    EXPECT_EQ(SaveRecord(*pCopy), saved);

    CInstModMatrix* pBad = Make<CInstModMatrix>(kModMatrixId);
    EXPECT_THROW(Read(Write([](CArchive& ar) { ar << 6 << -3 << 0 << CString(); }),
                      [&](CArchive& ar) { pBad->LoadData(ar, 171); }),
                 CArchiveException);
}
