#pragma once
// The text of an editor: lines of 8-bit text, each with a 32-bit flag word that travels with its
// line, insertion and deletion across lines with undo and redo (typing grouped into one step), and
// the views that show it, told of every change. User-interface thread.

#include <string>
#include <vector>

#include "platform/mfc/CString.h"

class CTextView;

// What an editing operation was; views receive it with the after-edit notice.
enum ETextAction : int {
    kTextActionUnknown = 0,
    kTextActionPaste = 1,
    kTextActionDeleteSelection = 2,
    kTextActionCut = 3,
    kTextActionTyping = 4,
    kTextActionBackspace = 5,
    kTextActionIndent = 6,
    kTextActionDragDrop = 7,
    kTextActionReplace = 8,
    kTextActionDelete = 9,
    kTextActionAutoIndent = 10,
};

struct STextPos {
    int line = 0;
    int ch = 0;
    bool operator==(const STextPos& o) const { return line == o.line && ch == o.ch; }
    bool operator!=(const STextPos& o) const { return !(*this == o); }
    bool operator<(const STextPos& o) const { return line < o.line || (line == o.line && ch < o.ch); }
    bool operator<=(const STextPos& o) const { return !(o < *this); }
};

class CTextBuffer {
public:
    CTextBuffer();
    ~CTextBuffer();
    CTextBuffer(const CTextBuffer&) = delete;
    CTextBuffer& operator=(const CTextBuffer&) = delete;

    // One empty line, no undo history; the views are reset.
    void InitNew();
    // Lines and undo history dropped (the buffer then has no lines until InitNew).
    void FreeAll();

    int GetLineCount() const { return static_cast<int>(m_lines.size()); }
    int GetLineLength(int line) const;
    // The line's characters (not terminated by a line break); "" outside the text.
    const char* GetLineChars(int line) const;
    DWORD GetLineFlags(int line) const;
    // No undo record; views repaint the line. Outside the text nothing happens.
    void SetLineFlags(int line, DWORD flags);

    // Lines joined by CR LF; "" for an empty buffer.
    CString GetText() const;
    // The characters from start to end (end exclusive), line breaks as CR LF.
    CString GetText(STextPos start, STextPos end) const;
    // Replaces everything: InitNew, then the text (up to its first NUL) without an undo record.
    // CR LF, LF, CR and LF CR each end one line.
    void SetText(const char* pszText);

    // Inserts at pos (clamped into the text); the position after the inserted text. Flags stay with
    // the line they are on: a break inserted at column 0 moves the line, flags and all, down.
    STextPos InsertText(CTextView* pSource, STextPos pos, const char* pszText, int action, bool bUndo = true);
    // Deletes [start, end); the lines merged into start's line lose their flags.
    void DeleteText(CTextView* pSource, STextPos start, STextPos end, int action, bool bUndo = true);

    // The line holding a character offset of the whole text (each line break counts two);
    // -1 outside the text. The end of the text belongs to the last line.
    int OffsetToLine(int offset) const;
    // The offset of a line's first character (each line break counts two).
    int LineToOffset(int line) const;
    STextPos Clamp(STextPos pos) const;

    // ---- undo ----
    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    // The caret position after the step; false when there is none.
    bool Undo(CTextView* pSource, STextPos& caret);
    bool Redo(CTextView* pSource, STextPos& caret);
    // Typing that follows ends its group (the next typed character starts a new undo step).
    void EndUndoGroup() { m_mergeTyping = false; }
    // Everything recorded between these is one undo step (they nest).
    void BeginUndoGroup(int action);
    void FlushUndoGroup();
    void ClearUndo();

    // ---- views ----
    void AddView(CTextView* pView);
    void RemoveView(CTextView* pView);

    // A bulk change to the lines' flags without per-line repaints (the caller invalidates).
    std::vector<DWORD> GetAllFlags() const;

private:
    struct SLine {
        std::string text;
        DWORD flags = 0;
    };
    struct SRecord {
        bool bInsert = true;
        STextPos start;
        STextPos end;
        std::string text;
        std::vector<DWORD> flags;   // of lines start.line .. before the operation
    };
    struct SGroup {
        int action = 0;
        std::vector<SRecord> records;
    };

    STextPos RawInsert(STextPos pos, const char* pText, size_t n);
    void RawDelete(STextPos start, STextPos end);
    void Record(SRecord&& rec, int action);
    void UpdateViews(CTextView* pSource, int firstLine, bool bLinesChanged);
    void ApplyReverse(const SRecord& rec, bool bUndo);

    std::vector<SLine> m_lines;
    std::vector<SGroup> m_undo;
    std::vector<SGroup> m_redo;
    int m_groupDepth = 0;
    bool m_mergeTyping = false;
    STextPos m_typingEnd;
    std::vector<CTextView*> m_views;
};
