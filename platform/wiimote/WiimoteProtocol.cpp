#include "platform/wiimote/WiimoteProtocol.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace wiiproto {

namespace {

BYTE RumbleBit(bool rumble) { return rumble ? 0x01 : 0x00; }

// The host's memory requests name register space with bit 2 of their first byte.
constexpr BYTE kRegisterSpace = 0x04;
constexpr BYTE kContinuous = 0x04;
constexpr BYTE kIrOn = 0x04;

void PutAddress(std::vector<BYTE>& r, DWORD address)
{
    r.push_back(static_cast<BYTE>(address >> 16));
    r.push_back(static_cast<BYTE>(address >> 8));
    r.push_back(static_cast<BYTE>(address));
}

float Degrees(float radians) { return radians * 180.0f / std::numbers::pi_v<float>; }

} // namespace

bool GetReportLayout(BYTE id, SReportLayout& l)
{
    l = SReportLayout{};
    switch (id) {
    case 0x30: l.buttons = 1; return true;
    case 0x31: l.buttons = 1; l.accel = 3; return true;
    case 0x32: l.buttons = 1; l.ext = 3; l.extBytes = 8; return true;
    case 0x33: l.buttons = 1; l.accel = 3; l.ir = 6; l.irBytes = 12; return true;
    case 0x34: l.buttons = 1; l.ext = 3; l.extBytes = 19; return true;
    case 0x35: l.buttons = 1; l.accel = 3; l.ext = 6; l.extBytes = 16; return true;
    case 0x36: l.buttons = 1; l.ir = 3; l.irBytes = 10; l.ext = 13; l.extBytes = 9; return true;
    case 0x37: l.buttons = 1; l.accel = 3; l.ir = 6; l.irBytes = 10; l.ext = 16; l.extBytes = 6; return true;
    case 0x3d: l.ext = 1; l.extBytes = 21; return true;
    default: return false;
    }
}

bool ReportHasIr(BYTE id)
{
    SReportLayout l;
    return GetReportLayout(id, l) && l.ir > 0;
}

bool ReportHasExtension(BYTE id)
{
    SReportLayout l;
    return GetReportLayout(id, l) && l.ext > 0;
}

std::vector<BYTE> LedsReport(int leds, bool rumble)
{
    return {kOutLeds, static_cast<BYTE>(((leds & 0x0F) << 4) | RumbleBit(rumble))};
}

std::vector<BYTE> ReportModeReport(BYTE mode, bool rumble)
{
    return {kOutReportMode, static_cast<BYTE>(kContinuous | RumbleBit(rumble)), mode};
}

std::vector<BYTE> StatusRequestReport(bool rumble) { return {kOutStatusRequest, RumbleBit(rumble)}; }

std::vector<BYTE> IrEnableReport(BYTE id, bool on, bool rumble)
{
    return {id, static_cast<BYTE>((on ? kIrOn : 0) | RumbleBit(rumble))};
}

std::vector<BYTE> WriteRegisterReport(DWORD address, const BYTE* p, size_t n, bool rumble)
{
    n = std::min<size_t>(n, 16);
    std::vector<BYTE> r{kOutWriteMemory, static_cast<BYTE>(kRegisterSpace | RumbleBit(rumble))};
    PutAddress(r, address);
    r.push_back(static_cast<BYTE>(n));
    r.insert(r.end(), p, p + n);
    r.resize(22, 0);
    return r;
}

std::vector<BYTE> ReadMemoryReport(DWORD address, WORD size, bool registers, bool rumble)
{
    std::vector<BYTE> r{kOutReadMemory, static_cast<BYTE>((registers ? kRegisterSpace : 0) | RumbleBit(rumble))};
    PutAddress(r, address);
    r.push_back(static_cast<BYTE>(size >> 8));
    r.push_back(static_cast<BYTE>(size));
    return r;
}

WORD DecodeButtons(const BYTE* p) { return static_cast<WORD>((p[0] & 0x1F) | ((p[1] & 0x9F) << 8)); }

void DecodeAccel(const BYTE* buttons, const BYTE* accel, int raw[3])
{
    raw[0] = (accel[0] << 2) | ((buttons[0] >> 5) & 0x03);
    raw[1] = (accel[1] << 2) | ((buttons[1] >> 4) & 0x02);
    raw[2] = (accel[2] << 2) | ((buttons[1] >> 5) & 0x02);
}

void DecodeIrBasic(const BYTE* p, SIrDotRaw dots[4])
{
    for (int pair = 0; pair < 2; ++pair) {
        const BYTE* q = p + pair * 5;
        SIrDotRaw& a = dots[pair * 2];
        SIrDotRaw& b = dots[pair * 2 + 1];
        a.x = q[0] | ((q[2] & 0x30) << 4);
        a.y = q[1] | ((q[2] & 0xC0) << 2);
        b.x = q[3] | ((q[2] & 0x03) << 8);
        b.y = q[4] | ((q[2] & 0x0C) << 6);
        a.size = b.size = 0;
        // A slot without a dot reads all ones.
        a.visible = !(a.x == 0x3FF && a.y == 0x3FF);
        b.visible = !(b.x == 0x3FF && b.y == 0x3FF);
    }
}

void DecodeIrExtended(const BYTE* p, SIrDotRaw dots[4])
{
    for (int n = 0; n < 4; ++n) {
        const BYTE* q = p + n * 3;
        SIrDotRaw& d = dots[n];
        d.visible = !(q[0] == 0xFF && q[1] == 0xFF && q[2] == 0xFF);
        d.x = q[0] | ((q[2] & 0x30) << 4);
        d.y = q[1] | ((q[2] & 0xC0) << 2);
        d.size = q[2] & 0x0F;
    }
}

bool DecodeAccelCalibration(const BYTE* p, SAccelCalibration& c)
{
    SAccelCalibration d;
    for (int axis = 0; axis < 3; ++axis) {
        const int shift = 4 - 2 * axis;
        d.zero[axis] = (p[axis] << 2) | ((p[3] >> shift) & 0x03);
        d.oneG[axis] = (p[4 + axis] << 2) | ((p[7] >> shift) & 0x03);
        // An erased or missing block would divide by nothing.
        if (d.oneG[axis] <= d.zero[axis])
            return false;
    }
    c = d;
    return true;
}

float AccelG(const SAccelCalibration& c, int axis, int raw)
{
    return static_cast<float>(raw - c.zero[axis]) / static_cast<float>(c.oneG[axis] - c.zero[axis]);
}

bool DecodeStickCalibration(const BYTE* p, SStickCalibration& c)
{
    SStickCalibration d;
    for (int axis = 0; axis < 2; ++axis) {
        d.max[axis] = p[axis * 3];
        d.min[axis] = p[axis * 3 + 1];
        d.centre[axis] = p[axis * 3 + 2];
        if (!(d.min[axis] < d.centre[axis] && d.centre[axis] < d.max[axis]))
            return false;
    }
    c = d;
    return true;
}

float StickValue(const SStickCalibration& c, int axis, int raw)
{
    const int centre = c.centre[axis];
    const int span = raw >= centre ? c.max[axis] - centre : centre - c.min[axis];
    return std::clamp(static_cast<float>(raw - centre) / static_cast<float>(span), -1.0f, 1.0f);
}

void DecodeNunchuk(const BYTE* p, SNunchukRaw& raw)
{
    raw.stick[0] = p[0];
    raw.stick[1] = p[1];
    raw.accel[0] = (p[2] << 2) | ((p[5] >> 2) & 0x03);
    raw.accel[1] = (p[3] << 2) | ((p[5] >> 4) & 0x03);
    raw.accel[2] = (p[4] << 2) | ((p[5] >> 6) & 0x03);
    // The buttons read 0 while held.
    raw.z = (p[5] & 0x01) == 0;
    raw.c = (p[5] & 0x02) == 0;
}

EExtensionId IdentifyExtension(const BYTE* p)
{
    struct SKnown {
        BYTE id[6];
        EExtensionId kind;
    };
    static const SKnown known[] = {
        {{0x00, 0x00, 0xa4, 0x20, 0x00, 0x00}, kIdNunchuk},
        {{0x00, 0x00, 0xa4, 0x20, 0x01, 0x01}, kIdClassic},
        {{0x01, 0x00, 0xa4, 0x20, 0x01, 0x01}, kIdClassic},
        {{0x00, 0x00, 0xa4, 0x20, 0x04, 0x02}, kIdBalanceBoard},
        {{0x00, 0x00, 0xa4, 0x20, 0x04, 0x05}, kIdMotionPlus},
    };
    for (const SKnown& k : known)
        if (std::equal(k.id, k.id + 6, p))
            return k.kind;
    return kIdUnknown;
}

bool Orientation(float x, float y, float z, float& pitch, float& roll)
{
    const float g = std::sqrt(x * x + y * y + z * z);
    // Shaken, the acceleration says nothing about which way is down.
    if (g < 0.8f || g > 1.2f)
        return false;
    pitch = Degrees(std::asin(std::clamp(y / g, -1.0f, 1.0f)));
    roll = Degrees(std::atan2(x, z));
    return true;
}

} // namespace wiiproto
