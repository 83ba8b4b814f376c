#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/win32/MessageSink.h"
#include "platform/win32/Resources.h"
#include "plugin/AppInfo.h"

namespace {

class MessageSinkTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetMessageSinkHeadless(true);
        ClearMessageBoxAnswers();
        ClearMessageBoxes();
    }
    void TearDown() override
    {
        SetMessageSinkHeadless(true);
        SetMessageBoxPresenter(nullptr);
        ClearMessageBoxAnswers();
        ClearMessageBoxes();
    }
};

struct DefaultCase {
    UINT type;
    int expected;
};

TEST_F(MessageSinkTest, EmptyQueueAnswersFirstButton)
{
    const DefaultCase cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_ABORTRETRYIGNORE, IDABORT},
        {MB_YESNOCANCEL, IDYES},
        {MB_YESNO, IDYES},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_CANCELTRYCONTINUE, IDCANCEL},
        // Icon, default-button and modality bits do not change the answer.
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, IDYES},
        {MB_OKCANCEL | MB_ICONWARNING | MB_TASKMODAL | MB_TOPMOST, IDOK},
        {MB_RETRYCANCEL | MB_ICONERROR | MB_DEFBUTTON2 | MB_SETFOREGROUND, IDRETRY},
    };
    for (const DefaultCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type 0x" << std::hex << c.type);
        EXPECT_EQ(MessageBox(nullptr, "text", "caption", c.type), c.expected);
    }
    EXPECT_EQ(TakeMessageBoxes().size(), std::size(cases));
}

TEST_F(MessageSinkTest, UnknownButtonTypeShowsNothing)
{
    PushMessageBoxAnswer(IDNO);
    EXPECT_EQ(MessageBox(nullptr, "text", "caption", 7), 0);
    EXPECT_EQ(AfxMessageBox("text", 0xF | MB_ICONERROR), 0);
    EXPECT_TRUE(TakeMessageBoxes().empty());
    // The queued answer is still there for the next real box.
    EXPECT_EQ(AfxMessageBox("text", MB_YESNO), IDNO);
}

TEST_F(MessageSinkTest, QueueAnswersInOrderThenFallsBack)
{
    PushMessageBoxAnswer(IDNO);
    PushMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(AfxMessageBox("Save changes?", MB_YESNOCANCEL), IDNO);
    EXPECT_EQ(AfxMessageBox("Save changes?", MB_YESNOCANCEL), IDCANCEL);
    EXPECT_EQ(AfxMessageBox("Save changes?", MB_YESNOCANCEL), IDYES);
}

TEST_F(MessageSinkTest, RecordsEveryBoxAndTakeEmpties)
{
    HWND hOwner = reinterpret_cast<HWND>(0x1234);
    MessageBox(hOwner, "Body", "Title", MB_OKCANCEL | MB_ICONWARNING);
    AfxMessageBox("Plain");
    AfxMessageBox("With help", MB_OK, 77);
    MessageBoxW(nullptr, u"Caf\u00E9", u"W\u00FC", MB_YESNO);
    MessageBox(nullptr, nullptr, nullptr, MB_OK);

    std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_EQ(boxes[0].hWndOwner, hOwner);
    EXPECT_EQ(boxes[0].text, "Body");
    EXPECT_EQ(boxes[0].caption, "Title");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OKCANCEL | MB_ICONWARNING));
    EXPECT_EQ(boxes[1].text, "Plain");
    EXPECT_EQ(boxes[1].type, static_cast<UINT>(MB_OK));
    EXPECT_EQ(boxes[1].helpId, 0u);
    EXPECT_EQ(boxes[2].helpId, 77u);
    EXPECT_EQ(boxes[3].text, "Caf\xE9");       // converted to the ANSI code page
    EXPECT_EQ(boxes[3].caption, "W\xFC");
    EXPECT_EQ(boxes[4].text, "");
    EXPECT_EQ(boxes[4].caption, "");
    EXPECT_TRUE(TakeMessageBoxes().empty());
}

// An information box of ours is titled with the product, not "Error" as a box without a caption.
TEST_F(MessageSinkTest, AppBoxesCarryTheAppTitle)
{
    AfxMessageBox("Written", MB_OK | MB_ICONINFORMATION);
    SetAppMessageBoxTitle("App");
    AfxMessageBox("Plain");
    AfxMessageBox(static_cast<UINT>(0xFFF0));
    MessageBox(nullptr, "Own", nullptr, MB_OK);
    SetAppMessageBoxTitle(GetProductName());

    const std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].caption, GetProductName());
    EXPECT_EQ(boxes[1].caption, "App");
    EXPECT_EQ(boxes[2].caption, "App");
    EXPECT_EQ(boxes[3].caption, "");
}

TEST_F(MessageSinkTest, PromptIdTakesTextFromStringResources)
{
    ASSERT_TRUE(RegisterStringResource(24300, "Cannot open the file."));
    EXPECT_EQ(AfxMessageBox(24300u, MB_OK | MB_ICONWARNING), IDOK);
    AfxMessageBox(24300u, MB_OK, 5);
    AfxMessageBox(65000u);   // no such string: the box still shows, empty

    std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "Cannot open the file.");
    EXPECT_EQ(boxes[0].helpId, 24300u);   // the prompt id stands in for a missing help id
    EXPECT_EQ(boxes[1].helpId, 5u);
    EXPECT_EQ(boxes[2].text, "");
}

TEST_F(MessageSinkTest, OnScreenGoesToPresenterAndRecordsNothing)
{
    std::vector<MessageBoxRecord> shown;
    SetMessageBoxPresenter([&shown](const MessageBoxRecord& record) {
        shown.push_back(record);
        return IDNO;
    });
    SetMessageSinkHeadless(false);
    PushMessageBoxAnswer(IDCANCEL);   // the queue is for headless runs only

    EXPECT_EQ(MessageBox(nullptr, "Quit?", "App", MB_YESNO), IDNO);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Quit?");
    EXPECT_EQ(shown[0].caption, "App");
    EXPECT_TRUE(TakeMessageBoxes().empty());
}

TEST_F(MessageSinkTest, OnScreenWithoutPresenterWritesStderr)
{
    SetMessageSinkHeadless(false);
    testing::internal::CaptureStderr();
    int nAnswer = MessageBox(nullptr, "Disk full", "Export", MB_RETRYCANCEL);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(nAnswer, IDRETRY);
    EXPECT_NE(err.find("Export: Disk full"), std::string::npos) << err;
}

TEST_F(MessageSinkTest, BoxesFromSeveralThreadsAllRecorded)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < kEach; ++i)
                AfxMessageBox("from a worker");
        });
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(TakeMessageBoxes().size(), static_cast<size_t>(kThreads * kEach));
}

} // namespace
