#pragma once
// The header the sequencer view draws at the left of a track's lane: a title row (type icon, mute,
// solo and record buttons, the track name) and one value display that depends on the track kind
// (knob, activity LED or level meter). Each track kind makes its own; the view places, draws and
// hit-tests them and sets the value from the owner's meter level. User-interface thread only.

#include <memory>

#include "editor/support/graphics/Button.h"
#include "editor/support/graphics/IconConnector.h"
#include "editor/support/graphics/SingleLineText.h"

class CSeqTrack;

// The connector symbol of the track's kind: audio "Mono4", MIDI "Midi", automation "Preset".
class CGOSeqTrackTypeIcon : public CGraphicsObj {
public:
    static constexpr int kKind = 3603;
    explicit CGOSeqTrackTypeIcon(CSeqTrack* pTrack) : m_pTrack(pTrack) {}
    int GetKind() const override { return kKind; }
    bool SetRect(const Gdiplus::RectF& rect) override;
    // Makes the symbol on the first draw.
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
    CGOIconConnector* GetIcon() const { return m_pIcon.get(); }

private:
    CSeqTrack* m_pTrack;
    std::unique_ptr<CGOIconConnector> m_pIcon;
};

// A rounded button with one letter; selected means the track's flag is set. Down wins over selected.
class CGOSeqTrackButton : public CGOButton {
public:
    struct Colours {
        Gdiplus::ARGB fill, border, letter;
    };
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
    Colours GetStateColours() const;
    CSeqTrack* GetTrack() const { return m_pTrack; }

protected:
    // firstStyle: the kind's normal background key; border, text, then the selected and pressed
    // triples follow it in the style table.
    CGOSeqTrackButton(CSeqTrack* pTrack, const char* pszLetter, int firstStyle);

private:
    CSeqTrack* m_pTrack;
    const char* m_pszLetter;
    int m_firstStyle;
};

class CGOSeqTrackMuteBtn : public CGOSeqTrackButton {
public:
    static constexpr int kKind = 3604;
    explicit CGOSeqTrackMuteBtn(CSeqTrack* pTrack);
    int GetKind() const override { return kKind; }
    bool IsSelected() const override;
};

class CGOSeqTrackSoloBtn : public CGOSeqTrackButton {
public:
    static constexpr int kKind = 3605;
    explicit CGOSeqTrackSoloBtn(CSeqTrack* pTrack);
    int GetKind() const override { return kKind; }
    bool IsSelected() const override;
};

class CGOSeqTrackRecordBtn : public CGOSeqTrackButton {
public:
    static constexpr int kKind = 3606;
    explicit CGOSeqTrackRecordBtn(CSeqTrack* pTrack);
    int GetKind() const override { return kKind; }
    bool IsSelected() const override;
};

// The title row. Icon and buttons show only on rows wider than 60 pixels.
class CGOSeqTrackTitle : public CGraphicsObj {
public:
    static constexpr int kKind = 3601;
    static constexpr int kTextKind = 3602;
    explicit CGOSeqTrackTitle(CSeqTrack* pTrack);
    int GetKind() const override { return kKind; }
    // True when any part moved.
    bool SetRect(const Gdiplus::RectF& rect) override;
    // The text follows the track name at every draw.
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
    // The first visible button under the point (mute, solo, record); else none.
    CGraphicsObj* HitTest(const Gdiplus::PointF& point) override;

    CGOSeqTrackTypeIcon& GetTypeIcon() { return m_icon; }
    CGOSeqTrackMuteBtn& GetMuteBtn() { return m_mute; }
    CGOSeqTrackSoloBtn& GetSoloBtn() { return m_solo; }
    CGOSeqTrackRecordBtn& GetRecordBtn() { return m_record; }
    CGOSingleLineText& GetText() { return m_text; }

private:
    CSeqTrack* m_pTrack;
    CGOSeqTrackTypeIcon m_icon;
    CGOSeqTrackMuteBtn m_mute;
    CGOSeqTrackSoloBtn m_solo;
    CGOSeqTrackRecordBtn m_record;
    CGOSingleLineText m_text;
};

// A value display at the right of the header; the view sets the value from the owner.
class CGOSeqTrackValue : public CGraphicsObj {
public:
    explicit CGOSeqTrackValue(CSeqTrack* pTrack) : m_pTrack(pTrack) {}
    // Stores the value; true when it changed.
    virtual bool SetValue(float value);
    virtual float GetValue() const { return m_value; }

protected:
    CSeqTrack* m_pTrack;
    float m_value = 0.0f;
};

class CGOSeqTrackKnob : public CGOSeqTrackValue {
public:
    static constexpr int kKind = 3608;
    using CGOSeqTrackValue::CGOSeqTrackValue;
    int GetKind() const override { return kKind; }
    // An arc over 270 degrees, lit in proportion to the value (0 to 1).
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
};

class CGOSeqTrackLed : public CGOSeqTrackValue {
public:
    static constexpr int kKind = 3609;
    using CGOSeqTrackValue::CGOSeqTrackValue;
    int GetKind() const override { return kKind; }
    // Brighter the higher the value; dark at 0.
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
};

class CGOSeqTrackMeter : public CGOSeqTrackValue {
public:
    static constexpr int kKind = 3607;
    CGOSeqTrackMeter(CSeqTrack* pTrack, bool bLogarithmic) : CGOSeqTrackValue(pTrack), m_bLogarithmic(bLogarithmic) {}
    int GetKind() const override { return kKind; }
    // A bar from the bottom, red at the top, over its background.
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
    // The bar's share of the height: the level itself, or on the logarithmic scale 0 up to 0.001
    // and 10/11 at 1.0.
    float MapLevel(float level) const;
    bool IsLogarithmic() const { return m_bLogarithmic; }

private:
    bool m_bLogarithmic;
};

class CGOSeqTrackControls : public CGraphicsObj {
public:
    static constexpr int kKind = 3600;
    explicit CGOSeqTrackControls(CSeqTrack* pTrack);
    int GetKind() const override { return kKind; }
    // Places the title and the value object; true when either moved.
    bool SetRect(const Gdiplus::RectF& rect) override;
    // Background, borders and title; the view draws the value object itself.
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
    // The value object, else a title button, else the header.
    CGraphicsObj* HitTest(const Gdiplus::PointF& point) override;
    // Null here; the kinds' variants answer their knob, LED or meter.
    virtual CGOSeqTrackValue* GetValueObject() { return nullptr; }

    CGOSeqTrackTitle& GetTitle() { return m_title; }
    CSeqTrack* GetTrack() const { return m_pTrack; }

private:
    CSeqTrack* m_pTrack;
    CGOSeqTrackTitle m_title;
};

class CGOSeqTrackControlsWithKnob : public CGOSeqTrackControls {
public:
    explicit CGOSeqTrackControlsWithKnob(CSeqTrack* pTrack) : CGOSeqTrackControls(pTrack), m_knob(pTrack) {}
    CGOSeqTrackValue* GetValueObject() override { return &m_knob; }

private:
    CGOSeqTrackKnob m_knob;
};

class CGOSeqTrackControlsWithLed : public CGOSeqTrackControls {
public:
    explicit CGOSeqTrackControlsWithLed(CSeqTrack* pTrack) : CGOSeqTrackControls(pTrack), m_led(pTrack) {}
    CGOSeqTrackValue* GetValueObject() override { return &m_led; }

private:
    CGOSeqTrackLed m_led;
};

// Audio tracks use the logarithmic scale.
class CGOSeqTrackControlsWithMeter : public CGOSeqTrackControls {
public:
    explicit CGOSeqTrackControlsWithMeter(CSeqTrack* pTrack, bool bLogarithmic = true)
        : CGOSeqTrackControls(pTrack), m_meter(pTrack, bLogarithmic)
    {
    }
    CGOSeqTrackValue* GetValueObject() override { return &m_meter; }

private:
    CGOSeqTrackMeter m_meter;
};
