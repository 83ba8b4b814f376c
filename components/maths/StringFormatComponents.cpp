#include "components/maths/StringFormatComponents.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/Connector.h"
#include "core/InstCustom.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/Resources.h"
#include "plugin/StringHelpers.h"

namespace {

constexpr WORD kPanelResource = 4007;
// What the panel's choices read of the owner (panel input n reads index n - 1): the items at 1 to 3,
// the item that matches the format at 4 to 6.
constexpr int kChoiceAlignment = 1;
constexpr int kChoiceLineAlignment = 2;
constexpr int kChoiceFlags = 3;
constexpr int kChoices = 3;
constexpr int kPanelFirstChoice = kChoiceAlignment + 1;
// Every set of the three named flags, numbered by their bits: 1 right to left, 2 vertical, 4 no wrap.
constexpr int kFlagSets = 8;
constexpr int kRightToLeft = 1;
constexpr int kVertical = 2;
constexpr int kNoWrap = 4096;

// A flag set of the panel as words the flags rule reads back, "none" for the empty set.
CString FlagSetText(int set)
{
    CString text;
    const std::pair<int, const char*> names[] = {{1, "righttoleft"}, {2, "vertical"}, {4, "nowrap"}};
    for (const auto& [bit, name] : names)
        if (set & bit)
            text += CString(text.IsEmpty() ? "" : " ") + name;
    return text.IsEmpty() ? CString("none") : text;
}

// The leading decimal number after optional white space and sign, 0 without digits.
int LeadingNumber(const CString& text)
{
    const long n = std::strtol(text.GetString(), nullptr, 10);
    return n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : static_cast<int>(n);
}

bool Contains(const CString& upper, const char* word) { return upper.Find(word) >= 0; }

// A number, or 0 and the text upper-cased for the word scan.
int NumberOrWords(const CString& text, CString& upper)
{
    if (text.IsEmpty())
        return 0;
    const int n = LeadingNumber(text);
    if (n == 0) {
        upper = text;
        upper.MakeUpper();
    }
    return n;
}

} // namespace

int StringFormatFlagsFromText(const CString& text)
{
    CString upper;
    const int n = NumberOrWords(text, upper);
    if (n != 0 || upper.IsEmpty())
        return n;
    int flags = Contains(upper, "RIGHTTO") ? kRightToLeft : 0;
    if (Contains(upper, "VERT"))
        flags += kVertical;
    if (Contains(upper, "NOWRAP"))
        flags += kNoWrap;
    return flags;
}

namespace {

// The value of the first word of the list that the text contains, 0 when none does; a leading number
// wins over words.
int AlignmentFromText(const CString& text, std::initializer_list<std::pair<const char*, int>> words)
{
    CString upper;
    const int n = NumberOrWords(text, upper);
    if (n != 0 || upper.IsEmpty())
        return n;
    for (const auto& [word, value] : words) {
        if (Contains(upper, word))
            return value;
    }
    return 0;
}

} // namespace

int StringAlignmentFromText(const CString& text)
{
    return AlignmentFromText(text, {{"CENT", 1}, {"RIGHT", 2}, {"FAR", 2}});
}

int LineAlignmentFromText(const CString& text)
{
    return AlignmentFromText(text, {{"CENT", 1}, {"BOTT", 2}, {"DOWN", 2}, {"FAR", 2}});
}

CString StringFormatFlagsText(int flags)
{
    if (flags & ~(kRightToLeft | kVertical | kNoWrap)) {
        CString text;
        text.Format("%d", flags);
        return text;
    }
    std::vector<CString> names;
    if (flags & kRightToLeft)
        names.emplace_back("righttoleft");
    if (flags & kVertical)
        names.emplace_back("vertical");
    if (flags & kNoWrap)
        names.emplace_back("nowrap");
    CString text;
    JoinStrings(names, text, ", ", false);
    return text;
}

CString StringAlignmentText(int alignment)
{
    return alignment == 1 ? CString("center") : alignment == 2 ? CString("right") : CString("left");
}

CString LineAlignmentText(int alignment)
{
    return alignment == 1 ? CString("center") : alignment == 2 ? CString("bottom") : CString("top");
}

CInstStringFormat::CInstStringFormat(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstProperty(typeId, pParent, pPosition)
{
}

CInstStringFormat::~CInstStringFormat() = default;

CString CInstStringFormat::GetName() { return LoadResString(25294); }

CString CInstStringFormat::GetDescription() { return LoadResString(25294); }

void CInstStringFormat::Replace(int flags, int alignment, int lineAlignment)
{
    // Refused flags stay in the new object's last status and an alignment out of range leaves it near;
    // the others are still set.
    auto pFormat = std::make_unique<Gdiplus::StringFormat>(0, 0);
    pFormat->SetFormatFlags(flags);
    if (Gdiplus::IsStringAlignment(alignment))
        pFormat->SetAlignment(static_cast<Gdiplus::StringAlignment>(alignment));
    if (Gdiplus::IsStringAlignment(lineAlignment))
        pFormat->SetLineAlignment(static_cast<Gdiplus::StringAlignment>(lineAlignment));
    m_pFormat = std::move(pFormat);
}

void CInstStringFormat::Build(DWORD id)
{
    auto text = [&](int n) {
        CConnectorIn* pIn = GetInput(n);
        return pIn ? pIn->GetString(id) : CString();
    };
    Replace(StringFormatFlagsFromText(text(0)), StringAlignmentFromText(text(1)), LineAlignmentFromText(text(2)));
}

void CInstStringFormat::LoadData(CArchive& ar, short version)
{
    if (version <= 158) {
        m_bRebuildAtInit = 1;
        AddToSoundList();
        return;
    }
    CInstProperty::LoadData(ar, version);
    int flags = 0, alignment = 0, lineAlignment = 0;
    ar >> flags >> alignment >> lineAlignment;
    Replace(flags, alignment, lineAlignment);
}

void CInstStringFormat::SaveData(CArchive& ar)
{
    CInstProperty::SaveData(ar);
    const int flags = m_pFormat ? m_pFormat->GetFormatFlags() : 0;
    const int alignment = m_pFormat ? m_pFormat->GetAlignment() : 0;
    const int lineAlignment = m_pFormat ? m_pFormat->GetLineAlignment() : 0;
    ar << flags << alignment << lineAlignment;
}

void CInstStringFormat::Init()
{
    if (m_bRebuildAtInit)
        Build(NewTriggerId());
}

void CInstStringFormat::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    Build(id);
    if (IsPropertyMode() && m_propertyLink) {
        m_propertyLink->Trigger(NewTriggerId(), 1);
        TriggerPanelChoices();
    }
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(id);
}

void CInstStringFormat::FirePropertyTriggers()
{
    CInstProperty::FirePropertyTriggers();
    TriggerPanelChoices();
}

// The panel's drop lists read their items and the current choice again.
void CInstStringFormat::TriggerPanelChoices()
{
    if (!m_propertyLink)
        return;
    for (int input = kPanelFirstChoice; input < kPanelFirstChoice + 2 * kChoices; ++input)
        m_propertyLink->Trigger(NewTriggerId(), input);
}

CString CInstStringFormat::R2L_GetString(DWORD id, int index)
{
    (void)id;
    switch (index) {
    case kChoiceAlignment:
        return "left,center,right";
    case kChoiceLineAlignment:
        return "top,center,bottom";
    case kChoiceFlags: {
        CString items;
        for (int set = 0; set < kFlagSets; ++set)
            items += CString(set ? "," : "") + FlagSetText(set);
        return items;
    }
    default:
        return CString();
    }
}

int CInstStringFormat::R2L_GetInt(DWORD id, int index)
{
    (void)id;
    if (!m_pFormat)
        return 0;
    switch (index - kChoices) {
    case kChoiceAlignment:
        return std::clamp(static_cast<int>(m_pFormat->GetAlignment()), 0, 2);
    case kChoiceLineAlignment:
        return std::clamp(static_cast<int>(m_pFormat->GetLineAlignment()), 0, 2);
    case kChoiceFlags: {
        const int flags = m_pFormat->GetFormatFlags();
        return ((flags & kRightToLeft) ? 1 : 0) + ((flags & kVertical) ? 2 : 0) + ((flags & kNoWrap) ? 4 : 0);
    }
    default:
        return 0;
    }
}

void CInstStringFormat::OnPropertyValueChanged(DWORD id, int outputIndex)
{
    (void)outputIndex;
    if (!m_propertyLink)
        return;
    // A panel without a format keeps the current one (a default one when there is none) and still fires.
    if (const Gdiplus::StringFormat* pPanel = m_propertyLink->GetStringFormat(id, 0))
        Replace(pPanel->GetFormatFlags(), pPanel->GetAlignment(), pPanel->GetLineAlignment());
    else if (!m_pFormat)
        Replace(0, 0, 0);
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(id);
}

void CInstStringFormat::CreatePropertyModule()
{
    CreatePanelModuleFromResource(*this, m_propertyLink, kPanelResource);
    TriggerPanelChoices();
}

Gdiplus::StringFormat* CInstStringFormat::R2L_GetStringFormat(DWORD id, int index)
{
    (void)id;
    (void)index;
    return m_pFormat.get();
}

CInstStringFormatAttributes::CInstStringFormatAttributes(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CString CInstStringFormatAttributes::GetName() { return LoadResString(25304); }

CString CInstStringFormatAttributes::GetDescription() { return LoadResString(25304); }

void CInstStringFormatAttributes::Describe(DWORD id)
{
    CConnectorIn* pIn = GetInput(0);
    const Gdiplus::StringFormat* pFormat = pIn ? pIn->GetStringFormat(id) : nullptr;
    m_alignment = StringAlignmentText(pFormat ? pFormat->GetAlignment() : 0);
    m_lineAlignment = LineAlignmentText(pFormat ? pFormat->GetLineAlignment() : 0);
    m_flags = pFormat ? StringFormatFlagsText(pFormat->GetFormatFlags()) : CString();
}

void CInstStringFormatAttributes::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    Describe(id);
    for (int n = 0; n < 3; ++n) {
        if (CConnectorOut* pOut = GetOutput(n))
            pOut->Trigger(id);
    }
}

CString CInstStringFormatAttributes::R2L_GetString(DWORD id, int index)
{
    if (index < 0 || index > 2)
        return CString();
    if (m_alignment.IsEmpty())
        Describe(id);
    return index == 0 ? m_flags : index == 1 ? m_alignment : m_lineAlignment;
}
