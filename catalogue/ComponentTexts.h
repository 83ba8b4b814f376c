#pragma once
// The texts of the component types: names, one-line descriptions, connector labels and help lines, held
// as string resources. One text file per type-id range, beside the catalogue rows, compiled in and
// registered with the program's string resources at start-up.
//
// A text file holds one text per line, "id | text"; blank lines and lines starting with '#' are skipped.
// The text runs to the end of the line as it stands (no quotes, no escapes; windows-1252).

#include <span>
#include <string_view>
#include <vector>

#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

struct CComponentTextRange {
    int firstTypeId;
    int lastTypeId;
    std::string_view texts;
};

struct CComponentText {
    UINT id;
    CString text;
};

// The files in type-id order. Any thread.
std::span<const CComponentTextRange> GetComponentTextRanges();

// Reads one file. A malformed line, an empty text or an id given twice raises CInstLoadError naming the line.
std::vector<CComponentText> ReadComponentTexts(std::string_view texts);

// Registers every text of every file once; later calls do nothing. Runs from a static initialiser and
// again before the descriptor table is built. Any thread.
void RegisterComponentTexts();
