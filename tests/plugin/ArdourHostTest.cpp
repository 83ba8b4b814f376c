// The exported plug-ins in a real host: Debian's Ardour scans them with its VST 3 and VST 2
// scanners and plays them in a headless session. Both tools exit 0 whatever happened, so the checks read what they
// print and write. Skipped where the host is not installed.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plugin/BundleReader.h"
#include "plugin/ProcessCapture.h"
#include "tests/plugin/ToneMagnitude.h"
#include "tests/support/TempDir.h"
#include "WavFile.h"

namespace {

const char kScanner[] = "/usr/lib/ardour7/ardour-vst3-scanner";
const char kVst2Scanner[] = "/usr/lib/ardour7/ardour-vst-scanner";
const char kLuaSession[] = "/usr/bin/ardour7-lua";

// The kinds of plug-in file the host plays: qn-demo's option for it, the host's scanner, the
// session's configuration option and the Lua API's plug-in type.
struct SPluginKind {
    const char* pszName;
    const char* pszDemoOption;
    const char* pszScanner;
    const char* pszOption;
    const char* pszType;
};
const SPluginKind kPluginKinds[] = {
    {"VST 3", nullptr, kScanner, "use-vst3", "VST3"},
    {"VST 2", "--vst2", kVst2Scanner, "use-lxvst", "LXVST"},
};

std::filesystem::path BinFolder() { return std::filesystem::path(GetOwnBinaryPath().GetString()).parent_path(); }

class ArdourHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(kScanner) || !std::filesystem::exists(kLuaSession))
            GTEST_SKIP() << "Ardour 7 is not installed";
        if (!std::filesystem::exists(BinFolder() / "qn-demo") || !std::filesystem::exists(BinFolder() / "vst3_64.dll"))
            GTEST_SKIP() << "demo or template not built";
        std::filesystem::create_directories(m_dir.file("config/ardour7"));
        std::filesystem::create_directories(m_dir.file("cache"));
        m_demo = MakeDemo({});
        ASSERT_FALSE(m_demo.empty());
    }
    // A demo plug-in made by qn-demo with the options into the plug-in folder, its times settled;
    // empty when it could not be made.
    std::string MakeDemo(std::vector<CString> options)
    {
        options.push_back(CString(m_dir.file("plugins").c_str()));
        const CProcessOutput made = RunProcess((BinFolder() / "qn-demo").c_str(), options, "", true, false);
        EXPECT_EQ(0, made.nExitCode) << made.text.GetString();
        CString plugin = made.text;
        plugin.TrimRight();
        if (made.nExitCode != 0 || plugin.IsEmpty())
            return {};
        SettleTimes(plugin.GetString());
        return plugin.GetString();
    }
    // The host's cache keeps whole seconds and counts a module newer than its cache entry as
    // changed, which a module written in the second of its scan is: its times go a little back.
    // A VST 3 bundle's files with it; a VST 2 plug-in is one file.
    static void SettleTimes(const std::string& bundle)
    {
        const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(10);
        const auto whole = std::chrono::floor<std::chrono::seconds>(when);
        std::filesystem::last_write_time(bundle, whole);
        if (!std::filesystem::is_directory(bundle))
            return;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(bundle))
            std::filesystem::last_write_time(entry.path(), whole);
    }
    // A tool of the host with a configuration and cache of the test's own.
    CProcessOutput RunHostTool(const char* pszProgram, const std::vector<CString>& arguments)
    {
        std::vector<CString> all = {"XDG_CONFIG_HOME=" + CString(m_dir.file("config").c_str()),
                                    "XDG_CACHE_HOME=" + CString(m_dir.file("cache").c_str()),
                                    "VST3_PATH=" + CString(m_dir.file("plugins").c_str()),
                                    "LXVST_PATH=" + CString(m_dir.file("plugins").c_str()),
                                    "LD_LIBRARY_PATH=/usr/lib/ardour7", pszProgram};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return RunProcess("/usr/bin/env", all, CString(m_dir.file("").c_str()), true, false);
    }
    // The VST 3 scanner (verbose) or the VST 2 one.
    CProcessOutput Scan(const std::string& plugin, const char* pszScanner = kScanner)
    {
        const CString file(plugin.c_str());
        return RunHostTool(pszScanner, pszScanner == kScanner ? std::vector<CString>{"-v", "-f", file}
                                                              : std::vector<CString>{"-f", file});
    }
    // The session tool finds the scanned modules only with these options of its configuration:
    // discovery, and the kind's own ("use-vst3", "use-lxvst").
    void EnableDiscovery(const char* pszKindOption = "use-vst3")
    {
        std::ofstream config(m_dir.file("config/ardour7/config"));
        config << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Ardour>\n  <Config>\n"
                  "    <Option name=\"discover-plugins-on-start\" value=\"1\"/>\n"
                  "    <Option name=\""
               << pszKindOption << "\" value=\"1\"/>\n  </Config>\n</Ardour>\n";
    }

    TempDir m_dir;
    std::string m_demo;
};

void ExpectLines(const std::string& text, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        EXPECT_NE(text.find(line), std::string::npos) << "no '" << line << "' in\n" << text;
}

TEST_F(ArdourHostTest, ScannerReportsTheClassesOfTheDemoAndOfAMadePlugin)
{
    const CProcessOutput scanned = Scan(m_demo);
    ASSERT_TRUE(scanned.bStarted);
    const std::string text = scanned.text.GetString();
    EXPECT_EQ(text.find("Invalid VST3"), std::string::npos) << text;
    ExpectLines(text, {"Class: 0 'Quarnel Demo' 'Audio Module Class'", "Found Plugin: Quarnel Demo",
                       "name=\"Quarnel Demo\" vendor=\"Quarnel\" category=\"Fx\" version=\"1.1.0.0\" sdk-version=\"VST 3.6.13\"",
                       "n_inputs=\"2\" n_outputs=\"2\"", "n_midi_inputs=\"1\""});

    // Another name and class id, made as a user makes one.
    const std::string other = m_dir.file("plugins/Other Synth.vst3");
    const CProcessOutput made = RunProcess(
        (BinFolder() / "qn-mkplugin").c_str(),
        {CString(other.c_str()), "--name", "Other Synth", "--vendor", "Maker", "--version", "3", "--type", "24", "--cid",
         "{A0A1A2A3-A4A5-A6A7-A8A9-AAABACADAEAF}"},
        "", true, false);
    ASSERT_EQ(0, made.nExitCode) << made.text.GetString();
    SettleTimes(other);
    const std::string otherText = Scan(other).text.GetString();
    ExpectLines(otherText, {"Class: 0 'Other Synth' 'Audio Module Class'", "Found Plugin: Other Synth",
                            "uid=\"A3A2A1A0A5A4A7A6A8A9AAABACADAEAF\" name=\"Other Synth\" vendor=\"Maker\"",
                            "category=\"Instrument|Synth\" version=\"1.3.0.0\""});
}

// The Lua to render four seconds of a track through its plug-in into a region of its own. The
// host's export is not used: it corrupts the host's heap now and then on a loaded machine, with or
// without any plug-in on the track.
std::string BounceLua(const std::string& track, const std::string& plugin, const std::string& name)
{
    return "  assert(not " + track + ":bounce_range(0, 4 * 44100, ARDOUR.InterThreadInfo(), " + plugin + ", true, '" +
           name + "', false):isnil(), 'bounce failed')\n";
}

// A bounce's channels are mono files of the session named after it.
std::vector<float> ReadBounce(const std::string& session, const std::string& name, const char* pszChannel)
{
    const std::string file = name + "%" + pszChannel + ".wav";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(session))
        if (entry.path().filename() == file) {
            int nChannels = 0;
            std::vector<float> samples = ReadFloatWav(entry.path().string(), nChannels);
            EXPECT_EQ(nChannels, 1) << file;
            return samples;
        }
    ADD_FAILURE() << "no " << file << " in " << session;
    return {};
}

// The Lua script of one run: a fresh session with a stereo track holding the demo of the plug-in
// type, rendered with the gain as made and at a quarter, then saved; or that session loaded again
// and rendered.
std::string SessionScript(const std::string& folder, bool bCreate, const char* pszType)
{
    std::string s = "local ok, err = pcall(function()\n"
                    "  ARDOUR.config():set_hide_dummy_backend(false)\n"
                    "  assert(AudioEngine:set_backend('None (Dummy)', '', ''), 'no dummy back-end')\n"
                    "  AudioEngine:set_sample_rate(44100)\n"
                    "  AudioEngine:start(false)\n";
    if (bCreate)
        s += "  local s = create_session('" + folder + "', 'demo', 44100)\n"
             "  assert(s, 'no session')\n"
             "  local t = s:new_audio_track(2, 2, nil, 1, 'Demo', -1, ARDOUR.TrackMode.Normal, true):front()\n"
             "  local proc = ARDOUR.LuaAPI.new_plugin(s, 'Quarnel Demo', ARDOUR.PluginType." + pszType + ", '')\n"
             "  assert(not proc:isnil(), 'no plug-in')\n"
             "  assert(t:add_processor_by_index(proc, 0, nil, true) == 0, 'plug-in not added')\n"
             "  local plug = proc:to_insert():plugin(0)\n"
             "  local gain = -1\n"
             "  for i = 0, plug:parameter_count() - 1 do\n"
             "    if plug:parameter_label(i) == 'Gain' then gain = i end\n"
             "  end\n"
             "  assert(gain >= 0, 'no Gain parameter')\n" +
             BounceLua("t", "proc", "half") +
             "  ARDOUR.LuaAPI.set_processor_param(proc, gain, 0.25)\n" +
             BounceLua("t", "proc", "quarter") +
             "  s:save_state('', false, false, false, false, false)\n";
    else
        s += "  local s = load_session('" + folder + "', 'demo')\n"
             "  assert(s, 'no session')\n"
             "  local route = s:route_by_name('Demo')\n"
             "  assert(not route:isnil(), 'no Demo track')\n"
             "  local proc = route:nth_plugin(0)\n"
             "  assert(not proc:isnil(), 'no plug-in')\n" +
             BounceLua("route:to_track()", "proc", "restored");
    s += "end)\n"
         "print(ok and 'RUN OK' or ('RUN FAILED: ' .. tostring(err)))\n"
         "close_session()\n"
         "os.exit(ok and 0 or 1)\n";
    return s;
}

double Rms(const std::vector<float>& samples)
{
    double sum = 0;
    for (float v : samples)
        sum += static_cast<double>(v) * v;
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

// The demo in a session: its four pitches come out, the host's change of Gain is heard, and the
// saved session brings the gain back in a second run. The same for the VST 3 and the VST 2 plug-in,
// whose state the session keeps as the plug-in's chunk.
TEST_F(ArdourHostTest, SessionPlaysTheDemoAndKeepsItsGain)
{
    for (const SPluginKind& kind : kPluginKinds) {
        SCOPED_TRACE(kind.pszName);
        const std::string plugin = kind.pszDemoOption ? MakeDemo({kind.pszDemoOption}) : m_demo;
        ASSERT_FALSE(plugin.empty());
        // The scanner's cache is how the session finds the module.
        Scan(plugin, kind.pszScanner);
        EnableDiscovery(kind.pszOption);
        const std::string session = m_dir.file(std::string("session-") + kind.pszType);
        for (bool bCreate : {true, false}) {
            const std::string script = m_dir.file(std::string(bCreate ? "create-" : "load-") + kind.pszType + ".lua");
            std::ofstream(script) << SessionScript(session, bCreate, kind.pszType);
            const CProcessOutput run = RunHostTool(kLuaSession, {CString(script.c_str())});
            ASSERT_NE(std::string(run.text.GetString()).find("RUN OK"), std::string::npos) << run.text.GetString();
        }
        std::vector<std::vector<float>> left;
        for (const char* pszName : {"half", "quarter", "restored"}) {
            left.push_back(ReadBounce(session, pszName, "L"));
            ASSERT_EQ(left.back().size(), 4u * 44100) << pszName;
            ASSERT_EQ(ReadBounce(session, pszName, "R").size(), 4u * 44100) << pszName;
        }
        // Pitch by upward zero crossings in windows of 50 ms: most windows hold one of the four
        // notes (a window across a note change holds neither), and each note is heard.
        const double pitches[] = {330, 440, 495, 660};
        int heard[4] = {}, nWindows = 0, nNote = 0;
        constexpr int kWindow = 2205;
        for (size_t start = 0; start + kWindow <= left[0].size(); start += kWindow, ++nWindows) {
            int crossings = 0;
            for (size_t k = start + 1; k < start + kWindow; ++k)
                crossings += left[0][k - 1] < 0 && left[0][k] >= 0;
            const double hz = crossings * 44100.0 / kWindow;
            for (int p = 0; p < 4; ++p)
                if (std::fabs(hz - pitches[p]) <= pitches[p] * 0.04) {
                    ++heard[p];
                    ++nNote;
                }
        }
        for (int p = 0; p < 4; ++p)
            EXPECT_GE(heard[p], 8) << pitches[p] << " Hz";
        EXPECT_GE(nNote * 10, nWindows * 6);
        // Gain is linear in its value: a quarter instead of a half halves the level.
        EXPECT_NEAR(Rms(left[1]) / Rms(left[0]), 0.5, 0.03);
        EXPECT_NEAR(Rms(left[2]) / Rms(left[1]), 1.0, 0.03);
        EXPECT_GT(Rms(left[0]), 0.05);
    }
}

// The amplitude of hz in the left channel's frames [from, from + n).
double Magnitude(const std::vector<float>& left, double hz, size_t from, size_t n)
{
    return ToneMagnitude(left, 44100.0, hz, from, n);
}

// The VST 2 synthesizer in the host's VST 2 scanner: found as an instrument with one MIDI input,
// two outputs and an editor. The scanner writes what it found into its cache.
TEST_F(ArdourHostTest, Vst2ScannerFindsTheSynthesizer)
{
    const std::string plugin = MakeDemo({"--synth", "--vst2"});
    ASSERT_FALSE(plugin.empty());
    EXPECT_EQ(std::filesystem::path(plugin).filename(), "Quarnel Synth.so");
    const CProcessOutput scanned = Scan(plugin, kVst2Scanner);
    ASSERT_TRUE(scanned.bStarted);
    const std::string text = scanned.text.GetString();
    EXPECT_EQ(text.find("Missing entry method"), std::string::npos) << text;
    ExpectLines(text, {"Found Plugin: 'ySnQ' Quarnel Synth"});
    std::string cache;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir.file("cache")))
        if (entry.path().extension() == ".v2i") {
            std::ifstream in(entry.path());
            cache.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    ExpectLines(cache, {"name=\"Quarnel Synth\" creator=\"Quarnel\" category=\"Instrument\"",
                        "n_inputs=\"0\" n_outputs=\"2\" n_midi_inputs=\"1\"", "is_instrument=\"1\"",
                        "can_process_replace=\"1\" has_editor=\"1\""});
}

// The synthesizer on a MIDI track of a session, played by a MIDI region on the track's playlist:
// C, E and G a half second each, then the three together. Each note is heard at its pitch in its
// half second, the chord holds all three, and before the first note nothing else sounds. The same
// for the VST 3 and the VST 2 plug-in.
TEST_F(ArdourHostTest, SessionPlaysTheSynthesizerFromMidiNotes)
{
    for (const SPluginKind& kind : kPluginKinds) {
        SCOPED_TRACE(kind.pszName);
        const std::string plugin =
            MakeDemo(kind.pszDemoOption ? std::vector<CString>{"--synth", kind.pszDemoOption} : std::vector<CString>{"--synth"});
        ASSERT_FALSE(plugin.empty());
        Scan(plugin, kind.pszScanner);
        EnableDiscovery(kind.pszOption);
        const std::string session = m_dir.file(std::string("synth-session-") + kind.pszType);
        const std::string script =
            "local ok, err = pcall(function()\n"
            "  ARDOUR.config():set_hide_dummy_backend(false)\n"
            "  assert(AudioEngine:set_backend('None (Dummy)', '', ''), 'no dummy back-end')\n"
            "  AudioEngine:set_sample_rate(44100)\n"
            "  AudioEngine:start(false)\n"
            "  local s = create_session('" + session + "', 'synth', 44100)\n"
            "  assert(s, 'no session')\n"
            "  local t = s:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType('midi'), 1),\n"
            "                             ARDOUR.ChanCount(ARDOUR.DataType('audio'), 2), true, ARDOUR.PluginInfo(), nil, nil,\n"
            "                             1, 'Synth', ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true,\n"
            "                             false):front()\n"
            "  assert(not t:isnil(), 'no MIDI track')\n"
            // Lua cannot make a MIDI source directly, but bouncing the still empty track yields an
            // empty MIDI region; its model takes the phrase in beats (120 BPM: a beat is 22050
            // samples) and the region goes on the track's playlist, which then plays it.
            "  local r = t:bounce_range(0, 4 * 44100, ARDOUR.InterThreadInfo(), ARDOUR.LuaAPI.nil_proc(), false,\n"
            "                           'phrase', false)\n"
            "  assert(not r:isnil() and not r:to_midiregion():isnil(), 'no MIDI region')\n"
            "  local model = r:to_midiregion():midi_source(0):model()\n"
            "  local cmd = model:new_note_diff_command('phrase')\n"
            "  for _, n in ipairs({ {0, 1, 60}, {1, 1, 64}, {2, 1, 67}, {3, 4, 60}, {3, 4, 64}, {3, 4, 67} }) do\n"
            "    cmd:add(ARDOUR.LuaAPI.new_noteptr(1, Temporal.Beats(n[1], 0), Temporal.Beats(n[2], 0), n[3], 100))\n"
            "  end\n"
            "  model:apply_command(s, cmd)\n"
            "  t:playlist():add_region(r, Temporal.timepos_t(0), 1, false)\n"
            "  assert(t:playlist():n_regions() == 1, 'region not on the playlist')\n"
            "  local proc = ARDOUR.LuaAPI.new_plugin(s, 'Quarnel Synth', ARDOUR.PluginType." + kind.pszType + ", '')\n"
            "  assert(not proc:isnil(), 'no plug-in')\n"
            "  assert(t:add_processor_by_index(proc, 0, nil, true) == 0, 'plug-in not added')\n" +
            BounceLua("t", "proc", "synth") +
            "end)\n"
            "print(ok and 'RUN OK' or ('RUN FAILED: ' .. tostring(err)))\n"
            "close_session()\n"
            "os.exit(ok and 0 or 1)\n";
        const std::string scriptFile = m_dir.file(std::string("synth-") + kind.pszOption + ".lua");
        std::ofstream(scriptFile) << script;
        const CProcessOutput run = RunHostTool(kLuaSession, {CString(scriptFile.c_str())});
        ASSERT_NE(std::string(run.text.GetString()).find("RUN OK"), std::string::npos) << run.text.GetString();

        const std::vector<float> left = ReadBounce(session, "synth", "L");
        ASSERT_EQ(left.size(), 4u * 44100);
        const double c = 261.63, e = 329.63, g = 392.0;
        struct SWindow {
            double seconds;
            std::vector<double> heard, silent;
        };
        const SWindow windows[] = {
            {0.2, {c}, {e, g}},
            {0.7, {e}, {g}},
            {1.2, {g}, {}},
            {2.0, {c, e, g}, {}},
        };
        const size_t n = 4410;
        for (const SWindow& w : windows) {
            SCOPED_TRACE(w.seconds);
            const size_t from = static_cast<size_t>(w.seconds * 44100);
            for (double hz : w.heard)
                EXPECT_GT(Magnitude(left, hz, from, n), 0.01) << hz << " Hz";
            for (double hz : w.silent)
                EXPECT_LT(Magnitude(left, hz, from, n), 0.002) << hz << " Hz";
        }
    }
}

} // namespace
