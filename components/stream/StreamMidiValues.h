#pragma once
// Stream components whose value comes from MIDI messages at input 0: a controller scaled to a
// range, channel pressure and pitch bend. Each owns a 16-byte cell of four equal lanes that its
// code copies to the output every sample; messages of any channel count. A message is read only as
// far as it goes: a data byte it does not hold reads 0.
//
// Constructed on the main thread; the cells are written lane by lane, without a lock, on the thread
// that delivers MIDI events or triggers.

#include "components/stream/StreamFrame.h"

class CMidiMessage;

// The parts of a message these components read: the status (high four bits below 0xF0) and the
// first two data bytes, 0 where the message has none.
struct SMidiValueMessage {
    int status = 0;
    int data1 = 0;
    int data2 = 0;
};
SMidiValueMessage ReadMidiValueMessage(const CMidiMessage& message);

class CInstStreamMidiValue : public CInstStreamFrame {
public:
    const float* GetCell() const { return m_pCell; }

protected:
    CInstStreamMidiValue(WORD typeId, CInstCustom* pParent, const float* pPosition, UINT nameId, UINT descriptionId,
                         const char* pszKey);
    void SetValue(float value);

private:
    float* m_pCell;
};

// 1186: Midi, Int controller number, Float minimum (0), Float maximum (1), Float initial value (0).
class CInstStreamMidiCC : public CInstStreamMidiValue {
public:
    CInstStreamMidiCC(WORD typeId, CInstCustom* pParent, const float* pPosition);

    void Init() override;
    void L2R_TriggerId(DWORD id, int index) override;
    void L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index) override;

private:
    void ReadParameter(int index, DWORD triggerId);
    void UpdateCell();

    int m_controller = 0;
    float m_minimum = 0.0f;
    float m_maximum = 1.0f;
    float m_initial = 0.0f;
    float m_lastValue = 0.0f;
    bool m_bNoMessageYet = true;
};

// 1187: channel pressure / 127.
class CInstStreamMidiAftertouch : public CInstStreamMidiValue {
public:
    CInstStreamMidiAftertouch(WORD typeId, CInstCustom* pParent, const float* pPosition);
    void L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index) override;
};

// 1188: -1 to 8191/8192.
class CInstStreamMidiPitchBend : public CInstStreamMidiValue {
public:
    CInstStreamMidiPitchBend(WORD typeId, CInstCustom* pParent, const float* pPosition);
    void L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index) override;
};

CString GetMidiValueTemplate();
