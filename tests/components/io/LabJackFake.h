#pragma once
// A stand-in for the LabJack UD driver: every call is recorded as "name(arguments)" (the handle left
// out), results answer what a test set per request type and channel, and the timer and counter calls
// keep their arrays for inspection.
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/hw/LabJackUD.h"

class CFakeLabJack {
public:
    CFakeLabJack() { s_pCurrent = this; SetLabJackApiOverride(&Api()); }
    ~CFakeLabJack() { SetLabJackApiOverride(nullptr); s_pCurrent = nullptr; }

    void Answer(long ioType, long channel, double value) { m_results[{ioType, channel}] = value; }
    void Fail(long ioType, long channel) { m_failing.insert({ioType, channel}); }

    // The recorded calls that start with the text.
    std::vector<std::string> Calls(const std::string& prefix = "") const
    {
        std::vector<std::string> found;
        for (const std::string& c : m_calls)
            if (c.rfind(prefix, 0) == 0)
                found.push_back(c);
        return found;
    }
    void Clear() { m_calls.clear(); }

    long m_openResult = 0;
    std::string m_address;
    long m_firstFound = -1;
    long m_timerEnables[2] = {};
    long m_counterEnables[2] = {};
    long m_modes[2] = {};
    double m_timerSettings[2] = {};
    long m_readTimers[2] = {};
    long m_resetTimers[2] = {};
    long m_readCounters[2] = {};
    long m_resetCounters[2] = {};
    double m_timerValues[2] = {};
    double m_counterValues[2] = {};

private:
    static constexpr long kHandle = 7;

    void Record(const char* pszName, std::vector<double> args)
    {
        std::string s = std::string(pszName) + "(";
        for (size_t n = 0; n < args.size(); ++n) {
            char sz[32];
            std::snprintf(sz, sizeof sz, "%s%g", n ? "," : "", args[n]);
            s += sz;
        }
        m_calls.push_back(s + ")");
    }

    static const SLabJackApi& Api()
    {
        static const SLabJackApi s_api = [] {
            SLabJackApi api{};
            api.OpenLabJack = [](long type, long connection, const char* pszAddress, long first, long* pHandle) {
                s_pCurrent->Record("OpenLabJack", {double(type), double(connection), double(first)});
                s_pCurrent->m_address = pszAddress;
                s_pCurrent->m_firstFound = first;
                *pHandle = s_pCurrent->m_openResult == 0 ? kHandle : 0;
                return s_pCurrent->m_openResult;
            };
            api.ePut = [](long, long ioType, long channel, double value, long x1) {
                s_pCurrent->Record("ePut", {double(ioType), double(channel), value, double(x1)});
                return 0L;
            };
            api.AddRequest = [](long, long ioType, long channel, double value, long x1, double) {
                s_pCurrent->Record("AddRequest", {double(ioType), double(channel), value, double(x1)});
                return 0L;
            };
            api.GoOne = [](long) {
                s_pCurrent->Record("GoOne", {});
                return 0L;
            };
            api.GetResult = [](long, long ioType, long channel, double* pValue) {
                CFakeLabJack& f = *s_pCurrent;
                if (f.m_failing.count({ioType, channel}))
                    return 1L;
                auto it = f.m_results.find({ioType, channel});
                *pValue = it == f.m_results.end() ? 0.0 : it->second;
                return 0L;
            };
            api.eDAC = [](long, long channel, double volts, long, long, long) {
                s_pCurrent->Record("eDAC", {double(channel), volts});
                return 0L;
            };
            api.eDO = [](long, long channel, long state) {
                s_pCurrent->Record("eDO", {double(channel), double(state)});
                return 0L;
            };
            api.eTCConfig = [](long, long* pTimers, long* pCounters, long offset, long base, long divisor,
                               long* pModes, double* pValues, long, long) {
                CFakeLabJack& f = *s_pCurrent;
                f.Record("eTCConfig", {double(offset), double(base), double(divisor)});
                for (int n = 0; n < 2; ++n) {
                    f.m_timerEnables[n] = pTimers[n];
                    f.m_counterEnables[n] = pCounters[n];
                    f.m_modes[n] = pModes[n];
                    f.m_timerSettings[n] = pValues[n];
                }
                return 0L;
            };
            api.eTCValues = [](long, long* pReadTimers, long* pResetTimers, long* pReadCounters,
                               long* pResetCounters, double* pTimerValues, double* pCounterValues, long, long) {
                CFakeLabJack& f = *s_pCurrent;
                f.Record("eTCValues", {});
                for (int n = 0; n < 2; ++n) {
                    f.m_readTimers[n] = pReadTimers[n];
                    f.m_resetTimers[n] = pResetTimers[n];
                    f.m_readCounters[n] = pReadCounters[n];
                    f.m_resetCounters[n] = pResetCounters[n];
                    pTimerValues[n] = f.m_timerValues[n];
                    pCounterValues[n] = f.m_counterValues[n];
                }
                return 0L;
            };
            return api;
        }();
        return s_api;
    }

    std::vector<std::string> m_calls;
    std::map<std::pair<long, long>, double> m_results;
    std::set<std::pair<long, long>> m_failing;
    static inline CFakeLabJack* s_pCurrent = nullptr;
};
