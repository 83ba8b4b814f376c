#include "engine/StreamEnvelope.h"

#include "engine/PolyCodeSet.h"

CInstStreamEnvelope::CInstStreamEnvelope(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamBase(typeId, pParent, pPosition)
{
    if (GetSynth() && !UseCachedAsm("CInstStreamEnvelope"))
        CompileAsm("CInstStreamEnvelope", GetCodeText());
}

CString CInstStreamEnvelope::GetCodeText() const
{
    const CString gate = InputVariableName(0);
    const CString level = OutputVariableName(0);
    const CString active = OutputVariableName(1);
    return "streamin " + gate + ";streamout " + level + ";streamout " + active + ";" + "movaps xmm0," + gate +
           ";movaps " + active + ",xmm0;andps xmm0,_ONE;movaps " + level + ",xmm0;";
}

void CInstStreamEnvelope::R2L_InitSound(DWORD id, CPolyCodeSet* pCodeSet, int index)
{
    CInstStreamBase::R2L_InitSound(id, pCodeSet, index);
    if (pCodeSet)
        pCodeSet->AddEnvelope(this, R2L_GetOffset(id, 1));
}
