#pragma once
// An engine-side value on its way into a Ruby method call, built on the delivering thread so that
// the interpreter thread never reads a connector. A MIDI message is held inline (a short one
// allocates nothing), a point and a string list are owned copies; every other pointer is the
// engine's object, shared.

#include <cstdint>
#include <vector>

#include "engine/MidiMessage.h"
#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/mfc/CString.h"
#include "ruby/RubyThreadEvents.h"

class CConnectorIn;

class CRubyEventValue {
public:
    static constexpr int kKindRubyValue = 51;
    static constexpr int kKindConnector = 1999;
    // Strings the value owns (the files of a drop), given to Ruby as an Array.
    static constexpr int kKindStringList = 2000;

    CRubyEventValue() = default;
    CRubyEventValue(const CRubyEventValue& other);
    CRubyEventValue& operator=(const CRubyEventValue& other);
    ~CRubyEventValue();

    void Clear();
    void SetBoolean(bool b);
    void SetConnector(int index, const CString& label);
    void SetFloat(float x);
    void SetInt(int n);
    void SetMidi(const CMidiMessage& message);
    void SetString(const CString& text);
    void SetStringList(const std::vector<CString>& list);
    void SetRubyValue(RubyValue value);
    // Reads the input with its typed getter; a type without a Ruby form gives kind 0.
    void ReadInput(CConnectorIn* pInput, unsigned long id);
    // Interpreter thread only.
    RubyValue ToRuby() const;
    // A method's result: Boolean, Float, String or a small Integer; anything else leaves kind 0.
    void SetFromResult(RubyValue value);

    int m_kind = 0;
    union {
        float f;
        std::int32_t n;
        unsigned char b;
        Gdiplus::PointF* pPoint;
        void* p;
        RubyValue value;
        std::uint64_t raw;
    } m_payload{};
    CString m_text;
    CMidiMessage m_midi;
};
