// Files, text and pictures dragged onto the schematic window through the window layer's drop entry
// points: the component under the drag that takes files, and in the editor the components that a
// drop on the schematic makes, each one undo step. Real files in a temporary folder.
#include <fstream>
#include <string>

#include "components/gui/BitmapComponents.h"
#include "components/gui/MultiLineEdit.h"
#include "core/InstFactory.h"
#include "editor/DragImage.h"
#include "editor/support/export/ModuleTreeSearch.h"
#include "editor/support/toolbox/Module.h"
#include "editor/support/toolbox/ToolboxItem.h"
#include "editor/support/toolbox/ToolboxWnd.h"
#include "editor/support/undo/ActionManager.h"
#include "platform/gdiplus/ImageCodecs.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/DragDrop.h"
#include "platform/win32/Gdi.h"
#include "plugin/AppInfo.h"
#include "plugin/BitmapStore.h"
#include "plugin/RunMode.h"
#include "tests/editor/SchematicWndFixture.h"
#include "tests/support/TempDir.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr WORD kAdderTypeId = 1042;
constexpr DWORD kRed = 0xFFFF0000;
constexpr DWORD kBlue = 0xFF0000FF;

// A module whose panel takes file drags when asked to, answering with the accepted flag alone as
// the file-taking components do.
class CFileTaker : public CPanelModule {
public:
    using CPanelModule::CPanelModule;
    void OnMouseEvent(CGuiMouseEvent* pEvent) override
    {
        m_kinds.push_back(pEvent->m_kind);
        m_files = pEvent->m_files;
        if (pEvent->m_kind >= kMouseDragOver && pEvent->m_kind <= kMouseDrop)
            pEvent->m_accepted = m_takes;
        else
            pEvent->m_handled = true;
    }
    std::vector<CString> m_files;
    bool m_takes = true;
};

// A box that keeps the size it was last asked to take.
class CSizeProbe : public CBox {
public:
    using CBox::CBox;
    bool Resize(const Gdiplus::SizeF& size) override
    {
        m_asked = size;
        return true;
    }
    Gdiplus::SizeF m_asked{0, 0};
};

// Left half red, right half blue.
std::unique_ptr<Gdiplus::Bitmap> TwoColourPicture(int width, int height)
{
    auto p = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppARGB);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p->SetPixel(x, y, Gdiplus::Color(x < width / 2 ? kRed : kBlue));
    return p;
}

DWORD PixelOf(Gdiplus::Bitmap* p, int x, int y)
{
    Gdiplus::Color c;
    p->GetPixel(x, y, &c);
    return c.GetValue();
}

class SchematicDropTest : public SchematicWndTest {
protected:
    void SetUp() override
    {
        SchematicWndTest::SetUp();
        // An engine made in the editor's run mode has its manager already.
        if (m_pSynth->m_pActionManager == nullptr)
            m_pSynth->m_pActionManager = new CActionManager(m_pSynth.get());
    }
    void TearDown() override
    {
        wl::DragLeaveNow();
        // The recorded actions hold the window's viewport.
        delete m_pSynth->m_pActionManager;
        m_pSynth->m_pActionManager = nullptr;
        SchematicWndTest::TearDown();
    }
    CActionManager& Manager() { return *m_pSynth->m_pActionManager; }
    int Steps() const { return static_cast<int>(m_pSynth->m_pActionManager->GetUndoList().size()); }
    size_t Count() const { return m_pModule->GetContents().size(); }
    CInst* Last() const { return m_pModule->GetContents().back(); }

    // A toolbox whose "Bitmap" entry is a module holding a picture component.
    void AttachBitmapToolbox()
    {
        auto* pSource = static_cast<CInstCustom*>(CreateInstById(kModuleTypeId, m_pModule, nullptr));
        pSource->GetModuleContents().AddInst(CreateInstById(105, pSource, nullptr));
        m_toolbox.AddEntry(new CGOToolboxItem(&m_toolbox, std::make_unique<CModule>("bitmap", pSource)));
        delete pSource;   // the entry holds its own copy
        m_toolbox.AttachSchematicWindow(m_pWnd.get());
    }
    // A module file of two adders: with its header, or (".rmo") the older bare layout.
    std::string WriteModuleFile(const std::string& name)
    {
        auto* pSource = static_cast<CInstCustom*>(CreateInstById(kModuleTypeId, m_pModule, nullptr));
        for (int k = 0; k < 2; ++k) {
            const float at[2] = {static_cast<float>(10 * k + 2), 2};
            pSource->GetModuleContents().AddInst(CreateInstById(kAdderTypeId, pSource, at));
        }
        const std::string path = m_dir.file(name);
        if (name.ends_with(".rmo")) {
            CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
            CArchive ar(&file, CArchive::store);
            ar << static_cast<DWORD>(0) << static_cast<WORD>(GetCurrentFileVersion());
            pSource->Save(ar);
            ar.Close();
        } else {
            CModule made("Adders", pSource);
            EXPECT_TRUE(made.Save(path.c_str()));
        }
        delete pSource;
        return path;
    }
    std::string WriteFile(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_dir.file(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static IDataObject* Files(const std::vector<std::string>& names)
    {
        SDropData data;
        data.files = names;
        return CreateDataObject(std::move(data));
    }
    // Drags along the client points (the window's client is at the screen's origin) and drops at
    // the last one.
    static DWORD DropAlong(IDataObject* pData, const std::vector<POINT>& points)
    {
        const DWORD effect = Headless::DragAlong(pData, points, 0, DROPEFFECT_COPY, true);
        pData->Release();
        return effect;
    }
    CFileTaker* AddTaker(const RectF& body)
    {
        auto* p = new CFileTaker(m_pModule, body, 0xFF808080);
        m_pModule->GetModuleContents().AddInst(p);
        return p;
    }

    TempDir m_dir;
    CToolboxWnd m_toolbox;
};

} // namespace

TEST_F(SchematicDropTest, PictureFilesOfAnyCaseBecomeBitmapItemsSizedToThePicture)
{
    struct Case {
        const char* name;
        const CLSID* encoder;
    };
    const Case cases[] = {{"X.PNG", &Gdiplus::kEncoderPng},
                          {"y.Bmp", &Gdiplus::kEncoderBmp},
                          {"z.gif", &Gdiplus::kEncoderGif},
                          {"w.JPEG", &Gdiplus::kEncoderJpeg}};
    Open();
    AttachBitmapToolbox();
    const auto picture = TwoColourPicture(1024, 512);
    int steps = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_dir.file(c.name);
        ASSERT_EQ(picture->Save(AnsiToUtf16(path).c_str(), c.encoder), Gdiplus::Ok);
        const size_t before = Count();
        EXPECT_EQ(DropAlong(Files({path}), {{100, 80}}), static_cast<DWORD>(DROPEFFECT_COPY));
        ASSERT_EQ(Count(), before + 1);
        const CSchematicItem item(Last());
        ASSERT_TRUE(item.IsModule());
        auto* pPicture = dynamic_cast<CInstBitmapFile*>(FindInstByTypeId(item.GetModule(), 105));
        ASSERT_NE(pPicture, nullptr);
        ASSERT_NE(pPicture->GetEntry(), nullptr);
        Gdiplus::Bitmap* pLoaded = pPicture->GetEntry()->m_pBitmap;
        ASSERT_EQ(pLoaded->GetWidth(), 1024u);
        // The file's own pixels (JPEG only near them).
        Gdiplus::Color left, right;
        pLoaded->GetPixel(100, 200, &left);
        pLoaded->GetPixel(900, 200, &right);
        EXPECT_GT(left.GetR(), 200);
        EXPECT_LT(left.GetB(), 50);
        EXPECT_GT(right.GetB(), 200);
        EXPECT_LT(right.GetR(), 50);
        // 64 x 32 squares plus the frame: the module's panel is 70 x 34 less its two border squares.
        EXPECT_EQ(item.GetModule()->GetPanelWidth(), 68);
        EXPECT_EQ(m_pWnd->GetViewport().Selection(), std::vector<CSchematicItem>{item});
        EXPECT_EQ(Steps(), ++steps);
        EXPECT_EQ(Manager().GetUndoName(), CString("Add Items"));
    }
    // Undone, the last picture's item goes again.
    const size_t with = Count();
    ASSERT_TRUE(Manager().Undo());
    EXPECT_EQ(Count(), with - 1);
}

TEST_F(SchematicDropTest, FitDroppedBitmapKeepsThePictureWithinItsLimits)
{
    struct Case {
        int w, h;
        float width, height;
    };
    const Case cases[] = {
        {1024, 512, 70, 34},      // 128 x 64 squares held to 64 wide
        {100, 1000, 10.3f, 45},   // 12.5 x 125 held to 43 high
        {80, 40, 16, 7},          // small pictures keep eight pixels a square
        {1000, 1000, 49, 45},     // both limits in turn
    };
    CSizeProbe* pProbe = new CSizeProbe(m_pModule, 0, 0, RectF(1, 1, 4, 4));
    m_pModule->GetModuleContents().AddInst(pProbe);
    const CSchematicItem item(pProbe);
    for (const Case& c : cases) {
        const CSharedBitmap picture(new Gdiplus::Bitmap(c.w, c.h, PixelFormat32bppPARGB), nullptr);
        ASSERT_TRUE(CSchematicWnd::FitDroppedBitmap(item, &picture)) << c.w << " x " << c.h;
        EXPECT_NEAR(pProbe->m_asked.Width, c.width, 1e-4) << c.w << " x " << c.h;
        EXPECT_NEAR(pProbe->m_asked.Height, c.height, 1e-4) << c.w << " x " << c.h;
    }
    EXPECT_FALSE(CSchematicWnd::FitDroppedBitmap(item, nullptr));
}

TEST_F(SchematicDropTest, ModuleFilesDroppedTogetherAreTwoStepsAtOnePoint)
{
    Open();
    const std::string first = WriteModuleFile("one.hom");
    const std::string second = WriteModuleFile("old.rmo");
    const std::string broken = WriteFile("broken.hom", "no module in here");
    const std::string other = WriteFile("notes.xyz", "ignored");
    const size_t before = Count();
    EXPECT_EQ(DropAlong(Files({first, broken, other, second}), {{160, 120}}), static_cast<DWORD>(DROPEFFECT_COPY));
    ASSERT_EQ(Count(), before + 2);
    EXPECT_EQ(Steps(), 2);
    CInst* pA = m_pModule->GetContents()[before];
    CInst* pB = m_pModule->GetContents()[before + 1];
    for (CInst* p : {pA, pB}) {
        ASSERT_TRUE(CSchematicItem(p).IsModule());
        EXPECT_EQ(CSchematicItem(p).GetModule()->GetModuleContents().GetInstCount(), 2);
    }
    EXPECT_EQ(pA->GetX(), pB->GetX());
    EXPECT_EQ(pA->GetY(), pB->GetY());
    EXPECT_EQ(pA->GetX(), 20);
    EXPECT_EQ(pA->GetY(), 15);
    // The second drop's module is the selection.
    EXPECT_EQ(m_pWnd->GetViewport().Selection(), std::vector<CSchematicItem>{CSchematicItem(pB)});

    // Files that make nothing are refused at the drop and record nothing.
    EXPECT_EQ(DropAlong(Files({broken, other}), {{160, 120}}), static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(Steps(), 2);
}

TEST_F(SchematicDropTest, RepeatedDragOverWithTheSameKeysAndPointReachesTheWindowOnce)
{
    CFileTaker* pTaker = AddTaker(RectF(5, 5, 10, 5));   // client 40..120 x 40..80
    Open();
    IDataObject* pData = Files({"/tmp/a.wav"});
    EXPECT_EQ(wl::DragEnterAt(pData, 0, POINT{60, 60}, DROPEFFECT_COPY), static_cast<DWORD>(DROPEFFECT_COPY));
    pData->Release();
    EXPECT_EQ(pTaker->m_kinds, std::vector<int>{kMouseDragOver});
    EXPECT_EQ(pTaker->m_files, std::vector<CString>{"/tmp/a.wav"});
    // The first over after the enter is new; the repeat is answered from the cache.
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(wl::DragOverAt(0, POINT{60, 60}, DROPEFFECT_COPY), static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(pTaker->m_kinds.size(), 2u);
    wl::DragOverAt(MK_CONTROL, POINT{60, 60}, DROPEFFECT_COPY);
    wl::DragOverAt(MK_CONTROL, POINT{61, 60}, DROPEFFECT_COPY);
    EXPECT_EQ(pTaker->m_kinds.size(), 4u);
    wl::DragLeaveNow();
    EXPECT_EQ(pTaker->m_kinds.back(), kMouseDragLeave);
    EXPECT_TRUE(m_pWnd->GetDragFiles().empty());
    EXPECT_TRUE(m_pWnd->GetDragTarget().IsEmpty());
}

TEST_F(SchematicDropTest, OutsideTheEditorOnlyAComponentThatTakesFilesGetsThem)
{
    SetRunMode(kRunModeVst3);
    CFileTaker* pTaker = AddTaker(RectF(0, 0, 20, 10));   // client 0..160 x 0..80
    Open(320, 160);
    const std::string text = WriteFile("a.txt", "words");
    struct Case {
        const char* what;
        bool takes;
        POINT at;
        DWORD effect;
        std::vector<int> kinds;
    };
    const Case cases[] = {
        {"taken", true, {40, 40}, DROPEFFECT_COPY,
         {kMouseDragOver, kMouseDragOver, kMouseDragOver, kMouseDrop, kMouseDragLeave}},
        {"not taken", false, {40, 40}, DROPEFFECT_NONE, {kMouseDragOver, kMouseDragOver}},
        {"empty panel space", true, {240, 40}, DROPEFFECT_NONE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pTaker->m_takes = c.takes;
        pTaker->m_kinds.clear();
        const size_t before = Count();
        EXPECT_EQ(DropAlong(Files({text}), {c.at, c.at}), c.effect);
        EXPECT_EQ(pTaker->m_kinds, c.kinds);
        if (!c.kinds.empty()) {
            EXPECT_EQ(pTaker->m_files, std::vector<CString>{text.c_str()});
        }
        EXPECT_EQ(Count(), before);
    }
    // Text, which no component takes, is refused as well.
    SDropData plain;
    plain.bText = true;
    plain.text = "hello";
    EXPECT_EQ(DropAlong(CreateDataObject(std::move(plain)), {{240, 40}}), static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(Steps(), 0);
}

TEST_F(SchematicDropTest, LeavingAComponentForEmptySpaceEndsItAndTheDropGoesToTheSchematic)
{
    CFileTaker* pTaker = AddTaker(RectF(5, 5, 10, 5));   // client 40..120 x 40..80
    Open();
    const std::string path = WriteFile("notes.txt", "first line\r\nsecond line");
    const size_t before = Count();
    EXPECT_EQ(DropAlong(Files({path}), {{60, 60}, {200, 160}, {200, 160}}), static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(pTaker->m_kinds, (std::vector<int>{kMouseDragOver, kMouseDragLeave}));
    ASSERT_EQ(Count(), before + 1);
    auto* pText = dynamic_cast<CInstMultiLineEdit*>(Last());
    ASSERT_NE(pText, nullptr);
    EXPECT_EQ(pText->GetState().m_text, CString("first line\r\nsecond line"));
    EXPECT_EQ(pText->GetX(), 25);
    EXPECT_EQ(pText->GetY(), 20);
    // 70 x 30 squares with the frame.
    EXPECT_FLOAT_EQ(CSchematicItem(pText).GetRect(1).Width, 70);
    EXPECT_FLOAT_EQ(CSchematicItem(pText).GetRect(1).Height, 30);
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(Manager().GetUndoName(), CString("Add Items"));
}

TEST_F(SchematicDropTest, PlainTextEndsAtItsFirstNul)
{
    Open();
    struct Case {
        std::string text;
        const char* made;   // null: nothing
    };
    const Case cases[] = {{std::string("kept\0dropped", 12), "kept"}, {"whole", "whole"}, {std::string("\0x", 2), nullptr}};
    for (const Case& c : cases) {
        SDropData data;
        data.bText = true;
        data.text = c.text;
        const size_t before = Count();
        const DWORD effect = DropAlong(CreateDataObject(std::move(data)), {{80, 80}});
        if (!c.made) {
            EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
            EXPECT_EQ(Count(), before);
            continue;
        }
        EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY)) << c.made;
        ASSERT_EQ(Count(), before + 1) << c.made;
        auto* pText = dynamic_cast<CInstMultiLineEdit*>(Last());
        ASSERT_NE(pText, nullptr);
        EXPECT_EQ(pText->GetState().m_text, CString(c.made));
    }
    EXPECT_EQ(Steps(), 2);
}

TEST_F(SchematicDropTest, DroppedBitmapNeedsTheToolboxBitmapEntry)
{
    Open();
    auto makeData = [] {
        const auto picture = TwoColourPicture(40, 16);
        HBITMAP h = nullptr;
        EXPECT_EQ(picture->GetHBITMAP(Gdiplus::Color(0xFFFFFFFF), &h), Gdiplus::Ok);
        SDropData data;
        data.hBitmap = h;
        return CreateDataObject(std::move(data));
    };
    // Without a toolbox nothing is made.
    const size_t before = Count();
    EXPECT_EQ(DropAlong(makeData(), {{80, 80}}), static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(Count(), before);
    EXPECT_EQ(Steps(), 0);

    AttachBitmapToolbox();
    EXPECT_EQ(DropAlong(makeData(), {{80, 80}}), static_cast<DWORD>(DROPEFFECT_COPY));
    ASSERT_EQ(Count(), before + 1);
    auto* pPicture = dynamic_cast<CInstBitmapFile*>(FindInstByTypeId(CSchematicItem(Last()).GetModule(), 105));
    ASSERT_NE(pPicture, nullptr);
    ASSERT_NE(pPicture->GetEntry(), nullptr);
    Gdiplus::Bitmap* pLoaded = pPicture->GetEntry()->m_pBitmap;
    EXPECT_EQ(PixelOf(pLoaded, 5, 8), kRed);
    EXPECT_EQ(PixelOf(pLoaded, 35, 8), kBlue);
    // 5 x 2 squares and the frame.
    EXPECT_EQ(CSchematicItem(Last()).GetModule()->GetPanelWidth(), 9);
    EXPECT_EQ(Steps(), 1);

    // A picture file that does not decode takes its item away again.
    const std::string bad = WriteFile("bad.png", "not a picture");
    EXPECT_EQ(DropAlong(Files({bad}), {{80, 80}}), static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(Count(), before + 1);
    EXPECT_EQ(Steps(), 1);
}

TEST_F(SchematicDropTest, DroppedFileNamesLeaveOutNamesTooLongForAPath)
{
    const std::string longName = "/tmp/" + std::string(300, 'n');
    IDataObject* pData = Files({"/tmp/a.wav", longName, "/tmp/b.wav"});
    COleDataObject data;
    data.Attach(pData);
    EXPECT_EQ(CSchematicWnd::GetDroppedFileNames(&data), (std::vector<CString>{"/tmp/a.wav", "/tmp/b.wav"}));
    SDropData text;
    text.bText = true;
    text.text = "x";
    COleDataObject noFiles;
    noFiles.Attach(CreateDataObject(std::move(text)));
    EXPECT_TRUE(CSchematicWnd::GetDroppedFileNames(&noFiles).empty());
}

TEST_F(SchematicDropTest, DragImageShowsThePictureWithoutItsGreyBackground)
{
    Open();
    // A blue bar on a transparent picture.
    auto picture = std::make_unique<Gdiplus::Bitmap>(20, 10, PixelFormat32bppARGB);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            picture->SetPixel(x, y, Gdiplus::Color(x >= 10 ? kBlue : 0x00000000));
    auto screen = [](int x, int y) {
        Gdiplus::Color c;
        Headless::CaptureScreen()->GetPixel(x, y, &c);
        return c.GetValue() | 0xFF000000;
    };
    const DWORD before = screen(205, 205);
    {
        CDragImage image(picture.get());
        EXPECT_EQ(image.GetWidth(), 20);
        EXPECT_EQ(image.GetImageCount(), 1);
        image.BeginDrag(m_pWnd.get(), CPoint(0, 0), CPoint(200, 200));
        EXPECT_TRUE(image.IsDragging());
        EXPECT_EQ(screen(215, 205), kBlue);
        EXPECT_EQ(screen(205, 205), before) << "the background shows through";
        image.DragMove(CPoint(220, 200));
        EXPECT_EQ(screen(235, 205), kBlue);
        EXPECT_NE(screen(215, 205), kBlue);
    }
    // Destroyed while dragging: the drag has ended.
    EXPECT_NE(screen(235, 205), kBlue);
}
