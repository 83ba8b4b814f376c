#include "components/stream/StreamHostValues.h"

#include "components/stream/EngineCells.h"
#include "engine/DataBlockLayout.h"
#include "engine/SoundProcess.h"
#include "engine/Synth.h"
#include "plugin/HostTimeInfo.h"

struct CInstStreamSamplePosBase::SClassCells {
    CEngineCells cells{sizeof(void*)};
    float zero = 0.0f;
};

namespace {

constexpr UINT kIdsSamplePosName = 25139, kIdsSamplePosDescription = 25140;
constexpr UINT kIdsSamplePosDoubleName = 25142, kIdsSamplePosDoubleDescription = 25143;

const CInstStreamHostValue::SClass kBarStart = {
    20865, 20866, "CInstStreamBarStartPos", &GetHostValueTemplate, false, {{"p_address", kHostInfoBarStart}, {}}};
const CInstStreamHostValue::SClass kBarStartDouble = {20870,
                                                      20871,
                                                      "CInstStreamBarStartPosDouble",
                                                      &GetHostValueDoubleTemplate,
                                                      true,
                                                      {{"p_address", kHostInfoBarStart}, {}}};
const CInstStreamHostValue::SClass kIsPlaying = {
    22620, 22621, "CInstStreamIsPlaying", &GetHostValueTemplate, false, {{"p_address", kHostInfoPlaying}, {}}};
const CInstStreamHostValue::SClass kPPQPos = {
    24830, 24725, "CInstStreamPPQPos", &GetHostValueTemplate, false, {{"p_address", kHostInfoSongPosition}, {}}};
const CInstStreamHostValue::SClass kPPQPosDouble = {24835,
                                                    24834,
                                                    "CInstStreamPPQPosDouble",
                                                    &GetHostValueDoubleTemplate,
                                                    true,
                                                    {{"p_address", kHostInfoSongPosition}, {}}};
const CInstStreamHostValue::SClass kTempo = {
    25660, 25661, "CInstStreamTempo", &GetHostValueTemplate, false, {{"p_address", kHostInfoTempo}, {}}};
const CInstStreamHostValue::SClass kTempoDouble = {
    25666, 25667, "CInstStreamTempoDouble", &GetHostValueDoubleTemplate, true, {{"p_address", kHostInfoTempo}, {}}};
const CInstStreamHostValue::SClass kTimeSignature = {
    25628,
    25629,
    "CInstStreamTimeSignature",
    &GetTimeSignatureTemplate,
    false,
    {{"p_addressNum", kHostInfoNumerator}, {"p_addressDen", kHostInfoDenominator}}};
const CInstStreamHostValue::SClass kTimeSignatureDouble = {
    25635,
    25636,
    "CInstStreamTimeSignatureDouble",
    &GetTimeSignatureDoubleTemplate,
    true,
    {{"p_addressNum", kHostInfoNumerator}, {"p_addressDen", kHostInfoDenominator}}};

CInstStreamSamplePosBase::SClassCells& SamplePosCells()
{
    static CInstStreamSamplePosBase::SClassCells s_cells;
    return s_cells;
}

CInstStreamSamplePosBase::SClassCells& SamplePosDoubleCells()
{
    static CInstStreamSamplePosBase::SClassCells s_cells;
    return s_cells;
}

} // namespace

CString GetHostValueTemplate()
{
    return "__const p_address;mov rax,p_address; fld [rax];fst out0[0];fst out0[1];fst out0[2];fstp out0[3];";
}

CString GetHostValueDoubleTemplate()
{
    return "streamdoubleout out0;__const p_address;mov rax,p_address; dfld [rax];dfst out0[0];dfst out0[1];"
           "dfst out0[2];dfstp out0[3];";
}

CString GetTimeSignatureTemplate()
{
    return "__const p_addressNum;__const p_addressDen;mov rax,p_addressNum; fld [rax];fst out0[0];fst out0[1];"
           "fst out0[2];fstp out0[3];mov rax,p_addressDen; fld [rax];fst out1[0];fst out1[1];fst out1[2];"
           "fstp out1[3];";
}

CString GetTimeSignatureDoubleTemplate()
{
    return "streamdoubleout out0;streamdoubleout out1;__const p_addressNum;__const p_addressDen;"
           "mov rax,p_addressNum; dfld [rax];dfst out0[0];dfst out0[1];dfst out0[2];dfstp out0[3];"
           "mov rax,p_addressDen; dfld [rax];dfst out1[0];dfst out1[1];dfst out1[2];dfstp out1[3];";
}

CString GetSamplePosTemplate()
{
    return "__const p_sampleIndexAddress;mov rax,p_sampleIndexAddress;mov rax,[rax];fld [rax];fst out0[0];"
           "fst out0[1];fst out0[2];fstp out0[3];";
}

CString GetSamplePosDoubleTemplate()
{
    return "streamdoubleout out0;__const p_sampleIndexAddress;mov rax,p_sampleIndexAddress;mov rax,[rax];"
           "fld [rax];dfst out0[0];dfst out0[1];dfst out0[2];dfstp out0[3];";
}

CInstStreamHostValue::CInstStreamHostValue(WORD typeId, CInstCustom* pParent, const float* pPosition,
                                           const SClass& cls)
    : CInstStreamFrame(typeId, pParent, pPosition, cls.nameId, cls.descriptionId)
{
    if (!BuildCode(cls.pszKey, cls.pfnTemplate))
        return;
    CHostTimeInfo& info = GetHostTimeInfo();
    for (const SBinding& b : cls.bindings) {
        if (!b.pszName)
            continue;
        if (cls.bDouble)
            BindCell(b.pszName, info.GetDoubleAddress(b.item));
        else
            BindCell(b.pszName, info.GetFloatAddress(b.item));
    }
}

CInstStreamBarStartPos::CInstStreamBarStartPos(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamHostValue(typeId, pParent, pPosition, kBarStart)
{
}

CInstStreamBarStartPosDouble::CInstStreamBarStartPosDouble(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamHostValue(typeId, pParent, pPosition, kBarStartDouble)
{
}

CInstStreamIsPlaying::CInstStreamIsPlaying(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamHostValue(typeId, pParent, pPosition, kIsPlaying)
{
}

CInstStreamPPQPos::CInstStreamPPQPos(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamHostValue(typeId, pParent, pPosition, kPPQPos)
{
}

CInstStreamPPQPosDouble::CInstStreamPPQPosDouble(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamHostValue(typeId, pParent, pPosition, kPPQPosDouble)
{
}

CInstStreamTempo::CInstStreamTempo(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamHostValue(typeId, pParent, pPosition, kTempo)
{
}

CInstStreamTempoDouble::CInstStreamTempoDouble(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamHostValue(typeId, pParent, pPosition, kTempoDouble)
{
}

CInstStreamTimeSignature::CInstStreamTimeSignature(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamHostValue(typeId, pParent, pPosition, kTimeSignature)
{
}

CInstStreamTimeSignatureDouble::CInstStreamTimeSignatureDouble(WORD typeId, CInstCustom* pParent,
                                                               const float* pPosition)
    : CInstStreamHostValue(typeId, pParent, pPosition, kTimeSignatureDouble)
{
}

CInstStreamSamplePosBase::CInstStreamSamplePosBase(WORD typeId, CInstCustom* pParent, const float* pPosition,
                                                   UINT nameId, UINT descriptionId, const char* pszKey,
                                                   TemplateFn pfnTemplate, SClassCells& cells)
    : CInstStreamFrame(typeId, pParent, pPosition, nameId, descriptionId), IMainSoundProcessListener(GetSynth()),
      m_cells(cells), m_pCell(static_cast<const float**>(cells.cells.Acquire(GetSynth())))
{
    if (BuildCode(pszKey, pfnTemplate))
        BindCell("p_sampleIndexAddress", m_pCell);
    IMainSoundProcessListener::Register();
    AddToAttachList();
    PointCell();
}

CInstStreamSamplePosBase::~CInstStreamSamplePosBase()
{
    IMainSoundProcessListener::Unregister();
    // The module goes before the cell it reads.
    SetCodeModule(nullptr);
    m_cells.cells.Release(GetSynth());
}

void CInstStreamSamplePosBase::PointCell()
{
    CSynth* pSynth = GetSynth();
    CMonoSoundProcess* pProcess = pSynth ? pSynth->GetMainSoundProcess() : nullptr;
    if (!pProcess) {
        PointCellAtZero();
        return;
    }
    *m_pCell = reinterpret_cast<const float*>(pProcess->GetDataBlock() + DataBlock::kFramePosition);
}

void CInstStreamSamplePosBase::PointCellAtZero() { *m_pCell = &m_cells.zero; }

void CInstStreamSamplePosBase::Attach(CInst* pArg)
{
    CInstStreamFrame::Attach(pArg);
    IMainSoundProcessListener::Register();
    PointCell();
}

void CInstStreamSamplePosBase::Detach(CInst* pArg)
{
    CInstStreamFrame::Detach(pArg);
    IMainSoundProcessListener::Unregister();
    PointCellAtZero();
}

void CInstStreamSamplePosBase::OnMainSoundProcessCreated() { PointCell(); }

CInstStreamSamplePos::CInstStreamSamplePos(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamSamplePosBase(typeId, pParent, pPosition, kIdsSamplePosName, kIdsSamplePosDescription,
                               "CInstStreamSamplePos", &GetSamplePosTemplate, SamplePosCells())
{
}

CInstStreamSamplePosDouble::CInstStreamSamplePosDouble(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamSamplePosBase(typeId, pParent, pPosition, kIdsSamplePosDoubleName, kIdsSamplePosDoubleDescription,
                               "CInstStreamSamplePosDouble", &GetSamplePosDoubleTemplate, SamplePosDoubleCells())
{
}
