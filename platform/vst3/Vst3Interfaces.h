#pragma once
// The VST 3 binary interface as a Linux host and plug-in speak it: interface identifiers, the
// method order of every vtable, the structures with their natural x86-64 layout, result codes and
// string types. Written from the published interface facts; only what the plug-in shell and
// quarnel-host use. Every interface derives from FUnknown and is found through queryInterface by
// its 16-byte identifier; neither side frees what the other made except through release().
//
// On Linux the identifier's four 32-bit words are each stored big-endian, the methods use the
// platform's ordinary calling convention, and the result codes are those below.

#include <cstdint>
#include <cstring>

namespace qvst {

using int8 = int8_t;
using uint8 = uint8_t;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;
using TBool = uint8_t;
using char8 = char;
using char16 = char16_t;
using TChar = char16;
using String128 = TChar[128];
using FIDString = const char8*;
using CStringA = const char8*;
using TUID = char[16];

using tresult = int32_t;
constexpr tresult kNoInterface = -1;
constexpr tresult kResultOk = 0;
constexpr tresult kResultTrue = kResultOk;
constexpr tresult kResultFalse = 1;
constexpr tresult kInvalidArgument = 2;
constexpr tresult kNotImplemented = 3;
constexpr tresult kInternalError = 4;
constexpr tresult kNotInitialized = 5;
constexpr tresult kOutOfMemory = 6;

// The identifier of the four words l1..l4, each big-endian.
struct SUid {
    char bytes[16];
};
constexpr SUid MakeUid(uint32_t l1, uint32_t l2, uint32_t l3, uint32_t l4)
{
    SUid u{};
    const uint32_t words[4] = {l1, l2, l3, l4};
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b)
            u.bytes[w * 4 + b] = static_cast<char>((words[w] >> (24 - 8 * b)) & 0xFF);
    return u;
}
inline bool SameUid(const char* a, const SUid& b) { return a && std::memcmp(a, b.bytes, 16) == 0; }

#define QVST_IID(l1, l2, l3, l4) static constexpr SUid iid = MakeUid(l1, l2, l3, l4)

// Interfaces have no virtual destructor (it would take a vtable slot): objects go through release().
#define QVST_INTERFACE_END(name) \
protected:                       \
    ~name() = default;

class FUnknown {
public:
    virtual tresult queryInterface(const TUID iid, void** obj) = 0;
    virtual uint32 addRef() = 0;
    virtual uint32 release() = 0;
    QVST_IID(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
    QVST_INTERFACE_END(FUnknown)
};

// ---- the factory -------------------------------------------------------------------------------

struct PFactoryInfo {
    enum : int32 { kNoFlags = 0, kClassesDiscardable = 1 << 0, kLicenseCheck = 1 << 1,
                   kComponentNonDiscardable = 1 << 3, kUnicode = 1 << 4 };
    char8 vendor[64];
    char8 url[256];
    char8 email[128];
    int32 flags;
};

constexpr int32 kManyInstances = 0x7FFFFFFF;

struct PClassInfo {
    TUID cid;
    int32 cardinality;
    char8 category[32];
    char8 name[64];
};

struct PClassInfo2 {
    TUID cid;
    int32 cardinality;
    char8 category[32];
    char8 name[64];
    uint32 classFlags;
    char8 subCategories[128];
    char8 vendor[64];
    char8 version[64];
    char8 sdkVersion[64];
};

struct PClassInfoW {
    TUID cid;
    int32 cardinality;
    char8 category[32];
    char16 name[64];
    uint32 classFlags;
    char8 subCategories[128];
    char16 vendor[64];
    char16 version[64];
    char16 sdkVersion[64];
};

class IPluginFactory : public FUnknown {
public:
    virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32 countClasses() = 0;
    virtual tresult getClassInfo(int32 index, PClassInfo* info) = 0;
    virtual tresult createInstance(FIDString cid, FIDString iid, void** obj) = 0;
    QVST_IID(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
    QVST_INTERFACE_END(IPluginFactory)
};

class IPluginFactory2 : public IPluginFactory {
public:
    virtual tresult getClassInfo2(int32 index, PClassInfo2* info) = 0;
    QVST_IID(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
    QVST_INTERFACE_END(IPluginFactory2)
};

class IPluginFactory3 : public IPluginFactory2 {
public:
    virtual tresult getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
    virtual tresult setHostContext(FUnknown* context) = 0;
    QVST_IID(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
    QVST_INTERFACE_END(IPluginFactory3)
};

constexpr const char* kVstAudioEffectClass = "Audio Module Class";
constexpr const char* kVstVersionString = "VST 3.6.13";

class IPluginBase : public FUnknown {
public:
    virtual tresult initialize(FUnknown* context) = 0;
    virtual tresult terminate() = 0;
    QVST_IID(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
    QVST_INTERFACE_END(IPluginBase)
};

// ---- streams and the host ----------------------------------------------------------------------

class IBStream : public FUnknown {
public:
    enum : int32 { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };
    // numBytesRead / numBytesWritten may be null.
    virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
    virtual tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
    virtual tresult seek(int64 pos, int32 mode, int64* result) = 0;
    virtual tresult tell(int64* pos) = 0;
    QVST_IID(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
    QVST_INTERFACE_END(IBStream)
};

class IHostApplication : public FUnknown {
public:
    virtual tresult getName(String128 name) = 0;
    virtual tresult createInstance(TUID cid, TUID iid, void** obj) = 0;
    QVST_IID(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
    QVST_INTERFACE_END(IHostApplication)
};

// ---- the component -----------------------------------------------------------------------------

using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
enum : MediaType { kAudio = 0, kEvent = 1 };
enum : BusDirection { kInput = 0, kOutput = 1 };
enum : BusType { kMain = 0, kAux = 1 };

struct BusInfo {
    enum : uint32 { kDefaultActive = 1 << 0, kIsControlVoltage = 1 << 1 };
    MediaType mediaType;
    BusDirection direction;
    int32 channelCount;
    String128 name;
    BusType busType;
    uint32 flags;
};

struct RoutingInfo {
    MediaType mediaType;
    int32 busIndex;
    int32 channel;
};

class IComponent : public IPluginBase {
public:
    virtual tresult getControllerClassId(TUID classId) = 0;
    virtual tresult setIoMode(IoMode mode) = 0;
    virtual int32 getBusCount(MediaType type, BusDirection dir) = 0;
    virtual tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) = 0;
    virtual tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
    virtual tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
    virtual tresult setActive(TBool state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
    QVST_IID(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
    QVST_INTERFACE_END(IComponent)
};

// ---- processing --------------------------------------------------------------------------------

using ParamID = uint32;
using ParamValue = double;
using Sample32 = float;
using Sample64 = double;
using SampleRate = double;
using TSamples = int64;
using TQuarterNotes = double;
using SpeakerArrangement = uint64;

constexpr SpeakerArrangement kSpeakerL = 1ull << 0;
constexpr SpeakerArrangement kSpeakerR = 1ull << 1;
constexpr SpeakerArrangement kSpeakerM = 1ull << 19;
constexpr SpeakerArrangement kEmpty = 0;
constexpr SpeakerArrangement kMono = kSpeakerM;
constexpr SpeakerArrangement kStereo = kSpeakerL | kSpeakerR;

enum : int32 { kRealtime = 0, kPrefetch = 1, kOffline = 2 };
enum : int32 { kSample32 = 0, kSample64 = 1 };

struct ProcessSetup {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 maxSamplesPerBlock;
    SampleRate sampleRate;
};

struct AudioBusBuffers {
    int32 numChannels;
    uint64 silenceFlags;
    union {
        Sample32** channelBuffers32;
        Sample64** channelBuffers64;
    };
};

struct Chord {
    uint8 keyNote;
    uint8 rootNote;
    int16 chordMask;
};

struct FrameRate {
    uint32 framesPerSecond;
    uint32 flags;
};

// Host time at the block start; state says which fields hold.
struct ProcessContext {
    enum : uint32 {
        kPlaying = 1 << 1, kCycleActive = 1 << 2, kRecording = 1 << 3, kSystemTimeValid = 1 << 8,
        kProjectTimeMusicValid = 1 << 9, kTempoValid = 1 << 10, kBarPositionValid = 1 << 11, kCycleValid = 1 << 12,
        kTimeSigValid = 1 << 13, kSmpteValid = 1 << 14, kClockValid = 1 << 15, kContTimeValid = 1 << 17,
        kChordValid = 1 << 18
    };
    uint32 state;
    SampleRate sampleRate;
    TSamples projectTimeSamples;
    int64 systemTime;
    TSamples continousTimeSamples;
    TQuarterNotes projectTimeMusic;
    TQuarterNotes barPositionMusic;
    TQuarterNotes cycleStartMusic;
    TQuarterNotes cycleEndMusic;
    double tempo;
    int32 timeSigNumerator;
    int32 timeSigDenominator;
    Chord chord;
    int32 smpteOffsetSubframes;
    FrameRate frameRate;
    int32 samplesToNextClock;
};

struct NoteOnEvent {
    int16 channel;
    int16 pitch;
    float tuning;
    float velocity;
    int32 length;
    int32 noteId;
};
struct NoteOffEvent {
    int16 channel;
    int16 pitch;
    float velocity;
    int32 noteId;
    float tuning;
};
struct DataEvent {
    uint32 size;
    uint32 type;
    const uint8* bytes;
};
struct PolyPressureEvent {
    int16 channel;
    int16 pitch;
    float pressure;
    int32 noteId;
};
struct NoteExpressionValueEvent {
    uint32 typeId;
    int32 noteId;
    double value;
};
struct NoteExpressionTextEvent {
    uint32 typeId;
    int32 noteId;
    uint32 textLen;
    const TChar* text;
};
struct ChordEvent {
    int16 root;
    int16 bassNote;
    int16 mask;
    uint16 textLen;
    const TChar* text;
};
struct ScaleEvent {
    int16 root;
    int16 mask;
    uint16 textLen;
    const TChar* text;
};
struct LegacyMIDICCOutEvent {
    uint8 controlNumber;
    int8 channel;
    int8 value;
    int8 value2;
};

struct Event {
    enum : uint16 { kIsLive = 1 << 0, kUserReserved1 = 1 << 14, kUserReserved2 = 1 << 15 };
    enum : uint16 {
        kNoteOnEvent = 0, kNoteOffEvent = 1, kDataEvent = 2, kPolyPressureEvent = 3, kNoteExpressionValueEvent = 4,
        kNoteExpressionTextEvent = 5, kChordEvent = 6, kScaleEvent = 7, kLegacyMIDICCOutEvent = 65535
    };
    int32 busIndex;
    int32 sampleOffset;
    TQuarterNotes ppqPosition;
    uint16 flags;
    uint16 type;
    union {
        NoteOnEvent noteOn;
        NoteOffEvent noteOff;
        DataEvent data;
        PolyPressureEvent polyPressure;
        NoteExpressionValueEvent noteExpressionValue;
        NoteExpressionTextEvent noteExpressionText;
        ChordEvent chord;
        ScaleEvent scale;
        LegacyMIDICCOutEvent midiCCOut;
    };
};

class IEventList : public FUnknown {
public:
    virtual int32 getEventCount() = 0;
    virtual tresult getEvent(int32 index, Event& e) = 0;
    virtual tresult addEvent(Event& e) = 0;
    QVST_IID(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
    QVST_INTERFACE_END(IEventList)
};

// The points of one parameter in a block.
class IParamValueQueue : public FUnknown {
public:
    virtual ParamID getParameterId() = 0;
    virtual int32 getPointCount() = 0;
    virtual tresult getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
    virtual tresult addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;
    QVST_IID(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
    QVST_INTERFACE_END(IParamValueQueue)
};

class IParameterChanges : public FUnknown {
public:
    virtual int32 getParameterCount() = 0;
    virtual IParamValueQueue* getParameterData(int32 index) = 0;
    virtual IParamValueQueue* addParameterData(const ParamID& id, int32& index) = 0;
    QVST_IID(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
    QVST_INTERFACE_END(IParameterChanges)
};

struct ProcessData {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 numSamples;
    int32 numInputs;
    int32 numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};

class IAudioProcessor : public FUnknown {
public:
    virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                       int32 numOuts) = 0;
    virtual tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) = 0;
    virtual tresult canProcessSampleSize(int32 symbolicSampleSize) = 0;
    virtual uint32 getLatencySamples() = 0;
    virtual tresult setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult setProcessing(TBool state) = 0;
    // Host audio thread.
    virtual tresult process(ProcessData& data) = 0;
    virtual uint32 getTailSamples() = 0;
    QVST_IID(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
    QVST_INTERFACE_END(IAudioProcessor)
};

// ---- the controller ----------------------------------------------------------------------------

using UnitID = int32;
using ProgramListID = int32;
constexpr UnitID kRootUnitId = 0;
constexpr UnitID kNoParentUnitId = -1;
constexpr ProgramListID kNoProgramListId = -1;

struct ParameterInfo {
    enum : int32 {
        kNoFlags = 0, kCanAutomate = 1 << 0, kIsReadOnly = 1 << 1, kIsWrapAround = 1 << 2, kIsList = 1 << 3,
        kIsHidden = 1 << 4, kIsProgramChange = 1 << 15, kIsBypass = 1 << 16
    };
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    int32 stepCount;
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32 flags;
};

// What the plug-in tells its host about edits made inside the plug-in.
class IComponentHandler : public FUnknown {
public:
    enum : int32 {
        kReloadComponent = 1 << 0, kIoChanged = 1 << 1, kParamValuesChanged = 1 << 2, kLatencyChanged = 1 << 3,
        kParamTitlesChanged = 1 << 4, kMidiCCAssignmentChanged = 1 << 5
    };
    virtual tresult beginEdit(ParamID id) = 0;
    virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult endEdit(ParamID id) = 0;
    virtual tresult restartComponent(int32 flags) = 0;
    QVST_IID(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
    QVST_INTERFACE_END(IComponentHandler)
};

class IPlugView;

class IEditController : public IPluginBase {
public:
    virtual tresult setComponentState(IBStream* state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
    virtual int32 getParameterCount() = 0;
    virtual tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
    virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) = 0;
    virtual tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) = 0;
    virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue getParamNormalized(ParamID id) = 0;
    virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
    virtual IPlugView* createView(FIDString name) = 0;
    QVST_IID(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
    QVST_INTERFACE_END(IEditController)
};

constexpr const char* kEditor = "editor";

struct UnitInfo {
    UnitID id;
    UnitID parentUnitId;
    String128 name;
    ProgramListID programListId;
};

struct ProgramListInfo {
    ProgramListID id;
    String128 name;
    int32 programCount;
};

class IUnitInfo : public FUnknown {
public:
    virtual int32 getUnitCount() = 0;
    virtual tresult getUnitInfo(int32 unitIndex, UnitInfo& info) = 0;
    virtual int32 getProgramListCount() = 0;
    virtual tresult getProgramListInfo(int32 listIndex, ProgramListInfo& info) = 0;
    virtual tresult getProgramName(ProgramListID listId, int32 programIndex, String128 name) = 0;
    virtual tresult getProgramInfo(ProgramListID listId, int32 programIndex, CStringA attributeId,
                                   String128 attributeValue) = 0;
    virtual tresult hasProgramPitchNames(ProgramListID listId, int32 programIndex) = 0;
    virtual tresult getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch, String128 name) = 0;
    virtual UnitID getSelectedUnit() = 0;
    virtual tresult selectUnit(UnitID unitId) = 0;
    virtual tresult getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel, UnitID& unitId) = 0;
    virtual tresult setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) = 0;
    QVST_IID(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
    QVST_INTERFACE_END(IUnitInfo)
};

class IProgramListData : public FUnknown {
public:
    virtual tresult programDataSupported(ProgramListID listId) = 0;
    virtual tresult getProgramData(ProgramListID listId, int32 programIndex, IBStream* data) = 0;
    virtual tresult setProgramData(ProgramListID listId, int32 programIndex, IBStream* data) = 0;
    QVST_IID(0x8683B01F, 0x7B354F70, 0xA2651DEC, 0x353AF4FF);
    QVST_INTERFACE_END(IProgramListData)
};

using CtrlNumber = int16;
constexpr CtrlNumber kAfterTouch = 128;
constexpr CtrlNumber kPitchBend = 129;

class IMidiMapping : public FUnknown {
public:
    virtual tresult getMidiControllerAssignment(int32 busIndex, int16 channel, CtrlNumber midiControllerNumber,
                                                ParamID& id) = 0;
    QVST_IID(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
    QVST_INTERFACE_END(IMidiMapping)
};

class IMessage;

class IConnectionPoint : public FUnknown {
public:
    virtual tresult connect(IConnectionPoint* other) = 0;
    virtual tresult disconnect(IConnectionPoint* other) = 0;
    virtual tresult notify(IMessage* message) = 0;
    QVST_IID(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
    QVST_INTERFACE_END(IConnectionPoint)
};

// ---- the editor view ---------------------------------------------------------------------------

constexpr const char* kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";

struct ViewRect {
    int32 left;
    int32 top;
    int32 right;
    int32 bottom;
};

class IPlugFrame;

class IPlugView : public FUnknown {
public:
    virtual tresult isPlatformTypeSupported(FIDString type) = 0;
    virtual tresult attached(void* parent, FIDString type) = 0;
    virtual tresult removed() = 0;
    virtual tresult onWheel(float distance) = 0;
    virtual tresult onKeyDown(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult onKeyUp(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult getSize(ViewRect* size) = 0;
    virtual tresult onSize(ViewRect* newSize) = 0;
    virtual tresult onFocus(TBool state) = 0;
    virtual tresult setFrame(IPlugFrame* frame) = 0;
    virtual tresult canResize() = 0;
    virtual tresult checkSizeConstraint(ViewRect* rect) = 0;
    QVST_IID(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
    QVST_INTERFACE_END(IPlugView)
};

class IPlugFrame : public FUnknown {
public:
    virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;
    QVST_IID(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
    QVST_INTERFACE_END(IPlugFrame)
};

// The Linux run loop a host offers its plug-ins (from the frame, or the host context).
using FileDescriptor = int;
using TimerInterval = uint64;

class IEventHandler : public FUnknown {
public:
    virtual void onFDIsSet(FileDescriptor fd) = 0;
    QVST_IID(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
    QVST_INTERFACE_END(IEventHandler)
};

class ITimerHandler : public FUnknown {
public:
    virtual void onTimer() = 0;
    QVST_IID(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
    QVST_INTERFACE_END(ITimerHandler)
};

class IRunLoop : public FUnknown {
public:
    virtual tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
    virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;
    virtual tresult registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
    virtual tresult unregisterTimer(ITimerHandler* handler) = 0;
    QVST_IID(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
    QVST_INTERFACE_END(IRunLoop)
};

// Ours, not the published set: the editor view drawn into memory, for an offscreen host.
class IOffscreenView : public FUnknown {
public:
    // The view's picture: width x height words 0xAARRGGBB, row by row, stride bytes apart.
    // Host main thread.
    virtual tresult renderOffscreen(uint32* pixels, int32 width, int32 height, int32 stride) = 0;
    QVST_IID(0x51A7E0C3, 0x2B6D4F18, 0x9E3C5A71, 0xD40F8B26);
    QVST_INTERFACE_END(IOffscreenView)
};

#undef QVST_INTERFACE_END

// A reference to an interface of unknown, or null: queryInterface's answer, already counted.
template <class I>
I* QueryInterface(FUnknown* unknown)
{
    void* obj = nullptr;
    if (unknown && unknown->queryInterface(I::iid.bytes, &obj) == kResultOk && obj)
        return static_cast<I*>(obj);
    return nullptr;
}

} // namespace qvst

// The entry points of a Linux plug-in module (C linkage), and the two our own loader calls.
extern "C" {
using PFN_ModuleEntry = bool (*)(void* sharedLibraryHandle);
using PFN_ModuleExit = bool (*)();
using PFN_InitDll = bool (*)();
using PFN_ExitDll = bool (*)();
using PFN_GetPluginFactory = qvst::IPluginFactory* (*)();
}
