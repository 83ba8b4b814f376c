#include "plugin/HostTimeInfo.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Check.h"

struct CHostTimeInfo::CListenerList {
    std::mutex mutex;
    std::condition_variable left;
    std::vector<IPlaybackInfoListener*> listeners;
    // The listeners' number, read without the lock: a pass over an empty list (the audio thread's,
    // as the position moves) takes no lock.
    std::atomic<size_t> count{0};
    // Listeners that a pass is inside right now, with the pass's thread.
    std::vector<std::pair<IPlaybackInfoListener*, std::thread::id>> calling;
};

namespace {

const double kAllBitsDouble = std::bit_cast<double>(~std::uint64_t{0});
const float kAllBitsFloat = std::bit_cast<float>(~std::uint32_t{0});

bool IsValueItem(int item) { return item >= 0 && item < kHostInfoOffline; }
bool IsFlagItem(int item) { return item == kHostInfoOffline || item == kHostInfoPlaying; }
bool IsItem(int item) { return item >= 0 && item < kHostInfoItemCount; }

// A pass's copy of one list. Short lists stay on the stack: the audio thread should not allocate.
class CSnapshot {
public:
    void Assign(const std::vector<IPlaybackInfoListener*>& from)
    {
        m_n = from.size();
        if (m_n <= kInline) {
            std::copy(from.begin(), from.end(), m_inline);
            m_heap.clear();
        } else {
            m_heap = from;
        }
    }
    size_t size() const { return m_n; }
    IPlaybackInfoListener* operator[](size_t i) const { return m_n <= kInline ? m_inline[i] : m_heap[i]; }

private:
    static constexpr size_t kInline = 16;
    IPlaybackInfoListener* m_inline[kInline] = {};
    std::vector<IPlaybackInfoListener*> m_heap;
    size_t m_n = 0;
};

} // namespace

CHostTimeInfo::CHostTimeInfo() : m_pLists(new CListenerList[kHostInfoItemCount])
{
    const double initial[kHostInfoItemCount] = {120.0, 0.0, 0.0, 4.0, 4.0, 0.0, 0.0};
    for (int i = 0; i < kHostInfoItemCount; ++i) {
        m_values[i] = initial[i];
        m_floats[i] = static_cast<float>(initial[i]);
        m_changed[i].store(false, std::memory_order_relaxed);
    }
}

CHostTimeInfo::~CHostTimeInfo() = default;

void CHostTimeInfo::StoreBoth(int item, double value, float single)
{
    std::atomic_ref<double>(m_values[item]).store(value, std::memory_order_relaxed);
    std::atomic_ref<float>(m_floats[item]).store(single, std::memory_order_relaxed);
}

bool CHostTimeInfo::StoreIfChanged(int item, double value, float single)
{
    double old = std::atomic_ref<double>(m_values[item]).load(std::memory_order_relaxed);
    // Bits, not ==: a NaN from the host must not count as a change at every block.
    if (std::bit_cast<std::uint64_t>(old) == std::bit_cast<std::uint64_t>(value))
        return false;
    StoreBoth(item, value, single);
    m_changed[item].store(true, std::memory_order_release);
    return true;
}

bool CHostTimeInfo::StoreValue(int item, double value)
{
    if (!QN_CHECK(IsValueItem(item), "CHostTimeInfo::StoreValue>item out of range"))
        return false;
    return StoreIfChanged(item, value, static_cast<float>(value));
}

bool CHostTimeInfo::StoreFlag(int item, bool on)
{
    if (!QN_CHECK(IsFlagItem(item), "CHostTimeInfo::StoreFlag>item out of range"))
        return false;
    return StoreIfChanged(item, on ? kAllBitsDouble : 0.0, on ? kAllBitsFloat : 0.0f);
}

double CHostTimeInfo::BarLength() const
{
    double num = GetValue(kHostInfoNumerator);
    double den = GetValue(kHostInfoDenominator);
    double len = num * 4.0 / den;
    return std::isfinite(len) && len > 0.0 ? len : 0.0;
}

void CHostTimeInfo::SetSongPosition(double beats)
{
    double len = BarLength();
    // Without a usable time signature the bar is taken to start where the position is.
    double barStart = len > 0.0 && std::isfinite(beats) ? std::floor(beats / len) * len : beats;
    StoreBoth(kHostInfoSongPosition, beats, static_cast<float>(beats));
    StoreBoth(kHostInfoBarStart, barStart, static_cast<float>(barStart));
    m_changed[kHostInfoSongPosition].store(true, std::memory_order_release);
    m_changed[kHostInfoBarStart].store(true, std::memory_order_release);
}

void CHostTimeInfo::AdvanceSongPosition(double dq)
{
    double pos = GetValue(kHostInfoSongPosition) + dq;
    StoreBoth(kHostInfoSongPosition, pos, static_cast<float>(pos));
    double len = BarLength();
    double barStart = GetValue(kHostInfoBarStart);
    if (len > 0.0 && std::isfinite(pos) && pos >= barStart + len) {
        barStart += std::floor((pos - barStart) / len) * len;
        StoreBoth(kHostInfoBarStart, barStart, static_cast<float>(barStart));
    }
}

double CHostTimeInfo::GetValue(int item) const
{
    if (!IsItem(item))
        return 0.0;
    return std::atomic_ref<const double>(m_values[item]).load(std::memory_order_relaxed);
}

float CHostTimeInfo::GetFloat(int item) const
{
    if (!IsItem(item))
        return 0.0f;
    return std::atomic_ref<const float>(m_floats[item]).load(std::memory_order_relaxed);
}

bool CHostTimeInfo::GetFlag(int item) const
{
    return std::bit_cast<std::uint64_t>(GetValue(item)) != 0;
}

double* CHostTimeInfo::GetDoubleAddress(int item)
{
    return IsItem(item) ? &m_values[item] : nullptr;
}

float* CHostTimeInfo::GetFloatAddress(int item)
{
    return IsItem(item) ? &m_floats[item] : nullptr;
}

bool CHostTimeInfo::IsChanged(int item) const
{
    return IsItem(item) && m_changed[item].load(std::memory_order_acquire);
}

void CHostTimeInfo::AddListener(int item, IPlaybackInfoListener* pListener)
{
    if (!QN_CHECK(IsItem(item) && pListener, "CHostTimeInfo::AddListener>bad item or listener"))
        return;
    CListenerList& list = m_pLists[item];
    std::lock_guard lock(list.mutex);
    if (std::find(list.listeners.begin(), list.listeners.end(), pListener) == list.listeners.end())
        list.listeners.push_back(pListener);
    list.count.store(list.listeners.size(), std::memory_order_release);
}

void CHostTimeInfo::RemoveListener(int item, IPlaybackInfoListener* pListener)
{
    if (!IsItem(item) || !pListener)
        return;
    CListenerList& list = m_pLists[item];
    std::unique_lock lock(list.mutex);
    auto it = std::find(list.listeners.begin(), list.listeners.end(), pListener);
    if (it != list.listeners.end())
        list.listeners.erase(it);
    list.count.store(list.listeners.size(), std::memory_order_release);
    // A listener that removes itself from inside its notification must not wait for itself.
    std::thread::id self = std::this_thread::get_id();
    list.left.wait(lock, [&] {
        return std::none_of(list.calling.begin(), list.calling.end(),
                            [&](const auto& c) { return c.first == pListener && c.second != self; });
    });
}

template <class Fn>
bool CHostTimeInfo::Visit(int item, IPlaybackInfoListener* pListener, Fn&& fn)
{
    CListenerList& list = m_pLists[item];
    std::thread::id self = std::this_thread::get_id();
    {
        std::lock_guard lock(list.mutex);
        if (std::find(list.listeners.begin(), list.listeners.end(), pListener) == list.listeners.end())
            return false;
        list.calling.emplace_back(pListener, self);
    }
    struct CLeave {
        CListenerList& list;
        IPlaybackInfoListener* p;
        std::thread::id self;
        ~CLeave()
        {
            {
                std::lock_guard lock(list.mutex);
                auto it = std::find(list.calling.begin(), list.calling.end(), std::make_pair(p, self));
                if (it != list.calling.end())
                    list.calling.erase(it);
            }
            list.left.notify_all();
        }
    } leave{list, pListener, self};
    fn(pListener);
    return true;
}

void CHostTimeInfo::NotifyListeners()
{
    bool changed[kHostInfoItemCount];
    bool bAny = false;
    for (int i = 0; i < kHostInfoItemCount; ++i) {
        changed[i] = m_changed[i].exchange(false, std::memory_order_acq_rel);
        bAny = bAny || changed[i];
    }
    if (!bAny)
        return;

    CSnapshot snapshots[kHostInfoItemCount];
    for (int i = 0; i < kHostInfoItemCount; ++i) {
        CListenerList& list = m_pLists[i];
        if (!changed[i] || list.count.load(std::memory_order_acquire) == 0)
            continue;
        std::lock_guard lock(list.mutex);
        snapshots[i].Assign(list.listeners);
    }

    UINT triggerId = 0;
    bool bHaveId = false;
    for (int i = 0; i < kHostInfoItemCount && !bHaveId; ++i)
        for (size_t k = 0; k < snapshots[i].size() && !bHaveId; ++k)
            Visit(i, snapshots[i][k], [&](IPlaybackInfoListener* p) { bHaveId = p->NewPlaybackTriggerId(triggerId); });
    if (!bHaveId)
        triggerId = 0;

    for (int i = 0; i < kHostInfoItemCount; ++i)
        for (size_t k = 0; k < snapshots[i].size(); ++k)
            Visit(i, snapshots[i][k], [&](IPlaybackInfoListener* p) { p->OnPlaybackInfoChanged(i, triggerId); });
}

CHostTimeInfo& GetHostTimeInfo()
{
    // Never destroyed: stream code and the audio thread may still read it while the process exits.
    static CHostTimeInfo* pStore = new CHostTimeInfo;
    return *pStore;
}

namespace {
// Made while the program loads, so that the first reader is never the audio thread, which must not
// allocate.
[[maybe_unused]] CHostTimeInfo& g_hostTimeInfoAtLoad = GetHostTimeInfo();
}

void SetHostSongPosition(double beats) { GetHostTimeInfo().SetSongPosition(beats); }
void AdvanceHostSongPosition(double dq) { GetHostTimeInfo().AdvanceSongPosition(dq); }
void NotifyHostInfoListeners() { GetHostTimeInfo().NotifyListeners(); }
void AddHostInfoListener(int item, IPlaybackInfoListener* pListener) { GetHostTimeInfo().AddListener(item, pListener); }
void RemoveHostInfoListener(int item, IPlaybackInfoListener* pListener)
{
    GetHostTimeInfo().RemoveListener(item, pListener);
}
