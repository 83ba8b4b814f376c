#pragma once
// What the MIDI device table throws when a device cannot be opened or a message cannot be sent.
// Each carries the result code of the failed call. Device components catch them, so a device
// that fails simply shows as unavailable. Thrown by value.

#include "platform/mfc/CString.h"
#include "platform/winmm/MidiApi.h"

class CMIDIInException {
public:
    explicit CMIDIInException(MMRESULT result) : m_result(result) {}
    virtual ~CMIDIInException() = default;
    // "MIDI input error %u".
    virtual CString GetErrorText() const;
    MMRESULT m_result;
};

// The device could not get the memory or the handle it needs (open).
class CMIDIInMemException : public CMIDIInException {
public:
    using CMIDIInException::CMIDIInException;
};

// Starting or stopping an open device failed.
class CMIDIInEventException : public CMIDIInException {
public:
    using CMIDIInException::CMIDIInException;
};

class CMIDIOutException {
public:
    explicit CMIDIOutException(MMRESULT result) : m_result(result) {}
    virtual ~CMIDIOutException() = default;
    // "MIDI output error %u".
    virtual CString GetErrorText() const;
    MMRESULT m_result;
};

class CMIDIOutMemException : public CMIDIOutException {
public:
    using CMIDIOutException::CMIDIOutException;
};

// A message could not be sent.
class CMIDIOutEventException : public CMIDIOutException {
public:
    using CMIDIOutException::CMIDIOutException;
};
