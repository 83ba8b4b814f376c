#pragma once
// CFileDialog, CFolderPickerDialog and CColorDialog over the common dialogs of the message sink.

#include "platform/mfc/CString.h"
#include "platform/win32/CommonDialogs.h"

class CWnd;

class CFileDialog {
public:
    // The filter form "description|pattern;pattern|...|"; flags OFN_*.
    explicit CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt = nullptr, LPCSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR lpszFilter = nullptr,
                         CWnd* pParentWnd = nullptr);
    virtual ~CFileDialog() = default;
    // IDOK or IDCANCEL.
    virtual INT_PTR DoModal();

    CString GetPathName() const { return m_path; }
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    CString GetFolderPath() const;

    struct {
        DWORD Flags;
        LPCSTR lpstrInitialDir;
        LPCSTR lpstrTitle;
    } m_ofn{};

protected:
    bool m_bOpen;
    CString m_defExt;
    CString m_fileName;
    CString m_filter;
    CWnd* m_pParent;
    CString m_path;
};

class CFolderPickerDialog : public CFileDialog {
public:
    explicit CFolderPickerDialog(LPCSTR lpszFolder = nullptr, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);
    INT_PTR DoModal() override;
};

class CColorDialog {
public:
    explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);
    virtual ~CColorDialog() = default;
    virtual INT_PTR DoModal();
    COLORREF GetColor() const { return m_cc.rgbResult; }
    // The custom colours, kept for the process.
    static COLORREF* GetSavedCustomColors();

    struct {
        COLORREF rgbResult;
        COLORREF* lpCustColors;
        DWORD Flags;
    } m_cc{};

private:
    CWnd* m_pParent;
};

// The wait cursor while an object lives.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore();
};
void BeginWaitCursor();
void EndWaitCursor();
