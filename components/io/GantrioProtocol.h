#pragma once
// The byte protocol of the Gantrio board and its claws, held as hex text (two upper-case digits a
// byte): the hex helpers, the message heads, the claw address and the data length of each claw
// kind. Any thread.

#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

// Message heads: "#" and the letter, as hex.
namespace GantrioMsg {
constexpr const char* kVersion = "2356";    // #V
constexpr const char* kReset = "2352";      // #R
constexpr const char* kRevision = "2348";   // #H
constexpr const char* kOutputs = "234C";    // #L
constexpr const char* kRate = "2350";       // #P
constexpr const char* kChannel = "2353";    // #S
constexpr const char* kClawSetting = "2358"; // #X
constexpr const char* kClawCommand = "2343"; // #C
constexpr const char* kEnd = "2345";        // #E, closes every Bluetooth message
} // namespace GantrioMsg

// The low 8 bits as two digits.
CString HexByte(int v);
// The value as unsigned 32 bits, at least four digits.
CString HexWord(int v);
// The text as one hex number; 0 without digits.
DWORD ParseHex(const CString& text);
// Each character as two digits.
CString HexEncodeText(const CString& text);

// Claw address: board number in bits 0-15, claw number (1 to 5) in bits 24-31.
constexpr int MakeClawAddress(int board, int claw) { return (board & 0xFFFF) | (claw << 24); }
constexpr int ClawAddressBoard(int address) { return address & 0xFFFF; }
constexpr int ClawAddressClaw(int address) { return static_cast<int>(static_cast<DWORD>(address) >> 24); }

// The bytes of data the board reports for a claw of the kind; 0 for kinds it knows none of.
int ClawDataLength(int kind);

// Claw kinds the board and the components share.
enum EGantrioClawKind {
    kClaw7SegLED = 0, kClawBuzzer, kClawCapSense, kClaw8x8LED, kClawProximity, kClawTempIR, kClawRelay, kClawAccel,
    kClawDigitalIO, kClawSpeakup, kClawGyro, kClawRFID, kClawSegway, kClawLEDStrip,
};
