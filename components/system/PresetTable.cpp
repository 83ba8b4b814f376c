// The plain-text preset table of CInstPresetStorage: one row per preset component, one column per
// program, cells separated by tabs.

#include <cstring>
#include <memory>

#include "components/system/PresetBase.h"
#include "components/system/PresetStorage.h"
#include "components/system/PresetText.h"
#include "core/InstFactory.h"
#include "plugin/StringHelpers.h"

namespace {

constexpr WORD kPresetFloatTypeId = 189;
constexpr WORD kPresetFloatArrayTypeId = 409;
constexpr WORD kPresetStringTypeId = 536;

const char kTableFormat[] = "Preset Table Format";
const char kTableFormatOrdered[] = "Preset Table Format with Ordering";
const char kFloatArrayWord[] = "Float Array";
// "Float Array " followed by the element count in brackets, as a single type cell.
const char kFloatArrayPrefix[] = "Float Array (";

CString Escaped(CString text)
{
    EscapeControlChars(text);
    return text;
}

// Takes a required word (compared case-insensitively) from the front of text.
bool TakeWord(CPresetTextReader& text, const char* pszWord)
{
    text.TrimStart();
    if (!text.StartsWith(pszWord))
        return false;
    text.Skip(strlen(pszWord));
    return true;
}

// "<word> = <number of 1 or more>"; the number itself is not used.
bool TakeCountLine(CPresetTextReader& text, const char* pszWord)
{
    if (!TakeWord(text, pszWord))
        return false;
    text.TrimStart();
    if (text.Peek() != '=')
        return false;
    text.Skip(1);
    text.TrimStart();
    return text.ParseInt(0) >= 1;
}

// A row that names no linked component is read by a throw-away component of its kind so that its
// cells are consumed; null for a type word that has no such kind.
std::unique_ptr<CInst> MakeStandInComponent(CString type)
{
    type.Trim();
    type.MakeLower();
    WORD typeId = 0;
    if (type == "float")
        typeId = kPresetFloatTypeId;
    else if (type == "float array")
        typeId = kPresetFloatArrayTypeId;
    else if (type == "string")
        typeId = kPresetStringTypeId;
    else
        return nullptr;
    return std::unique_ptr<CInst>(CreateInstById(typeId, nullptr, nullptr));
}

struct SCandidate {
    CInstPresetBase* pPreset;
    CString name;
};

} // namespace

int CInstPresetStorage::WritePresetTable(CString& text, std::vector<CString>& names, bool bCurrentOnly)
{
    const std::vector<CInstPresetBase*> list = CollectPresetsInOrder();
    const int count = list.empty() ? 0 : list.front()->GetProgramCount();
    const int index = list.empty() ? 0 : list.front()->GetCurrentIndex();

    text.Format("Preset Table Format\r\nNumber of programs = %d\r\nNumber of parameters = %d\r\n",
                bCurrentOnly ? 1 : count, static_cast<int>(list.size()));
    if (count > 0 && !list.empty()) {
        text += "\r\nParameter\tType";
        if (bCurrentOnly) {
            CString name = "Program";
            if (names.size() == 1)
                name = names[0];
            else if (index >= 0 && index < static_cast<int>(names.size()))
                name = names[index];
            names.assign(1, name);
            text += "\t";
            text += Escaped(name);
        } else {
            for (int i = 0; i < count; ++i) {
                if (static_cast<int>(names.size()) <= i)
                    names.push_back(FormatString("Program %d", i));
                text += "\t";
                text += Escaped(names[i]);
            }
            names.resize(count);
        }
        text += "\r\n";
        for (CInstPresetBase* pPreset : list) {
            text += Escaped(pPreset->GetParameterName());
            text += "\t";
            text += pPreset->GetTypeName();
            text += "\t";
            pPreset->WriteText(text, bCurrentOnly);
            text += "\r\n";
        }
    }
    return bCurrentOnly ? 1 : count;
}

bool CInstPresetStorage::ReadPresetTable(CString& table, std::vector<CString>& names, bool bCurrentOnly)
{
    // Read from a moving position (linear in the table's size); what was read leaves the table at the end.
    CPresetTextReader text(table);
    const bool bRead = ReadPresetRows(text, names, bCurrentOnly);
    text.Commit();
    return bRead;
}

bool CInstPresetStorage::ReadPresetRows(CPresetTextReader& text, std::vector<CString>& names, bool bCurrentOnly)
{
    text.TrimStart();
    bool bOrdered = false;
    if (text.StartsWith(kTableFormatOrdered)) {
        bOrdered = true;
        text.Skip(strlen(kTableFormatOrdered));
    } else if (text.StartsWith(kTableFormat)) {
        text.Skip(strlen(kTableFormat));
    } else {
        return false;
    }
    if (!TakeCountLine(text, "Number of programs") || !TakeCountLine(text, "Number of parameters"))
        return false;
    if (!TakeWord(text, "Parameter") || !TakeWord(text, "Type"))
        return false;
    if (bOrdered && !TakeWord(text, "Order"))
        return false;

    const std::vector<CInstPresetBase*> list = CollectPresetsInOrder();
    if (list.empty())
        return false;
    const int count = list.front()->GetProgramCount();
    for (int i = 0; i < count; ++i) {
        CString name = text.ReadCell(CString());
        if (!name.IsEmpty())
            names.push_back(name);
    }
    text.SkipRestOfLine();

    std::vector<SCandidate> candidates;
    candidates.reserve(list.size());
    for (CInstPresetBase* pPreset : list)
        candidates.push_back({pPreset, pPreset->GetParameterName()});

    try {
        for (;;) {
            text.TrimStart();
            CString name = text.ReadCell(CString());
            name.Trim();
            if (name.IsEmpty())
                return true;
            CString type = text.ReadCell(CString());
            if (bOrdered)
                text.ParseInt(0);
            if (StartsWith(type, kFloatArrayPrefix)) {
                // The bracketed element count goes back to the text, where the row reader expects it.
                text.PutBack(type.Mid(static_cast<int>(strlen(kFloatArrayWord)) + 1));
                type = kFloatArrayWord;
            }

            auto it = candidates.begin();
            while (it != candidates.end() && !(it->name == name && it->pPreset->GetTypeName() == type))
                ++it;
            if (it != candidates.end()) {
                CInstPresetBase* pPreset = it->pPreset;
                candidates.erase(it);
                pPreset->ReadText(text, bCurrentOnly);
                continue;
            }

            std::unique_ptr<CInst> pStandIn = MakeStandInComponent(type);
            auto* pPreset = dynamic_cast<CInstPresetBase*>(pStandIn.get());
            if (!pPreset)
                return false;
            pPreset->ReadText(text, bCurrentOnly);
        }
    } catch (const CPresetValueError&) {
        return false;
    }
}
