#include "editor/support/toolbox/ToolboxItem.h"

#include <algorithm>
#include <stdexcept>

#include "core/Inst.h"
#include "core/InstSymbol.h"
#include "core/ToolboxListing.h"
#include "editor/SchematicItem.h"
#include "editor/support/toolbox/Module.h"
#include "editor/support/toolbox/ToolboxWnd.h"

CGOToolboxItem::CGOToolboxItem(CToolboxWnd* pOwner, std::unique_ptr<CModule> pModule)
    : CGOButton(Gdiplus::RectF(0, 0, 0, 0), true),
      m_pOwner(pOwner),
      m_pModule(std::move(pModule)),
      m_image(this),
      m_favoriteBtn(this),
      m_tags(this),
      m_label(this),
      m_shortcut(this),
      m_insertCounter(this)
{
}

CGOToolboxItem::CGOToolboxItem(CToolboxWnd* pOwner, CInst* pSpecimen)
    : CGOToolboxItem(pOwner, std::unique_ptr<CModule>())
{
    m_pSpecimen = pSpecimen;
}

CGOToolboxItem::~CGOToolboxItem()
{
    // The script component's specimen goes through its own teardown.
    CSchematicItem(m_pSpecimen).DestroyInst();
}

bool CGOToolboxItem::SetSelected(bool bSelected)
{
    (void)bSelected;
    throw std::runtime_error(kNotAllowedText);
}

int CGOToolboxItem::GetInsertCount() const { return m_pOwner ? m_pOwner->GetInsertCountOf(this) : 0; }

CInstSymbol* CGOToolboxItem::GetSymbol() const { return m_pSpecimen ? m_pSpecimen->GetSymbol() : nullptr; }

int CGOToolboxItem::GetKindValue() const
{
    if (!m_pModule)
        return kToolboxKindComponent;
    return m_pModule->HasFrontPanel() ? kToolboxKindModuleWithPanel : kToolboxKindModule;
}

CString CGOToolboxItem::GetName() const
{
    if (m_pModule)
        return m_pModule->GetName();
    return m_pSpecimen ? m_pSpecimen->GetName() : CString();
}

CString CGOToolboxItem::GetTitle() const
{
    if (m_pModule)
        return m_pModule->GetName();
    if (const CInstSymbol* pSymbol = GetSymbol())
        return pSymbol->GetTitle();
    return m_pSpecimen ? m_pSpecimen->GetName() : CString();
}

CString CGOToolboxItem::GetModuleHelpText() const { return m_pModule ? m_pModule->GetHelpText() : CString(); }

CString CGOToolboxItem::GetComponentDescription() const
{
    return !m_pModule && m_pSpecimen ? m_pSpecimen->GetDescription() : CString();
}

int CGOToolboxItem::GetTypeId() const
{
    const CInstSymbol* pSymbol = m_pModule ? nullptr : GetSymbol();
    return pSymbol ? static_cast<WORD>(pSymbol->GetTypeId()) : 0;
}

bool CGOToolboxItem::HasTypeFlag(DWORD mask) const
{
    const CInstSymbol* pSymbol = m_pModule ? nullptr : GetSymbol();
    return pSymbol && (pSymbol->GetFlags() & mask) != 0;
}

bool CGOToolboxItem::HasFrontPanel() const { return m_pModule && m_pModule->HasFrontPanel(); }

std::vector<CString> CGOToolboxItem::GetTags() const
{
    if (m_pModule)
        return m_pModule->GetTags();
    const CInstSymbol* pSymbol = GetSymbol();
    return pSymbol ? pSymbol->GetTags() : std::vector<CString>();
}

void CGOToolboxItem::SetTags(const std::vector<CString>& tags)
{
    if (m_pModule)
        m_pModule->SetTags(tags);
    else if (CInstSymbol* pSymbol = GetSymbol())
        pSymbol->GetTags() = tags;
}

bool CGOToolboxItem::HasTag(const CString& tag) const
{
    if (m_pModule) {
        const std::vector<CString>& tags = m_pModule->GetTags();
        return std::find(tags.begin(), tags.end(), tag) != tags.end();
    }
    const CInstSymbol* pSymbol = GetSymbol();
    return pSymbol && pSymbol->HasTag(tag);
}

bool CGOToolboxItem::IsSystemModule() const { return m_pModule && m_pModule->IsSystemModule(); }

bool CGOToolboxItem::IsShownByPreferences() const
{
    if (m_pModule)
        return true;
    const CInstSymbol* pSymbol = GetSymbol();
    return pSymbol && IsListedInToolbox(pSymbol->GetFlags());
}

Gdiplus::SizeF CGOToolboxItem::GetImageSize()
{
    if (m_imageSize.Width == -999.0f) {
        if (m_pModule) {
            m_imageSize = Gdiplus::SizeF(m_pModule->GetWidth(1.0f), m_pModule->GetHeight(1.0f));
        } else if (m_pSpecimen) {
            const Gdiplus::RectF body = m_pSpecimen->GetBodyRect(1.0f);
            m_imageSize = GetSymbol() ? Gdiplus::SizeF(body.Width, body.Height) : Gdiplus::SizeF(0, 0);
        } else {
            m_imageSize = Gdiplus::SizeF(0, 0);
        }
    }
    return m_imageSize;
}

// ---- favourite button: its selected state is the entry's favourite flag --------------------------------

CGOToolboxItemFavoriteBtn::CGOToolboxItemFavoriteBtn(CGOToolboxItem* pEntry)
    : CGOButton(Gdiplus::RectF(0, 0, 0, 0), true), m_pEntry(pEntry)
{
}

CGOToolboxItemFavoriteBtn::~CGOToolboxItemFavoriteBtn() = default;

bool CGOToolboxItemFavoriteBtn::SetSelected(bool bSelected)
{
    (void)bSelected;
    throw std::runtime_error(kNotAllowedText);
}

bool CGOToolboxItemFavoriteBtn::IsSelected() const { return m_pEntry->IsFavourite(); }
