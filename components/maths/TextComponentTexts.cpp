// Titles and connector texts of the text components' catalogue faces. Registered at start-up, before
// the descriptor table is first built from them.
#include <iterator>

#include "platform/win32/Resources.h"

namespace {

const StringResourceEntry kTexts[] = {
    // Substring (433)
    {21558, "Substring"}, {21559, "Text"}, {21560, "Start"}, {21561, "Byte position to start at, from 0"},
    {21562, "Count"}, {21563, "Number of bytes to take"},
    // String array to string with separator (573)
    {21218, "Join"}, {21219, "Array"}, {21220, "The elements to join"}, {21221, "Sep"},
    {21222, "Separator put between two non-empty elements"}, {21223, "Text"},
    // String find (435) and string array find (493)
    {21755, "Find"}, {21757, "Text"}, {21758, "Find"}, {21759, "The text to look for"}, {21760, "Case"},
    {21761, "Case sensitive"}, {21762, "Rev"}, {21763, "Search from the end"}, {21764, "Pos"},
    {21765, "Array Find"}, {21767, "Array"}, {21768, "Find"}, {21769, "The text an element must equal"},
    {21770, "Case"}, {21771, "Case sensitive"}, {21772, "Rev"}, {21773, "Search from the end"},
    {21774, "Index"},
    // String override (437)
    {25035, "Override"}, {25036, "Pos"}, {25037, "Byte position to write at"}, {25038, "Write"},
    {25039, "The text written over the bytes from the position"},
    // String charset (685)
    {25314, "Charset"}, {25315, "From"}, {25316, "Source code page: a name such as windows-1252 or a number"},
    {25317, "To"}, {25318, "Target code page: a name such as utf-8 or a number"},
    // String split (436) and string array split (494)
    {25416, "Split"}, {25417, "Text"}, {25418, "Pos"}, {25419, "Byte position to split at"},
    {25420, "Before"}, {25421, "After"}, {25422, "Array Split"}, {25423, "Array"}, {25424, "Index"},
    {25425, "Index of the first element of the second part"}, {25426, "Before"}, {25427, "After"},
    // String replace (684)
    {25483, "Replace"}, {25484, "Find"}, {25485, "The text to replace"}, {25486, "With"},
    {25487, "The replacement"}, {25488, "First"}, {25489, "Replace the first occurrence only"},
    // String to string array with delimiter (572)
    {25491, "Split To Array"}, {25492, "Text"}, {25493, "The text to split"}, {25494, "Delim"},
    {25495, "Delimiter between pieces"}, {25496, "Max"}, {25497, "Maximum piece length in bytes (0: none)"},
    {25498, "Array"},
};
[[maybe_unused]] const bool g_registered = RegisterStringTable(kTexts, std::size(kTexts));

} // namespace
