#include "engine/DeviceStreams.h"

#include <cstring>

#include "asm/CodeModule.h"
#include "asm/CodeVariables.h"
#include "asm/Disassembler.h"
#include "core/Connector.h"
#include "engine/DataBlockLayout.h"
#include "engine/EngineMutex.h"
#include "engine/EngineSeams.h"
#include "engine/SoundProcess.h"
#include "engine/Synth.h"
#include "plugin/RunMode.h"

namespace {

// The device input's code: each channel's cell, all four lanes, to its output.
const char kCopyCellsText[] = "streamout out0; streamout out1; float cell0 = 0; float cell1 = 0;\r\n"
                              "movaps xmm0, cell0;\r\nmovaps out0, xmm0;\r\n"
                              "movaps xmm0, cell1;\r\nmovaps out1, xmm0;";


}  // namespace

// ---- slot ---------------------------------------------------------------------------------------

CDeviceStreamSlot::CDeviceStreamSlot(CInst* pOwner, WORD kind) : m_pOwner(pOwner), m_kind(kind)
{
    Attach();
}

CDeviceStreamSlot::~CDeviceStreamSlot()
{
    if (CSynth* pSynth = m_pOwner->GetSynth())
        pSynth->ClearUniqueSlot(m_kind, m_pOwner);
}

void CDeviceStreamSlot::Attach()
{
    CSynth* pSynth = m_pOwner->GetSynth();
    if (!pSynth)
        return;
    // A second component of the kind (a loaded schematic may hold one) leaves the first its slot.
    if (!pSynth->GetUniqueSlot(m_kind))
        pSynth->SetUniqueSlot(m_kind, m_pOwner);
    Notify();
}

void CDeviceStreamSlot::Detach()
{
    CSynth* pSynth = m_pOwner->GetSynth();
    if (!pSynth)
        return;
    pSynth->ClearUniqueSlot(m_kind, m_pOwner);
    Notify();
}

void CDeviceStreamSlot::Notify()
{
    m_pOwner->GetSynth()->NotifyAudioStreamsChanged();
}

// ---- inputs -------------------------------------------------------------------------------------

CInstDeviceStreamIn::CInstDeviceStreamIn(WORD typeId, WORD kind, CInstCustom* pParent, const float* pPosition)
    : CInstStreamBase(typeId, pParent, pPosition), m_slot(this, kind)
{
}

int CInstDeviceStreamIn::GetCellOffset(int channel) const
{
    if (channel < 0 || channel >= static_cast<int>(m_outputOffsets.size()))
        return -1;
    if (!m_pCodeModule)
        return m_outputOffsets[channel];
    CString name;
    name.Format("cell%d", channel);
    const CVar* pVar = m_pCodeModule->FindVariable(name);
    return pVar ? pVar->m_offset : -1;
}

void CInstDeviceStreamIn::Attach(CInst* pArg)
{
    CInstStreamBase::Attach(pArg);
    m_slot.Attach();
}

void CInstDeviceStreamIn::Detach(CInst* pArg)
{
    CInstStreamBase::Detach(pArg);
    m_slot.Detach();
}

CInstStreamAsioIn::CInstStreamAsioIn(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstDeviceStreamIn(typeId, kTypeIdStreamAsioIn, pParent, pPosition)
{
}

CInstStreamDirectSoundIn::CInstStreamDirectSoundIn(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstDeviceStreamIn(kTypeIdStreamDirectSoundIn, kTypeIdStreamDirectSoundIn, pParent, pPosition)
{
    (void)typeId;
    CompileAsm("CInstStreamDirectSoundIn", kCopyCellsText);
}

// ---- outputs ------------------------------------------------------------------------------------

CInstDeviceStreamOut::CInstDeviceStreamOut(WORD typeId, WORD kind, EAudioDriver driver, CInstCustom* pParent,
                                           const float* pPosition)
    : CInst(typeId, pParent, pPosition),
      IAudioOutputProcessing(GetSynth()),
      m_driver(driver),
      m_inputKind(driver == EAudioDriver::Asio ? kTypeIdStreamAsioIn : kTypeIdStreamDirectSoundIn),
      m_slot(this, kind)
{
    m_bMovesChannels = true;
    for (int i = 0; i < GetInputCount(); ++i)
        m_streamInputs.push_back(GetInput(i));
}

CInstDeviceStreamOut::~CInstDeviceStreamOut()
{
    // The audio thread must not reach the cell calls of a half-destroyed output.
    CEngineLock lock(g_engineMutex);
    if (CSynth* pSynth = GetOutputSynth(); pSynth && pSynth->GetActiveAudioOutput() == this)
        pSynth->SetActiveAudioOutput(nullptr);
}

void CInstDeviceStreamOut::Init()
{
    CInst::Init();
    CSynth* pSynth = GetOutputSynth();
    // In a plug-in the host's output is the active one; a device output there stays silent.
    const int mode = GetRunMode();
    if (!pSynth || mode == kRunModeVst2 || mode == kRunModeVst3)
        return;
    pSynth->SetActiveAudioOutput(this);
    Rebuild(pSynth->NewPassId());
}

void CInstDeviceStreamOut::Attach(CInst* pArg)
{
    CInst::Attach(pArg);
    m_slot.Attach();
}

void CInstDeviceStreamOut::Detach(CInst* pArg)
{
    CInst::Detach(pArg);
    if (CSynth* pSynth = GetOutputSynth(); pSynth && pSynth->GetActiveAudioOutput() == this)
        pSynth->SetActiveAudioOutput(nullptr);
    m_slot.Detach();
}

CString CInstDeviceStreamOut::R2L_GetString(DWORD id, int index)
{
    if (index != 0)
        return CInst::R2L_GetString(id, index);
    CSynth* pSynth = GetOutputSynth();
    if (pSynth && !pSynth->m_errorText.IsEmpty())
        return pSynth->m_errorText;
    CodeListingFn pfnListing = GetCodeSeam().pfnDisassembleCode;
    return GetCodeListing(pfnListing ? pfnListing : DisassembleCode);
}

CAudioDeviceOutput& CInstDeviceStreamOut::GetDevice() const
{
    return m_driver == EAudioDriver::Asio ? GetAsioOutput() : GetDirectSoundOutput();
}

bool CInstDeviceStreamOut::StartDevice(CString* pError)
{
    CSynth* pSynth = GetOutputSynth();
    if (!pSynth)
        return false;
    if (m_driver == EAudioDriver::Asio)
        BindAsioEngine(pSynth);
    else
        BindDirectSoundEngine(pSynth);
    return GetDevice().Start(pError);
}

void CInstDeviceStreamOut::StopDevice()
{
    if (GetOutputSynth() && GetDevice().GetEngine() == GetOutputSynth())
        GetDevice().Stop();
}

void CInstDeviceStreamOut::ShowText()
{
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(NewTriggerId());
}

void CInstDeviceStreamOut::PlaceFrameCells(DWORD passId, std::vector<SCellLink>& inputs,
                                           std::vector<SCellLink>& outputs)
{
    for (int c = 0; c < kMaxCells && c < static_cast<int>(m_streamInputs.size()); ++c)
        outputs.push_back({c, m_streamInputs[c]->GetOffset(passId)});
    CSynth* pSynth = GetOutputSynth();
    auto* pIn = pSynth ? dynamic_cast<CInstDeviceStreamIn*>(pSynth->GetUniqueSlot(m_inputKind)) : nullptr;
    if (!pIn || !pIn->WasPlacedIn(passId))
        return;
    for (int c = 0; c < kMaxCells; ++c)
        inputs.push_back({c, pIn->GetCellOffset(c)});
}

CInstStreamAsioOut::CInstStreamAsioOut(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstDeviceStreamOut(typeId, kTypeIdStreamAsioOut, EAudioDriver::Asio, pParent, pPosition)
{
}

CInstStreamDirectSoundOut::CInstStreamDirectSoundOut(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstDeviceStreamOut(kTypeIdStreamDirectSoundOut, kTypeIdStreamDirectSoundOut, EAudioDriver::DirectSound,
                           pParent, pPosition)
{
    (void)typeId;
}

void ShowDeviceStreamErrorText(CSynth* pSynth)
{
    if (!pSynth)
        return;
    for (WORD kind : {kTypeIdStreamAsioOut, kTypeIdStreamDirectSoundOut})
        if (auto* pOut = dynamic_cast<CInstDeviceStreamOut*>(pSynth->GetUniqueSlot(kind)))
            pOut->ShowText();
}
