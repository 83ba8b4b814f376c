#include "engine/EngineSeams.h"

#include "components/stream/MultiLineStateData.h"

namespace {

IWindowSeam* g_pWindowSeam = nullptr;
SModuleSeam g_moduleSeam;
SComponentSeam g_componentSeam;
SHostSeam g_hostSeam;
SSoundSeam g_soundSeam;
SCodeSeam g_codeSeam;

} // namespace

void IWindowSeam::RecordDataChange(CSchematicWnd* pWnd, CInst* pInst, CStateData* pData)
{
    (void)pWnd, (void)pInst;
    delete pData;
}

void SetWindowSeam(IWindowSeam* pSeam) { g_pWindowSeam = pSeam; }
IWindowSeam* GetWindowSeam() { return g_pWindowSeam; }

SModuleSeam& GetModuleSeam() { return g_moduleSeam; }
SComponentSeam& GetComponentSeam() { return g_componentSeam; }
SHostSeam& GetHostSeam() { return g_hostSeam; }
SSoundSeam& GetSoundSeam() { return g_soundSeam; }
SCodeSeam& GetCodeSeam() { return g_codeSeam; }

void ResetEngineSeams()
{
    g_pWindowSeam = nullptr;
    g_moduleSeam = SModuleSeam();
    g_componentSeam = SComponentSeam();
    g_hostSeam = SHostSeam();
    g_soundSeam = SSoundSeam();
    g_codeSeam = SCodeSeam();
}
