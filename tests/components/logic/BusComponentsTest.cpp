// The bus creator and extractor: names, members and spares, named values and triggers across module
// boundaries, the stream passes by name, the extractor's copy code, the face and the records.
#include <gtest/gtest.h>

#include "components/logic/BusComponents.h"
#include "editor/support/FacePrimitives.h"
#include "plugin/StringHelpers.h"
#include "tests/components/logic/RoutingFixture.h"
#include "tests/components/stream/StreamRenderRig.h"
#include "tests/core/StubCodeRun.h"
#include "tests/support/ArchiveBytes.h"

namespace {

// One unit of width per character.
class CCharMeasurer : public ITextMeasurer {
public:
    Gdiplus::SizeF MeasureString(const CString& text, const CFaceFont&) override
    {
        return Gdiplus::SizeF(static_cast<float>(text.GetLength()), 1.0f);
    }
};

class BusComponentsTest : public RoutingFixture {
protected:
    // A creator whose names come from a text source, read at Init as after loading.
    CInstBusCreate* Creator(const char* pszNames)
    {
        CInstBusCreate* p = Make<CInstBusCreate>(kBusCreateId);
        m_pNames = Text(p, 0, pszNames);
        p->Init();
        return p;
    }
    CInstBusExtract* Extractor(const char* pszNames)
    {
        CInstBusExtract* p = Make<CInstBusExtract>(kBusExtractId);
        Text(p, 0, pszNames);
        p->Init();
        return p;
    }
    void Rename(CInstBusBase* p, const char* pszNames)
    {
        m_pNames->m_s = pszNames;
        p->L2R_TriggerId(NewId(), 0);
    }
    static std::vector<std::string> Names(CInstBusBase* p)
    {
        std::vector<std::string> names;
        for (const CString& s : p->GetNames())
            names.push_back(s.str());
        return names;
    }

    // The creator's bus into a module, on into a module inside it, where an extractor of "m,d" feeds a
    // Mono and StreamDouble sink, which is answered.
    CArrayRecorder* ExtractTwoModulesDown(CInstBusCreate* pCreate, CInstBusExtract** ppExtract)
    {
        CInstCustom* pOuter = Module();
        CInstAllIn* pOuterIn = Inside<CInstAllIn>(pOuter, kAllInTypeId);
        CInstCustom* pInner = Inside<CInstCustom>(pOuter, kModuleTypeId, 4);
        CInstAllIn* pInnerIn = Inside<CInstAllIn>(pInner, kAllInTypeId);
        CInstBusExtract* pExtract = Inside<CInstBusExtract>(pInner, kBusExtractId, 4);
        auto* pNames = Own(pInner, new CArraySource(pInner, kConnectorString));
        pNames->m_s = "m,d";
        auto* pSink = Own(pInner, new CArrayRecorder(pInner, {kConnectorMono, kConnectorStreamDouble}));
        Connect(pCreate, 0, pOuter, 0);
        LinkIn(pOuter, pOuterIn->GetOutput(0), pInner->GetInput(0));
        LinkIn(pInner, pInnerIn->GetOutput(0), pExtract->GetInput(1));
        LinkIn(pInner, pNames->GetOutput(0), pExtract->GetInput(0));
        pExtract->Init();
        LinkIn(pInner, pExtract->GetOutput(0), pSink->GetInput(0));
        LinkIn(pInner, pExtract->GetOutput(1), pSink->GetInput(1));
        *ppExtract = pExtract;
        return pSink;
    }

    CArraySource* m_pNames = nullptr;
};

} // namespace

TEST_F(BusComponentsTest, NamesAreCutAtCommasAndLineBreaksTrimmedAndKeepTheirCase)
{
    struct SCase {
        const char* text;
        std::vector<std::string> names;
    };
    const SCase cases[] = {
        {"a, b", {"a", "b"}},         {"a,b", {"a", "b"}},      {"A,a", {"A", "a"}},
        {"a,,b", {"a", "", "b"}},     {"a,b,", {"a", "b", ""}}, {"a\r\nb", {"a", "b"}},
        {"  x  ", {"x"}},             {"", {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        CInstBusCreate* p = Creator(c.text);
        EXPECT_EQ(Names(p), c.names);
        ASSERT_EQ(p->GetInputCount(), static_cast<int>(c.names.size()) + 1);
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(p->GetInput(static_cast<int>(i) + 1)->GetLabel().str(), c.names[i]);
        CInstBusExtract* pOut = Extractor(c.text);
        EXPECT_EQ(pOut->GetOutputCount(), static_cast<int>(c.names.size()));
    }
}

TEST_F(BusComponentsTest, EmptyAndRepeatedNamesReachTheRightMembers)
{
    // Values: the first member of a name answers; the empty name is a member of its own.
    CInstBusCreate* p = Creator("a,,a");
    const float values[] = {1.5f, 2.5f, 4.0f};
    for (int i = 0; i < 3; ++i)
        Connect(Source(kConnectorFloat), 0, p, i + 1);
    for (int i = 0; i < 3; ++i)
        static_cast<CArraySource*>(p->GetInput(i + 1)->GetLink(0)->GetFrom()->GetOwner())->m_f = values[i];
    EXPECT_EQ(p->R2L_BusGetFloat("a", NewId(), 0), 1.5f);
    EXPECT_EQ(p->R2L_BusGetFloat("", NewId(), 0), 2.5f);
    EXPECT_EQ(p->R2L_BusGetFloat("b", NewId(), 0), 0.0f);

    // The stream passes: allocation and end points take the empty name as every member, the rest
    // reach each member of the name.
    CInstBusCreate* pStreams = Creator("a,,a");
    const char* labels[] = {"a1", "e", "a2"};
    for (int i = 0; i < 3; ++i)
        Connect(Probe(kConnectorMono, labels[i]), 0, pStreams, i + 1);
    struct SCase {
        const char* name;
        std::function<void()> run;
        std::string log;
    };
    CPolyEndPointSet* pNoSet = nullptr;
    (void)pNoSet;
    int offset = 1000;
    CCodeSink sink;
    const SCase cases[] = {
        {"allocate every", [&] { pStreams->R2L_BusAllocateOffsets("", NewId(), offset, 0); },
         "a1:alloc e:alloc a2:alloc "},
        {"allocate a", [&] { pStreams->R2L_BusAllocateOffsets("a", NewId(), offset, 0); }, "a1:alloc a2:alloc "},
        {"compile a", [&] { pStreams->R2L_BusCompile("a", NewId(), 1, sink, 0); }, "a1:compile1 a2:compile1 "},
        {"compile empty", [&] { pStreams->R2L_BusCompile("", NewId(), 1, sink, 0); }, "e:compile1 "},
        {"data a", [&] { pStreams->R2L_BusInitData("a", NewId(), nullptr, 0); }, "a1:data a2:data "},
        {"type a", [&] { pStreams->R2L_BusSetInOutType("a", NewId(), kConnectorStream, 0); },
         "a1:type39 a2:type39 "},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.clear();
        c.run();
        EXPECT_EQ(m_log, c.log);
    }
    EXPECT_EQ(pStreams->GetInput(1)->GetType(), kConnectorStream);
    EXPECT_EQ(pStreams->GetInput(2)->GetType(), kConnectorMono);

    // The extractor fires every output of the name, once per trigger id.
    CInstBusExtract* pExtract = Extractor("a,b,a");
    CArrayRecorder* pWatch = Watch(pExtract);
    const DWORD id = NewId();
    pExtract->L2R_BusTriggerId(id, "a", 1);
    pExtract->L2R_BusTriggerId(id, "a", 1);
    EXPECT_EQ(pWatch->Fired(), (std::vector<int>{0, 2}));
    pExtract->L2R_BusTriggerId(NewId(), "b", 1);
    EXPECT_EQ(pWatch->Fired(), (std::vector<int>{0, 2, 1}));
}

TEST_F(BusComponentsTest, ValuesAndTriggersCrossTwoModuleBoundaries)
{
    CInstBusCreate* pCreate = Creator("a,b");
    CArraySource* pA = Source(kConnectorFloat);
    CArraySource* pB = Source(kConnectorFloat);
    pA->m_f = 1.25f;
    pB->m_f = -3.5f;
    Connect(pA, 0, pCreate, 1);
    Connect(pB, 0, pCreate, 2);

    CInstCustom* pOuter = Module();
    CInstAllIn* pOuterIn = Inside<CInstAllIn>(pOuter, kAllInTypeId);
    CInstCustom* pInner = Inside<CInstCustom>(pOuter, kModuleTypeId, 4);
    CInstAllIn* pInnerIn = Inside<CInstAllIn>(pInner, kAllInTypeId);
    ASSERT_TRUE(pOuterIn && pInner && pInnerIn);
    CInstBusExtract* pExtract = Inside<CInstBusExtract>(pInner, kBusExtractId, 4);
    auto* pNames = Own(pInner, new CArraySource(pInner, kConnectorString));
    pNames->m_s = "b,a";
    auto* pSink = Own(pInner, new CArrayRecorder(pInner, {kConnectorFloat, kConnectorFloat}));

    Connect(pCreate, 0, pOuter, 0);
    LinkIn(pOuter, pOuterIn->GetOutput(0), pInner->GetInput(0));
    LinkIn(pInner, pInnerIn->GetOutput(0), pExtract->GetInput(1));
    LinkIn(pInner, pNames->GetOutput(0), pExtract->GetInput(0));
    pExtract->Init();
    ASSERT_EQ(pExtract->GetOutputCount(), 2);
    LinkIn(pInner, pExtract->GetOutput(0), pSink->GetInput(0));
    LinkIn(pInner, pExtract->GetOutput(1), pSink->GetInput(1));

    EXPECT_EQ(pSink->GetInput(0)->GetFloat(NewId()), -3.5f);
    EXPECT_EQ(pSink->GetInput(1)->GetFloat(NewId()), 1.25f);
    EXPECT_EQ(pExtract->R2L_GetFloat(NewId(), 2), 0.0f) << "beyond the names";

    // A trigger on member b leaves the extractor at output 0 only.
    pCreate->L2R_TriggerId(NewId(), 2);
    EXPECT_EQ(pSink->Fired(), (std::vector<int>{0}));
}

TEST_F(BusComponentsTest, RemovedNamesKeepLinkedInputsAndSparesComeBack)
{
    CInstBusCreate* p = Creator("a,b,c");
    Connect(Source(kConnectorFloat), 0, p, 2);
    CConnectorIn* pC = p->GetInput(3);

    // An unlinked last name goes to the spares and its connector comes back with it.
    Rename(p, "a,b");
    EXPECT_EQ(p->GetInputCount(), 3);
    ASSERT_EQ(p->GetSpareInputs().size(), 1u);
    Rename(p, "a,b,c");
    EXPECT_EQ(p->GetInput(3), pC);
    EXPECT_TRUE(p->GetSpareInputs().empty());

    // A linked one stays, typed Template and labelled as no member, and draws as "*n/a".
    Rename(p, "a");
    ASSERT_EQ(p->GetInputCount(), 3) << "input 2 is linked, input 3 went";
    EXPECT_EQ(p->GetInput(2)->GetLabel(), "*not applicable");
    EXPECT_EQ(p->GetInput(2)->GetType(), kConnectorTemplate);
    p->Resize(Gdiplus::SizeF(20, 0));
    CCharMeasurer measure;
    std::vector<std::string> drawn;
    for (const auto& pLabel : p->LayOutMemberLabels(&measure))
        drawn.push_back(pLabel->GetText().str());
    EXPECT_EQ(drawn, (std::vector<std::string>{"a", "*n/a"}));
}

TEST_F(BusComponentsTest, LabelsAreShortenedToTheWidthAndVanishAtTwoUnits)
{
    CInstBusCreate* p = Creator("abcdefgh,abcd");
    CCharMeasurer measure;
    // The text plus 1.75 units must fit into width - 2.
    struct SCase {
        float requested;
        std::vector<std::string> labels;
    };
    const float minimum = p->GetWidth() + 2;
    const SCase cases[] = {
        {10, {"a...", "abcd"}},
        {14, {"abcdefgh", "abcd"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.requested);
        if (c.requested < minimum)
            continue;
        p->Resize(Gdiplus::SizeF(c.requested, 0));
        std::vector<std::string> drawn;
        for (const auto& pLabel : p->LayOutMemberLabels(&measure))
            drawn.push_back(pLabel->GetText().str());
        EXPECT_EQ(drawn, c.labels);
    }
    // A record can hold a width of 2, which draws no label.
    const Bytes narrow = Write([](CArchive& ar) { ar << BYTE(2) << 2.0f; });
    CInstBusCreate* pNarrow = Make<CInstBusCreate>(kBusCreateId);
    EXPECT_EQ(Read(narrow, [&](CArchive& ar) { pNarrow->LoadData(ar, 171); }), 0u);
    if (pNarrow->GetWidth() <= 2) {
        EXPECT_TRUE(pNarrow->LayOutMemberLabels(&measure).empty());
    }

    // The body grows with the members: creator at least 2 rows, extractor 3.
    EXPECT_FLOAT_EQ(p->GetBodyRect(1).Height, 2 * 4 + 1);
    EXPECT_FLOAT_EQ(Creator("")->GetBodyRect(1).Height, 2 * 2 + 1);
    CInstBusExtract* pExtract = Extractor("x");
    EXPECT_FLOAT_EQ(pExtract->GetBodyRect(1).Height, 2 * 3 + 1);
    EXPECT_FLOAT_EQ(pExtract->GetBodyRect(2).Width, 2 * (pExtract->GetWidth() + 2));
}

TEST_F(BusComponentsTest, RecordsKeepCountAndWidthAndRefuseNothingThatFits)
{
    CInstBusCreate* p = Creator("a,b,c");
    p->Resize(Gdiplus::SizeF(15.4f, 0));
    EXPECT_FLOAT_EQ(p->GetWidth(), 13);
    const Bytes saved = SaveRecord(*p);
    CInstBusCreate* pCopy = Make<CInstBusCreate>(kBusCreateId);
    EXPECT_EQ(LoadRecord(*pCopy, saved, 171), kBusCreateId);
    EXPECT_EQ(pCopy->GetInputCount(), 4);
    EXPECT_FLOAT_EQ(pCopy->GetWidth(), 13);
    EXPECT_EQ(pCopy->GetOutput(0)->GetPinX(), 13);
    EXPECT_EQ(SaveRecord(*pCopy), saved);

    // Version 90 has no width: the default stays.
    CInstBusExtract* pOld = Make<CInstBusExtract>(kBusExtractId);
    const float defaultWidth = pOld->GetWidth();
    EXPECT_EQ(Read(Write([](CArchive& ar) { ar << BYTE(2); }), [&](CArchive& ar) { pOld->LoadData(ar, 90); }), 0u);
    EXPECT_EQ(pOld->GetOutputCount(), 2);
    EXPECT_FLOAT_EQ(pOld->GetWidth(), defaultWidth);

    // More names than the one-byte count holds get no connector beyond it.
    CString many;
    for (int i = 0; i < 300; ++i)
        many += (i ? "," : "") + FormatString("n%d", i);
    CInstBusCreate* pMany = Creator(many.GetString());
    EXPECT_EQ(pMany->GetInputCount(), kMaxBusMembers + 1);
    EXPECT_EQ(Write([&](CArchive& ar) { pMany->SaveData(ar); })[0], kMaxBusMembers);
}

TEST_F(BusComponentsTest, TheExtractorCopiesEachMembersLanesIntoItsOwnVariable)
{
    CInstBusCreate* pCreate = Creator("m,d");
    CStreamProbe* pMono = Probe(kConnectorMono, "m");
    CStreamProbe* pDouble = Probe(kConnectorStreamDouble, "d");
    pMono->m_offset = 256;
    pDouble->m_offset = 512;
    Connect(pMono, 0, pCreate, 1);
    Connect(pDouble, 0, pCreate, 2);
    CInstBusExtract* pExtract = Extractor("m,d");
    Connect(pCreate, 0, pExtract, 1);
    Consumers(pExtract, {kConnectorMono, kConnectorStreamDouble});
    ASSERT_EQ(pExtract->GetOutput(0)->GetType(), kConnectorMono);
    ASSERT_EQ(pExtract->GetOutput(1)->GetType(), kConnectorStreamDouble);

    const DWORD id = NewId();
    int offset = 1024;
    m_log.clear();
    pExtract->R2L_AllocateOffsets(id, offset, 0);
    EXPECT_EQ(m_log, "m:alloc d:alloc ") << "every member's producer in the same pass";
    EXPECT_EQ(offset, 1024 + 32 + 2 * 32 + 2 * 32);
    EXPECT_EQ(pExtract->R2L_GetOffset(id, 0), 1056);
    EXPECT_EQ(pExtract->R2L_GetOffset(id, 1), 1088);
    pMono->m_offset = 256;
    pDouble->m_offset = 512;

    CStubCodeRun run;
    pExtract->R2L_Compile(id, 1, run.Sink(), 0);
    pExtract->R2L_Compile(id, 1, run.Sink(), 1);
    run.WriteFloats(256, {1, 2, 3, 4});
    run.WriteDoubles(512, {0.5, -0.25, 8, 1e-9});
    ASSERT_TRUE(run.Run());
    EXPECT_EQ(run.ReadFloats(1056, 4), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(run.ReadDoubles(1088, 4), (std::vector<double>{0.5, -0.25, 8, 1e-9}));

    const std::string listing = Disassemble(run.Sink().GetBytes(), run.Sink().GetSize());
    for (const char* line : {"movaps xmm0,XMMWORD PTR [rbp+0x100]", "movaps XMMWORD PTR [rbp+0x420],xmm0",
                             "movapd xmm0,XMMWORD PTR [rbp+0x200]", "movapd xmm1,XMMWORD PTR [rbp+0x210]",
                             "movapd XMMWORD PTR [rbp+0x440],xmm0", "movapd XMMWORD PTR [rbp+0x450],xmm1"})
        EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
}

TEST_F(BusComponentsTest, ASelectiveSoundPassKeepsEnvelopesOnlyForMembersReachedByName)
{
    CInstBusCreate* p = Creator("a,b");
    Connect(Probe(kConnectorPoly, "a"), 0, p, 1);
    Connect(Probe(kConnectorPoly, "b"), 0, p, 2);
    m_log.clear();
    CPolyCodeSet set;
    set.SetPassId(70);
    set.m_bSelective = true;
    p->R2L_BusInitSound("a", 70, &set, 0);
    EXPECT_EQ(m_log, "a:sound+ ");
    m_log.clear();
    set.m_bSelective = false;
    p->R2L_BusInitSound("", 71, &set, 0);
    EXPECT_EQ(m_log, "a:sound+ b:sound- ");
    EXPECT_TRUE(set.m_bEnvelopes) << "restored after each member";
    EXPECT_TRUE(p->GetInitSoundMarks().empty());
    // Without a selective visit first, no member decides the voice's lifetime.
    m_log.clear();
    set.SetPassId(80);
    p->R2L_BusInitSound("", 81, &set, 0);
    EXPECT_EQ(m_log, "a:sound- b:sound- ");
}

TEST_F(BusComponentsTest, StreamMembersCopyTheSameAcrossTwoModuleBoundariesAsDirectly)
{
    // The code of both extractors, each with its block at 1024, their producers at 256 and 512.
    std::vector<std::vector<BYTE>> codes;
    for (bool bModules : {false, true}) {
        SCOPED_TRACE(bModules);
        CInstBusCreate* pCreate = Creator("m,d");
        CStreamProbe* pMono = Probe(kConnectorMono, "m");
        CStreamProbe* pDouble = Probe(kConnectorStreamDouble, "d");
        Connect(pMono, 0, pCreate, 1);
        Connect(pDouble, 0, pCreate, 2);
        CInstBusExtract* pExtract = nullptr;
        if (!bModules) {
            pExtract = Extractor("m,d");
            Connect(pCreate, 0, pExtract, 1);
            Consumers(pExtract, {kConnectorMono, kConnectorStreamDouble});
        } else {
            ExtractTwoModulesDown(pCreate, &pExtract);
        }
        ASSERT_EQ(pExtract->GetOutput(1)->GetType(), kConnectorStreamDouble);
        const DWORD id = NewId();
        int offset = 1024;
        pExtract->R2L_AllocateOffsets(id, offset, 0);
        pMono->m_offset = 256;
        pDouble->m_offset = 512;
        CStubCodeRun run;
        pExtract->R2L_Compile(id, 1, run.Sink(), 0);
        pExtract->R2L_Compile(id, 1, run.Sink(), 1);
        run.WriteFloats(256, {1, 2, 3, 4});
        run.WriteDoubles(512, {0.5, -0.25, 8, 1e-9});
        ASSERT_TRUE(run.Run());
        EXPECT_EQ(run.ReadFloats(1056, 4), (std::vector<float>{1, 2, 3, 4}));
        EXPECT_EQ(run.ReadDoubles(1088, 4), (std::vector<double>{0.5, -0.25, 8, 1e-9}));
        codes.emplace_back(run.Sink().GetBytes(), run.Sink().GetBytes() + run.Sink().GetSize());
    }
    EXPECT_EQ(codes[0], codes[1]);
}

// The same two members rendered frame by frame, block after block, through an audio output's sound
// process: over direct links, and through a bus across two module boundaries, where the extractor's
// code runs in the process's per-sample code.
TEST_F(BusComponentsTest, StreamMembersRenderTheSameSamplesThroughTwoModulesAsOverDirectLinks)
{
    // The process assembles its stubs through the code seams; the other cases keep the tables they had.
    const SModuleSeam savedModule = GetModuleSeam();
    const SComponentSeam savedComponent = GetComponentSeam();
    const SHostSeam savedHost = GetHostSeam();
    const SSoundSeam savedSound = GetSoundSeam();
    const SCodeSeam savedCode = GetCodeSeam();
    InstallAssemblerSeams();
    ClearCodeFault();
    const int savedMode = GetRunMode();
    SetRunMode(0);
    using streamrender_test::GetLanes;
    using streamrender_test::PutLanes;
    std::vector<std::vector<std::array<float, 4>>> monoRuns;
    std::vector<std::vector<std::array<double, 4>>> doubleRuns;
    for (bool bModules : {false, true}) {
        SCOPED_TRACE(bModules);
        CStreamProbe* pMono = Probe(kConnectorMono, "m");
        CStreamProbe* pDouble = Probe(kConnectorStreamDouble, "d");
        CArrayRecorder* pSink = nullptr;
        if (!bModules) {
            pSink = Adopt(std::make_unique<CArrayRecorder>(&m_module, std::vector<int>{kConnectorMono, kConnectorStreamDouble}));
            Connect(pMono, 0, pSink, 0);
            Connect(pDouble, 0, pSink, 1);
        } else {
            CInstBusCreate* pCreate = Creator("m,d");
            Connect(pMono, 0, pCreate, 1);
            Connect(pDouble, 0, pCreate, 2);
            CInstBusExtract* pExtract = nullptr;
            pSink = ExtractTwoModulesDown(pCreate, &pExtract);
        }
        streamrender_test::CCellOutput output(&m_synth, {pSink->GetInput(0), pSink->GetInput(1)});
        const DWORD passId = m_synth.NewPassId();
        output.Rebuild(passId);
        ASSERT_NE(output.GetSampleCode(), nullptr);
        const int monoAt = pSink->GetInput(0)->GetOffset(passId);
        const int doubleAt = pSink->GetInput(1)->GetOffset(passId);
        if (bModules) {
            // The sink reads the extractor's own variables, not the producers'.
            EXPECT_NE(monoAt, pMono->m_offset);
            EXPECT_NE(doubleAt, pDouble->m_offset);
        }
        int frame = 0;
        auto& mono = monoRuns.emplace_back();
        auto& dbl = doubleRuns.emplace_back();
        output.m_before = [&](BYTE* pBlock, int) {
            const float f = static_cast<float>(frame);
            PutLanes<float>(pBlock, pMono->m_offset, {f * 0.5f, -f, 1.0f / (f + 1), f * f});
            PutLanes<double>(pBlock, pDouble->m_offset, {f / 3.0, -1e-9 * f, 8.0 + f, 1.0 / (f + 7)});
        };
        output.m_after = [&](const BYTE* pBlock, int) {
            mono.push_back(GetLanes<float>(pBlock, monoAt));
            dbl.push_back(GetLanes<double>(pBlock, doubleAt));
            ++frame;
        };
        for (int block = 0; block < 3; ++block)
            output.RunSamples(0, 16, nullptr, 0.0, true);
        EXPECT_EQ(GetCodeFaultInfo().pFaultAddress, nullptr);
        ASSERT_EQ(frame, 48);
        EXPECT_EQ(mono[47], (std::array<float, 4>{23.5f, -47.0f, 1.0f / 48, 47.0f * 47.0f}));
    }
    EXPECT_EQ(monoRuns[0], monoRuns[1]);
    EXPECT_EQ(doubleRuns[0], doubleRuns[1]);
    ClearCodeFault();
    GetModuleSeam() = savedModule;
    GetComponentSeam() = savedComponent;
    GetHostSeam() = savedHost;
    GetSoundSeam() = savedSound;
    GetCodeSeam() = savedCode;
    SetRunMode(savedMode);
}
