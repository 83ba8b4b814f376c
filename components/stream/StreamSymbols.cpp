#include "components/stream/StreamSymbols.h"

#include <vector>

#include "core/ConnectorTypes.h"
#include "core/InstSymbol.h"
#include "core/SymbolTable.h"
#include "platform/win32/Resources.h"

namespace {

struct SConnectorRow {
    int type;
    const char* pszLabel;
    const char* pszDescription;
};

constexpr UINT kIdsStreamHelp = 11106;
constexpr UINT kIdsMathsHelp = 11103;
constexpr UINT kIdsCompareHelp = 11116;
constexpr UINT kIdsCounterHelp = 11115;
constexpr UINT kIdsConvertHelp = 11114;
constexpr UINT kIdsHostHelp = 11121;
constexpr UINT kIdsMemHelp = 11119;
constexpr UINT kIdsArrayHelp = 11113;

// Std: a laid-out face with the title; Inline: one input and one or two outputs around the face text;
// Output: the output face of a value source, titled with its text.
enum class EFace { Std, Inline, Output };

constexpr UINT kIdsPolyHelp = 11114;

struct SSymbolRow {
    int typeId;
    const char* pszTitle;
    std::vector<SConnectorRow> inputs;
    std::vector<SConnectorRow> outputs;
    UINT helpId = kIdsStreamHelp;
    EFace face = EFace::Std;
    const char* pszFaceText = "";
    float width = 0.0f;
};

const std::vector<SConnectorRow> kOscInputs = {
    {kConnectorStreamDouble, "Freq", "Frequency (1 is half the sample rate)"},
    {kConnectorStreamDouble, "Phase", "Phase offset in cycles"},
    {kConnectorStreamBoolean, "Sync", "Restarts the phase when it turns true"},
};
const std::vector<SConnectorRow> kOscOutputs = {{kConnectorStreamDouble, "Out", ""}};

const std::vector<SConnectorRow> kFloatOne = {{kConnectorStream, "", ""}};
const std::vector<SConnectorRow> kFloatTwo = {{kConnectorStream, "", ""}, {kConnectorStream, "", ""}};
const std::vector<SConnectorRow> kFloatOut = {{kConnectorStream, "", ""}};
const std::vector<SConnectorRow> kDoubleOne = {{kConnectorStreamDouble, "", ""}};
const std::vector<SConnectorRow> kDoubleTwo = {{kConnectorStreamDouble, "", ""}, {kConnectorStreamDouble, "", ""}};
const std::vector<SConnectorRow> kDoubleOut = {{kConnectorStreamDouble, "", ""}};
const std::vector<SConnectorRow> kBooleanOut = {{kConnectorStreamBoolean, "", ""}};
const std::vector<SConnectorRow> kNone = {};
const std::vector<SConnectorRow> kMidiIn = {{kConnectorMidi, "", ""}};

std::vector<SConnectorRow> SelectInputs(int streamType)
{
    return {{streamType, "False", "Taken where the condition is false"},
            {streamType, "True", "Taken where the condition is true"},
            {kConnectorStreamBoolean, "Cond", "Condition"}};
}

std::vector<SConnectorRow> SpectrumInputs(const char* pszFirst, const char* pszSecond)
{
    return {{kConnectorFloatArray, pszFirst, ""},
            {kConnectorFloatArray, pszSecond, ""},
            {kConnectorTrigger, "Go", "Compute now"}};
}

std::vector<SConnectorRow> SpectrumOutputs(const char* pszFirst, const char* pszSecond)
{
    return {{kConnectorFloatArray, pszFirst, ""}, {kConnectorFloatArray, pszSecond, ""}};
}

std::vector<SConnectorRow> Lanes(int type, bool bInputs)
{
    std::vector<SConnectorRow> rows;
    static const char* const kLabels[] = {"1", "2", "3", "4"};
    static const char* const kInputTexts[] = {"Lane 1", "Lane 2", "Lane 3", "Lane 4"};
    for (int k = 0; k < 4; ++k)
        rows.push_back({type, kLabels[k], bInputs ? kInputTexts[k] : ""});
    return rows;
}

const std::vector<SConnectorRow> kPolyIn = {{kConnectorPoly, "", ""}};
const std::vector<SConnectorRow> kMonoOut = {{kConnectorMono, "", ""}, {kConnectorString, "", ""}};
const std::vector<SConnectorRow> kMono4Out = {{kConnectorMono4, "", ""}, {kConnectorString, "", ""}};
const std::vector<SConnectorRow> kHopIn = {{kConnectorPoly, "", ""}, {kConnectorInt, "Hop", "Samples between collections"}};

const std::vector<SSymbolRow>& Rows()
{
    static const std::vector<SSymbolRow> s_rows = {
        {1112, "MonoMin", kPolyIn, kMonoOut, kIdsPolyHelp, EFace::Inline, "m", 6},
        {1113, "MonoMax", kPolyIn, kMonoOut, kIdsPolyHelp, EFace::Inline, "M", 6},
        {1165, "Hop", kHopIn, kMonoOut, kIdsPolyHelp},
        {1167, "Mono", {{kConnectorMono, "", ""}}, {{kConnectorPoly, "", ""}}, kIdsPolyHelp, EFace::Inline, "Mono", 7},
        {1173, "Poly", kPolyIn, kMono4Out, kIdsPolyHelp, EFace::Inline, "", 6},
        {1174, "MonoMin", kPolyIn, kMono4Out, kIdsPolyHelp, EFace::Inline, "m", 6},
        {1175, "MonoMax", kPolyIn, kMono4Out, kIdsPolyHelp, EFace::Inline, "M", 6},
        {1176, "Hop", kHopIn, kMono4Out, kIdsPolyHelp},
        {1177,
         "Selective",
         {{kConnectorPoly, "", ""}, {kConnectorMono, "Select", "Index of the voice process"}},
         kMono4Out,
         kIdsPolyHelp},
        {1148, "Sine", kOscInputs, kOscOutputs},
        {1149, "Saw", kOscInputs, kOscOutputs},
        {1150, "Triangle", kOscInputs, kOscOutputs},
        {1157,
         "Biquad",
         {{kConnectorStreamDouble, "In", "Signal"},
          {kConnectorStreamDouble, "b0", ""},
          {kConnectorStreamDouble, "b1", ""},
          {kConnectorStreamDouble, "b2", ""},
          {kConnectorStreamDouble, "a1", ""},
          {kConnectorStreamDouble, "a2", ""}},
         {{kConnectorStreamDouble, "Out", ""}}},
        {1158,
         "Biquad Coefs",
         {{kConnectorStreamDouble, "Cutoff", "Cutoff (1 is half the sample rate)"},
          {kConnectorStreamDouble, "Q", "Resonance"}},
         {{kConnectorStreamDouble, "b0", ""},
          {kConnectorStreamDouble, "b1", ""},
          {kConnectorStreamDouble, "b2", ""},
          {kConnectorStreamDouble, "a1", ""},
          {kConnectorStreamDouble, "a2", ""}}},
        {1141,
         "Delay",
         {{kConnectorStreamDouble, "In", "Signal"}, {kConnectorInt, "Length", "Delay in samples"}},
         {{kConnectorStreamDouble, "Out", ""}}},
        {1143, "Sample Delay", {{kConnectorStreamDouble, "In", ""}}, {{kConnectorStreamDouble, "Out", ""}}},
        {1114, "Div", kDoubleTwo, kDoubleOut, kIdsMathsHelp},
        {1118, "Min", kDoubleTwo, kDoubleOut, kIdsMathsHelp},
        {1119, "Max", kDoubleTwo, kDoubleOut, kIdsMathsHelp},
        {1132, "Reciprocal", kDoubleOne, kDoubleOut, kIdsMathsHelp},
        {1133, "Abs", kFloatOne, kFloatOut, kIdsMathsHelp},
        {1134, "Abs", kDoubleOne, kDoubleOut, kIdsMathsHelp},
        {1135, "Inv", kFloatOne, kFloatOut, kIdsMathsHelp},
        {1136, "Inv", kDoubleOne, kDoubleOut, kIdsMathsHelp},
        {1137, "Sqrt", kFloatOne, kFloatOut, kIdsMathsHelp},
        {1138, "Sqrt", kDoubleOne, kDoubleOut, kIdsMathsHelp},
        {1123, "Equal", kFloatTwo, kBooleanOut, kIdsCompareHelp},
        {1124, "Equal", kDoubleTwo, kBooleanOut, kIdsCompareHelp},
        {1125, "Less", kDoubleTwo, kBooleanOut, kIdsCompareHelp},
        {1126, "LessEq", kDoubleTwo, kBooleanOut, kIdsCompareHelp},
        {1127, "Greater", kDoubleTwo, kBooleanOut, kIdsCompareHelp},
        {1128, "GreaterEq", kDoubleTwo, kBooleanOut, kIdsCompareHelp},
        {1146, "Cos1", kDoubleOne, kDoubleOut, kIdsMathsHelp},
        {1144, "Counter", {{kConnectorTrigger, "Reset", "Restarts the count at 0"}}, kDoubleOut, kIdsCounterHelp},
        {1105, "Floor", kDoubleOne, kDoubleOut, kIdsMathsHelp, EFace::Inline, "Floor", 8},
        {1106, "Floor", kFloatOne, kFloatOut, kIdsMathsHelp, EFace::Inline, "Floor", 8},
        {1107, "Ceil", kDoubleOne, kDoubleOut, kIdsMathsHelp, EFace::Inline, "Ceil", 8},
        {1108, "Ceil", kFloatOne, kFloatOut, kIdsMathsHelp, EFace::Inline, "Ceil", 8},
        {1120, "Trunc", kDoubleOne, kDoubleOut, kIdsMathsHelp, EFace::Inline, "Trunc", 8},
        {1121, "Round", kFloatOne, kFloatOut, kIdsMathsHelp, EFace::Inline, "Round", 8},
        {1122, "Trunc", kFloatOne, kFloatOut, kIdsMathsHelp, EFace::Inline, "Trunc", 8},
        {1129,
         "Array Read",
         {{kConnectorFloatArray, "Array", "Values (up to 2048)"}, {kConnectorStream, "Index", "Entry to read"}},
         {{kConnectorStream, "Out", ""}}},
        {1130, "Pack", Lanes(kConnectorMonoDouble, true), {{kConnectorMono4Double, "Out", ""}}, kIdsConvertHelp},
        {1131, "Unpack", {{kConnectorMono4Double, "In", ""}}, Lanes(kConnectorMonoDouble, false), kIdsConvertHelp},
        {1139, "Select", SelectInputs(kConnectorStream), kFloatOut, kIdsCompareHelp},
        {1140, "Select", SelectInputs(kConnectorStreamDouble), kDoubleOut, kIdsCompareHelp},
        {1142, "Playing", kNone, kBooleanOut, kIdsHostHelp, EFace::Output, "Playing", 9},
        {1145, "Sin1", kDoubleOne, kDoubleOut, kIdsMathsHelp, EFace::Inline, "Sin1", 7},
        {1147, "Tan1", kDoubleOne, kDoubleOut, kIdsMathsHelp, EFace::Inline, "Tan1", 7},
        {1151, "ToFreq", kDoubleOne, kDoubleOut, kIdsMathsHelp, EFace::Inline, "P-F", 7},
        {1152, "Sample Pos", kNone, kDoubleOut, kIdsHostHelp, EFace::Output, "Sample Pos", 9},
        {1153, "PPQ Pos", kNone, kDoubleOut, kIdsHostHelp, EFace::Output, "PPQ Pos", 9},
        {1154, "Bar Start", kNone, kDoubleOut, kIdsHostHelp, EFace::Output, "Bar Start", 9},
        {1155,
         "Time Signature",
         kNone,
         {{kConnectorStreamDouble, "Num", "Numerator"}, {kConnectorStreamDouble, "Den", "Denominator"}},
         kIdsHostHelp},
        {1156, "Tempo", kNone, kDoubleOut, kIdsHostHelp, EFace::Output, "Tempo", 9},
        {1178,
         "Create Wave Table",
         {{kConnectorFloatArray, "Wave", "One cycle of the wave"},
          {kConnectorBoolean, "DC", "Keep the constant part"},
          {kConnectorIntArray, "Harmonics", "Harmonics of each table (optional)"},
          {kConnectorTrigger, "Build", "Build the tables now"}},
         {{kConnectorMem, "Tables", ""}, {kConnectorTrigger, "Built", ""}},
         kIdsMemHelp},
        {1179,
         "Mem to Float Array",
         {{kConnectorMem, "Mem", ""},
          {kConnectorInt, "Offset", "Offset in floats"},
          {kConnectorInt, "Count", "Number of floats (below 1: to the end)"},
          {kConnectorTrigger, "Get", "Copy the floats now"}},
         {{kConnectorFloatArray, "Floats", ""}},
         kIdsMemHelp},
        {1180,
         "Mem Section",
         {{kConnectorMem, "Mem", "Source"},
          {kConnectorInt, "Offset", "Byte offset"},
          {kConnectorInt, "Length", "Length in bytes (below 1: to the end)"},
          {kConnectorTrigger, "Cut", "Make the section now"}},
         {{kConnectorMem, "Section", "A copy of the bytes"}},
         kIdsMemHelp},
        {1181,
         "Mem Copy",
         {{kConnectorMem, "Target", ""},
          {kConnectorInt, "Offset", "Byte offset in the target"},
          {kConnectorMem, "Source", ""},
          {kConnectorTrigger, "Copy", "Copy now"}},
         kNone,
         kIdsMemHelp},
        {1182,
         "Mem Info",
         {{kConnectorMem, "Mem", ""}},
         {{kConnectorInt, "AddrHi", "Upper 32 bits of the address"},
          {kConnectorInt, "AddrLo", "Lower 32 bits of the address"},
          {kConnectorInt, "Size", "Size in bytes"},
          {kConnectorInt, "Channels", "Channel count"}},
         kIdsMemHelp},
        {1195, "FFT", SpectrumInputs("Re", "Im"), SpectrumOutputs("Re", "Im"), kIdsArrayHelp},
        {1196, "IFFT", SpectrumInputs("Re", "Im"), SpectrumOutputs("Re", "Im"), kIdsArrayHelp},
        {1197, "To Mag Phase", SpectrumInputs("Re", "Im"), SpectrumOutputs("Mag", "Phase"), kIdsArrayHelp},
        {1198, "From Mag Phase", SpectrumInputs("Mag", "Phase"), SpectrumOutputs("Re", "Im"), kIdsArrayHelp},
        {1183,
         "Wave Array Read",
         {{kConnectorMemArray, "Waves", "Memory array"},
          {kConnectorStream, "Wave", "Block index"},
          {kConnectorStream, "Index", "Frame index"}},
         {{kConnectorStream, "L", "Left"}, {kConnectorStream, "R", "Right"}},
         kIdsMemHelp},
        {1184,
         "Wave Table Read",
         {{kConnectorMem, "Tables", "Square set of tables"},
          {kConnectorStream, "Freq", "Frequency (1 is half the sample rate)"},
          {kConnectorStream, "Phase", "Phase offset in cycles"},
          {kConnectorStreamBoolean, "Sync", "Restarts the phase when it turns true"}},
         {{kConnectorStream, "Out", ""}},
         kIdsMemHelp},
        {1186,
         "MIDI CC",
         {{kConnectorMidi, "Midi", ""},
          {kConnectorInt, "CC", "Controller number"},
          {kConnectorFloat, "Min", "Value at 0 (default 0)"},
          {kConnectorFloat, "Max", "Value at 127 (default 1)"},
          {kConnectorFloat, "Init", "Value before the first message"}},
         {{kConnectorStream, "Out", ""}}},
        {1187, "Aftertouch", kMidiIn, kFloatOut, kIdsStreamHelp, EFace::Inline, "ATouch", 8},
        {1188, "PitchBend", kMidiIn, kFloatOut, kIdsStreamHelp, EFace::Inline, "PBend", 8},
    };
    return s_rows;
}

} // namespace

void BuildStreamSymbols(CInstSymbolTable& table, ITextMeasurer* pMeasure, int firstId, int lastId)
{
    for (const SSymbolRow& row : Rows()) {
        if (row.typeId < firstId || row.typeId > lastId)
            continue;
        CInstSymbol* p = CreateInstSymbol(table, row.typeId);
        if (row.face == EFace::Inline && row.outputs.size() == 2) {
            p->MakeInlineFace1In2Out(row.inputs.at(0).type, row.outputs.at(0).type, row.outputs.at(1).type,
                                     row.pszTitle, row.pszFaceText, row.width);
        } else if (row.face == EFace::Inline) {
            p->MakeInlineFace1In1Out(row.inputs.at(0).type, row.outputs.at(0).type, row.pszTitle, row.pszFaceText,
                                     row.width);
        } else if (row.face == EFace::Output) {
            p->MakeOutputFace(row.outputs.at(0).type, 1, row.pszFaceText, row.width);
        }
        if (row.face != EFace::Std) {
            AddSymbolFlags(p, kSymbolFlagToolbox | kSymbolFlagBit1);
            p->AddHelpText(LoadResString(row.helpId));
            continue;
        }
        CInstSymbolLayoutGuard layout(pMeasure, p);
        p->SetTitle(row.pszTitle, true);
        int n = 1;
        for (const SConnectorRow& c : row.inputs)
            p->AddLabelledInput(n++, c.type, c.pszLabel, c.pszDescription, 0.0f);
        n = 1;
        for (const SConnectorRow& c : row.outputs)
            p->AddLabelledOutput(n++, c.type, c.pszLabel, c.pszDescription, 0.0f);
        AddSymbolFlags(p, kSymbolFlagToolbox | kSymbolFlagBit1);
        p->AddHelpText(LoadResString(row.helpId));
    }
}
