#pragma once
// The remote's wire format: the output reports the host sends (LEDs and rumble, report mode, IR
// camera, register writes and reads) and the decoding of its input reports (buttons, the
// accelerometer, IR dots, the nunchuk's six bytes, calibration blocks). Pure functions; any thread.

#include <cstddef>
#include <vector>

#include "platform/win32/Types.h"

namespace wiiproto {

// Output report ids.
constexpr BYTE kOutLeds = 0x11;
constexpr BYTE kOutReportMode = 0x12;
constexpr BYTE kOutIrPixelClock = 0x13;
constexpr BYTE kOutStatusRequest = 0x15;
constexpr BYTE kOutWriteMemory = 0x16;
constexpr BYTE kOutReadMemory = 0x17;
constexpr BYTE kOutIrLogic = 0x1a;

// Input report ids.
constexpr BYTE kInStatus = 0x20;
constexpr BYTE kInReadData = 0x21;
constexpr BYTE kInAck = 0x22;

// Flags of the status report's third byte.
constexpr BYTE kStatusExtension = 0x02;

// Addresses: the accelerometer calibration in the EEPROM, the extension's and the IR camera's registers.
constexpr DWORD kAccelCalibration = 0x000016;
constexpr DWORD kExtensionInit1 = 0xa400f0;
constexpr DWORD kExtensionInit2 = 0xa400fb;
constexpr DWORD kExtensionId = 0xa400fa;
constexpr DWORD kExtensionCalibration = 0xa40020;
constexpr DWORD kExtensionData = 0xa40008;
constexpr DWORD kIrControl = 0xb00030;
constexpr DWORD kIrSensitivity1 = 0xb00000;
constexpr DWORD kIrSensitivity2 = 0xb0001a;
constexpr DWORD kIrMode = 0xb00033;

// Where the parts of a data report (ids 0x30 to 0x3f) lie, as offsets from the report id; -1 when absent.
struct SReportLayout {
    int buttons = -1;
    int accel = -1;
    int ir = -1;
    int irBytes = 0;   // 10 basic, 12 extended
    int ext = -1;
    int extBytes = 0;
};
// False for ids that are no data report or that interleave two reports (0x3e, 0x3f).
bool GetReportLayout(BYTE id, SReportLayout& layout);
bool ReportHasIr(BYTE id);
bool ReportHasExtension(BYTE id);

// Every output report carries the rumble state in bit 0 of its first byte.
std::vector<BYTE> LedsReport(int leds, bool rumble);
std::vector<BYTE> ReportModeReport(BYTE mode, bool rumble);
std::vector<BYTE> StatusRequestReport(bool rumble);
std::vector<BYTE> IrEnableReport(BYTE id, bool on, bool rumble);
// At most 16 bytes per report; register space (as opposed to the EEPROM).
std::vector<BYTE> WriteRegisterReport(DWORD address, const BYTE* p, size_t n, bool rumble);
std::vector<BYTE> ReadMemoryReport(DWORD address, WORD size, bool registers, bool rumble);

// The button word from the two button bytes: the low byte is the first, the high byte the second,
// without the accelerometer's low bits that share them.
WORD DecodeButtons(const BYTE* p);
// Ten-bit values from the three accelerometer bytes and the low bits in the button bytes.
void DecodeAccel(const BYTE* buttons, const BYTE* accel, int raw[3]);

struct SIrDotRaw {
    bool visible = false;
    int x = 0;      // 0 to 1023
    int y = 0;      // 0 to 767
    int size = 0;   // 0 to 15; extended mode only
};
// Ten bytes, two dots per five.
void DecodeIrBasic(const BYTE* p, SIrDotRaw dots[4]);
// Twelve bytes, three per dot.
void DecodeIrExtended(const BYTE* p, SIrDotRaw dots[4]);

// Zero and one-g points of three axes.
struct SAccelCalibration {
    int zero[3] = {512, 512, 512};
    int oneG[3] = {616, 616, 616};
};
// Ten bytes (the nunchuk's first eight bytes have the same form); false, leaving c as it was, when
// an axis has no span.
bool DecodeAccelCalibration(const BYTE* p, SAccelCalibration& c);
float AccelG(const SAccelCalibration& c, int axis, int raw);

struct SStickCalibration {
    int min[2] = {30, 30};
    int centre[2] = {128, 128};
    int max[2] = {225, 225};
};
// The six bytes after the accelerometer block; false, leaving c as it was, when they make no range.
bool DecodeStickCalibration(const BYTE* p, SStickCalibration& c);
// -1 to 1.
float StickValue(const SStickCalibration& c, int axis, int raw);

struct SNunchukRaw {
    int stick[2] = {128, 128};
    int accel[3] = {512, 512, 512};
    bool c = false;
    bool z = false;
};
// The six unencrypted extension bytes.
void DecodeNunchuk(const BYTE* p, SNunchukRaw& raw);

enum EExtensionId { kIdNone, kIdNunchuk, kIdClassic, kIdBalanceBoard, kIdMotionPlus, kIdUnknown };
// The six identification bytes of an initialised extension.
EExtensionId IdentifyExtension(const BYTE* p);

// Pitch and roll in degrees from an acceleration at rest; false while it is far from one g.
bool Orientation(float x, float y, float z, float& pitch, float& roll);

} // namespace wiiproto
