#pragma once
// The camera component (1024): on each grab trigger one still frame from a camera, offered as a
// bitmap. Everything runs on the thread that delivers the triggers; a grab waits up to a second.

#include <memory>

#include "core/Inst.h"
#include "platform/hw/XimeaApi.h"

// A 32-bit copy of a frame of the API's format 0 (8-bit grey), 1 (16-bit grey), 2 (24-bit colour)
// or any other (32-bit colour); null when its size is unusable or its buffer is too short.
Gdiplus::Bitmap* BitmapFromXimeaImage(const SXimeaImage& image);
// The camera's downsampling factor for the input's value.
int XimeaDownsampling(int value);

class CInstXimea : public CInst {
public:
    CInstXimea(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstXimea() override;

    CString GetName() override;
    CString GetDescription() override;
    int GetDeviceQuery() override { return 32; }
    bool IsInputLinked(int index) override;
    Gdiplus::Bitmap* R2L_GetBitmap(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

    // Takes one frame from the open device; a failed grab keeps the previous one.
    void Grab();
    bool IsOpen() const { return m_handle != nullptr; }

private:
    const SXimeaApi* Api();
    void Open(DWORD id);
    void Close();
    void DropFrame(bool bTell);
    void SetParam(int input, DWORD id);

    void* m_handle = nullptr;
    std::unique_ptr<Gdiplus::Bitmap> m_pFrame;
    const SXimeaApi* m_pApi = nullptr;   // the table the device was opened with
};
