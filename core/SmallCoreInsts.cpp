#include "core/SmallCoreInsts.h"

#include <algorithm>
#include <vector>

#include "core/Connector.h"
#include "core/InstCustom.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Resources.h"
#include "plugin/RunMode.h"

namespace {

CString ReadHelpText(CInst* pHelp)
{
    // A placeholder can stand at the help id; it has no text.
    auto* p = dynamic_cast<CInstMHelp*>(pHelp);
    return p ? p->GetText() : CString();
}

// Relative font paths are taken from the schematic's folder.
std::vector<CString> ResolvedFontFiles(CInstFontEmbed* pEmbed, const CString& sFolder)
{
    std::vector<CString> files = pEmbed->GetFontFiles();
    if (sFolder.IsEmpty())
        return files;
    for (CString& file : files) {
        if (file.IsEmpty() || !PathIsRelative(file))
            continue;
        const char last = sFolder.str().back();
        file = sFolder + (last == '\\' || last == '/' ? "" : "\\") + file;
    }
    return files;
}

const bool s_installed = (InstallSmallCoreHooks(), true);

} // namespace

void InstallSmallCoreHooks()
{
    GetModuleServices().pfnGetHelpText = &ReadHelpText;
    SComponentSeam& seam = GetComponentSeam();
    seam.pfnGoalProgressUpdate = [](CInstGoalProgress* p) { p->Update(); };
    seam.pfnFontEmbedFiles = &ResolvedFontFiles;
    seam.pfnSetFontsLoaded = [](CInstFontEmbed* p, bool bAll) { p->SetFontsLoaded(bAll); };
}

CInstMHelp::CInstMHelp(WORD typeId, CInstCustom* pParent, const float* pPosition) : CInst(typeId, pParent, pPosition)
{
    (void)s_installed;
}

CString CInstMHelp::GetText()
{
    CConnectorIn* pIn = GetInput(0);
    if (!pIn)
        return CString();
    const std::string text = pIn->GetString(NewTriggerId()).str();
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return CString(out);
}

CString CInstMHelp::GetName() { return LoadResString(23371); }
CString CInstMHelp::GetDescription() { return LoadResString(23370); }

// ---- goal progress ------------------------------------------------------------------------------

CInstGoalProgress::CInstGoalProgress(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    if (m_pSynth)
        m_pSynth->SetGoalProgress(this);
    AddToAttachList();
}

CInstGoalProgress::~CInstGoalProgress()
{
    if (m_pSynth)
        m_pSynth->ClearGoalProgress(this);
}

void CInstGoalProgress::Detach(CInst* pArg)
{
    CInst::Detach(pArg);
    if (m_pSynth)
        m_pSynth->ClearGoalProgress(this);
}

void CInstGoalProgress::Attach(CInst* pArg)
{
    CInst::Attach(pArg);
    if (m_pSynth)
        m_pSynth->SetGoalProgress(this);
}

void CInstGoalProgress::Update()
{
    m_goalCount = m_pSynth ? m_pSynth->CountGoals() : 0;
    m_completedCount = m_pSynth ? m_pSynth->CountCompletedGoals() : 0;
    FireOutputs();
}

void CInstGoalProgress::L2R_TriggerId(DWORD, int)
{
    m_completedCount = 0;
    m_goalCount = m_pSynth ? m_pSynth->CountGoals() : 0;
    if (m_pSynth)
        m_pSynth->ResetGoals();
    FireOutputs();
}

void CInstGoalProgress::FireOutputs()
{
    const DWORD id = NewTriggerId();
    const int count = std::min(GetOutputCount(), 3);
    for (int i = 0; i < count; ++i)
        GetOutput(i)->Trigger(id);
}

int CInstGoalProgress::R2L_GetInt(DWORD, int index)
{
    return index == 0 ? m_goalCount : index == 1 ? m_completedCount : 0;
}

CString CInstGoalProgress::R2L_GetString(DWORD, int)
{
    std::vector<CString> lines;
    if (m_pSynth)
        m_pSynth->GetGoalLines(lines);
    CString text;
    for (const CString& line : lines) {
        if (line.IsEmpty())
            continue;
        if (!text.IsEmpty())
            text += "\r\n";
        text += line;
    }
    return text;
}

CString CInstGoalProgress::GetName() { return LoadResString(22371); }
CString CInstGoalProgress::GetDescription() { return LoadResString(22370); }

// ---- font embedding -----------------------------------------------------------------------------

CInstFontEmbed::CInstFontEmbed(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    if (m_pSynth)
        m_pSynth->AddFontEmbed(this);
    AddToAttachList();
}

CInstFontEmbed::~CInstFontEmbed()
{
    if (m_pSynth)
        m_pSynth->RemoveFontEmbed(this);
}

void CInstFontEmbed::Detach(CInst* pArg)
{
    CInst::Detach(pArg);
    if (m_pSynth) {
        m_pSynth->RemoveFontEmbed(this);
        m_pSynth->UpdateEmbeddedFonts();
    }
}

void CInstFontEmbed::Attach(CInst* pArg)
{
    CInst::Attach(pArg);
    if (m_pSynth) {
        m_pSynth->AddFontEmbed(this);
        m_pSynth->UpdateEmbeddedFonts();
    }
}

std::vector<CString> CInstFontEmbed::GetFontFiles()
{
    CConnectorIn* pIn = GetInput(0);
    const std::vector<CString>* pFiles = pIn ? pIn->GetStringArray(NewTriggerId()) : nullptr;
    return pFiles ? *pFiles : std::vector<CString>();
}

void CInstFontEmbed::SetFontsLoaded(bool loaded)
{
    m_fontsLoaded = loaded ? 1 : 0;
    FireLoaded();
}

void CInstFontEmbed::FireLoaded()
{
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(NewTriggerId());
}

void CInstFontEmbed::L2R_TriggerId(DWORD, int index)
{
    if (index != 1)
        return;
    // Outside the editor the flag read from the file stands.
    if (!IsEditorApplication()) {
        FireLoaded();
        return;
    }
    if (m_pSynth) {
        m_pSynth->UpdateEmbeddedFonts();
        return;
    }
    SetFontsLoaded(false);
}

bool CInstFontEmbed::R2L_GetBoolean(DWORD, int index)
{
    return index == 0 && m_fontsLoaded != 0;
}

void CInstFontEmbed::LoadData(CArchive& ar, short)
{
    BYTE loaded = 0;
    ar >> loaded;
    m_fontsLoaded = loaded != 0 ? 1 : 0;
}

void CInstFontEmbed::SaveData(CArchive& ar)
{
    ar << static_cast<BYTE>(m_fontsLoaded != 0 ? 1 : 0);
}

CString CInstFontEmbed::GetName() { return LoadResString(22193); }
CString CInstFontEmbed::GetDescription() { return LoadResString(22194); }
