#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "engine/Synth.h"
#include "platform/win32/DebugOutput.h"
#include "plugin/AppSettings.h"
#include "plugin/RunMode.h"
#include "ruby/RubyEdit.h"
#include "tests/support/ArchiveBytes.h"

using Gdiplus::RectF;
using Gdiplus::SizeF;

namespace {

struct SConnector {
    short type;
    const char* label;
};

// The fields of a record; which of them are written depends on the version.
struct SRecord {
    CString code = "def event i, v\n  output 0, v\nend\n";
    float width = 30.0f;
    float height = 20.0f;
    float pane = 4.0f;
    float paneOther = 1.5f;
    BYTE off = 1;
    std::vector<SConnector> inputs = {{kConnectorFloat, "x"}, {kConnectorTrigger, "go"}};
    std::vector<SConnector> outputs = {{kConnectorString, "out"}};
    Bytes state = {0x04, 0x08, 0x5b, 0x08, 0x30};
    std::map<int, int> flags = {{1, 3}, {4, 1}};
    std::vector<int> flagArray;
};

Bytes WriteData(const SRecord& r, short version)
{
    return Write([&](CArchive& ar) {
        ar << r.code << r.width << r.height;
        if (version >= 119)
            ar << r.pane << r.paneOther;
        if (version >= 120)
            ar << r.off;
        if (version >= 116) {
            ar << static_cast<int>(r.inputs.size()) << static_cast<int>(r.outputs.size());
            for (const auto* list : {&r.inputs, &r.outputs})
                for (const SConnector& c : *list)
                    ar << c.type << CString(c.label);
        }
        if (version >= 118) {
            ar << static_cast<int>(r.state.size());
            if (!r.state.empty())
                ar.Write(r.state.data(), static_cast<UINT>(r.state.size()));
        }
        if (version >= 153) {
            ar << static_cast<int>(r.flags.size());
            for (const auto& [line, flags] : r.flags)
                ar << line << flags;
        } else if (version >= 144) {
            ar << static_cast<int>(r.flagArray.size());
            for (int flags : r.flagArray)
                ar << flags;
        }
    });
}

std::unique_ptr<CInstRubyEdit> MakeRuby(CInstCustom* pParent = nullptr)
{
    return std::unique_ptr<CInstRubyEdit>(
        dynamic_cast<CInstRubyEdit*>(CreateInstById(CInstRubyEdit::kTypeId, pParent, nullptr)));
}

// Unread bytes left by LoadData of data at version.
ULONGLONG LoadData(CInstRubyEdit& ruby, const Bytes& data, short version)
{
    return Read(data, [&](CArchive& ar) { ruby.LoadData(ar, version); });
}

void ExpectConnectors(CInst* pInst, bool inputs, const std::vector<SConnector>& expected)
{
    ASSERT_EQ(static_cast<size_t>(inputs ? pInst->GetInputCount() : pInst->GetOutputCount()), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const int n = static_cast<int>(i);
        CConnectorBase* p = inputs ? static_cast<CConnectorBase*>(pInst->GetInput(n)) : pInst->GetOutput(n);
        EXPECT_EQ(p->GetType(), expected[i].type) << i;
        EXPECT_EQ(p->GetLabel(), expected[i].label) << i;
    }
}

void ExpectRect(const RectF& got, const RectF& expected)
{
    EXPECT_EQ(got.X, expected.X);
    EXPECT_EQ(got.Y, expected.Y);
    EXPECT_EQ(got.Width, expected.Width);
    EXPECT_EQ(got.Height, expected.Height);
}

class RubyEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedSettings = GetAppSettings();
        ClearDebugOutput();
    }
    void TearDown() override
    {
        GetAppSettings() = m_savedSettings;
        GetModuleContentsServices() = SModuleContentsServices();
        ClearDebugOutput();
    }
    CAppSettings m_savedSettings;
};

} // namespace

TEST_F(RubyEditTest, RecordRoundTripsByteForByteWithItsSavedState)
{
    // Switched off without save IO: the code never takes the state, the record keeps it.
    GetAppSettings().m_bAllowSaveIoWhenRubyOff = false;
    const SRecord r;
    const Bytes data = WriteData(r, 171);
    auto pRuby = MakeRuby();
    ASSERT_NE(pRuby, nullptr);
    EXPECT_EQ(LoadData(*pRuby, data, 171), 0u);
    EXPECT_EQ(pRuby->GetCode(), r.code);
    EXPECT_EQ(pRuby->GetInnerWidth(), r.width);
    EXPECT_EQ(pRuby->GetInnerHeight(), r.height);
    EXPECT_EQ(pRuby->GetSavedPaneHeight(), r.pane);
    EXPECT_EQ(pRuby->GetOutputPaneOther(), r.paneOther);
    EXPECT_TRUE(pRuby->IsInterpreterOff());
    ExpectConnectors(pRuby.get(), true, r.inputs);
    ExpectConnectors(pRuby.get(), false, r.outputs);
    EXPECT_EQ(pRuby->GetInput(1)->GetPinY(), 3);
    EXPECT_EQ(pRuby->GetOutput(0)->GetPinX(), 32);
    EXPECT_EQ(pRuby->GetState().m_lineFlags, r.flags);
    // The state could not be handed to the code, so it is kept for the next save.
    EXPECT_EQ(pRuby->GetKeptState(), r.state);
    EXPECT_EQ(Write([&](CArchive& ar) { pRuby->SaveData(ar); }), data);

    // The whole component record, through a second component made by the factory.
    const Bytes record = SaveRecord(*pRuby);
    auto pCopy = MakeRuby();
    EXPECT_EQ(LoadRecord(*pCopy, record, 171), CInstRubyEdit::kTypeId);
    EXPECT_EQ(SaveRecord(*pCopy), record);
}

TEST_F(RubyEditTest, OlderRecordsReadOnlyTheirFields)
{
    GetAppSettings().m_bAllowSaveIoWhenRubyOff = false;
    SRecord r;
    r.flagArray = {0, 3, 0};
    struct Case {
        short version;
        size_t inputs;
        float pane;
        bool off;
        size_t stateBytes;  // kept only while the code cannot take it (switched off)
        std::map<int, int> flags;
    };
    const Case cases[] = {
        {115, 0, 6.0f, false, 0, {}},
        {116, 2, 6.0f, false, 0, {}},
        {118, 2, 6.0f, false, 0, {}},
        {119, 2, 4.0f, false, 0, {}},
        {120, 2, 4.0f, true, 5, {}},
        {152, 2, 4.0f, true, 5, {{1, 3}}},
        {153, 2, 4.0f, true, 5, {{1, 3}, {4, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        auto pRuby = MakeRuby();
        EXPECT_EQ(LoadData(*pRuby, WriteData(r, c.version), c.version), 0u);
        EXPECT_EQ(static_cast<size_t>(pRuby->GetInputCount()), c.inputs);
        EXPECT_EQ(pRuby->GetSavedPaneHeight(), c.pane);
        EXPECT_EQ(pRuby->IsInterpreterOff(), c.off);
        EXPECT_EQ(pRuby->GetKeptState().size(), c.stateBytes);
        EXPECT_EQ(pRuby->GetState().m_lineFlags, c.flags);
    }
}

TEST_F(RubyEditTest, ForcePreferencesOverrideTheSavedOffFlag)
{
    struct Case {
        BYTE saved;
        bool forceOn;
        bool forceOff;
        bool off;
    };
    const Case cases[] = {
        {1, true, false, false},
        {0, false, true, true},
        {0, true, true, true},
        {2, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.saved) << c.forceOn << c.forceOff);
        GetAppSettings().m_bForceOnAllRuby = c.forceOn;
        GetAppSettings().m_bForceOffAllRuby = c.forceOff;
        SRecord r;
        r.off = c.saved;
        auto pRuby = MakeRuby();
        LoadData(*pRuby, WriteData(r, 171), 171);
        EXPECT_EQ(pRuby->IsInterpreterOff(), c.off);
    }
}

TEST_F(RubyEditTest, LoadingFitsTheConnectorListToTheRecord)
{
    auto pRuby = MakeRuby();
    SRecord r;
    r.inputs = {{kConnectorFloat, "a"}, {kConnectorInt, "b"}, {kConnectorString, "c"}};
    LoadData(*pRuby, WriteData(r, 171), 171);
    CConnectorIn* pFirst = pRuby->GetInput(0);

    r.inputs = {{kConnectorBoolean, "only"}};
    LoadData(*pRuby, WriteData(r, 171), 171);
    ASSERT_EQ(pRuby->GetInputCount(), 1);
    EXPECT_EQ(pRuby->GetInput(0), pFirst);
    ExpectConnectors(pRuby.get(), true, r.inputs);

    r.inputs = {{kConnectorFloat, "a"}, {kConnectorInt, "b"}, {kConnectorView, "v"}, {kConnectorMidi, "m"}};
    LoadData(*pRuby, WriteData(r, 171), 171);
    ExpectConnectors(pRuby.get(), true, r.inputs);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(pRuby->GetInput(j)->GetIndex(), j);
        EXPECT_EQ(pRuby->GetInput(j)->GetPinY(), 2 * j + 1);
    }
}

// The output pins stand right of the inner width; a width from a damaged record saturates.
TEST_F(RubyEditTest, OutputPinsFollowTheRecordedWidth)
{
    const struct {
        float width;
        int pinX;
    } cases[] = {{30.0f, 32}, {std::nanf(""), 0}, {7e22f, 32767}, {INFINITY, 32767}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        SRecord r;
        r.width = c.width;
        auto pRuby = MakeRuby();
        LoadData(*pRuby, WriteData(r, 171), 171);
        EXPECT_EQ(pRuby->GetOutput(0)->GetPinX(), c.pinX);
    }
}

TEST_F(RubyEditTest, ATruncatedRecordRaisesTheArchiveError)
{
    const Bytes data = WriteData(SRecord(), 171);
    for (size_t cut : {size_t{3}, data.size() - 30, data.size() - 4}) {
        SCOPED_TRACE(cut);
        auto pRuby = MakeRuby();
        const Bytes part(data.begin(), data.begin() + static_cast<long>(cut));
        EXPECT_ANY_THROW(LoadData(*pRuby, part, 171));
    }
    // A state size the file cannot hold is refused before anything is sized by it.
    SRecord r;
    r.state.clear();
    Bytes claim = WriteData(r, 118);
    const int huge = 0x7FFFFFFF;
    std::copy_n(reinterpret_cast<const BYTE*>(&huge), sizeof huge, claim.end() - sizeof huge);
    claim.insert(claim.end(), {1, 2, 3});
    auto pRuby = MakeRuby();
    EXPECT_ANY_THROW(LoadData(*pRuby, claim, 118));
    EXPECT_EQ(pRuby->GetKeptState().capacity(), 0u);

    // A negative connector count is refused and the component keeps the connectors it has.
    SRecord two;
    LoadData(*pRuby, WriteData(two, 171), 171);
    SRecord bare;
    bare.inputs.clear();
    bare.outputs.clear();
    bare.state.clear();
    bare.flags.clear();
    for (int field : {0, 1}) {
        SCOPED_TRACE(field);
        // The record ends with the two connector counts, the state size and the flag count.
        Bytes negative = WriteData(bare, 171);
        const int minus = -1 - field * 1000;
        std::copy_n(reinterpret_cast<const BYTE*>(&minus), sizeof minus, negative.end() - 16 + 4 * field);
        EXPECT_ANY_THROW(LoadData(*pRuby, negative, 171));
        ExpectConnectors(pRuby.get(), true, two.inputs);
        ExpectConnectors(pRuby.get(), false, two.outputs);
    }
}

TEST_F(RubyEditTest, CodeThatCannotRunSaysSo)
{
    // A stored error marker on code without methods is shown, the code is not evaluated.
    SRecord plain;
    plain.code = "x = 1";
    plain.flags = {{2, 0x100}, {4, 1}};
    plain.state.clear();
    auto pPlain = MakeRuby();
    ClearDebugOutput();
    LoadData(*pPlain, WriteData(plain, 171), 171);
    EXPECT_EQ(pPlain->GetErrorText(), "Line 5: error");
    EXPECT_EQ(pPlain->GetErrorLine(), 4);
    EXPECT_TRUE(TakeDebugOutput().empty());

    // Code with methods is compiled and evaluated at load, without "init".
    SRecord methods;
    methods.off = 0;
    methods.state.clear();
    auto pMethods = MakeRuby();
    LoadData(*pMethods, WriteData(methods, 171), 171);
    EXPECT_FALSE(pMethods->HasError()) << pMethods->GetErrorText().GetString();
    EXPECT_EQ(pMethods->GetValueText(), "event");
    EXPECT_TRUE(pMethods->HasEventMethod("event"));

    // Switched off, unforced items are dropped without a word.
    SRecord off;
    off.state.clear();
    auto pOff = MakeRuby();
    ClearDebugOutput();
    LoadData(*pOff, WriteData(off, 171), 171);
    EXPECT_FALSE(pOff->HasError());
    EXPECT_TRUE(TakeDebugOutput().empty());
}

TEST_F(RubyEditTest, FaceSizeAndConnectorTypes)
{
    auto pLoose = MakeRuby();
    ExpectRect(pLoose->GetBodyRect(1.0f), RectF(-1, -1, 24, 20));
    CSynth synth;
    CInstCustom root(1, nullptr, nullptr, &synth);
    auto pRuby = MakeRuby(&root);
    ExpectRect(pRuby->GetBodyRect(2.0f), RectF(-2, -2, 88, 54));
    ExpectRect(pRuby->GetLabelRect(Gdiplus::PointF(3, 4)), RectF(3, 2.5f, 44, 2));

    SRecord r;
    r.inputs.assign(14, {kConnectorFloat, "f"});
    LoadData(*pRuby, WriteData(r, 171), 171);
    EXPECT_TRUE(pRuby->Resize(SizeF(10.5f, 3)));
    EXPECT_EQ(pRuby->GetInnerWidth(), 7.0f);
    EXPECT_EQ(pRuby->GetInnerHeight(), 28.0f);
    EXPECT_EQ(pRuby->GetOutput(0)->GetPinX(), 9);
    EXPECT_FALSE(pRuby->Resize(SizeF(10.5f, 3)));

    const std::vector<int> types = {2, 3, 1, 52, 23, 24, 33, 29, 9, 15, 51, 7, 8, 12, 13, 14, 17, 18, 16, 4};
    EXPECT_EQ(pRuby->GetInputTypes(0), types);
    EXPECT_EQ(pRuby->GetOutputTypes(5), types);
}

TEST_F(RubyEditTest, ConnectorSnippetsNameTheNeighbourOfAMove)
{
    using Op = CInstRubyEdit::EConnectorOp;
    struct Case {
        Op op;
        int i;
        bool up;
        const char* text;
    };
    const Case cases[] = {
        {Op::InsertInput, 2, false, "@ins.insert(2,nil)"},
        {Op::InsertOutput, 0, false, "@outs.insert(0,nil)"},
        {Op::RemoveInput, 1, false, "@ins.delete_at(1)"},
        {Op::RemoveOutput, 3, false, "@outs.delete_at(3)"},
        {Op::MoveInput, 2, false, "@ins[2],@ins[3] = @ins[3],@ins[2]"},
        {Op::MoveOutput, 1, true, "@outs[1],@outs[0] = @outs[0],@outs[1]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CInstRubyEdit::GetConnectorSnippet(c.op, c.i, c.up), c.text);
}

TEST_F(RubyEditTest, ReleasedByItsModuleInsteadOfDeleted)
{
    const int savedMode = GetRunMode();
    SetRunMode(0);
    CSynth synth;
    auto pRoot = std::make_unique<CInstCustom>(1, nullptr, nullptr, &synth);
    CInst* pRuby = CreateInstById(CInstRubyEdit::kTypeId, pRoot.get(), nullptr);
    pRoot->GetModuleContents().AddInst(pRuby);
    CInst* pOther = CreateInstById(CInstRubyEdit::kTypeId, pRoot.get(), nullptr);
    const std::vector<CInst*>& attach = pRoot->GetAttachList();
    EXPECT_EQ(std::count(attach.begin(), attach.end(), pOther), 1);
    const auto release = GetModuleContentsServices().pfnReleaseScriptComponent;
    ASSERT_NE(release, nullptr);
    release(pOther);
    EXPECT_EQ(std::count(attach.begin(), attach.end(), pOther), 0);
    // The module's destruction hands the other one to the same teardown.
    pRoot.reset();
    SetRunMode(savedMode);
}
