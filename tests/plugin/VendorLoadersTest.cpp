#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/MessageSink.h"
#include "platform/win32/Resources.h"
#include "plugin/RunMode.h"
#include "plugin/VendorLoaders.h"

namespace {

// The editor's main thread: notices go to the headless sink, where the test reads them.
class VendorLoadersTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetRunMode(kRunModeEditor);
        ClearMessageBoxes();
    }
    void TearDown() override
    {
        ClearMessageBoxes();
        SetRunMode(m_savedMode);
    }

    static std::vector<std::string> TakeTexts()
    {
        std::vector<std::string> texts;
        for (const MessageBoxRecord& box : TakeMessageBoxes()) {
            EXPECT_EQ(box.type, UINT(MB_OK));
            texts.push_back(box.text.str());
        }
        return texts;
    }

    int m_savedMode = GetRunMode();
};

struct Call {
    bool bShow;
    bool bOnce;
};

} // namespace

// A missing library: every call answers false; the notice follows the show and once flags.
TEST_F(VendorLoadersTest, MissingLibraryShowsItsNoticeAsAsked)
{
    struct Case {
        const char* pszLabel;
        std::vector<Call> calls;
        int nShown;
    };
    const Case cases[] = {
        {"once, twice", {{true, true}, {true, true}}, 1},
        {"not once, twice", {{true, false}, {true, false}}, 2},
        {"silent first", {{false, true}, {false, false}, {true, true}, {true, true}}, 1},
        {"shown without once counts", {{true, false}, {true, true}}, 1},
        {"once does not stop later plain calls", {{true, true}, {true, false}}, 2},
        {"never asked to show", {{false, true}, {false, false}}, 0},
    };
    const std::string notice = LoadResString(11215).str();
    ASSERT_FALSE(notice.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszLabel);
        CVendorLoader loader({"libquarnel-absent-vendor.so.0"}, 11215);
        for (const Call& call : c.calls)
            EXPECT_FALSE(loader.Load(call.bShow, call.bOnce));
        EXPECT_EQ(TakeTexts(), std::vector<std::string>(static_cast<size_t>(c.nShown), notice));
    }
}

// Every library of the list must load; one missing one fails the whole vendor.
TEST_F(VendorLoadersTest, AllLibrariesMustLoad)
{
    struct Case {
        std::vector<const char*> sonames;
        bool bLoads;
    };
    const Case cases[] = {
        {{"libc.so.6"}, true},
        {{"libc.so.6", "libm.so.6"}, true},
        {{"libc.so.6", "libquarnel-absent-vendor.so.0"}, false},
        {{"libquarnel-absent-vendor.so.0", "libc.so.6"}, false},
        {{}, false},   // a vendor without a Linux build
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sonames.size());
        CVendorLoader loader(c.sonames, 11210);
        EXPECT_EQ(loader.Load(true, true), c.bLoads);
        EXPECT_EQ(loader.Load(true, false), c.bLoads);
        EXPECT_EQ(TakeTexts().size(), c.bLoads ? 0u : 2u);
    }
}

// The six vendors' loaders show their own notices; once shown, the once flag keeps each quiet for
// the rest of the process.
TEST_F(VendorLoadersTest, EachVendorHasItsNoticeAndFlag)
{
    struct Case {
        const char* pszVendor;
        bool (*pLoad)(bool, bool);
        UINT nNoticeId;
    };
    const Case cases[] = {
        {"FTDI", &LoadFtd2xxLibrary, 11210},     {"Phidgets", &LoadPhidgetsLibrary, 11215},
        {"LabJack", &LoadLabJackLibrary, 11211}, {"Ximea", &LoadXimeaLibrary, 11219},
        {"OWL", &LoadOwlLibrary, 11214},         {"XInput", &LoadXInputLibrary, 11218},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszVendor);
        if (c.pLoad(false, true))
            continue;   // the vendor's library is installed here
        EXPECT_FALSE(c.pLoad(true, false));
        EXPECT_FALSE(c.pLoad(true, true));
        EXPECT_FALSE(c.pLoad(true, true));
        EXPECT_EQ(TakeTexts(), std::vector<std::string>{LoadResString(c.nNoticeId).str()});
    }
}
