#pragma once
// The window of an exported program's front panel, as the engine reaches it. Only that program
// makes one. User-interface thread.

class CRuntimeFrame {
public:
    virtual ~CRuntimeFrame() = default;
    // Pixels per grid unit of the panel; a zoom of 0 or below leaves the frame to choose.
    virtual void SetZoom(float zoom) = 0;
    virtual float GetZoom() const = 0;
};
