// The exported-program runtime (exe_64.dll): the export copies this program and appends the
// schematic's bundle to the copy. Run as a copy, it shows the root module's front panel and plays;
// headless it writes what it showed and played.
//
//   PROGRAM [--headless] [--seconds N] [--screenshot OUT.png] [--wav OUT.wav]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/Synth.h"
#include "platform/win32/Headless.h"
#include "platform/win32/MessageSink.h"
#include "platform/win32/Window.h"
#include "plugin/AppStartup.h"
#include "plugin/BundleReader.h"
#include "plugin/ExeRuntime.h"
#include "plugin/RunMode.h"
#include "sequencer/WaveFileWriter.h"

namespace {

const char kUsage[] = "usage: PROGRAM [--headless] [--seconds N] [--screenshot OUT.png] [--wav OUT.wav]\n"
                      "Shows the program's front panel and plays it. With --headless no display is used: the\n"
                      "program runs for N seconds (default 1) through its block loop, writes the audio to\n"
                      "--wav and the panel to --screenshot, and exits.\n";

struct SOptions {
    bool headless = false;
    double seconds = 1.0;
    std::string screenshot;
    std::string wav;
};

bool WriteWav(const std::string& path, const std::vector<float>& samples, int nChannels, int rate)
{
    CWaveFileWriter writer;
    if (!writer.Open(path.c_str(), WAVE_SAMPLE_FLOAT32, rate, nChannels))
        return false;
    const bool ok = samples.empty() || writer.WriteSamples(samples.data(), static_cast<unsigned>(samples.size()));
    writer.Close();
    return ok;
}

int RunHeadless(CExeRuntime& runtime, const SOptions& o)
{
    int rc = 0;
    const double rate = runtime.GetSynth()->GetSampleRate();
    const long long frames = static_cast<long long>(std::llround(o.seconds * rate));
    int nChannels = 0;
    const std::vector<float> samples = runtime.Render(frames, nChannels);
    if (!o.wav.empty() && !WriteWav(o.wav, samples, nChannels, static_cast<int>(rate))) {
        std::fprintf(stderr, "cannot write %s\n", o.wav.c_str());
        rc = 1;
    }
    if (!o.screenshot.empty()) {
        CString error;
        if (!runtime.SavePicture(o.screenshot.c_str(), error)) {
            std::fprintf(stderr, "%s\n", error.GetString());
            rc = 1;
        }
    }
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    SOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        char* pEnd = nullptr;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--seconds" && more) {
            o.seconds = std::strtod(argv[++i], &pEnd);
            if (*pEnd || !(o.seconds >= 0) || o.seconds > 3600) {
                std::fprintf(stderr, "--seconds takes 0 to 3600\n");
                return 64;
            }
        } else if (a == "--screenshot" && more) {
            o.screenshot = argv[++i];
        } else if (a == "--wav" && more) {
            o.wav = argv[++i];
        } else {
            std::fprintf(stderr, "unknown option %s\n%s", a.c_str(), kUsage);
            return 64;
        }
    }
    if (!o.headless && (!o.wav.empty() || !o.screenshot.empty())) {
        std::fprintf(stderr, "--wav and --screenshot need --headless\n");
        return 64;
    }

    StartApplication(kRunModeExe);
    if (o.headless) {
        Headless::Reset(1920, 1080);
    } else if (!StartX11Backend(nullptr)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    int rc = 0;
    {
        CExeRuntime runtime;
        CString error;
        if (!runtime.Load(GetOwnBinaryPath(), error)) {
            AfxMessageBox(error, MB_ICONERROR);
            rc = 1;
        } else if (!runtime.CreateFrame(true)) {
            AfxMessageBox("The program's window could not be made", MB_ICONERROR);
            rc = 1;
        } else if (o.headless) {
            rc = RunHeadless(runtime, o);
        } else {
            if (runtime.GetHeader().m_nOptionBits & kExeOptionStartAudio)
                runtime.StartAudio();
            RunApplicationLoop(-1);
        }
    }
    if (!o.headless)
        StopX11Backend();
    return rc;
}
