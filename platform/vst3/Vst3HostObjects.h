#pragma once
// The host's side of the objects a plug-in is handed: event lists, parameter changes, a stream in
// memory and the host application. Owned by the host (not counted: addRef and release only
// answer 1), so they live on the stack or in the host's own members. The host's threads.

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/vst3/Vst3Interfaces.h"
#include "platform/vst3/Vst3Text.h"

namespace qvst {

template <class I>
class CHostObject : public I {
public:
    tresult queryInterface(const TUID iid, void** obj) override
    {
        if (!obj)
            return kInvalidArgument;
        *obj = nullptr;
        if (!SameUid(iid, FUnknown::iid) && !SameUid(iid, I::iid))
            return kNoInterface;
        *obj = static_cast<I*>(this);
        return kResultOk;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
};

class CHostEventList : public CHostObject<IEventList> {
public:
    int32 getEventCount() override { return static_cast<int32>(m_events.size()); }
    tresult getEvent(int32 index, Event& e) override
    {
        if (index < 0 || index >= getEventCount())
            return kInvalidArgument;
        e = m_events[index];
        return kResultOk;
    }
    tresult addEvent(Event& e) override
    {
        m_events.push_back(e);
        return kResultOk;
    }
    void AddNote(bool bOn, int32 offset, int16 channel, int16 pitch, float velocity)
    {
        Event e{};
        e.sampleOffset = offset;
        e.type = bOn ? Event::kNoteOnEvent : Event::kNoteOffEvent;
        if (bOn)
            e.noteOn = {channel, pitch, 0.0f, velocity, 0, -1};
        else
            e.noteOff = {channel, pitch, velocity, -1, 0.0f};
        m_events.push_back(e);
    }
    std::vector<Event> m_events;
};

class CHostParamQueue final : public CHostObject<IParamValueQueue> {
public:
    ParamID getParameterId() override { return m_id; }
    int32 getPointCount() override { return static_cast<int32>(m_points.size()); }
    tresult getPoint(int32 index, int32& sampleOffset, ParamValue& value) override
    {
        if (index < 0 || index >= getPointCount())
            return kInvalidArgument;
        sampleOffset = m_points[index].first;
        value = m_points[index].second;
        return kResultOk;
    }
    tresult addPoint(int32 sampleOffset, ParamValue value, int32& index) override
    {
        index = getPointCount();
        m_points.emplace_back(sampleOffset, value);
        return kResultOk;
    }
    ParamID m_id = 0;
    std::vector<std::pair<int32, ParamValue>> m_points;
};

class CHostParameterChanges : public CHostObject<IParameterChanges> {
public:
    int32 getParameterCount() override { return static_cast<int32>(m_queues.size()); }
    IParamValueQueue* getParameterData(int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? &m_queues[index] : nullptr;
    }
    IParamValueQueue* addParameterData(const ParamID& id, int32& index) override
    {
        for (size_t i = 0; i < m_queues.size(); ++i)
            if (m_queues[i].m_id == id) {
                index = static_cast<int32>(i);
                return &m_queues[i];
            }
        index = getParameterCount();
        m_queues.emplace_back();
        m_queues.back().m_id = id;
        return &m_queues.back();
    }
    void Add(ParamID id, int32 offset, ParamValue value)
    {
        int32 index = 0, point = 0;
        addParameterData(id, index)->addPoint(offset, value, point);
    }
    std::vector<CHostParamQueue> m_queues;
};

// A stream over bytes in memory; reading stops at the end, writing appends or overwrites.
class CHostMemoryStream : public CHostObject<IBStream> {
public:
    CHostMemoryStream() = default;
    explicit CHostMemoryStream(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    tresult read(void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        if (numBytes < 0 || (numBytes > 0 && !buffer))
            return kInvalidArgument;
        const size_t take = std::min(m_bytes.size() - std::min(m_position, m_bytes.size()), static_cast<size_t>(numBytes));
        std::copy_n(m_bytes.data() + m_position, take, static_cast<uint8_t*>(buffer));
        m_position += take;
        if (numBytesRead)
            *numBytesRead = static_cast<int32>(take);
        return kResultOk;
    }
    tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (numBytes < 0 || (numBytes > 0 && !buffer))
            return kInvalidArgument;
        const auto* p = static_cast<const uint8_t*>(buffer);
        if (m_bytes.size() < m_position + numBytes)
            m_bytes.resize(m_position + numBytes);
        std::copy_n(p, numBytes, m_bytes.data() + m_position);
        m_position += numBytes;
        if (numBytesWritten)
            *numBytesWritten = numBytes;
        return kResultOk;
    }
    tresult seek(int64 pos, int32 mode, int64* result) override
    {
        const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? static_cast<int64>(m_position)
                         : mode == kIBSeekEnd ? static_cast<int64>(m_bytes.size()) : -1;
        if (base < 0 || base + pos < 0)
            return kInvalidArgument;
        m_position = static_cast<size_t>(base + pos);
        if (result)
            *result = static_cast<int64>(m_position);
        return kResultOk;
    }
    tresult tell(int64* pos) override
    {
        if (!pos)
            return kInvalidArgument;
        *pos = static_cast<int64>(m_position);
        return kResultOk;
    }
    std::vector<uint8_t> m_bytes;
    size_t m_position = 0;
};

// One call of process: the host's lists for the block and the data that points at them, playing
// at 120 beats a minute in 4/4 from the frame given.
class CHostProcessCall {
public:
    CHostProcessCall(int32 mode, double rate, int64 position)
    {
        context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid;
        context.sampleRate = rate;
        context.tempo = 120.0;
        context.timeSigNumerator = context.timeSigDenominator = 4;
        context.projectTimeSamples = position;
        context.projectTimeMusic = static_cast<double>(position) / rate * context.tempo / 60.0;
        data.processMode = mode;
        data.symbolicSampleSize = kSample32;
    }
    CHostProcessCall(const CHostProcessCall&) = delete;
    CHostProcessCall& operator=(const CHostProcessCall&) = delete;
    // n frames of 32-bit samples over these buses (none for null), with the event list or none.
    ProcessData& Block(int32 n, std::vector<AudioBusBuffers>* pIns, std::vector<AudioBusBuffers>* pOuts, bool bEvents)
    {
        data.numSamples = n;
        data.numInputs = pIns ? static_cast<int32>(pIns->size()) : 0;
        data.numOutputs = pOuts ? static_cast<int32>(pOuts->size()) : 0;
        data.inputs = data.numInputs ? pIns->data() : nullptr;
        data.outputs = data.numOutputs ? pOuts->data() : nullptr;
        data.inputParameterChanges = &changes;
        data.outputParameterChanges = &outChanges;
        data.inputEvents = bEvents ? &events : nullptr;
        data.outputEvents = &outEvents;
        data.processContext = &context;
        return data;
    }

    CHostParameterChanges changes, outChanges;
    CHostEventList events, outEvents;
    ProcessContext context{};
    ProcessData data{};
};

class CHostApplication : public CHostObject<IHostApplication> {
public:
    explicit CHostApplication(std::string name) : m_name(std::move(name)) {}
    tresult getName(String128 name) override
    {
        if (!name)
            return kInvalidArgument;
        CopyUtf16(name, 128, Utf8ToUtf16(m_name));
        return kResultOk;
    }
    tresult createInstance(TUID cid, TUID iid, void** obj) override
    {
        (void)cid, (void)iid;
        if (obj)
            *obj = nullptr;
        return kNotImplemented;
    }

private:
    std::string m_name;
};

// A handler of a host's own descriptor (its X connection, say) for the run loop below.
class CHostEventHandler : public CHostObject<IEventHandler> {
public:
    explicit CHostEventHandler(std::function<void()> onReady) : m_onReady(std::move(onReady)) {}
    void onFDIsSet(FileDescriptor fd) override
    {
        (void)fd;
        if (m_onReady)
            m_onReady();
    }

private:
    std::function<void()> m_onReady;
};

// An editor frame that offers a run loop: poll over the registered descriptors, with the
// registered timers. The host's main thread runs it; handlers may register and unregister from
// inside their callbacks.
class CHostRunLoopFrame : public IPlugFrame, public IRunLoop {
public:
    using Clock = std::chrono::steady_clock;

    tresult queryInterface(const TUID iid, void** obj) override
    {
        if (!obj)
            return kInvalidArgument;
        *obj = nullptr;
        if (SameUid(iid, FUnknown::iid) || SameUid(iid, IPlugFrame::iid))
            *obj = static_cast<IPlugFrame*>(this);
        else if (SameUid(iid, IRunLoop::iid))
            *obj = static_cast<IRunLoop*>(this);
        else
            return kNoInterface;
        return kResultOk;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    tresult resizeView(IPlugView* view, ViewRect* newSize) override
    {
        (void)view, (void)newSize;
        return kResultFalse;
    }
    tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) override
    {
        if (!handler || fd < 0)
            return kInvalidArgument;
        m_handlers.push_back({handler, fd});
        return kResultOk;
    }
    tresult unregisterEventHandler(IEventHandler* handler) override
    {
        const size_t before = m_handlers.size();
        std::erase_if(m_handlers, [&](const SHandler& h) { return h.p == handler; });
        return m_handlers.size() < before ? kResultOk : kInvalidArgument;
    }
    tresult registerTimer(ITimerHandler* handler, TimerInterval milliseconds) override
    {
        if (!handler || milliseconds == 0)
            return kInvalidArgument;
        const auto period = std::chrono::milliseconds(milliseconds);
        m_timers.push_back({handler, period, Clock::now() + period});
        return kResultOk;
    }
    tresult unregisterTimer(ITimerHandler* handler) override
    {
        const size_t before = m_timers.size();
        std::erase_if(m_timers, [&](const STimer& t) { return t.p == handler; });
        return m_timers.size() < before ? kResultOk : kInvalidArgument;
    }

    size_t GetHandlerCount() const { return m_handlers.size(); }
    size_t GetTimerCount() const { return m_timers.size(); }
    bool HasDescriptor(FileDescriptor fd) const
    {
        return std::any_of(m_handlers.begin(), m_handlers.end(), [&](const SHandler& h) { return h.fd == fd; });
    }

    // Runs until the time is up or stop answers true (asked after every round).
    void RunFor(std::chrono::milliseconds duration, const std::function<bool()>& stop = {})
    {
        const Clock::time_point end = Clock::now() + duration;
        while (Clock::now() < end && !(stop && stop()))
            RunRound(end);
    }
    // One round without waiting: the descriptors ready now and the timers due now.
    void RunDue() { RunRound(Clock::now()); }

private:
    // Waits for a descriptor until the first timer is due or until latest, then calls the ready
    // handlers and the due timers.
    void RunRound(Clock::time_point latest)
    {
        Clock::time_point wake = latest;
        for (const STimer& t : m_timers)
            wake = std::min(wake, t.due);
        std::vector<pollfd> fds;
        for (const SHandler& h : m_handlers)
            fds.push_back(pollfd{h.fd, POLLIN, 0});
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now()).count();
        ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(0, wait)));
        for (const pollfd& f : fds) {
            if (!(f.revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            // A handler gone in an earlier callback is not called.
            for (const SHandler& h : std::vector<SHandler>(m_handlers))
                if (h.fd == f.fd && std::any_of(m_handlers.begin(), m_handlers.end(),
                                                 [&](const SHandler& k) { return k.p == h.p; }))
                    h.p->onFDIsSet(h.fd);
        }
        const Clock::time_point now = Clock::now();
        for (const STimer& t : std::vector<STimer>(m_timers)) {
            auto it = std::find_if(m_timers.begin(), m_timers.end(), [&](const STimer& k) { return k.p == t.p; });
            if (it == m_timers.end() || it->due > now)
                continue;
            it->due = now + it->period;
            t.p->onTimer();
        }
    }

    struct SHandler {
        IEventHandler* p;
        FileDescriptor fd;
    };
    struct STimer {
        ITimerHandler* p;
        std::chrono::milliseconds period;
        Clock::time_point due;
    };
    std::vector<SHandler> m_handlers;
    std::vector<STimer> m_timers;
};

} // namespace qvst
