#pragma once
// What crosses between an SDK component and its module after loading: the call codes 4 to 9, the
// records shared by address, the event numbers and the callback signatures. The loader's records
// (codes 0 to 3) are in plugin/SdkModules.h; the values behind the callbacks in Variant.h.

#include <cstddef>

#include "plugin/SdkModules.h"

enum : int {
    kSdkCreateInstance = 4,
    kSdkDeleteInstance = 5,
    kSdkGetStateSize = 6,
    kSdkGetState = 7,
    kSdkEvent = 8,
    kSdkBlock = 9,
};

// Negative event numbers; 0 and above name the input that was triggered.
enum : int {
    kSdkEventTimer = -1,
    kSdkEventInit = -2,
    kSdkEventStart = -3,
    kSdkEventHostInfo = -4,
};

struct QnSdkCreateArgs {
    void* pInstance;        // written by the module
    UINT32 nStateSize;      // 0 for a new instance
    const BYTE* pState;     // the host's; the module copies what it needs during the call
};
static_assert(sizeof(QnSdkCreateArgs) == 24);

struct QnSdkStateArgs {
    void* pInstance;
    union {
        UINT32 nSize;       // code 6: written by the module
        BYTE* pBuffer;      // code 7: a host buffer of that size
    };
};
static_assert(sizeof(QnSdkStateArgs) == 16);

using QnSdkInputProc = void* (*)(void* pContext, INT32 index);
using QnSdkOutputProc = void (*)(void* pContext, INT32 index, void* pValue);
struct QnSdkHostInfo;
using QnSdkHostInfoProc = QnSdkHostInfo* (*)(void* pContext);

struct QnSdkInstance {
    void* pInstance;
    void* pContext;
    QnSdkInputProc pfnInput;
    QnSdkOutputProc pfnOutput;
    QnSdkHostInfoProc pfnHostInfo;
    INT32 nEvent;
    BYTE moduleOwned[256 + 4];
};
static_assert(offsetof(QnSdkInstance, nEvent) == 40);

struct QnSdkHostInfo {
    float sampleRate;
    float tempo;
    float numerator;
    float denominator;
    BYTE bPlaying;
    BYTE bOffline;
    BYTE moduleOwned[256 + 2];
};
static_assert(offsetof(QnSdkHostInfo, bOffline) == 17);

struct QnSdkPosition {
    float songPosition;
    float barStart;
    BYTE moduleOwned[260];
};

struct QnSdkBlock {
    void* pInstance;
    UINT32 nCounter;        // four times the samples run since the last block call
    float** ppInputs;
    float** ppOutputs;
    QnSdkHostInfo* pHostInfo;
    QnSdkPosition* pPosition;
    BYTE moduleOwned[256];
};
static_assert(offsetof(QnSdkBlock, pPosition) == 40);

// Stream buffers: 16-byte slots, one per sample, in a ring of this many samples.
constexpr size_t kSdkStreamBufferBytes = 1048576;
constexpr UINT32 kSdkStreamRingSamples = 16384;
