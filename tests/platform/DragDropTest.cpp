#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/mfc/OleDropTarget.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/Clipboard.h"
#include "platform/win32/GlobalMemory.h"
#include "support/HeadlessFixture.h"

namespace {

// A target that logs what it hears, in the order heard, and reads dropped names as a caller does
// (into MAX_PATH buffers, skipping what does not fit).
class CLogTarget : public COleDropTarget {
public:
    std::vector<std::string> log;
    std::vector<CPoint> points;
    std::vector<std::string> names;
    DROPEFFECT OnDragEnter(CWnd*, COleDataObject* p, DWORD, CPoint pt) override
    {
        log.push_back("enter");
        points.push_back(pt);
        return p->IsDataAvailable(CF_HDROP) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    }
    DROPEFFECT OnDragOver(CWnd*, COleDataObject* p, DWORD, CPoint pt) override
    {
        log.push_back("over");
        points.push_back(pt);
        return p->IsDataAvailable(CF_HDROP) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    }
    void OnDragLeave(CWnd*) override { log.push_back("leave"); }
    BOOL OnDrop(CWnd*, COleDataObject* p, DROPEFFECT, CPoint) override
    {
        log.push_back("drop");
        HDROP h = p->GetGlobalData(CF_HDROP);
        if (!h)
            return FALSE;
        const UINT n = DragQueryFile(h, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < n; ++i) {
            char buf[MAX_PATH];
            if (DragQueryFile(h, i, buf, MAX_PATH) > 0)
                names.push_back(buf);
        }
        DragFinish(h);
        return TRUE;
    }
};

class DragDropTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        RegisterTestClass("DropWnd", 0, DefWindowProc);
        m_hWnd = CreateWindowEx(0, "DropWnd", "d", WS_POPUP | WS_VISIBLE, 100, 100, 200, 200, nullptr, nullptr,
                                nullptr, nullptr);
        ASSERT_EQ(OleInitialize(nullptr), S_OK);
        ASSERT_TRUE(m_target.Register(CWnd::FromHandle(m_hWnd)));
    }
    void TearDown() override
    {
        m_target.Revoke();
        OleUninitialize();
        HeadlessTest::TearDown();
    }
    static IDataObject* Files(std::vector<std::string> names)
    {
        SDropData d;
        d.files = std::move(names);
        return CreateDataObject(std::move(d));
    }
    HWND m_hWnd = nullptr;
    CLogTarget m_target;
};

TEST_F(DragDropTest, ADropOfTwoFilesGivesEnterOversAndTheNames)
{
    IDataObject* p = Files({"/tmp/one.wav", "/tmp/two words.wav"});
    const DWORD effect = Headless::DragAlong(p, {{110, 120}, {150, 160}, {160, 170}}, MK_LBUTTON,
                                             DROPEFFECT_COPY | DROPEFFECT_MOVE, true);
    p->Release();
    EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));
    EXPECT_EQ(m_target.log, (std::vector<std::string>{"enter", "over", "over", "drop"}));
    ASSERT_EQ(m_target.points.size(), 3u);
    EXPECT_EQ(m_target.points[0], CPoint(10, 20));
    EXPECT_EQ(m_target.points[1], CPoint(50, 60));
    EXPECT_EQ(m_target.names, (std::vector<std::string>{"/tmp/one.wav", "/tmp/two words.wav"}));
}

TEST_F(DragDropTest, LeavingTheWindowGivesLeaveAndNoDrop)
{
    IDataObject* p = Files({"/tmp/a"});
    Headless::DragAlong(p, {{110, 120}, {400, 400}, {500, 500}}, 0, DROPEFFECT_COPY, true);
    EXPECT_EQ(m_target.log, (std::vector<std::string>{"enter", "leave"}));
    m_target.log.clear();
    Headless::DragAlong(p, {{110, 120}, {120, 130}}, 0, DROPEFFECT_COPY, false);
    EXPECT_EQ(m_target.log, (std::vector<std::string>{"enter", "over", "leave"}));
    p->Release();
}

TEST_F(DragDropTest, ANameLongerThanTheBufferIsNotCopiedButItsLengthIsGiven)
{
    const std::string longName = "/tmp/" + std::string(400, 'x');
    HDROP h = MakeDropFiles({"/tmp/short", longName, "/tmp/after"}, POINT{3, 4});
    EXPECT_EQ(DragQueryFile(h, 0xFFFFFFFF, nullptr, 0), 3u);
    EXPECT_EQ(DragQueryFile(h, 1, nullptr, 0), longName.size());
    char buf[MAX_PATH];
    std::memset(buf, 'q', sizeof buf);
    EXPECT_EQ(DragQueryFile(h, 1, buf, MAX_PATH), 0u);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(DragQueryFile(h, 2, buf, MAX_PATH), 10u);
    EXPECT_STREQ(buf, "/tmp/after");
    EXPECT_EQ(DragQueryFile(h, 3, buf, MAX_PATH), 0u);
    // Exactly fitting: the name and its terminator.
    EXPECT_EQ(DragQueryFile(h, 0, buf, 11), 10u);
    EXPECT_EQ(DragQueryFile(h, 0, buf, 10), 0u);
    POINT pt{};
    EXPECT_TRUE(DragQueryPoint(h, &pt));
    EXPECT_EQ(pt.x, 3);
    DragFinish(h);
    // The long name is skipped by a caller that reads into MAX_PATH buffers.
    IDataObject* p = Files({"/tmp/short", longName});
    Headless::DragAlong(p, {{110, 120}}, 0, DROPEFFECT_COPY, true);
    p->Release();
    EXPECT_EQ(m_target.names, (std::vector<std::string>{"/tmp/short"}));
}

TEST_F(DragDropTest, AListWhoseNamesRunPastItsBlockIsRefused)
{
    HDROP good = MakeDropFiles({"/a", "/b"}, POINT{0, 0});
    const SIZE_T n = GlobalSize(good);
    // The same list without its closing zeros.
    HGLOBAL bad = GlobalAlloc(GMEM_MOVEABLE, n - 2);
    std::memcpy(GlobalLock(bad), GlobalLock(good), n - 2);
    GlobalUnlock(bad);
    GlobalUnlock(good);
    EXPECT_EQ(DragQueryFile(good, 0xFFFFFFFF, nullptr, 0), 2u);
    EXPECT_EQ(DragQueryFile(bad, 0xFFFFFFFF, nullptr, 0), 0u);
    // An offset beyond the block.
    DROPFILES head{};
    std::memcpy(&head, GlobalLock(good), sizeof head);
    head.pFiles = 100000;
    std::memcpy(GlobalLock(good), &head, sizeof head);
    GlobalUnlock(good);
    GlobalUnlock(good);
    EXPECT_EQ(DragQueryFile(good, 0xFFFFFFFF, nullptr, 0), 0u);
    GlobalFree(good);
    GlobalFree(bad);
}

TEST_F(DragDropTest, RegistrationAndTextData)
{
    EXPECT_EQ(RegisterDragDrop(m_hWnd, nullptr), E_INVALIDARG);
    CLogTarget second;
    EXPECT_FALSE(second.Register(CWnd::FromHandle(m_hWnd)));   // one target per window
    SDropData d;
    d.bText = true;
    d.text = "caf\xE9";
    IDataObject* p = CreateDataObject(d);
    COleDataObject data;
    data.Attach(p);
    EXPECT_TRUE(data.IsDataAvailable(CF_UNICODETEXT));
    EXPECT_FALSE(data.IsDataAvailable(CF_HDROP));
    HGLOBAL h = data.GetGlobalData(CF_UNICODETEXT);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(h))), u"caf\u00e9");
    GlobalUnlock(h);
    GlobalFree(h);
    // A drop of text on a target that takes files only is refused.
    EXPECT_EQ(Headless::DragAlong(p, {{110, 120}}, 0, DROPEFFECT_COPY, true), DWORD(DROPEFFECT_NONE));
    EXPECT_TRUE(m_target.names.empty());
}

}  // namespace
