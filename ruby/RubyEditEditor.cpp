// The code editor's owner part of a Ruby component: the editor window over the face, the text
// changes and the end of an edit, restoring a state (undo), syntax colours, the context menu and
// its commands, and the default code and snippet files behind them. User-interface thread.

#include "codeeditor/InPlaceEditor.h"
#include "core/InstCustom.h"
#include "editor/support/Styles.h"
#include "editor/support/controls/ShellOpen.h"
#include "platform/mfc/File.h"
#include "platform/mfc/FileDialog.h"
#include "platform/mfc/Menu.h"
#include "platform/textedit/TextEditCommands.h"
#include "platform/win32/MessageSink.h"
#include "plugin/AppSettings.h"
#include "plugin/Paths.h"
#include "ruby/RubyEdit.h"

namespace S = SchematicStyle;

namespace {

constexpr int kSyntaxColourCodes = 20;

// The text's bytes as they are; false when the file cannot be written.
bool WriteWholeFile(const CString& path, const CString& text)
{
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary))
        return false;
    try {
        file.Write(text.GetString(), static_cast<UINT>(text.GetLength()));
        file.Flush();
        file.Close();
        return true;
    } catch (const std::exception&) {
        file.Abort();
        return false;
    }
}

CString SnippetsFolder() { return GetUserDataFolder() + "/Snippets"; }

} // namespace

// ---- the editor window -------------------------------------------------------------------------------

void CInstRubyEdit::OpenEditorWindow(const Gdiplus::PointF& point)
{
    if (m_editor.m_hWnd)
        return;
    // One pixel in from the code area, so the face's frame stays visible around it.
    if (!OpenInPlaceEditor(m_editor, this, m_innerWidth, m_innerHeight - GetOutputPaneHeight(), point, m_state, 1))
        return;
    m_redrawFrame = HasError() ? 1 : 0;
}

void CInstRubyEdit::OnTextChanged()
{
    m_editor.SaveState(m_state);
    ++m_editCount;
    OnCodeChanged();
    m_editor.Reparse();
    InvalidateOutputPane();
}

void CInstRubyEdit::OnEditorClosed(const CMultiLineStateData& oldState, const CMultiLineStateData& newState)
{
    m_faceEditorReady = 0;
    // A script's code change compiles nothing of the streams; the face reparses when it draws.
    EndInPlaceEdit(m_editor, m_faceEditor, this, oldState, newState, false, false);
}

void CInstRubyEdit::SetData(CStateData* pData)
{
    auto* pState = dynamic_cast<CMultiLineStateData*>(pData);
    if (!pState)
        return;
    m_state = *pState;
    RestoreFaceEditor();
    m_editor.RestoreState(m_state);
    ++m_editCount;
    OnCodeChanged();
    m_editor.Reparse();
    InvalidateOutputPane();
}

DWORD CInstRubyEdit::GetSyntaxColor(int code, bool background)
{
    if (code < 0 || code >= kSyntaxColourCodes)
        return 0xFFFFFF;
    return GetSchematicStyle((background ? S::ColorRubyFormatBackground : S::ColorRubyFormatForeground) + code).m_color;
}

// ---- the context menu ------------------------------------------------------------------------------

void CInstRubyEdit::OnContextMenu(CMenu* pMenu)
{
    if (!pMenu || !pMenu->LoadMenu(kTextEditContextMenuId))
        return;
    CMenu* pSub = pMenu->GetSubMenu(0);
    if (!pSub)
        return;
    CMenu functions;
    functions.CreatePopupMenu();
    BuildFunctionsMenu(&functions);
    CMenu snippets;
    snippets.CreatePopupMenu();
    BuildSnippetsMenu(&snippets);
    pSub->InsertMenu(0, MF_BYPOSITION | MF_SEPARATOR);
    pSub->InsertMenu(0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(snippets.Detach()), "Snippets");
    pSub->InsertMenu(0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(functions.Detach()), "Functions");
}

CString CInstRubyEdit::GetEditorSelectionOrAll()
{
    if (!m_editor.IsSelection())
        return m_editor.GetText();
    STextPos start, end;
    m_editor.GetSelection(start, end);
    return m_editor.GetTextBuffer().GetText(start, end);
}

void CInstRubyEdit::OnMenuCommand(UINT id)
{
    CString insert;
    if (id == kCmdSetDefault) {
        if (SaveDefaultCode(GetEditorSelectionOrAll()))
            AfxMessageBox("Default code for Ruby Components has been updated", MB_OK);
        else
            AfxMessageBox("There was a problem updating the default code file", MB_ICONWARNING);
    } else if (id == kCmdSaveSnippet) {
        SaveSnippetAs(GetEditorSelectionOrAll());
    } else if (id == kCmdOpenSnippetsFolder) {
        OpenSnippetsFolder();
    } else if (id >= kCmdFirstFunction && id < kCmdFirstFunction + 100) {
        const size_t k = id - kCmdFirstFunction;
        const std::vector<SFunctionStub>& stubs = GetFunctionStubs();
        if (k < stubs.size()) {
            if (*stubs[k].pszArgs)
                insert.Format("def %s(%s)\r\n\t\r\nend\r\n", stubs[k].pszName, stubs[k].pszArgs);
            else
                insert.Format("def %s\r\n\t\r\nend\r\n", stubs[k].pszName);
        }
    } else if (id >= kCmdFirstSnippet) {
        const size_t j = id - kCmdFirstSnippet;
        if (j < m_snippetFiles.size())
            insert = m_snippetFiles[j];
    }
    if (!insert.IsEmpty())
        m_editor.ReplaceSelection(insert.GetString(), kTextActionPaste);
}

// ---- default code and snippet files ------------------------------------------------------------------

bool CInstRubyEdit::SaveDefaultCode(const CString& text)
{
    const CString path = GetDefaultCodePath();
    return !path.IsEmpty() && WriteWholeFile(path, text);
}

bool CInstRubyEdit::SaveSnippetAs(const CString& text)
{
    CAppSettings& settings = GetAppSettings();
    const CString folder = settings.m_lastSnippetFolder.IsEmpty() ? SnippetsFolder() : settings.m_lastSnippetFolder;
    CFileDialog dialog(FALSE, "txt", "New Snippet",
                       OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLESIZING,
                       "Snippet Files (*.txt)|*.txt|", &m_editor);
    dialog.m_ofn.lpstrInitialDir = folder.GetString();
    dialog.m_ofn.lpstrTitle = "Save Code Snippet";
    if (dialog.DoModal() != IDOK)
        return false;
    const CString path = dialog.GetPathName();
    settings.m_lastSnippetFolder = GetFolderPart(path);
    return WriteWholeFile(path, text);
}

void CInstRubyEdit::OpenSnippetsFolder() { ShellOpen(SnippetsFolder(), CString()); }
