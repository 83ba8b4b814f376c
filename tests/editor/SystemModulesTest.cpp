// The system modules as a user meets them in the toolbox: read from the system module folder beside
// the programs by the toolbox's own fill, found by search and by tag, placed in a schematic, and
// their panels drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/InstCustom.h"
#include "core/ModuleGui.h"
#include "editor/support/toolbox/Module.h"
#include "editor/support/toolbox/ToolboxItem.h"
#include "editor/support/toolbox/ToolboxWnd.h"
#include "platform/gdiplus/Bitmap.h"
#include "plugin/ModuleKit.h"
#include "tests/editor/SchematicFixture.h"
#include "tests/support/HomeScope.h"
#include "tests/support/TempDir.h"

namespace {

using Gdiplus::ARGB;

constexpr float kScale = 8;
constexpr ARGB kBody = 0xFF20262C, kTrack = 0xFF505A64, kLit = 0xFF40C0FF, kWhiteKey = 0xFFE8ECF0;
constexpr ARGB kLampOff = 0xFF3A2024, kLampOn = 0xFFFF4040;

class SystemModulesTest : public SchematicFixture {
protected:
    void SetUp() override
    {
        SchematicFixture::SetUp();
        m_pHome = std::make_unique<CHomeScope>(m_home.path().string());
        m_toolbox.FillEntries();
    }
    void TearDown() override
    {
        m_pHome.reset();
        SchematicFixture::TearDown();
    }
    // The names of the module entries the list shows for a search and a tag filter.
    std::vector<CString> Listed(const char* pszSearch, std::vector<CString> tags = {})
    {
        m_toolbox.GetFilter().m_search = pszSearch;
        m_toolbox.GetFilter().m_tags = std::move(tags);
        m_toolbox.RebuildList(true);
        std::vector<CString> names;
        for (const CGOToolboxItem* pEntry : m_toolbox.GetItemsWnd().GetItems())
            if (pEntry->IsModuleEntry())
                names.push_back(pEntry->GetName());
        return names;
    }
    // The module of the entry, placed in the shown module as a drop from the toolbox places it.
    CInstCustom* Place(const char* pszName)
    {
        CGOToolboxItem* pEntry = m_toolbox.FindItemByName(pszName);
        return pEntry && pEntry->GetModule() ? pEntry->GetModule()->CreateInstance(m_pModule, 16, 16, kScale) : nullptr;
    }
    // The front panel drawn on its own at the schematic's zoom.
    static Gdiplus::Bitmap* DrawPanel(CInstCustom* pModule)
    {
        CInstModuleGui* pGui = pModule ? pModule->GetFrontPanelGui() : nullptr;
        if (!pGui)
            return nullptr;
        const Gdiplus::RectF r = pGui->GetPanelRect();
        const int w = static_cast<int>(r.Width * kScale), h = static_cast<int>(r.Height * kScale);
        return pGui->GetPanelBitmap(kScale, w, h, Gdiplus::RectF(0, 0, static_cast<float>(w), static_cast<float>(h)), 0);
    }

    TempDir m_home;
    std::unique_ptr<CHomeScope> m_pHome;
    CToolboxWnd m_toolbox;
};

ARGB PixelAt(Gdiplus::Bitmap* pBitmap, float gx, float gy)
{
    Gdiplus::Color c;
    pBitmap->GetPixel(static_cast<int>(gx * kScale), static_cast<int>(gy * kScale), &c);
    return c.GetValue();
}

// True when some pixel of the area (grid units) is bright, as drawn text is on the dark panels.
bool HasBrightPixel(Gdiplus::Bitmap* pBitmap, const Gdiplus::RectF& area)
{
    for (int y = static_cast<int>(area.Y * kScale); y < static_cast<int>(area.GetBottom() * kScale); ++y)
        for (int x = static_cast<int>(area.X * kScale); x < static_cast<int>(area.GetRight() * kScale); ++x) {
            Gdiplus::Color c;
            pBitmap->GetPixel(x, y, &c);
            if (c.GetA() > 128 && c.GetR() > 128 && c.GetG() > 128)
                return true;
        }
    return false;
}

struct SModuleRow {
    const char* pszName;
    const char* pszTag;
    bool panel;
};
const SModuleRow kModules[] = {
    {"Knob", "Controls", true},          {"Slider", "Controls", true},       {"Toggle Switch", "Controls", true},
    {"Push Button", "Controls", true},   {"List Selector", "Controls", true},     {"LED", "Displays", true},
    {"Level Meter", "Displays", true},   {"Oscilloscope", "Displays", true}, {"MIDI Keyboard", "MIDI", true},
    {"ADSR Envelope", "Synthesis", false}, {"Poly Synth Voice", "Synthesis", false}, {"Tremolo", "Effects", false},
    {"Stereo Output", "Audio Output", false},
};

} // namespace

TEST_F(SystemModulesTest, EachIsListedAsASystemModuleWithHelpTagAndPanel)
{
    for (const SModuleRow& row : kModules) {
        SCOPED_TRACE(row.pszName);
        CGOToolboxItem* pEntry = m_toolbox.FindItemByName(row.pszName);
        ASSERT_NE(pEntry, nullptr);
        ASSERT_TRUE(pEntry->IsModuleEntry());
        EXPECT_TRUE(pEntry->GetModule()->IsSystemModule());
        EXPECT_GT(pEntry->GetModuleHelpText().GetLength(), 20);
        EXPECT_TRUE(pEntry->HasTag(row.pszTag));
        EXPECT_EQ(pEntry->GetModule()->HasFrontPanel(), row.panel);
        CInstCustom* pPlaced = Place(row.pszName);
        ASSERT_NE(pPlaced, nullptr);
        EXPECT_EQ(pPlaced->GetParent(), m_pModule);
        EXPECT_EQ(pPlaced->GetHelpText(), pEntry->GetModuleHelpText());
    }
}

TEST_F(SystemModulesTest, SearchAndTagFilterFindThem)
{
    struct SCase {
        const char* pszSearch;
        std::vector<CString> tags;
        std::vector<CString> expected;   // all of them listed
        std::vector<CString> absent;
    };
    const SCase cases[] = {
        {"knob", {}, {"Knob"}, {"Slider"}},
        {"slider", {}, {"Slider"}, {"Knob"}},
        {"switch", {}, {"Toggle Switch"}, {}},
        {"scope", {}, {"Oscilloscope"}, {}},
        // Found by the words of their help texts.
        {"resonant filter", {}, {"Poly Synth Voice"}, {"Tremolo"}},
        {"", {"Controls"}, {"Knob", "Slider", "Toggle Switch", "Push Button", "List Selector", "MIDI Keyboard"},
         {"Tremolo", "LED"}},
        {"", {"Synthesis"}, {"ADSR Envelope", "Poly Synth Voice"}, {"Knob"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszSearch);
        const std::vector<CString> listed = Listed(c.pszSearch, c.tags);
        for (const CString& name : c.expected)
            EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name.GetString();
        for (const CString& name : c.absent)
            EXPECT_EQ(std::find(listed.begin(), listed.end(), name), listed.end()) << name.GetString();
    }
    EXPECT_EQ(Listed("knob").front(), "Knob");
}

// Each placed panel module draws its control at its start value: body, track and lit parts where
// the control lies, and its label where it has one.
TEST_F(SystemModulesTest, PlacedPanelsDrawTheirControls)
{
    struct SProbe {
        float x, y;
        ARGB colour;
    };
    struct SCase {
        const char* pszName;
        std::vector<SProbe> probes;
        Gdiplus::RectF label;   // empty: no text
    };
    const SCase cases[] = {
        // The disc, and its value arc lit from the lower left (135°) half way round, to the top
        // (270°); the track after it. Points on the ring of radius 3 about (4.5, 7.5).
        {"Knob", {{4.5f, 7.5f, kBody}, {2.2f, 9.43f, kLit}, {3.47f, 4.68f, kLit}, {5.53f, 4.68f, kTrack}}, {0, 0, 9, 3.5f}},
        // The thumb half way up its slot, the slot above it.
        {"Slider", {{3.5f, 8.0f, kLit}, {3.5f, 5.0f, kTrack}}, {0, 0, 7, 3.5f}},
        // Off: the thumb in the upper half of the slot.
        {"Toggle Switch", {{2.5f, 5.5f, kLit}, {2.5f, 9.5f, kBody}}, {0, 0, 5, 3.5f}},
        {"Push Button", {{1, 1, kTrack}}, {0, 0, 9, 5}},
        {"LED", {{2, 2, kLampOff}}, {}},
        // Silent: no bar.
        {"Level Meter", {{1.5f, 11, kBody}, {1.5f, 1, kBody}}, {}},
        {"Oscilloscope", {{1, 1, kBody}, {23, 11, kBody}}, {}},
        {"MIDI Keyboard", {{1, 7, kWhiteKey}, {3, 2, kBody}, {5, 7, kWhiteKey}}, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        Gdiplus::Bitmap* pPanel = DrawPanel(Place(c.pszName));
        ASSERT_NE(pPanel, nullptr);
        for (const SProbe& p : c.probes) {
            EXPECT_EQ(PixelAt(pPanel, p.x, p.y), p.colour) << p.x << "," << p.y;
        }
        if (c.label.Width > 0) {
            EXPECT_TRUE(HasBrightPixel(pPanel, c.label)) << "label";
        }
    }
    Gdiplus::Bitmap* pSelector = DrawPanel(Place("List Selector"));
    ASSERT_NE(pSelector, nullptr);
    EXPECT_EQ(PixelAt(pSelector, 11.5f, 0.5f), kBody);
    EXPECT_TRUE(HasBrightPixel(pSelector, {0, 0, 12, 3})) << "the first item";
}

TEST_F(SystemModulesTest, LedLightsWhileItsInputIsOn)
{
    CInstCustom* pLed = Place("LED");
    ASSERT_NE(pLed, nullptr);
    ASSERT_EQ(pLed->GetInputCount(), 1);
    ASSERT_TRUE(Link(m_pModule, AddFloatBox(m_pModule, 1, {{0, 0}}), 0, pLed, 0));
    Gdiplus::Bitmap* pPanel = DrawPanel(pLed);
    ASSERT_NE(pPanel, nullptr);
    EXPECT_EQ(PixelAt(pPanel, 2, 2), kLampOn);
}

// A press on a key sends its note on, the release its note off; a drag up the knob turns its
// value up by a tenth of the range per grid unit.
TEST_F(SystemModulesTest, KeyboardPlaysTheKeyPressedAndTheKnobTurnsWithADrag)
{
    constexpr WORD kMidiSplitTypeId = 235;
    // Placed at (2, 2) with the panel one unit into the body.
    auto at = [](float gx, float gy) { return Gdiplus::PointF(3 + gx, 3 + gy); };
    CInstCustom* pKeyboard = Place("MIDI Keyboard");
    ASSERT_NE(pKeyboard, nullptr);
    CInst* pSplit = AddInst(m_pModule, kMidiSplitTypeId, {{40, 2}});
    ASSERT_TRUE(Link(m_pModule, pKeyboard, 0, pSplit, 0));
    struct SKey {
        float x;
        int note;
    };
    for (const SKey& key : {SKey{0.5f, 60}, SKey{3.0f, 61}, SKey{25.5f, 72}}) {
        SCOPED_TRACE(key.note);
        for (int kind : {kMouseLeftDown, kMouseLeftUp}) {
            CGuiMouseEvent event(kind, at(key.x, 4));
            pKeyboard->GetFrontPanelGui()->OnMouseEvent(&event);
            EXPECT_EQ(pSplit->GetOutput(0)->GetInt(pSplit->NewTriggerId()) & 0xF0, kind == kMouseLeftDown ? 0x90 : 0x80);
            EXPECT_EQ(pSplit->GetOutput(2)->GetInt(pSplit->NewTriggerId()), key.note);
        }
    }
    CInstCustom* pKnob = Place("Knob");
    ASSERT_NE(pKnob, nullptr);
    ASSERT_EQ(pKnob->GetOutputCount(), 1);
    EXPECT_FLOAT_EQ(pKnob->GetOutput(0)->GetFloat(pKnob->NewTriggerId()), 0.5f);
    CInstModuleGui* pGui = pKnob->GetFrontPanelGui();
    const struct {
        int kind;
        float y;
    } drag[] = {{kMouseLeftDown, 7.5f}, {kMouseCapturedMove, 6.5f}, {kMouseCapturedMove, 5.5f}, {kMouseLeftUpCaptured, 5.5f}};
    for (const auto& step : drag) {
        CGuiMouseEvent event(step.kind, at(4.5f, step.y));
        pGui->OnMouseEvent(&event);
    }
    EXPECT_NEAR(pKnob->GetOutput(0)->GetFloat(pKnob->NewTriggerId()), 0.7f, 1e-5f);
}
