#pragma once
// Phidgets that exchange codes, text or lamp settings: the infrared receiver and transmitter, the
// LED driver, the RFID reader and the text LCD.

#include <vector>

#include "components/io/Phidgets.h"

// The text of a code's bytes, two lower-case hex digits each.
CString PhidgetsIRCodeText(const unsigned char* pData, int length);
// A learned code: the code text, then its code information, comma-separated.
CString PhidgetsIRLearnedText(const CString& codeText, const SPhidgetIRCodeInfo& info);
// Reads a learned-code text back into the code's bytes and information; false when it is not one.
bool ParsePhidgetsIRCode(const CString& text, std::vector<unsigned char>& bytes, SPhidgetIRCodeInfo& info);

class CInstPhidgetsIR : public CInstPhidgets {
public:
    using CInstPhidgets::CInstPhidgets;
    void OnInput(DWORD id, int index) override;
    void OnSyncEvent(SyncEvent* pEvent) override;
    void Create() override;
    void SetHandlers() override;
    bool IsMyDevice(int deviceId) override;
    // Library thread.
    virtual void OnCode(unsigned char* pData, int length, int bitCount, int repeat);
    // Library thread.
    virtual void OnLearn(unsigned char* pData, int length, SPhidgetIRCodeInfo* pInfo);
};

class CInstPhidgetsLED : public CInstPhidgets {
public:
    using CInstPhidgets::CInstPhidgets;
    void OnInput(DWORD id, int index) override;
    void OnSyncEvent(SyncEvent* pEvent) override;
    void Create() override;
    bool IsMyDevice(int deviceId) override;

private:
    int m_selected = 0;
    double m_brightness = 0;
};

class CInstPhidgetsRFID : public CInstPhidgets {
public:
    using CInstPhidgets::CInstPhidgets;
    void OnInput(DWORD id, int index) override;
    // The reader takes its settings whether attached or not.
    bool TakesInputsDetached() override { return true; }
    void OnSyncEvent(SyncEvent* pEvent) override;
    void Create() override;
    void SetHandlers() override;
    bool IsMyDevice(int deviceId) override { return IsOneOf(deviceId, {48, 49}); }
    // Library thread.
    virtual void OnTag(unsigned char* pTag);
    // Library thread.
    virtual void OnTagLost(unsigned char* pTag);
};

// The library's screen-size code of a text such as "4x20"; 0 when it names no known display.
int PhidgetsScreenSizeCode(const CString& text);

class CInstPhidgets8_8_8LCD : public CInstPhidgets {
public:
    using CInstPhidgets::CInstPhidgets;
    void OnInput(DWORD id, int index) override;
    void Create() override;
    // Every display is taken.
    bool IsMyDevice(int) override { return true; }

    int GetScreenSizeCode() const { return m_screenSize; }

protected:
    // The screen and its size first, so that the text lands on the display as it is set up.
    void OnAttached() override;

private:
    // Position -1: the whole text, split into the rows of the display.
    void ShowText(CString text, int position);

    int m_screenSize = 7;
};
