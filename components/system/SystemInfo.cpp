#include "components/system/SystemInfo.h"

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstSymbol.h"
#include "core/SymbolTable.h"
#include "engine/AppHost.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/Guid.h"
#include "platform/win32/Resources.h"
#include "platform/win32/Window.h"
#include "plugin/AppSettings.h"
#include "plugin/FontStore.h"
#include "plugin/Paths.h"
#include "plugin/RunMode.h"

namespace {

constexpr int kSynthEventSchematic = 0;
constexpr int kSynthEventFontsChanged = 1;
constexpr int kTimeFieldCount = 8;

void FireOutputs(CInst* p, int count, DWORD id)
{
    for (int n = 0; n < count && n < p->GetOutputCount(); ++n)
        p->GetOutput(n)->Trigger(id);
}

// ISynthListener takes its kinds by reference; the list lives to the end of the constructor call.
std::vector<int>& KindList(std::vector<int>&& kinds) { return kinds; }

// The fields in output (and file) order.
WORD* TimeField(SYSTEMTIME& t, int n)
{
    WORD* fields[kTimeFieldCount] = {&t.wDayOfWeek, &t.wDay,    &t.wMonth,  &t.wYear,
                                     &t.wHour,      &t.wMinute, &t.wSecond, &t.wMilliseconds};
    return n >= 0 && n < kTimeFieldCount ? fields[n] : nullptr;
}

} // namespace

// ---- CInstSystemFolders ------------------------------------------------------------------------

CInstSystemFolders::CInstSystemFolders(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    AddToSoundList();
}

CString CInstSystemFolders::GetName() { return LoadResString(25625); }
CString CInstSystemFolders::GetDescription() { return LoadResString(25624); }

void CInstSystemFolders::Init() { FireOutputs(this, 3, NewTriggerId()); }

void CInstSystemFolders::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    if (GetOutputCount() > 2)
        GetOutput(2)->Trigger(id);
}

CString CInstSystemFolders::R2L_GetString(DWORD id, int index)
{
    switch (index) {
    case 0: return GetDocumentsPath();
    case 1: return GetAppDataPath();
    case 2: {
        const int folder = GetInputCount() > 0 ? GetInput(0)->GetInt(id) : -1;
        return folder == -1 ? GetAppFolder() : GetShellFolderPath(folder);
    }
    default: return CString();
    }
}

// ---- CInstPluginFolder -------------------------------------------------------------------------

CInstPluginFolder::CInstPluginFolder(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    AddToSoundList();
}

CString CInstPluginFolder::GetName() { return LoadResString(24685); }
CString CInstPluginFolder::GetDescription() { return LoadResString(24684); }

void CInstPluginFolder::Init() { FireOutputs(this, 1, NewTriggerId()); }

void CInstPluginFolder::L2R_TriggerId(DWORD id, int index)
{
    if (index == 0)
        FireOutputs(this, 1, id);
}

CString CInstPluginFolder::R2L_GetString(DWORD id, int index)
{
    (void)index;
    if (GetRunMode() != kRunModeEditor)
        return GetPluginFolder();
    // The editor has no plug-in file of its own: a linked folder text stands in for it, else the
    // folder the 64-bit plug-ins are exported to.
    if (GetInputCount() > 0 && GetInput(0)->GetLinkCount() > 0)
        return GetInput(0)->GetString(id);
    return GetAppSettings().GetPluginsFolder();
}

// ---- CInstSchematicFolder ---------------------------------------------------------------------

CInstSchematicFolder::CInstSchematicFolder(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition), ISynthListener(CInst::GetSynth(), KindList({kSynthEventSchematic}))
{
    AddToSoundList();
}

CString CInstSchematicFolder::GetName() { return LoadResString(21884); }
CString CInstSchematicFolder::GetDescription() { return LoadResString(21883); }

void CInstSchematicFolder::Init()
{
    if (!IsRemoved(true))
        FireOutputs(this, 2, NewTriggerId());
}

void CInstSchematicFolder::OnSynthEvent(int nKind)
{
    (void)nKind;
    Init();
}

CString CInstSchematicFolder::R2L_GetString(DWORD id, int index)
{
    (void)id;
    if (!GetSynth())
        return CString();
    const CString path = GetSynth()->GetSchematicPath();
    return index == 0 ? GetFolderPart(path) : GetFileNamePart(path);
}

// ---- CInstShowCursor --------------------------------------------------------------------------

namespace {
bool g_bCursorShown = true;

void ShowSystemCursor(bool bShow)
{
    if (IWindowSeam* pSeam = GetWindowSeam())
        pSeam->ShowCursor(bShow);
    g_bCursorShown = bShow;
}
} // namespace

CInstShowCursor::CInstShowCursor(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    g_bCursorShown = true;
}

CString CInstShowCursor::GetName() { return LoadResString(25357); }
CString CInstShowCursor::GetDescription() { return LoadResString(25358); }

bool CInstShowCursor::IsCursorShown() { return g_bCursorShown; }

void CInstShowCursor::L2R_TriggerId(DWORD id, int index)
{
    (void)id;
    if (index != 0 || GetInputCount() < 1)
        return;
    CConnectorIn* pShow = GetInput(0);
    const bool bShow = pShow->GetBoolean(NewTriggerId());
    if (pShow->GetLinkCount() == 0) {
        if (!g_bCursorShown)
            ShowSystemCursor(true);
    } else if (bShow && !g_bCursorShown) {
        if (m_bPositionSaved)
            ::SetCursorPos(m_savedPosition.x, m_savedPosition.y);
        ShowSystemCursor(true);
        m_bPositionSaved = 0;
    } else if (!bShow && g_bCursorShown) {
        CConnectorIn* pRestore = GetInputCount() > 1 ? GetInput(1) : nullptr;
        m_bPositionSaved = pRestore && pRestore->GetBoolean(NewTriggerId()) ? 1 : 0;
        if (m_bPositionSaved)
            ::GetCursorPos(&m_savedPosition);
        ShowSystemCursor(false);
    }
}

// ---- CInstSystemFonts --------------------------------------------------------------------------

CInstSystemFonts::CInstSystemFonts(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition), ISynthListener(CInst::GetSynth(), KindList({kSynthEventFontsChanged}))
{
}

CString CInstSystemFonts::GetName() { return LoadResString(22095); }
CString CInstSystemFonts::GetDescription() { return LoadResString(22096); }

void CInstSystemFonts::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    m_names.clear();
    FireOutputs(this, 1, id);
}

void CInstSystemFonts::OnSynthEvent(int nKind)
{
    (void)nKind;
    if (!IsRemoved(true))
        L2R_TriggerId(NewTriggerId(), 0);
}

std::vector<CString>* CInstSystemFonts::R2L_GetStringArray(DWORD id, int index)
{
    (void)id, (void)index;
    if (m_names.empty() && GetSynth()) {
        if (CFontStore* pStore = GetSynth()->m_pFontStore)
            pStore->AppendFamilyNames(m_names, kFontNamesEmbedded | kFontNamesInstalled);
    }
    return &m_names;
}

// ---- CInstSystemTime ---------------------------------------------------------------------------

CInstSystemTime::CInstSystemTime(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition), m_time()
{
    GetLocalTime(&m_time);
}

CString CInstSystemTime::GetName() { return LoadResString(25750); }
CString CInstSystemTime::GetDescription() { return LoadResString(25751); }

void CInstSystemTime::L2R_TriggerId(DWORD id, int index)
{
    if (index != 0)
        return;
    GetLocalTime(&m_time);
    FireOutputs(this, kTimeFieldCount, id);
}

int CInstSystemTime::R2L_GetInt(DWORD id, int index)
{
    (void)id;
    const WORD* pField = TimeField(m_time, index);
    return pField ? *pField : 0;
}

void CInstSystemTime::LoadData(CArchive& ar, short version)
{
    (void)version;
    ar.CheckAvailable(kTimeFieldCount, sizeof(short));
    SYSTEMTIME loaded = {};
    for (int n = 0; n < kTimeFieldCount; ++n) {
        short value = 0;
        ar >> value;
        *TimeField(loaded, n) = static_cast<WORD>(value);
    }
    m_time = loaded;
}

void CInstSystemTime::SaveData(CArchive& ar)
{
    for (int n = 0; n < kTimeFieldCount; ++n)
        ar << static_cast<short>(*TimeField(m_time, n));
}

// ---- CInstGenerateGuid -------------------------------------------------------------------------

CInstGenerateGuid::CInstGenerateGuid(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    Generate();
}

CString CInstGenerateGuid::GetName() { return LoadResString(20580); }
CString CInstGenerateGuid::GetDescription() { return LoadResString(20581); }

void CInstGenerateGuid::Generate()
{
    GUID guid = {};
    m_text = CoCreateGuid(&guid) == S_OK ? GuidToString(guid) : CString();
}

void CInstGenerateGuid::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    Generate();
    FireOutputs(this, 1, id);
}

CString CInstGenerateGuid::R2L_GetString(DWORD id, int index)
{
    (void)id;
    return index == 0 ? m_text : CString();
}

void CInstGenerateGuid::LoadData(CArchive& ar, short version)
{
    (void)version;
    ar >> m_text;
}

void CInstGenerateGuid::SaveData(CArchive& ar) { ar << m_text; }

// ---- CInstQuitExe ----------------------------------------------------------------------------

CInstQuitExe::CInstQuitExe(WORD typeId, CInstCustom* pParent, const float* pPosition) : CInst(typeId, pParent, pPosition) {}

CString CInstQuitExe::GetName() { return LoadResString(24900); }
CString CInstQuitExe::GetDescription() { return LoadResString(24899); }

void CInstQuitExe::L2R_TriggerId(DWORD id, int index)
{
    if (CSynth* pSynth = GetSynth(); pSynth && pSynth->m_pAppHost)
        pSynth->m_pAppHost->Quit(id, index);
}

void BuildSystemInfoSymbols(CInstSymbolTable& table, ITextMeasurer* pMeasure, int firstId, int lastId)
{
    if (firstId > 1066 || lastId < 1066)
        return;
    CInstSymbol* p = CreateInstSymbol(table, 1066);
    CInstSymbolLayoutGuard layout(pMeasure, p);
    p->SetTitleFromResource(21884, true);
    p->AddOutputRes(1, kConnectorString, 21885, 0, 0);
    p->AddOutputRes(2, kConnectorString, 21886, 0, 0);
    AddSymbolFlags(p, kSymbolFlagToolbox);
}
