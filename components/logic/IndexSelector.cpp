#include "components/logic/IndexSelector.h"

#include <algorithm>

#include "core/Connector.h"
#include "core/InstCustom.h"
#include "core/InstSymbol.h"
#include "core/PropertyInsts.h"
#include "editor/support/FacePrimitives.h"
#include "engine/Synth.h"
#include "platform/win32/Resources.h"
#include "plugin/StringHelpers.h"

namespace {

constexpr UINT kIdsName = 22582;
constexpr UINT kIdsDescription = 22581;
constexpr float kTextIndent = 0.5f;

bool InShownModule(CInst& inst)
{
    CSynth* pSynth = inst.GetSynth();
    return pSynth && pSynth->m_pShownModule && pSynth->m_pShownModule == inst.GetParent();
}

} // namespace

CInstIndexSelector::CInstIndexSelector(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstOptionSelector(kIndexSelectorId, pParent, pPosition)
{
    (void)typeId;
    m_textIndent = kTextIndent;
    RebuildList();
    AddToSoundList();
}

CInstIndexSelector::~CInstIndexSelector() { delete m_pPropertyLink; }

CString CInstIndexSelector::GetName() { return LoadResString(kIdsName); }
CString CInstIndexSelector::GetDescription() { return LoadResString(kIdsDescription); }

void CInstIndexSelector::LoadData(CArchive& ar, short version)
{
    CInstOptionSelector::LoadData(ar, version);
    LoadPropertyPart(ar, version, *this, m_bPropertyMode, m_pPropertyLink);
}

void CInstIndexSelector::SaveData(CArchive& ar)
{
    CInstOptionSelector::SaveData(ar);
    SavePropertyPart(ar, m_bPropertyMode, m_pPropertyLink);
}

void CInstIndexSelector::RebuildList()
{
    const int before = m_selected;
    m_bListChanged = 0;
    CConnectorIn* pText = GetInput(0);
    const CString text = pText ? pText->GetString(NewTriggerId()) : CString();
    if (text != m_optionsText) {
        m_bListChanged = 1;
        m_options.clear();
        TokenizeByDelimiters(text, m_options, {",", "\r\n", "\n"}, true);
        CConnectorIn* pSort = GetInput(1);
        if (pSort && pSort->GetBoolean(NewTriggerId())) {
            std::sort(m_options.begin(), m_options.end(),
                      [](const CString& a, const CString& b) { return a.Compare(b) < 0; });
            m_optionsText = text;
        }
    }
    const int count = static_cast<int>(m_options.size());
    if (count == 0)
        m_selected = -1;
    else if (m_selected >= count || m_selected < 0)
        m_selected = 0;
    CConnectorIn* pPick = GetInput(2);
    if (pPick && pPick->GetLinkCount() > 0) {
        const CString pick = pPick->GetString(NewTriggerId());
        const bool bSame = m_selected >= 0 && m_options[static_cast<size_t>(m_selected)] == pick;
        if (!pick.IsEmpty() && !bSame) {
            auto it = std::find(m_options.begin(), m_options.end(), pick);
            if (it != m_options.end())
                m_selected = static_cast<int>(it - m_options.begin());
        }
    }
    if (m_selected != before)
        m_bListChanged = 1;
}

void CInstIndexSelector::FireOutputs(DWORD id)
{
    for (int n = 0; n < 2; ++n)
        if (CConnectorOut* pOut = GetOutput(n))
            pOut->Trigger(id);
}

void CInstIndexSelector::TriggerPanel(DWORD id, int input)
{
    if (m_bPropertyMode && m_pPropertyLink)
        m_pPropertyLink->Trigger(id, input);
}

void CInstIndexSelector::L2R_TriggerId(DWORD id, int index)
{
    RebuildList();
    if (!m_bListChanged)
        return;
    m_bListChanged = 0;
    if (CSynth* pSynth = GetSynth(); pSynth && InShownModule(*this)) {
        // A new text may change the list's size: the whole view is drawn again.
        if (index == 0)
            pSynth->RedrawItem(nullptr, nullptr, 0);
        else
            pSynth->RedrawItem(this, nullptr, 0);
    }
    FireOutputs(id);
    TriggerPanel(id, 3);
    TriggerPanel(id, 1);
}

void CInstIndexSelector::Select(int position, bool bNotify)
{
    CInstOptionSelector::Select(position, bNotify);
    if (!bNotify)
        return;
    const DWORD id = NewTriggerId();
    FireOutputs(id);
    TriggerPanel(id, 1);
}

int CInstIndexSelector::GetRowCount()
{
    return std::max(2 * GetInputCount() + 3, CInstOptionSelector::GetRowCount());
}

int CInstIndexSelector::R2L_GetInt(DWORD id, int index)
{
    (void)id;
    return index == 0 && m_selected >= 0 ? m_selected : 0;
}

CString CInstIndexSelector::R2L_GetString(DWORD id, int index)
{
    (void)id;
    if (index == 1)
        return m_selected >= 0 && m_selected < static_cast<int>(m_options.size())
                   ? m_options[static_cast<size_t>(m_selected)]
                   : CString();
    if (index == 2) {
        CString joined;
        JoinStrings(m_options, joined, ",", true);
        return joined;
    }
    return CString();
}

void CInstIndexSelector::Init()
{
    RebuildList();
    if (GetSynth() && GetParent())
        m_listRect = GetBodyRect(GetParent()->GetZoom());
}

void CInstIndexSelector::Draw(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                              const Gdiplus::RectF* pClip, int flags)
{
    if (CInstSymbol* pSymbol = GetSymbol())
        if (auto* pBack = dynamic_cast<CGOPrimitiveBackground*>(pSymbol->FindPrimitive(kKindStdPrimitiveBackground)))
            pBack->SetShowProperties(m_bPropertyMode != 0);
    CInstOptionSelector::Draw(pGraphics, position, scale, pClip, flags);
}

void CInstIndexSelector::SetData(CStateData* pData)
{
    CInstOptionSelector::SetData(pData);
    if (!pData)
        return;
    TriggerPanel(NewTriggerId(), 3);
    TriggerPanel(NewTriggerId(), 1);
}

void CInstIndexSelector::OnPropertyEdit()
{
    if (m_bPropertyMode) {
        m_bPropertyMode = 0;
        RemoveFromAttachList();
    } else {
        m_bPropertyMode = 1;
        if (!m_pPropertyLink)
            m_pPropertyLink = new CPropertyLink(this);
        if (!m_pPropertyLink->GetModule())
            CreatePropertyModule();
        AddToAttachList();
        TriggerPanel(NewTriggerId(), 3);
        TriggerPanel(NewTriggerId(), 1);
    }
    RelinkPropertyPanelsOf(*this, m_pPropertyLink);
}

void CInstIndexSelector::CreatePropertyModule() { CreatePanelModuleFromResource(*this, m_pPropertyLink, kIndexSelectorPanelResource); }

void CInstIndexSelector::ReleasePropertyModule() { ReleasePanelModule(*this, m_pPropertyLink); }

void CInstIndexSelector::OnPropertyValueChanged(DWORD id, int outputIndex)
{
    (void)outputIndex;
    if (!m_pPropertyLink)
        return;
    // The panel hands back the index it was given, too: only a change counts.
    const int index = m_pPropertyLink->GetInt(id, 0);
    if (index == m_selected)
        return;
    SetSelected(index);
    FireOutputs(id);
    if (InShownModule(*this))
        RedrawList();
}

void CInstIndexSelector::FirePropertyTriggers()
{
    if (!m_bPropertyMode || !GetSynth() || !m_pPropertyLink)
        return;
    for (int input : {0, 3, 1})
        m_pPropertyLink->Trigger(NewTriggerId(), input);
}

void CInstIndexSelector::Attach(CInst* pArg)
{
    CInstOptionSelector::Attach(pArg);
    if (GetSynth())
        RelinkPropertyPanelsOf(*this, m_pPropertyLink);
}

void CInstIndexSelector::Detach(CInst* pArg)
{
    CInstOptionSelector::Detach(pArg);
    if (GetSynth())
        RelinkPropertyPanelsOf(*this, m_pPropertyLink);
}
