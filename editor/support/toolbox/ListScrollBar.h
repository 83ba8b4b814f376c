#pragma once
// The thin scroll bar the list windows draw over their content: a track and a handle whose length is
// the visible share of the list. It runs along its rectangle's longer side. Pixels; user-interface thread.

#include "editor/support/graphics/Button.h"

class CListScrollBar : public CGOButton {
public:
    // The style ids of the track and the handle; hover and down take the next two pairs.
    CListScrollBar(int trackColourId, int handleColourId);

    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;

    // Both limited to 0..1; false when the value held does not change.
    bool SetThumbSize(float size);
    float GetThumbSize() const { return m_thumbSize; }
    bool SetPosition(float position);
    float GetPosition() const { return m_position; }
    // Where the handle lies in the rectangle.
    Gdiplus::RectF GetHandleRect() const;

private:
    int m_trackColourId;
    int m_handleColourId;
    float m_position = 0.0f;
    float m_thumbSize = 1.0f;
};
