#pragma once
// The schematic of the plug-in tests: an engine whose module holds a DSP code component making
// the ramp 0.125, 0.25, ... and two module outputs carrying it (left and right).

#include <memory>

#include "components/stream/StreamCode.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstSymbol.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/ModuleIO.h"
#include "core/SymbolTable.h"
#include "engine/Synth.h"

namespace vst3_test {

constexpr float kRampStep = 0.125f;

// Seams and descriptors before the engine is made, which takes its top module from the seams.
struct SRampSetup {
    SRampSetup()
    {
        InstallModuleSeams();
        if (!GetInstSymbol(kAllOutTypeId)) {
            CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kAllOutTypeId);
            p->SetFaceRect(Gdiplus::RectF(0, 0, 8, 2));
            p->AddInput(1, kConnectorTemplate, "", "");
        }
        if (!GetInstSymbol(kAllInTypeId)) {
            CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kAllInTypeId);
            p->SetFaceRect(Gdiplus::RectF(0, 0, 8, 2));
            p->AddOutput(1, kConnectorTemplate, "", "");
        }
    }
};

class CRampSchematic {
public:
    CRampSchematic()
    {
        m_pModule = new CInstCustom(1, m_synth.m_pTopModule, nullptr);
        m_synth.m_pTopModule->GetModuleContents().AddInst(m_pModule);
    }
    // The code and the two outputs; false when a part could not be made.
    bool AddRamp()
    {
        auto* pCode = static_cast<CInstStreamCode*>(CreateInstById(kDspCodeTypeId, m_pModule, nullptr));
        if (!pCode)
            return false;
        m_pModule->GetModuleContents().AddInst(pCode);
        CMultiLineStateData state;
        state.m_text = "streamout y; float t = 0; t = t + 0.125; y = t;";
        pCode->SetData(&state);
        if (pCode->GetOutputCount() != 2)
            return false;
        for (int c = 0; c < 2; ++c) {
            CInst* pOut = CreateInstById(kAllOutTypeId, m_pModule, nullptr);
            if (!pOut)
                return false;
            m_pModule->GetModuleContents().AddInst(pOut);
            m_pModule->AddLink(pCode->GetOutput(1), pOut->GetInput(0))->NotifyEnds();
        }
        return m_pModule->GetOutputCount() == 2;
    }
    // Two module inputs through one code component to two module outputs: left = in0, right = in1.
    bool AddPassThrough()
    {
        auto* pCode = static_cast<CInstStreamCode*>(CreateInstById(kDspCodeTypeId, m_pModule, nullptr));
        if (!pCode)
            return false;
        m_pModule->GetModuleContents().AddInst(pCode);
        CMultiLineStateData state;
        state.m_text = "streamin a; streamin b; streamout l; streamout r; l = a; r = b;";
        pCode->SetData(&state);
        if (pCode->GetInputCount() < 2 || pCode->GetOutputCount() != 3)
            return false;
        for (int c = 0; c < 2; ++c) {
            CInst* pIn = CreateInstById(kAllInTypeId, m_pModule, nullptr);
            CInst* pOut = CreateInstById(kAllOutTypeId, m_pModule, nullptr);
            if (!pIn || !pOut)
                return false;
            m_pModule->GetModuleContents().AddInst(pIn);
            m_pModule->GetModuleContents().AddInst(pOut);
            m_pModule->AddLink(pIn->GetOutput(0), pCode->GetInput(c))->NotifyEnds();
            m_pModule->AddLink(pCode->GetOutput(1 + c), pOut->GetInput(0))->NotifyEnds();
        }
        return m_pModule->GetInputCount() == 2 && m_pModule->GetOutputCount() == 2;
    }
    CInstCustom* Module() const { return m_pModule; }

    SRampSetup m_setup;
    CSynth m_synth;
    CInstCustom* m_pModule;
};

} // namespace vst3_test
