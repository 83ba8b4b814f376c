#include "components/io/Owl.h"

#include <cstdlib>
#include <string>

#include "core/Connector.h"
#include "plugin/AppMessageBox.h"
#include "platform/win32/Resources.h"
#include "plugin/VendorLoaders.h"

namespace {

enum { kInStart, kInRead, kInSensor };
constexpr UINT kDllsMissing = 11235;

} // namespace

void ParseOwlSensors(const CString& text, std::vector<int>& ids, std::vector<float>& values)
{
    std::vector<std::string> tokens;
    const std::string s = text.str();
    size_t start = 0;
    for (;;) {
        const size_t comma = s.find(',', start);
        tokens.push_back(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    const long n = std::atol(tokens[0].c_str());
    for (long i = 0; i < n && static_cast<size_t>(2 + 2 * i) < tokens.size(); ++i) {
        ids.push_back(static_cast<int>(std::atol(tokens[static_cast<size_t>(1 + 2 * i)].c_str())));
        values.push_back(static_cast<float>(std::atof(tokens[static_cast<size_t>(2 + 2 * i)].c_str())));
    }
}

CInstOWL::CInstOWL(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstIOComponentBase(typeId, pParent, pPosition)
{
}

CInstOWL::~CInstOWL() = default;

CString CInstOWL::GetName() { return LoadResString(23839); }
CString CInstOWL::GetDescription() { return LoadResString(23838); }

void CInstOWL::Init()
{
    for (int n = 0; n < GetOutputCount(); ++n) {
        if (CConnectorOut* pOut = GetOutput(n))
            pOut->Trigger(NewTriggerId());
    }
}

bool CInstOWL::R2L_GetBoolean(DWORD, int) { return m_bStarted; }
CString CInstOWL::R2L_GetString(DWORD, int index) { return index == 1 ? m_status : CString(); }
std::vector<int>* CInstOWL::R2L_GetIntArray(DWORD, int index) { return index == 2 ? &m_ids : nullptr; }
std::vector<float>* CInstOWL::R2L_GetFloatArray(DWORD, int index) { return index == 3 ? &m_values : nullptr; }
float CInstOWL::R2L_GetFloat(DWORD, int index) { return index == 4 ? m_followed : 0.0f; }

bool CInstOWL::CallBridge(const char* pszMethod, int* pResult, CString* pText)
{
    if (!m_pBridge) {
        EOwlBridgeFailure failure = EOwlBridgeFailure::kNone;
        m_pBridge = CreateOwlBridge(failure);
        if (!m_pBridge) {
            if (failure == EOwlBridgeFailure::kClassMissing) {
                m_status = LoadResString(kDllsMissing);
                AppMessageBox(kDllsMissing, MB_OK);
            }
            return false;
        }
    }
    const bool bOk = pText ? m_pBridge->CallText(pszMethod, *pText) : m_pBridge->CallInt(pszMethod, *pResult);
    if (!bOk) {
        m_status = m_bStarted ? "Not Connected" : "Not Started";
        m_pBridge.reset();
    }
    return bOk;
}

void CInstOWL::Start()
{
    m_ids.clear();
    m_values.clear();
    m_followed = 0;
    m_bConnected = false;
    m_bStarted = false;
    int result = 0;
    if (CallBridge("init", &result, nullptr))
        m_bStarted = result == 1;
    m_status = m_bStarted ? "Started" : "Not Started";
}

void CInstOWL::CheckAvailable()
{
    if (!m_bStarted) {
        m_bConnected = false;
        return;
    }
    int result = 0;
    // A failed call counts as not connected, so a read does not go on to query a dead bridge.
    m_bConnected = false;
    if (CallBridge("available", &result, nullptr)) {
        m_bConnected = result == 1;
        m_status = m_bConnected ? "Connected" : "Not Connected";
    }
}

void CInstOWL::Read(DWORD id)
{
    m_ids.clear();
    m_values.clear();
    m_followed = 0;
    CheckAvailable();
    if (!m_bConnected)
        return;
    CString text;
    if (!CallBridge("query", nullptr, &text))
        return;
    m_status = !text.IsEmpty() && text != "0" ? "Connected - Data read successfully" : "Connected - Waiting for OWL data";
    if (text.IsEmpty())
        return;
    ParseOwlSensors(text, m_ids, m_values);
    CConnectorIn* pSensor = GetInput(kInSensor);
    const int followed = pSensor ? pSensor->GetInt(id) : 0;
    for (size_t i = 0; i < m_ids.size(); ++i) {
        if (followed == 0 || m_ids[i] == followed) {
            m_followed = m_values[i];
            break;
        }
    }
}

void CInstOWL::FireOutputs(DWORD id, int first)
{
    for (int n = first; n < GetOutputCount(); ++n) {
        if (CConnectorOut* pOut = GetOutput(n))
            pOut->Trigger(id);
    }
}

void CInstOWL::L2R_TriggerId(DWORD id, int index)
{
    if (!GetSynth())
        return;
    if (index == kInStart) {
        if (!GetOwlBridgeOverride() && !LoadOwlLibrary(true, true))
            return;
        Start();
        FireOutputs(id, 0);
    } else if (index == kInRead || index == kInSensor) {
        const bool bWasConnected = m_bConnected;
        Read(id);
        FireOutputs(id, m_bConnected != bWasConnected ? 0 : 1);
    }
}
