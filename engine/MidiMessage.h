#pragma once
// A MIDI message as the schematic carries it: an owned byte buffer and its length. Channel
// messages, system common and real-time messages, system exclusive runs and file meta events.
// Messages of up to kInlineBytes live inside the object, so that making, copying and dropping a
// channel message never touches the heap (the audio thread makes them). A message belongs to one
// thread at a time.

#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

class CMidiMessage {
public:
    CMidiMessage() = default;
    CMidiMessage(const CMidiMessage& other);
    CMidiMessage(CMidiMessage&& other) noexcept;
    CMidiMessage& operator=(const CMidiMessage& other);
    CMidiMessage& operator=(CMidiMessage&& other) noexcept;
    ~CMidiMessage();

    // Takes as many of the n bytes as the status byte asks for, never more than n: F0 and F7 run
    // up to and including the next F7 (all n when there is none); F1, F3 two; F2 three; F6, F8,
    // FA-FC, FE one; FF three plus its length byte (one when fewer than three bytes are given);
    // other F values, and a first byte below 0x80, nothing. C0 and D0 two, other channel messages three.
    void Assign(const BYTE* pBytes, int n);
    // The length Assign takes from pBytes, before the bound n is applied to F0/F7 and FF runs.
    static int LengthFromStatus(const BYTE* pBytes, int n);
    // Takes exactly the n bytes, for a run whose length a file's own length field gives; empty
    // unless the first byte is a status byte.
    void AssignBytes(const BYTE* pBytes, int n);

    // Status and data bytes truncated to 8 bits; empty unless bit 7 of the status is set.
    void FromShort(int status, int data1, int data2);
    // Two hexadecimal digits per byte (an odd last digit is ignored). A first byte below 0x80 gets
    // F0 in front, and a run starting with F0 that does not end with F7 gets F7 appended.
    void FromHexText(const char* pszText);
    // Upper-case hexadecimal, two digits per byte; empty for an empty message.
    CString ToHexText() const;

    void Empty();
    bool IsEmpty() const { return m_nLength <= 0; }
    int GetLength() const { return m_nLength; }
    const BYTE* GetData() const { return m_pData; }
    BYTE GetStatus() const { return m_nLength > 0 ? m_pData[0] : 0; }
    // A channel message (status 0x80 to 0xEF).
    bool IsChannelMessage() const;
    // The low nibble of a channel status, else 0.
    int GetChannel() const;
    // Bytes 1 and 2 of a channel message, else 0.
    int GetData1() const;
    int GetData2() const;
    // The bytes from index 3 on: the text of a meta event.
    CString GetMetaText() const;

    bool operator==(const CMidiMessage& other) const;

    static constexpr int kInlineBytes = 8;

    // Read-only for callers: points into m_inline or at an owned heap block.
    BYTE* m_pData = nullptr;
    int m_nLength = 0;

private:
    // Room for n bytes: the inline buffer or a new heap block; the former bytes are dropped.
    BYTE* Reserve(int n);
    void Release();
    BYTE m_inline[kInlineBytes] = {};
};
