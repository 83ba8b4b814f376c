#pragma once
// A stand-in for the Phidgets 21 library: every call is recorded as "name(arguments)" (the handle
// left out), getters answer the values a test set, and a device's events are played by calling the
// registered handlers from a thread of the fake's own, as the library does.
#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/hw/Phidgets21.h"

class CFakePhidgets {
public:
    CFakePhidgets() { s_pCurrent = this; SetPhidgetsApiOverride(&Api()); }
    ~CFakePhidgets() { SetPhidgetsApiOverride(nullptr); s_pCurrent = nullptr; }

    // What the getter of that name answers (for every index), and its error code.
    void Answer(const std::string& name, double value) { std::lock_guard l(m_mutex); m_answers[name] = value; }
    void Fail(const std::string& name, int code) { std::lock_guard l(m_mutex); m_errors[name] = code; }

    std::vector<std::string> Calls()
    {
        std::lock_guard l(m_mutex);
        return m_calls;
    }
    // The recorded calls whose names contain the text.
    std::vector<std::string> Calls(const std::string& part)
    {
        std::vector<std::string> found;
        for (const std::string& c : Calls())
            if (c.find(part) != std::string::npos)
                found.push_back(c);
        return found;
    }
    void Clear() { std::lock_guard l(m_mutex); m_calls.clear(); }

    // Calls the handler registered by the named set_ function on a library thread and waits.
    template <class Handler, class... A> void Fire(const std::string& setter, A... args)
    {
        void* pfn = nullptr;
        void* user = nullptr;
        {
            std::lock_guard l(m_mutex);
            auto it = m_handlers.find(setter);
            if (it == m_handlers.end())
                return;
            pfn = it->second.first;
            user = it->second.second;
        }
        std::thread([&] { reinterpret_cast<Handler>(pfn)(&m_handle, user, args...); }).join();
    }
    void Attach(int deviceId)
    {
        Answer("CPhidget_getDeviceID", deviceId);
        Fire<PhidgetHandler>("CPhidget_set_OnAttach_Handler");
    }
    void Detach() { Fire<PhidgetHandler>("CPhidget_set_OnDetach_Handler"); }

    template <size_t N> struct SName {
        constexpr SName(const char (&text)[N]) { std::copy_n(text, N, s); }
        char s[N];
    };
    template <SName Name, class F> struct SCall;
    template <SName Name, class... A> struct SCall<Name, int (*)(A...)> {
        static int Call(A... args) { return s_pCurrent->Record(Name.s, args...); }
    };

private:
    static const SPhidgetsApi& Api()
    {
        static const SPhidgetsApi s_api = [] {
            SPhidgetsApi api{};
#define QN_PHIDGETS_CALL(name, params) api.name = &SCall<#name, decltype(api.name)>::Call;
#include "platform/hw/Phidgets21Calls.inc"
#undef QN_PHIDGETS_CALL
            return api;
        }();
        return s_api;
    }

    template <class... A> int Record(const char* pszName, void* h, A... args)
    {
        std::lock_guard l(m_mutex);
        const std::string name = pszName;
        std::string text;
        void* pfn = nullptr;
        (Take(name, text, pfn, args), ...);
        if (pfn)
            m_handlers[name] = {pfn, m_lastPointer};
        if (name.find("_create") != std::string::npos)
            *reinterpret_cast<void**>(h) = &m_handle;
        else if (h != &m_handle)
            text += " BAD HANDLE";
        if (!text.empty())
            text.pop_back();
        m_calls.push_back(name + "(" + text + ")");
        auto e = m_errors.find(name);
        return e == m_errors.end() ? 0 : e->second;
    }
    void Note(std::string& text, const std::string& part) { text += part + ","; }
    template <class T> void Take(const std::string& name, std::string& text, void*& pfn, T value)
    {
        if constexpr (std::is_same_v<T, char*> || std::is_same_v<T, const char*>) {
            Note(text, "'" + std::string(value) + "'");
        } else if constexpr (std::is_same_v<T, unsigned char*>) {
            m_lastData = value;
        } else if constexpr (std::is_same_v<T, SPhidgetIRCodeInfo*>) {
            m_transmitted = *value;
            m_transmittedData.assign(m_lastData, m_lastData + (value->bitCount + 7) / 8);
            Note(text, "code");
        } else if constexpr (std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>) {
            pfn = reinterpret_cast<void*>(value);
        } else if constexpr (std::is_same_v<T, void*>) {
            m_lastPointer = value;
        } else if constexpr (std::is_pointer_v<T>) {
            auto it = m_answers.find(name);
            *value = static_cast<std::remove_pointer_t<T>>(it == m_answers.end() ? 0 : it->second);
        } else if constexpr (std::is_floating_point_v<T>) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%g", value);
            Note(text, buffer);
        } else {
            Note(text, std::to_string(static_cast<long long>(value)));
        }
    }

public:
    // The last transmitted code: its bytes and code information.
    std::vector<unsigned char> m_transmittedData;
    SPhidgetIRCodeInfo m_transmitted{};

private:
    inline static CFakePhidgets* s_pCurrent = nullptr;
    std::mutex m_mutex;
    int m_handle = 0;
    std::vector<std::string> m_calls;
    std::map<std::string, double> m_answers;
    std::map<std::string, int> m_errors;
    std::map<std::string, std::pair<void*, void*>> m_handlers;
    void* m_lastPointer = nullptr;
    unsigned char* m_lastData = nullptr;
};
