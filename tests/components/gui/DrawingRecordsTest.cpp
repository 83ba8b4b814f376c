// Every storing component of the drawing values reads back its whole record: in a module it is
// followed by another component that still loads, and a save after the load writes the same bytes.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "platform/mfc/Archive.h"
#include "tests/components/gui/DrawingValueFixture.h"
#include "tests/support/ArchiveBytes.h"

using namespace drawingvalues;

namespace {

constexpr short kVersion = 171;

// An inline PNG image record of a 3 x 2 picture.
void WriteImage(CArchive& ar)
{
    std::vector<BYTE> png;
    Solid(3, 2, 0xFF208040)->SaveAsPng(png);
    ar << static_cast<DWORD>(png.size());
    ar.Write(png.data(), static_cast<UINT>(png.size()));
}

struct SRecordCase {
    WORD typeId;
    // Gives the component something of its own to store (a record read in, or a trigger).
    std::function<void(CInst&)> prepare;
};

void LoadFrom(CInst& inst, const std::function<void(CArchive&)>& write)
{
    Read(Write(write), [&](CArchive& ar) { inst.LoadData(ar, kVersion); });
}

TEST(DrawingRecords, EveryStoringTypeReadsItsWholeRecordInAModule)
{
    RegisterHelpers();
    auto trigger = [](CInst& inst) { inst.L2R_TriggerId(inst.NewTriggerId(), 0); };
    const SRecordCase cases[] = {
        {105, [](CInst& p) {
             LoadFrom(p, [](CArchive& ar) {
                 ar << BYTE(0) << BYTE(0) << BYTE(0);
                 WriteImage(ar);
             });
         }},
        {214, trigger},
        {215, trigger},
        {351, trigger},
        {352, trigger},
        {353, trigger},
        {354, trigger},
        {369, trigger},
        {269, [](CInst& p) {
             LoadFrom(p, [](CArchive& ar) {
                 ar << 2 << BYTE(1);
                 WriteImage(ar);
                 ar << BYTE(0);
             });
         }},
        {280, [](CInst& p) {
             LoadFrom(p, [](CArchive& ar) {
                 ar << 1 << BYTE(1);
                 WriteImage(ar);
             });
         }},
        {281, [](CInst& p) {
             LoadFrom(p, [](CArchive& ar) {
                 ar << BYTE(1);
                 WriteImage(ar);
             });
         }},
        {133, [](CInst&) {}},
        {464, [](CInst&) {}},
        {425, [](CInst&) {}},
    };
    for (const SRecordCase& c : cases) {
        SCOPED_TRACE(c.typeId);
        CInstCustom module(kModuleTypeId, nullptr, nullptr);
        CInst* p = CreateInstById(c.typeId, &module, nullptr);
        ASSERT_NE(p, nullptr);
        AddToRoot(module, p);
        c.prepare(*p);
        AddToRoot(module, CreateInstById(351, &module, nullptr));
        const Bytes first = Write([&](CArchive& ar) { module.GetModuleContents().Save(ar); });

        CInstCustom loaded(kModuleTypeId, nullptr, nullptr);
        EXPECT_EQ(Read(first, [&](CArchive& ar) { loaded.GetModuleContents().Load(ar, kVersion); }), 0u);
        ASSERT_EQ(loaded.GetContents().size(), 2u);
        EXPECT_EQ(loaded.GetContents()[1]->GetTypeId(), 351);
        EXPECT_EQ(Write([&](CArchive& ar) { loaded.GetModuleContents().Save(ar); }), first);
    }
}

} // namespace
