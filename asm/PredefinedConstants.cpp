#include "asm/PredefinedConstants.h"

#include <cstring>

#include "engine/DataBlockLayout.h"

namespace {

struct SStreamField {
    const char* pszName;
    int nOffset;
};

const SStreamField kStreamFields[kStreamFieldCount] = {
    {"_CHANNEL_GATE_OFFSET", DataBlock::kGateLanes},
    {"_CHANNEL_TRIGGER_OFFSET", DataBlock::kTriggerLanes},
    {"_SAMPLE_POS_OFFSET", DataBlock::kSamplePosition},
    {"_FRAME_POS_OFFSET", DataBlock::kFramePosition},
    {"_CHANNEL_MASK_OFFSET", DataBlock::kChannelMaskLanes},
    {"_CHANNEL_GLOBAL_ID_OFFSET", DataBlock::kChannelGlobalIdLanes},
    {"_IS_POLY_PROCESS", DataBlock::kPolyFlagLanes},
};

struct SConstant {
    const char* pszName;
    int nKind;
    uint64_t nBits;
};

const SConstant kConstants[] = {
    {"_PI", kPredefinedKindFloat, 0x40490FDBu},
    {"_DPI", kPredefinedKindDouble, 0x400921FB54442D18ull},
    {"_E", kPredefinedKindFloat, 0x402DF854u},
    {"_DE", kPredefinedKindDouble, 0x4005BF0A8B145769ull},
    {"_SQRT2", kPredefinedKindFloat, 0x3FB504F3u},
    {"_DSQRT2", kPredefinedKindDouble, 0x3FF6A09E667F3BCDull},
    {"_ABS", kPredefinedKindFloat, 0x7FFFFFFFu},
    {"_DABS", kPredefinedKindDouble, 0x7FFFFFFFFFFFFFFFull},
    {"_SIGN", kPredefinedKindFloat, 0x80000000u},
    {"_DSIGN", kPredefinedKindDouble, 0x8000000000000000ull},
    {"_DENORM", kPredefinedKindFloat, 0x219392EFu},
    {"_DDENORM", kPredefinedKindDouble, 0x16687E92154EF7ACull},
    {"_ZERO", kPredefinedKindFloat, 0x00000000u},
    {"_DZERO", kPredefinedKindDouble, 0x0000000000000000ull},
    {"_ONE", kPredefinedKindFloat, 0x3F800000u},
    {"_DONE", kPredefinedKindDouble, 0x3FF0000000000000ull},
    {"_MONE", kPredefinedKindFloat, 0xBF800000u},
    {"_DMONE", kPredefinedKindDouble, 0xBFF0000000000000ull},
};

std::vector<SPredefinedName> MakeNames()
{
    std::vector<SPredefinedName> names;
    for (const SStreamField& field : kStreamFields)
        names.push_back({field.pszName, kPredefinedKindInt});
    for (const SConstant& constant : kConstants)
        names.push_back({constant.pszName, constant.nKind});
    return names;
}

const std::vector<SPredefinedName> g_predefinedNames = MakeNames();

}  // namespace

const std::vector<SPredefinedName>& PredefinedNames() { return g_predefinedNames; }

int GetStreamOffset(const char* pszName)
{
    if (!pszName)
        return -1;
    for (const SStreamField& field : kStreamFields)
        if (std::strcmp(field.pszName, pszName) == 0)
            return field.nOffset;
    return -1;
}

int GetStreamOffset(const CString& name) { return GetStreamOffset(name.GetString()); }

bool GetPredefinedConstant(const CString& name, int& nKind, uint64_t& nBits)
{
    for (const SConstant& constant : kConstants)
        if (std::strcmp(constant.pszName, name.GetString()) == 0) {
            nKind = constant.nKind;
            nBits = constant.nBits;
            return true;
        }
    return false;
}
