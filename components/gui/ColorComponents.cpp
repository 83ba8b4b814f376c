#include "components/gui/ColorComponents.h"

#include <vector>

#include "core/Connector.h"
#include "core/InstCustom.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/Resources.h"

namespace {

constexpr WORD kTypeIdBackgroundColor = 1055;

} // namespace

CInstBackgroundColor::CInstBackgroundColor(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CInstBackgroundColor::~CInstBackgroundColor() = default;

CString CInstBackgroundColor::GetName() { return LoadResString(21639); }

CString CInstBackgroundColor::GetDescription() { return LoadResString(21638); }

void CInstBackgroundColor::LoadData(CArchive& ar, short version)
{
    (void)version;
    BYTE rgb[3];
    ar.CheckAvailable(sizeof rgb);
    ar.Read(rgb, sizeof rgb);
    m_colour = 0xFF000000u | (static_cast<Gdiplus::ARGB>(rgb[0]) << 16) | (static_cast<Gdiplus::ARGB>(rgb[1]) << 8) | rgb[2];
}

void CInstBackgroundColor::SaveData(CArchive& ar)
{
    const BYTE rgb[3] = {static_cast<BYTE>(m_colour >> 16), static_cast<BYTE>(m_colour >> 8),
                         static_cast<BYTE>(m_colour)};
    ar.Write(rgb, sizeof rgb);
}

void CInstBackgroundColor::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    if (CConnectorIn* pIn = GetInput(0)) {
        if (const Gdiplus::ARGB* pColour = pIn->GetColor(id))
            m_colour = *pColour;
    }
}

Gdiplus::ARGB FindBackgroundColour(const CInstCustom* pModule, Gdiplus::ARGB fallback)
{
    if (!pModule)
        return fallback;
    std::vector<CInst*> found;
    pModule->FindComponentsByType(found, kTypeIdBackgroundColor, 1);
    auto* pColour = found.empty() ? nullptr : dynamic_cast<CInstBackgroundColor*>(found.front());
    return pColour ? pColour->GetColour() : fallback;
}
