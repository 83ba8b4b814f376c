#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/gui/EditValue.h"
#include "components/logic/CompareComponents.h"
#include "components/logic/SwitchComponents.h"
#include "components/maths/Functions.h"
#include "components/stream/StreamMaths.h"
#include "components/system/RetiredModule.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/GenericInsts.h"
#include "core/InstCustomFwd.h"
#include "core/InstFactory.h"
#include "core/InstSymbol.h"
#include "core/PlaceholderInsts.h"
#include "core/SymbolTable.h"
#include "core/TypeIdTable.h"
#include "engine/Synth.h"
#include "engine/VoicesComponents.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/File.h"
#include "plugin/AppInfo.h"
#include "tests/support/ArchiveBytes.h"

namespace {


struct SBuiltAs {
    WORD builtAs;
    std::vector<WORD> askedIds;
};

// The ids that a component is not saved under: each is built as (and saved under) another id.
const SBuiltAs kBuiltAs[] = {
    {1, {
         7, 13, 19, 26, 28, 31, 34, 37, 45, 46, 47, 48, 49, 50, 51, 52, 55, 65, 68, 71, 79, 87, 89, 102, 108,
         110, 111, 120, 121, 124, 126, 141, 146, 156, 159, 163, 168, 175, 176, 177, 178, 179, 182, 183, 184,
         185, 186, 191, 192, 201, 204, 209, 213, 217, 222, 225, 230, 241, 260, 261, 276, 279, 284, 333, 334,
         335, 341, 342, 349, 361, 363, 366, 368, 370, 377, 379, 427, 442, 443, 446, 447, 452, 461, 471, 479,
         480, 482, 491, 499, 503, 504, 516, 517, 518, 519, 526, 527, 528, 538, 540, 542, 543, 557, 560, 581,
         582, 591, 601, 605, 608, 618, 621, 640, 644, 653, 657, 660, 1002, 1003, 1069, 1070, 1190}},
    {15, {298}},
    {20, {78}},
    {27, {72, 157, 196}},
    {85, {308}},
    {86, {307}},
    {98, {53}},
    {137, {444}},
    {138, {2, 3, 23, 60, 73, 75, 80, 82, 91, 112, 114, 122, 135}},
    {139, {4, 5, 9, 10, 24, 61, 74, 76, 81, 83, 92, 113, 115, 123, 136}},
    {169, {487}},
    {219, {218}},
    {221, {220}},
    {236, {25}},
    {294, {296}},
    {295, {297}},
    {318, {322}},
    {319, {323}},
    {320, {324}},
    {321, {325}},
    {371, {229}},
    {391, {336, 338, 350}},
    {392, {273, 337, 348}},
    {401, {187, 202}},
    {402, {188, 203}},
    {430, {422, 423}},
    {464, {424, 425}},
    {465, {306}},
    {466, {303, 305}},
    {535, {534}},
    {552, {500}},
    {617, {614, 615, 616}},
    {619, {449, 611, 612}},
    {620, {559, 587, 589}},
    {627, {238, 588, 590}},
    {629, {454}},
    {651, {410}},
    {652, {411}},
    {654, {39, 412}},
    {655, {413}},
    {656, {414}},
    {658, {415}},
    {659, {416}},
    {664, {417}},
    {665, {418}},
    {666, {240}},
    {669, {283}},
    {675, {99}},
    {676, {439, 507}},
    {677, {440, 1022}},
    {678, {1020, 1021}},
    {679, {508}},
    {680, {509}},
    {681, {267}},
    {804, {800, 801}},
    {805, {802, 803}},
    {1042, {59, 127, 128, 292, 359, 360}},
    {1043, {63, 291, 548, 549}},
    {1044, {56, 164, 289, 358, 502}},
    {1045, {66, 174, 290}},
    {1046, {58, 299}},
    {1047, {57, 300}},
    {1048, {95, 313, 314}},
    {1049, {208, 309}},
    {1050, {310, 315}},
    {1051, {311, 316}},
    {1052, {312, 317}},
    {1053, {90, 100, 104, 129, 496, 497, 498}},
    {1054, {93, 97, 125, 404, 450, 1016, 1017}},
    {1056, {67, 561, 562, 563}},
    {1057, {94, 101, 293}},
    {1059, {1007, 1008, 1009}},
    {1060, {259}},
    {1115, {646}},
    {1116, {647}},
    {1166, {302, 304, 547}},
    {1168, {148}},
    {1169, {147, 277}},
    {1170, {173, 301}},
    {1171, {1010, 1011, 1012}},
    {1172, {434}},
    // Edit boxes without a descriptor of their own take that of 88.
    {88, {117, 118, 119}},
};

WORD ExpectedSavedId(WORD askedId)
{
    for (const SBuiltAs& entry : kBuiltAs) {
        if (std::find(entry.askedIds.begin(), entry.askedIds.end(), askedId) != entry.askedIds.end())
            return entry.builtAs;
    }
    return askedId;
}

// Modules take their connectors from their contents, the host's audio components from the host.
bool BuildsOwnConnectors(WORD builtAs)
{
    return builtAs == 1 || builtAs == 207 || builtAs == 332;
}

// Module inputs and outputs asked by an old id type their connector by that id; so do the maths
// components, whose old ids fix their operand types, and the array components, whose old ids fix
// their element type.
bool TypedByAskedId(WORD builtAs)
{
    static const std::set<WORD> s_arrays = {391, 392, 617, 619, 620, 627, 629, 1059, 1169, 1171};
    if (s_arrays.count(builtAs) != 0)
        return true;
    static const std::set<WORD> s_maths = {465,  466,  651,  652,  654,  655,  656,  658,  659,  664,  665,
                                           666,  675,  1042, 1043, 1044, 1045, 1046, 1047, 1166, 1168, 1170, 1172,
                                           1048, 1049, 1050, 1051, 1052, 1053, 1054, 1056, 1057, 1060,
                                           371,  430,  464,  669,  676,  677,  678,  679,  680,  681};
    return builtAs == 138 || builtAs == 139 || s_maths.count(builtAs) != 0;
}

WORD RecordId(const Bytes& record)
{
    return record.size() < 2 ? 0 : static_cast<WORD>(record[0] | (record[1] << 8));
}

void PatchId(Bytes& record, WORD id)
{
    record[0] = static_cast<BYTE>(id & 0xFF);
    record[1] = static_cast<BYTE>(id >> 8);
}

Bytes Word(WORD w) { return {static_cast<BYTE>(w & 0xFF), static_cast<BYTE>(w >> 8)}; }

// An archive that reads the given bytes.
class CReader {
public:
    explicit CReader(const Bytes& bytes)
    {
        m_file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        m_file.SeekToBegin();
        m_pArchive = std::make_unique<CArchive>(&m_file, CArchive::load);
    }
    CArchive& Archive() { return *m_pArchive; }
    CInst* Read(CInstCustom* pParent = nullptr)
    {
        return ReadInstFromArchive(*m_pArchive, static_cast<WORD>(kCurrentFileVersion), pParent);
    }

private:
    CMemFile m_file;
    std::unique_ptr<CArchive> m_pArchive;
};

std::unique_ptr<CInst> Create(WORD id, float x = 0, float y = 0)
{
    const float position[2] = {x, y};
    return std::unique_ptr<CInst>(CreateInstById(id, nullptr, position));
}

template <class T>
T* As(CInst* p)
{
    return dynamic_cast<T*>(p);
}

} // namespace

TEST(FactoryTest, EveryFilledIdBuildsItsTypeAtItsPlace)
{
    int filled = 0;
    for (WORD id = 0; id < kInstCreatorCount; ++id) {
        SCOPED_TRACE(testing::Message() << "type id " << id);
        std::unique_ptr<CInst> p = Create(id, 3, 4);
        if (!GetInstClassName(id)) {
            EXPECT_EQ(p, nullptr);
            continue;
        }
        ++filled;
        ASSERT_NE(p, nullptr);
        const WORD builtAs = ExpectedSavedId(id);
        EXPECT_EQ(RecordId(SaveRecord(*p)), builtAs);
        EXPECT_EQ(p->GetX(), 3);
        EXPECT_EQ(p->GetY(), 4);
        EXPECT_EQ(p->GetParent(), nullptr);
        if (BuildsOwnConnectors(builtAs))
            continue;
        const CInstSymbol* pSymbol = GetInstSymbol(builtAs);
        ASSERT_EQ(p->GetInputCount(), pSymbol ? pSymbol->GetInputCount() : 0);
        ASSERT_EQ(p->GetOutputCount(), pSymbol ? pSymbol->GetOutputCount() : 0);
        if (TypedByAskedId(builtAs) && builtAs != id)
            continue;
        for (int n = 0; n < p->GetInputCount(); ++n)
            EXPECT_EQ(p->GetInput(n)->GetType(), pSymbol->GetInput(n)->GetConnectorType()) << "input " << n;
        for (int n = 0; n < p->GetOutputCount(); ++n)
            EXPECT_EQ(p->GetOutput(n)->GetType(), pSymbol->GetOutput(n)->GetConnectorType()) << "output " << n;
    }
    EXPECT_EQ(filled, kFilledTypeIdCount);
}

// The schematic's hit test asks no connector of a component that says it renames none: a class
// that renames some without saying so would never show its long connector labels as hits.
TEST(FactoryTest, ComponentsThatRenameNoConnectorSaySo)
{
    for (WORD id = 0; id < kInstCreatorCount; ++id) {
        std::unique_ptr<CInst> p = Create(id, 3, 4);
        if (!p || p->RenamesConnectors())
            continue;
        SCOPED_TRACE(testing::Message() << "type id " << id);
        for (int n = 0; n < p->GetInputCount(); ++n)
            EXPECT_FALSE(p->CanRenameInput(n)) << "input " << n;
        for (int n = 0; n < p->GetOutputCount(); ++n)
            EXPECT_FALSE(p->CanRenameOutput(n)) << "output " << n;
    }
}

TEST(FactoryTest, IdsWithoutCreatorBuildNothing)
{
    const DWORD ids[] = {0, 14, 21, 155, 704, 899, 1018, 1094, 1104, 1200, 0xFFFF, 0x10001, 0xFFFFFFFF};
    for (DWORD id : ids)
        EXPECT_EQ(CreateInstById(id, nullptr, nullptr), nullptr) << "type id " << id;
}

TEST(FactoryTest, EdgeIdsBuildTheirClass)
{
    EXPECT_NE(As<CInstAllHypot>(Create(1199).get()), nullptr);
    EXPECT_NE(As<CInstAllLSwitch>(Create(1017).get()), nullptr);
    EXPECT_NE(As<CInstMidiToMultiVoice>(Create(1019).get()), nullptr);
    EXPECT_NE(As<CInstModuleGui>(Create(1191).get()), nullptr);
    EXPECT_TRUE(As<CInstModuleGui>(Create(1192).get())->IsRegisterRequested());
    EXPECT_FALSE(As<CInstModuleGui>(Create(16).get())->IsRegisterRequested());
}

// A record of an old id is read into the component of the current id and saved under that id.
TEST(FactoryTest, RecordsOfOldIdsReadAsTheCurrentType)
{
    struct SCase {
        WORD storedId;
        WORD savedId;
        std::function<bool(CInst*)> isExpected;
    };
    const SCase cases[] = {
        {542, 1, [](CInst* p) { return As<CInstCustom>(p) && !As<CInstDeprecated>(p); }},
        {543, 1, [](CInst* p) { return As<CInstCustom>(p) != nullptr; }},
        {296, 294, [](CInst* p) { return As<CInstStreamMath>(p) != nullptr; }},
        {294, 294, [](CInst* p) { return As<CInstStreamMath>(p) != nullptr; }},
        {322, 318, [](CInst* p) { return As<CInstStreamCompare>(p) != nullptr; }},
        {313, 1048, [](CInst* p) { return As<CInstAllCompare>(p) && As<CInstAllCompare>(p)->GetCreatedTypeId() == 313; }},
        {208, 1049, [](CInst* p) { return As<CInstAllCompare>(p) && As<CInstAllCompare>(p)->GetCreatedTypeId() == 208; }},
        {117, 88, [](CInst* p) { return As<CInstAllEdit>(p) != nullptr; }},
        {2, 138, [](CInst* p) { return p != nullptr; }},
        {1016, 1054, [](CInst* p) { return As<CInstAllLSwitch>(p) != nullptr; }},
        {188, 402, [](CInst* p) { return As<CInstWirelessInStatic>(p) && As<CInstWirelessInStatic>(p)->GetCreatedTypeId() == 188; }},
        {187, 401, [](CInst* p) { return As<CInstWirelessOutStaticInt>(p) && As<CInstWirelessOutStaticInt>(p)->GetCreatedTypeId() == 187; }},
        {202, 401, [](CInst* p) { return As<CInstWirelessOutStaticInt>(p) && As<CInstWirelessOutStaticInt>(p)->GetCreatedTypeId() == 202; }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored id " << c.storedId);
        std::unique_ptr<CInst> pSource = Create(c.savedId, 5, 6);
        ASSERT_NE(pSource, nullptr);
        Bytes record = SaveRecord(*pSource);
        PatchId(record, c.storedId);

        CReader reader(record);
        std::unique_ptr<CInst> pRead(reader.Read());
        ASSERT_NE(pRead, nullptr);
        EXPECT_TRUE(c.isExpected(pRead.get()));
        EXPECT_EQ(pRead->GetX(), 5);
        EXPECT_EQ(pRead->GetY(), 6);
        EXPECT_EQ(RecordId(SaveRecord(*pRead)), c.savedId);
        // The record was read to its end. (The old wireless ids read no data, while the current
        // sender and receiver records saved here carry theirs.)
        const bool readsNoData = c.storedId == 187 || c.storedId == 188 || c.storedId == 202;
        if (!readsNoData) {
            EXPECT_THROW({ BYTE b; reader.Archive() >> b; }, CArchiveException);
        }
    }
}

// An id without a creator consumes its two bytes and nothing more.
TEST(FactoryTest, StoredIdsWithoutCreatorReadAsNone)
{
    struct SCase {
        WORD storedId;
        const char* pszError;
    };
    const SCase cases[] = {
        {1200, "Schematic Load: Type (1200) not found"},
        {32767, "Schematic Load: Type (32767) not found"},
        {0xFFFF, "Schematic Load: Type (-1) not found"},
        {0x8000, "Schematic Load: Type (-32768) not found"},
        {14, "Schematic Load: Type (14) not found"},
        {0, "Schematic Load: Type (0) not found"},
    };
    constexpr WORD kNext = 0xBEEF;
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored id " << c.storedId);
        Bytes record = Word(c.storedId);
        Bytes next = Word(kNext);
        record.insert(record.end(), next.begin(), next.end());
        {
            CReader reader(record);
            EXPECT_EQ(reader.Read(), nullptr);
            WORD w = 0;
            reader.Archive() >> w;
            EXPECT_EQ(w, kNext);
        }
        CReader reader(record);
        try {
            ReadRequiredInstFromArchive(reader.Archive(), static_cast<WORD>(kCurrentFileVersion), nullptr);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.pszError);
        }
    }
}

TEST(FactoryTest, RecordsInARowReadOneAfterAnother)
{
    Bytes records;
    for (WORD id : {460, 1199, 401}) {
        std::unique_ptr<CInst> p = Create(id, static_cast<float>(id % 100), 1);
        Bytes record = SaveRecord(*p);
        records.insert(records.end(), record.begin(), record.end());
    }
    CReader reader(records);
    for (WORD id : {460, 1199, 401}) {
        std::unique_ptr<CInst> p(reader.Read());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetTypeId(), id);
        EXPECT_EQ(p->GetX(), id % 100);
    }
}

// A component whose record breaks off is freed before the archive's error passes on.
TEST(FactoryTest, ComponentWhoseLoadFailsIsFreed)
{
    CSynth synth;
    CInstCustom module(1, nullptr, nullptr, &synth);
    for (WORD id : {401, 419, 701, 702}) {
        SCOPED_TRACE(testing::Message() << "type id " << id);
        // Position x only.
        Bytes record = Word(id);
        Bytes x = Word(3);
        record.insert(record.end(), x.begin(), x.end());
        CReader reader(record);
        EXPECT_THROW(reader.Read(&module), CArchiveException);
        EXPECT_TRUE(synth.GetWirelessOuts().empty());
    }
}

TEST(FactoryTest, ReadingFromAStoringArchiveFails)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    EXPECT_THROW(ReadInstFromArchive(ar, static_cast<WORD>(kCurrentFileVersion), nullptr), CArchiveException);
    ar.Abort();
}

// Appends a component of typeId to pModule, as the module's contents do.
CInst* AddTo(CInstCustom* pModule, WORD typeId)
{
    CInst* p = CreateInstById(typeId, pModule, nullptr);
    p->SetContentsIndex(static_cast<short>(pModule->GetContents().size()));
    pModule->GetContents().push_back(p);
    return p;
}

TEST(CloneTest, NullClonesToNull)
{
    CInstCustom target(1, nullptr, nullptr);
    EXPECT_EQ(CloneInst(nullptr, &target), nullptr);
    EXPECT_TRUE(target.GetContents().empty());
}

TEST(CloneTest, CloneWithoutTargetBelongsToNoModule)
{
    std::unique_ptr<CInst> pSource = Create(296, 7, 8);
    std::unique_ptr<CInst> pClone(CloneInst(pSource.get(), nullptr));
    ASSERT_NE(pClone, nullptr);
    EXPECT_NE(pClone.get(), pSource.get());
    EXPECT_EQ(pClone->GetParent(), nullptr);
    EXPECT_EQ(pClone->GetContentsIndex(), -1);
    EXPECT_EQ(pClone->GetTypeId(), 294);
    EXPECT_EQ(pClone->GetX(), 7);
    EXPECT_EQ(pClone->GetY(), 8);
}

TEST(CloneTest, CloneGoesLastIntoItsTarget)
{
    for (int count : {0, 3}) {
        SCOPED_TRACE(testing::Message() << count << " components before");
        CInstCustom target(1, nullptr, nullptr);
        for (int i = 0; i < count; ++i)
            AddTo(&target, 1199);
        std::unique_ptr<CInst> pSource = Create(460, 2, 9);
        CInst* pClone = CloneInst(pSource.get(), &target);
        ASSERT_NE(pClone, nullptr);
        ASSERT_EQ(target.GetContents().size(), static_cast<size_t>(count + 1));
        EXPECT_EQ(target.GetContents().back(), pClone);
        EXPECT_EQ(pClone->GetContentsIndex(), count);
        EXPECT_EQ(pClone->GetParent(), &target);
        EXPECT_EQ(pClone->GetTypeId(), 460);
        EXPECT_EQ(pClone->GetX(), 2);
    }
}

TEST(CloneTest, ModuleClonesWithItsContents)
{
    CInstCustom source(1, nullptr, nullptr);
    AddTo(&source, 1199);
    AddTo(&source, 460);
    std::unique_ptr<CInst> pClone(CloneInst(&source, nullptr));
    CInstCustom* pModule = As<CInstCustom>(pClone.get());
    ASSERT_NE(pModule, nullptr);
    ASSERT_EQ(pModule->GetContents().size(), 2u);
    EXPECT_EQ(pModule->GetContents()[0]->GetTypeId(), 1199);
    EXPECT_EQ(pModule->GetContents()[1]->GetTypeId(), 460);
    EXPECT_EQ(pModule->GetContents()[1]->GetParent(), pModule);
}
