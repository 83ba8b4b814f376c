#pragma once
// Phidgets devices in a schematic. Each component opens one device of its kind through the Phidgets
// 21 library: input 0 opens, input 1 names the device, output 0 tells whether it is attached. The
// library's handlers run on its own threads and only post sync events; the component stores the
// values and fires its outputs when the drain delivers them on the main thread.

#include <array>
#include <initializer_list>

#include "components/io/IOComponentBases.h"
#include "platform/hw/Phidgets21.h"

class CInstPhidgets : public CInstIOComponentBase {
public:
    CInstPhidgets(WORD typeId, CInstCustom* pParent, const float* pPosition);
    // Clears the token's owner first, so queued events and late handlers no longer reach it.
    ~CInstPhidgets() override;

    void Init() override;
    void Detach(CInst* pArg) override;
    bool IsInputLinked(int index) override;
    int GetDeviceQuery() override { return 2; }
    // Output 0 is attached; other outputs answer the value last stored for them.
    bool R2L_GetBoolean(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    float R2L_GetFloat(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    // Attach (id 0) and detach (-1); any other id stores its value for the output of that number.
    void OnSyncEvent(SyncEvent* pEvent) override;

    virtual void Setup();
    virtual void Create() {}
    virtual void SetHandlers();
    // Library thread.
    virtual void OnDetachEvent();
    // Library thread.
    virtual void OnAttachEvent();
    virtual bool IsMyDevice(int deviceId);
    // Input n (from 2 on) of a device that can take it: the library is there and the device attached,
    // or, for kinds that take settings before they attach, a handle exists. Needs an engine.
    virtual void OnInput(DWORD id, int index) { (void)id, (void)index; }
    virtual bool TakesInputsDetached() { return false; }

    // The component a change handler's user pointer (the sync token) belongs to; null once gone.
    template <class T> static T* OwnerOf(void* user)
    {
        return static_cast<T*>(static_cast<CSyncToken*>(user)->m_pOwner);
    }

    bool IsAttached() const { return m_attached != 0; }
    void* GetHandle() const { return m_handle; }

protected:
    // The library's calls, or null when it is missing (its notice then shows once). Main thread.
    const SPhidgetsApi* Library();
    // The table the handle was made with; handlers use it. Any thread.
    const SPhidgetsApi& Api() const { return *m_pApi; }
    void Fire(int output, DWORD id);
    void Fire(int output) { Fire(output, NewTriggerId()); }
    void FireRange(int first, int last);
    // Runs L2R_TriggerId with a new id for each listed input that is linked and not a trigger.
    void ResendInputs(std::initializer_list<int> inputs);
    void ResendLinkedInputs(int first);
    void* Token() const { return GetSyncToken(); }

    // Stores the event's value for the output of its id and fires that output.
    void StoreAndFire(SyncEvent* pEvent);
    void StoreAndFire(int output, bool value) { m_states[Slot(output)] = value ? 1 : 0; Fire(output); }
    void StoreAndFire(int output, int value) { m_ints[Slot(output)] = value; Fire(output); }
    void StoreAndFire(int output, float value) { m_floats[Slot(output)] = value; Fire(output); }
    void StoreAndFire(int output, const CString& value) { m_texts[Slot(output)] = value; Fire(output); }
    // An accepted device attached: it gets the values of its linked inputs (from 2 on, no triggers).
    virtual void OnAttached() { ResendLinkedInputs(2); }
    static size_t Slot(int output) { return output > 0 && output < kMaxOutputs ? static_cast<size_t>(output) : 0; }
    // The input's value, read with a new trigger id; 0 or false without the input.
    bool InputBool(int n, DWORD id);
    int InputInt(int n, DWORD id);
    float InputFloat(int n, DWORD id);
    CString InputString(int n, DWORD id);

    static bool IsOneOf(int deviceId, std::initializer_list<int> ids)
    {
        for (int id : ids)
            if (id == deviceId)
                return true;
        return false;
    }
    // A stopped flag read from the device: output 2 fires when it changed.
    void UpdateStopped(int stopped);

    static constexpr int kMaxOutputs = 17;
    void* m_handle = nullptr;
    BYTE m_attached = 0;
    // By output; slot 0 is unused.
    std::array<BYTE, kMaxOutputs> m_states{};
    std::array<int, kMaxOutputs> m_ints{};
    std::array<float, kMaxOutputs> m_floats{};
    std::array<CString, kMaxOutputs> m_texts;

private:
    void Open(DWORD id);

    const SPhidgetsApi* m_pApi = nullptr;
};

// The library's change handler for a component's method: hands the event's values on to the owner
// of the sync token given as user pointer, and does nothing once the owner is gone. Library thread.
template <class M> struct SPhidgetsHandler;
template <class T, class... A> struct SPhidgetsHandler<void (T::*)(A...)> {
    template <void (T::*Method)(A...)> static int Call(void*, void* user, A... args)
    {
        if (T* p = CInstPhidgets::OwnerOf<T>(user))
            (p->*Method)(args...);
        return 0;
    }
};
template <auto Method> constexpr auto PhidgetsHandler = &SPhidgetsHandler<decltype(Method)>::template Call<Method>;

// A 64-bit count or position as a 32-bit output value, clamped.
int PhidgetsClamp32(long long value);

// Which device ids an interface-kit kind takes and how its connectors map.
struct SPhidgetsKitKind {
    std::array<int, 2> deviceIds; // 0: unused
    int digitalOutputs;           // inputs 2 onwards
    int digitalInputs;            // events and outputs from firstInputId
    int firstInputId;
    int sensors;                  // events and outputs from firstSensorId
    int firstSensorId;
};

class CInstPhidgetsIfKit : public CInstPhidgets {
public:
    CInstPhidgetsIfKit(WORD typeId, CInstCustom* pParent, const float* pPosition, const SPhidgetsKitKind& kind);

    void OnInput(DWORD id, int index) override;
    void Create() override;
    void SetHandlers() override;
    void OnAttachEvent() override;
    bool IsMyDevice(int deviceId) override;

    // Library thread.
    virtual void OnSensorChange(int index, int value);
    // Library thread.
    virtual void OnInputChange(int index, int state);

private:
    const SPhidgetsKitKind& m_kind;
};

#define QN_PHIDGETS_KIT(cls)                                                                          \
    class cls : public CInstPhidgetsIfKit {                                                           \
    public:                                                                                           \
        cls(WORD typeId, CInstCustom* pParent, const float* pPosition);                              \
    };
QN_PHIDGETS_KIT(CInstPhidgets0_0_4)
QN_PHIDGETS_KIT(CInstPhidgets0_0_8)
QN_PHIDGETS_KIT(CInstPhidgets0_16_16)
QN_PHIDGETS_KIT(CInstPhidgets2_2_2)
QN_PHIDGETS_KIT(CInstPhidgets8_8_8)
QN_PHIDGETS_KIT(CInstPhidgetsTouch)
#undef QN_PHIDGETS_KIT
