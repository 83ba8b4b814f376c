#include "components/stream/StreamPitch.h"

#include <cmath>

#include "components/stream/EngineCells.h"
#include "engine/Synth.h"

namespace {

constexpr float kNoEngineRate = 44100.0f;

CEngineCells& FloatCells()
{
    static CEngineCells s_cells(4 * sizeof(float));
    return s_cells;
}

CEngineCells& DoubleCells()
{
    static CEngineCells s_cells(2 * sizeof(double));
    return s_cells;
}

double Factorial(int n)
{
    double f = 1.0;
    for (int k = 2; k <= n; ++k)
        f *= k;
    return f;
}

} // namespace

CString GetPitchToFreqTemplate()
{
    return "__const p_baseNoteFreqs;float inv12=0.0833333;float F69=69;float F0P5=0.5;float a0=1;"
           "float a1=0.693147034;float a2=0.2402295;float a3=0.055484164;float a4=0.009678109;"
           "float a5=0.001243999;float a6=0.000217193;int I127=127;movaps xmm0,in0;subps xmm0,F69;"
           "mulps xmm0,inv12;movaps xmm1,xmm0;subps xmm1,F0P5;cvtps2dq xmm1,xmm1;cvtdq2ps xmm2,xmm1;"
           "subps xmm0,xmm2;paddd xmm1,I127;pslld xmm1,23;movaps xmm2,a6;mulps xmm2,xmm0;addps xmm2,a5;"
           "mulps xmm2,xmm0;addps xmm2,a4;mulps xmm2,xmm0;addps xmm2,a3;mulps xmm2,xmm0;"
           "addps xmm2,a2;mulps xmm2,xmm0;addps xmm2,a1;mulps xmm2,xmm0;addps xmm2,a0;mulps xmm2,xmm1;"
           "mov rax,p_baseNoteFreqs;mulps xmm2,[rax];movaps out0,xmm2;";
}

CString GetPitchToFreqDoubleTemplate()
{
    CString s = "streamdoublein in0;streamdoubleout out0;__const p_baseNoteFreqs;double basenote=57.0;";
    s += FormatTemplatePiece("double ln2over12=%.10f;", std::log(2.0) / 12.0);
    s += "double one=1.0;double overf02=0.5;";
    for (int k = 3; k <= 12; ++k) {
        CString format;
        format.Format("double overf%02d=%%.10f;", k);
        s += FormatTemplatePiece(format, 1.0 / Factorial(k));
    }
    // The series runs on lanes 0-1 in xmm1..xmm3 and on lanes 2-3 in xmm5..xmm7, term by term.
    s += "movapd xmm0,in0[0];movapd xmm4,in0[2];subpd xmm0,basenote;subpd xmm4,basenote;mulpd xmm0,ln2over12;"
         "mulpd xmm4,ln2over12;movapd xmm1,xmm0;movapd xmm3,xmm0;addpd xmm3,one;movapd xmm5,xmm4;movapd xmm7,xmm4;"
         "addpd xmm7,one;";
    for (int k = 2; k <= 12; ++k) {
        CString term;
        term.Format("mulpd xmm1,xmm0;movapd xmm2,xmm1;mulpd xmm2,overf%02d;addpd xmm3,xmm2;mulpd xmm5,xmm4;"
                    "movapd xmm6,xmm5;mulpd xmm6,overf%02d;addpd xmm7,xmm6;",
                    k, k);
        s += term;
    }
    s += "mov rax,p_baseNoteFreqs;mulpd xmm3,[rax];mulpd xmm7,[rax];movapd out0[0],xmm3;movapd out0[2],xmm7;";
    return s;
}

CInstStreamPitchToFreqBase::CInstStreamPitchToFreqBase(WORD typeId, CInstCustom* pParent, const float* pPosition,
                                                       UINT nameId, UINT descriptionId, const char* pszKey,
                                                       TemplateFn pfnTemplate, CEngineCells& cells, bool bDouble)
    : CInstStreamFrame(typeId, pParent, pPosition, nameId, descriptionId), ISampleRateListener(GetSynth()),
      m_cells(cells), m_pCell(cells.Acquire(GetSynth())), m_bDouble(bDouble)
{
    if (BuildCode(pszKey, pfnTemplate))
        BindCell("p_baseNoteFreqs", m_pCell);
    ISampleRateListener::Register();
    AddToAttachList();
    WriteBase();
}

CInstStreamPitchToFreqBase::~CInstStreamPitchToFreqBase()
{
    ISampleRateListener::Unregister();
    // The module goes before the cell it reads.
    SetCodeModule(nullptr);
    m_cells.Release(GetSynth());
}

void CInstStreamPitchToFreqBase::WriteBase()
{
    CSynth* pSynth = GetSynth();
    const float rate = pSynth ? pSynth->GetSampleRate() : kNoEngineRate;
    if (m_bDouble) {
        double* p = static_cast<double*>(m_pCell);
        p[0] = p[1] = 440.0 / static_cast<double>(rate);
    } else {
        float* p = static_cast<float*>(m_pCell);
        for (int lane = 0; lane < 4; ++lane)
            p[lane] = 880.0f / rate;
    }
}

void CInstStreamPitchToFreqBase::Attach(CInst* pArg)
{
    CInstStreamFrame::Attach(pArg);
    ISampleRateListener::Register();
    WriteBase();
}

void CInstStreamPitchToFreqBase::Detach(CInst* pArg)
{
    CInstStreamFrame::Detach(pArg);
    ISampleRateListener::Unregister();
}

void CInstStreamPitchToFreqBase::OnSampleRateChanged() { WriteBase(); }

CInstStreamPitchToFreq::CInstStreamPitchToFreq(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamPitchToFreqBase(typeId, pParent, pPosition, 24691, 24690, "CInstStreamPitchToFreq",
                                 &GetPitchToFreqTemplate, FloatCells(), false)
{
}

const float* CInstStreamPitchToFreq::FindBaseCell(const CSynth* pSynth)
{
    return static_cast<const float*>(FloatCells().Find(pSynth));
}

CInstStreamPitchToFreqDouble::CInstStreamPitchToFreqDouble(WORD typeId, CInstCustom* pParent,
                                                           const float* pPosition)
    : CInstStreamPitchToFreqBase(typeId, pParent, pPosition, 24693, 24692, "CInstStreamPitchToFreqDouble",
                                 &GetPitchToFreqDoubleTemplate, DoubleCells(), true)
{
}

const double* CInstStreamPitchToFreqDouble::FindBaseCell(const CSynth* pSynth)
{
    return static_cast<const double*>(DoubleCells().Find(pSynth));
}
