#pragma once
// CVst2Effect, one plug-in instance as a version 2.4 host sees it: the effect structure whose
// dispatcher, parameter and process functions drive the same plug-in object as the VST 3 shell
// (CVst3Plugin), and the component handler that turns the object's host-bound calls into host
// callbacks. The host makes and closes an instance on its main thread; processReplacing and the
// events before it run on its audio thread; the editor requests and idle come from its GUI thread.

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "platform/vst2/Vst2Interfaces.h"
#include "platform/vst3/Vst3HostObjects.h"
#include "platform/win32/Types.h"

class CVst3Plugin;

class CVst2Effect final : public qvst::CHostObject<qvst::IComponentHandler> {
public:
    // The schematic's plug-in with its effect structure filled; null when the schematic does not
    // load (the reason went to the message sink).
    static CVst2Effect* Create(qvst2::HostCallback pHost, const std::vector<BYTE>& schematic);
    static CVst2Effect* Of(qvst2::SEffect* pEffect)
    {
        return pEffect ? static_cast<CVst2Effect*>(pEffect->object) : nullptr;
    }
    ~CVst2Effect();
    CVst2Effect(const CVst2Effect&) = delete;
    CVst2Effect& operator=(const CVst2Effect&) = delete;

    qvst2::SEffect* GetEffect() { return &m_effect; }
    CVst3Plugin* GetPlugin() const { return m_pPlugin; }

    // The dispatcher's requests; kEffClose deletes this object.
    intptr_t Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    // Any thread. While the host processes, a value reaches the schematic before the next block;
    // otherwise at once.
    void SetParameter(int32_t index, float value);
    float GetParameter(int32_t index) const;
    // Host audio thread: the events of the next block, then the block.
    void ProcessEvents(const qvst2::SEvents* pEvents);
    void ProcessReplacing(float** inputs, float** outputs, int32_t frames);

    // The plug-in object's host-bound calls: edits and automation of preset parameters, and the
    // request to read every value again.
    qvst::tresult beginEdit(qvst::ParamID id) override;
    qvst::tresult performEdit(qvst::ParamID id, qvst::ParamValue valueNormalized) override;
    qvst::tresult endEdit(qvst::ParamID id) override;
    qvst::tresult restartComponent(qvst::int32 flags) override;

private:
    // At most this many notes and MIDI controller changes per block: the block allocates nothing.
    static constexpr int kMaxEvents = 512;
    static constexpr int kMaxMidiChanges = 256;

    // Fixed-size lists the process data hands over.
    class CEventList final : public qvst::CHostObject<qvst::IEventList> {
    public:
        qvst::int32 getEventCount() override { return m_nEvents; }
        qvst::tresult getEvent(qvst::int32 index, qvst::Event& e) override;
        qvst::tresult addEvent(qvst::Event& e) override;
        std::array<qvst::Event, kMaxEvents> m_events{};
        int m_nEvents = 0;
    };
    class CPointQueue final : public qvst::CHostObject<qvst::IParamValueQueue> {
    public:
        qvst::ParamID getParameterId() override { return m_id; }
        qvst::int32 getPointCount() override { return 1; }
        qvst::tresult getPoint(qvst::int32 index, qvst::int32& sampleOffset, qvst::ParamValue& value) override;
        qvst::tresult addPoint(qvst::int32 sampleOffset, qvst::ParamValue value, qvst::int32& index) override;
        qvst::ParamID m_id = 0;
        qvst::ParamValue m_value = 0;
    };
    class CChanges final : public qvst::CHostObject<qvst::IParameterChanges> {
    public:
        explicit CChanges(size_t capacity) : m_queues(capacity) {}
        qvst::int32 getParameterCount() override { return m_nQueues; }
        qvst::IParamValueQueue* getParameterData(qvst::int32 index) override;
        qvst::IParamValueQueue* addParameterData(const qvst::ParamID& id, qvst::int32& index) override;
        // The value of id from now on; false when the list is full.
        bool Set(qvst::ParamID id, qvst::ParamValue value);
        std::vector<CPointQueue> m_queues;
        int m_nQueues = 0;
    };

    CVst2Effect(qvst2::HostCallback pHost, CVst3Plugin* pPlugin);
    intptr_t CallHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) const;
    int PresetParameterCount() const;
    // setupProcessing with the rate and block size known last.
    void SetUpProcessing();
    // The changes made while suspended reach the schematic at once: a block of no frames.
    void ApplyNow();
    void SetProgram(int program);
    int GetProgram() const;
    intptr_t GetChunk(bool bProgram, void* ptr);
    intptr_t SetChunk(bool bProgram, intptr_t size, const void* ptr);
    intptr_t OpenEditor(void* pParent);
    void CloseEditor();
    // Moves the waiting parameter and program values into the changes of the next block.
    void TakePending();
    void FillContext(qvst::ProcessContext& context);
    void ProcessPiece(float** inputs, float** outputs, int32_t from, int32_t frames);

    qvst2::SEffect m_effect{};
    qvst2::HostCallback m_pHost;
    CVst3Plugin* m_pPlugin;   // counted
    qvst::IPlugView* m_pView = nullptr;   // counted, while the editor is open
    qvst::CHostRunLoopFrame m_frame;   // the view's run loop, run by the host's idle calls
    qvst2::SRect m_rect{};
    double m_sampleRate = 44100.0;
    int32_t m_maxBlock = 1024;
    std::atomic<bool> m_bResumed{false};
    // Values the host set since the last block: NaN for none; the program, -1 for none.
    std::unique_ptr<std::atomic<float>[]> m_pPending;
    std::atomic<int> m_pendingProgram{-1};
    CEventList m_notes;
    CEventList m_pieceNotes;
    CChanges m_changes;
    CChanges m_noChanges{0};
};
