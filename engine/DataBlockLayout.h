#pragma once
// The data block of a sound process: the fixed places that generated code, the stubs and the
// engine share. The assembler's stream-field names resolve to these same numbers.

namespace DataBlock {

constexpr int kAlignment = 16;
constexpr int kLaneCount = 4;

// Four zero floats nothing writes; code reads them as a zero vector.
constexpr int kZeroLanes = 4096;
constexpr int kGateLanes = 4112;
constexpr int kTriggerLanes = 4128;
// i32: in a voice, the sample counter when the voice started.
constexpr int kSamplePosition = 4144;
// Float lanes: the play position in samples, rewritten before every sample.
constexpr int kFramePosition = 4160;
constexpr int kChannelMaskLanes = 4176;
constexpr int kChannelGlobalIdLanes = 4192;
// Where the entry stub keeps xmm6 and xmm7 for the exit stub.
constexpr int kXmm6Save = 4208;
constexpr int kXmm7Save = 4224;
constexpr int kPolyFlagLanes = 4240;
// A voice block larger than this marks itself as poly.
constexpr int kPolyFlagMinBlockSize = 4256;

// The read-out request and the capture the output stub fills from it.
constexpr int kCaptureDataOffset = 4336;   // i32
constexpr int kCaptureDoubleFlag = 4340;   // i32, 1 for double values
constexpr int kCaptureCounter = 4344;      // i32, negative restarts
constexpr int kCaptureMinimum = 4352;      // 16 bytes float, 32 double
constexpr int kCaptureMaximum = 4384;
constexpr int kCaptureRing = 4416;
constexpr int kCaptureRingEntries = 256;
constexpr int kCaptureEntryBytesFloat = 16;
constexpr int kCaptureEntryBytesDouble = 32;

// Stream values are placed from here on by the compile passes.
constexpr int kStreamDataStart = 12608;

static_assert(kCaptureRing + kCaptureRingEntries * kCaptureEntryBytesDouble == kStreamDataStart,
              "the double ring ends where stream values begin");
static_assert(kStreamDataStart % kAlignment == 0, "stream slots stay aligned");

// The running sample counter handed to code drops by this much once it passes it.
constexpr int kSampleCounterWrap = 1000000000;

}  // namespace DataBlock
