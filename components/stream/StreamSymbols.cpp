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

struct SSymbolRow {
    int typeId;
    const char* pszTitle;
    std::vector<SConnectorRow> inputs;
    std::vector<SConnectorRow> outputs;
};

constexpr UINT kIdsStreamHelp = 11106;

const std::vector<SConnectorRow> kOscInputs = {
    {kConnectorStreamDouble, "Freq", "Frequency (1 is half the sample rate)"},
    {kConnectorStreamDouble, "Phase", "Phase offset in cycles"},
    {kConnectorStreamBoolean, "Sync", "Restarts the phase when it turns true"},
};
const std::vector<SConnectorRow> kOscOutputs = {{kConnectorStreamDouble, "Out", ""}};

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
        p->AddHelpText(LoadResString(kIdsStreamHelp));
    }
}
