#include "components/system/Sdk.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "asm/CodeModule.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstSymbol.h"
#include "core/SymbolTable.h"
#include "editor/support/FacePrimitives.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/DebugOutput.h"
#include "plugin/Export.h"

using Gdiplus::ARGB;
using Gdiplus::Bitmap;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

const int kHostInfoItems[] = {kHostInfoTempo, kHostInfoNumerator, kHostInfoDenominator, kHostInfoOffline,
                              kHostInfoPlaying};

bool IsStreamType(int type)
{
    return IsConnectorTypeInGroup(type, kGroupStream);
}

// Types whose values travel through the stream buffers or not at all.
bool IsValuelessType(int type)
{
    return type == kConnectorMono || type == kConnectorTrigger || type == kConnectorMono4 || type == kConnectorMonoBoolean;
}

CString FixedText(const char* p, size_t nMax)
{
    return CString(p, static_cast<int>(strnlen(p, nMax)));
}

std::vector<int> LoadTypes(CArchive& ar)
{
    unsigned n = 0;
    ar >> n;
    ar.CheckAvailable(n, 4);
    std::vector<int> types(n);
    for (int& t : types) {
        ar >> t;
        t = RemapLegacyConnectorType(t);
    }
    return types;
}

void SaveTypes(CArchive& ar, const std::vector<int>& types)
{
    ar << static_cast<unsigned>(types.size());
    for (int t : types)
        ar << t;
}

// Lets the export find the module behind an SDK component.
const CSdkModule* SdkModuleOfInst(CInst* pInst)
{
    auto* pSdk = dynamic_cast<CInstSdk*>(pInst);
    return pSdk ? pSdk->GetModule() : nullptr;
}

const bool s_bExportHookInstalled = (SetSdkModuleOfInst(&SdkModuleOfInst), true);

// An exception must not unwind through a module's frames (one built without unwind tables ends the
// process there), so a callback keeps its error in the slot of the module call running on its
// thread, and the host raises it once the module has returned.
thread_local std::exception_ptr* t_pCallbackError = nullptr;

class CModuleCall {
public:
    CModuleCall() : m_pOuter(t_pCallbackError) { t_pCallbackError = &m_error; }
    ~CModuleCall() { t_pCallbackError = m_pOuter; }
    CModuleCall(const CModuleCall&) = delete;
    CModuleCall& operator=(const CModuleCall&) = delete;

    const std::exception_ptr& Error() const { return m_error; }

private:
    std::exception_ptr m_error;
    std::exception_ptr* m_pOuter;
};

CString ErrorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return CString(e.what());
    } catch (...) {
        return CString("SDK module callback raised");
    }
}

void WriteErrorToDebugOutput(const std::exception_ptr& error)
{
    OutputDebugString(ErrorText(error) + "\n");
}

// Inside a catch block of a callback: the first error of the running module call is the one raised.
void KeepCallbackError()
{
    if (!t_pCallbackError) {
        // A callback outside any call of ours has nowhere to raise.
        WriteErrorToDebugOutput(std::current_exception());
    } else if (!*t_pCallbackError) {
        *t_pCallbackError = std::current_exception();
    }
}

}  // namespace

CInstSdk::CInstSdk(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamBase(typeId, pParent, pPosition),
      IStreamEndPoint(GetSynth()),
      IAboutToCloseListener(GetSynth()),
      ISampleRateListener(GetSynth())
{
    (void)s_bExportHookInstalled;
    m_instance.pContext = this;
    m_instance.pfnInput = &CInstSdk::InputCallback;
    m_instance.pfnOutput = &CInstSdk::OutputCallback;
    m_instance.pfnHostInfo = &CInstSdk::HostInfoCallback;
    m_block.pHostInfo = &m_hostInfo;
    m_block.pPosition = &m_position;
    UpdateHostInfo();
    RegisterListeners();
    AddToSoundList();
    AddToAttachList();
}

CInstSdk::~CInstSdk()
{
    DeleteInstance();
    UnregisterListeners();
    FreeStreamBuffers();
    // The connectors may still point at the private descriptor's types; they go with CInst.
}

void CInstSdk::RegisterListeners()
{
    if (m_bListening)
        return;
    m_bListening = true;
    ISampleRateListener::Register();
    for (int item : kHostInfoItems)
        AddHostInfoListener(item, this);
    IAboutToCloseListener::Register();
    IStreamEndPoint::Register();
}

void CInstSdk::UnregisterListeners()
{
    if (!m_bListening)
        return;
    m_bListening = false;
    ISampleRateListener::Unregister();
    for (int item : kHostInfoItems)
        RemoveHostInfoListener(item, this);
    IAboutToCloseListener::Unregister();
    IStreamEndPoint::Unregister();
}

void CInstSdk::ReplaceConnectors(const CInstSymbol* pSymbol)
{
    for (CConnectorIn* pIn : m_inputs)
        delete pIn;
    m_inputs.clear();
    for (CConnectorOut* pOut : m_outputs)
        delete pOut;
    m_outputs.clear();
    m_pSymbol = const_cast<CInstSymbol*>(pSymbol);
    if (pSymbol) {
        pSymbol->CreateOutputConnectors(this, m_outputs);
        pSymbol->CreateInputConnectors(this, m_inputs);
    }
}

void CInstSdk::SetModule(CSdkModule* pModule)
{
    if (m_pModule)
        throw std::runtime_error("Can't set SDK module twice");
    m_pModule = pModule;
    ReplaceConnectors(pModule ? pModule->GetSymbol() : nullptr);
    if (pModule)
        m_pPlaceholder.reset();
}

void CInstSdk::BuildPlaceholderSymbol()
{
    auto pSymbol = std::make_unique<CInstSymbol>(kSdkModuleTypeId);
    pSymbol->SetTitle(m_title, true);
    pSymbol->AddFlags(kSymbolFlagSdkModule);
    int row = 1;
    for (int type : m_inputTypes)
        pSymbol->AddLabelledInput(row++, type, CString(), CString(), 0.0f);
    row = 1;
    for (int type : m_outputTypes)
        pSymbol->AddLabelledOutput(row++, type, CString(), CString(), 0.0f);
    LayoutInstSymbol(MakeSymbolMeasurer().get(), pSymbol.get());
    ReplaceConnectors(pSymbol.get());
    m_pPlaceholder = std::move(pSymbol);
}

bool CInstSdk::CreateSdkInstance(const BYTE* pState, UINT32 nSize)
{
    if (m_bInstanceCreated)
        return true;
    if (!m_pModule)
        return false;
    m_inputCache.resize(m_pModule->GetInputs().size());
    m_outputValues.resize(std::max(m_outputValues.size(), m_pModule->GetOutputs().size()));
    QnSdkCreateArgs args{nullptr, nSize, nSize > 0 ? pState : nullptr};
    if (!m_pModule->GetEntryPoint()(kSdkCreateInstance, &args))
        return false;
    m_bInstanceCreated = true;
    m_instance.pInstance = args.pInstance;
    m_block.pInstance = args.pInstance;
    BuildSdkStreamCode();
    if (m_pModule->GetInfo().m_nTimerMs != 0)
        StartModuleTimer(m_pModule->GetInfo().m_nTimerMs);
    return true;
}

void CInstSdk::DeleteInstance()
{
    m_pTimer.reset();
    FreeStreamBuffers();
    if (m_bInstanceCreated && m_pModule)
        m_pModule->GetEntryPoint()(kSdkDeleteInstance, m_instance.pInstance);
    m_bInstanceCreated = false;
    m_instance.pInstance = nullptr;
    m_block.pInstance = nullptr;
    m_inputCache.clear();
    m_outputValues.clear();
}

void CInstSdk::FreeStreamBuffers()
{
    for (float* p : m_inBuffers)
        std::free(p);
    for (float* p : m_outBuffers)
        std::free(p);
    m_inBuffers.clear();
    m_outBuffers.clear();
    m_inOffsets.assign(1, 0);
    m_outOffsets.assign(1, 0);
}

void CInstSdk::BuildSdkStreamCode()
{
    FreeStreamBuffers();
    if (!m_pModule)
        return;
    m_block.pInstance = m_instance.pInstance;
    m_block.nCounter = 0;
    auto makeBuffers = [](std::vector<float*>& buffers, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            void* p = std::aligned_alloc(16, kSdkStreamBufferBytes);
            if (!p)
                throw std::bad_alloc();
            std::memset(p, 0, kSdkStreamBufferBytes);
            buffers.push_back(static_cast<float*>(p));
        }
    };
    const size_t nIn = static_cast<size_t>(m_pModule->GetStreamInputCount());
    const size_t nOut = static_cast<size_t>(m_pModule->GetStreamOutputCount());
    m_inOffsets.assign(nIn + 1, 0);
    m_outOffsets.assign(nOut + 1, 0);
    makeBuffers(m_inBuffers, nIn);
    makeBuffers(m_outBuffers, nOut);
    m_block.ppInputs = m_inBuffers.data();
    m_block.ppOutputs = m_outBuffers.data();

    if (!GetCodeModule() && !UseCachedAsm("CInstSdk")) {
        CString text =
            "__const p_counter;__const p_inOffsets;__const p_inBuffers;__const p_outOffsets;__const p_outBuffers;"
            "push rbx;push rcx;push rdx;push rdi;mov rax,p_counter;mov ebx,[rax];mov rcx,p_inOffsets;mov rdx,p_inBuffers;"
            "inLoopStart:mov eax,[rcx];cmp eax,0;jz inLoopEnd;mov rdi,[rdx];movaps xmm0,[rbp+rax];movaps [rdi+rbx*4],xmm0;"
            "add rcx,4;add rdx,8;jmp inLoopStart;inLoopEnd:mov rcx,p_outOffsets;mov rdx,p_outBuffers;"
            "outLoopStart:mov eax,[rcx];cmp eax,0;jz outLoopEnd;mov rdi,[rdx];movaps xmm0,[rdi+rbx*4];movaps [rbp+rax],xmm0;"
            "add rcx,4;add rdx,8;jmp outLoopStart;outLoopEnd:add ebx,4;";
        CString mask;
        mask.Format("and ebx,%d;", 65532);
        text += mask;
        text += "mov rax,p_counter;mov [rax],ebx;pop rdi;pop rdx;pop rcx;pop rbx;";
        CompileAsm("CInstSdk", text);
    }
    if (CCodeModule* pCode = GetCodeModule()) {
        pCode->BindSymbol("p_counter", reinterpret_cast<ULONGLONG>(&m_block.nCounter));
        pCode->BindSymbol("p_inOffsets", reinterpret_cast<ULONGLONG>(m_inOffsets.data()));
        pCode->BindSymbol("p_outOffsets", reinterpret_cast<ULONGLONG>(m_outOffsets.data()));
        pCode->BindSymbol("p_inBuffers", reinterpret_cast<ULONGLONG>(m_inBuffers.data()));
        pCode->BindSymbol("p_outBuffers", reinterpret_cast<ULONGLONG>(m_outBuffers.data()));
    }
}

void CInstSdk::StartModuleTimer(UINT periodMs)
{
    m_pTimer.reset();
    m_pTimer = std::make_unique<CWindowsTimer>(periodMs, static_cast<IWindowsTimer*>(this));
}

void CInstSdk::UpdateHostInfo()
{
    CHostTimeInfo& info = GetHostTimeInfo();
    m_hostInfo.sampleRate = GetSynth() ? GetSynth()->GetSampleRate() : 44100.0f;
    m_hostInfo.tempo = info.GetFloat(kHostInfoTempo);
    m_hostInfo.numerator = info.GetFloat(kHostInfoNumerator);
    m_hostInfo.denominator = info.GetFloat(kHostInfoDenominator);
    m_hostInfo.bPlaying = info.GetFlag(kHostInfoPlaying) ? 1 : 0;
    m_hostInfo.bOffline = info.GetFlag(kHostInfoOffline) ? 1 : 0;
}

// ---- events and callbacks ----

void CInstSdk::SendEvent(int nEvent, DWORD id)
{
    if (!m_bInstanceCreated || !m_pModule)
        return;
    m_currentId = id;
    m_instance.nEvent = nEvent;
    CModuleCall call;
    m_pModule->GetEntryPoint()(kSdkEvent, &m_instance);
    if (call.Error())
        std::rethrow_exception(call.Error());
}

void* CInstSdk::InputCallback(void* pContext, INT32 index)
{
    auto* pThis = static_cast<CInstSdk*>(pContext);
    if (!pThis)
        return nullptr;
    try {
        return pThis->ReadInput(index);
    } catch (...) {
        KeepCallbackError();
        return nullptr;
    }
}

void CInstSdk::OutputCallback(void* pContext, INT32 index, void* pValue)
{
    auto* pThis = static_cast<CInstSdk*>(pContext);
    if (!pThis)
        return;
    try {
        pThis->WriteOutput(index, pValue);
    } catch (...) {
        KeepCallbackError();
    }
}

QnSdkHostInfo* CInstSdk::HostInfoCallback(void* pContext)
{
    auto* pThis = static_cast<CInstSdk*>(pContext);
    if (!pThis)
        return nullptr;
    pThis->UpdateHostInfo();
    return &pThis->m_hostInfo;
}

void* CInstSdk::ReadInput(int index)
{
    if (index < 0 || index >= GetInputCount() || static_cast<size_t>(index) >= m_inputCache.size())
        return nullptr;
    SEntry& entry = m_inputCache[static_cast<size_t>(index)];
    CConnectorIn* pIn = GetInput(index);
    const int type = pIn->GetType();
    const DWORD id = m_currentId;
    if (entry.pValue && entry.id == static_cast<int>(id))
        return type == kConnectorString ? const_cast<char*>(static_cast<CVariantString*>(entry.pValue.get())->Value().GetString())
                                        : entry.pValue->GetValueAddress();
    std::unique_ptr<CVariant> pValue;
    switch (type) {
    case kConnectorString: pValue = std::make_unique<CVariantString>(pIn->GetString(id)); break;
    case kConnectorFloat: {
        const float f = pIn->GetFloat(id);
        pValue = std::make_unique<CVariantFloat>(&f);
        break;
    }
    case kConnectorInt: {
        const INT32 n = pIn->GetInt(id);
        pValue = std::make_unique<CVariantInt>(&n);
        break;
    }
    case kConnectorBoolean: {
        const BYTE b = pIn->GetBoolean(id) ? 1 : 0;
        pValue = std::make_unique<CVariantBool>(&b);
        break;
    }
    case kConnectorPoint: {
        const PointF pt = pIn->GetPoint(id);
        pValue = std::make_unique<CVariantSdkPoint>(&pt);
        break;
    }
    case kConnectorArea: pValue = std::make_unique<CVariantSdkArea>(pIn->GetArea(id)); break;
    case kConnectorColour: {
        const ARGB* pArgb = pIn->GetColor(id);
        const Gdiplus::Color c(pArgb ? *pArgb : 0xFF000000u);
        pValue = std::make_unique<CVariantSdkColor>(&c);
        break;
    }
    case kConnectorBitmap: pValue = std::make_unique<CVariantSdkBitmap>(pIn->GetBitmap(id)); break;
    case kConnectorFloatArray: pValue = std::make_unique<CVariantSdkFloatArray>(pIn->GetFloatArray(id)); break;
    case kConnectorIntArray: pValue = std::make_unique<CVariantSdkIntArray>(pIn->GetIntArray(id)); break;
    case kConnectorPointArray: pValue = std::make_unique<CVariantSdkPointArray>(pIn->GetPointArray(id)); break;
    case kConnectorStringArray: pValue = std::make_unique<CVariantSdkStringArray>(pIn->GetStringArray(id)); break;
    default:
        if (IsValuelessType(type))
            return nullptr;
        throw std::runtime_error("InputCallback: Not implemented");
    }
    entry.pValue = std::move(pValue);
    entry.id = static_cast<int>(id);
    return type == kConnectorString ? const_cast<char*>(static_cast<CVariantString*>(entry.pValue.get())->Value().GetString())
                                    : entry.pValue->GetValueAddress();
}

void CInstSdk::WriteOutput(int index, void* pValue)
{
    if (index < 0 || index >= GetOutputCount() || static_cast<size_t>(index) >= m_outputValues.size())
        return;
    CConnectorOut* pOut = GetOutput(index);
    const int type = pOut->GetType();
    std::unique_ptr<CVariant> pNew;
    switch (type) {
    case kConnectorString: pNew = std::make_unique<CVariantString>(static_cast<const char*>(pValue)); break;
    case kConnectorFloat: pNew = std::make_unique<CVariantFloat>(static_cast<const float*>(pValue)); break;
    case kConnectorInt: pNew = std::make_unique<CVariantInt>(static_cast<const INT32*>(pValue)); break;
    case kConnectorBoolean: pNew = std::make_unique<CVariantBool>(static_cast<const BYTE*>(pValue)); break;
    case kConnectorPoint: pNew = std::make_unique<CVariantPoint>(static_cast<const QnSdkPoint*>(pValue)); break;
    case kConnectorArea: pNew = std::make_unique<CVariantArea>(static_cast<const QnSdkArea*>(pValue)); break;
    case kConnectorColour: pNew = std::make_unique<CVariantColor>(static_cast<const UINT32*>(pValue)); break;
    case kConnectorBitmap: pNew = std::make_unique<CVariantBitmap>(static_cast<const QnSdkBitmap*>(pValue)); break;
    case kConnectorFloatArray: pNew = std::make_unique<CVariantFloatVector>(static_cast<const QnSdkFloatArray*>(pValue)); break;
    case kConnectorIntArray: pNew = std::make_unique<CVariantIntVector>(static_cast<const QnSdkIntArray*>(pValue)); break;
    case kConnectorPointArray: pNew = std::make_unique<CVariantPointVector>(static_cast<const QnSdkPointArray*>(pValue)); break;
    case kConnectorStringArray:
        pNew = std::make_unique<CVariantStringVector>(static_cast<const QnSdkStringArray*>(pValue));
        break;
    default:
        if (!IsValuelessType(type))
            throw std::runtime_error("OutputCallback: Not implemented");
        pNew = std::make_unique<CVariantNothing>();
    }
    SEntry& entry = m_outputValues[static_cast<size_t>(index)];
    entry.pValue = std::move(pNew);
    entry.id = 0;
    pOut->Trigger(NewTriggerId());
}

// ---- CInst side ----

CString CInstSdk::GetName()
{
    if (!m_pModule)
        return "Unknown SDK Module";
    return FixedText(m_pModule->GetInfo().m_name, sizeof m_pModule->GetInfo().m_name);
}

CString CInstSdk::GetDescription()
{
    if (!m_pModule)
        return "Unknown SDK Module";
    return FixedText(m_pModule->GetInfo().m_description, sizeof m_pModule->GetInfo().m_description);
}

void CInstSdk::LoadData(CArchive& ar, short version)
{
    (void)version;
    ar >> m_moduleName >> m_title;
    m_inputTypes = LoadTypes(ar);
    m_outputTypes = LoadTypes(ar);
    unsigned nState = 0;
    ar >> nState;
    ar.CheckAvailable(nState);
    m_state.assign(nState, 0);
    if (nState > 0)
        ar.Read(m_state.data(), nState);

    if (!m_pModule) {
        CSdkModule* pModule = GetSdkModuleRegistry().GetModule(m_moduleName);
        const bool bFits = pModule && pModule->GetInputs().size() >= m_inputTypes.size() &&
                           pModule->GetOutputs().size() >= m_outputTypes.size();
        if (bFits) {
            SetModule(pModule);
            CreateSdkInstance(m_state.data(), static_cast<UINT32>(m_state.size()));
        } else {
            BuildPlaceholderSymbol();
        }
    }

    unsigned nValues = 0;
    ar >> nValues;
    ar.CheckAvailable(nValues, 4);
    const size_t nModuleOutputs = m_pModule ? m_pModule->GetOutputs().size() : 0;
    m_outputValues.resize(std::max<size_t>(std::max<size_t>(nValues, nModuleOutputs), m_outputValues.size()));
    for (unsigned i = 0; i < nValues; ++i) {
        int type = 0;
        ar >> type;
        SEntry& entry = m_outputValues[i];
        entry.pValue.reset();
        entry.id = -1;
        if (type > 0) {
            std::unique_ptr<CVariant> pValue(CVariant::NewInstance(type));
            pValue->Load(ar);
            entry.pValue = std::move(pValue);
        }
    }
}

std::vector<BYTE> CInstSdk::TakeInstanceState()
{
    std::vector<BYTE> state;
    if (!m_pModule)
        return state;
    QnSdkStateArgs args{};
    args.pInstance = m_bInstanceCreated ? m_instance.pInstance : nullptr;
    if (!m_pModule->GetEntryPoint()(kSdkGetStateSize, &args))
        return state;
    const UINT32 nSize = args.nSize;
    if (nSize == 0)
        return state;
    state.assign(nSize, 0);
    QnSdkStateArgs fill{};
    fill.pInstance = args.pInstance;
    fill.pBuffer = state.data();
    if (!m_pModule->GetEntryPoint()(kSdkGetState, &fill))
        state.clear();
    return state;
}

void CInstSdk::CaptureModuleState()
{
    if (!m_pModule)
        return;
    m_moduleName = m_pModule->GetName();
    m_title = FixedText(m_pModule->GetInfo().m_title, sizeof m_pModule->GetInfo().m_title);
    m_inputTypes.clear();
    for (CConnectorIn* pIn : m_inputs)
        m_inputTypes.push_back(pIn->GetType());
    m_outputTypes.clear();
    for (CConnectorOut* pOut : m_outputs)
        m_outputTypes.push_back(pOut->GetType());
    m_state = TakeInstanceState();
}

void CInstSdk::SaveData(CArchive& ar)
{
    if (m_pModule)
        CaptureModuleState();
    ar << m_moduleName << m_title;
    SaveTypes(ar, m_inputTypes);
    SaveTypes(ar, m_outputTypes);
    ar << static_cast<unsigned>(m_state.size());
    if (!m_state.empty())
        ar.Write(m_state.data(), static_cast<UINT>(m_state.size()));
    ar << static_cast<unsigned>(m_outputValues.size());
    for (const SEntry& entry : m_outputValues) {
        const int type = entry.pValue ? entry.pValue->GetType() : 0;
        ar << type;
        if (type > 0)
            entry.pValue->Save(ar);
    }
}

void CInstSdk::Detach(CInst* pArg)
{
    CInstStreamBase::Detach(pArg);
    UnregisterListeners();
    if (m_bInstanceCreated) {
        m_pendingState = TakeInstanceState();
        m_bPendingRestore = true;
        DeleteInstance();
    }
}

void CInstSdk::Attach(CInst* pArg)
{
    CInstStreamBase::Attach(pArg);
    RegisterListeners();
    if (m_bPendingRestore) {
        CreateSdkInstance(m_pendingState.data(), static_cast<UINT32>(m_pendingState.size()));
        m_pendingState.clear();
        m_bPendingRestore = false;
    }
}

void CInstSdk::Init()
{
    CInstStreamBase::Init();
    SendEvent(kSdkEventInit, NewTriggerId());
    SendEvent(kSdkEventHostInfo, NewTriggerId());
}

void CInstSdk::Start()
{
    SendEvent(kSdkEventStart, NewTriggerId());
    SendEvent(kSdkEventHostInfo, NewTriggerId());
}

bool CInstSdk::HasError()
{
    return !m_pModule || HasCodeError();
}

bool CInstSdk::IsInputLinked(int index)
{
    return m_pModule && m_pModule->IsInputTriggeredOnLink(index);
}

void CInstSdk::R2L_AllocateOffsets(DWORD id, int& offset, int index)
{
    CInstStreamBase::R2L_AllocateOffsets(id, offset, index);
    if (!GetCodeModule() || !m_pModule)
        return;
    size_t n = 0;
    for (int i = 0; i < GetInputCount() && n + 1 < m_inOffsets.size(); ++i)
        if (IsStreamType(GetInput(i)->GetType()))
            m_inOffsets[n++] = GetInput(i)->GetOffset(id);
    m_inOffsets[n] = 0;
    n = 0;
    for (int i = 0; i < GetOutputCount() && n + 1 < m_outOffsets.size(); ++i)
        if (IsStreamType(GetOutput(i)->GetType()))
            m_outOffsets[n++] = CInstStreamBase::R2L_GetOffset(id, i);
    m_outOffsets[n] = 0;
}

CVariant* CInstSdk::GetOutputValue(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_outputValues.size())
        return nullptr;
    return m_outputValues[static_cast<size_t>(index)].pValue.get();
}

CVariant* CInstSdk::OutputOfType(int index, int connectorType) const
{
    index = static_cast<short>(index);
    if (index < 0 || index >= GetOutputCount() || GetOutput(index)->GetType() != connectorType)
        return nullptr;
    return GetOutputValue(index);
}

namespace {

template <class T>
T* As(CVariant* p)
{
    return dynamic_cast<T*>(p);
}

}  // namespace

bool CInstSdk::R2L_GetBoolean(DWORD, int index)
{
    auto* p = As<CVariantBool>(OutputOfType(index, kConnectorBoolean));
    return p && p->Value();
}

int CInstSdk::R2L_GetInt(DWORD, int index)
{
    auto* p = As<CVariantInt>(OutputOfType(index, kConnectorInt));
    return p ? p->Value() : 0;
}

float CInstSdk::R2L_GetFloat(DWORD, int index)
{
    auto* p = As<CVariantFloat>(OutputOfType(index, kConnectorFloat));
    return p ? p->Value() : 0.0f;
}

CString CInstSdk::R2L_GetString(DWORD, int index)
{
    auto* p = As<CVariantString>(OutputOfType(index, kConnectorString));
    return p ? p->Value() : CString();
}

RectF* CInstSdk::R2L_GetArea(DWORD, int index)
{
    auto* p = As<CVariantArea>(OutputOfType(index, kConnectorArea));
    return p ? &p->Value() : nullptr;
}

PointF CInstSdk::R2L_GetPoint(DWORD, int index)
{
    auto* p = As<CVariantPoint>(OutputOfType(index, kConnectorPoint));
    return p ? p->Value() : PointF();
}

std::vector<PointF>* CInstSdk::R2L_GetPointArray(DWORD, int index)
{
    auto* p = As<CVariantPointVector>(OutputOfType(index, kConnectorPointArray));
    return p ? &p->Value() : nullptr;
}

ARGB* CInstSdk::R2L_GetColor(DWORD, int index)
{
    auto* p = As<CVariantColor>(OutputOfType(index, kConnectorColour));
    // Color holds exactly its ARGB word.
    static_assert(sizeof(Gdiplus::Color) == sizeof(ARGB));
    return p ? reinterpret_cast<ARGB*>(&p->Value()) : nullptr;
}

Bitmap* CInstSdk::R2L_GetBitmap(DWORD, int index)
{
    auto* p = As<CVariantBitmap>(OutputOfType(index, kConnectorBitmap));
    return p ? p->Value() : nullptr;
}

std::vector<int>* CInstSdk::R2L_GetIntArray(DWORD, int index)
{
    auto* p = As<CVariantIntVector>(OutputOfType(index, kConnectorIntArray));
    return p ? &p->Value() : nullptr;
}

std::vector<float>* CInstSdk::R2L_GetFloatArray(DWORD, int index)
{
    auto* p = As<CVariantFloatVector>(OutputOfType(index, kConnectorFloatArray));
    return p ? &p->Value() : nullptr;
}

std::vector<CString>* CInstSdk::R2L_GetStringArray(DWORD, int index)
{
    auto* p = As<CVariantStringVector>(OutputOfType(index, kConnectorStringArray));
    return p ? &p->Value() : nullptr;
}

void CInstSdk::L2R_TriggerId(DWORD id, int index)
{
    SendEvent(index, id);
}

// ---- end point, timer and listeners ----

bool CInstSdk::IsEndPoint() const
{
    return m_pModule && m_pModule->GetStreamInputCount() > 0 && m_pModule->GetStreamOutputCount() == 0;
}

void CInstSdk::Compile(DWORD id, int section, CCodeSink& sink)
{
    if (IsEndPoint())
        CInstStreamBase::R2L_Compile(id, section, sink, 0);
}

void CInstSdk::AllocateOffsets(DWORD id, int& offset)
{
    if (IsEndPoint())
        R2L_AllocateOffsets(id, offset, 0);
}

void CInstSdk::InitData(DWORD id, CMonoSoundProcess* pProcess)
{
    if (IsEndPoint())
        CInstStreamBase::R2L_InitData(id, pProcess, 0);
}

void CInstSdk::BlockDone(int nFrames)
{
    (void)nFrames;
    UpdateHostInfo();
    CHostTimeInfo& info = GetHostTimeInfo();
    m_position.songPosition = info.GetFloat(kHostInfoSongPosition);
    m_position.barStart = info.GetFloat(kHostInfoBarStart);
    if (m_pModule) {
        CModuleCall call;
        m_pModule->GetEntryPoint()(kSdkBlock, &m_block);
        // Nothing may be raised into the host's process call: the error is told once.
        if (call.Error() && !m_bBlockErrorTold) {
            m_bBlockErrorTold = true;
            WriteErrorToDebugOutput(call.Error());
        }
    }
    m_block.nCounter = 0;
}

void CInstSdk::OnTimer(CWindowsTimer* pTimer)
{
    (void)pTimer;
    SendEvent(kSdkEventTimer, NewTriggerId());
}

void CInstSdk::OnSampleRateChanged()
{
    SendEvent(kSdkEventHostInfo, NewTriggerId());
}

void CInstSdk::OnPlaybackInfoChanged(int item, UINT triggerId)
{
    (void)item;
    SendEvent(kSdkEventHostInfo, triggerId);
}

bool CInstSdk::NewPlaybackTriggerId(UINT& triggerId)
{
    if (!GetSynth())
        return false;
    triggerId = NewTriggerId();
    return true;
}
