#pragma once
// The interface between a plug-in file and its host: a factory that describes and creates the
// plug-in class, and the plug-in object (component, processor and controller in one) with its
// process data, events, parameters and their changes, program list, state streams and editor
// view. Both sides include this header; neither owns what the other allocated, so objects are
// released through release().

#include <cstdint>

namespace qvst {

using tresult = int32_t;
constexpr tresult kResultOk = 0;
constexpr tresult kResultFalse = 1;
constexpr tresult kInvalidArgument = 2;
constexpr tresult kNotImplemented = 3;

using ParamId = uint32_t;
using ClassId = uint8_t[16];

struct SFactoryInfo {
    char vendor[64];
    char url[256];
    char email[128];
};

constexpr const char* kAudioModuleClass = "Audio Module Class";

struct SClassInfo {
    uint8_t cid[16];
    char category[32];
    char name[64];
    char subCategories[128];
    char vendor[64];
    char version[64];
};

struct SBusInfo {
    int32_t channelCount;
    char name[64];
};

constexpr int32_t kRealtime = 0;
constexpr int32_t kOffline = 2;

struct SProcessSetup {
    int32_t processMode;
    int32_t maxSamplesPerBlock;
    double sampleRate;
};

// Host time at the block start; flags say which fields are valid.
struct SProcessContext {
    enum : uint32_t { kPlaying = 1 << 1, kTempoValid = 1 << 10, kProjectTimeMusicValid = 1 << 9 };
    uint32_t state;
    double sampleRate;
    int64_t projectTimeSamples;
    double projectTimeMusic;
    double tempo;
};

struct SAudioBusBuffers {
    int32_t numChannels;
    float** channelBuffers32;
};

struct SEvent {
    enum : int32_t { kNoteOn = 0, kNoteOff = 1 };
    int32_t type;
    int32_t sampleOffset;
    int16_t channel;
    int16_t pitch;
    float velocity;
};

class IEventList {
public:
    virtual int32_t getEventCount() = 0;
    virtual tresult getEvent(int32_t index, SEvent& e) = 0;

protected:
    ~IEventList() = default;
};

// The points of one parameter in a block.
class IParamValueQueue {
public:
    virtual ParamId getParameterId() = 0;
    virtual int32_t getPointCount() = 0;
    virtual tresult getPoint(int32_t index, int32_t& sampleOffset, double& value) = 0;

protected:
    ~IParamValueQueue() = default;
};

class IParameterChanges {
public:
    virtual int32_t getParameterCount() = 0;
    virtual IParamValueQueue* getParameterData(int32_t index) = 0;

protected:
    ~IParameterChanges() = default;
};

struct SProcessData {
    int32_t numSamples;
    int32_t numInputs;
    int32_t numOutputs;
    SAudioBusBuffers* inputs;
    SAudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IEventList* inputEvents;
    SProcessContext* processContext;
};

class IByteStream {
public:
    // numRead/numWritten may be null.
    virtual tresult read(void* buffer, int32_t numBytes, int32_t* numRead) = 0;
    virtual tresult write(const void* buffer, int32_t numBytes, int32_t* numWritten) = 0;

protected:
    ~IByteStream() = default;
};

struct SParameterInfo {
    enum : int32_t { kCanAutomate = 1, kIsReadOnly = 2, kIsProgramChange = 1 << 15, kIsBypass = 1 << 16 };
    ParamId id;
    char title[128];
    char units[32];
    int32_t stepCount;
    double defaultNormalizedValue;
    int32_t flags;
};

// The plug-in's one program list; the program-change parameter selects in it (its step count is
// the program count - 1).
struct SProgramListInfo {
    int32_t id;
    char name[128];
    int32_t programCount;
};

// What the plug-in tells its host about edits made from inside the plug-in.
class IComponentHandler {
public:
    virtual tresult beginEdit(ParamId id) = 0;
    virtual tresult performEdit(ParamId id, double valueNormalized) = 0;
    virtual tresult endEdit(ParamId id) = 0;
    enum : int32_t { kParamValuesChanged = 1 << 1, kLatencyChanged = 1 << 3 };
    virtual tresult restartComponent(int32_t flags) = 0;

protected:
    ~IComponentHandler() = default;
};

struct SViewRect {
    int32_t left, top, right, bottom;
};

class IPlugView {
public:
    // parent is the host's window, or null for an offscreen view.
    virtual tresult attached(void* parent) = 0;
    virtual tresult removed() = 0;
    virtual tresult getSize(SViewRect* size) = 0;
    virtual tresult onSize(const SViewRect* size) = 0;
    virtual tresult canResize() = 0;
    virtual void release() = 0;
    // The view's picture for an offscreen host: width x height words 0xAARRGGBB, row by row.
    virtual tresult renderOffscreen(uint32_t* pPixels, int32_t width, int32_t height) = 0;

protected:
    ~IPlugView() = default;
};

class IPlugin {
public:
    virtual tresult initialize(IComponentHandler* pHandler) = 0;
    virtual tresult terminate() = 0;
    virtual int32_t getBusCount(bool bInput) = 0;
    virtual tresult getBusInfo(bool bInput, int32_t index, SBusInfo& info) = 0;
    virtual tresult setupProcessing(const SProcessSetup& setup) = 0;
    virtual tresult setActive(bool bActive) = 0;
    virtual uint32_t getLatencySamples() = 0;
    // Host audio thread.
    virtual tresult process(SProcessData& data) = 0;
    virtual tresult getState(IByteStream* pStream) = 0;
    virtual tresult setState(IByteStream* pStream) = 0;
    virtual int32_t getParameterCount() = 0;
    virtual tresult getParameterInfo(int32_t index, SParameterInfo& info) = 0;
    // The value last published for a parameter; the host reads it again after
    // restartComponent(kParamValuesChanged).
    virtual double getParamNormalized(ParamId id) = 0;
    virtual int32_t getProgramListCount() = 0;
    virtual tresult getProgramListInfo(int32_t index, SProgramListInfo& info) = 0;
    virtual tresult getProgramName(int32_t listId, int32_t programIndex, char (&name)[128]) = 0;
    virtual IPlugView* createView(const char* pszName) = 0;
    virtual void release() = 0;

protected:
    ~IPlugin() = default;
};

class IPluginFactory {
public:
    virtual tresult getFactoryInfo(SFactoryInfo* pInfo) = 0;
    virtual int32_t countClasses() = 0;
    virtual tresult getClassInfo(int32_t index, SClassInfo* pInfo) = 0;
    // The new object, or null with the reason given to the message sink.
    virtual tresult createInstance(const uint8_t cid[16], IPlugin** ppOut) = 0;

protected:
    ~IPluginFactory() = default;
};

} // namespace qvst

// The three entry points of a plug-in file, C linkage.
extern "C" {
using PFN_InitDll = bool (*)();
using PFN_ExitDll = bool (*)();
using PFN_GetPluginFactory = qvst::IPluginFactory* (*)();
}
