#include <gtest/gtest.h>

#include <thread>

#include "platform/Check.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/MessageSink.h"

namespace {

class CheckTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetMessageSinkHeadless(true);
        ClearMessageBoxAnswers();
        ClearMessageBoxes();
    }
};

TEST_F(CheckTest, FailedCheckShowsTextVerbatimAndYieldsFalse)
{
    const char* const texts[] = {
        "CLink::CLink>pParentInstCustom==NULL",
        "CInstAllIn::R2L_GetFloat> m_inIndex==-1",
        "CInstAllOut::L2R_TriggerId> m_outIndex==-1",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(QN_CHECK(false, text));
        std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, text);
        EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));
    }
}

TEST_F(CheckTest, HoldingConditionShowsNothing)
{
    int value = 3;
    EXPECT_TRUE(QN_CHECK(value == 3, "CTest::Run>value!=3"));
    EXPECT_TRUE(QN_CHECK(&value, "CTest::Run>pValue==NULL"));
    EXPECT_TRUE(TakeMessageBoxes().empty());
}

TEST_F(CheckTest, ConditionEvaluatedOnce)
{
    int calls = 0;
    auto failing = [&calls] { ++calls; return false; };
    EXPECT_FALSE(QN_CHECK(failing(), "CTest::Run>failing()"));
    EXPECT_EQ(calls, 1);
}

// The shape callers use: report, then return the empty result of their kind.
float GetFloatChecked(int inIndex)
{
    if (!QN_CHECK(inIndex != -1, "CInstAllIn::R2L_GetFloat> m_inIndex==-1"))
        return 0.0f;
    return 1.5f;
}

TEST_F(CheckTest, ShownEveryTimeItFails)
{
    EXPECT_EQ(GetFloatChecked(-1), 0.0f);
    EXPECT_EQ(GetFloatChecked(2), 1.5f);
    EXPECT_EQ(GetFloatChecked(-1), 0.0f);
    EXPECT_EQ(TakeMessageBoxes().size(), 2u);
}

TEST_F(CheckTest, NullTextShowsEmptyBox)
{
    ReportImpossibleState(nullptr);
    std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "");
}

// The audio thread and workers never open a modal box: their reports go to the debug output.
TEST_F(CheckTest, OffTheUserInterfaceThreadTextGoesToDebugOutput)
{
    ClearDebugOutput();
    EXPECT_TRUE(IsUserInterfaceThread());
    bool workerIsUi = true;
    std::thread worker([&workerIsUi] {
        workerIsUi = IsUserInterfaceThread();
        EXPECT_FALSE(QN_CHECK(false, "CConnectorIn::GetFloat>pLink==NULL"));
    });
    worker.join();
    EXPECT_FALSE(workerIsUi);
    EXPECT_TRUE(TakeMessageBoxes().empty());
    const std::vector<CString> lines = TakeDebugOutput();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "CConnectorIn::GetFloat>pLink==NULL\r\n");
}

TEST_F(CheckTest, NamedUserInterfaceThreadTakesThePlaceOfTheMainThread)
{
    ClearDebugOutput();
    std::thread ui([] {
        SetUserInterfaceThread();
        EXPECT_TRUE(IsUserInterfaceThread());
        ReportImpossibleState("CInst::Draw>shown");
    });
    ui.join();
    ReportImpossibleState("CInst::Draw>logged");
    ClearUserInterfaceThread();
    EXPECT_TRUE(IsUserInterfaceThread());

    std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "CInst::Draw>shown");
    const std::vector<CString> lines = TakeDebugOutput();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "CInst::Draw>logged\r\n");
}

} // namespace
