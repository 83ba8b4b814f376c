#pragma once
// Small trigger-flow components: boolean and integer not, trigger on rise and on fall, if-then-else,
// the integer loop, the trigger divider, the trigger thread, trigger to index and the random integer. All but the trigger
// thread run on the thread that delivers the trigger or asks for the value.

#include <condition_variable>
#include <mutex>
#include <thread>

#include "components/logic/GrowingConnectors.h"
#include "core/Inst.h"

// Type id 256: not of input 0.
class CInstBoolNot : public CInst {
public:
    CInstBoolNot(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
};

// Type id 1023: bitwise complement of input 0.
class CInstIntNot : public CInst {
public:
    CInstIntNot(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    int R2L_GetInt(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
};

// Type id 1006: inputs 0 value type ("int", "float", else text), 1 value, 2 operator, 3 case values,
// 4 results, 5 default. Output 0 answers the result of the first case value the value passes the
// operator's test against, else the default.
class CInstIfThenElse : public CInst {
public:
    CInstIfThenElse(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    CString R2L_GetString(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
};

// Types 197 (fires when input 0 turns true) and 198 (when it turns false).
class CInstBoolEdge : public CInst {
public:
    // Records from file 40 on hold the last value.
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    void L2R_TriggerId(DWORD id, int index) override;

    BYTE m_bLast = 0;

protected:
    CInstBoolEdge(WORD typeId, CInstCustom* pParent, const float* pPosition, bool bOnRise);

private:
    bool m_bOnRise;
};

class CInstBoolToTrue : public CInstBoolEdge {
public:
    CInstBoolToTrue(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
};

class CInstBoolToFalse : public CInstBoolEdge {
public:
    CInstBoolToFalse(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
};

// Type id 272: inputs 0 count, 1 start, 2 run, 3 no step limit; outputs 0 the current value, 1 each
// step, 2 finished. Without input 3 a run stops after 1000 steps.
class CInstIntLoop : public CInst {
public:
    CInstIntLoop(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    int R2L_GetInt(DWORD id, int index) override;
    // A run trigger that comes back while running marks the links that carried it as looping.
    void L2R_TriggerId(DWORD id, int index) override;

    int m_current = 0;
    BYTE m_bRunning = 0;
    BYTE m_bNoLimit = 0;
};

// Type id 231: passes every divisor-th trigger of input 0.
class CInstTriggerDiv : public CInst {
public:
    CInstTriggerDiv(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    void Init() override;
    void OnInputLinkChanged(int inputIndex) override;
    bool IsInputLinked(int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

    int m_divisor = 1;
    int m_count = 0;

private:
    void ReadDivisor();
};

// Type id 262: output 0 fires on a worker thread of the component, once per trigger, with a trigger
// id taken there, serialised under the global engine mutex. The caller never waits.
class CInstTriggerThread : public CInst {
public:
    CInstTriggerThread(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstTriggerThread() override;
    CString GetName() override;
    CString GetDescription() override;
    bool IsInputLinked(int index) override;
    // Any thread.
    void L2R_TriggerId(DWORD id, int index) override;

    // Triggers queued and not yet fired. Any thread.
    size_t GetPending();

private:
    void Run();

    std::mutex m_lock;
    std::condition_variable m_wake;
    size_t m_pending = 0;
    bool m_bStop = false;
    std::thread m_worker;
};

// Type id 1085: output 0 answers the index of the input triggered last. The Trigger inputs follow the
// links: one free input always ends the list. Link changes on the main thread.
class CInstTriggerToIndex : public CInst {
public:
    CInstTriggerToIndex(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstTriggerToIndex() override;
    CString GetName() override;
    CString GetDescription() override;
    // The record holds the input count - 1; older ones carry values that are skipped.
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    Gdiplus::RectF GetBodyRect(float scale) override;
    Gdiplus::RectF GetLabelRect(const Gdiplus::PointF& position) override;
    // Grows or trims the inputs, then fires output 0 with a new trigger id.
    void OnInputLinkChanged(int inputIndex) override;
    void Draw(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale, const Gdiplus::RectF* pClip,
              int flags) override;
    // The index labels of every input but the free one.
    void DrawCustom(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                    const Gdiplus::RectF* pClip, int flags) override;
    int R2L_GetInt(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

    const std::vector<CConnectorIn*>& GetSpareInputs() const { return m_spareInputs.GetSpares(); }
    // Room of an index label; a wider one is cut with "...".
    static constexpr float kLabelFitWidth = 4.0f;

    int m_lastIndex = 0;

private:
    CConnectorIn* MakeInput(int index);

    CSpareConnectors<CConnectorIn> m_spareInputs;
};

// Type id 483: inputs 0 draw, 1 seed (0: the current time); output 0 the last value drawn. The
// generator is the runtime's, one state per thread.
class CInstIntRand : public CInst {
public:
    CInstIntRand(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    int R2L_GetInt(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

    int m_value = 0;
};
