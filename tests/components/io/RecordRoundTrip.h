#pragma once
// A hardware component that keeps nothing of its own in the schematic: its record, label included,
// reads back through the factory and saves again byte for byte.
#include <gtest/gtest.h>

#include <memory>

#include "core/Inst.h"
#include "core/InstFactory.h"
#include "tests/support/ArchiveBytes.h"

inline void ExpectRecordRoundTrip(CInst& inst, const char* pszLabel)
{
    inst.SetLabel(pszLabel);
    const Bytes record = SaveRecord(inst);
    std::unique_ptr<CInst> pRead;
    EXPECT_EQ(Read(record, [&](CArchive& ar) { pRead.reset(ReadInstFromArchive(ar, 171, nullptr)); }), 0u);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(pRead->GetLabel(), pszLabel);
    EXPECT_EQ(SaveRecord(*pRead), record);
}
