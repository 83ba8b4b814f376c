#pragma once
// Layout parts of the navigator panel's bar: the two-line caption, the 2 x 2 read-outs with the
// percentage value, the icon column and the zoom slider. Pixels; user-interface thread.

#include "editor/support/GraphicsObj.h"
#include "editor/support/graphics/Button.h"
#include "editor/support/graphics/SingleLineText.h"

// Two lines of text; with the first line hidden the second fills the part.
class CGOZoomCaption : public CGraphicsObj {
public:
    CGOZoomCaption();
    bool SetRect(const Gdiplus::RectF& rect) override;
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
    CGOSingleLineText& GetFirstLine() { return m_first; }
    CGOSingleLineText& GetSecondLine() { return m_second; }
    // Places the lines again after the first line was shown or hidden.
    void Layout();

private:
    CGOSingleLineText m_first;
    CGOSingleLineText m_second;
};

// Labels and values in two rows of two; the first right-hand value is the percentage.
class CGOZoomReadouts : public CGraphicsObj {
public:
    static constexpr float kPreferredWidth = 210;
    static constexpr float kPreferredHeight = 26;

    CGOZoomReadouts();
    bool SetRect(const Gdiplus::RectF& rect) override;
    Gdiplus::SizeF GetSize(Gdiplus::Graphics* pMeasure) const override;
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
    // False when v is the value held; else "---" below 0, otherwise v (limited to 0..1) as a percentage.
    bool SetValue(float v);
    float GetValue() const { return m_value; }
    // 0 top-left label, 1 its value, 2 top-right label, 3 the percentage, then the second row.
    CGOSingleLineText& GetText(int index) { return m_texts[index]; }

private:
    CGOSingleLineText m_texts[8];
    float m_value = -1;
};

// A magnifier glass, plain or with a plus or a minus in it.
class CGOZoomIcon : public CGraphicsObj {
public:
    enum Sign : int { kPlain = 0, kPlus = 1, kMinus = 2 };
    explicit CGOZoomIcon(int sign);
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
    int GetSign() const { return m_sign; }

private:
    int m_sign;
};

// The column of 16-pixel icons at the bar's right end; all three share the column, the plain one shows.
class CGOZoomIcons : public CGraphicsObj {
public:
    static constexpr float kPreferredWidth = 16;
    static constexpr float kPreferredHeight = 16;

    CGOZoomIcons();
    bool SetRect(const Gdiplus::RectF& rect) override;
    Gdiplus::SizeF GetSize(Gdiplus::Graphics* pMeasure) const override;
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
    CGOZoomIcon& GetIcon(int index) { return m_icons[index]; }

private:
    CGOZoomIcon m_icons[3];
};

// A round step button of the slider: minus on the left, plus on the right.
class CGOZoomStepButton : public CGOButton {
public:
    explicit CGOZoomStepButton(bool bPlus);
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
    bool IsPlus() const { return m_plus; }

private:
    bool m_plus;
};

// The slider's track and its knob at a position from 0 (left) to 1 (right).
class CGOZoomTrack : public CGOButton {
public:
    CGOZoomTrack();
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
    // Limited to 0..1; false when it does not change.
    bool SetPosition(float position);
    float GetPosition() const { return m_position; }
    // The knob: a circle as high as the track, its centre moving over the track's width.
    Gdiplus::RectF GetKnobRect() const;

private:
    float m_position = 0;
};

// Zoom out button, track, zoom in button.
class CGOZoomSlider : public CGraphicsObj {
public:
    static constexpr float kPreferredWidth = 132;
    static constexpr float kPreferredHeight = 18;

    CGOZoomSlider();
    bool SetRect(const Gdiplus::RectF& rect) override;
    Gdiplus::SizeF GetSize(Gdiplus::Graphics* pMeasure) const override;
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
    CGraphicsObj* HitTest(const Gdiplus::PointF& point) override;
    bool SetPosition(float position) { return m_track.SetPosition(position); }
    float GetPosition() const { return m_track.GetPosition(); }
    CGOZoomStepButton& GetOutButton() { return m_out; }
    CGOZoomTrack& GetTrack() { return m_track; }
    CGOZoomStepButton& GetInButton() { return m_in; }

private:
    CGOZoomStepButton m_out;
    CGOZoomTrack m_track;
    CGOZoomStepButton m_in;
};
