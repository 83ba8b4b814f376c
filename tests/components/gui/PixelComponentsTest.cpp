// Pixel components: reading and writing one pixel of a bitmap (inside, outside, without bitmap or
// colour), and pixels to grid units with its older ids and its record.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "components/gui/PixelComponents.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/SymbolTable.h"
#include "platform/gdiplus/Bitmap.h"
#include "tests/components/gui/ComponentFixture.h"
#include "tests/support/ArchiveBytes.h"

namespace {

constexpr WORD kSourceId = 883;   // a free id for the test's bitmap, int, colour, area and float outputs
constexpr WORD kSinkId = 884;     // a free id for the test's trigger counter

enum ESourceOut { kBitmapOut, kXOut, kYOut, kColourOut, kAreaOut, kFloatOut, kSourceOuts };

class CPixelSource : public CInst {
public:
    explicit CPixelSource(CInstCustom* pParent) : CInst(kSourceId, pParent, nullptr) {}
    Gdiplus::Bitmap* R2L_GetBitmap(DWORD, int) override { return m_pBitmap.get(); }
    int R2L_GetInt(DWORD, int index) override { return index == kXOut ? m_x : m_y; }
    Gdiplus::ARGB* R2L_GetColor(DWORD, int) override { return m_bColour ? &m_colour : nullptr; }
    Gdiplus::RectF* R2L_GetArea(DWORD, int) override { return &m_area; }
    float R2L_GetFloat(DWORD, int) override { return m_float; }

    std::unique_ptr<Gdiplus::Bitmap> m_pBitmap;
    int m_x = 0, m_y = 0;
    Gdiplus::ARGB m_colour = 0;
    bool m_bColour = false;
    Gdiplus::RectF m_area;
    float m_float = 0;
};

class CTriggerCounter : public CInst {
public:
    explicit CTriggerCounter(CInstCustom* pParent) : CInst(kSinkId, pParent, nullptr) {}
    void L2R_TriggerId(DWORD id, int) override { m_ids.push_back(id); }
    std::vector<DWORD> m_ids;
};

void RegisterHelpers()
{
    if (GetInstSymbol(kSourceId))
        return;
    const int types[kSourceOuts] = {kConnectorBitmap, kConnectorInt, kConnectorInt,
                                    kConnectorColour, kConnectorArea, kConnectorFloat};
    CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kSourceId);
    p->SetFaceRect(Gdiplus::RectF(-1, 0, 6, 8));
    for (int type : types)
        p->AddOutput(1, type, "", "");
    CInstSymbol* pSink = CreateInstSymbol(GetInstSymbolTable(), kSinkId);
    pSink->SetFaceRect(Gdiplus::RectF(-1, 0, 6, 4));
    pSink->AddInput(1, kConnectorColour, "", "");
}

class PixelComponentsTest : public GuiComponentFixture {
protected:
    void SetUp() override
    {
        RegisterHelpers();
        m_pSource = Add(new CPixelSource(&m_root));
        m_pSink = Add(new CTriggerCounter(&m_root));
        m_pSource->m_pBitmap = std::make_unique<Gdiplus::Bitmap>(10, 10, PixelFormat32bppARGB);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                m_pSource->m_pBitmap->SetPixel(x, y, Gdiplus::Color(0x80000000u | static_cast<Gdiplus::ARGB>(y * 16 + x)));
    }

    // Links the source's bitmap, x and y to inputs 0 to 2.
    CInst* MakePixel(WORD typeId)
    {
        CInst* p = Make(typeId);
        for (int i = 0; i < 3; ++i)
            m_root.AddLink(m_pSource->GetOutput(kBitmapOut + i), p->GetInput(i));
        return p;
    }
    Gdiplus::ARGB PixelAt(int x, int y)
    {
        Gdiplus::Color c;
        m_pSource->m_pBitmap->GetPixel(x, y, &c);
        return c.GetValue();
    }

    CPixelSource* m_pSource = nullptr;
    CTriggerCounter* m_pSink = nullptr;
};

TEST_F(PixelComponentsTest, GetPixelReadsInsideAndBlackOutsideAndFires)
{
    CInst* p = MakePixel(375);
    m_root.AddLink(p->GetOutput(0), m_pSink->GetInput(0));
    EXPECT_EQ(*p->R2L_GetColor(1, 0), 0xFF000000u);
    struct Case { int x, y; Gdiplus::ARGB expected; };
    const Case cases[] = {{9, 9, 0x80000099}, {0, 0, 0x80000000}, {10, 0, 0xFF000000},
                          {3, 2, 0x80000023}, {0, -1, 0xFF000000}};
    DWORD id = 10;
    for (const Case& c : cases) {
        m_pSource->m_x = c.x;
        m_pSource->m_y = c.y;
        m_pSink->m_ids.clear();
        p->L2R_TriggerId(++id, 3);
        EXPECT_EQ(*p->R2L_GetColor(id, 0), c.expected) << c.x << ", " << c.y;
        EXPECT_EQ(m_pSink->m_ids, std::vector<DWORD>{id}) << c.x << ", " << c.y;
    }

    // Only input 3 reads; without a bitmap the colour stays and nothing fires.
    m_pSource->m_x = 3;
    m_pSource->m_y = 2;
    p->L2R_TriggerId(29, 3);
    m_pSource->m_x = m_pSource->m_y = 1;
    m_pSink->m_ids.clear();
    p->L2R_TriggerId(30, 1);
    EXPECT_EQ(*p->R2L_GetColor(30, 0), 0x80000023u);
    m_pSource->m_pBitmap.reset();
    p->L2R_TriggerId(31, 3);
    EXPECT_EQ(*p->R2L_GetColor(31, 0), 0x80000023u);
    EXPECT_TRUE(m_pSink->m_ids.empty());
}

TEST_F(PixelComponentsTest, SetPixelWritesIntoTheProducersBitmap)
{
    CInst* p = MakePixel(376);
    m_pSource->m_x = 4;
    m_pSource->m_y = 5;
    const Gdiplus::ARGB before = PixelAt(4, 5);
    p->L2R_TriggerId(1, 4);
    EXPECT_EQ(PixelAt(4, 5), before) << "colour input unlinked";

    m_root.AddLink(m_pSource->GetOutput(kColourOut), p->GetInput(3));
    m_pSource->m_bColour = true;
    m_pSource->m_colour = 0xFF123456;
    p->L2R_TriggerId(2, 3);
    EXPECT_EQ(PixelAt(4, 5), before) << "only input 4 writes";
    p->L2R_TriggerId(3, 4);
    EXPECT_EQ(PixelAt(4, 5), 0xFF123456u);

    m_pSource->m_x = 10;   // outside: nothing written, nothing thrown
    p->L2R_TriggerId(4, 4);
    m_pSource->m_pBitmap.reset();
    p->L2R_TriggerId(5, 4);
}

TEST_F(PixelComponentsTest, PixelToGridDividesByEight)
{
    CInst* pArea = Make(464);
    EXPECT_EQ(pArea->GetInput(0)->GetType(), kConnectorTemplate);
    m_root.AddLink(m_pSource->GetOutput(kAreaOut), pArea->GetInput(0));
    pArea->OnInputLinkChanged(0);
    ASSERT_EQ(pArea->GetOutput(0)->GetType(), kConnectorArea);
    m_pSource->m_area = Gdiplus::RectF(16, 8, 80, -40);
    const Gdiplus::RectF* pResult = pArea->R2L_GetArea(1, 0);
    ASSERT_NE(pResult, nullptr);
    EXPECT_FLOAT_EQ(pResult->X, 2);
    EXPECT_FLOAT_EQ(pResult->Y, 1);
    EXPECT_FLOAT_EQ(pResult->Width, 10);
    EXPECT_FLOAT_EQ(pResult->Height, -5);

    CInst* pFloat = Make(464);
    m_root.AddLink(m_pSource->GetOutput(kFloatOut), pFloat->GetInput(0));
    pFloat->OnInputLinkChanged(0);
    m_pSource->m_float = 12;
    EXPECT_FLOAT_EQ(pFloat->R2L_GetFloat(2, 0), 1.5f);
}

TEST_F(PixelComponentsTest, OlderIdsFixTheInputAndSaveAs464)
{
    struct Case { WORD typeId; int type; };
    for (const Case& c : {Case{424, kConnectorFloat}, Case{425, kConnectorArea}}) {
        auto* p = dynamic_cast<CInstPixelToGrid*>(Make(c.typeId));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetTypeId(), 464);
        EXPECT_EQ(p->GetInput(0)->GetType(), c.type);
        EXPECT_EQ(p->GetFixedInputs(), std::vector<int>{0});

        const Bytes saved = Write([&](CArchive& ar) { p->SaveData(ar); });
        auto* pLoaded = dynamic_cast<CInstPixelToGrid*>(Make(464));
        EXPECT_EQ(Read(saved, [&](CArchive& ar) { pLoaded->LoadData(ar, 171); }), 0u);
        EXPECT_EQ(pLoaded->GetInput(0)->GetType(), c.type);
        EXPECT_EQ(pLoaded->GetOutput(0)->GetType(), c.type);
        EXPECT_EQ(pLoaded->GetFixedInputs(), std::vector<int>{0});
        EXPECT_EQ(Write([&](CArchive& ar) { pLoaded->SaveData(ar); }), saved);
        // Before version 170 the record holds no type data.
        EXPECT_EQ(Read(saved, [&](CArchive& ar) { Make(464)->LoadData(ar, 169); }), saved.size());
    }
}

} // namespace
