// The compile passes of the routing components as a routing change runs them: offsets, the code of
// the four passes and data initialisation, for a 32 x 32 modulation matrix with every pair routed and
// for a bus of 64 stream members from creator to extractor. Target: well under 1 ms each.

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "components/logic/BusComponents.h"
#include "components/logic/ModMatrix.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/Link.h"
#include "core/StreamForwarding.h"
#include "engine/Synth.h"
#include "plugin/StringHelpers.h"

namespace {

// One Mono output whose variable the passes place.
class CProducer : public CInst {
public:
    explicit CProducer(CInstCustom* pParent) : CInst(0, pParent, nullptr)
    {
        m_outputs.push_back(new CConnectorOut(this, 0, 0, 0));
        m_outputs.back()->SetType(kConnectorMono);
    }
    void R2L_AllocateOffsets(DWORD, int& offset, int) override
    {
        m_offset = offset;
        offset += 16;
    }
    int R2L_GetOffset(DWORD, int) override { return m_offset; }
    int m_offset = 0;
};

// Mono inputs, as stream consumers have; the text source of a routing or names input.
class CConsumer : public CInst {
public:
    CConsumer(CInstCustom* pParent, int count, int type) : CInst(0, pParent, nullptr)
    {
        for (int i = 0; i < count; ++i) {
            m_inputs.push_back(new CConnectorIn(this, i, 0, 0));
            m_inputs.back()->SetType(type);
        }
    }
};

class CText : public CInst {
public:
    CText(CInstCustom* pParent, const CString& text) : CInst(0, pParent, nullptr), m_text(text)
    {
        m_outputs.push_back(new CConnectorOut(this, 0, 0, 0));
        m_outputs.back()->SetType(kConnectorString);
    }
    CString R2L_GetString(DWORD, int) override { return m_text; }
    CString m_text;
};

class CSchematic {
public:
    ~CSchematic()
    {
        m_parts.clear();
        m_module.GetContents().clear();
    }
    template <class T> T* Add(std::unique_ptr<T> p)
    {
        T* raw = p.get();
        raw->SetContentsIndex(static_cast<short>(m_module.GetContents().size()));
        m_module.GetContents().push_back(raw);
        m_parts.push_back(std::move(p));
        return raw;
    }
    template <class T> T* Make(WORD typeId)
    {
        return Add(std::unique_ptr<T>(static_cast<T*>(CreateInstById(typeId, &m_module, nullptr))));
    }
    void Connect(CInst* pFrom, int output, CInst* pTo, int input)
    {
        auto* pLink = new CLink(&m_module);
        pLink->SetFrom(pFrom->GetOutput(output));
        pLink->SetTo(pTo->GetInput(input));
        m_module.GetLinks().push_back(pLink);
        pLink->NotifyEnds();
    }
    DWORD NewId() { return m_synth.NewPassId(); }

    CSynth m_synth;
    CInstCustom m_module{0, nullptr, nullptr, &m_synth};

private:
    std::vector<std::unique_ptr<CInst>> m_parts;
};

void RunPasses(benchmark::State& state, CSchematic& schematic, CInst* pEnd, int outputs)
{
    std::vector<BYTE> code(1 << 20);
    for (auto _ : state) {
        const DWORD id = schematic.NewId();
        int offset = 12608;
        pEnd->R2L_AllocateOffsets(id, offset, 0);
        CCodeSink sink;
        sink.BindBytes(code.data(), static_cast<int>(code.size()));
        for (int section = 0; section < 4; ++section)
            for (int o = 0; o < outputs; ++o)
                pEnd->R2L_Compile(id, section, sink, o);
        for (int o = 0; o < outputs; ++o)
            pEnd->R2L_InitData(id, nullptr, o);
        benchmark::DoNotOptimize(sink.GetSize());
    }
}

void BM_ModMatrix32x32(benchmark::State& state)
{
    constexpr int kSide = 32;
    CSchematic schematic;
    auto* pMatrix = schematic.Make<CInstModMatrix>(kModMatrixId);
    CString routes;
    for (int s = 0; s < kSide; ++s)
        for (int o = 0; o < kSide; ++o)
            routes += FormatString("%s%d,%d", routes.IsEmpty() ? "" : ",", s, o);
    auto* pText = schematic.Add(std::make_unique<CText>(&schematic.m_module, routes));
    schematic.Connect(pText, 0, pMatrix, 0);
    for (int s = 0; s < kSide; ++s)
        schematic.Connect(schematic.Add(std::make_unique<CProducer>(&schematic.m_module)), 0, pMatrix, s + 1);
    auto* pSink = schematic.Add(std::make_unique<CConsumer>(&schematic.m_module, kSide, kConnectorMono));
    for (int o = 0; o < kSide; ++o)
        schematic.Connect(pMatrix, o, pSink, o);
    pMatrix->L2R_TriggerId(schematic.NewId(), 0);
    if (pMatrix->GetOutputSources().size() != kSide) {
        state.SkipWithError("the matrix did not grow to 32 x 32");
        return;
    }
    RunPasses(state, schematic, pMatrix, kSide);
}
BENCHMARK(BM_ModMatrix32x32)->Unit(benchmark::kMicrosecond);

void BM_Bus64StreamMembers(benchmark::State& state)
{
    constexpr int kMembers = 64;
    CSchematic schematic;
    CString names;
    for (int m = 0; m < kMembers; ++m)
        names += FormatString("%sm%d", m ? "," : "", m);
    auto* pCreate = schematic.Make<CInstBusCreate>(kBusCreateId);
    auto* pExtract = schematic.Make<CInstBusExtract>(kBusExtractId);
    schematic.Connect(schematic.Add(std::make_unique<CText>(&schematic.m_module, names)), 0, pCreate, 0);
    schematic.Connect(schematic.Add(std::make_unique<CText>(&schematic.m_module, names)), 0, pExtract, 0);
    pCreate->Init();
    pExtract->Init();
    for (int m = 0; m < kMembers; ++m)
        schematic.Connect(schematic.Add(std::make_unique<CProducer>(&schematic.m_module)), 0, pCreate, m + 1);
    schematic.Connect(pCreate, 0, pExtract, 1);
    auto* pSink = schematic.Add(std::make_unique<CConsumer>(&schematic.m_module, kMembers, kConnectorMono));
    for (int m = 0; m < kMembers; ++m)
        schematic.Connect(pExtract, m, pSink, m);
    if (pExtract->GetOutputCount() != kMembers || pExtract->GetOutput(kMembers - 1)->GetType() != kConnectorMono) {
        state.SkipWithError("the extractor did not take the members");
        return;
    }
    RunPasses(state, schematic, pExtract, kMembers);
}
BENCHMARK(BM_Bus64StreamMembers)->Unit(benchmark::kMicrosecond);

} // namespace
