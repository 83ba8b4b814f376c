#include "components/io/LabJack.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "components/gui/DrawingFunctions.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "editor/support/FacePrimitives.h"
#include "editor/support/Styles.h"
#include "editor/support/styles/StyleFonts.h"
#include "engine/EngineMutex.h"
#include "engine/Synth.h"
#include "platform/hw/LabJackUD.h"
#include "platform/win32/Resources.h"
#include "plugin/VendorLoaders.h"

namespace {

constexpr int kConnectInput = 0;
constexpr int kAddressInput = 1;
constexpr int kLineTextInput = 2;
constexpr int kApplyLinesInput = 3;
constexpr int kPinOffsetInput = 4;
constexpr int kTimerTextInput = 5;
constexpr int kCountersInput = 6;
constexpr int kApplyTimersInput = 7;
constexpr int kResetInput = 8;
constexpr int kFirstAnalogOutInput = 9;
constexpr int kConnectedOutput = 0;
constexpr int kTemperatureOutput = 1;
constexpr int kDataAcquisitionQuery = 16;

std::vector<std::string> SplitAtCommas(const CString& text)
{
    std::vector<std::string> tokens;
    const std::string s = text.GetString();
    size_t start = 0;
    for (;;) {
        const size_t comma = s.find(',', start);
        tokens.push_back(s.substr(start, comma - start));
        if (comma == std::string::npos)
            return tokens;
        start = comma + 1;
    }
}

long Number(const std::string& s) { return std::strtol(s.c_str(), nullptr, 10); }

std::string From(const std::string& s, size_t pos) { return pos < s.size() ? s.substr(pos) : std::string(); }

bool StartsWithNoCase(const std::string& s, const char* pszPrefix)
{
    for (size_t n = 0; pszPrefix[n]; ++n)
        if (n >= s.size() || std::toupper(static_cast<unsigned char>(s[n])) != pszPrefix[n])
            return false;
    return true;
}

short NegativeChannel(const std::string& s)
{
    if (StartsWithNoCase(s, "SP") && s.size() == 2)
        return 32;
    if (StartsWithNoCase(s, "SE") && s.size() == 2)
        return 31;
    if (StartsWithNoCase(s, "VR") && s.size() == 2)
        return 30;
    return static_cast<short>(Number(s));
}

struct SClock {
    int base;
    int divisor;
    bool bDivisor;
};

SClock ParseClock(const std::string& token)
{
    SClock clock{20, 0, false};
    const size_t slash = token.find('/');
    if (slash != std::string::npos) {
        const std::string after = From(token, slash + 1);
        char* pEnd = nullptr;
        const long divisor = std::strtol(after.c_str(), &pEnd, 10);
        if (pEnd != after.c_str()) {
            clock.divisor = static_cast<int>(std::clamp(divisor, 0L, 255L));
            clock.bDivisor = true;
        }
    }
    const std::string mhz = token.substr(0, slash);
    // Longest first where one text starts another.
    struct SRate {
        const char* psz;
        int plain;
        int divided;
    };
    static constexpr SRate kRates[] = {{"48", 22, 26}, {"4", 20, 24}, {"12", 21, 25}, {"1", 20, 23}};
    for (const SRate& r : kRates)
        if (mhz.rfind(r.psz, 0) == 0) {
            clock.base = clock.bDivisor ? r.divided : r.plain;
            break;
        }
    return clock;
}

int ParseMode(const std::string& token)
{
    static constexpr std::pair<const char*, int> kModes[] = {
        {"PWM16", 0},          {"PWM8", 1},         {"RISINGEDGES32", 2},  {"FALLINGEDGES32", 3},
        {"DUTYCYCLE", 4},      {"FIRMCOUNTERDEBOUNCE", 6}, {"FIRMCOUNTER", 5}, {"FREQOUT", 7},
        {"QUAD", 8},           {"TIMERSTOP", 9},    {"SYSTIMERLOW", 10},   {"SYSTIMERHIGH", 11},
        {"RISINGEDGES16", 12}, {"FALLINGEDGES16", 13},
    };
    for (const auto& [psz, mode] : kModes)
        if (StartsWithNoCase(token, psz))
            return mode;
    return 0;
}

} // namespace

CInstLabJackBase::CInstLabJackBase(WORD typeId, CInstCustom* pParent, const float* pPosition, bool bHV)
    : CInstIOComponentTickerBase(typeId, pParent, pPosition), m_device(bHV)
{
}

void CInstLabJackBase::Fire(int output, DWORD id)
{
    if (output < GetOutputCount())
        GetOutput(output)->Trigger(id);
}

void CInstLabJackBase::Init()
{
    const DWORD t = NewTriggerId();
    for (int n = 0; n < GetOutputCount(); ++n)
        Fire(n, t);
}

void CInstLabJackBase::Detach(CInst* pArg)
{
    CInstIOComponentTickerBase::Detach(pArg);
    m_device.Close();
    m_bConnected = 0;
}

bool CInstLabJackBase::IsInputLinked(int index)
{
    return index != kConnectInput && CInstIOComponentTickerBase::IsInputLinked(index);
}

int CInstLabJackBase::GetDeviceQuery() { return kDataAcquisitionQuery; }

bool CInstLabJackBase::R2L_GetBoolean(DWORD id, int index)
{
    (void)id;
    if (index == kConnectedOutput)
        return m_bConnected != 0;
    const int line = index - m_firstLineOutput;
    bool bState = false;
    return line >= FirstFlexibleLine() && m_device.GetDigital(line, bState) && bState;
}

float CInstLabJackBase::R2L_GetFloat(DWORD id, int index)
{
    (void)id;
    if (index == kTemperatureOutput)
        return m_device.GetTemperature();
    float value = 0;
    return index >= m_firstLineOutput && m_device.GetAnalog(index - m_firstLineOutput, value) ? value : 0.0f;
}

int CInstLabJackBase::TimerCounterSlot(int line) const
{
    const int timers = m_device.GetTimerCount();
    const int k = line - m_device.GetPinOffset();
    if (k < 0 || k >= timers + m_device.GetCounterCount())
        return -1;
    return k < timers ? k : k - timers + 2 + (m_device.HasDivisor() ? 1 : 0);
}

int CInstLabJackBase::R2L_GetInt(DWORD id, int index)
{
    (void)id;
    const int slot = TimerCounterSlot(index - m_firstLineOutput);
    int value = 0;
    return slot >= 0 && m_device.GetTimerCounter(slot, value) ? value : 0;
}

void CInstLabJackBase::L2R_TriggerId(DWORD id, int index)
{
    if (index == kConnectInput) {
        Connect();
        return;
    }
    if (!m_bConnected || index >= GetInputCount())
        return;
    CConnectorIn* pIn = GetInput(index);
    switch (index) {
    case kApplyLinesInput:
        ApplyLineConfig(GetInput(kLineTextInput)->GetString(id));
        break;
    case kApplyTimersInput:
        ApplyTimerConfig(GetInput(kTimerTextInput)->GetString(id), GetInput(kCountersInput)->GetInt(id),
                         GetInput(kPinOffsetInput)->GetInt(id));
        break;
    case kResetInput: {
        const int request = pIn->GetInt(id);
        m_device.RequestReset(request == 1, request == 2, request == 3, request == 4);
        break;
    }
    case kFirstAnalogOutInput:
    case kFirstAnalogOutInput + 1:
        m_device.SetAnalogOut(index - kFirstAnalogOutInput, pIn->GetFloat(id));
        break;
    default:
        if (index >= m_firstLineInput && pIn->GetType() == kConnectorBoolean)
            m_device.SetDigitalOut(index - m_firstLineInput + FirstFlexibleLine(), pIn->GetBoolean(id));
        break;
    }
}

void CInstLabJackBase::Connect()
{
    if (m_device.IsOpen() || (!GetLabJackApiOverride() && !LoadLabJackLibrary(true, true)))
        return;
    const DWORD t = NewTriggerId();
    m_device.Close();
    const CString address = kAddressInput < GetInputCount() ? GetInput(kAddressInput)->GetString(t) : CString();
    if (!m_device.Open(address))
        return;
    m_bConnected = 1;
    // The outputs' present values go to the device.
    for (int n = kFirstAnalogOutInput; n <= LastLineInput() && n < GetInputCount(); ++n)
        L2R_TriggerId(t, n);
    Fire(kConnectedOutput, t);
}

void CInstLabJackBase::ApplyLineConfig(const CString& text)
{
    DWORD analog = m_device.GetAnalogMask();
    DWORD inputs = m_device.GetInputMask();
    short negative[CLabJackU3::kAnalogLines];
    for (int n = 0; n < CLabJackU3::kAnalogLines; ++n)
        negative[n] = m_device.GetNegativeChannel(n);
    if (text.IsEmpty()) {
        inputs = CLabJackU3::kAllLines;
        analog = m_device.IsHV() ? 15 : 0;
    } else {
        for (const std::string& token : SplitAtCommas(text)) {
            const std::string rest = From(token, 2);
            if (!token.empty() && token[0] == 'D') {
                const long line = Number(rest);
                // A line the device does not have would set bits of no line.
                if (line < 0 || line >= CLabJackU3::kLines)
                    continue;
                const DWORD bit = DWORD(1) << line;
                analog &= ~bit;
                if (token.size() > 1 && token[1] == 'I')
                    inputs |= bit;
                else
                    inputs &= ~bit;
                continue;
            }
            long line;
            const size_t dash = rest.find('-');
            if (dash != std::string::npos) {
                line = std::min(Number(rest.substr(0, dash)), 15L);
                const std::string channel = rest.substr(dash + 1);
                if (!channel.empty() && line >= 0)
                    negative[line] = NegativeChannel(channel);
            } else {
                line = Number(rest);
            }
            if (line >= 0 && line < CLabJackU3::kAnalogLines) {
                analog |= DWORD(1) << line;
                inputs |= DWORD(1) << line;
            }
        }
    }
    bool bChanged = analog != m_device.GetAnalogMask() || inputs != m_device.GetInputMask();
    for (int n = 0; n < CLabJackU3::kAnalogLines; ++n)
        bChanged = bChanged || negative[n] != m_device.GetNegativeChannel(n);
    if (!bChanged)
        return;
    m_device.ConfigureLines(analog, inputs, negative);
    for (int line = FirstFlexibleLine(); line < CLabJackU3::kLines; ++line)
        if (!m_device.IsTimerCounterPin(line))
            RetypeLine(line);
    Redraw();
}

void CInstLabJackBase::ApplyTimerConfig(const CString& text, int counters, int pinOffset)
{
    const std::vector<std::string> tokens = text.IsEmpty() ? std::vector<std::string>() : SplitAtCommas(text);
    int timers = tokens.empty() ? 0 : static_cast<int>(std::clamp(Number(tokens[0]), 0L, 2L));
    while (timers > 0 && tokens.size() < size_t(2 + 2 * timers))
        --timers;
    SClock clock{20, 0, false};
    int modes[2] = {};
    int values[2] = {};
    if (timers > 0) {
        clock = ParseClock(tokens[1]);
        for (int n = 0; n < timers; ++n) {
            modes[n] = ParseMode(tokens[2 + 2 * n]);
            values[n] = static_cast<int>(Number(tokens[3 + 2 * n]));
        }
    }
    counters = std::clamp(counters, 0, 2);
    if (clock.bDivisor && counters > 1)
        counters = 1;
    pinOffset = std::clamp(pinOffset, 4, 8);
    m_device.ConfigureTimers(timers, counters, pinOffset, clock.base, clock.divisor, modes, values, clock.bDivisor);
    const int last = m_device.IsHV() ? 11 : CLabJackU3::kLines - 1;
    for (int line = FirstFlexibleLine(); line <= last; ++line)
        RetypeLine(line);
    Redraw();
}

void CInstLabJackBase::RetypeLine(int line)
{
    const int input = m_firstLineInput + line - FirstFlexibleLine();
    const int output = m_firstLineOutput + line;
    const bool bAnalog = m_device.IsAnalogLine(line);
    int inType, outType;
    if (m_device.IsTimerCounterPin(line)) {
        inType = bAnalog ? kConnectorFloatDisabled : kConnectorBooleanDisabled;
        outType = kConnectorInt;
    } else if (!m_device.IsInputLine(line)) {
        inType = kConnectorBoolean;
        outType = kConnectorBooleanDisabled;
    } else if (bAnalog) {
        inType = kConnectorFloatDisabled;
        outType = kConnectorFloat;
    } else {
        inType = kConnectorBooleanDisabled;
        outType = kConnectorBoolean;
    }
    if (input >= m_firstLineInput && input < GetInputCount())
        GetInput(input)->SetType(inType);
    if (output < GetOutputCount())
        GetOutput(output)->SetType(outType);
}

void CInstLabJackBase::UpdateFace()
{
    for (int line = FirstFlexibleLine(); line < CLabJackU3::kLines; ++line) {
        const int input = m_firstLineInput + line - FirstFlexibleLine();
        const int output = m_firstLineOutput + line;
        const int slot = TimerCounterSlot(line);
        const bool bOutputLine = slot < 0 && !m_device.IsInputLine(line);
        m_face.SetHidden(false, output, bOutputLine);
        m_face.SetHidden(true, input, !bOutputLine);
        if (slot < 0) {
            m_face.ClearText(false, output);
            continue;
        }
        CString text;
        if (slot < 2)
            text.Format("TIM%d", slot);
        else
            text.Format("CTR%d", slot - 2);
        m_face.SetText(false, output, text);
    }
}

void CInstLabJackBase::Draw(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                            const Gdiplus::RectF* pClip, int flags)
{
    UpdateFace();
    const CFaceEntryOverrideScope face(GetSymbol(), m_face);
    CInstIOComponentTickerBase::Draw(pGraphics, position, scale, pClip, flags);
}

void CInstLabJackBase::DrawCustom(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                                  const Gdiplus::RectF* pClip, int flags)
{
    (void)pClip, (void)flags;
    if (!pGraphics)
        return;
    constexpr float kNumberWidth = 2.5f;
    std::vector<CGOStdPrimitiveLabel*> labels;
    if (GetSymbol())
        labels = GetSymbol()->GetLabelPrimitives(false);
    const std::unique_ptr<Gdiplus::Font> pFont(CreateStyleFont(11, 1.1f * scale));
    const Gdiplus::Color colour(GetSchematicStyle(SchematicStyle::ColorPrimitiveConnectorCenterText).m_color);
    for (int line = 0; line < CLabJackU3::kLines && m_firstLineOutput + line < GetOutputCount(); ++line) {
        const CConnectorOut* pOut = GetOutput(m_firstLineOutput + line);
        // Left of the pin, and of the output's label while the face shows one.
        float right = static_cast<float>(pOut->GetPinX()) - 1.0f;
        for (const CGOStdPrimitiveLabel* pLabel : labels)
            if (pLabel->GetConnectorIndex() == pOut->GetIndex() && pLabel->IsVisible() && pLabel->GetRect().Width > 0)
                right = std::min(right, pLabel->GetRect().X);
        const Gdiplus::RectF box((position.X + right - kNumberWidth) * scale,
                                 (position.Y + static_cast<float>(pOut->GetPinY()) - 1.0f) * scale, kNumberWidth * scale,
                                 2.0f * scale);
        CString text;
        text.Format("%d", line);
        DrawStringInRect(pGraphics, box, text, pFont.get(), colour, 2, 1, false);
    }
}

void CInstLabJackBase::Redraw()
{
    CSynth* pSynth = CInst::m_pSynth;
    if (pSynth && GetParent() && pSynth->m_pShownModule == GetParent())
        pSynth->RedrawItem(this, nullptr, 0);
}

void CInstLabJackBase::OnTick()
{
    CEngineLock lock(g_engineMutex);
    const BYTE bOpen = m_device.IsOpen() ? 1 : 0;
    if (bOpen != m_bLastOpen) {
        m_bLastOpen = bOpen;
        Fire(kConnectedOutput, NewTriggerId());
    }
    if (bOpen)
        Poll();
}

void CInstLabJackBase::Poll()
{
    m_device.ReadAll();
    const DWORD t = NewTriggerId();
    if (m_device.GetTemperature() != m_lastTemperature) {
        m_lastTemperature = m_device.GetTemperature();
        Fire(kTemperatureOutput, t);
    }
    for (int line = 0; line < CLabJackU3::kLines; ++line) {
        bool bState = false;
        float value = 0;
        int count = 0;
        const int slot = TimerCounterSlot(line);
        bool bFire = false;
        if (m_device.GetDigital(line, bState) && BYTE(bState) != m_lastDigital[line]) {
            m_lastDigital[line] = bState;
            bFire = true;
        } else if (m_device.GetAnalog(line, value) && value != m_lastAnalog[line]) {
            m_lastAnalog[line] = value;
            bFire = true;
        } else if (slot >= 0 && m_device.GetTimerCounter(slot, count) && count != m_lastTC[slot]) {
            m_lastTC[slot] = count;
            bFire = true;
        }
        if (bFire)
            Fire(m_firstLineOutput + line, t);
    }
}

CInstLabJack::CInstLabJack(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstLabJackBase(typeId, pParent, pPosition, true)
{
}

CString CInstLabJack::GetName() { return LoadResString(22646); }
CString CInstLabJack::GetDescription() { return LoadResString(22645); }

CInstLabJackLV::CInstLabJackLV(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstLabJackBase(typeId, pParent, pPosition, false)
{
}

CString CInstLabJackLV::GetName() { return LoadResString(22648); }
CString CInstLabJackLV::GetDescription() { return LoadResString(22647); }
