#include "core/PlaceholderInsts.h"

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "platform/win32/Resources.h"

#define QN_PLACEHOLDER_TEXTS(cls, nameId, descriptionId)                                              \
    CString cls::GetName() { return LoadResString(nameId); }                                          \
    CString cls::GetDescription() { return LoadResString(descriptionId); }

QN_PLACEHOLDER_TEXTS(CInstGaussianBlur, 22368, 22367)
QN_PLACEHOLDER_TEXTS(CInstHaarFace, 22403, 22404)
QN_PLACEHOLDER_TEXTS(CInstCamShift, 20630, 20629)
QN_PLACEHOLDER_TEXTS(CInstColorDetect, 20925, 20924)
QN_PLACEHOLDER_TEXTS(CInstMotionDetect, 23523, 23522)
QN_PLACEHOLDER_TEXTS(CInstVideoSave, 25884, 25883)
QN_PLACEHOLDER_TEXTS(CInstVideoDelay, 25874, 25873)
QN_PLACEHOLDER_TEXTS(CInstVlcAudioStreamIn, 26400, 26401)
QN_PLACEHOLDER_TEXTS(CInstWebCam, 20652, 20651)
QN_PLACEHOLDER_TEXTS(CInstImShow, 22590, 22589)
QN_PLACEHOLDER_TEXTS(CInstCannyEdge, 20440, 20439)
QN_PLACEHOLDER_TEXTS(CInstVlcVideoStreamIn, 25901, 25900)
QN_PLACEHOLDER_TEXTS(CInstMCDAQ1208FS, 23287, 23286)
QN_PLACEHOLDER_TEXTS(CInstMCDAQ1608FS, 23289, 23288)
QN_PLACEHOLDER_TEXTS(CInstMCDAQUSBTEMP, 23291, 23290)
// The description sits just below the name, as for the other devices of the family.
QN_PLACEHOLDER_TEXTS(CInstNetvoxUSB, 23777, 23776)
QN_PLACEHOLDER_TEXTS(CInstNetvoxPowerOutlet, 23749, 23748)
QN_PLACEHOLDER_TEXTS(CInstNetvoxTempSensor, 23774, 23773)
QN_PLACEHOLDER_TEXTS(CInstNetvoxAlarmSecurity, 23701, 23700)
QN_PLACEHOLDER_TEXTS(CInstNetvoxLightSensor, 23722, 23721)
QN_PLACEHOLDER_TEXTS(CInstWirelessOutStaticInt, 26225, 26226)
QN_PLACEHOLDER_TEXTS(CInstWirelessOutStaticExt, 26227, 26228)
QN_PLACEHOLDER_TEXTS(CInstWirelessOutDynamicInt, 25973, 25974)
QN_PLACEHOLDER_TEXTS(CInstWirelessOutDynamicExt, 25980, 25981)

#undef QN_PLACEHOLDER_TEXTS

namespace {

constexpr WORD kStaticIntOutTypeId = 401;
constexpr WORD kStaticExtOutTypeId = 419;
constexpr WORD kStaticIntOutViewTypeId = 187;
constexpr WORD kStaticIntOutPresetTypeId = 202;

// The module above the sender's own module; null in the outermost module.
CInstCustom* OuterScope(CInst* pInst)
{
    CInstCustom* pOwn = pInst->GetParent();
    return pOwn ? pOwn->GetParent() : nullptr;
}

} // namespace

CInstWirelessOutStaticInt::CInstWirelessOutStaticInt(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstWirelessOutStatic(kStaticIntOutTypeId, pParent, pPosition), m_createdTypeId(typeId)
{
}

void CInstWirelessOutStaticInt::LoadData(CArchive& ar, short version)
{
    int fixedType = kConnectorNone;
    if (m_createdTypeId == kStaticIntOutViewTypeId)
        fixedType = kConnectorView;
    else if (m_createdTypeId == kStaticIntOutPresetTypeId)
        fixedType = kConnectorPreset;
    if (fixedType == kConnectorNone) {
        CInstWirelessOutStatic::LoadData(ar, version);
        return;
    }
    if (CConnectorIn* pIn = GetInput(0))
        pIn->SetType(fixedType);
}

CInstWirelessOutStaticExt::CInstWirelessOutStaticExt(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstWirelessOutStatic(kStaticExtOutTypeId, pParent, pPosition)
{
    (void)typeId;
}

CInstCustom* CInstWirelessOutStaticExt::GetWirelessScope()
{
    return OuterScope(this);
}

CInstCustom* CInstWirelessOutDynamicExt::GetWirelessScope()
{
    return OuterScope(this);
}
