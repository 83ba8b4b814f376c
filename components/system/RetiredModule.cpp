#include "components/system/RetiredModule.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <span>
#include <vector>

#include "components/gui/MouseComponents.h"
#include "components/logic/SwitchComponents.h"
#include "core/BuiltinModules.h"
#include "core/Connector.h"
#include "core/InstErrors.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "core/ModuleGui.h"
#include "core/ModuleIO.h"
#include "core/ModuleRecord.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "platform/win32/Resources.h"

namespace {

constexpr WORD kDefaultReplacement = 4500;
constexpr WORD kFirstReplacement = 4500;
constexpr WORD kLastReplacement = 4610;
constexpr WORD kModuleInId = 138;
constexpr WORD kModuleOutId = 139;
constexpr WORD kArrayId = 391;
constexpr WORD kDragAccuId = 397;
constexpr WORD kToggleSwitchId = 1053;
constexpr WORD kModulePanelId = 1191;
constexpr WORD kFftId = 1195;

struct SRetiredEntry {
    WORD typeId;
    WORD resourceId;
};

constexpr SRetiredEntry kRetiredTable[] = {
    {7, 4549},    {13, 4517},   {19, 4572},   {26, 4553},   {28, 4515},   {34, 4552},   {37, 4573},
    {45, 4518},   {46, 4519},   {47, 4523},   {48, 4553},   {49, 4529},   {50, 4501},   {51, 4564},
    {52, 4565},   {55, 4601},   {65, 4592},   {68, 4530},   {71, 4502},   {79, 4523},   {87, 4580},
    {89, 4595},   {102, 4602},  {108, 4605},  {110, 4604},  {111, 4603},  {120, 4537},  {121, 4537},
    {124, 4537},  {126, 4570},  {141, 4567},  {146, 4556},  {156, 4527},  {159, 4514},  {163, 4562},
    {168, 4591},  {175, 4531},  {176, 4532},  {177, 4535},  {178, 4561},  {179, 4520},  {182, 4581},
    {183, 4528},  {184, 4507},  {185, 4509},  {186, 4508},  {191, 4526},  {192, 4525},  {204, 4550},
    {209, 4598},  {213, 4596},  {217, 4515},  {222, 4593},  {225, 4594},  {230, 4587},  {241, 4586},
    {260, 4533},  {261, 4571},  {276, 4566},  {279, 4534},  {284, 4524},  {333, 4599},  {334, 4597},
    {335, 4600},  {341, 4540},  {342, 4541},  {349, 4542},  {361, 4583},  {363, 4545},  {366, 4579},
    {368, 4521},  {370, 4569},  {377, 4512},  {379, 4543},  {427, 4568},  {442, 4551},  {443, 4582},
    {446, 4589},  {447, 4590},  {452, 4544},  {461, 4516},  {471, 4513},  {479, 4557},  {480, 4558},
    {482, 4511},  {491, 4510},  {499, 4594},  {503, 4560},  {504, 4559},  {516, 4576},  {517, 4578},
    {518, 4577},  {519, 4522},  {526, 4574},  {527, 4538},  {528, 4546},  {538, 4575},  {540, 4536},
    {557, 4610},  {560, 4539},  {581, 4503},  {582, 4504},  {591, 4554},  {601, 4563},  {605, 4606},
    {608, 4546},  {618, 4588},  {621, 4538},  {640, 4505},  {644, 4506},  {653, 4607},  {657, 4548},
    {660, 4547},  {1002, 4584}, {1003, 4585}, {1069, 4608}, {1070, 4609}, {1190, 4555},
};

// ---- replacement contents ------------------------------------------------------------------------
// Inputs come first so that their order is the module's input order, which Init addresses.

constexpr SBuiltinComponent kVerticalSliderParts[] = {
    {kModuleInId, 2, 4, "Mouse"}, {kModuleInId, 2, 8, "Min"}, {kModuleInId, 2, 12, "Max"},
    {kDragAccuId, 14, 4, "Drag"}, {kModuleOutId, 36, 4, "Value"},
};
constexpr SBuiltinComponent kHorizontalSliderParts[] = {
    {kModuleInId, 2, 4, "Mouse"}, {kModuleInId, 2, 8, "Min"}, {kModuleInId, 2, 12, "Max"},
    {kDragAccuId, 14, 4, "Drag"}, {kModuleOutId, 36, 4, "Value"},
};
constexpr SBuiltinComponent kPadParts[] = {
    {kModuleInId, 2, 4, "Mouse"},  {kModuleInId, 2, 8, "Min X"},  {kModuleInId, 2, 12, "Max X"},
    {kModuleInId, 2, 16, "Step"},  {kModuleInId, 2, 20, "Reset"}, {kModuleInId, 2, 24, "Min Y"},
    {kModuleInId, 2, 28, "Max Y"}, {kDragAccuId, 14, 4, "Drag"},  {kModuleOutId, 36, 4, "Point"},
};
// The drag accumulator's mouse input and its value output.
constexpr SBuiltinLink kDragLinks[] = {{0, 0, 3, 0}, {3, 0, 4, 0}};
constexpr SBuiltinLink kPadLinks[] = {{0, 0, 7, 0}, {7, 0, 8, 0}};

constexpr SBuiltinComponent kArrayParts[] = {
    {kModuleInId, 2, 4, "Array"}, {kArrayId, 14, 4, "Array"}, {kModuleOutId, 36, 4, "Array"}};
constexpr SBuiltinComponent kPanelParts[] = {
    {kModuleInId, 2, 4, "View"}, {kModuleInId, 2, 8, "Area"}, {kModulePanelId, 14, 4, "Panel"}};
constexpr SBuiltinComponent kFftParts[] = {
    {kModuleInId, 2, 4, "In"}, {1195, 14, 4, "Transform"}, {kModuleOutId, 36, 4, "Out"}};
constexpr SBuiltinComponent kIfftParts[] = {
    {kModuleInId, 2, 4, "In"}, {1196, 14, 4, "Transform"}, {kModuleOutId, 36, 4, "Out"}};
constexpr SBuiltinComponent kToMagPhaseParts[] = {
    {kModuleInId, 2, 4, "In"}, {1197, 14, 4, "Transform"}, {kModuleOutId, 36, 4, "Out"}};
constexpr SBuiltinComponent kFromMagPhaseParts[] = {
    {kModuleInId, 2, 4, "In"}, {1198, 14, 4, "Transform"}, {kModuleOutId, 36, 4, "Out"}};
constexpr SBuiltinComponent kTriggeredFftParts[] = {
    {kModuleInId, 2, 4, "In"}, {kFftId, 14, 4, "Transform"}, {kModuleOutId, 36, 4, "Out"}};
constexpr SBuiltinLink kThroughLinks[] = {{0, 0, 1, 0}, {1, 0, 2, 0}};

constexpr SBuiltinComponent kOneInputParts[] = {{kModuleInId, 2, 4, "Start"}};
constexpr SBuiltinComponent kFiveInputParts[] = {
    {kModuleInId, 2, 4, "In 0"},  {kModuleInId, 2, 8, "In 1"},  {kModuleInId, 2, 12, "In 2"},
    {kModuleInId, 2, 16, "In 3"}, {kModuleInId, 2, 20, "In 4"},
};
constexpr SBuiltinComponent kSixInputParts[] = {
    {kModuleInId, 2, 4, "In 0"},  {kModuleInId, 2, 8, "In 1"},  {kModuleInId, 2, 12, "In 2"},
    {kModuleInId, 2, 16, "In 3"}, {kModuleInId, 2, 20, "In 4"}, {kModuleInId, 2, 24, "In 5"},
};

SBuiltinModule Replacement(WORD resourceId, std::span<const SBuiltinComponent> parts = {},
                           std::span<const SBuiltinLink> links = {})
{
    return SBuiltinModule{resourceId, "retired", 8.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0, 0, parts, links};
}

SBuiltinModule DescribeReplacement(WORD resourceId)
{
    switch (resourceId) {
    case 4605: return Replacement(resourceId, kVerticalSliderParts, kDragLinks);
    case 4604: return Replacement(resourceId, kHorizontalSliderParts, kDragLinks);
    case 4603: return Replacement(resourceId, kPadParts, kPadLinks);
    case 4580:
    case 4581: return Replacement(resourceId, kArrayParts, kThroughLinks);
    case 4556: return Replacement(resourceId, kPanelParts);
    case 4557: return Replacement(resourceId, kFftParts, kThroughLinks);
    case 4558: return Replacement(resourceId, kIfftParts, kThroughLinks);
    case 4560: return Replacement(resourceId, kToMagPhaseParts, kThroughLinks);
    case 4559: return Replacement(resourceId, kFromMagPhaseParts, kThroughLinks);
    case 4561: return Replacement(resourceId, kTriggeredFftParts, kThroughLinks);
    case 4591: return Replacement(resourceId, kOneInputParts);
    case 4587:
    case 4589:
    case 4590: return Replacement(resourceId, kFiveInputParts);
    case 4588: return Replacement(resourceId, kSixInputParts);
    default: return Replacement(resourceId);
    }
}

void Skip(CArchive& ar, ULONGLONG count)
{
    // Read in pieces: a count from a damaged record must not become one huge allocation.
    BYTE buffer[256];
    while (count > 0) {
        const UINT piece = static_cast<UINT>(std::min<ULONGLONG>(count, sizeof buffer));
        if (ar.Read(buffer, piece) != piece)
            AfxThrowArchiveException(CArchiveException::endOfFile);
        count -= piece;
    }
}

void SkipCounted(CArchive& ar, ULONGLONG elementSize)
{
    DWORD n = 0;
    ar >> n;
    Skip(ar, elementSize * n);
}

float Fraction(float value, float low, float high)
{
    const float width = high - low;
    return width == 0.0f ? 0.0f : (value - low) / width;
}

} // namespace

void RegisterRetiredModules()
{
    static std::once_flag s_once;
    // The resource table keeps pointers: the bytes live as long as the program.
    static std::array<std::vector<BYTE>, kLastReplacement - kFirstReplacement + 1> s_bytes;
    std::call_once(s_once, [] {
        for (WORD id = kFirstReplacement; id <= kLastReplacement; ++id) {
            std::vector<BYTE>& bytes = s_bytes[id - kFirstReplacement];
            bytes = EncodeBuiltinModule(DescribeReplacement(id));
            RegisterResource(kModuleResourceType, id, bytes.data(), bytes.size());
        }
    });
}

WORD CInstDeprecated::GetReplacementResource(WORD retiredTypeId)
{
    for (const SRetiredEntry& entry : kRetiredTable) {
        if (entry.typeId == retiredTypeId)
            return entry.resourceId;
    }
    return kDefaultReplacement;
}

CInstDeprecated::CInstDeprecated(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstCustom(kModuleTypeId, pParent, pPosition), m_deprecatedTypeId(typeId)
{
    RegisterRetiredModules();
    {
        // The resource holds a module record, which this class's Load and Init would take for an old
        // one.
        m_readingReplacement = true;
        LoadFromResource(GetReplacementResource(typeId));
        m_readingReplacement = false;
    }
    m_x = pPosition ? static_cast<WORD>(static_cast<int>(pPosition[0])) : 0;
    m_y = pPosition ? static_cast<WORD>(static_cast<int>(pPosition[1])) : 0;
    switch (typeId) {
    case 108: case 110: case 111: case 168: case 178: case 230: case 446: case 447: case 618:
        AddToSoundList();
        break;
    default: break;
    }
}

CInst* CInstDeprecated::FindContained(WORD typeId) const
{
    for (CInst* pInst : GetModuleContents().GetInsts()) {
        if (pInst->GetTypeId() == typeId)
            return pInst;
    }
    return nullptr;
}

void CInstDeprecated::LoadContainedData(WORD typeId, CArchive& ar, short version)
{
    CInst* pInst = FindContained(typeId);
    if (!pInst) {
        CString text;
        text.Format("The replacement of type (%d) has no component of type (%d)", m_deprecatedTypeId, typeId);
        throw CInstLoadError(text);
    }
    pInst->LoadData(ar, version);
}

void CInstDeprecated::Load(CArchive& ar, short version)
{
    if (m_readingReplacement) {
        CInstCustom::Load(ar, version);
        return;
    }
    const CString replacementLabel = GetLabel();
    CInst::Load(ar, version);
    if (GetLabel().IsEmpty())
        m_label = replacementLabel;

    switch (m_deprecatedTypeId) {
    case 26: case 48: case 51: Skip(ar, 8); break;
    case 50: Skip(ar, 24); break;
    case 71: Skip(ar, 12); break;
    case 538: Skip(ar, 4); break;
    case 526:
        if (version >= 115)
            Skip(ar, 1);
        break;
    case 108: ar >> m_storedY; break;
    case 110: ar >> m_storedX; break;
    case 111: ar >> m_storedX >> m_storedY; break;
    case 120:
        SkipCounted(ar, 4);
        SkipCounted(ar, 4);
        break;
    case 156: SkipCounted(ar, 8); break;
    case 87: case 182: LoadContainedData(kArrayId, ar, version); break;
    case 146: LoadContainedData(kModulePanelId, ar, version); break;
    case 479: LoadContainedData(1195, ar, version); break;
    case 480: LoadContainedData(1196, ar, version); break;
    case 503: LoadContainedData(1197, ar, version); break;
    case 504: LoadContainedData(1198, ar, version); break;
    case 1069: {
        CString dropped;
        ar >> dropped >> dropped;
        SkipCounted(ar, 4);
        break;
    }
    case 1070: LoadBoundaryEntries(ar, version); break;
    default: break;
    }
    if (CSynth* pSynth = GetSynth(); pSynth && pSynth->m_loading)
        pSynth->m_retiredReport.NoteComponent(GetLabel(), m_deprecatedTypeId);
}

bool CInstDeprecated::GrowConnectorForLink(bool bOutput, int index)
{
    if (index < 0)
        return false;
    while ((bOutput ? GetOutputCount() : GetInputCount()) <= index) {
        // Below the boundary components there are, so that the new one sorts last.
        float bottom = 0.0f;
        if (bOutput) {
            for (CInst* pOut : GetAllOuts())
                bottom = std::max(bottom, static_cast<float>(pOut->GetY()));
        } else {
            for (CInst* pIn : GetAllIns())
                bottom = std::max(bottom, static_cast<float>(pIn->GetY()));
        }
        const float at[2] = {bOutput ? 36.0f : 2.0f, bottom + 4.0f};
        CInst* pBoundary = CreateInstById(bOutput ? kModuleOutId : kModuleInId, this, at);
        if (!pBoundary)
            return false;
        GetModuleContents().AddInst(pBoundary);
        OnGuiChanged();
    }
    return true;
}

void CInstDeprecated::NoteLoadedLink(bool bKept)
{
    if (CSynth* pSynth = GetSynth(); pSynth && pSynth->m_loading)
        pSynth->m_retiredReport.NoteLink(bKept);
}

void CInstDeprecated::LoadBoundaryEntries(CArchive& ar, short version)
{
    CString dropped;
    ar >> dropped >> dropped;
    DWORD n = 0;
    ar >> n;
    for (DWORD i = 0; i < n; ++i) {
        SHORT connectorType = 0;
        CString text;
        ar >> connectorType >> text;
        const float y = 44.0f + 4.0f * static_cast<float>(i);
        const float inAt[2] = {40.0f, y};
        const float outAt[2] = {53.0f, y};
        CInst* pIn = CreateInstById(kModuleInId, this, inAt);
        CInst* pOut = CreateInstById(kModuleOutId, this, outAt);
        if (!pIn || !pOut) {
            delete pIn;
            delete pOut;
            throw CInstLoadError("The module input and output components are not available");
        }
        pIn->SetOutputType(0, connectorType);
        pOut->SetInputType(0, connectorType);
        pIn->SetLabel(text);
        pOut->SetLabel(text);
        GetModuleContents().AddInst(pIn);
        GetModuleContents().AddInst(pOut);
    }
    OnGuiChanged();
    if (version >= 135) {
        BYTE more = 0;
        ar >> more;
        if (more != 0)
            SkipCounted(ar, 1);
    }
}

void CInstDeprecated::TriggerInput(int index, bool onlyWhenLinked)
{
    CConnectorIn* pIn = GetInput(index);
    if (!pIn || (onlyWhenLinked && pIn->GetLinkCount() == 0))
        return;
    L2R_TriggerId(NewTriggerId(), index);
}

void CInstDeprecated::InitDragPosition()
{
    const DWORD id = NewTriggerId();
    auto floatIn = [&](int index) {
        CConnectorIn* pIn = GetInput(index);
        return pIn ? pIn->GetFloat(id) : 0.0f;
    };
    const float a = floatIn(1);
    const float b = floatIn(2);
    Gdiplus::PointF position;
    switch (m_deprecatedTypeId) {
    case 108: position = Gdiplus::PointF(m_storedX, Fraction(m_storedY, a, b)); break;
    case 110: position = Gdiplus::PointF(Fraction(m_storedX, a, b), m_storedY); break;
    default: position = Gdiplus::PointF(Fraction(m_storedX, a, b), Fraction(m_storedY, floatIn(5), floatIn(6))); break;
    }
    if (auto* pDrag = dynamic_cast<CInstMouseDragAccu*>(FindContained(kDragAccuId)))
        pDrag->SetValue(position);
    const DWORD switchId = NewTriggerId();
    for (CInst* pInst : GetModuleContents().GetInsts()) {
        if (auto* pSwitch = dynamic_cast<CInstAllTSwitch*>(pInst); pSwitch && pInst->GetTypeId() == kToggleSwitchId)
            pSwitch->SampleInput(switchId);
    }
}

void CInstDeprecated::Init()
{
    if (m_readingReplacement) {
        CInstCustom::Init();
        return;
    }
    switch (m_deprecatedTypeId) {
    case 108: case 110: case 111: InitDragPosition(); break;
    case 146:
        if (auto* pGui = dynamic_cast<CInstModuleGui*>(FindContained(kModulePanelId))) {
            CConnectorIn* pIn = GetInput(1);
            Gdiplus::RectF* pArea = pIn ? pIn->GetArea(NewTriggerId()) : nullptr;
            if (pArea) {
                pGui->SetSize(Gdiplus::SizeF(pArea->Width + 4.0f, pArea->Height + 2.0f));
                pGui->SetPanelRect(*pArea, true);
            }
        }
        break;
    case 168: TriggerInput(0, true); break;
    case 178:
        if (CInst* pFft = FindContained(kFftId))
            pFft->L2R_TriggerId(NewTriggerId(), 2);
        break;
    case 230:
        TriggerInput(3, false);
        TriggerInput(4, true);
        break;
    case 446: case 447:
        TriggerInput(3, false);
        TriggerInput(4, false);
        break;
    case 618: TriggerInput(5, true); break;
    default: break;
    }
}
