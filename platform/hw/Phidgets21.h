#pragma once
// The calls of the Phidgets 21 library, as a table of functions resolved once the library loaded.
// The library calls the registered handlers on threads of its own; everything else is called on the
// main thread. Error code 9 means "unknown value".

#include "platform/win32/Types.h"

constexpr int kPhidgetsUnknownValue = 9;

// One sample of a spatial board, as the library hands it over.
struct SPhidgetSpatialData {
    double acceleration[3];
    double angularRate[3];
    double magneticField[3];
    int seconds;
    int microseconds;
};

// How an infrared code is sent: pulse and space lengths in microseconds.
struct SPhidgetIRCodeInfo {
    int bitCount;
    int encoding;
    int length;
    int gap;
    int trail;
    int header[2];
    int one[2];
    int zero[2];
    int repeat[26];
    int minRepeat;
    unsigned char toggleMask[16];
    int carrierFrequency;
    int dutyCycle;
};

// Handlers: the handle, the user pointer given at registration, then the event's values.
using PhidgetHandler = int (*)(void* h, void* user);
using PhidgetIntHandler = int (*)(void* h, void* user, int value);
using PhidgetIndexIntHandler = int (*)(void* h, void* user, int index, int value);
using PhidgetIndexDoubleHandler = int (*)(void* h, void* user, int index, double value);
using PhidgetIndexInt64Handler = int (*)(void* h, void* user, int index, long long value);
using PhidgetThreeIntHandler = int (*)(void* h, void* user, int index, int a, int b);
using PhidgetThreeDoubleHandler = int (*)(void* h, void* user, double a, double b, double c);
using PhidgetSpatialHandler = int (*)(void* h, void* user, SPhidgetSpatialData** ppData, int count);
using PhidgetIRCodeHandler = int (*)(void* h, void* user, unsigned char* pData, int length, int bitCount, int repeat);
using PhidgetIRLearnHandler = int (*)(void* h, void* user, unsigned char* pData, int length, SPhidgetIRCodeInfo* pInfo);
using PhidgetTagHandler = int (*)(void* h, void* user, unsigned char* pTag);

struct SPhidgetsApi {
#define QN_PHIDGETS_CALL(name, params) int(*name) params;
#include "platform/hw/Phidgets21Calls.inc"
#undef QN_PHIDGETS_CALL
};

// The table of the loaded library, or null when it is not loaded or lacks an entry point. Any thread.
const SPhidgetsApi* ResolvePhidgetsApi();
// A table that stands in for the library (a test's devices); null restores the library. Main thread.
void SetPhidgetsApiOverride(const SPhidgetsApi* pApi);
const SPhidgetsApi* GetPhidgetsApiOverride();
