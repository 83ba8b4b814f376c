#include "components/gui/DialogComponents.h"

#include "components/gui/StateSnapshots.h"
#include "core/Connector.h"
#include "engine/Synth.h"
#include "components/gui/EditNotifications.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/FileDialog.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/CommonDialogs.h"
#include "platform/win32/MessageSink.h"
#include "platform/win32/Resources.h"
#include "plugin/ParsePath.h"
#include "plugin/StringHelpers.h"

namespace {

constexpr DWORD kDialogFlags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLESIZING;   // 0x800006

CConnectorIn* LinkedInput(CInst* pInst, int n)
{
    CConnectorIn* pIn = pInst->GetInput(n);
    return pIn && pIn->GetLinkCount() > 0 ? pIn : nullptr;
}

CString LinkedString(CInst* pInst, int n, DWORD id, const CString& otherwise)
{
    CConnectorIn* pIn = LinkedInput(pInst, n);
    return pIn ? pIn->GetString(id) : otherwise;
}

CString TakeTrimmed(CString& rest)
{
    CString token = TakeFirstToken(rest, '|');
    token.Trim();
    return token;
}

bool Begins(const CString& text, const char* pszPrefix) { return text.Find(pszPrefix) == 0; }

CWnd* SchematicWindow(const CInst* pInst)
{
    const HWND hWnd = GetSchematicWindowOf(pInst);
    return hWnd ? CWnd::FromHandle(hWnd) : nullptr;
}

// A relative folder is taken from the document folder; an empty one from a linked input is the
// document folder itself.
CString ResolveFolder(const CInst* pInst, const CString& folder, bool bLinked)
{
    CParsePath path(folder);
    CSynth* pSynth = pInst->GetSynth();
    if (!pSynth)
        return path.GetPath();
    const CString documents = pSynth->GetDocumentFolder();
    if (path.IsRelative())
        path.SetPath(path.Canonicalize(documents));
    if (path.GetFolder().IsEmpty() && bLinked)
        path.SetPath(documents);
    return path.GetPath();
}

void RedrawView(const CInst* pInst)
{
    if (CSynth* pSynth = pInst->GetSynth())
        pSynth->RedrawItem(nullptr, nullptr, 0);
}

void Fire(CInst* pInst, int output, DWORD id)
{
    if (CConnectorOut* pOut = pInst->GetOutput(output))
        pOut->Trigger(id);
}

// The file dialog with the settings the Explorer dialog takes after construction.
class CComponentFileDialog : public CFileDialog {
public:
    using CFileDialog::CFileDialog;
    void SetDefaultExtension(const CString& ext) { m_defExt = ext; }
};

} // namespace

CString NormalizeFileFilter(const CString& filter)
{
    CString rest = filter;
    CString result;
    while (!rest.IsEmpty()) {
        CString description = TakeTrimmed(rest);
        if (Begins(description, "."))
            description = "*" + description;
        CString pattern;
        if (Begins(description, "*.")) {
            pattern = description;
        } else {
            pattern = TakeTrimmed(rest);
            if (pattern.IsEmpty())
                return result;
            if (Begins(pattern, "."))
                pattern = "*" + pattern;
            if (!Begins(pattern, "*."))
                pattern = "*." + pattern;
        }
        result += description + "|" + pattern + "|";
    }
    return result;
}

CString DefaultExtensionFromFilter(const CString& filter)
{
    CString rest = filter;
    while (!rest.IsEmpty()) {
        TakeTrimmed(rest);
        if (rest.IsEmpty())
            break;
        const CString pattern = TakeTrimmed(rest);
        if (!Begins(pattern, "*.") || Begins(pattern, "*.*"))
            continue;
        CString first, others;
        SplitAtFirst(pattern, ";", first, others);
        first.Trim();
        if (first.GetLength() > 2)
            return first.Mid(2);
    }
    return CString();
}

// ---- colour chooser --------------------------------------------------------------------------------

CInstColorDialog::CInstColorDialog(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CString CInstColorDialog::GetName() { return LoadResString(21172); }
CString CInstColorDialog::GetDescription() { return LoadResString(21173); }

void CInstColorDialog::LoadData(CArchive& ar, short version)
{
    (void)version;
    BYTE r = 0, g = 0, b = 0;
    ar >> r >> g >> b;
    m_chosen = RGB(r, g, b);
}

void CInstColorDialog::SaveData(CArchive& ar)
{
    ar << static_cast<BYTE>(GetRValue(m_chosen)) << static_cast<BYTE>(GetGValue(m_chosen))
       << static_cast<BYTE>(GetBValue(m_chosen));
}

void CInstColorDialog::L2R_TriggerId(DWORD id, int index)
{
    if (index != 0)
        return;
    CConnectorIn* pInitial = GetInput(2);
    const Gdiplus::ARGB* pColour = pInitial ? pInitial->GetColor(id) : nullptr;
    const COLORREF initial = pColour ? RGB((*pColour >> 16) & 0xFF, (*pColour >> 8) & 0xFF, *pColour & 0xFF) : 0;
    CColorDialog dialog(initial, 0, SchematicWindow(this));
    if (dialog.DoModal() == IDOK) {
        RecordDataChange(new CColorDialogStateData(dialog.GetColor() & 0x00FFFFFF));
        Fire(this, 1, id);
        RedrawView(this);
    } else {
        Fire(this, 2, id);
    }
}

Gdiplus::ARGB* CInstColorDialog::R2L_GetColor(DWORD id, int index)
{
    (void)index;
    Gdiplus::ARGB alpha = 255;
    if (CConnectorIn* pAlpha = LinkedInput(this, 1))
        alpha = static_cast<Gdiplus::ARGB>(pAlpha->GetInt(id)) & 0xFF;
    m_answer = (alpha << 24) | (static_cast<Gdiplus::ARGB>(GetRValue(m_chosen)) << 16) |
               (static_cast<Gdiplus::ARGB>(GetGValue(m_chosen)) << 8) | GetBValue(m_chosen);
    return &m_answer;
}

void CInstColorDialog::SetData(CStateData* pData)
{
    auto* p = dynamic_cast<CColorDialogStateData*>(pData);
    if (!p)
        return;
    m_chosen = p->m_value;
    Fire(this, 0, NewTriggerId());
}

CStateData* CInstColorDialog::GetData() { return new CColorDialogStateData(m_chosen); }

// ---- file dialog -----------------------------------------------------------------------------------

CInstFileDialog::CInstFileDialog(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : TInstPathDialog(typeId, pParent, pPosition)
{
}

CString CInstFileDialog::GetName() { return LoadResString(21711); }
CString CInstFileDialog::GetDescription() { return LoadResString(21710); }

void CInstFileDialog::L2R_TriggerId(DWORD id, int index)
{
    if (index != 0)
        return;
    CString filter = NormalizeFileFilter(LinkedString(this, 1, id, CString()));
    if (filter.IsEmpty())
        filter = "All files (*.*)|*.*|";
    CString ext = LinkedString(this, 6, id, CString());
    if (ext.IsEmpty())
        ext = DefaultExtensionFromFilter(filter);
    while (!ext.IsEmpty() && CString("|.*?").Find(ext[0]) >= 0)
        ext = ext.Mid(1);
    const CString name = LinkedString(this, 5, id, "filename." + ext);
    bool open = true;
    if (CConnectorIn* pMode = LinkedInput(this, 2))
        open = pMode->GetInt(id) != 0;
    const CString title = LinkedString(this, 3, id, "Choose File");
    const CString folder = ResolveFolder(this, LinkedString(this, 4, id, CString()), LinkedInput(this, 4) != nullptr);

    CComponentFileDialog dialog(open ? TRUE : FALSE, nullptr, name.GetString(), kDialogFlags, filter.GetString(),
                                SchematicWindow(this));
    dialog.m_ofn.lpstrTitle = title.GetString();
    if (!folder.IsEmpty())
        dialog.m_ofn.lpstrInitialDir = folder.GetString();
    if (!ext.IsEmpty())
        dialog.SetDefaultExtension(ext);
    const bool bOk = dialog.DoModal() == IDOK;
    Finish(bOk, dialog.GetPathName());
    RedrawView(this);
}


// ---- folder chooser --------------------------------------------------------------------------------

CInstFolderDialog::CInstFolderDialog(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : TInstPathDialog(typeId, pParent, pPosition)
{
}

CString CInstFolderDialog::GetName() { return LoadResString(20036); }
CString CInstFolderDialog::GetDescription() { return LoadResString(20037); }

void CInstFolderDialog::L2R_TriggerId(DWORD id, int index)
{
    if (index != 0)
        return;
    const CString title = LinkedString(this, 1, id, "Choose Folder");
    CString folder;
    if (LinkedInput(this, 2))
        folder = ResolveFolder(this, LinkedString(this, 2, id, CString()), true);
    CFolderPickerDialog dialog(folder.IsEmpty() ? nullptr : folder.GetString(), kDialogFlags, SchematicWindow(this));
    dialog.m_ofn.lpstrTitle = title.GetString();
    const bool bOk = dialog.DoModal() == IDOK;
    Finish(bOk, dialog.GetPathName());
    RedrawView(this);
}

