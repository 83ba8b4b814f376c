#include "components/io/PhidgetsCodesAndDisplays.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "components/maths/HexComponents.h"
#include "plugin/StringHelpers.h"

namespace {

constexpr int kRepeatTimings = 26;

struct SScreenSize {
    int code, rows, columns;
};
constexpr SScreenSize kScreenSizes[] = {
    {2, 1, 8},   {3, 2, 8},   {4, 1, 16}, {5, 2, 16},  {6, 4, 16},  {7, 2, 20},
    {8, 4, 20},  {9, 2, 24},  {10, 1, 40}, {11, 2, 40}, {12, 4, 40},
};

SScreenSize ScreenSize(int code)
{
    for (const SScreenSize& s : kScreenSizes)
        if (s.code == code)
            return s;
    return {7, 2, 20};
}

// The eleven leading numbers of the code information, in their text order.
int* CodeInfoFields(SPhidgetIRCodeInfo& info, int n)
{
    int* fields[] = {&info.bitCount, &info.encoding, &info.length,  &info.gap,     &info.trail,  &info.header[0],
                     &info.header[1], &info.one[0],  &info.one[1],  &info.zero[0], &info.zero[1]};
    return fields[n];
}

} // namespace

// ---- infrared codes ----------------------------------------------------------------------------

CString PhidgetsIRCodeText(const unsigned char* pData, int length)
{
    CString text;
    for (int n = 0; pData && n < length; ++n)
        text.AppendFormat("%02x", pData[n]);
    return text;
}

CString PhidgetsIRLearnedText(const CString& codeText, const SPhidgetIRCodeInfo& info)
{
    SPhidgetIRCodeInfo copy = info;
    CString text = codeText;
    for (int n = 0; n < 11; ++n)
        text.AppendFormat(",%d", *CodeInfoFields(copy, n));
    for (int n = 0; n < kRepeatTimings; ++n) {
        if (info.repeat[n] == 0) {
            text += ",|";
            break;
        }
        text.AppendFormat(",%d", info.repeat[n]);
    }
    const size_t maskLength = strnlen(reinterpret_cast<const char*>(info.toggleMask), sizeof info.toggleMask);
    const CString mask(reinterpret_cast<const char*>(info.toggleMask), static_cast<int>(maskLength));
    text.AppendFormat(",%d,%s,%d,%d", info.minRepeat, mask.GetString(), info.carrierFrequency, info.dutyCycle);
    return text;
}

bool ParsePhidgetsIRCode(const CString& input, std::vector<unsigned char>& bytes, SPhidgetIRCodeInfo& info)
{
    CString text = input;
    text.Replace(",\r\n", ",");
    text.Replace("\r\n", ",");
    text.Trim();
    CString hex, rest;
    SplitAtFirst(text, ",", hex, rest);
    std::vector<CString> parts;
    SplitString(rest, parts, ",", false, false);
    if (parts.size() < 16)
        return false;
    info = {};
    size_t next = 0;
    for (int n = 0; n < 11; ++n)
        *CodeInfoFields(info, n) = static_cast<int>(std::atol(parts[next++]));
    for (int n = 0; n < kRepeatTimings && next < parts.size(); ++n) {
        if (parts[next] == "|") {
            ++next;
            break;
        }
        info.repeat[n] = static_cast<int>(std::atol(parts[next++]));
    }
    if (parts.size() - next < 4)
        return false;
    info.minRepeat = static_cast<int>(std::atol(parts[next++]));
    const CString& mask = parts[next++];
    std::copy_n(mask.GetString(), std::min<size_t>(mask.str().size(), sizeof info.toggleMask), info.toggleMask);
    info.carrierFrequency = static_cast<int>(std::atol(parts[next++]));
    info.dutyCycle = static_cast<int>(std::atol(parts[next++]));
    const std::string data = HexPairsToBytes(hex.str(), hex.str().size() / 2);
    bytes.assign(data.begin(), data.end());
    return true;
}

void CInstPhidgetsIR::Create() { Api().CPhidgetIR_create(&m_handle); }

void CInstPhidgetsIR::SetHandlers()
{
    if (m_handle) {
        Api().CPhidgetIR_set_OnCode_Handler(m_handle, PhidgetsHandler<&CInstPhidgetsIR::OnCode>, Token());
        Api().CPhidgetIR_set_OnLearn_Handler(m_handle, PhidgetsHandler<&CInstPhidgetsIR::OnLearn>, Token());
    }
    CInstPhidgets::SetHandlers();
}

bool CInstPhidgetsIR::IsMyDevice(int deviceId) { return deviceId == 77; }

void CInstPhidgetsIR::OnCode(unsigned char* pData, int length, int, int repeat)
{
    PostSyncEvent(new SyncEventString(PhidgetsIRCodeText(pData, length), 1));
    PostSyncEvent(new SyncEventInt(repeat, 3));
}

void CInstPhidgetsIR::OnLearn(unsigned char* pData, int length, SPhidgetIRCodeInfo* pInfo)
{
    const CString code = PhidgetsIRCodeText(pData, length);
    PostSyncEvent(new SyncEventString(code, 1));
    if (pInfo)
        PostSyncEvent(new SyncEventString(PhidgetsIRLearnedText(code, *pInfo), 2));
}

void CInstPhidgetsIR::OnInput(DWORD id, int index)
{
    if (index != 3)
        return;
    std::vector<unsigned char> bytes;
    SPhidgetIRCodeInfo info{};
    if (ParsePhidgetsIRCode(InputString(2, id), bytes, info) && !bytes.empty())
        Api().CPhidgetIR_Transmit(m_handle, bytes.data(), &info);
}

void CInstPhidgetsIR::OnSyncEvent(SyncEvent* pEvent)
{
    if (pEvent->m_id == 3 && pEvent->GetInt()) {
        const int repeat = static_cast<int>(*pEvent->GetInt());
        StoreAndFire(3, repeat <= 0 ? 0 : m_ints[3] + repeat);
        return;
    }
    CInstPhidgets::OnSyncEvent(pEvent);
}

// ---- CInstPhidgetsLED --------------------------------------------------------------------------

void CInstPhidgetsLED::Create() { Api().CPhidgetLED_create(&m_handle); }

bool CInstPhidgetsLED::IsMyDevice(int deviceId) { return IsOneOf(deviceId, {74, 76}); }

void CInstPhidgetsLED::OnInput(DWORD id, int index)
{
    const SPhidgetsApi& api = Api();
    switch (index) {
    case 2:
        m_selected = InputInt(2, id);
        m_brightness = 0;
        api.CPhidgetLED_getBrightness(m_handle, m_selected, &m_brightness);
        StoreAndFire(2, static_cast<int>(m_brightness));
        break;
    case 3:
        m_brightness = std::clamp(InputInt(3, id), 0, 100);
        api.CPhidgetLED_setBrightness(m_handle, m_selected, m_brightness);
        StoreAndFire(2, static_cast<int>(m_brightness));
        break;
    case 4:
        api.CPhidgetLED_setVoltage(m_handle, std::clamp(InputInt(4, id) + 1, 1, 4));
        break;
    case 5:
        api.CPhidgetLED_setCurrentLimit(m_handle, std::clamp(InputInt(5, id) + 1, 1, 4));
        break;
    default:
        break;
    }
}

void CInstPhidgetsLED::OnSyncEvent(SyncEvent* pEvent)
{
    CInstPhidgets::OnSyncEvent(pEvent);
    if (pEvent->m_id == 0 && m_attached) {
        Api().CPhidgetLED_getLEDCount(m_handle, &m_ints[1]);
        Fire(1);
    }
}

// ---- CInstPhidgetsRFID -------------------------------------------------------------------------

void CInstPhidgetsRFID::Create() { Api().CPhidgetRFID_create(&m_handle); }

void CInstPhidgetsRFID::SetHandlers()
{
    if (m_handle) {
        Api().CPhidgetRFID_set_OnTag_Handler(m_handle, PhidgetsHandler<&CInstPhidgetsRFID::OnTag>, Token());
        Api().CPhidgetRFID_set_OnTagLost_Handler(m_handle, PhidgetsHandler<&CInstPhidgetsRFID::OnTagLost>, Token());
    }
    CInstPhidgets::SetHandlers();
}

void CInstPhidgetsRFID::OnTag(unsigned char* pTag)
{
    CString tag;
    if (pTag)
        tag.Format("%02x%02x%02x%02x%02x", pTag[0], pTag[1], pTag[2], pTag[3], pTag[4]);
    PostSyncEvent(new SyncEventBool(true, 2));
    PostSyncEvent(new SyncEventString(tag, 3));
}

void CInstPhidgetsRFID::OnTagLost(unsigned char*)
{
    PostSyncEvent(new SyncEventBool(false, 2));
    PostSyncEvent(new SyncEventString(CString(), 3));
}

void CInstPhidgetsRFID::OnInput(DWORD id, int index)
{
    if (index > 5)
        return;
    const int state = InputBool(index, id) ? 1 : 0;
    if (index == 2) {
        Api().CPhidgetRFID_setAntennaOn(m_handle, state);
        StoreAndFire(1, state != 0);
    } else if (index == 3) {
        Api().CPhidgetRFID_setLEDOn(m_handle, state);
    } else {
        Api().CPhidgetRFID_setOutputState(m_handle, index - 4, state);
    }
}

void CInstPhidgetsRFID::OnSyncEvent(SyncEvent* pEvent)
{
    CInstPhidgets::OnSyncEvent(pEvent);
    if (pEvent->m_id == 0 && m_attached) {
        int antenna = 0;
        Api().CPhidgetRFID_getAntennaOn(m_handle, &antenna);
        StoreAndFire(1, antenna == 1);
    }
}

// ---- CInstPhidgets8_8_8LCD ---------------------------------------------------------------------

int PhidgetsScreenSizeCode(const CString& input)
{
    CString text = input;
    text.MakeLower();
    text.Trim();
    if (text.GetLength() < 3 || text[1] != 'x' || text[0] < '0' || text[0] > '9')
        return 0;
    const CString columns = text.Mid(2);
    if (columns.SpanIncluding("0123456789") != columns)
        return 0;
    const int rows = text[0] - '0';
    const int width = static_cast<int>(std::atol(columns));
    for (const SScreenSize& s : kScreenSizes)
        if (s.rows == rows && s.columns == width)
            return s.code;
    return 0;
}

void CInstPhidgets8_8_8LCD::Create() { Api().CPhidgetTextLCD_create(&m_handle); }

void CInstPhidgets8_8_8LCD::OnAttached()
{
    ResendInputs({8, 9});
    ResendLinkedInputs(2);
}

void CInstPhidgets8_8_8LCD::OnInput(DWORD id, int index)
{
    const SPhidgetsApi& api = Api();
    switch (index) {
    case 2: {
        const int position = InputInt(3, id);
        ShowText(InputString(2, id), position == 0 && !IsInputLinked(3) ? -1 : position);
        break;
    }
    case 4: {
        const int cursor = InputInt(4, id);
        api.CPhidgetTextLCD_setCursorOn(m_handle, cursor != 0 ? 1 : 0);
        api.CPhidgetTextLCD_setCursorBlink(m_handle, cursor > 1 ? 1 : 0);
        break;
    }
    case 5:
        api.CPhidgetTextLCD_setBacklight(m_handle, InputBool(5, id) ? 1 : 0);
        break;
    case 6:
        api.CPhidgetTextLCD_setContrast(m_handle, std::clamp(255 - InputInt(6, id), 0, 255));
        break;
    case 7:
        api.CPhidgetTextLCD_setBrightness(m_handle, std::clamp(InputInt(7, id), 0, 255));
        break;
    case 8:
        api.CPhidgetTextLCD_setScreen(m_handle, InputInt(8, id));
        break;
    case 9:
        if (const int code = PhidgetsScreenSizeCode(InputString(9, id))) {
            m_screenSize = code;
            api.CPhidgetTextLCD_setScreenSize(m_handle, code);
        }
        break;
    default:
        break;
    }
}

void CInstPhidgets8_8_8LCD::ShowText(CString text, int position)
{
    const SPhidgetsApi& api = Api();
    if (text.IsEmpty()) {
        char empty[] = "";
        api.CPhidgetTextLCD_setDisplayString(m_handle, 0, empty);
        api.CPhidgetTextLCD_setDisplayString(m_handle, 1, empty);
        return;
    }
    text.Replace("\r\n", "\n");
    const SScreenSize size = ScreenSize(m_screenSize);
    if (position != -1) {
        if (position >= 0 && position < size.rows * size.columns)
            api.CPhidgetTextLCD_setDisplayCharacter(m_handle, position / size.columns, position % size.columns,
                                                    static_cast<unsigned char>(text[0]));
        return;
    }
    std::vector<CString> rows;
    const bool bBreaks = text.Find('\n') >= 0;
    if (size.rows == 1) {
        rows.push_back(text);
    } else if (bBreaks) {
        // The last row takes the rest, line breaks and all.
        CString rest = text;
        while (static_cast<int>(rows.size()) < size.rows - 1 && rest.Find('\n') >= 0) {
            CString row;
            SplitAtFirst(rest, "\n", row, rest);
            rows.push_back(row);
        }
        rows.push_back(rest);
    } else {
        CString rest = text;
        while (static_cast<int>(rows.size()) < size.rows - 1 && rest.GetLength() > size.columns) {
            rows.push_back(rest.Left(size.columns));
            rest = rest.Mid(size.columns);
        }
        rows.push_back(rest);
    }
    for (int row = 0; row < size.rows; ++row) {
        CString line = row < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(row)] : CString();
        api.CPhidgetTextLCD_setDisplayString(m_handle, row, line.GetBuffer());
    }
}
