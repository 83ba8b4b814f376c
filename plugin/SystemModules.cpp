#include "plugin/SystemModules.h"

#include <functional>
#include <string>
#include <utility>

#include "components/gui/MouseComponents.h"
#include "components/stream/StreamCode.h"
#include "components/system/PresetBase.h"
#include "core/ConnectorTypes.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/ModuleGui.h"
#include "engine/DeviceStreams.h"

using Gdiplus::RectF;

namespace {

constexpr WORD kWirelessSenderTypeId = 401, kWirelessReceiverTypeId = 402;
constexpr WORD kPresetFloatTypeId = 189, kPresetBoolTypeId = 462;
constexpr WORD kMouseAreaTypeId = 394, kDragAccuTypeId = 397, kMouseLeftDownTypeId = 634, kMouseLeftUpTypeId = 635;
constexpr WORD kPointToFloatTypeId = 390, kPointFromFloatTypeId = 389, kAreaFromFloatTypeId = 54;
constexpr WORD kDrawEllipseTypeId = 221, kDrawArcTypeId = 109, kDrawRectTypeId = 219, kDrawTextTypeId = 96;
constexpr WORD kDrawLineGraphTypeId = 385, kRedrawAreaTypeId = 131, kPopupListTypeId = 194, kTickerTypeId = 459;
constexpr WORD kAddTypeId = 1042, kSubTypeId = 1043, kMulTypeId = 1044, kGreaterTypeId = 1051;
constexpr WORD kStreamToFloatTypeId = 227, kStreamToArrayTypeId = 233, kSampleRateTypeId = 472;
constexpr WORD kMidiToVoicesTypeId = 365, kVoicesTypeId = 610, kPolyToMonoTypeId = 8, kEnvelopeTypeId = 481;
constexpr WORD kNoteEventTypeId = 263, kFloatBoxTypeId = 11;

// The voices' outputs the voice code reads.
constexpr int kVoicesVelocity = 1, kVoicesFrequency = 2, kVoicesGate = 3;

// Colours of every control: body, track, the lit value, text.
const char kBodyColour[] = "#20262C", kTrackPen[] = "#505A64, 1", kLitPen[] = "#40C0FF, 1", kLitColour[] = "#40C0FF";
const char kTextColour[] = "#C8D0D8", kTrackColour[] = "#505A64", kPanelColour[] = "#30363C";

// A saw (or a square made of two saws half a period apart), band-limited by a polynomial step at
// each wrap, through a resonant state variable low-pass, under an envelope that rises in about
// 3 ms while the key is held and falls with the release (0.01 to 2 s) after it. alive stays true
// while the envelope is heard, so a released voice sounds until it has faded. Times and pitch
// follow the engine's sample rate.
const char kVoiceText[] =
    "polyin freq; polyin gate; polyin vel; polyin cutoff; polyin reso; polyin release; polyin wave; polyin rate;\r\n"
    "polyout out; polyboolout alive;\r\n"
    "float ph = 0; float p2 = 0; float e = 0; float dt = 0; float t = 0; float saw = 0; float half = 0; float x = 0;\r\n"
    "float f = 0; float q = 0; float low = 0; float band = 0; float high = 0; float env = 0; float rel = 0;\r\n"
    "dt = freq / rate;\r\n"
    "e = 1 - dt;\r\n"
    "ph = ph + dt;\r\n"
    "ph = (ph >= 1) ? ph - 1 : ph;\r\n"
    "saw = ph + ph - 1;\r\n"
    "t = ph / dt;\r\n"
    "saw = (ph < dt) ? saw - (t + t - t * t - 1) : saw;\r\n"
    "t = (ph - 1) / dt;\r\n"
    "saw = (ph > e) ? saw - (t * t + t + t + 1) : saw;\r\n"
    "p2 = ph + 0.5;\r\n"
    "p2 = (p2 >= 1) ? p2 - 1 : p2;\r\n"
    "half = p2 + p2 - 1;\r\n"
    "t = p2 / dt;\r\n"
    "half = (p2 < dt) ? half - (t + t - t * t - 1) : half;\r\n"
    "t = (p2 - 1) / dt;\r\n"
    "half = (p2 > e) ? half - (t * t + t + t + 1) : half;\r\n"
    "x = (wave > 0.5) ? (saw - half) * 0.5 : saw * 0.5;\r\n"
    "f = min(exp(cutoff * 5.3) * 628.32 / rate, 0.7);\r\n"
    "q = 1 - reso * 0.85;\r\n"
    "low = low + f * band;\r\n"
    "high = x - low - q * band;\r\n"
    "band = band + f * high;\r\n"
    "rel = 1 - 1 / (rate * (0.01 + release * 2));\r\n"
    "env = ((gate & 1) > 0.5) ? env + (1 - env) * 330 / rate : env * rel;\r\n"
    "out = low * env * (0.15 + 0.35 * vel);\r\n"
    "alive = env > 0.0003;\r\n";

// The voice through its envelope's gate, which keeps it sounding while alive.
const char kVoiceLevelText[] = "polyin x; polyin level; polyout y; y = x * level;\r\n";

// A 5 Hz tremolo of the given depth (0 none, 1 down to silence) and the output gain.
const char kTremoloText[] =
    "streamin x; streamin depth; streamin gain; streamin rate; streamout y;\r\n"
    "float lp = 0;\r\n"
    "lp = lp + 5 / rate;\r\n"
    "lp = (lp > 1) ? lp - 1 : lp;\r\n"
    "y = x * (1 - depth + depth * (0.5 + 0.5 * sin1(lp))) * gain;\r\n";

// Attack rises in a straight line to full, decay falls towards the sustain level, release towards
// silence; times in seconds.
const char kAdsrText[] =
    "polyin gate; polyin attack; polyin decay; polyin sustain; polyin release; polyin rate;\r\n"
    "polyout env; polyboolout alive;\r\n"
    "float e = 0; float rising = 1; float g = 0;\r\n"
    "g = ((gate & 1) > 0.5) ? 1 : 0;\r\n"
    "rising = (g < 0.5) ? 1 : rising;\r\n"
    "rising = (e >= 1) ? 0 : rising;\r\n"
    "e = (g > 0.5) ? ((rising > 0.5) ? min(e + 1 / (rate * max(attack, 0.001)), 1) : "
    "sustain + (e - sustain) * (1 - 1 / (rate * max(decay, 0.001)))) : e * (1 - 1 / (rate * max(release, 0.001)));\r\n"
    "env = e;\r\n"
    "alive = e > 0.0003;\r\n";

// The peak of the input, falling by half in about 30 ms.
const char kPeakText[] = "streamin x; streamout level; float p = 0; p = max(abs(x), p * 0.9995); level = p;\r\n";

// The parts placed in rows below one another, so that the schematic reads as it was built.
struct SRow {
    float x, y;
    SAt Next()
    {
        const SAt at{{x, y}};
        x += 16;
        return at;
    }
};

SRow Row(int n) { return SRow{4, 6 + 14 * static_cast<float>(n)}; }

// A fixed text drawn in an area of the panel.
bool AddTextView(CInstCustom* pModule, CInst* pGui, CInst* pText, int textOutput, const RectF& r, SRow row)
{
    CInst* pArea = AddStringBox(pModule, AreaText(r), row.Next());
    CInst* pColour = AddStringBox(pModule, kTextColour, row.Next());
    CInst* pDraw = AddInst(pModule, kDrawTextTypeId, row.Next());
    return Link(pModule, pGui, 0, pDraw, 0) && Link(pModule, pArea, 0, pDraw, 1) && Link(pModule, pColour, 0, pDraw, 2) &&
           Link(pModule, pText, textOutput, pDraw, 3);
}

CInst* AddFill(CInstCustom* pModule, CInst* pGui, CInst* pArea, const char* pszColour, SRow& row)
{
    CInst* pBrush = AddStringBox(pModule, pszColour, row.Next());
    CInst* pDraw = AddInst(pModule, kDrawRectTypeId, row.Next());
    return Link(pModule, pGui, 0, pDraw, 0) && Link(pModule, pArea, 0, pDraw, 1) && Link(pModule, pBrush, 0, pDraw, 2)
               ? pDraw
               : nullptr;
}

// A control's panel: its own front panel, shown in the parent's panel through the receiver of the
// parent's View. Null when it cannot be made.
CInst* AddPanel(CInstCustom* pModule, float width, float height)
{
    SRow row = Row(0);
    CInst* pReceiver = AddInst(pModule, kWirelessReceiverTypeId, row.Next());
    auto* pGui = static_cast<CInstModuleGui*>(AddInst(pModule, kFrontPanelGuiTypeId, row.Next()));
    if (!pGui || !Link(pModule, pReceiver, 0, pGui, 0))
        return nullptr;
    // The body frames the panel with the margins a framed panel keeps.
    pGui->SetSize(Gdiplus::SizeF(width + kFramedMargins.left + kFramedMargins.right,
                                 height + kFramedMargins.top + kFramedMargins.bottom));
    pGui->SetPanelRect(RectF(kFramedMargins.left, kFramedMargins.top, width, height), true);
    pModule->SetCurrentGui(pGui);
    // A background of its own, so that the control reads the same on any panel and on its body.
    CInst* pWhole = AddStringBox(pModule, AreaText(RectF(0, 0, width, height)), row.Next());
    return AddFill(pModule, pGui, pWhole, kPanelColour, row) ? pGui : nullptr;
}

// A change at the trigger redraws the area.
bool AddRedraw(CInstCustom* pModule, CInst* pGui, CInst* pArea, CInst* pTrigger, int output, SRow& row)
{
    CInst* pRedraw = AddInst(pModule, kRedrawAreaTypeId, row.Next());
    return Link(pModule, pGui, 0, pRedraw, 0) && Link(pModule, pArea, 0, pRedraw, 1) &&
           Link(pModule, pTrigger, output, pRedraw, 2);
}

// A host parameter: a preset of the kind, named by the label, reached by the parent's manager
// over the receiver of the empty name.
CInstPresetBase* AddPreset(CInstCustom* pModule, WORD typeId, CInst* pName, float value, SRow& row)
{
    CInst* pReceiver = AddInst(pModule, kWirelessReceiverTypeId, row.Next());
    auto* pPreset = dynamic_cast<CInstPresetBase*>(AddInst(pModule, typeId, row.Next()));
    if (!pPreset || pPreset->GetInputCount() < 3 || !Link(pModule, pReceiver, 0, pPreset, 0) ||
        !Link(pModule, pName, 0, pPreset, 2))
        return nullptr;
    pPreset->SetHostValue(0, value);
    return pPreset;
}

// The range's end points and the value scaled to it: min + v * (max - min).
CInst* AddScaled(CInstCustom* pModule, CInst* pValue, const SControlDefaults& defaults, SRow& row)
{
    CInst* pMin = AddFloatBox(pModule, defaults.min, row.Next());
    CInst* pMax = AddFloatBox(pModule, defaults.max, row.Next());
    CInst* pSpan = AddInst(pModule, kSubTypeId, row.Next());
    CInst* pTimes = AddInst(pModule, kMulTypeId, row.Next());
    CInst* pPlus = AddInst(pModule, kAddTypeId, row.Next());
    return Link(pModule, pMax, 0, pSpan, 0) && Link(pModule, pMin, 0, pSpan, 1) && Link(pModule, pValue, 0, pTimes, 0) &&
                   Link(pModule, pSpan, 0, pTimes, 1) && Link(pModule, pTimes, 0, pPlus, 0) &&
                   Link(pModule, pMin, 0, pPlus, 1)
               ? pPlus
               : nullptr;
}

// The drag that turns a control: upwards of ten grid units goes through the whole range. The
// preset's value sets where a new drag starts.
CInst* AddDrag(CInstCustom* pModule, CInst* pGui, CInst* pArea, CInstPresetBase* pPreset, SRow& row)
{
    CInst* pMouse = AddInst(pModule, kMouseAreaTypeId, row.Next());
    auto* pDrag = dynamic_cast<CInstMouseDragAccu*>(AddInst(pModule, kDragAccuTypeId, row.Next()));
    CInst* pStep = AddStringBox(pModule, "0,-0.1", row.Next());
    CInst* pToFloat = AddInst(pModule, kPointToFloatTypeId, row.Next());
    CInst* pToPoint = AddInst(pModule, kPointFromFloatTypeId, row.Next());
    if (!pDrag)
        return nullptr;
    pDrag->SetValue(Gdiplus::PointF(0, pPreset->GetHostValue(0)));
    return Link(pModule, pGui, 0, pMouse, 0) && Link(pModule, pArea, 0, pMouse, 1) && Link(pModule, pMouse, 0, pDrag, 0) &&
                   Link(pModule, pStep, 0, pDrag, 3) && Link(pModule, pDrag, 1, pToFloat, 0) &&
                   Link(pModule, pToFloat, 1, pPreset, 1) && Link(pModule, pPreset, 0, pToPoint, 1) &&
                   Link(pModule, pToPoint, 0, pDrag, 4)
               ? pDrag
               : nullptr;
}

// The label above a control and its value below it; the value output of the module is the value
// scaled to the range.
bool AddLabelAndReadout(CInstCustom* pModule, CInst* pGui, CInst* pLabel, CInstPresetBase* pPreset,
                        const SControlDefaults& defaults, float width, SRow row)
{
    CInst* pScaled = AddScaled(pModule, pPreset, defaults, row);
    const RectF readout(0, kControlPanelHeight - 3.5f, width, 3.5f);
    CInst* pReadoutArea = AddStringBox(pModule, AreaText(readout), row.Next());
    return pScaled && AddTextView(pModule, pGui, pLabel, 0, RectF(0, 0, width, 3.5f), Row(8)) &&
           AddTextView(pModule, pGui, pScaled, 0, readout, Row(9)) &&
           AddRedraw(pModule, pGui, pReadoutArea, pPreset, 0, row) &&
           AddModuleOutput(pModule, "Value", pScaled, 0, {{180, 6}});
}

// What every control starts with: its panel, its label and its preset.
struct SControl {
    CInst* pGui = nullptr;
    CInst* pLabel = nullptr;
    CInstPresetBase* pPreset = nullptr;
};

std::string StartControl(CInstCustom* pModule, const SControlDefaults& defaults, float width, WORD presetTypeId, SControl& c)
{
    c.pGui = AddPanel(pModule, width, kControlPanelHeight);
    if (!c.pGui)
        return "no panel";
    SRow row = Row(1);
    c.pLabel = AddStringBox(pModule, defaults.pszLabel, row.Next());
    c.pPreset = c.pLabel ? AddPreset(pModule, presetTypeId, c.pLabel, defaults.value, row) : nullptr;
    return c.pPreset ? "" : "no preset";
}

std::string BuildKnob(CInstCustom* pModule, const SControlDefaults& defaults)
{
    SControl c;
    if (std::string failure = StartControl(pModule, defaults, kKnobPanelWidth, kPresetFloatTypeId, c); !failure.empty())
        return failure;
    CInst* pGui = c.pGui;
    CInst* pLabel = c.pLabel;
    CInstPresetBase* pPreset = c.pPreset;
    SRow row = Row(2);
    const RectF r = KnobDiscRect();
    CInst* pArea = AddStringBox(pModule, AreaText(r), row.Next());
    CInst* pRing = AddStringBox(pModule, AreaText(RectF(r.X + 1, r.Y + 1, r.Width - 2, r.Height - 2)), row.Next());
    CInst* pBrush = AddStringBox(pModule, kBodyColour, row.Next());
    CInst* pTrackPen = AddStringBox(pModule, kTrackPen, row.Next());
    CInst* pValuePen = AddStringBox(pModule, kLitPen, row.Next());
    CInst* pStart = AddFloatBox(pModule, 135, row.Next());
    CInst* pTravel = AddFloatBox(pModule, 270, row.Next());
    row = Row(3);
    CInst* pBody = AddInst(pModule, kDrawEllipseTypeId, row.Next());
    CInst* pTrack = AddInst(pModule, kDrawArcTypeId, row.Next());
    CInst* pSweep = AddInst(pModule, kMulTypeId, row.Next());
    CInst* pValue = AddInst(pModule, kDrawArcTypeId, row.Next());
    SRow dragRow = Row(4);
    bool ok = AddDrag(pModule, pGui, pArea, pPreset, dragRow) &&
              Link(pModule, pGui, 0, pBody, 0) && Link(pModule, pArea, 0, pBody, 1) && Link(pModule, pBrush, 0, pBody, 2) &&
              Link(pModule, pGui, 0, pTrack, 0) && Link(pModule, pRing, 0, pTrack, 1) && Link(pModule, pTrackPen, 0, pTrack, 2) &&
              Link(pModule, pStart, 0, pTrack, 3) && Link(pModule, pTravel, 0, pTrack, 4) &&
              Link(pModule, pPreset, 0, pSweep, 0) && Link(pModule, pTravel, 0, pSweep, 1) &&
              Link(pModule, pGui, 0, pValue, 0) && Link(pModule, pRing, 0, pValue, 1) && Link(pModule, pValuePen, 0, pValue, 2) &&
              Link(pModule, pStart, 0, pValue, 3) && Link(pModule, pSweep, 0, pValue, 4) &&
              AddRedraw(pModule, pGui, pArea, pPreset, 0, row);
    if (!ok || !AddLabelAndReadout(pModule, pGui, pLabel, pPreset, defaults, kKnobPanelWidth, Row(5)))
        return "the knob's parts could not be linked";
    return "";
}

// A vertical slot whose thumb stands at the value; dragged as the knob is.
std::string BuildSlider(CInstCustom* pModule, const SControlDefaults& defaults)
{
    constexpr float kWidth = 7, kTop = 4, kTravel = 6.5f, kThumb = 1.5f;
    SControl c;
    if (std::string failure = StartControl(pModule, defaults, kWidth, kPresetFloatTypeId, c); !failure.empty())
        return failure;
    CInst* pGui = c.pGui;
    CInst* pLabel = c.pLabel;
    CInstPresetBase* pPreset = c.pPreset;
    SRow row = Row(2);
    const RectF slot(kWidth / 2 - 0.75f, kTop, 1.5f, kTravel + kThumb);
    CInst* pArea = AddStringBox(pModule, AreaText(RectF(0, kTop, kWidth, kTravel + kThumb)), row.Next());
    CInst* pSlot = AddStringBox(pModule, AreaText(slot), row.Next());
    // The thumb's top: kTop + (1 - v) * kTravel.
    CInst* pDown = AddFloatBox(pModule, -kTravel, row.Next());
    CInst* pBottom = AddFloatBox(pModule, kTop + kTravel, row.Next());
    CInst* pLeft = AddFloatBox(pModule, 1, row.Next());
    CInst* pThumbWidth = AddFloatBox(pModule, kWidth - 2, row.Next());
    CInst* pThumbHeight = AddFloatBox(pModule, kThumb, row.Next());
    row = Row(3);
    CInst* pTimes = AddInst(pModule, kMulTypeId, row.Next());
    CInst* pTopOf = AddInst(pModule, kAddTypeId, row.Next());
    CInst* pThumbArea = AddInst(pModule, kAreaFromFloatTypeId, row.Next());
    SRow dragRow = Row(4);
    const bool ok = AddFill(pModule, pGui, pSlot, kTrackColour, row) && AddDrag(pModule, pGui, pArea, pPreset, dragRow) &&
                    Link(pModule, pPreset, 0, pTimes, 0) && Link(pModule, pDown, 0, pTimes, 1) &&
                    Link(pModule, pTimes, 0, pTopOf, 0) && Link(pModule, pBottom, 0, pTopOf, 1) &&
                    Link(pModule, pLeft, 0, pThumbArea, 0) && Link(pModule, pTopOf, 0, pThumbArea, 1) &&
                    Link(pModule, pThumbWidth, 0, pThumbArea, 2) && Link(pModule, pThumbHeight, 0, pThumbArea, 3) &&
                    AddFill(pModule, pGui, pThumbArea, kLitColour, row) && AddRedraw(pModule, pGui, pArea, pPreset, 0, row);
    if (!ok || !AddLabelAndReadout(pModule, pGui, pLabel, pPreset, defaults, kWidth, Row(5)))
        return "the slider's parts could not be linked";
    return "";
}

// A click in the lower half of the slot turns it on, in the upper half off; the thumb sits in the
// half clicked.
std::string BuildSwitch(CInstCustom* pModule, const SControlDefaults& defaults)
{
    SControl c;
    if (std::string failure = StartControl(pModule, defaults, kSwitchPanelWidth, kPresetBoolTypeId, c); !failure.empty())
        return failure;
    CInst* pGui = c.pGui;
    CInst* pLabel = c.pLabel;
    CInstPresetBase* pPreset = c.pPreset;
    SRow row = Row(2);
    const RectF r = SwitchSlotRect();
    CInst* pArea = AddStringBox(pModule, AreaText(r), row.Next());
    CInst* pMiddle = AddFloatBox(pModule, r.Y + r.Height / 2, row.Next());
    CInst* pDown = AddFloatBox(pModule, r.Height / 2, row.Next());
    CInst* pLow = AddFloatBox(pModule, r.Y + 0.5f, row.Next());
    CInst* pLeft = AddFloatBox(pModule, r.X + 0.5f, row.Next());
    CInst* pWidth = AddFloatBox(pModule, r.Width - 1, row.Next());
    CInst* pHeight = AddFloatBox(pModule, r.Height / 2 - 1, row.Next());
    row = Row(3);
    CInst* pMouse = AddInst(pModule, kMouseAreaTypeId, row.Next());
    CInst* pPress = AddInst(pModule, kMouseLeftDownTypeId, row.Next());
    CInst* pToFloat = AddInst(pModule, kPointToFloatTypeId, row.Next());
    CInst* pLower = AddInst(pModule, kGreaterTypeId, row.Next());
    CInst* pOffset = AddInst(pModule, kMulTypeId, row.Next());
    CInst* pTop = AddInst(pModule, kAddTypeId, row.Next());
    CInst* pThumbArea = AddInst(pModule, kAreaFromFloatTypeId, row.Next());
    SRow drawRow = Row(4);
    const bool ok = Link(pModule, pGui, 0, pMouse, 0) && Link(pModule, pArea, 0, pMouse, 1) && Link(pModule, pMouse, 0, pPress, 0) &&
                    Link(pModule, pPress, 0, pToFloat, 0) && Link(pModule, pToFloat, 1, pLower, 0) &&
                    Link(pModule, pMiddle, 0, pLower, 1) && Link(pModule, pLower, 0, pPreset, 1) &&
                    AddFill(pModule, pGui, pArea, kBodyColour, drawRow) &&
                    Link(pModule, pPreset, 0, pOffset, 0) && Link(pModule, pDown, 0, pOffset, 1) &&
                    Link(pModule, pOffset, 0, pTop, 0) && Link(pModule, pLow, 0, pTop, 1) &&
                    Link(pModule, pLeft, 0, pThumbArea, 0) && Link(pModule, pTop, 0, pThumbArea, 1) &&
                    Link(pModule, pWidth, 0, pThumbArea, 2) && Link(pModule, pHeight, 0, pThumbArea, 3) &&
                    AddFill(pModule, pGui, pThumbArea, kLitColour, drawRow) &&
                    AddRedraw(pModule, pGui, pArea, pPreset, 0, drawRow) &&
                    AddTextView(pModule, pGui, pLabel, 0, RectF(0, 0, kSwitchPanelWidth, 3.5f), Row(8)) &&
                    AddModuleOutput(pModule, "On", pPreset, 0, {{180, 6}});
    if (!ok)
        return "the switch's parts could not be linked";
    // The link from the click's comparison read it as off.
    pPreset->SetHostValue(0, defaults.value);
    return "";
}

// A button that sends a trigger when pressed.
std::string BuildButton(CInstCustom* pModule)
{
    constexpr float kWidth = 9, kHeight = 5;
    CInst* pGui = AddPanel(pModule, kWidth, kHeight);
    if (!pGui)
        return "no panel";
    SRow row = Row(1);
    CInst* pArea = AddStringBox(pModule, AreaText(RectF(0.5f, 0.5f, kWidth - 1, kHeight - 1)), row.Next());
    CInst* pLabel = AddStringBox(pModule, "Button", row.Next());
    CInst* pMouse = AddInst(pModule, kMouseAreaTypeId, row.Next());
    CInst* pPress = AddInst(pModule, kMouseLeftDownTypeId, row.Next());
    SRow drawRow = Row(2);
    const bool ok = Link(pModule, pGui, 0, pMouse, 0) && Link(pModule, pArea, 0, pMouse, 1) &&
                    Link(pModule, pMouse, 0, pPress, 0) && AddFill(pModule, pGui, pArea, kTrackColour, drawRow) &&
                    AddTextView(pModule, pGui, pLabel, 0, RectF(0, 0, kWidth, kHeight), Row(3)) &&
                    AddModuleOutput(pModule, "Pressed", pPress, 0, {{180, 6}});
    return ok ? "" : "the button's parts could not be linked";
}

// A list of choices that pops up when clicked; its index (from 0) and item are the outputs.
std::string BuildSelector(CInstCustom* pModule)
{
    constexpr float kWidth = 12, kHeight = 3;
    CInst* pGui = AddPanel(pModule, kWidth, kHeight);
    if (!pGui)
        return "no panel";
    SRow row = Row(1);
    CInst* pArea = AddStringBox(pModule, AreaText(RectF(0, 0, kWidth, kHeight)), row.Next());
    CInst* pColour = AddStringBox(pModule, kTextColour, row.Next());
    CInst* pBack = AddStringBox(pModule, kBodyColour, row.Next());
    CInst* pItems = AddStringBox(pModule, "One\r\nTwo\r\nThree", row.Next());
    CInst* pFirst = AddFloatBox(pModule, 0, row.Next());
    CInst* pList = AddInst(pModule, kPopupListTypeId, row.Next());
    SRow drawRow = Row(2);
    const bool ok = AddFill(pModule, pGui, pArea, kBodyColour, drawRow) && Link(pModule, pGui, 0, pList, 0) &&
                    Link(pModule, pArea, 0, pList, 1) && Link(pModule, pFirst, 0, pList, 7) &&
                    Link(pModule, pColour, 0, pList, 3) && Link(pModule, pBack, 0, pList, 4) &&
                    Link(pModule, pItems, 0, pList, 5) && AddModuleOutput(pModule, "Index", pList, 2, {{180, 6}}) &&
                    AddModuleOutput(pModule, "Item", pList, 1, {{180, 10}});
    return ok ? "" : "the selector's parts could not be linked";
}

// A lamp lit while its input is on: the lit disc is drawn at the size the input scales.
std::string BuildLed(CInstCustom* pModule)
{
    constexpr float kSize = 4;
    CInst* pGui = AddPanel(pModule, kSize, kSize);
    if (!pGui)
        return "no panel";
    SRow row = Row(1);
    CInst* pOn = AddInst(pModule, kFloatBoxTypeId, row.Next());
    CInst* pArea = AddStringBox(pModule, AreaText(RectF(0.5f, 0.5f, kSize - 1, kSize - 1)), row.Next());
    CInst* pOff = AddStringBox(pModule, "#3A2024", row.Next());
    CInst* pLit = AddStringBox(pModule, "#FF4040", row.Next());
    CInst* pCorner = AddFloatBox(pModule, 0.5f, row.Next());
    CInst* pFull = AddFloatBox(pModule, kSize - 1, row.Next());
    row = Row(2);
    CInst* pSide = AddInst(pModule, kMulTypeId, row.Next());
    CInst* pLitArea = AddInst(pModule, kAreaFromFloatTypeId, row.Next());
    CInst* pDark = AddInst(pModule, kDrawEllipseTypeId, row.Next());
    CInst* pLamp = AddInst(pModule, kDrawEllipseTypeId, row.Next());
    SRow redrawRow = Row(3);
    const bool ok = AddModuleInput(pModule, "On", pOn, 0, {{0, 6}}) && Link(pModule, pOn, 0, pSide, 0) &&
                    Link(pModule, pFull, 0, pSide, 1) && Link(pModule, pCorner, 0, pLitArea, 0) &&
                    Link(pModule, pCorner, 0, pLitArea, 1) && Link(pModule, pSide, 0, pLitArea, 2) &&
                    Link(pModule, pSide, 0, pLitArea, 3) && Link(pModule, pGui, 0, pDark, 0) &&
                    Link(pModule, pArea, 0, pDark, 1) && Link(pModule, pOff, 0, pDark, 2) &&
                    Link(pModule, pGui, 0, pLamp, 0) && Link(pModule, pLitArea, 0, pLamp, 1) &&
                    Link(pModule, pLit, 0, pLamp, 2) && AddRedraw(pModule, pGui, pArea, pOn, 0, redrawRow);
    return ok ? "" : "the lamp's parts could not be linked";
}

// A timer of the panel's redraws and readings.
CInst* AddTicker(CInstCustom* pModule, SRow& row) { return AddInst(pModule, kTickerTypeId, row.Next()); }

// A bar as high as the peak of the mono input (1 fills it), read 25 times a second.
std::string BuildMeter(CInstCustom* pModule)
{
    constexpr float kWidth = 3, kHeight = 12;
    CInst* pGui = AddPanel(pModule, kWidth, kHeight);
    if (!pGui)
        return "no panel";
    SRow row = Row(1);
    CInstStreamCode* pPeak = AddCode(pModule, kPeakText, row.Next());
    CInst* pTicker = AddTicker(pModule, row);
    CInst* pRead = AddInst(pModule, kStreamToFloatTypeId, row.Next());
    CInst* pArea = AddStringBox(pModule, AreaText(RectF(0, 0, kWidth, kHeight)), row.Next());
    row = Row(2);
    CInst* pUp = AddFloatBox(pModule, -kHeight, row.Next());
    CInst* pBottom = AddFloatBox(pModule, kHeight, row.Next());
    CInst* pZero = AddFloatBox(pModule, 0, row.Next());
    CInst* pWidth = AddFloatBox(pModule, kWidth, row.Next());
    CInst* pRise = AddInst(pModule, kMulTypeId, row.Next());
    CInst* pTop = AddInst(pModule, kAddTypeId, row.Next());
    CInst* pNegRise = AddInst(pModule, kSubTypeId, row.Next());
    CInst* pBar = AddInst(pModule, kAreaFromFloatTypeId, row.Next());
    SRow drawRow = Row(3);
    if (!pPeak)
        return "the peak code did not compile";
    const bool ok = AddModuleInput(pModule, "In", pPeak, 0, {{0, 6}}) && Link(pModule, pPeak, 1, pRead, 0) &&
                    Link(pModule, pTicker, 0, pRead, 1) && Link(pModule, pRead, 0, pRise, 0) &&
                    Link(pModule, pUp, 0, pRise, 1) && Link(pModule, pRise, 0, pTop, 0) &&
                    Link(pModule, pBottom, 0, pTop, 1) && Link(pModule, pZero, 0, pNegRise, 0) &&
                    Link(pModule, pRise, 0, pNegRise, 1) && Link(pModule, pZero, 0, pBar, 0) &&
                    Link(pModule, pTop, 0, pBar, 1) && Link(pModule, pWidth, 0, pBar, 2) &&
                    Link(pModule, pNegRise, 0, pBar, 3) && AddFill(pModule, pGui, pArea, kBodyColour, drawRow) &&
                    AddFill(pModule, pGui, pBar, kLitColour, drawRow) &&
                    AddRedraw(pModule, pGui, pArea, pTicker, 0, drawRow);
    return ok ? "" : "the meter's parts could not be linked";
}

// The last 512 samples of the mono input as a line, -1 at the bottom and 1 at the top.
std::string BuildScope(CInstCustom* pModule)
{
    constexpr float kWidth = 24, kHeight = 12;
    CInst* pGui = AddPanel(pModule, kWidth, kHeight);
    if (!pGui)
        return "no panel";
    SRow row = Row(1);
    CInst* pTicker = AddTicker(pModule, row);
    CInst* pRecord = AddInst(pModule, kStreamToArrayTypeId, row.Next());
    CInst* pSize = AddFloatBox(pModule, 512, row.Next());
    CInst* pArea = AddStringBox(pModule, AreaText(RectF(0, 0, kWidth, kHeight)), row.Next());
    CInst* pPen = AddStringBox(pModule, kLitPen, row.Next());
    CInst* pTopValue = AddFloatBox(pModule, 1, row.Next());
    CInst* pBottomValue = AddFloatBox(pModule, -1, row.Next());
    row = Row(2);
    CInst* pGraph = AddInst(pModule, kDrawLineGraphTypeId, row.Next());
    SRow drawRow = Row(3);
    const bool ok = AddModuleInput(pModule, "In", pRecord, 0, {{0, 6}}) && Link(pModule, pSize, 0, pRecord, 1) &&
                    Link(pModule, pTicker, 0, pRecord, 2) && AddFill(pModule, pGui, pArea, kBodyColour, drawRow) &&
                    Link(pModule, pGui, 0, pGraph, 0) && Link(pModule, pArea, 0, pGraph, 1) &&
                    Link(pModule, pPen, 0, pGraph, 2) && Link(pModule, pRecord, 0, pGraph, 3) &&
                    Link(pModule, pTopValue, 0, pGraph, 4) && Link(pModule, pBottomValue, 0, pGraph, 5) &&
                    AddRedraw(pModule, pGui, pArea, pTicker, 0, drawRow);
    return ok ? "" : "the scope's parts could not be linked";
}

// An octave and a note of keys from middle C, one key a column; a press sends the note on, the
// release its note off, on channel 1.
std::string BuildKeyboard(CInstCustom* pModule)
{
    constexpr int kKeys = 13;
    constexpr float kKey = 2, kHeight = 8;
    constexpr bool kBlack[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
    CInst* pGui = AddPanel(pModule, kKey * kKeys, kHeight);
    if (!pGui)
        return "no panel";
    SRow row = Row(1);
    CInst* pArea = AddStringBox(pModule, AreaText(RectF(0, 0, kKey * kKeys, kHeight)), row.Next());
    CInst* pMouse = AddInst(pModule, kMouseAreaTypeId, row.Next());
    CInst* pDown = AddInst(pModule, kMouseLeftDownTypeId, row.Next());
    CInst* pUp = AddInst(pModule, kMouseLeftUpTypeId, row.Next());
    CInst* pToFloat = AddInst(pModule, kPointToFloatTypeId, row.Next());
    // The note: 60 + the column, the column's fraction dropped by the Int input.
    CInst* pPerKey = AddFloatBox(pModule, 1.0f / kKey, row.Next());
    CInst* pBase = AddFloatBox(pModule, 60, row.Next());
    row = Row(2);
    CInst* pColumn = AddInst(pModule, kMulTypeId, row.Next());
    CInst* pNote = AddInst(pModule, kAddTypeId, row.Next());
    CInst* pVelocity = AddFloatBox(pModule, 100, row.Next());
    CInst* pChannel = AddFloatBox(pModule, 1, row.Next());
    CInst* pOn = AddFloatBox(pModule, 1, row.Next());
    CInst* pOff = AddFloatBox(pModule, 0, row.Next());
    CInst* pNoteOn = AddInst(pModule, kNoteEventTypeId, row.Next());
    CInst* pNoteOff = AddInst(pModule, kNoteEventTypeId, row.Next());
    bool ok = Link(pModule, pGui, 0, pMouse, 0) && Link(pModule, pArea, 0, pMouse, 1) && Link(pModule, pMouse, 0, pDown, 0) &&
              Link(pModule, pMouse, 0, pUp, 0) && Link(pModule, pDown, 0, pToFloat, 0) &&
              Link(pModule, pToFloat, 0, pColumn, 0) && Link(pModule, pPerKey, 0, pColumn, 1) &&
              Link(pModule, pColumn, 0, pNote, 0) && Link(pModule, pBase, 0, pNote, 1);
    for (CInst* pEvent : {pNoteOn, pNoteOff})
        ok = ok && Link(pModule, pNote, 0, pEvent, 0) && Link(pModule, pVelocity, 0, pEvent, 1) &&
             Link(pModule, pChannel, 0, pEvent, 2);
    ok = ok && Link(pModule, pOn, 0, pNoteOn, 3) && Link(pModule, pOff, 0, pNoteOff, 3) &&
         Link(pModule, pDown, 0, pNoteOn, 4) && Link(pModule, pUp, 0, pNoteOff, 4);
    CInst* pOut = ok ? AddModuleOutput(pModule, "MIDI", pNoteOn, 0, {{180, 6}}) : nullptr;
    ok = pOut && Link(pModule, pNoteOff, 0, pOut, 0);
    for (int k = 0; ok && k < kKeys; ++k) {
        SRow keyRow = Row(3 + k);
        const bool black = kBlack[k % 12];
        const RectF key(kKey * static_cast<float>(k) + 0.1f, black ? 0 : 0.1f, kKey - 0.2f, black ? kHeight * 0.65f : kHeight - 0.2f);
        ok = AddFill(pModule, pGui, AddStringBox(pModule, AreaText(key), keyRow.Next()), black ? kBodyColour : "#E8ECF0",
                     keyRow) != nullptr;
    }
    return ok ? "" : "the keyboard's parts could not be linked";
}

// The engine's sample rate at an input of pInner.
bool AddRate(CInstCustom* pModule, CInst* pInner, int input, SAt at)
{
    return Link(pModule, AddInst(pModule, kSampleRateTypeId, at), 0, pInner, input);
}

std::string BuildAdsr(CInstCustom* pModule)
{
    CInstStreamCode* pCode = AddCode(pModule, kAdsrText, {{30, 6}});
    if (!pCode)
        return "the envelope code did not compile";
    const char* const names[] = {"Gate", "Attack", "Decay", "Sustain", "Release"};
    for (int i = 0; i < 5; ++i)
        if (!AddModuleInput(pModule, names[i], pCode, i, {{2, 6 + 4 * static_cast<float>(i)}}))
            return "the envelope's inputs could not be made";
    // The voice's gate envelope follows alive, which keeps a released voice sounding to the end.
    CInst* pGate = AddInst(pModule, kEnvelopeTypeId, {{44, 14}});
    CInstStreamCode* pLevel = AddCode(pModule, kVoiceLevelText, {{56, 6}});
    if (!pGate || !pLevel || !AddRate(pModule, pCode, 5, {{16, 30}}) || !Link(pModule, pCode, 1, pLevel, 0) ||
        !Link(pModule, pCode, 2, pGate, 0) || !Link(pModule, pGate, 0, pLevel, 1) ||
        !AddModuleOutput(pModule, "Env", pLevel, 1, {{70, 6}}))
        return "the envelope's outputs could not be made";
    return "";
}

// MIDI in, voices through the oscillator, filter and envelope code, summed to one mono output.
std::string BuildVoice(CInstCustom* pModule)
{
    CInst* pToVoices = AddInst(pModule, kMidiToVoicesTypeId, {{12, 6}});
    CInst* pVoices = AddInst(pModule, kVoicesTypeId, {{24, 6}});
    CInstStreamCode* pVoice = AddCode(pModule, kVoiceText, {{44, 6}});
    CInst* pEnvelope = AddInst(pModule, kEnvelopeTypeId, {{66, 26}});
    CInstStreamCode* pLevel = AddCode(pModule, kVoiceLevelText, {{78, 6}});
    CInst* pSum = AddInst(pModule, kPolyToMonoTypeId, {{100, 6}});
    if (!pToVoices || !pVoices || !pVoice || !pEnvelope || !pLevel || !pSum)
        return "a part of the voice was not made (or its code did not compile)";
    bool ok = AddModuleInput(pModule, "MIDI", pToVoices, 0, {{2, 6}}) && Link(pModule, pToVoices, 0, pVoices, 0) &&
              Link(pModule, pVoices, kVoicesFrequency, pVoice, 0) && Link(pModule, pVoices, kVoicesGate, pVoice, 1) &&
              Link(pModule, pVoices, kVoicesVelocity, pVoice, 2) && Link(pModule, pVoice, 2, pEnvelope, 0) &&
              Link(pModule, pVoice, 1, pLevel, 0) && Link(pModule, pEnvelope, 0, pLevel, 1) &&
              Link(pModule, pLevel, 1, pSum, 0) && AddRate(pModule, pVoice, 7, {{30, 40}}) &&
              AddModuleOutput(pModule, "Out", pSum, 0, {{112, 6}});
    const char* const names[] = {"Cutoff", "Resonance", "Release", "Wave"};
    for (int i = 0; ok && i < 4; ++i)
        ok = AddModuleInput(pModule, names[i], pVoice, 3 + i, {{2, 14 + 4 * static_cast<float>(i)}});
    return ok ? "" : "the voice's parts could not be linked";
}

std::string BuildTremolo(CInstCustom* pModule)
{
    CInstStreamCode* pCode = AddCode(pModule, kTremoloText, {{30, 6}});
    if (!pCode)
        return "the tremolo code did not compile";
    bool ok = AddModuleInput(pModule, "In", pCode, 0, {{2, 6}}) && AddRate(pModule, pCode, 3, {{16, 20}}) &&
              AddModuleOutput(pModule, "Out", pCode, 1, {{56, 6}});
    ok = ok && AddModuleInput(pModule, "Depth", pCode, 1, {{2, 10}}) && AddModuleInput(pModule, "Gain", pCode, 2, {{2, 14}});
    return ok ? "" : "the tremolo's parts could not be linked";
}

// Two channels to the sound card's output, and on to the module's outputs, which a plug-in hands
// to its host.
std::string BuildStereoOutput(CInstCustom* pModule)
{
    CInst* pDevice = AddInst(pModule, kTypeIdStreamDirectSoundOut, {{30, 14}});
    if (!pDevice || pDevice->GetInputCount() < 2)
        return "no device output";
    const char* const names[] = {"Left", "Right"};
    for (int channel = 0; channel < 2; ++channel) {
        const float y = 6 + 4 * static_cast<float>(channel);
        CInst* pIn = AddModuleInput(pModule, names[channel], pDevice, channel, {{2, y}});
        if (!pIn || !AddModuleOutput(pModule, names[channel], pIn, 0, {{56, y}}))
            return "the output's channels could not be made";
    }
    return "";
}

std::string BuildDefaultKnob(CInstCustom* pModule) { return BuildKnob(pModule, SControlDefaults{"Knob"}); }
std::string BuildDefaultSlider(CInstCustom* pModule) { return BuildSlider(pModule, SControlDefaults{"Slider"}); }
std::string BuildDefaultSwitch(CInstCustom* pModule) { return BuildSwitch(pModule, SControlDefaults{"Switch", 0, 1, 0}); }

CInstCustom* AddBuiltModule(CInstCustom* pParent, const char* pszHelp, SAt at, std::string& failure,
                            const std::function<std::string(CInstCustom*)>& build)
{
    auto* pModule = static_cast<CInstCustom*>(AddInst(pParent, kModuleTypeId, at));
    if (!pModule) {
        failure = "no module";
        return nullptr;
    }
    failure = build(pModule);
    if (failure.empty() && pszHelp) {
        CInst* pHelp = AddInst(pModule, kHelpComponentTypeId, {{2, 1}});
        if (!Link(pModule, AddStringBox(pModule, pszHelp, {{-14, 1}}), 0, pHelp, 0))
            failure = "no help text";
    }
    return failure.empty() ? pModule : nullptr;
}

} // namespace

// How a control's preset becomes a host parameter.
#define HOST_PARAMETER_HELP                                                                                        \
    "Its value is a host parameter named by the label once a preset manager reaches it: link the manager of the " \
    "module above to a wireless output with no name."

const std::vector<SSystemModule>& GetSystemModules()
{
    static const std::vector<SSystemModule> modules = {
        {"Knob", "A rotary knob with its label above it and its value below: drag up or down to turn it. The value "
                 "runs from Min to Max (set inside, with the label). " HOST_PARAMETER_HELP,
         {kTagControls}, &BuildDefaultKnob},
        {"Slider", "A vertical slider with its label and value: drag the thumb up or down. The value runs from Min "
                   "to Max (set inside, with the label). " HOST_PARAMETER_HELP,
         {kTagControls}, &BuildDefaultSlider},
        {"Toggle Switch", "A switch: click its lower half to turn it on, its upper half to turn it off. "
                          HOST_PARAMETER_HELP,
         {kTagControls}, &BuildDefaultSwitch},
        {"Push Button", "A button that sends a trigger each time it is pressed.", {kTagControls}, &BuildButton},
        {"List Selector", "A list of choices that opens when clicked; outputs the index (from 0) and the text of the "
                     "choice.",
         {kTagControls}, &BuildSelector},
        {"LED", "A lamp that lights while its input is on.", {kTagDisplays}, &BuildLed},
        {"Level Meter", "A bar showing the peak level of a mono stream (full at 1).", {kTagDisplays}, &BuildMeter},
        {"Oscilloscope", "A scope view of the last 512 samples of a mono stream, from -1 to 1.", {kTagDisplays},
         &BuildScope},
        {"MIDI Keyboard", "Keys from middle C up an octave: a click plays the note and sends it to the MIDI output.",
         {kTagControls, kTagMidi}, &BuildKeyboard},
        {"ADSR Envelope", "An attack, decay, sustain and release envelope for each voice, opened by the voices' "
                          "gate: Attack, Decay and Release in seconds, Sustain from 0 to 1.",
         {kTagSynthesis}, &BuildAdsr},
        {"Poly Synth Voice", "A polyphonic synthesizer voice played by MIDI: a saw (Wave off) or square (Wave on) "
                             "oscillator through a resonant low-pass filter under an envelope, summed to a mono "
                             "stream. Cutoff, Resonance and Release run from 0 to 1.",
         {kTagSynthesis, kTagMidi}, &BuildVoice},
        {"Tremolo", "A 5 Hz tremolo of the mono input: Depth from 0 (none) to 1 (down to silence), and the "
                    "output's Gain.", {kTagEffects},
         &BuildTremolo},
        {"Stereo Output", "Plays two streams on the sound card's output and passes them on to the module's outputs, "
                          "which a plug-in hands to its host.",
         {kTagAudioOut}, &BuildStereoOutput},
    };
    return modules;
}
#undef HOST_PARAMETER_HELP

const SSystemModule* FindSystemModule(const char* pszName)
{
    for (const SSystemModule& module : GetSystemModules())
        if (std::string(module.pszName) == pszName)
            return &module;
    return nullptr;
}

CInstCustom* AddSystemModule(CInstCustom* pParent, const char* pszName, SAt at, std::string& failure)
{
    const SSystemModule* pSpec = FindSystemModule(pszName);
    if (!pSpec) {
        failure = std::string("no system module ") + pszName;
        return nullptr;
    }
    return AddBuiltModule(pParent, pSpec->pszHelp, at, failure, pSpec->pfnBuild);
}

CInstCustom* AddKnobModule(CInstCustom* pParent, const SControlDefaults& defaults, SAt at, std::string& failure)
{
    return AddBuiltModule(pParent, FindSystemModule("Knob")->pszHelp, at, failure,
                          [&defaults](CInstCustom* p) { return BuildKnob(p, defaults); });
}

CInstCustom* AddSwitchModule(CInstCustom* pParent, const SControlDefaults& defaults, SAt at, std::string& failure)
{
    return AddBuiltModule(pParent, FindSystemModule("Toggle Switch")->pszHelp, at, failure,
                          [&defaults](CInstCustom* p) { return BuildSwitch(p, defaults); });
}

void PlacePanel(CInstCustom* pModule, const Gdiplus::PointF& at)
{
    if (CInstModuleGui* pGui = pModule->GetFrontPanelGui())
        pGui->SetOrigin(at);
}

bool ShareWithInnerModules(CInstCustom* pParent, CInst* pSource, SAt at)
{
    return Link(pParent, pSource, 0, AddInst(pParent, kWirelessSenderTypeId, at), 0);
}

RectF KnobDiscRect() { return RectF(0.5f, 3.5f, 8.0f, 8.0f); }
RectF SwitchSlotRect() { return RectF(1.0f, 3.5f, 3.0f, 8.0f); }
