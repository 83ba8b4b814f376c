#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/BuiltinModules.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/GenericInsts.h"
#include "core/InstCustom.h"
#include "core/InstErrors.h"
#include "core/InstFactory.h"
#include "core/InstSymbol.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/ModuleIO.h"
#include "core/ModuleRecord.h"
#include "core/SymbolTable.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/File.h"
#include "platform/win32/Resources.h"
#include "plugin/RunMode.h"

using Gdiplus::RectF;
using Bytes = std::vector<BYTE>;
using Writer = std::function<void(CArchive&)>;

namespace {

// A free slot of the descriptor table (no type uses 806 to 899).
constexpr WORD kProbeId = 881;
constexpr WORD kFrontGuiId = 1191;
constexpr WORD kPropertiesGuiId = 1192;
constexpr short kVersion = 171;

// Inputs Float, Trigger; outputs Float, Trigger.
void RegisterProbeDescriptor()
{
    if (GetInstSymbol(kProbeId))
        return;
    CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kProbeId);
    p->SetFaceRect(RectF(0, 0, 4, 4));
    p->AddInput(1, kConnectorFloat, "", "");
    p->AddInput(3, kConnectorTrigger, "", "");
    p->AddOutput(1, kConnectorFloat, "", "");
    p->AddOutput(3, kConnectorTrigger, "", "");
}

// Answers its value at output 0 and counts the triggers that reach it.
class CProbe : public CInst {
public:
    CProbe(CInstCustom* pParent, const float* pPosition) : CInst(kProbeId, pParent, pPosition) {}
    float R2L_GetFloat(DWORD, int index) override { return index == 0 ? m_value : 0.0f; }
    void L2R_TriggerId(DWORD, int index) override { m_triggers.push_back(index); }
    float m_value = 0;
    std::vector<int> m_triggers;
};

// A module GUI that registers with its module as the real ones do.
class CTestGui : public CInstModuleGui {
public:
    CTestGui(WORD typeId, CInstCustom* pParent, const float* pPosition)
        : CInstModuleGui(typeId, pParent, pPosition, true)
    {
        if (pParent)
            pParent->AddModuleGui(this);
    }
    ~CTestGui() override
    {
        if (GetParent())
            GetParent()->RemoveModuleGui(this);
    }
    // The records here carry only the base part of a GUI component.
    void LoadData(CArchive&, short) override {}
    void SaveData(CArchive&) override {}
};

// A hidden set whose record is one byte.
class CByteSet : public CImplicitPanelSet {
public:
    explicit CByteSet(bool enabled) : m_enabled(enabled) {}
    bool IsEnabled() const override { return m_enabled; }
    bool IsReEnablePending() const override { return false; }
    void Enable(bool on) override { m_enabled = on; }
    void Displace() override { m_enabled = false; }
    void Load(CArchive& ar, short) override { ar >> m_data; }
    void Save(CArchive& ar) override { ar << m_data; }
    CInstModuleGui* GetGui() const override { return nullptr; }
    CInst* GetWirelessIn() const override { return nullptr; }
    CInst* GetWirelessOut() const override { return nullptr; }
    void RaiseReceiverOrder(int amount) override { m_raised += amount; }
    bool m_enabled;
    BYTE m_data = 0;
    int m_raised = 0;
};

Bytes Write(const Writer& write)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        write(ar);
        ar.Close();
    }
    return Bytes(file.GetData(), file.GetData() + file.GetLength());
}

// Runs read over the bytes; answers the bytes it left unread.
ULONGLONG Read(const Bytes& bytes, const std::function<void(CArchive&)>& read)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    read(ar);
    return ar.GetBytesLeft();
}

// The offset of the first byte that differs (or the shorter length), -1 when both are equal.
long FirstDifference(const Bytes& a, const Bytes& b)
{
    const auto [pa, pb] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return pa == a.end() && pb == b.end() ? -1 : static_cast<long>(pa - a.begin());
}

Bytes SaveModule(CInstCustom& module)
{
    return Write([&](CArchive& ar) { module.Save(ar); });
}

// A module record as Load reads it (after the type id); the parts that vary are fields.
struct SModuleFields {
    const char* label = "m";
    int x = 3, y = 4;
    Writer contents = [](CArchive& ar) { ar << BYTE(0) << SHORT(0); };
    int width = 6, height = 3;
    BYTE state = 0;
    SHORT syncId = 0;
    BYTE guiMode = 0;
    BYTE hiddenGui = 0;
    Writer hiddenGuiRecord;
    BYTE hiddenProperties = 0;
    BYTE panelFlags = 0;
    BYTE shiftX = 0, shiftY = 0;
    BYTE sound = 0;
};

void WriteModuleFields(CArchive& ar, short version, const SModuleFields& f)
{
    ar << 8.0f << 0.0f << 0.0f << CString(f.label);
    if (version <= 120)
        ar << static_cast<BYTE>(f.x) << static_cast<BYTE>(f.y);
    else
        ar << static_cast<WORD>(f.x) << static_cast<WORD>(f.y);
    f.contents(ar);
    ar << f.width << f.height << f.state;
    if (f.state & 1)
        ar << f.syncId;
    ar << f.guiMode << f.hiddenGui;
    if (f.hiddenGui && f.hiddenGuiRecord)
        f.hiddenGuiRecord(ar);
    ar << f.hiddenProperties << f.panelFlags;
    if (f.guiMode == 1 || f.guiMode == 3)
        ar << f.shiftX << f.shiftY;
    if (version >= 101)
        ar << f.sound;
}

void WriteComponent(CArchive& ar, short version, WORD typeId, int x = 1, int y = 2)
{
    ar << typeId;
    if (version < 121)
        ar << static_cast<BYTE>(x) << static_cast<BYTE>(y);
    else
        ar << static_cast<WORD>(x) << static_cast<WORD>(y);
    ar << CString();
}

// A link record without bend points, in the layout of the version.
void WriteLink(CArchive& ar, short version, SHORT from, BYTE output, SHORT to, BYTE input)
{
    ar << BYTE(0) << from << output << to << input;
    if (version >= 62)
        ar << BYTE(0) << BYTE(0);
    if (version >= 165)
        ar << BYTE(0) << BYTE(0);
}

class ModuleRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterProbeDescriptor();
        m_savedMode = GetRunMode();
        SetRunMode(kRunModeEditor);
        m_savedAccess = GetLinkModuleAccess();
        InstallModuleSeams();
        // The built-in panels are written with the factory's own creators.
        RegisterBuiltinModules();
        InstCreatorFn* pTable = GetInstCreatorTable();
        for (WORD id : {kProbeId, kFrontGuiId, kPropertiesGuiId})
            m_savedCreators.emplace_back(id, pTable[id]);
        pTable[kProbeId] = [](WORD, CInstCustom* pParent, const float* pPosition) -> CInst* {
            return new CProbe(pParent, pPosition);
        };
        pTable[kFrontGuiId] = pTable[kPropertiesGuiId] = [](WORD id, CInstCustom* pParent,
                                                            const float* pPosition) -> CInst* {
            return new CTestGui(id, pParent, pPosition);
        };
    }
    void TearDown() override
    {
        InstCreatorFn* pTable = GetInstCreatorTable();
        for (const auto& [id, pfn] : m_savedCreators)
            pTable[id] = pfn;
        GetImplicitPanelFactory() = SImplicitPanelFactory();
        ResetEngineSeams();
        GetLinkModuleAccess() = m_savedAccess;
        SetRunMode(m_savedMode);
    }

    template <class T = CProbe> T* Add(CInstCustom* pModule, WORD typeId = kProbeId, float x = 1, float y = 2)
    {
        const float at[2] = {x, y};
        CInst* p = CreateInstById(typeId, pModule, at);
        pModule->GetModuleContents().AddInst(p);
        return static_cast<T*>(p);
    }
    CInstCustom* AddModule(CInstCustom* pParent, const char* label)
    {
        CInstCustom* p = Add<CInstCustom>(pParent, kModuleTypeId, 20, 30);
        p->SetLabel(label);
        return p;
    }
    // A module with one input and one output joined through the rest of its contents.
    CInstCustom* AddPassModule(CInstCustom* pParent, const char* label)
    {
        CInstCustom* p = AddModule(pParent, label);
        Add<CInst>(p, kAllInTypeId, 2, 4);
        Add<CInst>(p, kAllOutTypeId, 30, 4);
        return p;
    }
    // Reads a module record saved by Save (type id first).
    static std::unique_ptr<CInstCustom> LoadModule(const Bytes& bytes, short version = kVersion,
                                                   CSynth* pSynth = nullptr, ULONGLONG* pLeft = nullptr)
    {
        auto pModule = std::make_unique<CInstCustom>(kModuleTypeId, nullptr, nullptr, pSynth);
        const ULONGLONG left = Read(bytes, [&](CArchive& ar) {
            WORD typeId = 0;
            ar >> typeId;
            EXPECT_EQ(typeId, kModuleTypeId);
            pModule->Load(ar, version);
        });
        if (pLeft)
            *pLeft = left;
        return pModule;
    }
    static Bytes ModuleBytes(short version, const SModuleFields& fields)
    {
        return Write([&](CArchive& ar) {
            ar << kModuleTypeId;
            WriteModuleFields(ar, version, fields);
        });
    }

    int m_savedMode = kRunModeEditor;
    SLinkModuleAccess m_savedAccess;
    std::vector<std::pair<WORD, InstCreatorFn>> m_savedCreators;
};

// ---- round trip and boundaries ------------------------------------------------------------------------

TEST_F(ModuleRecordTest, NestedModulesRoundTripByteForByteAndCarryValuesAndTriggersAcrossBoundaries)
{
    CInstCustom root(kModuleTypeId, nullptr, nullptr);
    root.SetLabel("root");
    CProbe* pSource = Add(&root, kProbeId, 1, 1);
    CInstCustom* pOuter = AddPassModule(&root, "outer");
    CProbe* pSink = Add(&root, kProbeId, 60, 1);
    CInstCustom* pInner = AddPassModule(pOuter, "inner");
    CProbe* pMiddle = Add(pInner, kProbeId, 12, 4);
    pOuter->SetSyncId(3);
    pOuter->SetPropertiesPinned(true);
    pInner->Resize(Gdiplus::SizeF(11, 5));
    // In, out of the inner module: its input component, the probe, its output component.
    pInner->LinkByIndex(pInner->GetContents()[0], 0, pMiddle, 0);
    pInner->LinkByIndex(pMiddle, 0, pInner->GetContents()[1], 0);
    pOuter->LinkByIndex(pOuter->GetContents()[0], 0, pInner, 0);
    pOuter->LinkByIndex(pInner, 0, pOuter->GetContents()[1], 0);
    root.LinkByIndex(pSource, 0, pOuter, 0);
    root.LinkByIndex(pOuter, 0, pSink, 0);
    root.GetLinks()[0]->EnsurePoints().Add(Gdiplus::PointF(5, 6));
    // As the editor does after an edit: the modules size themselves to their connectors.
    pOuter->OnGuiChanged();

    const Bytes first = SaveModule(root);
    ULONGLONG left = 1;
    std::unique_ptr<CInstCustom> pLoaded = LoadModule(first, kVersion, nullptr, &left);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(FirstDifference(SaveModule(*pLoaded), first), -1);

    ASSERT_EQ(pLoaded->GetContents().size(), 3u);
    auto* pSourceCopy = static_cast<CProbe*>(pLoaded->GetContents()[0]);
    auto* pOuterCopy = static_cast<CInstCustom*>(pLoaded->GetContents()[1]);
    auto* pSinkCopy = static_cast<CProbe*>(pLoaded->GetContents()[2]);
    auto* pInnerCopy = static_cast<CInstCustom*>(pOuterCopy->GetContents()[2]);
    auto* pMiddleCopy = static_cast<CProbe*>(pInnerCopy->GetContents()[2]);
    EXPECT_EQ(pOuterCopy->GetLabel(), "outer");
    EXPECT_EQ(pOuterCopy->GetSyncId(), 3);
    EXPECT_TRUE(pOuterCopy->IsPropertiesPinned());
    EXPECT_EQ(pInnerCopy->GetOwnWidth(), 9);
    EXPECT_EQ(pLoaded->GetLinks().size(), 2u);

    // Outwards: the sink pulls the middle probe's value and hears its trigger.
    pMiddleCopy->m_value = 2.5f;
    EXPECT_FLOAT_EQ(pSinkCopy->GetInput(0)->GetFloat(pLoaded->NewTriggerId()), 2.5f);
    pMiddleCopy->GetOutput(0)->Trigger(pLoaded->NewTriggerId());
    EXPECT_EQ(pSinkCopy->m_triggers, (std::vector<int>{0}));
    // Inwards: the middle probe pulls the source's value and hears its trigger.
    pSourceCopy->m_value = -4.0f;
    EXPECT_FLOAT_EQ(pMiddleCopy->GetInput(0)->GetFloat(pLoaded->NewTriggerId()), -4.0f);
    pSourceCopy->GetOutput(0)->Trigger(pLoaded->NewTriggerId());
    EXPECT_EQ(pMiddleCopy->m_triggers, (std::vector<int>{0}));
}

// ---- counts -----------------------------------------------------------------------------------------------

TEST_F(ModuleRecordTest, ComponentCountEscapeDependsOnTheVersion)
{
    struct Case {
        short version;
        int stored;       // components in the record
        bool longCount;   // 255 followed by a 16-bit count
        size_t expected;
    };
    const Case cases[] = {
        {106, 255, false, 255},
        {107, 300, true, 300},
        {107, 254, false, 254},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + "/" + std::to_string(c.stored));
        const Bytes bytes = Write([&](CArchive& ar) {
            if (c.longCount)
                ar << BYTE(255) << static_cast<SHORT>(c.stored);
            else
                ar << static_cast<BYTE>(c.stored);
            for (int i = 0; i < c.stored; ++i)
                WriteComponent(ar, c.version, kProbeId);
            ar << SHORT(0);
        });
        CInstCustom module(kModuleTypeId, nullptr, nullptr);
        EXPECT_EQ(Read(bytes, [&](CArchive& ar) { module.GetModuleContents().Load(ar, c.version); }), 0u);
        EXPECT_EQ(module.GetContents().size(), c.expected);
        EXPECT_EQ(module.GetContents().back()->GetContentsIndex(), static_cast<short>(c.expected - 1));
    }
}

TEST_F(ModuleRecordTest, WriterEscapesLongCountsAndAlwaysWritesWideLinkCounts)
{
    const struct {
        int components;
        Bytes head;
    } cases[] = {{254, {254}}, {255, {255, 255, 0}}, {300, {255, 0x2C, 0x01}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.components);
        CInstCustom module(kModuleTypeId, nullptr, nullptr);
        for (int i = 0; i < c.components; ++i)
            Add(&module);
        const Bytes bytes = Write([&](CArchive& ar) { module.GetModuleContents().Save(ar); });
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(c.head.size())), c.head);
        EXPECT_EQ(Bytes(bytes.end() - 2, bytes.end()), (Bytes{0, 0}));
    }
}

TEST_F(ModuleRecordTest, OldRecordsHaveNarrowLinkCounts)
{
    const short version = 77;
    const Bytes bytes = Write([&](CArchive& ar) {
        ar << BYTE(2);
        WriteComponent(ar, version, kProbeId);
        WriteComponent(ar, version, kProbeId);
        ar << BYTE(1);
        WriteLink(ar, version, 0, 0, 1, 0);
    });
    CInstCustom module(kModuleTypeId, nullptr, nullptr);
    EXPECT_EQ(Read(bytes, [&](CArchive& ar) { module.GetModuleContents().Load(ar, version); }), 0u);
    ASSERT_EQ(module.GetLinks().size(), 1u);
    EXPECT_EQ(module.GetLinks()[0]->GetTo(), module.GetContents()[1]->GetInput(0));
}

TEST_F(ModuleRecordTest, LinksToMissingConnectorsAreDroppedAndTheRestKept)
{
    const Bytes bytes = Write([&](CArchive& ar) {
        ar << BYTE(2);
        WriteComponent(ar, kVersion, kProbeId);
        WriteComponent(ar, kVersion, kProbeId);
        ar << SHORT(3);
        WriteLink(ar, kVersion, 0, 7, 1, 0);   // the probe has two outputs
        WriteLink(ar, kVersion, 0, 0, 1, 0);
        WriteLink(ar, kVersion, 0, 1, 1, 9);
    });
    CInstCustom module(kModuleTypeId, nullptr, nullptr);
    EXPECT_EQ(Read(bytes, [&](CArchive& ar) { module.GetModuleContents().Load(ar, kVersion); }), 0u);
    ASSERT_EQ(module.GetLinks().size(), 1u);
    EXPECT_EQ(module.GetLinks()[0]->GetFrom(), module.GetContents()[0]->GetOutput(0));
}

// ---- export purge -------------------------------------------------------------------------------------------

TEST_F(ModuleRecordTest, ExportLeavesOutPurgeableModulesAndTheirLinks)
{
    CSynth synth;
    CInstCustom module(kModuleTypeId, nullptr, nullptr, &synth);
    CProbe* p0 = Add(&module);
    CProbe* p1 = Add(&module);
    CInstCustom* pPurged = AddPassModule(&module, "purged");
    CProbe* p3 = Add(&module);
    CProbe* p4 = Add(&module);
    pPurged->SetPurgeable(true);
    module.LinkByIndex(p0, 0, p1, 0);
    module.LinkByIndex(p1, 0, pPurged, 0);
    module.LinkByIndex(pPurged, 0, p3, 0);
    module.LinkByIndex(p3, 1, p4, 1);
    const Bytes probeRecord = Write([&](CArchive& ar) { p0->Save(ar); });

    struct Case {
        bool exporting;
        size_t components, links;
    };
    for (const Case& c : {Case{false, 5, 4}, Case{true, 4, 2}}) {
        SCOPED_TRACE(c.exporting ? "export" : "plain save");
        synth.m_export = c.exporting ? 1 : 0;
        const Bytes bytes = Write([&](CArchive& ar) { module.GetModuleContents().Save(ar); });
        synth.m_export = 0;
        EXPECT_EQ(bytes[0], 5);
        if (c.exporting) {
            const size_t purgedAt = 1 + 2 * probeRecord.size();
            EXPECT_EQ(bytes[purgedAt], 0xFF);
            EXPECT_EQ(bytes[purgedAt + 1], 0xFF);
            EXPECT_EQ(Bytes(bytes.begin() + static_cast<long>(purgedAt) + 2,
                            bytes.begin() + static_cast<long>(purgedAt + 2 + probeRecord.size())),
                      probeRecord);
        }

        CInstCustom copy(kModuleTypeId, nullptr, nullptr);
        EXPECT_EQ(Read(bytes, [&](CArchive& ar) { copy.GetModuleContents().Load(ar, kVersion); }), 0u);
        ASSERT_EQ(copy.GetContents().size(), c.components);
        ASSERT_EQ(copy.GetLinks().size(), c.links);
        for (size_t k = 0; k < copy.GetContents().size(); ++k)
            EXPECT_EQ(copy.GetContents()[k]->GetContentsIndex(), static_cast<short>(k));
        for (CLink* pLink : copy.GetLinks())
            EXPECT_TRUE(pLink->GetFrom() && pLink->GetTo());
        if (c.exporting) {
            EXPECT_EQ(copy.GetLinks()[1]->GetFrom(), copy.GetContents()[2]->GetOutput(1));
            EXPECT_EQ(copy.GetLinks()[1]->GetTo(), copy.GetContents()[3]->GetInput(1));
        }
    }
}

// ---- module record fields -----------------------------------------------------------------------------------

TEST_F(ModuleRecordTest, UnknownTypeIdsEndTheLoadWithTheStoredNumber)
{
    const struct {
        WORD stored;
        const char* text;
    } cases[] = {{1500, "Schematic Load: Type (1500) not found"}, {40000, "Schematic Load: Type (-25536) not found"}};
    for (const auto& c : cases) {
        const Bytes bytes = Write([&](CArchive& ar) {
            ar << BYTE(2);
            WriteComponent(ar, kVersion, kProbeId);
            ar << c.stored;
        });
        CInstCustom module(kModuleTypeId, nullptr, nullptr);
        try {
            Read(bytes, [&](CArchive& ar) { module.GetModuleContents().Load(ar, kVersion); });
            ADD_FAILURE() << "no error for " << c.stored;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
    }
}

TEST_F(ModuleRecordTest, StateFlagsMoveSyncReferences)
{
    CSynth synth;
    struct Case {
        BYTE state;
        SHORT stored;
        short expected;
        DWORD refsOf5, refsOf7;
        bool errorInside;
    };
    const Case cases[] = {
        {0, 0, 5, 1, 0, false},
        {1, 7, 7, 0, 1, false},
        {1, 5, 5, 1, 0, false},
        {2, 0, 5, 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        SModuleFields fields;
        fields.state = c.state;
        fields.syncId = c.stored;
        // Error inside survives only where something still faults: run as a runtime would.
        SetRunMode(kRunModeVst3);
        auto pModule = std::make_unique<CInstCustom>(kModuleTypeId, nullptr, nullptr, &synth);
        pModule->SetSyncId(5);
        Read(ModuleBytes(kVersion, fields), [&](CArchive& ar) {
            WORD id = 0;
            ar >> id;
            pModule->Load(ar, kVersion);
        });
        EXPECT_EQ(pModule->GetSyncId(), c.expected);
        EXPECT_EQ(synth.GetSyncRefCount(5), c.refsOf5);
        EXPECT_EQ(synth.GetSyncRefCount(7), c.refsOf7);
        EXPECT_EQ(pModule->IsErrorInside(), c.errorInside);
        pModule->SetSyncId(0);
        SetRunMode(kRunModeEditor);
    }
    // In the editor a stored flag is dropped when nothing inside faults.
    SModuleFields fields;
    fields.state = 2;
    EXPECT_FALSE(LoadModule(ModuleBytes(kVersion, fields))->IsErrorInside());
}

TEST_F(ModuleRecordTest, GuiModeChoosesTheShownPanel)
{
    struct Case {
        BYTE mode;
        bool current, properties, front;
    };
    const Case cases[] = {
        {0, false, false, false}, {1, true, true, false}, {3, true, true, true},
        {254, true, false, true}, {2, true, false, true},  {100, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        SModuleFields fields;
        fields.guiMode = c.mode;
        fields.shiftX = 2;
        fields.shiftY = 3;
        fields.contents = [](CArchive& ar) {
            ar << BYTE(2);
            WriteComponent(ar, kVersion, kPropertiesGuiId);
            WriteComponent(ar, kVersion, kFrontGuiId);
            ar << SHORT(0);
        };
        ULONGLONG left = 1;
        auto pModule = LoadModule(ModuleBytes(kVersion, fields), kVersion, nullptr, &left);
        EXPECT_EQ(left, 0u);
        EXPECT_EQ(pModule->GetCurrentGui() != nullptr, c.current);
        EXPECT_EQ(pModule->IsShowingProperties(), c.properties);
        EXPECT_EQ(pModule->GetFrontGui() != nullptr, c.front);
        EXPECT_EQ(pModule->GetShiftX(), c.properties ? 2 : 0);
        const Bytes saved = SaveModule(*pModule);
        EXPECT_EQ(LoadModule(saved)->IsShowingProperties(), c.properties);
    }
}

TEST_F(ModuleRecordTest, PositionsFoldBackIntoTheGridAndOldRecordsUseBytes)
{
    struct Case {
        short version;
        int stored;
        int expected;
    };
    const Case cases[] = {{121, 3000, 960}, {121, 2040, 1020}, {121, 65535, 255}, {121, 1020, 1020}, {120, 200, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + ": " + std::to_string(c.stored));
        SModuleFields fields;
        fields.x = c.stored;
        ULONGLONG left = 1;
        auto pModule = LoadModule(ModuleBytes(c.version, fields), c.version, nullptr, &left);
        EXPECT_EQ(left, 0u);
        EXPECT_EQ(pModule->GetX(), c.expected);
        EXPECT_EQ(pModule->GetY(), 4);
    }
}

TEST_F(ModuleRecordTest, SoundFlagIsReadFromVersion101)
{
    CSynth synth;
    for (short version : {short(100), short(101)}) {
        SCOPED_TRACE(version);
        SModuleFields fields;
        fields.sound = 1;
        synth.ClearSoundList();
        synth.m_loading = 1;
        ULONGLONG left = 1;
        auto pModule = LoadModule(ModuleBytes(version, fields), version, &synth, &left);
        synth.m_loading = 0;
        EXPECT_EQ(left, 0u);
        const std::vector<CInst*>& sounds = synth.GetSoundList();
        EXPECT_EQ(std::find(sounds.begin(), sounds.end(), pModule.get()) != sounds.end(), version >= 101);
        synth.ClearSoundList();
    }
}

// The progress counter as the module sees it: a cancel mark and the steps it was advanced.
struct SFakeProgress {
    bool cancelled = false;
    int steps = 0;
};

TEST_F(ModuleRecordTest, ProgressAdvancesPerVersionAndACancelStopsTheReaders)
{
    SFakeProgress progress;
    CSynth synth;
    synth.m_pLoadProgress = reinterpret_cast<CLoadProgress*>(&progress);
    const LoadCancelQuery savedQuery = GetLoadCancelQuery();
    SetLoadCancelQuery([](const CLoadProgress* p) { return reinterpret_cast<const SFakeProgress*>(p)->cancelled; });
    GetModuleServices().pfnAdvanceProgress = [](CLoadProgress* p, int steps) {
        reinterpret_cast<SFakeProgress*>(p)->steps += steps;
    };

    SModuleFields fields;
    fields.contents = [](CArchive& ar) {
        ar << BYTE(2);
        WriteComponent(ar, 131, kProbeId);
        WriteComponent(ar, 131, kProbeId);
        ar << SHORT(1);
        WriteLink(ar, 131, 0, 0, 1, 0);
    };
    struct Case {
        short version;
        bool creatingPanels;
        int steps;
    };
    for (const Case& c : {Case{131, false, 3}, Case{132, false, 1}, Case{132, true, 0}}) {
        SCOPED_TRACE(std::to_string(c.version) + (c.creatingPanels ? " in a panel" : ""));
        progress.steps = 0;
        synth.m_creatingPropertyModules = c.creatingPanels ? 1 : 0;
        LoadModule(ModuleBytes(c.version, fields), c.version, &synth);
        EXPECT_EQ(progress.steps, c.steps);
    }
    synth.m_creatingPropertyModules = 0;

    // A cancelled load stops after the component it was reading: no second one, no links.
    CInstCustom module(kModuleTypeId, nullptr, nullptr, &synth);
    progress.cancelled = true;
    Read(Write([&](CArchive& ar) { fields.contents(ar); }),
         [&](CArchive& ar) { module.GetModuleContents().Load(ar, 131); });
    EXPECT_EQ(module.GetContents().size(), 1u);
    EXPECT_TRUE(module.GetLinks().empty());

    synth.m_pLoadProgress = nullptr;
    SetLoadCancelQuery(savedQuery);
    GetModuleServices() = SModuleServices();
}

// ---- faults ---------------------------------------------------------------------------------------------------

TEST_F(ModuleRecordTest, BadCountsAndIndexesRaiseLoadErrorsWithText)
{
    struct Case {
        const char* what;
        Writer contents;
        const char* text;
    };
    const Case cases[] = {
        {"negative component count", [](CArchive& ar) { ar << BYTE(255) << SHORT(-1); }, "negative component count"},
        {"more components than bytes", [](CArchive& ar) { ar << BYTE(255) << SHORT(20000) << SHORT(kProbeId); },
         "announces 20000 components"},
        {"negative link count",
         [](CArchive& ar) {
             ar << BYTE(1);
             WriteComponent(ar, kVersion, kProbeId);
             ar << SHORT(-5);
         },
         "negative link count"},
        {"more links than bytes",
         [](CArchive& ar) {
             ar << BYTE(1);
             WriteComponent(ar, kVersion, kProbeId);
             ar << SHORT(30000) << BYTE(0);
         },
         "announces 30000 links"},
        {"link to a component that is not there",
         [](CArchive& ar) {
             ar << BYTE(1);
             WriteComponent(ar, kVersion, kProbeId);
             ar << SHORT(1);
             WriteLink(ar, kVersion, 0, 0, 5, 0);
         },
         "component index 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = Write(c.contents);
        CInstCustom module(kModuleTypeId, nullptr, nullptr);
        module.SetLabel("bad");
        try {
            Read(bytes, [&](CArchive& ar) { module.GetModuleContents().Load(ar, kVersion); });
            ADD_FAILURE() << "no error";
        } catch (const CInstLoadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
        }
    }
}

TEST_F(ModuleRecordTest, SavingRefusesCountsASignedWordCannotHold)
{
    CInstCustom module(kModuleTypeId, nullptr, nullptr);
    CProbe* pA = Add(&module);
    CProbe* pB = Add(&module);
    CLink* pLink = module.LinkByIndex(pA, 0, pB, 0);
    const std::vector<CInst*> insts = module.GetContents();
    const std::vector<CLink*> links = module.GetLinks();

    // The same entries many times over: nothing is written before the counts are checked.
    module.GetContents().assign(32768, pA);
    EXPECT_THROW(SaveModule(module), CModuleSaveError);
    module.GetContents() = insts;
    module.GetLinks().assign(32768, pLink);
    EXPECT_THROW(SaveModule(module), CModuleSaveError);
    module.GetLinks() = links;
    module.GetContents().assign(32767, pA);
    EXPECT_NO_THROW(SaveModule(module));
    module.GetContents() = insts;
}

TEST_F(ModuleRecordTest, HiddenSetRecordsAreReadEvenWhenAnExplicitPanelIsThere)
{
    GetImplicitPanelFactory().pfnCreateGuiSet = [](CInstCustom*, bool enabled) -> CImplicitPanelSet* {
        return new CByteSet(enabled);
    };
    struct Case {
        const char* what;
        bool explicitPanel;
        bool enabled;
    };
    for (const Case& c : {Case{"no explicit panel", false, true}, Case{"explicit front panel", true, false}}) {
        SCOPED_TRACE(c.what);
        SModuleFields fields;
        fields.hiddenGui = 1;
        fields.hiddenGuiRecord = [](CArchive& ar) { ar << BYTE(42); };
        fields.panelFlags = 2;
        if (c.explicitPanel) {
            fields.contents = [](CArchive& ar) {
                ar << BYTE(1);
                WriteComponent(ar, kVersion, kFrontGuiId);
                ar << SHORT(0);
            };
        }
        ULONGLONG left = 1;
        auto pModule = LoadModule(ModuleBytes(kVersion, fields), kVersion, nullptr, &left);
        EXPECT_EQ(left, 0u);
        ASSERT_NE(pModule->GetImplicitGuiSet(), nullptr);
        EXPECT_EQ(pModule->IsImplicitGuiEnabled(), c.enabled);
        EXPECT_EQ(static_cast<CByteSet*>(pModule->GetImplicitGuiSet())->m_data, 42);
        EXPECT_TRUE(pModule->IsPurgeable()) << "the fields after the set are read in step";
        // Only an enabled set is written back.
        const Bytes saved = SaveModule(*pModule);
        EXPECT_EQ(LoadModule(saved)->GetImplicitGuiSet() != nullptr, c.enabled);
    }

    GetImplicitPanelFactory() = SImplicitPanelFactory();
    SModuleFields fields;
    fields.hiddenGui = 1;
    EXPECT_THROW(LoadModule(ModuleBytes(kVersion, fields)), CInstLoadError);
}

// ---- built-in modules ------------------------------------------------------------------------------------------

TEST_F(ModuleRecordTest, BuiltInEditControlHasTheDocumentedFrame)
{
    RegisterBuiltinModules();
    HRSRC hInfo = FindResource(nullptr, MAKEINTRESOURCE(4000), kModuleResourceType);
    ASSERT_NE(hInfo, nullptr);
    const auto* p = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, hInfo)));
    const DWORD size = SizeofResource(nullptr, hInfo);
    ASSERT_GT(size, 40u);
    const Bytes bytes(p, p + size);

    const Bytes head = Write([](CArchive& ar) {
        ar << SHORT(kVersion) << kModuleTypeId << 8.0f << 0.0f << 0.0f << CString("editcontrol") << WORD(31)
           << WORD(65) << BYTE(7);
    });
    DWORD length = 0;
    std::memcpy(&length, bytes.data(), sizeof length);
    EXPECT_EQ(length, size - 6);
    EXPECT_EQ(Bytes(bytes.begin() + 4, bytes.begin() + 4 + static_cast<long>(head.size())), head);
    const Bytes tail = Write([](CArchive& ar) {
        ar << 8 << 6 << BYTE(1) << SHORT(10) << BYTE(0) << BYTE(0) << BYTE(0) << BYTE(0) << BYTE(0);
    });
    EXPECT_EQ(tail.size(), 16u);
    EXPECT_EQ(Bytes(bytes.end() - 16, bytes.end()), tail);
}

TEST_F(ModuleRecordTest, EveryBuiltInModuleLoadsWithItsLinksAndWithoutItsSyncId)
{
    CSynth synth;
    for (const SBuiltinModule& description : GetBuiltinModules()) {
        SCOPED_TRACE(description.label);
        CInstCustom module(kModuleTypeId, nullptr, nullptr, &synth);
        synth.m_loading = 1;
        module.LoadFromResource(description.resourceId);
        EXPECT_EQ(synth.m_loading, 1);
        synth.m_loading = 0;
        EXPECT_EQ(module.GetLabel(), description.label);
        EXPECT_EQ(module.GetContents().size(), description.components.size());
        EXPECT_EQ(module.GetLinks().size(), description.links.size());
        EXPECT_EQ(module.GetSyncId(), 0);
        EXPECT_EQ(synth.GetSyncRefCount(description.syncId), 0u);
        EXPECT_FLOAT_EQ(module.GetViewOrigin().X, description.originX);
    }
}

TEST_F(ModuleRecordTest, LoadFromResourceRestoresTheLoadingFlagOnEveryPath)
{
    static const BYTE kWrongLength[] = {99, 0, 0, 0, 171, 0, 1, 0};
    static const BYTE kTruncated[] = {6, 0, 0, 0, 171, 0, 1, 0, 0, 0, 0, 65};
    RegisterResource(kModuleResourceType, 4990, kWrongLength, sizeof kWrongLength);
    RegisterResource(kModuleResourceType, 4991, kTruncated, sizeof kTruncated);
    CSynth synth;
    struct Case {
        WORD id;
        bool fails;
    };
    for (const Case& c : {Case{4999, true}, Case{4990, true}, Case{4991, true}, Case{4002, false}}) {
        SCOPED_TRACE(c.id);
        CInstCustom module(kModuleTypeId, nullptr, nullptr, &synth);
        synth.m_loading = 1;
        bool failed = false;
        try {
            module.LoadFromResource(c.id);
        } catch (const std::exception&) {
            failed = true;
        }
        EXPECT_EQ(failed, c.fails);
        EXPECT_EQ(synth.m_loading, 1);
        synth.m_loading = 0;
    }
}

} // namespace
