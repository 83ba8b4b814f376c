#pragma once
// CHostedPlugin, one plug-in instance as quarnel-host drives it, whatever interface the plug-in
// speaks: the host's commands (describe, state, render, play live, editor) go through it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vst3/Vst3Interfaces.h"

namespace Gdiplus {
class Bitmap;
}

struct SNote {
    long long frame;
    int pitch;
    float velocity;
    long long length;
};

// A parameter's normalised value from a frame on.
struct SParam {
    long long frame;
    uint32_t id;
    double value;
};

// A note-on or note-off at its frame in a block.
struct SBlockNote {
    int offset;
    bool bOn;
    int pitch;
    float velocity;
};

// The buffers of every bus of one direction, channel by channel.
struct SBuses {
    std::vector<std::vector<std::vector<float>>> samples;
    std::vector<std::vector<float*>> pointers;
    std::vector<qvst::AudioBusBuffers> buses;
    SBuses(const std::vector<int>& channels, int block);
};

// The buses' channel counts, and whether the plug-in takes notes.
struct SProcessLayout {
    std::vector<int> inChannels, outChannels;
    bool bEvents = false;
};

// The host's X window that an editor is shown in, for a time or until the user closes it.
class CEditorWindow {
public:
    virtual ~CEditorWindow() = default;
    // Makes and shows the window at the editor's size; its id, 0 when it cannot.
    virtual unsigned long Open(int width, int height) = 0;
    virtual int GetConnection() const = 0;
    // Handles the window's events.
    virtual void Pump() = 0;
    virtual bool IsClosed() const = 0;
    virtual std::chrono::milliseconds GetTime() const = 0;
    // While the editor is still shown, at the end of the time.
    virtual void BeforeClose() {}
    // What the window shows now, read from the display; null when it cannot be read.
    virtual std::unique_ptr<Gdiplus::Bitmap> TakePicture() = 0;
};

// A window on the X display for a time; null, said why on stderr, without a display.
using EditorWindowMaker = std::function<std::unique_ptr<CEditorWindow>(std::chrono::milliseconds time)>;

class CHostedPlugin {
public:
    virtual ~CHostedPlugin() = default;
    // --info: what the plug-in and its instance describe.
    virtual void PrintInfo() = 0;
    virtual bool GetState(std::vector<char>& bytes) = 0;
    virtual bool SetState(const std::vector<char>& bytes) = 0;
    // Active and processing; empty, else why not. At most maxNotes block notes per block.
    virtual std::string StartProcessing(bool bRealtime, int block, double rate, size_t maxNotes,
                                        SProcessLayout& layout) = 0;
    // One block of n frames from frame start on; changes hold the parameter changes that fall into
    // it. Allocates nothing when live with no changes.
    virtual bool ProcessBlock(long long start, int n, SBuses& inputs, SBuses& outputs,
                              const std::vector<SBlockNote>& notes, const std::vector<SParam>& changes) = 0;
    virtual void StopProcessing() = 0;
    // The editor's picture at its size; null when it cannot be taken (said why on stderr).
    virtual std::unique_ptr<Gdiplus::Bitmap> TakeEditorPicture(const EditorWindowMaker& makeWindow) = 0;
    // Shows the editor in the window for the window's time; false (said why) when it cannot.
    virtual bool ShowEditor(CEditorWindow& window) = 0;
};

// The plug-in of a VST 2 shared object (it exports VSTPluginMain) opened at pLib; null, said why
// on stderr, when it makes no instance, with the exit code in rc.
std::unique_ptr<CHostedPlugin> OpenVst2Plugin(void* pLib, double rate, int block, int& rc);
