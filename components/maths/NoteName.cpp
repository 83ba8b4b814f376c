#include "components/maths/NoteName.h"

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "platform/win32/Resources.h"

namespace {

constexpr int T = kConnectorTemplate;
constexpr int I = kConnectorInt;
constexpr int S = kConnectorString;
constexpr int IA = kConnectorIntArray;
constexpr int SA = kConnectorStringArray;

constexpr UINT kIdsToNoteName = 22778;
constexpr UINT kIdsFromNoteName = 22780;

const CString* NoteTable()
{
    static const CString s_table[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    return s_table;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsOutputOfType(const CInst* p, int index, int connectorType)
{
    CConnectorOut* pOut = p->GetOutput(index);
    return pOut && pOut->GetType() == connectorType && p->GetInput(0);
}

} // namespace

CString NoteNameOf(int note)
{
    if (note < 0 || note > 127)
        return CString();
    CString name;
    name.Format("%s%d", static_cast<const char*>(NoteTable()[note % 12]), note / 12 - 1);
    return name;
}

int NoteNumberOf(const CString& name)
{
    CString text = name;
    text.TrimLeft();
    auto at = [&](int i) { return i < text.GetLength() ? Lower(text[i]) : static_cast<char>(' '); };
    const char c0 = at(0), c1 = at(1), c2 = at(2);
    int note = 0;
    switch (c0) {
    case 'c': note = 0; break;
    case 'd': note = 2; break;
    case 'e': note = 4; break;
    case 'f': note = 5; break;
    case 'g': note = 7; break;
    case 'a': note = 9; break;
    case 'b': note = 11; break;
    default: break;
    }
    if (c1 == '#')
        ++note;
    else if (c1 == 'b')
        --note;
    else if (IsDigit(c1))
        return note + 12 * (c1 - '0' + 1);
    if (IsDigit(c2))
        note += 12 * (c2 - '0' + 1);
    return note;
}

// ---- to note name -------------------------------------------------------------------------------------

CInstAllToNoteName::CInstAllToNoteName(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllBase(682, pParent, pPosition)
{
    (void)typeId;
}

CString CInstAllToNoteName::GetName() { return LoadResString(kIdsToNoteName); }

CString CInstAllToNoteName::GetDescription() { return LoadResString(kIdsToNoteName + 1); }

bool CInstAllToNoteName::CanOutputTakeType(int outputIndex)
{
    (void)outputIndex;
    return true;
}

bool CInstAllToNoteName::CanInputTakeType(int inputIndex)
{
    (void)inputIndex;
    return true;
}

CString CInstAllToNoteName::R2L_GetString(DWORD id, int index)
{
    if (!IsOutputOfType(this, index, S))
        return CString();
    return NoteNameOf(GetInput(0)->GetInt(id));
}

std::vector<CString>* CInstAllToNoteName::R2L_GetStringArray(DWORD id, int index)
{
    if (!IsOutputOfType(this, index, SA))
        return nullptr;
    if (id == m_resultId)
        return &m_result;
    m_resultId = id;
    m_result.clear();
    if (const std::vector<int>* pIn = GetInput(0)->GetIntArray(id)) {
        m_result.reserve(pIn->size());
        for (int note : *pIn)
            m_result.push_back(NoteNameOf(note));
    }
    return &m_result;
}

void CInstAllToNoteName::L2R_TriggerId(DWORD id, int index) { ForwardTrigger(this, id, index); }

const CTypeCombinationList& CInstAllToNoteName::GetTypeCombinations()
{
    static const CTypeCombinationList s_list = {{T, T}, {I, S}, {IA, SA}};
    return s_list;
}

// ---- from note name -----------------------------------------------------------------------------------

CInstAllFromNoteName::CInstAllFromNoteName(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllBase(681, pParent, pPosition)
{
    if (typeId == 267)
        FixInputType(0, S);
}

CString CInstAllFromNoteName::GetName() { return LoadResString(kIdsFromNoteName); }

CString CInstAllFromNoteName::GetDescription() { return LoadResString(kIdsFromNoteName + 1); }

void CInstAllFromNoteName::LoadData(CArchive& ar, short version) { LoadDataFrom170(ar, version); }

bool CInstAllFromNoteName::CanOutputTakeType(int outputIndex)
{
    (void)outputIndex;
    return true;
}

bool CInstAllFromNoteName::CanInputTakeType(int inputIndex)
{
    (void)inputIndex;
    return true;
}

int CInstAllFromNoteName::R2L_GetInt(DWORD id, int index)
{
    if (!IsOutputOfType(this, index, I))
        return 0;
    return NoteNumberOf(GetInput(0)->GetString(id));
}

std::vector<int>* CInstAllFromNoteName::R2L_GetIntArray(DWORD id, int index)
{
    if (!IsOutputOfType(this, index, IA))
        return nullptr;
    if (id == m_resultId)
        return &m_result;
    m_resultId = id;
    m_result.clear();
    if (const std::vector<CString>* pIn = GetInput(0)->GetStringArray(id)) {
        m_result.reserve(pIn->size());
        for (const CString& name : *pIn)
            m_result.push_back(NoteNumberOf(name));
    }
    return &m_result;
}

void CInstAllFromNoteName::L2R_TriggerId(DWORD id, int index) { ForwardTrigger(this, id, index); }

const CTypeCombinationList& CInstAllFromNoteName::GetTypeCombinations()
{
    static const CTypeCombinationList s_list = {{T, T}, {S, I}, {SA, IA}};
    return s_list;
}
