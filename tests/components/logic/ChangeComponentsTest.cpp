#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "components/logic/ChangeComponents.h"
#include "tests/components/maths/AllMathsFixture.h"
#include "tests/support/ArchiveBytes.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class CColourSource : public CMathsSource {
public:
    explicit CColourSource(CInstCustom* pParent) : CMathsSource(pParent, kConnectorColour) {}
    Gdiplus::ARGB* R2L_GetColor(DWORD, int) override { return m_bColour ? &m_colour : nullptr; }
    Gdiplus::ARGB m_colour = 0xFF000000;
    bool m_bColour = true;
};

class ChangedTest : public AllMathsFixture {
protected:
    CInstAllChanged* MakeFed(int type)
    {
        auto* p = Make<CInstAllChanged>(1058);
        m_pValue = Feed(p, 0, type);
        m_pSink = Sink(type);
        Connect(p, 0, m_pSink, 0);
        m_pSink->m_triggers.clear();
        return p;
    }
    // Triggers the component with a new id; whether it reached the output.
    bool Passes(CInstAllChanged* p)
    {
        m_pSink->m_triggers.clear();
        const DWORD id = NewId();
        p->L2R_TriggerId(id, 0);
        return m_pSink->m_triggers == std::vector<DWORD>{id};
    }

    CMathsSource* m_pValue = nullptr;
    CMathsSink* m_pSink = nullptr;
};

TEST_F(ChangedTest, IntTriggerPassesOnlyOnChange)
{
    CInstAllChanged* p = MakeFed(kConnectorInt);
    // The link stored the input's 0 without firing; 5 is then a change.
    EXPECT_EQ(p->R2L_GetInt(NewId(), 0), 0);
    m_pValue->m_i = 5;
    EXPECT_TRUE(Passes(p));
    EXPECT_EQ(p->R2L_GetInt(NewId(), 0), 5);
    EXPECT_FALSE(Passes(p));
    m_pValue->m_i = 6;
    EXPECT_EQ(p->R2L_GetInt(NewId(), 0), 5);
    EXPECT_TRUE(Passes(p));
    EXPECT_EQ(p->R2L_GetInt(NewId(), 0), 6);
    EXPECT_EQ(p->R2L_GetFloat(NewId(), 0), 0.0f);
}

TEST_F(ChangedTest, WhatCountsAsAChange)
{
    struct SCase {
        const char* pszWhat;
        int type;
        std::function<void(CMathsSource&)> first;
        std::function<void(CMathsSource&)> second;
        bool passes;
    };
    const SCase cases[] = {
        {"NaN", kConnectorFloat, [](auto& s) { s.m_f = kNaN; }, [](auto&) {}, true},
        {"same float", kConnectorFloat, [](auto& s) { s.m_f = 2; }, [](auto&) {}, false},
        {"letter case", kConnectorString, [](auto& s) { s.m_s = "abc"; }, [](auto& s) { s.m_s = "ABC"; }, true},
        {"same text", kConnectorString, [](auto& s) { s.m_s = "abc"; }, [](auto&) {}, false},
        {"array emptied", kConnectorFloatArray, [](auto& s) { s.m_floats = {1}; }, [](auto& s) { s.m_floats.clear(); }, true},
        {"same points", kConnectorPointArray, [](auto& s) { s.m_points = {{1, 2}}; }, [](auto&) {}, false},
        {"point moved", kConnectorPoint, [](auto& s) { s.m_point = {1, 2}; }, [](auto& s) { s.m_point = {2, 2}; }, true},
        {"bool flipped", kConnectorBoolean, [](auto& s) { s.m_b = false; }, [](auto& s) { s.m_b = true; }, true},
        {"area gone to zeros", kConnectorArea, [](auto& s) { s.m_area = Gdiplus::RectF(0, 0, 0, 0); },
         [](auto& s) { s.m_bArea = false; }, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CInstAllChanged* p = MakeFed(c.type);
        c.first(*m_pValue);
        Passes(p);
        c.second(*m_pValue);
        EXPECT_EQ(Passes(p), c.passes);
    }
}

TEST_F(ChangedTest, UnlinkedArrayInputCountsAsEmpty)
{
    auto* p = Make<CInstAllChanged>(1058);
    p->SetInputType(0, kConnectorFloatArray);
    CMathsSource* pValue = Source(kConnectorFloatArray);
    CLink* pLink = Connect(pValue, 0, p, 0);
    m_pSink = Sink(kConnectorFloatArray);
    Connect(p, 0, m_pSink, 0);
    pValue->m_floats = {1, 2};
    Passes(p);
    ASSERT_EQ(p->R2L_GetFloatArray(NewId(), 0)->size(), 2u);
    Disconnect(pLink);
    ASSERT_EQ(p->GetInput(0)->GetType(), kConnectorFloatArray);
    EXPECT_TRUE(Passes(p));
    EXPECT_TRUE(p->R2L_GetFloatArray(NewId(), 0)->empty());
    EXPECT_FALSE(Passes(p));
}

TEST_F(ChangedTest, RelinkStoresWithoutFiring)
{
    auto* p = Make<CInstAllChanged>(1058);
    CMathsSource* pInt = Source(kConnectorInt);
    CLink* pLink = Connect(pInt, 0, p, 0);
    pInt->m_i = 3;
    m_pSink = Sink(kConnectorTemplate);
    Wire(p, 0, m_pSink, 0);
    Passes(p);
    // Relinking to a String source types the component anew and stores its text, firing nothing.
    Disconnect(pLink);
    CMathsSource* pText = Source(kConnectorString);
    pText->m_s = "hello";
    m_pSink->m_triggers.clear();
    Connect(pText, 0, p, 0);
    ASSERT_EQ(Types(p), (std::vector<int>{kConnectorString, kConnectorString}));
    EXPECT_EQ(p->R2L_GetString(NewId(), 0), CString("hello"));
    EXPECT_FALSE(Passes(p));
    pText->m_s = "world";
    EXPECT_TRUE(Passes(p));
}

TEST_F(ChangedTest, StoredValueIsRecordedFromVersion132)
{
    // A colour component never triggered saves opaque black; loaded, an opaque black input is no change.
    auto* pSaved = Make<CInstAllChanged>(1058);
    pSaved->SetInputType(0, kConnectorColour);
    const Bytes data = Write([&](CArchive& ar) { pSaved->SaveData(ar); });
    ASSERT_GE(data.size(), 4u);
    EXPECT_EQ(Bytes(data.end() - 4, data.end()), (Bytes{0x00, 0x00, 0x00, 0xFF}));

    auto* pLoaded = Make<CInstAllChanged>(1058);
    auto* pColour = Adopt(std::make_unique<CColourSource>(&m_module));
    Wire(pColour, 0, pLoaded, 0);
    m_pSink = Sink(kConnectorColour);
    Wire(pLoaded, 0, m_pSink, 0);
    EXPECT_EQ(Read(data, [&](CArchive& ar) { pLoaded->LoadData(ar, 171); }), 0u);
    EXPECT_FALSE(Passes(pLoaded));
    pColour->m_bColour = false;
    EXPECT_FALSE(Passes(pLoaded));
    pColour->m_colour = 0xFFFFFFFF;
    pColour->m_bColour = true;
    EXPECT_TRUE(Passes(pLoaded));

    // Before 132 no value is held in the record, and the first trigger passes.
    const Bytes oneType = Write([](CArchive& ar) { ar << BYTE(1) << int(kConnectorInt); });
    for (short version : {short(131), short(148)}) {
        SCOPED_TRACE(version);
        auto* pOld = Make<CInstAllChanged>(1058);
        const Bytes record = version >= 132 ? Write([](CArchive& ar) { ar << BYTE(1) << int(kConnectorInt) << 9; }) : oneType;
        EXPECT_EQ(Read(record, [&](CArchive& ar) { pOld->LoadData(ar, version); }), 0u);
        EXPECT_EQ(pOld->R2L_GetInt(NewId(), 0), version >= 132 ? 9 : 0);
    }
}

} // namespace
