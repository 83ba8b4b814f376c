#pragma once
// The binary interface of a version 2.4 plug-in as a Linux x86-64 host sees it: one effect
// structure that the entry point returns, a dispatcher of numbered requests, and the host callback
// for the requests the other way. Natural alignment, no calling-convention attribute.

#include <cstddef>
#include <cstdint>

namespace qvst2 {

struct SEffect;

using HostCallback = intptr_t (*)(SEffect* pEffect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
using DispatcherProc = intptr_t (*)(SEffect* pEffect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                    float opt);
using ProcessProc = void (*)(SEffect* pEffect, float** inputs, float** outputs, int32_t sampleFrames);
using ProcessDoubleProc = void (*)(SEffect* pEffect, double** inputs, double** outputs, int32_t sampleFrames);
using SetParameterProc = void (*)(SEffect* pEffect, int32_t index, float value);
using GetParameterProc = float (*)(SEffect* pEffect, int32_t index);

// Four characters read as a big-endian int32, as identifiers are written.
constexpr int32_t FourCharacters(char a, char b, char c, char d)
{
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(a)) << 24) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(b)) << 16) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(c)) << 8) |
                                static_cast<uint32_t>(static_cast<unsigned char>(d)));
}

constexpr int32_t kEffectMagic = FourCharacters('V', 's', 't', 'P');

struct SEffect {
    int32_t magic;
    DispatcherProc dispatcher;
    ProcessProc process;   // the accumulating form, retired; hosts of 2.4 call processReplacing
    SetParameterProc setParameter;
    GetParameterProc getParameter;
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    int32_t flags;
    intptr_t reserved1;
    intptr_t reserved2;
    int32_t initialDelay;
    int32_t realQualities;
    int32_t offQualities;
    float ioRatio;
    void* object;   // the plug-in's own
    void* user;     // the host's own
    int32_t uniqueId;
    int32_t version;
    ProcessProc processReplacing;
    ProcessDoubleProc processDoubleReplacing;
    char future[56];
};

enum : int32_t {
    kFlagHasEditor = 1 << 0,
    kFlagCanReplacing = 1 << 4,
    kFlagProgramChunks = 1 << 5,
    kFlagIsSynth = 1 << 8,
    kFlagNoSoundInStop = 1 << 9,
    kFlagCanDoubleReplacing = 1 << 12,
};

// Requests of the host to the plug-in (the dispatcher's opcode).
enum : int32_t {
    kEffOpen = 0,
    kEffClose = 1,
    kEffSetProgram = 2,
    kEffGetProgram = 3,
    kEffSetProgramName = 4,
    kEffGetProgramName = 5,
    kEffGetParamLabel = 6,
    kEffGetParamDisplay = 7,
    kEffGetParamName = 8,
    kEffSetSampleRate = 10,
    kEffSetBlockSize = 11,
    kEffMainsChanged = 12,
    kEffEditGetRect = 13,
    kEffEditOpen = 14,
    kEffEditClose = 15,
    kEffEditIdle = 19,
    kEffGetChunk = 23,
    kEffSetChunk = 24,
    kEffProcessEvents = 25,
    kEffCanBeAutomated = 26,
    kEffString2Parameter = 27,
    kEffGetProgramNameIndexed = 29,
    kEffGetInputProperties = 33,
    kEffGetOutputProperties = 34,
    kEffGetPlugCategory = 35,
    kEffSetSpeakerArrangement = 42,
    kEffSetBypass = 44,
    kEffGetEffectName = 45,
    kEffGetVendorString = 47,
    kEffGetProductString = 48,
    kEffGetVendorVersion = 49,
    kEffCanDo = 51,
    kEffGetTailSize = 52,
    kEffGetParameterProperties = 56,
    kEffGetVstVersion = 58,
    kEffEditKeyDown = 59,
    kEffEditKeyUp = 60,
    kEffBeginSetProgram = 67,
    kEffEndSetProgram = 68,
    kEffStartProcess = 71,
    kEffStopProcess = 72,
    kEffSetProcessPrecision = 77,
    kEffGetNumMidiInputChannels = 78,
    kEffGetNumMidiOutputChannels = 79,
};

// Requests of the plug-in to the host (the callback's opcode).
enum : int32_t {
    kHostAutomate = 0,
    kHostVersion = 1,
    kHostIdle = 3,
    kHostGetTime = 7,
    kHostSizeWindow = 15,
    kHostGetSampleRate = 16,
    kHostGetBlockSize = 17,
    kHostUpdateDisplay = 42,
    kHostBeginEdit = 43,
    kHostEndEdit = 44,
};

// Text buffers the host hands over, terminator included.
constexpr size_t kMaxProgramNameLength = 24;
constexpr size_t kMaxParamTextLength = 8;
constexpr size_t kMaxEffectNameLength = 32;
constexpr size_t kMaxVendorTextLength = 64;
constexpr size_t kMaxProductTextLength = 64;

constexpr int32_t kVersion24 = 2400;

enum : int32_t { kCategoryEffect = 1, kCategorySynth = 2 };

// One event of a block; the list holds pointers to events of their own sizes.
struct SEvent {
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    char data[16];
};

enum : int32_t { kEventMidi = 1, kEventSysEx = 6 };

struct SMidiEvent {
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    int32_t noteLength;
    int32_t noteOffset;
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

struct SEvents {
    int32_t numEvents;
    intptr_t reserved;
    SEvent* events[2];   // numEvents entries
};

struct STimeInfo {
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    int32_t smpteOffset;
    int32_t smpteFrameRate;
    int32_t samplesToNextClock;
    int32_t flags;
};

enum : int32_t {
    kTimeTransportChanged = 1 << 0,
    kTimeTransportPlaying = 1 << 1,
    kTimePpqPosValid = 1 << 9,
    kTimeTempoValid = 1 << 10,
    kTimeBarsValid = 1 << 11,
    kTimeSigValid = 1 << 13,
};

// A parameter's description beyond its name of eight bytes.
struct SParameterProperties {
    float stepFloat;
    float smallStepFloat;
    float largeStepFloat;
    char label[64];
    int32_t flags;
    int32_t minInteger;
    int32_t maxInteger;
    int32_t stepInteger;
    int32_t largeStepInteger;
    char shortLabel[8];
    int16_t displayIndex;
    int16_t category;
    int16_t numParametersInCategory;
    int16_t reserved;
    char categoryLabel[24];
    char future[16];
};

enum : int32_t { kParameterIsSwitch = 1 << 0, kParameterCanRamp = 1 << 6 };

struct SRect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

static_assert(offsetof(SEffect, dispatcher) == 8 && offsetof(SEffect, numPrograms) == 40 &&
              offsetof(SEffect, flags) == 56 && offsetof(SEffect, reserved1) == 64 &&
              offsetof(SEffect, initialDelay) == 80 && offsetof(SEffect, object) == 96 &&
              offsetof(SEffect, uniqueId) == 112 && offsetof(SEffect, processReplacing) == 120 &&
              offsetof(SEffect, future) == 136 && sizeof(SEffect) == 192);
static_assert(sizeof(SMidiEvent) == 32 && sizeof(SEvent) == 32 && offsetof(SEvents, events) == 16);
static_assert(offsetof(STimeInfo, timeSigNumerator) == 64 && sizeof(STimeInfo) == 88);
static_assert(offsetof(SParameterProperties, flags) == 76 && offsetof(SParameterProperties, shortLabel) == 96 &&
              offsetof(SParameterProperties, categoryLabel) == 112 && sizeof(SParameterProperties) == 152);

} // namespace qvst2
