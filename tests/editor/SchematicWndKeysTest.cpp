// The editor's command keys and clippings, typed into a real headless window: the PNG files are
// read back by another decoder (a python3 script) and the clipboard's bitmap by ours.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "editor/support/undo/ActionManager.h"
#include "engine/Synth.h"
#include "platform/win32/Clipboard.h"
#include "platform/win32/MessageSink.h"
#include "plugin/AppInfo.h"
#include "plugin/Paths.h"
#include "tests/editor/SchematicWndFixture.h"
#include "tests/support/TempDir.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

DWORD Argb(const Gdiplus::Bitmap& picture, int x, int y)
{
    Gdiplus::Color colour;
    picture.GetPixel(x, y, &colour);
    return colour.GetValue();
}

class SchematicWndKeysTest : public SchematicWndTest {
protected:
    void SetUp() override
    {
        SchematicWndTest::SetUp();
        const char* pszHome = std::getenv("HOME");
        m_savedHome = pszHome ? pszHome : "";
        std::filesystem::create_directories(m_dir.path() / "home");
        setenv("HOME", (m_dir.path() / "home").c_str(), 1);
        m_clippings = m_dir.path() / "home" / "Documents" / GetProductName().GetString() / "Clippings";
    }
    void TearDown() override
    {
        for (UINT vk : {UINT(VK_SHIFT), UINT(VK_CONTROL)})
            Headless::Key(vk, false);
        Headless::RunUntilIdle();
        delete m_pSynth->m_pActionManager;
        m_pSynth->m_pActionManager = nullptr;
        setenv("HOME", m_savedHome.c_str(), 1);
        SchematicWndTest::TearDown();
    }
    CSchematicWnd& OpenFocused()
    {
        CSchematicWnd& wnd = Open(400, 300);
        wnd.SetFocus();
        Headless::RunUntilIdle();
        return wnd;
    }
    // The key pressed and released with the modifiers held around it.
    static void Type(UINT vk, bool shift = false, bool ctrl = false)
    {
        if (shift)
            Headless::Key(VK_SHIFT, true);
        if (ctrl)
            Headless::Key(VK_CONTROL, true);
        Headless::Key(vk, true);
        Headless::Key(vk, false);
        if (ctrl)
            Headless::Key(VK_CONTROL, false);
        if (shift)
            Headless::Key(VK_SHIFT, false);
        Headless::RunUntilIdle();
    }
    std::vector<std::string> ClippingFiles() const
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(m_clippings, ec))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // "width height r g b a" of the PNG and its pixel at (x, y), as a reader of its own reads them.
    static std::string ReadBack(const std::filesystem::path& file, int x, int y)
    {
        std::ostringstream command;
        command << "'" << QUARNEL_PYTHON << "' '" << QUARNEL_ORACLES << "/png_pixel.py' '" << file.string() << "' " << x << " "
                << y << " 2>&1";
        std::string out;
        if (std::FILE* pPipe = popen(command.str().c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, pPipe))
                out += buffer;
            pclose(pPipe);
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }
    // The clipboard's bitmap as a picture of ours; null when there is none.
    std::unique_ptr<Gdiplus::Bitmap> ClipboardPicture() const
    {
        std::unique_ptr<Gdiplus::Bitmap> picture;
        if (!::OpenClipboard(m_pWnd->m_hWnd))
            return picture;
        if (HANDLE h = ::GetClipboardData(CF_BITMAP))
            picture.reset(Gdiplus::Bitmap::FromHBITMAP(static_cast<HBITMAP>(h), nullptr));
        ::CloseClipboard();
        return picture;
    }
    static void EmptyClipboard(HWND hWnd)
    {
        if (::OpenClipboard(hWnd)) {
            ::EmptyClipboard();
            ::CloseClipboard();
        }
    }
    CActionManager& Manager() { return *m_pSynth->m_pActionManager; }

    TempDir m_dir;
    std::string m_savedHome;
    std::filesystem::path m_clippings;
};

} // namespace

TEST_F(SchematicWndKeysTest, ClippingsGoToTheClipboardAndWithFOrDToNumberedFiles)
{
    CBox* pBox = AddBox(m_pModule, 1, 1, RectF(4, 4, 6, 4));
    m_pSynth->SetSchematicPath("/songs/.my song.qsc");
    CSchematicWnd& wnd = OpenFocused();
    CSchematicViewport& view = wnd.GetViewport();
    // C and F: the body (32, 32, 48, 32) at zoom 8; D and X: the selection's extents with its marks
    // and action bar. Each in whole squares, with 32 pixels of margin all round.
    const int left = 0, top = 0;

    struct Case {
        UINT key;
        bool keepsSelection;
        const char* pszFile;
    };
    const Case cases[] = {
        {'C', false, nullptr},
        {'F', false, "my song clip.png"},
        {'F', false, "my song clip-1.png"},
        {'D', true, "my song clip-2.png"},
        {'X', true, nullptr},
    };
    size_t files = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<char>(c.key));
        EmptyClipboard(wnd.m_hWnd);
        view.ClearSelection(false);
        view.SetSelected(CSchematicItem(pBox), true);
        wnd.RedrawView(0);
        int width = 48 + 64, height = 32 + 64;
        if (c.keepsSelection) {
            const RectF r = view.ModuleToView(view.GetSelectionExtents(true));
            width = static_cast<int>(std::lround(r.Width / 8) * 8 + 64);
            height = static_cast<int>(std::lround(r.Height / 8) * 8 + 64);
            ASSERT_GT(width, 48 + 64) << "the action bar is wider than the box";
        }
        Type(c.key, true);
        EXPECT_EQ(view.Selection().size(), c.keepsSelection ? 1u : 0u);
        const std::unique_ptr<Gdiplus::Bitmap> clip = ClipboardPicture();
        ASSERT_TRUE(clip);
        ASSERT_EQ(static_cast<int>(clip->GetWidth()), width);
        ASSERT_EQ(static_cast<int>(clip->GetHeight()), height);
        // The picture is what the window shows there: margin, box and all.
        for (const auto& [x, y] : {std::pair{2, 2}, std::pair{width / 2, height / 2}, std::pair{40, 40}})
            EXPECT_EQ(Argb(*clip, x, y) & 0xFFFFFF, Pixel(left + x + 0, top + y + 0)) << x << "," << y;
        const std::vector<std::string> names = ClippingFiles();
        if (c.pszFile) {
            ++files;
            ASSERT_EQ(names.size(), files);
            ASSERT_NE(std::find(names.begin(), names.end(), c.pszFile), names.end());
            std::ostringstream expected;
            const DWORD centre = Argb(*clip, width / 2, height / 2);
            expected << width << " " << height << " " << ((centre >> 16) & 0xFF) << " " << ((centre >> 8) & 0xFF) << " "
                     << (centre & 0xFF) << " 255";
            EXPECT_EQ(ReadBack(m_clippings / c.pszFile, width / 2, height / 2), expected.str());
        } else {
            EXPECT_EQ(names.size(), files) << "no file";
        }
    }
}

TEST_F(SchematicWndKeysTest, ClippingWithCtrlLeavesTheLinksOut)
{
    CBox* pA = AddBox(m_pModule, 0, 1, RectF(4, 4, 4, 4));
    CBox* pB = AddBox(m_pModule, 1, 0, RectF(30, 4, 4, 4));
    CSchematicItem(pA).AddLinkTo(0, CSchematicItem(pB), 0, false);
    CSchematicWnd& wnd = OpenFocused();
    int widths[2] = {};
    for (int ctrl = 0; ctrl < 2; ++ctrl) {
        wnd.GetViewport().ClearSelection(false);
        wnd.GetViewport().SetSelected(CSchematicItem(pA), true);
        Type('C', true, ctrl != 0);
        const std::unique_ptr<Gdiplus::Bitmap> clip = ClipboardPicture();
        ASSERT_TRUE(clip);
        widths[ctrl] = static_cast<int>(clip->GetWidth());
    }
    EXPECT_EQ(widths[1], 32 + 64) << "the box alone";
    EXPECT_GT(widths[0], 30 * 8) << "the link to the far box";
}

TEST_F(SchematicWndKeysTest, ClippingNameStaysInsideTheFolder)
{
    struct Case {
        CString path;
        const char* pszName;
    };
    const Case cases[] = {
        {"", "clip"},
        {"/a/song.qsc", "song clip"},
        {"/a/..song.qsc", "song clip"},
        {CString("/a/b\0c.qsc", 10), "bc clip"},
        {"/a/  spaced .qsc", "spaced  clip"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSchematicWnd::ClippingName(c.path), c.pszName) << c.pszName;
}

TEST_F(SchematicWndKeysTest, ArrowsMoveTheSelectionButNotPastTheAreaEdge)
{
    CBox* pBox = AddBox(m_pModule, 1, 1, RectF(0, 10, 4, 4));
    CSchematicWnd& wnd = OpenFocused();
    CSchematicViewport& view = wnd.GetViewport();
    view.SetSelected(CSchematicItem(pBox), true);
    Type(VK_LEFT);
    EXPECT_EQ(pBox->GetX(), 0) << "at the left edge";
    EXPECT_FALSE(Manager().CanUndo());
    Type(VK_RIGHT);
    Type(VK_DOWN);
    EXPECT_EQ(pBox->GetX(), 1);
    EXPECT_EQ(pBox->GetY(), 11);
    EXPECT_EQ(Manager().GetUndoList().size(), 2u);
    // A selection beyond the client's bottom scrolls the view by one and a half squares.
    pBox->MoveBy(PointF(0, 30));
    Type(VK_DOWN);
    EXPECT_EQ(view.GetScrollOffset().Y, 12.0f);
    EXPECT_EQ(pBox->GetY(), 42);
    // Nothing selected: the arrows are not the editor's.
    view.ClearSelection(false);
    EXPECT_FALSE(wnd.HandleEditorKey(VK_LEFT));
}

TEST_F(SchematicWndKeysTest, DigitsOpenNavigatorModulesAndFunctionKeysBookmarks)
{
    CInstCustom* pInner = AddModule(m_pModule);
    CSchematicWnd& wnd = OpenFocused();
    CSchematicViewport& view = wnd.GetViewport();
    ASSERT_TRUE(view.OpenModule(CSchematicItem(pInner), false));
    const CSchematicItem root = view.GetNavigatorModule(0, false);
    ASSERT_FALSE(root.IsEmpty());
    EXPECT_TRUE(wnd.HandleEditorKey('9')) << "beyond the navigator: nothing, but taken";
    EXPECT_EQ(view.GetModuleItem().GetInst(), pInner);
    EXPECT_TRUE(wnd.HandleEditorKey('1'));
    EXPECT_EQ(view.GetModuleItem(), root);

    EXPECT_FALSE(wnd.HandleEditorKey(VK_F3)) << "no bookmark 2";
    Headless::Key(VK_SHIFT, true);
    Headless::RunUntilIdle();
    EXPECT_TRUE(wnd.HandleEditorKey(VK_F3));
    Headless::Key(VK_SHIFT, false);
    Headless::RunUntilIdle();
    EXPECT_EQ(view.GetBookmarkLabel(root), "F3");
    ASSERT_TRUE(view.OpenModule(CSchematicItem(pInner), false));
    EXPECT_TRUE(wnd.HandleEditorKey(VK_F3));
    EXPECT_EQ(view.GetModuleItem(), root);
}

TEST_F(SchematicWndKeysTest, EscapeDeleteAndTheSyncPainter)
{
    CBox* pBox = AddBox(m_pModule, 1, 1, RectF(4, 4, 4, 4));
    CSchematicWnd& wnd = OpenFocused();
    CSchematicViewport& view = wnd.GetViewport();
    EXPECT_FALSE(wnd.HandleEditorKey(VK_ESCAPE)) << "nothing selected";
    view.SetSelected(CSchematicItem(pBox), true);
    EXPECT_TRUE(wnd.HandleEditorKey(VK_ESCAPE));
    EXPECT_TRUE(view.Selection().empty());
    view.SetSelected(CSchematicItem(pBox), true);
    Type(VK_DELETE);
    EXPECT_TRUE(m_pModule->GetModuleContents().GetInsts().empty());
    EXPECT_EQ(Manager().GetUndoName(), "Delete Items");

    // X without SHIFT hides the front-panel overlay and shows it again.
    EXPECT_FALSE(wnd.GetOverlay().IsHidden());
    EXPECT_TRUE(wnd.HandleEditorKey('X'));
    EXPECT_TRUE(wnd.GetOverlay().IsHidden());
    EXPECT_TRUE(wnd.HandleEditorKey('X'));
    EXPECT_FALSE(wnd.GetOverlay().IsHidden());

    // Space asks the main window for its command 10115 and goes on unhandled.
    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, CSchematicWnd::WindowClass(), "main", WS_POPUP, 500, 0, 100, 100, nullptr, nullptr));
    AfxSetMainWnd(&main);
    Headless::StartLog(main.m_hWnd);
    EXPECT_FALSE(wnd.HandleEditorKey(VK_SPACE));
    int commands = 0;
    for (const auto& m : Headless::TakeLog(main.m_hWnd))
        commands += m.message == WM_COMMAND && LOWORD(m.wParam) == 10115;
    EXPECT_EQ(commands, 1);
    AfxSetMainWnd(nullptr);
    main.DestroyWindow();

    // The sync painter takes Escape only.
    wnd.SetGestureMode(kGestureSyncPainter);
    wnd.SetSyncSource(CSchematicItem(m_pModule));
    EXPECT_FALSE(wnd.HandleEditorKey(VK_DELETE));
    EXPECT_TRUE(wnd.HandleEditorKey(VK_ESCAPE));
    EXPECT_EQ(wnd.GetGestureMode(), kGestureNone);
    EXPECT_TRUE(wnd.GetSyncSource().IsEmpty());
}

TEST_F(SchematicWndKeysTest, ClearingAllSyncIdsAsksFirst)
{
    CInstCustom* pA = AddModule(m_pModule);
    CInstCustom* pB = AddModule(pA);
    pA->SetSyncId(3);
    pB->SetSyncId(4);
    CSchematicWnd& wnd = OpenFocused();
    SetMessageSinkHeadless(true);
    ClearMessageBoxes();
    struct Case {
        int answer;
        short a, b;
    };
    for (const Case& c : {Case{IDNO, 3, 4}, Case{IDYES, 0, 0}}) {
        PushMessageBoxAnswer(c.answer);
        Type('S', true, true);
        const std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].type & 0xF, static_cast<UINT>(MB_YESNO));
        EXPECT_EQ(pA->GetSyncId(), c.a);
        EXPECT_EQ(pB->GetSyncId(), c.b);
    }
    (void)wnd;
}
