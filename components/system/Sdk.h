#pragma once
// The SDK component (type 700): a component whose behaviour lives in an external SDK module. It
// turns schematic events into calls of the module's instance, answers the module's callbacks,
// keeps the module's last output values, moves stream samples between the sound code and the
// module once per block, and saves the instance's state bytes with the schematic.

#include <memory>
#include <utility>
#include <vector>

#include "components/system/SdkInterface.h"
#include "components/system/Variant.h"
#include "core/Listeners.h"
#include "engine/StreamBase.h"
#include "engine/Timers.h"
#include "plugin/HostTimeInfo.h"

class CInstSdk : public CInstStreamBase,
                 public IStreamEndPoint,
                 public IWindowsTimer,
                 public IAboutToCloseListener,
                 public ISampleRateListener,
                 public IPlaybackInfoListener {
public:
    CInstSdk(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstSdk() override;

    // Binds the module once (std::runtime_error on a second call) and builds the connectors from
    // its descriptor. Main thread.
    void SetModule(CSdkModule* pModule);
    CSdkModule* GetModule() const { return m_pModule; }
    // Creates the module's instance from state bytes (none for a new one); true when one exists.
    bool CreateSdkInstance(const BYTE* pState, UINT32 nSize);
    void DeleteInstance();
    bool HasInstance() const { return m_bInstanceCreated; }
    void* GetInstanceHandle() const { return m_instance.pInstance; }
    // Takes the module name, title, connector types and the instance's state into the saved fields.
    void CaptureModuleState();
    void UpdateHostInfo();
    const QnSdkHostInfo& GetHostInfo() const { return m_hostInfo; }
    const QnSdkBlock& GetBlockRecord() const { return m_block; }
    // The saved fields as last loaded or captured.
    const CString& GetModuleName() const { return m_moduleName; }
    const CString& GetTitle() const { return m_title; }
    const std::vector<BYTE>& GetState() const { return m_state; }
    // The module's last value of an output; null when none.
    CVariant* GetOutputValue(int index) const;

    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    void Init() override;
    void Start() override;
    bool HasError() override;
    bool IsInputLinked(int index) override;
    void R2L_AllocateOffsets(DWORD id, int& offset, int index) override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    float R2L_GetFloat(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    Gdiplus::RectF* R2L_GetArea(DWORD id, int index) override;
    Gdiplus::PointF R2L_GetPoint(DWORD id, int index) override;
    std::vector<Gdiplus::PointF>* R2L_GetPointArray(DWORD id, int index) override;
    Gdiplus::ARGB* R2L_GetColor(DWORD id, int index) override;
    Gdiplus::Bitmap* R2L_GetBitmap(DWORD id, int index) override;
    std::vector<int>* R2L_GetIntArray(DWORD id, int index) override;
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override;
    std::vector<CString>* R2L_GetStringArray(DWORD id, int index) override;
    // The thread that fires the trigger. Events raise the first error of the module's callbacks once
    // the module has returned (so do Init, Start, OnTimer and the host-information listeners).
    void L2R_TriggerId(DWORD id, int index) override;

    void Compile(DWORD id, int section, CCodeSink& sink) override;
    void AllocateOffsets(DWORD id, int& offset) override;
    void InitData(DWORD id, CMonoSoundProcess* pProcess) override;
    // Audio thread, after each block, outside the global engine mutex. Raises nothing: an error of
    // the module's callbacks goes to the debug output, the first one only.
    void BlockDone(int nFrames) override;
    // User-interface thread.
    void OnTimer(CWindowsTimer* pTimer) override;
    void OnAboutToClose() override {}
    void OnSampleRateChanged() override;
    // Audio thread.
    void OnPlaybackInfoChanged(int item, UINT triggerId) override;
    bool NewPlaybackTriggerId(UINT& triggerId) override;

private:
    struct SEntry {
        std::unique_ptr<CVariant> pValue;
        int id = -1;
    };

    static void* InputCallback(void* pContext, INT32 index);
    static void OutputCallback(void* pContext, INT32 index, void* pValue);
    static QnSdkHostInfo* HostInfoCallback(void* pContext);
    void* ReadInput(int index);
    void WriteOutput(int index, void* pValue);

    void SendEvent(int nEvent, DWORD id);
    void RegisterListeners();
    void UnregisterListeners();
    void BuildPlaceholderSymbol();
    void ReplaceConnectors(const CInstSymbol* pSymbol);
    void BuildSdkStreamCode();
    void FreeStreamBuffers();
    void StartModuleTimer(UINT periodMs);
    bool IsEndPoint() const;
    // The entry of an output with the given connector type, else null.
    CVariant* OutputOfType(int index, int connectorType) const;
    // Codes 6 and 7: the instance's state, empty when it has none or refuses.
    std::vector<BYTE> TakeInstanceState();

    CString m_moduleName;
    CString m_title;
    std::vector<int> m_inputTypes;
    std::vector<int> m_outputTypes;
    std::vector<BYTE> m_state;
    bool m_bInstanceCreated = false;
    bool m_bPendingRestore = false;
    std::vector<BYTE> m_pendingState;
    std::vector<INT32> m_inOffsets{0};
    std::vector<INT32> m_outOffsets{0};
    std::vector<float*> m_inBuffers;
    std::vector<float*> m_outBuffers;
    std::unique_ptr<CWindowsTimer> m_pTimer;
    CSdkModule* m_pModule = nullptr;
    std::unique_ptr<CInstSymbol> m_pPlaceholder;
    QnSdkInstance m_instance{};
    QnSdkHostInfo m_hostInfo{};
    QnSdkPosition m_position{};
    QnSdkBlock m_block{};
    std::vector<SEntry> m_inputCache;
    std::vector<SEntry> m_outputValues;
    DWORD m_currentId = 0;
    bool m_bListening = false;
    bool m_bBlockErrorTold = false;
};
