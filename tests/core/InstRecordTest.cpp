#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/Inst.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/File.h"
#include "plugin/AppSettings.h"
#include "tests/support/ArchiveBytes.h"

namespace {


constexpr WORD kGoalProgressId = 1072;  // a real descriptor
constexpr WORD kNoDescriptorId = 486;   // built without one

// A component with one 32-bit value of its own after the base part.
class CDataInst : public CInst {
public:
    CDataInst(WORD typeId, float x, float y, CSynth* pSynth = nullptr)
        : CInst(typeId, nullptr, std::array<float, 2>{x, y}.data(), pSynth)
    {
    }
    void LoadData(CArchive& ar, short version) override
    {
        m_loadedVersion = version;
        ar >> m_data;
    }
    void SaveData(CArchive& ar) override { ar << m_data; }

    int m_data = 0;
    short m_loadedVersion = 0;
};

Bytes Concat(std::initializer_list<Bytes> parts)
{
    size_t total = 0;
    for (const Bytes& part : parts)
        total += part.size();
    Bytes all(total);
    auto it = all.begin();
    for (const Bytes& part : parts)
        it = std::copy(part.begin(), part.end(), it);
    return all;
}

Bytes Word(WORD w) { return {static_cast<BYTE>(w & 0xFF), static_cast<BYTE>(w >> 8)}; }
Bytes Text(const std::string& s)
{
    Bytes b(s.size() + 1, static_cast<BYTE>(s.size()));
    std::copy(s.begin(), s.end(), b.begin() + 1);
    return b;
}
const Bytes kData = {0x04, 0x03, 0x02, 0x01};

class InstRecordTest : public ::testing::Test {
protected:
    void SetUp() override { m_savedBytes = GetAppSettings().m_bSavePositionsAsBytes; }
    void TearDown() override
    {
        GetAppSettings().m_bSavePositionsAsBytes = m_savedBytes;
        SetLoadCancelQuery(nullptr);
    }

private:
    BYTE m_savedBytes = 0;
};

TEST_F(InstRecordTest, SaveWritesIdPositionLabelThenOwnData)
{
    struct Case {
        const char* name;
        WORD typeId;
        BYTE positionsAsBytes;
        Bytes expected;
    };
    const Case cases[] = {
        {"words", kGoalProgressId, 0, Concat({Word(1072), Word(300), Word(7), Text("Osc"), kData})},
        {"bytes keep the low 8 bits", kGoalProgressId, 1, Concat({Word(1072), {0x2C, 0x07}, Text("Osc"), kData})},
        {"no descriptor still writes its id", kNoDescriptorId, 0,
         Concat({Word(486), Word(300), Word(7), Text("Osc"), kData})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GetAppSettings().m_bSavePositionsAsBytes = c.positionsAsBytes;
        CDataInst inst(c.typeId, 300.0f, 7.0f);
        inst.SetLabel("Osc");
        inst.m_data = 0x01020304;
        EXPECT_EQ(SaveRecord(inst), c.expected);
    }
}

TEST_F(InstRecordTest, LoadReadsPositionByVersionAndFoldsIt)
{
    struct Case {
        short version;
        Bytes position;
        int x, y;
    };
    const Case cases[] = {
        {120, {7, 200}, 7, 200},
        {120, {255, 0}, 255, 0},
        {121, Concat({Word(1021), Word(3000)}), 1, 960},
        {171, Concat({Word(1020), Word(0)}), 1020, 0},
        {171, Concat({Word(2040), Word(2041)}), 1020, 1},
        {171, Concat({Word(65535), Word(1)}), 255, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        CDataInst inst(kGoalProgressId, 50.0f, 50.0f);
        const Bytes record = Concat({Word(kGoalProgressId), c.position, Text("In"), kData});
        EXPECT_EQ(LoadRecord(inst, record, c.version), kGoalProgressId);
        EXPECT_EQ(inst.GetX(), c.x);
        EXPECT_EQ(inst.GetY(), c.y);
        EXPECT_EQ(inst.GetLabel(), "In");
        EXPECT_EQ(inst.m_data, 0x01020304);
        EXPECT_EQ(inst.m_loadedVersion, c.version);
    }
}

TEST_F(InstRecordTest, SavedRecordReadsBackEqual)
{
    struct Case {
        const char* name;
        WORD typeId;
        BYTE positionsAsBytes;
        short version;
        CString label;
    };
    const Case cases[] = {
        {"current version", kGoalProgressId, 0, 171, "Gain"},
        {"first word version", kGoalProgressId, 0, 121, ""},
        {"byte form in an old file", kGoalProgressId, 1, 120, "Gain"},
        {"no descriptor", kNoDescriptorId, 0, 171, "Voices"},
        {"long label", kGoalProgressId, 0, 171, CString(std::string(300, 'L').c_str())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GetAppSettings().m_bSavePositionsAsBytes = c.positionsAsBytes;
        CDataInst saved(c.typeId, 200.0f, 13.0f);
        saved.SetLabel(c.label);
        saved.m_data = -77;
        const Bytes record = SaveRecord(saved);

        CDataInst loaded(c.typeId, 0.0f, 0.0f);
        EXPECT_EQ(LoadRecord(loaded, record, c.version), c.typeId);
        EXPECT_EQ(loaded.GetX(), 200);
        EXPECT_EQ(loaded.GetY(), 13);
        EXPECT_EQ(loaded.GetLabel(), c.label);
        EXPECT_EQ(loaded.m_data, -77);
    }
}

TEST_F(InstRecordTest, TruncatedRecordRaisesArchiveError)
{
    CDataInst saved(kGoalProgressId, 9.0f, 9.0f);
    saved.SetLabel("Label");
    const Bytes record = SaveRecord(saved);
    for (size_t cut = 2; cut < record.size(); ++cut) {
        SCOPED_TRACE(cut);
        CDataInst loaded(kGoalProgressId, 0.0f, 0.0f);
        const Bytes partial(record.begin(), record.begin() + static_cast<long>(cut));
        EXPECT_THROW(LoadRecord(loaded, partial, 171), CArchiveException);
    }
}

TEST_F(InstRecordTest, CancelledLoadOrSaveTouchesNothing)
{
    CSynth synth;
    int progress = 0;
    synth.m_pLoadProgress = reinterpret_cast<CLoadProgress*>(&progress);
    static bool s_cancelled;
    SetLoadCancelQuery([](const CLoadProgress*) { return s_cancelled; });

    for (bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled);
        s_cancelled = cancelled;
        CDataInst inst(kGoalProgressId, 4.0f, 5.0f, &synth);
        inst.m_data = 3;
        const Bytes record = SaveRecord(inst);
        EXPECT_EQ(record.empty(), cancelled);

        CDataInst loaded(kGoalProgressId, 0.0f, 0.0f, &synth);
        const Bytes full = Concat({Word(kGoalProgressId), Word(4), Word(5), Text(""), kData});
        LoadRecord(loaded, full, 171);
        EXPECT_EQ(loaded.GetX(), cancelled ? 0 : 4);
        EXPECT_EQ(loaded.m_data, cancelled ? 0 : 0x01020304);
    }
    synth.m_pLoadProgress = nullptr;
}

} // namespace
