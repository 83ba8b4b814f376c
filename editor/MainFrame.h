#pragma once
// The editor application's main window: a menu bar, the schematic window of the one open schematic
// and, when the toolbox exists, the toolbox beside it. It owns the open schematic, keeps its file
// name and modified mark in the title, asks before unsaved changes are dropped, and carries out
// the menu commands and their shortcut keys. User-interface thread.

#include <memory>
#include <vector>

#include "editor/SchematicWnd.h"
#include "editor/support/toolbox/ToolboxWnd.h"
#include "platform/win32/CommonDialogs.h"
#include "platform/mfc/Wnd.h"

class CSchematicDocument;
class CAction;
class CSeqViewWnd;

// The menu's command ids.
enum : UINT {
    kCmdFileNew = 0xE100,
    kCmdFileOpen = 0xE101,
    kCmdFileSave = 0xE103,
    kCmdFileSaveAs = 0xE104,
    kCmdAppExit = 0xE141,
    kCmdEditUndo = 0xE12B,
    kCmdEditRedo = 0xE12C,
    kCmdEditCut = 0xE123,
    kCmdEditCopy = 0xE122,
    kCmdEditPaste = 0xE125,
    kCmdEditDelete = 0xE120,
    kCmdExportExe = 0x8101,
    kCmdExportVst = 0x8102,
    kCmdZoomIn = 0x8110,
    kCmdZoomOut = 0x8111,
    kCmdZoomReset = 0x8112,
    kCmdViewSequencer = 0x8113,
    kCmdAudioDevice = 0x8114,
    kCmdViewPanel = 0x8115,
    // The item menu's and action bar's Focus Mode, which the main window carries out.
    kCmdFocusMode = 10083,
    // The preference switches of the Options menu, one id each from here on.
    kCmdPreferenceFirst = 0x8130,
    // The choices of the recovery period, one id each from here on.
    kCmdRecoveryFrequencyFirst = 0x8170,
};

class CMainFrame : public CWnd {
public:
    CMainFrame();
    ~CMainFrame() override;

    using CWnd::Create;
    // The window with its menu and an empty schematic; bVisible maps it. bAudio starts the
    // schematic's device output with each schematic opened.
    bool Create(bool bVisible, bool bAudio, int width = 1024, int height = 720);

    // ---- documents (no questions asked) ----
    void NewDocument();
    // Opens the file in place of the open schematic; a damaged file leaves the open one as it
    // was and shows the error.
    bool OpenFile(const CString& path);
    // Saves the open schematic to path, which becomes its file; the error is shown.
    bool SaveFile(const CString& path);

    // ---- commands ----
    void OnFileNew();
    void OnFileOpen();
    bool OnFileSave();
    bool OnFileSaveAs();
    // The question before the open schematic with unsaved changes goes (Yes saves, No drops,
    // Cancel keeps it): false when the caller is to stop.
    bool QuerySaveChanges();
    // Whether the command is available now (menu greying and shortcut keys).
    bool IsCommandEnabled(UINT id) const;
    // Whether a preference switch or recovery period of the Options menu is on (its check mark).
    bool IsPreferenceOn(UINT id) const;
    void RunCommand(UINT id);

    bool IsModified() const;
    // The title: the file's name (or "Untitled"), a "*" while modified, " - Quarnel".
    CString GetTitleText() const;
    void UpdateTitle();

    CSchematicDocument& GetDocument() const { return *m_pDocument; }
    CSchematicWnd& GetSchematicWnd() { return m_schematic; }
    CToolboxWnd& GetToolbox() { return m_toolbox; }
    // The open schematic's sequencer view while its window is open, else null.
    CSeqViewWnd* GetSequencerView() const;
    // Opens the view, or closes it when it is open.
    void ToggleSequencerView();
    // The panel view: the schematic window shows the root module's front panel and works as the
    // exported program's window does (knobs turn, nothing is edited); again, back to the editing.
    // A root without a front panel leaves the view as it is, with a word in the status line.
    void TogglePanelView();
    bool IsPanelView() const { return m_bPanelView; }
    // Focus mode: the one selected module's front panel alone in the schematic window, live as in
    // the panel view, with the focus mode flag set; again (or Escape, View > Front Panel, or the
    // window's close) the schematic is back with its selection, scroll and zoom as they were.
    // Nothing without one module with a front panel selected.
    void ToggleFocusMode();
    bool IsFocusMode() const { return m_pFocusModule != nullptr; }
    // The sound output dialog; what is chosen is kept as a setting and the output reopens with it.
    void ChooseAudioDevice();
    // The toolbox pane's width; the schematic window takes the rest beside the splitter.
    int GetToolboxWidth() const { return m_toolboxWidth; }
    // Kept so that the toolbox and the schematic window each keep a usable width; the panes are
    // laid out again.
    void SetToolboxWidth(int width);
    // The splitter between the panes, in client pixels.
    CRect GetSplitterRect() const;
    const CString& GetPath() const { return m_path; }
    // The latest status texts the windows sent (title, message).
    const CString& GetStatusTitle() const { return m_statusTitle; }
    const CString& GetStatusText() const { return m_statusText; }

    BOOL PreTranslateMessage(MSG* pMsg) override;
    static const char* WindowClass();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnClose() override;
    // Status texts still queued when the window goes are freed here: the queue drops them unread.
    void OnNcDestroy() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnSetFocus(CWnd* pOldWnd) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnCaptureChanged(CWnd* pWnd) override;
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) override;
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) override;

private:
    // The schematic window shows pDocument; the one shown before is dropped.
    void Show(std::unique_ptr<CSchematicDocument> pDocument, const CString& path);
    void MarkSaved();
    void Zoom(int step);
    void BuildMenu();
    // Flips the preference (or picks the recovery period), keeps it in the registry and shows its
    // effect; false for no switch.
    bool TogglePreference(UINT id);
    // The open and save dialogs: schematic files, starting in the open file's folder.
    CommonDialogRecord FileDialog(ECommonDialog kind, const char* pszTitle, DWORD flags) const;
    // The open schematic's device output with the chosen device. At open (bAsked false) a failure
    // is a status-line notice, given once, and a line on stderr when the user named the device;
    // asked for in the dialog, it is a message.
    void StartAudio(bool bAsked = false);
    void ShowStatus(const CString& title, const CString& text);
    // A status text that stays until a window has something to say.
    void ShowNotice(const CString& title, const CString& text);
    void CloseSequencerView();
    // The schematic window works as the runtimes' window (on) or edits again; drawn anew.
    void ShowRuntimeView(bool on);
    // Neither the panel view nor focus mode: the schematic can be edited.
    bool IsEditing() const { return !m_bPanelView && !m_pFocusModule; }
    // Toolbox, splitter and schematic window side by side above the status line.
    void LayoutPanes();
    int ClampToolboxWidth(int width) const;

    std::unique_ptr<CSchematicDocument> m_pDocument;
    // Shows the document's engine; closed before that engine goes.
    std::unique_ptr<CSeqViewWnd> m_pSeqView;
    CSchematicWnd m_schematic;
    // The entries the schematic window inserts from (shortcut keys, read-outs, usage).
    CToolboxWnd m_toolbox;
    // The status line below the schematic: the windows' status texts.
    CWnd m_status;
    CString m_path;
    CString m_statusTitle;
    CString m_statusText;
    // The status line's notice while no window has replaced it.
    CString m_notice;
    bool m_bAudio = false;
    bool m_bAudioNoticeGiven = false;
    // While the panel view is on: the module shown before, and whether the view turned the root's
    // front panel on (it is turned off again after).
    bool m_bPanelView = false;
    CInstCustom* m_pShownBeforePanel = nullptr;
    bool m_bPanelTurnedOn = false;
    bool m_bHiddenPanelTurnedOn = false;
    // While focus mode is on: its module, whether it turned the module's front panel on, and the
    // schematic's selection, scroll and zoom before.
    CInstCustom* m_pFocusModule = nullptr;
    bool m_bFocusPanelTurnedOn = false;
    std::vector<CSchematicItem> m_focusSelection;
    Gdiplus::PointF m_focusScroll;
    float m_focusZoom = 0.0f;
    int m_toolboxWidth = 0;
    // While the splitter is dragged: the grip's distance from the splitter's left edge.
    bool m_bSplitterDrag = false;
    int m_splitterGrip = 0;
    // The undo step that was the latest at the last save (or open), and the count then.
    const CAction* m_pSavedStep = nullptr;
    size_t m_nSavedSteps = 0;
};
