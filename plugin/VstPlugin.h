#pragma once
// IVstPlugin, what the engine asks of the plug-in object that hosts it (CSynth::m_pVstPlugin), and
// CRecordingVstPlugin, a stand-in that records every call in order.
//
// Our host interface queues the host-bound calls, so every method may be called from any thread
// (the audio thread for automation, any thread for EndBulkChange's UpdateParameters).

#include <mutex>
#include <vector>

class CInstModuleGui;

class IVstPlugin {
public:
    virtual ~IVstPlugin() = default;

    // The plug-in's version number from its header. Any thread.
    virtual int GetPluginVersion() = 0;
    // Host parameter index (flat preset index) changed to value: an automation write. Nothing while
    // the plug-in itself applies a change the host made, so that the change is not echoed back.
    // Any thread.
    virtual void SetParameterAutomated(int index, float value) = 0;
    // Begins (bBegin) or ends the host's edit gesture of parameter index. Any thread.
    virtual void BeginEndParameterEdit(int index, bool bBegin) = 0;
    // Publishes the current program and every parameter value, then asks the host to re-read them.
    // Any thread.
    virtual void UpdateParameters() = 0;
    // The root module's panel changed size; the host frame follows it. Main thread.
    virtual void OnModuleGuiAreaChanged(CInstModuleGui* pGui) = 0;
};

// Keeps every call, in the order made, for tests and for hosts without a plug-in behind the engine.
// Any thread; the log is guarded.
class CRecordingVstPlugin : public IVstPlugin {
public:
    enum class ECall { SetParameterAutomated, BeginEdit, EndEdit, UpdateParameters, GuiAreaChanged };
    struct SCall {
        ECall call;
        int index = -1;
        float value = 0.0f;
        CInstModuleGui* pGui = nullptr;
    };

    explicit CRecordingVstPlugin(int version = 0) : m_version(version) {}

    int GetPluginVersion() override { return m_version; }
    void SetParameterAutomated(int index, float value) override { Record({ECall::SetParameterAutomated, index, value}); }
    void BeginEndParameterEdit(int index, bool bBegin) override
    {
        Record({bBegin ? ECall::BeginEdit : ECall::EndEdit, index});
    }
    void UpdateParameters() override { Record({ECall::UpdateParameters}); }
    void OnModuleGuiAreaChanged(CInstModuleGui* pGui) override
    {
        Record({ECall::GuiAreaChanged, -1, 0.0f, pGui});
    }

    // A copy, so that calls may go on arriving meanwhile.
    std::vector<SCall> GetCalls() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_calls;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_calls.clear();
    }

    int m_version;

private:
    void Record(const SCall& call)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_calls.push_back(call);
    }

    mutable std::mutex m_lock;
    std::vector<SCall> m_calls;
};

// Points the engine's host-side calls (UpdateParameters after a bulk change, the root panel's size)
// at the engine's IVstPlugin; an engine without one keeps whatever was installed before. Main thread,
// at start-up.
void InstallVstPluginSeams();
