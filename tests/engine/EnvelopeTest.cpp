#include <gtest/gtest.h>

#include "asm/CodeModule.h"
#include "asm/CodeStubCache.h"
#include "asm/CodeVariables.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustomFwd.h"
#include "core/InstSymbol.h"
#include "core/SymbolTable.h"
#include "engine/DataBlockLayout.h"
#include "engine/EngineSeams.h"
#include "engine/PolyCodeSet.h"
#include "engine/StreamEnvelope.h"
#include "engine/Synth.h"

namespace {

constexpr WORD kEnvelopeId = 481;

void RegisterEnvelopeSymbol()
{
    if (GetInstSymbol(kEnvelopeId))
        return;
    CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kEnvelopeId);
    p->SetFaceRect(Gdiplus::RectF(-1, 0, 6, 6));
    p->AddInput(1, kConnectorStreamBoolean, "", "");
    p->AddInput(2, kConnectorBoolean, "", "");
    p->AddOutput(1, kConnectorStream, "", "");
    p->AddOutput(2, kConnectorStreamBoolean, "", "");
}

// Shows the variable names the code uses.
class CEnvelopeNames : public CInstStreamEnvelope {
public:
    using CInstStreamEnvelope::CInstStreamEnvelope;
    using CInstStreamBase::InputVariableName;
    using CInstStreamBase::OutputVariableName;
};

class EnvelopeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterEnvelopeSymbol();
        ResetEngineSeams();
        // The assembler's module cache, as the start-up wires it.
        SCodeSeam& seam = GetCodeSeam();
        seam.pfnFindCachedCodeModule = [](const CString& key, bool bCreate) { return FindCachedCodeModule(key, bCreate); };
        seam.pfnAssembleCachedCodeModule = [](const CString& key, const CString& text, int) {
            return AssembleCachedCodeModule(key, text);
        };
    }
    void TearDown() override { ResetEngineSeams(); }
    CSynth m_synth;
    CInstCustom m_module{0, nullptr, nullptr, &m_synth};
};

TEST_F(EnvelopeTest, ItsCodeAssemblesWithTheConnectorsNames)
{
    CEnvelopeNames envelope(kEnvelopeId, &m_module, nullptr);
    CCodeModule* pModule = envelope.GetCodeModule();
    ASSERT_NE(pModule, nullptr);
    EXPECT_FALSE(pModule->m_failed);
    EXPECT_GT(pModule->GetSectionSize(1), 0);
    for (int i = 0; i < 2; ++i)
        EXPECT_NE(pModule->FindVariable(envelope.OutputVariableName(i)), nullptr) << i;
    EXPECT_NE(pModule->FindVariable(envelope.InputVariableName(0)), nullptr);
}

TEST_F(EnvelopeTest, ItRegistersAsAVoiceEnvelopeOnlyWhileTheFlagIsOn)
{
    struct SCase {
        bool bEnvelopes;
        size_t registered;
    };
    const SCase cases[] = {{true, 1}, {false, 0}};
    for (const SCase& c : cases) {
        CInstStreamEnvelope envelope(kEnvelopeId, &m_module, nullptr);
        int size = DataBlock::kStreamDataStart;
        const DWORD allocId = m_synth.NewPassId();
        envelope.R2L_AllocateOffsets(allocId, size, 0);
        CPolyCodeSet codeSet;
        codeSet.m_bEnvelopes = c.bEnvelopes;
        codeSet.Reset(m_synth.NewPassId());
        envelope.R2L_InitSound(codeSet.GetPassId(), &codeSet, 0);
        // A second round with the same id adds nothing.
        envelope.R2L_InitSound(codeSet.GetPassId(), &codeSet, 0);
        ASSERT_EQ(codeSet.GetEnvelopeOffsets().size(), c.registered);
        if (c.registered) {
            EXPECT_EQ(codeSet.GetEnvelopeOffsets()[0], envelope.R2L_GetOffset(allocId, 1));
        }
        EXPECT_FALSE(codeSet.GetCodeParts().empty());
    }
}

} // namespace
