#pragma once
// Components that keep no data of their own: their record is the base record, and reading it back
// gives the same class, which writes the same bytes again.
#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "tests/support/ArchiveBytes.h"

inline void ExpectRecordRoundTrips(CInstCustom& module, WORD typeId)
{
    SCOPED_TRACE(typeId);
    std::unique_ptr<CInst> p(CreateInstById(typeId, &module, nullptr));
    ASSERT_TRUE(p);
    const Bytes saved = SaveRecord(*p);
    std::unique_ptr<CInst> pCopy;
    EXPECT_EQ(Read(saved, [&](CArchive& ar) { pCopy.reset(ReadInstFromArchive(ar, 171, &module)); }), 0u);
    ASSERT_TRUE(pCopy);
    const CInst& loaded = *pCopy;
    const CInst& original = *p;
    EXPECT_EQ(typeid(loaded), typeid(original));
    EXPECT_EQ(SaveRecord(*pCopy), saved);
}
