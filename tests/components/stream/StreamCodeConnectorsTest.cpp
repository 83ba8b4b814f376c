// The code component's compile road: connectors from the declarations, spare connectors, bindings,
// data offsets, stream typing and the engine mutex.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "asm/CodeModule.h"
#include "asm/CodeVariables.h"
#include "components/stream/StreamCode.h"
#include "dsp/DspStackItem.h"
#include "engine/SoundProcess.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "plugin/AppSettings.h"
#include "StreamCodeFixture.h"

using namespace streamcode_test;

namespace {

struct SConnectorCase {
    const char* pszText;
    const char* pszInputs;
    const char* pszOutputs;   // output 0 is the String output of the text
};

const SConnectorCase kConnectorCases[] = {
    {"streamin a; streamin b; streamout c;", "a:39 b:39", ":1 c:39"},
    {"monoin m; polyin p; streamdoubleout d; monoout o;", "m:6 p:5", ":1 d:45 o:6"},
    {"floatarrayin fa[4]; intarrayin ia[8]; streamboolout q;", "fa:23 ia:24", ":1 q:44"},
    {"float x = 1;", "", ":1"},
    // A syntax error leaves a module without declarations.
    {"streamin a; streamout b; movaps xmm0, ;", "", ":1"},
};

class StreamCodeConnectors : public StreamCodeFixture, public ::testing::WithParamInterface<SConnectorCase> {};

TEST_P(StreamCodeConnectors, DeclarationsGiveTheConnectors)
{
    const SConnectorCase& c = GetParam();
    CInstStreamCode* p = AddCode(kAsmCodeTypeId, c.pszText);
    ASSERT_NE(nullptr, p->GetCodeModule());
    EXPECT_EQ(c.pszInputs, Describe(p->GetInputs()));
    EXPECT_EQ(c.pszOutputs, Describe(p->GetOutputs()));
    // New inputs sit down the left edge below output 0, outputs down the right edge.
    for (int n = 0; n < p->GetInputCount(); ++n) {
        EXPECT_EQ(0, p->GetInput(n)->GetPinX());
        EXPECT_EQ(2 * n + 3, p->GetInput(n)->GetPinY());
        EXPECT_EQ(n, p->GetInput(n)->GetIndex());
    }
    for (int n = 1; n < p->GetOutputCount(); ++n) {
        EXPECT_EQ(22, p->GetOutput(n)->GetPinX());
        EXPECT_EQ(2 * n + 1, p->GetOutput(n)->GetPinY());
        EXPECT_EQ(n, p->GetOutput(n)->GetIndex());
    }
    EXPECT_TRUE(EngineMutexIsFree());
}

INSTANTIATE_TEST_SUITE_P(Texts, StreamCodeConnectors, ::testing::ValuesIn(kConnectorCases));

TEST_F(StreamCodeFixture, RemovedOutputDeclarationKeepsALinkedOutput)
{
    CInstStreamCode* p = AddCode(kAsmCodeTypeId, "streamin a, b; streamout c, d;");
    CProbe* pProbe = Add<CProbe>();
    CConnectorOut* pLinked = p->GetOutput(1);
    Connect(pLinked, pProbe->GetInput(1));

    Edit(p, "streamin a, b;");
    // Output 2 had no link and went to the spares; output 1 shields nothing behind it but stays.
    ASSERT_EQ(2, p->GetOutputCount());
    EXPECT_EQ(pLinked, p->GetOutput(1));
    EXPECT_EQ(1, pLinked->GetLinkCount());
    EXPECT_EQ(1u, p->GetSpareOutputs().size());
    EXPECT_EQ("a:39 b:39", Describe(p->GetInputs()));

    // Declaring two outputs again takes the spare back.
    CConnectorOut* pSpare = p->GetSpareOutputs().front();
    Edit(p, "streamin a, b; streamout c, d;");
    ASSERT_EQ(3, p->GetOutputCount());
    EXPECT_EQ(pSpare, p->GetOutput(2));
    EXPECT_TRUE(p->GetSpareOutputs().empty());
}

TEST_F(StreamCodeFixture, SurplusInputsGoToTheSparesFromTheEndAndComeBack)
{
    CInstStreamCode* p = AddCode(kAsmCodeTypeId, "streamin a, b, c;");
    CConnectorIn* pB = p->GetInput(1);
    CConnectorIn* pC = p->GetInput(2);

    Edit(p, "streamin a;");
    ASSERT_EQ(1, p->GetInputCount());
    ASSERT_EQ(2u, p->GetSpareInputs().size());
    // The last one removed is the first one given back.
    EXPECT_EQ(pB, p->GetSpareInputs()[0]);
    EXPECT_EQ(pC, p->GetSpareInputs()[1]);

    Edit(p, "streamin a, x, y;");
    ASSERT_EQ(3, p->GetInputCount());
    EXPECT_EQ(pB, p->GetInput(1));
    EXPECT_EQ(pC, p->GetInput(2));
    EXPECT_EQ("a:39 x:39 y:39", Describe(p->GetInputs()));
    EXPECT_EQ(5, p->GetInput(1)->GetPinY());
}

TEST_F(StreamCodeFixture, LinkedLastInputShieldsTheInputsBeforeIt)
{
    CInstStreamCode* p = AddCode(kAsmCodeTypeId, "streamin a, b, c;");
    CProbe* pProbe = Add<CProbe>();
    Connect(pProbe->GetOutput(0), p->GetInput(2));

    // A failed assembly: no declarations, yet nothing linked is lost.
    Edit(p, "streamin a, b, c; bogus xmm0;");
    ASSERT_TRUE(p->GetCodeModule()->m_failed);
    EXPECT_EQ(3, p->GetInputCount());
    EXPECT_TRUE(p->GetSpareInputs().empty());
    EXPECT_EQ(1, p->GetInput(2)->GetLinkCount());
}

TEST_F(StreamCodeFixture, LinkArrivingAtASpareInputBringsItBack)
{
    CInstStreamCode* p = AddCode(kAsmCodeTypeId, "streamin a, b, c;");
    CConnectorIn* pC = p->GetInput(2);
    Edit(p, "streamin a;");
    ASSERT_EQ(1, p->GetInputCount());
    CProbe* pProbe = Add<CProbe>();
    // As an undo does: the link comes back to the connector object that was removed.
    CLink* pLink = m_module.AddLink(pProbe->GetOutput(0), pC);
    pLink->NotifyEnds();
    p->OnInputLinkChanged(2);
    ASSERT_EQ(3, p->GetInputCount());
    EXPECT_EQ(pC, p->GetInput(2));
}

TEST_F(StreamCodeFixture, NonStreamInputsAreBoundToTheirVariables)
{
    CInstStreamCode* p = AddCode(kAsmCodeTypeId, "floatarrayin fa[4]; streamin s; intarrayin ia[2];");
    CCodeModule* pModule = p->GetCodeModule();
    ASSERT_EQ(3, p->GetInputCount());
    struct SBinding {
        const char* pszName;
        int input;   // -1: not bound
    } cases[] = {{"fa", 0}, {"s", -1}, {"ia", 2}};
    for (const SBinding& c : cases) {
        SCOPED_TRACE(c.pszName);
        CVar* pVar = pModule->FindVariable(c.pszName);
        ASSERT_NE(nullptr, pVar);
        EXPECT_EQ(c.input < 0 ? nullptr : p->GetInput(c.input), pVar->m_pConnector);
    }
}

TEST_F(StreamCodeFixture, OffsetsPlaceOutputsThenInputsThenVariables)
{
    CInstStreamCode* p = AddCode(kAsmCodeTypeId, "streamin a; streamout b; float x; streamdoubleout d; double y;");
    CProbe* pProbe = Add<CProbe>();
    Connect(pProbe->GetOutput(0), p->GetInput(0));
    const DWORD id = m_synth.NewPassId();
    int offset = 12608;
    p->R2L_AllocateOffsets(id, offset, 1);
    CCodeModule* pModule = p->GetCodeModule();
    const int inputOffset = p->GetInput(0)->GetOffset(id);

    struct SPlace {
        const char* pszName;
        int offset;
    } places[] = {{"b", 12608}, {"d", 12624}, {"a", inputOffset}};
    for (const SPlace& c : places) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(c.offset, pModule->FindVariable(c.pszName)->m_offset);
    }
    // The plain variables follow the outputs and whatever the input's side placed.
    const int x = pModule->FindVariable("x")->m_offset;
    const int y = pModule->FindVariable("y")->m_offset;
    EXPECT_GE(x, 12656);
    EXPECT_EQ(x + pModule->FindVariable("x")->GetDataSize(), y);
    EXPECT_EQ(y + pModule->FindVariable("y")->GetDataSize(), offset);

    const int expected[] = {0, 12608, 12624, 0};
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(expected[n], p->R2L_GetOffset(id, n)) << n;

    // Once per allocation id.
    int again = offset;
    p->R2L_AllocateOffsets(id, again, 1);
    EXPECT_EQ(offset, again);
}

TEST_F(StreamCodeFixture, IncomingTypeAdaptsTheStreamConnectorsOnly)
{
    struct SCase {
        int incoming;
        const char* pszInputs;
        const char* pszOutputs;
    } cases[] = {
        {kConnectorPoly, "a:5 m:6 f:23", ":1 b:5 c:25 d:46"},
        {kConnectorMono, "a:6 m:6 f:23", ":1 b:6 c:31 d:47"},
        {kConnectorMono4, "a:28 m:6 f:23", ":1 b:28 c:31 d:48"},
        {kConnectorStream, "a:39 m:6 f:23", ":1 b:39 c:44 d:45"},
        {kConnectorFloat, "a:39 m:6 f:23", ":1 b:39 c:44 d:45"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.incoming);
        CInstStreamCode* p =
            AddCode(kAsmCodeTypeId, "streamin a; monoin m; floatarrayin f[2];"
                                    "streamout b; streamboolout c; streamdoubleout d;");
        p->R2L_SetInOutType(m_synth.NewPassId(), c.incoming, 1);
        EXPECT_EQ(c.pszInputs, Describe(p->GetInputs()));
        EXPECT_EQ(c.pszOutputs, Describe(p->GetOutputs()));
    }
}

TEST_F(StreamCodeFixture, TypeArrivingAtANonStreamOutputChangesNothing)
{
    CInstStreamCode* p = AddCode(kAsmCodeTypeId, "streamin a; monoout m; streamout s;");
    p->R2L_SetInOutType(m_synth.NewPassId(), kConnectorPoly, 1);
    EXPECT_EQ("a:39", Describe(p->GetInputs()));
    p->R2L_SetInOutType(m_synth.NewPassId(), kConnectorPoly, 2);
    EXPECT_EQ("a:5", Describe(p->GetInputs()));
    EXPECT_EQ(kConnectorPoly, p->GetStreamType());
}

TEST_F(StreamCodeFixture, LinkingAStreamOutputStartsTheTypingAfresh)
{
    CInstStreamCode* p = AddCode(kAsmCodeTypeId, "streamin a; streamout b;");
    p->R2L_SetInOutType(m_synth.NewPassId(), kConnectorPoly, 1);
    ASSERT_EQ("a:5", Describe(p->GetInputs()));
    CProbe* pProbe = Add<CProbe>();
    Connect(p->GetOutput(1), pProbe->GetInput(1));
    EXPECT_EQ("a:39", Describe(p->GetInputs()));
    EXPECT_EQ(":1 b:39", Describe(p->GetOutputs()));
    EXPECT_EQ(kConnectorStream, p->GetStreamType());
}

TEST_F(StreamCodeFixture, FaceRectanglesFollowTheTextArea)
{
    const float position[] = {10, 4};
    CInstStreamCode code(kAsmCodeTypeId, &m_module, position);
    CInstStreamCode* p = &code;
    p->Resize(Gdiplus::SizeF(10.0f, 9.0f));   // text area 6 x 7
    struct SCase {
        float scale;
        Gdiplus::RectF body;
    } cases[] = {{1, {9, 3, 10, 9}}, {2.5f, {22.5f, 7.5f, 25, 22.5f}}};
    for (const SCase& c : cases) {
        const Gdiplus::RectF r = p->GetBodyRect(c.scale);
        EXPECT_EQ(c.body.X, r.X);
        EXPECT_EQ(c.body.Y, r.Y);
        EXPECT_EQ(c.body.Width, r.Width);
        EXPECT_EQ(c.body.Height, r.Height);
    }
    const Gdiplus::RectF label = p->GetLabelRect(Gdiplus::PointF(3, 5));
    EXPECT_EQ(3, label.X);
    EXPECT_EQ(3.5f, label.Y);
    EXPECT_EQ(10, label.Width);
    EXPECT_EQ(2, label.Height);
}

TEST_F(StreamCodeFixture, AdaptedInputSendsItsTypeUpstream)
{
    CInstStreamCode* p = AddCode(kAsmCodeTypeId, "streamin a; streamout b;");
    CProbe* pProbe = Add<CProbe>();
    Connect(pProbe->GetOutput(0), p->GetInput(0));
    pProbe->m_typesReceived.clear();
    p->R2L_SetInOutType(m_synth.NewPassId(), kConnectorMono, 1);
    ASSERT_FALSE(pProbe->m_typesReceived.empty());
    EXPECT_EQ(kConnectorMono, pProbe->m_typesReceived.back());
}

TEST_F(StreamCodeFixture, InitSendsTheTypesOfMonoAndPolyInputsUpstream)
{
    struct SCase {
        const char* pszText;
        std::vector<int> upstream;   // what the probe hears when Init runs
    } cases[] = {
        {"monoin m;", {kConnectorMono}},
        {"polyin p;", {kConnectorPoly}},
        {"streamin s;", {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszText);
        CInstStreamCode* p = AddCode(kAsmCodeTypeId, c.pszText);
        CProbe* pProbe = Add<CProbe>();
        Connect(pProbe->GetOutput(0), p->GetInput(0));
        pProbe->m_typesReceived.clear();
        p->Init();
        EXPECT_EQ(c.upstream, pProbe->m_typesReceived);
    }
}

TEST_F(StreamCodeFixture, NewArrayAtAnInputReachesTheRunningData)
{
    CInstStreamCode* p = AddCode(kAsmCodeTypeId, "floatarrayin fa[3]; streamout o;");
    CProbe* pProbe = Add<CProbe>();
    pProbe->m_array = {1, 2, 3};
    Connect(pProbe->GetOutput(1), p->GetInput(0));

    const DWORD id = m_synth.NewPassId();
    int offset = 12608;
    p->R2L_AllocateOffsets(id, offset, 1);
    CMonoSoundProcess process(offset);
    p->R2L_InitData(id, &process, 1);
    const int at = p->GetCodeModule()->FindVariable("fa")->m_offset;
    auto element = [&](int j) {
        float v = 0;
        std::memcpy(&v, process.GetDataBlock() + at + 16 * j, sizeof v);
        return v;
    };
    EXPECT_EQ(2.0f, element(1));

    pProbe->m_array = {7, 8, 9};
    pProbe->GetOutput(1)->Trigger(m_synth.NewPassId());
    const float expected[] = {7, 8, 9};
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(expected[j], element(j)) << j;
    p->SetCodeModule(nullptr);
}

// ---- translation and the engine mutex ----------------------------------------------------------------

int g_translations = 0;
enum class ETranslate { Ok, TranslatorError, StdError } g_translateMode = ETranslate::Ok;

CString CountingTranslator(const CString& text)
{
    ++g_translations;
    switch (g_translateMode) {
    case ETranslate::TranslatorError: throw CDspTranslatorError("Unsupported Value Type");
    case ETranslate::StdError: throw std::runtime_error("no memory");
    case ETranslate::Ok: break;
    }
    return text;   // the test texts are assembler text already
}

class StreamCodeTranslation : public StreamCodeFixture {
protected:
    void SetUp() override
    {
        StreamCodeFixture::SetUp();
        g_translations = 0;
        g_translateMode = ETranslate::Ok;
        SetDspTranslator(&CountingTranslator);
    }
    void TearDown() override
    {
        SetDspTranslator(nullptr);
        ExportTarget = 2;
        StreamCodeFixture::TearDown();
    }
};

TEST_F(StreamCodeTranslation, DspTextIsTranslatedOnceUntilItChanges)
{
    CInstStreamCode* p = AddCode(kDspCodeTypeId, "streamout o;");
    EXPECT_EQ(1, g_translations);
    EXPECT_FALSE(p->IsTranslatePending());
    EXPECT_EQ("streamout o;", p->R2L_GetString(m_synth.NewPassId(), 0));
    EXPECT_EQ("streamout o;", p->R2L_GetString(m_synth.NewPassId(), 0));
    EXPECT_EQ(1, g_translations);
    Edit(p, "streamout q;");
    EXPECT_EQ(2, g_translations);
    EXPECT_EQ(":1 q:39", Describe(p->GetOutputs()));
}

TEST_F(StreamCodeTranslation, AssemblerTextAnswersTheModuleDump)
{
    CInstStreamCode* p = AddCode(kAsmCodeTypeId, "streamout o;");
    EXPECT_EQ(0, g_translations);
    EXPECT_EQ(p->GetCodeModule()->Dump(), p->R2L_GetString(m_synth.NewPassId(), 0));
}

TEST_F(StreamCodeTranslation, TranslatorFailureIsAFailedTranslationAndFreesTheMutex)
{
    const ETranslate modes[] = {ETranslate::TranslatorError, ETranslate::StdError};
    for (ETranslate mode : modes) {
        SCOPED_TRACE(static_cast<int>(mode));
        CInstStreamCode* p = AddCode(kDspCodeTypeId, "streamin a; streamout o;");
        ASSERT_EQ(2, p->GetOutputCount());
        g_translateMode = mode;

        Edit(p, "streamin a, b; streamout o;");
        ASSERT_NE(nullptr, p->GetCodeModule());
        EXPECT_TRUE(p->GetCodeModule()->m_failed);
        EXPECT_TRUE(p->GetCodeModule()->m_outputs.empty());
        EXPECT_TRUE(EngineMutexIsFree());
        EXPECT_EQ("", p->R2L_GetString(m_synth.NewPassId(), 0));

        // An export assembles again and meets the same failure.
        ExportTarget = 1;
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            p->SaveData(ar);
            ar.Close();
        }
        ExportTarget = 2;
        EXPECT_TRUE(EngineMutexIsFree());

        // Loading the record assembles the pending source again, without the mutex and without a throw.
        CInstStreamCode* pCopy = Add<CInstStreamCodeMaker>(kDspCodeTypeId);
        file.SeekToBegin();
        {
            CArchive ar(&file, CArchive::load);
            EXPECT_NO_THROW(pCopy->LoadData(ar, 171));
        }
        ASSERT_NE(nullptr, pCopy->GetCodeModule());
        EXPECT_TRUE(pCopy->GetCodeModule()->m_failed);
        EXPECT_TRUE(EngineMutexIsFree());
        g_translateMode = ETranslate::Ok;
    }
}

TEST_F(StreamCodeTranslation, TypingCompilesOnlyWithThePreference)
{
    CAppSettings& settings = GetAppSettings();
    const BYTE saved = settings.m_bCompileAsYouType;
    CInstStreamCode* p = AddCode(kAsmCodeTypeId, "streamout o;");
    CProbe* pProbe = Add<CProbe>();
    Connect(p->GetOutput(0), pProbe->GetInput(0));

    struct SCase {
        BYTE preference;
        const char* pszText;
        const char* pszOutputs;
    } cases[] = {{0, "streamout o, p;", ":1 o:39"}, {1, "streamout o, p;", ":1 o:39 p:39"}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.preference);
        settings.m_bCompileAsYouType = c.preference;
        Edit(p, "streamout o;");
        const int triggers = pProbe->m_textTriggers;
        CMultiLineStateData state;
        state.m_text = c.pszText;
        p->OnTextChanged(state);
        EXPECT_EQ(c.pszOutputs, Describe(p->GetOutputs()));
        EXPECT_EQ(triggers + 1, pProbe->m_textTriggers);
        EXPECT_EQ(c.pszText, p->GetState().m_text);
        EXPECT_TRUE(EngineMutexIsFree());
    }
    settings.m_bCompileAsYouType = saved;
}

TEST_F(StreamCodeFixture, WithoutAnEngineNothingCompiles)
{
    CInstCustom loose(0, nullptr, nullptr);
    CInstStreamCode code(kAsmCodeTypeId, &loose, nullptr);
    Edit(&code, "streamin a; streamout b;");
    EXPECT_EQ(nullptr, code.GetCodeModule());
    EXPECT_EQ(0, code.GetInputCount());
    EXPECT_EQ("", code.R2L_GetString(1, 0));
}

TEST_F(StreamCodeFixture, ResizeKeepsRoomForTheConnectors)
{
    struct SCase {
        float w, h;
        float width, height;
    } cases[] = {{10, 3, 6, 8}, {2, 30, 1, 28}, {24.6f, 12.4f, 21, 10}};
    CInstStreamCode* p = AddCode(kAsmCodeTypeId, "streamin a, b, c; streamout o;");
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.w);
        p->Resize(Gdiplus::SizeF(c.w, c.h));
        EXPECT_EQ(c.width, p->GetTextWidth());
        EXPECT_EQ(c.height, p->GetTextHeight());
        for (CConnectorOut* pOut : p->GetOutputs())
            EXPECT_EQ(static_cast<int>(c.width) + 2, pOut->GetPinX());
    }
    EXPECT_FALSE(p->Resize(Gdiplus::SizeF(24.6f, 12.4f)));

    // Sizes from records may be anything: the pins stay beside the face within their 16-bit offsets.
    const struct {
        float w, h;
        int pinX;
    } wild[] = {{NAN, NAN, 3}, {1e30f, 1e30f, 32767}, {-INFINITY, 0, 3}};
    for (const auto& c : wild) {
        SCOPED_TRACE(c.w);
        p->Resize(Gdiplus::SizeF(c.w, c.h));
        p->AddOutput(kConnectorStream, false);
        for (CConnectorOut* pOut : p->GetOutputs())
            EXPECT_EQ(c.pinX, pOut->GetPinX());
    }
}

TEST_F(StreamCodeFixture, InitFiresTheTextOutputOnlyAfterALoadTimeAssembly)
{
    CInstStreamCode* p = AddCode(kAsmCodeTypeId, "streamout o;");
    CProbe* pProbe = Add<CProbe>();
    Connect(p->GetOutput(0), pProbe->GetInput(0));
    ASSERT_TRUE(p->WillFireOnInit());
    int before = pProbe->m_textTriggers;
    p->Init();
    EXPECT_EQ(before + 1, pProbe->m_textTriggers);
}

} // namespace

// A text that parses but jumps to a label it never defines fails its assembly, and the component
// shows the error as it does a syntax error, until the text is mended.
TEST_F(StreamCodeFixture, JumpToAnUndefinedLabelShowsACodeError)
{
    CInstStreamCode* p = AddCode(kAsmCodeTypeId, "streamout o; jmp nowhere; ret;");
    ASSERT_NE(nullptr, p->GetCodeModule());
    EXPECT_TRUE(p->GetCodeModule()->m_failed);
    EXPECT_TRUE(p->HasCodeError());
    EXPECT_TRUE(m_module.HasError());
    // The parser finds nothing wrong with the grammar and leaves the error standing.
    p->GetDrawEditor().Reparse();
    EXPECT_TRUE(p->HasCodeError());

    Edit(p, "streamout o; jmp there; there: ret;");
    EXPECT_FALSE(p->GetCodeModule()->m_failed);
    EXPECT_FALSE(p->HasCodeError());
    EXPECT_FALSE(m_module.HasError());
}
