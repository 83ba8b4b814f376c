#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "components/io/Gantrio.h"
#include "core/InstSymbol.h"
#include "core/ModuleGuiRecords.h"
#include "editor/support/Styles.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/win32/MessageSink.h"
#include "platform/win32/Resources.h"
#include "plugin/AppSettings.h"
#include "plugin/RunMode.h"
#include "tests/components/logic/ArrayFixture.h"
#include "tests/support/FakeHid.h"
#include "tests/support/ImageProbe.h"

namespace {

using Report = std::vector<unsigned char>;
using namespace probe;

// Notes every message the board hands to its transport, as it hands it.
class CRecordingGantrio : public CInstGantrio {
public:
    explicit CRecordingGantrio(CInstCustom* pParent) : CInstGantrio(1074, pParent, nullptr) {}
    bool WriteData(const CString& hex) override
    {
        m_written.push_back(hex.str());
        return CInstGantrio::WriteData(hex);
    }
    int Count(const std::string& head) const
    {
        int count = 0;
        for (const std::string& s : m_written)
            count += s.rfind(head, 0) == 0;
        return count;
    }
    std::vector<std::string> m_written;
};

Report Bytes(const std::vector<int>& values)
{
    Report report(64, 0);
    for (size_t n = 0; n < values.size(); ++n)
        report[n] = static_cast<unsigned char>(values[n]);
    return report;
}

class GantrioUsbTest : public ArrayFixture {
protected:
    void SetUp() override
    {
        ArrayFixture::SetUp();
        m_tree.Add(SFakeHidDesc{});
        m_pAlpha = m_tree.Add(Board("Gantrio Alpha", "Harrowind"));
        m_pBeta = m_tree.Add(Board("Gantrio Beta", "Harrowind"));
        m_tree.Add(Board("Gantrio Gamma", "Someone Else"));
        m_pBoard = Adopt(std::make_unique<CRecordingGantrio>(&m_module));
        m_pName = Feed(m_pBoard, 1, kConnectorString);
        m_pOut = Watch(m_pBoard);
        m_pBoard->Init();
    }
    void TearDown() override
    {
        StopAnswering();
        m_pBoard->GetDevice().Close();
        ArrayFixture::TearDown();
    }
    static SFakeHidDesc Board(const char* product, const char* maker)
    {
        SFakeHidDesc desc;
        desc.product = product;
        desc.manufacturer = maker;
        return desc;
    }
    bool Connect(const char* name)
    {
        m_pName->m_s = name;
        Fire(m_pBoard, 0);
        return m_pBoard->R2L_GetBoolean(NewId(), 0);
    }
    // The device answers every millisecond, so that the board never falls silent.
    void AnswerAlways(CFakeHidDevice* pDevice)
    {
        m_answering = true;
        m_answerer = std::thread([this, pDevice] {
            while (m_answering) {
                pDevice->Send(Bytes({}));
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    void StopAnswering()
    {
        m_answering = false;
        if (m_answerer.joinable())
            m_answerer.join();
    }
    // One tick after the reader has read again.
    void TickAfterRead()
    {
        const DWORD reads = m_pBoard->GetDevice().ReadCount();
        for (int n = 0; n < 2000 && m_pBoard->GetDevice().ReadCount() == reads; ++n)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        m_pBoard->OnTick();
    }

    CFakeHidTree m_tree;
    CFakeHidDevice* m_pAlpha = nullptr;
    CFakeHidDevice* m_pBeta = nullptr;
    CRecordingGantrio* m_pBoard = nullptr;
    CArraySource* m_pName = nullptr;
    CArrayRecorder* m_pOut = nullptr;
    std::atomic<bool> m_answering{false};
    std::thread m_answerer;
};

TEST_F(GantrioUsbTest, TheBoardInputPicksTheBoard)
{
    struct SCase {
        const char* input;
        const char* board;  // null: nothing opens
    };
    const SCase cases[] = {
        {"", "Alpha"}, {"0", "Alpha"}, {"1", "Beta"}, {"Beta", "Beta"}, {"2", nullptr}, {"Gamma", nullptr},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.input);
        GetAppSettings().m_gantrioBoard.Empty();
        EXPECT_EQ(Connect(c.input), c.board != nullptr);
        EXPECT_EQ(m_pBoard->GetTransport(), CInstGantrio::kUsb);
        if (!c.board) {
            EXPECT_EQ(m_pBoard->R2L_GetString(NewId(), 1), "");
            EXPECT_EQ(m_pBoard->GetBoardNumber(), 0);
            continue;
        }
        EXPECT_EQ(GetAppSettings().m_gantrioBoard.str(), c.board);
        EXPECT_EQ(m_pBoard->GetBoardNumber(), 1);
        EXPECT_EQ(m_pBoard->R2L_GetString(NewId(), 1).str(),
                  std::string(c.board) + ", version 0.0 rev -1, 0 claws supported, extid 83886081");
    }
}

TEST_F(GantrioUsbTest, VersionRepliesFillTheInformationText)
{
    ASSERT_TRUE(Connect("Beta"));
    // The first report out is "#V"; the reader sends the next only after a reply.
    Report version(65, 0);
    version[1] = 0x23;
    version[2] = 0x56;
    EXPECT_EQ(m_pBeta->NextWritten(), version);
    m_pBeta->Send(Bytes({0x23, 0x56, 1, 2, 4, 0, 0}));
    for (int n = 0; n < 200 && m_pBoard->Count("2348") == 0; ++n)
        TickAfterRead();
    EXPECT_EQ(m_pBoard->Count("2348"), 1);
    m_pBeta->Send(Bytes({0x23, 0x48, 3}));
    for (int n = 0; n < 200 && m_pBoard->GetRevision() != 3; ++n)
        TickAfterRead();
    EXPECT_EQ(m_pBoard->R2L_GetString(NewId(), 1).str(),
              "Beta, version 1.2 rev 3, 4 claws supported, extid 83886081");
    // Claw settings go out over USB on the next poll, as one report.
    m_pBoard->QueueClawSetting("23580108");
    m_pBoard->QueueClawSetting("23580206");
    m_pBoard->QueueClawSetting("23580108");
    m_pBeta->Send(Bytes({}));
    TickAfterRead();
    EXPECT_EQ(m_pBoard->m_written.back(), "2358010823580206");
}

TEST_F(GantrioUsbTest, TheOutputMaskGoesAgainAfterTheConnect)
{
    AnswerAlways(m_pAlpha);
    ASSERT_TRUE(Connect(""));
    // Each of the four output inputs sent the mask once on the connect.
    const int sent = m_pBoard->Count("234C");
    EXPECT_EQ(sent, 4);
    for (int n = 0; n < 349; ++n)
        TickAfterRead();
    EXPECT_EQ(m_pBoard->Count("234C"), sent);
    TickAfterRead();
    EXPECT_EQ(m_pBoard->Count("234C"), sent + 1);
    TickAfterRead();
    EXPECT_EQ(m_pBoard->Count("234C"), sent + 2);
    for (int n = 0; n < 10; ++n)
        TickAfterRead();
    EXPECT_EQ(m_pBoard->Count("234C"), sent + 2);
    EXPECT_FALSE(m_pBoard->IsNotResponding());
}

TEST_F(GantrioUsbTest, ASilentBoardIsClosedAndShowsTheBadge)
{
    ASSERT_TRUE(Connect(""));
    SetMessageSinkHeadless(true);
    ClearMessageBoxes();
    for (int n = 0; n < 51 && !m_pBoard->IsNotResponding(); ++n)
        m_pBoard->OnTick();
    ASSERT_TRUE(m_pBoard->IsNotResponding());
    EXPECT_TRUE(m_pBoard->HasError());
    EXPECT_TRUE(m_pBoard->R2L_GetBoolean(NewId(), 0));
    m_pOut->m_triggers.clear();
    m_pBoard->OnTick();
    EXPECT_FALSE(m_pBoard->R2L_GetBoolean(NewId(), 0));
    EXPECT_EQ(m_pBoard->GetBoardNumber(), 0);
    EXPECT_GE(m_pOut->m_triggers.size(), 1u);
    EXPECT_EQ(m_pOut->Fired().front(), 0);

    const Gdiplus::RectF face = m_pBoard->GetSymbol()->GetFaceRect();
    const Gdiplus::PointF inBadge(5.0f, face.Height - 0.5f);
    EXPECT_NE(m_pBoard->HitTest(inBadge), nullptr);
    EXPECT_NE(m_pBoard->HitTest(Gdiplus::PointF(0.0f, face.Height - 2.0f)), nullptr);
    EXPECT_EQ(m_pBoard->HitTest(Gdiplus::PointF(5.5f, face.Height - 0.5f)), nullptr);
    EXPECT_EQ(m_pBoard->HitTest(Gdiplus::PointF(1.0f, face.Height - 2.1f)), nullptr);
    EXPECT_EQ(m_pBoard->HitTest(Gdiplus::PointF(1.0f, face.Height)), nullptr);
    CGuiMouseEvent press(kMouseLeftDown, inBadge);
    m_pBoard->OnMouseEvent(&press);
    const std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.str(), LoadResString(11225).str());

    // The badge is drawn in its style colour inside its corner, and nowhere above it. The face is the
    // size the editor lays out; the type's symbol is shared, so it gets its own size back.
    const int savedRunMode = GetRunMode();
    SetRunMode(kRunModeEditor);
    ResetStylesForTest();
    const DWORD fill = 0xFFE02020u, ink = 0xFF20E020u;
    GetSchematicStyle(0);
    GetSchematicThemeStyles().SetValue(SchematicStyle::ColorPrimitiveErrorBadgeBackground, CStyleValue("f", fill));
    GetSchematicThemeStyles().SetValue(SchematicStyle::ColorPrimitiveErrorBadgeText, CStyleValue("t", ink));
    CInstSymbol* pSymbol = m_pBoard->GetSymbol();
    const Gdiplus::RectF shared = pSymbol->GetFaceRect();
    const Gdiplus::RectF laid(0.0f, 0.0f, 12.0f, 20.0f);
    pSymbol->SetFaceRect(laid);
    const float zoom = 8.0f;
    Gdiplus::Bitmap bitmap(14 * 8, 22 * 8, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics graphics(&bitmap);
        graphics.Clear(Gdiplus::Color(0, 0, 0, 0));
        m_pBoard->DrawErrorOutline(&graphics, Gdiplus::PointF(1.0f, 1.0f), zoom);
    }
    pSymbol->SetFaceRect(shared);
    SetRunMode(savedRunMode);
    ResetStylesForTest();
    WritePng(bitmap, OutputFolder() / TestFileName(".png"));
    const auto at = [&](float x, float y) {
        return At(bitmap, static_cast<INT>((1.0f + x) * zoom), static_cast<INT>((1.0f + y) * zoom));
    };
    EXPECT_TRUE(Near(at(4.8f, 19.4f), fill, 8));
    EXPECT_TRUE(Near(at(0.4f, 18.6f), fill, 8));
    // Outside: right of it, above it, and the rounded lower-left corner.
    EXPECT_FALSE(Near(at(6.5f, 19.4f), fill, 8));
    EXPECT_FALSE(Near(at(4.8f, 17.0f), fill, 8));
    EXPECT_FALSE(Near(at(0.05f, 19.95f), fill, 8));
    // The text is there in its own colour.
    const Box text = InkBounds(bitmap, ink, 40);
    ASSERT_TRUE(text.found);
    EXPECT_GE(text.top, 19 * 8);
    EXPECT_LE(text.right, static_cast<INT>(6.5f * 8));

    // The next connect clears the flag.
    ASSERT_TRUE(Connect(""));
    EXPECT_FALSE(m_pBoard->IsNotResponding());
    EXPECT_EQ(m_pBoard->HitTest(inBadge), nullptr);
}

} // namespace
