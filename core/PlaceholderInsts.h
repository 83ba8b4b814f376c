#pragma once
// Placeholders and variants. Placeholders stand for components whose function this system does not
// carry (image processing, video, media streams, a 3-D renderer, data-acquisition boxes, home-
// automation devices): they load, show their catalogue face and connectors, keep their links and
// save again unchanged, computing nothing. Variants differ from their base in a few operations: the
// four wireless senders. (The 10, 25 and 40 ms tickers are in engine/TickerComponents.h.)
// Created and used on the main thread.

#include "core/GenericInsts.h"

// Placeholders on CInst: a name and a description of their own, everything else the base's.
#define QN_PLACEHOLDER_INST(cls, base)                                                                \
    class cls : public base {                                                                         \
    public:                                                                                           \
        using base::base;                                                                             \
        CString GetName() override;                                                                   \
        CString GetDescription() override;                                                            \
    };

QN_PLACEHOLDER_INST(CInstGaussianBlur, CInst)
QN_PLACEHOLDER_INST(CInstHaarFace, CInst)
QN_PLACEHOLDER_INST(CInstCamShift, CInst)
QN_PLACEHOLDER_INST(CInstColorDetect, CInst)
QN_PLACEHOLDER_INST(CInstMotionDetect, CInst)
QN_PLACEHOLDER_INST(CInstVideoSave, CInst)
QN_PLACEHOLDER_INST(CInstVideoDelay, CInst)
QN_PLACEHOLDER_INST(CInstVlcAudioStreamIn, CInst)
QN_PLACEHOLDER_INST(CInstWebCam, CInst)
QN_PLACEHOLDER_INST(CInstImShow, CInst)
QN_PLACEHOLDER_INST(CInstCannyEdge, CInst)
QN_PLACEHOLDER_INST(CInstVlcVideoStreamIn, CInst)

// Measurement boxes: tick every 10 ms while attached, firing output 0, and count as hardware.
QN_PLACEHOLDER_INST(CInstMCDAQ1208FS, CInstIOComponentTickerBase)
QN_PLACEHOLDER_INST(CInstMCDAQ1608FS, CInstIOComponentTickerBase)
QN_PLACEHOLDER_INST(CInstMCDAQUSBTEMP, CInstIOComponentTickerBase)

// Home-automation devices: count as hardware and nothing more.
QN_PLACEHOLDER_INST(CInstNetvoxUSB, CInstIOComponentBase)
QN_PLACEHOLDER_INST(CInstNetvoxPowerOutlet, CInstIOComponentBase)
QN_PLACEHOLDER_INST(CInstNetvoxTempSensor, CInstIOComponentBase)
QN_PLACEHOLDER_INST(CInstNetvoxAlarmSecurity, CInstIOComponentBase)
QN_PLACEHOLDER_INST(CInstNetvoxLightSensor, CInstIOComponentBase)

#undef QN_PLACEHOLDER_INST

// The 3-D renderer: a view component with no name or description.
class CInstOpenGLRenderer : public CInstViewBase {
public:
    using CInstViewBase::CInstViewBase;
};

// ---- wireless senders ----------------------------------------------------------------------------

// Named by its label, reaching the modules inside its own module. Always built as 401; asked as
// 187 (View) or 202 (Preset) its input takes that fixed type when it loads, and it then reads no
// data of its own.
class CInstWirelessOutStaticInt : public CInstWirelessOutStatic {
public:
    CInstWirelessOutStaticInt(WORD typeId, CInstCustom* pParent, const float* pPosition);
    WORD GetCreatedTypeId() const { return m_createdTypeId; }

    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    int GetWirelessFlags() override { return kWirelessFlagsStaticIntOut; }
    CInstCustom* GetWirelessScope() override { return GetParent(); }

private:
    WORD m_createdTypeId;
};

// Named by its label, reaching the modules beside its own module. Always built as 419.
class CInstWirelessOutStaticExt : public CInstWirelessOutStatic {
public:
    CInstWirelessOutStaticExt(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    int GetWirelessFlags() override { return kWirelessFlagsStaticExtOut; }
    CInstCustom* GetWirelessScope() override;
};

// Named by a text of its own, reaching the modules inside its own module.
class CInstWirelessOutDynamicInt : public CInstWirelessOutDynamic {
public:
    using CInstWirelessOutDynamic::CInstWirelessOutDynamic;
    CString GetName() override;
    CString GetDescription() override;
    int GetWirelessFlags() override { return kWirelessFlagsDynamicIntOut; }
    CInstCustom* GetWirelessScope() override { return GetParent(); }
};

// Named by a text of its own, reaching the modules beside its own module.
class CInstWirelessOutDynamicExt : public CInstWirelessOutDynamic {
public:
    using CInstWirelessOutDynamic::CInstWirelessOutDynamic;
    CString GetName() override;
    CString GetDescription() override;
    int GetWirelessFlags() override { return kWirelessFlagsDynamicExtOut; }
    CInstCustom* GetWirelessScope() override;
};
