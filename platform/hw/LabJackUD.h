#pragma once
// The calls of the LabJack UD driver that the U3 components use, as a table of functions. Every call
// answers 0 for success; handles are the driver's own numbers.

struct SLabJackApi {
    long (*OpenLabJack)(long deviceType, long connectionType, const char* pszAddress, long firstFound,
                        long* pHandle);
    long (*ePut)(long handle, long ioType, long channel, double value, long x1);
    long (*AddRequest)(long handle, long ioType, long channel, double value, long x1, double userData);
    long (*GoOne)(long handle);
    long (*GetResult)(long handle, long ioType, long channel, double* pValue);
    long (*eDAC)(long handle, long channel, double volts, long binary, long reserved1, long reserved2);
    long (*eDO)(long handle, long channel, long state);
    long (*eTCConfig)(long handle, long* pTimerEnables, long* pCounterEnables, long pinOffset,
                      long clockBase, long clockDivisor, long* pTimerModes, double* pTimerValues,
                      long reserved1, long reserved2);
    long (*eTCValues)(long handle, long* pReadTimers, long* pUpdateResetTimers, long* pReadCounters,
                      long* pResetCounters, double* pTimerValues, double* pCounterValues, long reserved1,
                      long reserved2);
};

// The driver's table, or null: the UD driver has no Linux build, so only an override answers.
const SLabJackApi* ResolveLabJackApi();
// A table that stands in for the driver (a test's device); null restores the driver. Main thread.
void SetLabJackApiOverride(const SLabJackApi* pApi);
const SLabJackApi* GetLabJackApiOverride();
