// The dialog components: filters and default extensions, the settings read at the trigger and shown by
// the window layer's dialogs, confirm and cancel with and without a window that records, the colour's
// alpha and record.
#include <gtest/gtest.h>

#include "components/gui/DialogComponents.h"
#include "platform/win32/CommonDialogs.h"
#include "tests/components/gui/EditFixture.h"
#include "tests/support/ArchiveBytes.h"

using namespace editfix;

namespace {

class DialogComponentsTest : public EditComponentTest {
protected:
    void SetUp() override
    {
        EditComponentTest::SetUp();
        ClearCommonDialogAnswers();
        TakeCommonDialogs();
    }
    // A second source for the string inputs; input n gets its own text.
    void LinkText(CInst* p, int input, const char* pszText)
    {
        auto* pSource = Add(new CValueSource(m_pModule));
        pSource->m_string = pszText;
        m_pModule->AddLink(pSource->GetOutput(kStringOut), p->GetInput(input));
    }
    CommonDialogRecord ShowOnce(CInst* p)
    {
        p->L2R_TriggerId(100, 0);
        std::vector<CommonDialogRecord> shown = TakeCommonDialogs();
        EXPECT_EQ(shown.size(), 1u);
        return shown.empty() ? CommonDialogRecord() : shown[0];
    }
    static void Answer(bool bOk, const char* pszPath = "", COLORREF colour = 0)
    {
        CommonDialogAnswer a;
        a.bOk = bOk;
        a.path = pszPath;
        a.colour = colour;
        PushCommonDialogAnswer(a);
    }
};

TEST(FileFilterTest, NormalisesFiltersAndFindsTheDefaultExtension)
{
    struct Case {
        const char* pszFilter;
        const char* pszNormal;
        const char* pszExtension;
    };
    const Case cases[] = {
        {"Wave|wav|Text|.txt", "Wave|*.wav|Text|*.txt|", "wav"},
        {"*.mp3", "*.mp3|*.mp3|", "mp3"},
        {"Images|png;jpg", "Images|*.png;jpg|", "png"},
        {"*.*|*.wav", "*.*|*.*|*.wav|*.wav|", "wav"},
        {" Sound | .aif ; .wav |Lonely", "Sound|*.aif ; .wav|", "aif"},
        {"", "", ""},
        {"All|*.*", "All|*.*|", ""},
        {"|||", "", ""},
    };
    for (const Case& c : cases) {
        const CString normal = NormalizeFileFilter(c.pszFilter);
        EXPECT_EQ(normal, c.pszNormal) << c.pszFilter;
        EXPECT_EQ(DefaultExtensionFromFilter(normal), c.pszExtension) << c.pszFilter;
    }
}

TEST_F(DialogComponentsTest, FileDialogShowsTheSettingsOfItsInputs)
{
    CInst* p = Make(103);
    ASSERT_NE(p, nullptr);
    Answer(false);
    CommonDialogRecord r = ShowOnce(p);
    EXPECT_EQ(r.kind, ECommonDialog::OpenFile);
    EXPECT_EQ(r.filter, "All files (*.*)|*.*|");
    EXPECT_EQ(r.initialName, "filename.");
    EXPECT_EQ(r.title, "Choose File");
    EXPECT_EQ(r.flags & 0x800006u, 0x800006u);

    LinkText(p, 1, "Images|png;jpg");
    Answer(false);
    r = ShowOnce(p);
    EXPECT_EQ(r.filter, "Images|*.png;jpg|");
    EXPECT_EQ(r.initialName, "filename.png");
    EXPECT_EQ(r.defaultExt, "png");

    LinkText(p, 6, "*.txt");
    LinkText(p, 3, "Pick one");
    Link(kIntOut, p, 2);   // 0: save
    Answer(false);
    r = ShowOnce(p);
    EXPECT_EQ(r.initialName, "filename.txt");
    EXPECT_EQ(r.title, "Pick one");
    EXPECT_EQ(r.kind, ECommonDialog::SaveFile);
}

TEST_F(DialogComponentsTest, RelativeFoldersAreTakenFromTheDocumentFolder)
{
    m_pSynth->SetSchematicPath("/data/songs/tune.qnm");
    CInst* p = Make(103);
    LinkText(p, 4, "samples/drums");
    Answer(false);
    EXPECT_EQ(ShowOnce(p).initialFolder, "/data/songs/samples/drums");
    CInst* pFolder = Make(1193);
    LinkText(pFolder, 2, "");
    Answer(false);
    const CommonDialogRecord r = ShowOnce(pFolder);
    EXPECT_EQ(r.kind, ECommonDialog::Folder);
    EXPECT_EQ(r.title, "Choose Folder");
    EXPECT_EQ(CString(r.initialName.IsEmpty() ? r.initialFolder : r.initialName), "/data/songs");
}

TEST_F(DialogComponentsTest, ConfirmAndCancelFireTheirOutputs)
{
    struct Case {
        WORD typeId;
        bool bWindow, bRecords, bOk;
        const char* pszValue;   // the value afterwards
        size_t valueFires, confirmed, cancelled;
    };
    const Case cases[] = {
        {103, true, true, true, "/tmp/a.wav", 1, 1, 0},
        {103, true, true, false, "", 0, 0, 1},
        {103, true, false, true, "", 0, 1, 0},   // the window records nothing: the value stays
        {103, false, false, true, "", 0, 1, 0},
        {1193, true, true, true, "/tmp/a.wav", 1, 1, 0},
        {1193, true, true, false, "", 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typeId << (c.bWindow ? " window" : "") << (c.bRecords ? " records" : "")
                                        << (c.bOk ? " ok" : " cancel"));
        CInst* p = Make(c.typeId);
        if (c.bWindow && !m_window.m_hWnd)
            OpenWindow(c.bRecords);
        m_window.m_bRecords = c.bRecords;
        for (int i = 0; i < 3; ++i) {
            m_pLog->m_ids[i].clear();
            LogOutput(p, i, i);
        }
        Answer(c.bOk, "/tmp/a.wav");
        p->L2R_TriggerId(100, 0);
        EXPECT_EQ(p->R2L_GetString(101, 0), c.pszValue);
        EXPECT_EQ(m_pLog->m_ids[0].size(), c.valueFires);
        EXPECT_EQ(m_pLog->m_ids[1].size(), c.confirmed);
        EXPECT_EQ(m_pLog->m_ids[2].size(), c.cancelled);
        p->L2R_TriggerId(102, 1);   // only input 0 opens
        EXPECT_TRUE(TakeCommonDialogs().size() == 1u);
    }
}

TEST_F(DialogComponentsTest, ColourChooserAnswersItsColourWithTheAlphaInput)
{
    auto* p = dynamic_cast<CInstColorDialog*>(Make(171));
    ASSERT_NE(p, nullptr);
    OpenWindow();
    for (int i = 0; i < 3; ++i)
        LogOutput(p, i, i);
    Link(kColourOut, p, 2);
    m_pSource->m_bColour = true;
    m_pSource->m_colour = 0xFF102030;
    Answer(true, "", RGB(0x11, 0x22, 0x33));
    const CommonDialogRecord r = ShowOnce(p);
    EXPECT_EQ(r.kind, ECommonDialog::Colour);
    EXPECT_EQ(r.colour, RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(*p->R2L_GetColor(200, 0), 0xFF112233u) << "unlinked alpha: opaque";
    EXPECT_EQ(m_pLog->m_ids[0].size(), 1u);
    EXPECT_EQ(m_pLog->m_ids[1], std::vector<DWORD>{100});

    Link(kIntOut, p, 1);
    m_pSource->m_int = 300;
    EXPECT_EQ(*p->R2L_GetColor(201, 0), 0x2C112233u) << "the low byte of 300 is 44";

    Answer(false);
    p->L2R_TriggerId(300, 0);
    EXPECT_EQ(m_pLog->m_ids[2], std::vector<DWORD>{300});
    EXPECT_EQ(m_pLog->m_ids[0].size(), 1u);

    const Bytes saved = Write([&](CArchive& ar) { p->SaveData(ar); });
    EXPECT_EQ(saved, (Bytes{0x11, 0x22, 0x33}));
    auto* pLoaded = dynamic_cast<CInstColorDialog*>(Make(171));
    EXPECT_EQ(Read(saved, [&](CArchive& ar) { pLoaded->LoadData(ar, 171); }), 0u);
    EXPECT_EQ(pLoaded->GetChosenColour(), RGB(0x11, 0x22, 0x33));
    EXPECT_FALSE(pLoaded->IsInputLinked(0));
}

} // namespace
