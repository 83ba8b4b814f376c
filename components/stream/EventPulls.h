#pragma once
// Pulls and fires of the sample-memory and float-array components: a missing connector reads as
// nothing (0, null) and fires nothing.

#include <vector>

#include "core/Connector.h"
#include "core/Inst.h"

namespace eventpulls {

inline int PullInt(CInst* pInst, int input, DWORD id)
{
    CConnectorIn* pIn = pInst->GetInput(input);
    return pIn ? pIn->GetInt(id) : 0;
}

inline float PullFloat(CInst* pInst, int input, DWORD id)
{
    CConnectorIn* pIn = pInst->GetInput(input);
    return pIn ? pIn->GetFloat(id) : 0.0f;
}

inline bool PullBoolean(CInst* pInst, int input, DWORD id)
{
    CConnectorIn* pIn = pInst->GetInput(input);
    return pIn && pIn->GetBoolean(id);
}

inline CMemBlock* PullMem(CInst* pInst, int input, DWORD id)
{
    CConnectorIn* pIn = pInst->GetInput(input);
    return pIn ? pIn->GetMem(id) : nullptr;
}

inline std::vector<CMemBlock*>* PullMemArray(CInst* pInst, int input, DWORD id)
{
    CConnectorIn* pIn = pInst->GetInput(input);
    return pIn ? pIn->GetMemArray(id) : nullptr;
}

inline std::vector<float>* PullFloatArray(CInst* pInst, int input, DWORD id)
{
    CConnectorIn* pIn = pInst->GetInput(input);
    return pIn ? pIn->GetFloatArray(id) : nullptr;
}

inline void Fire(CInst* pInst, int output, DWORD id)
{
    if (CConnectorOut* pOut = pInst->GetOutput(output))
        pOut->Trigger(id);
}

} // namespace eventpulls
