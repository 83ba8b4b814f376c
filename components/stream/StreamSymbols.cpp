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

struct SSymbolRow {
    int typeId;
    const char* pszTitle;
    std::vector<SConnectorRow> inputs;
    std::vector<SConnectorRow> outputs;
    UINT helpId = kIdsStreamHelp;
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

const std::vector<SSymbolRow>& Rows()
{
    static const std::vector<SSymbolRow> s_rows = {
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
