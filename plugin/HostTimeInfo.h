#pragma once
// The host's time information: seven items, each kept as a double and a float copy at addresses
// that stay put for the life of the store (stream code binds them), each with a change flag and a
// list of listeners. The plug-in stores the host's transport at every audio block and then runs
// NotifyHostInfoListeners; the engine advances the song position sample by sample while playing.
// The audio thread writes the copies; any thread may read them (relaxed atomic access).

#include <atomic>
#include <memory>

#include "platform/win32/Types.h"

enum EHostInfoItem : int {
    kHostInfoTempo = 0,         // beats per minute
    kHostInfoSongPosition = 1,  // quarter notes
    kHostInfoBarStart = 2,      // quarter notes
    kHostInfoNumerator = 3,
    kHostInfoDenominator = 4,
    kHostInfoOffline = 5,       // all bits set while rendering offline, else all clear
    kHostInfoPlaying = 6,       // all bits set while playing, else all clear
};
constexpr int kHostInfoItemCount = 7;

class IPlaybackInfoListener {
public:
    virtual ~IPlaybackInfoListener() = default;
    // Audio thread: the item changed; the trigger id is shared by the whole notification pass.
    virtual void OnPlaybackInfoChanged(int item, UINT triggerId)
    {
        (void)item;
        (void)triggerId;
    }
    // Audio thread: a new trigger id from the listener's engine; false when it has none.
    virtual bool NewPlaybackTriggerId(UINT& triggerId)
    {
        (void)triggerId;
        return false;
    }
};

class CHostTimeInfo {
public:
    CHostTimeInfo();
    ~CHostTimeInfo();
    CHostTimeInfo(const CHostTimeInfo&) = delete;
    CHostTimeInfo& operator=(const CHostTimeInfo&) = delete;

    // Items 0 to 4. Writes both copies; the change flag is set when the value differs. Audio thread.
    bool StoreValue(int item, double value);
    // Items 5 and 6, as StoreValue. Audio thread.
    bool StoreFlag(int item, bool on);
    // Stores the position and the start of its bar (from the time signature) and marks both changed.
    // Audio thread.
    void SetSongPosition(double beats);
    // Moves the position on by dq quarter notes, and the bar start by whole bars as the position
    // leaves its bar; no change flag. Audio thread.
    void AdvanceSongPosition(double dq);

    // Any thread. An item outside 0 to 6 reads 0 and has no address.
    double GetValue(int item) const;
    float GetFloat(int item) const;
    bool GetFlag(int item) const;
    double* GetDoubleAddress(int item);
    float* GetFloatAddress(int item);
    bool IsChanged(int item) const;

    // Adds the listener unless the item's list holds it already. Any thread.
    void AddListener(int item, IPlaybackInfoListener* pListener);
    // Removes the listener's first entry, then waits until no notification running on another
    // thread is still inside that listener. Any thread; not while holding a lock that the
    // listener's notification takes.
    void RemoveListener(int item, IPlaybackInfoListener* pListener);
    // For every item whose flag is set: clears the flag and calls each of its listeners with one
    // trigger id for the pass (from the first listener that has an engine, else 0). Audio thread.
    void NotifyListeners();

private:
    struct CListenerList;

    void StoreBoth(int item, double value, float single);
    bool StoreIfChanged(int item, double value, float single);
    double BarLength() const;
    // Runs fn(listener) unless the listener has left the list; false when it has.
    template <class Fn>
    bool Visit(int item, IPlaybackInfoListener* pListener, Fn&& fn);

    alignas(64) double m_values[kHostInfoItemCount];
    alignas(32) float m_floats[kHostInfoItemCount];
    std::atomic<bool> m_changed[kHostInfoItemCount];
    std::unique_ptr<CListenerList[]> m_pLists;
};

// The process-wide store and the calls made on it.
CHostTimeInfo& GetHostTimeInfo();
// Audio thread.
void SetHostSongPosition(double beats);
void AdvanceHostSongPosition(double dq);
void NotifyHostInfoListeners();
// Any thread.
void AddHostInfoListener(int item, IPlaybackInfoListener* pListener);
void RemoveHostInfoListener(int item, IPlaybackInfoListener* pListener);
