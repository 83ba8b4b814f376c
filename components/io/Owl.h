#pragma once
// The energy monitor component (1032): reads the monitor's sensors through its maker's bridge
// object, called synchronously in the triggers (no worker thread).

#include <memory>
#include <vector>

#include "components/io/IOComponentBases.h"
#include "platform/hw/OwlBridge.h"

// The sensors of a "query" answer: a count, then id and value pairs, all separated by commas.
// Only the pairs present are taken.
void ParseOwlSensors(const CString& text, std::vector<int>& ids, std::vector<float>& values);

class CInstOWL : public CInstIOComponentBase {
public:
    CInstOWL(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstOWL() override;

    CString GetName() override;
    CString GetDescription() override;
    int GetDeviceQuery() override { return 128; }
    void Init() override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    std::vector<int>* R2L_GetIntArray(DWORD id, int index) override;
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override;
    float R2L_GetFloat(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

    void Start() override;
    void CheckAvailable();
    void Read(DWORD id);
    bool IsConnected() const { return m_bConnected; }
    bool HasBridge() const { return m_pBridge != nullptr; }

private:
    // One call of the bridge, created first when there is none; a failure releases it, so the next
    // call starts afresh.
    bool CallBridge(const char* pszMethod, int* pResult, CString* pText);
    void FireOutputs(DWORD id, int first);

    std::unique_ptr<IOwlBridge> m_pBridge;
    bool m_bConnected = false;
    bool m_bStarted = false;
    CString m_status = "Not Started";
    float m_followed = 0;
    std::vector<float> m_values;
    std::vector<int> m_ids;
};
