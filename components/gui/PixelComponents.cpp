#include "components/gui/PixelComponents.h"

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/win32/Resources.h"

namespace {

constexpr WORD kPixelToGridId = 464;

// The bitmap of input 0 and the pixel position of inputs 1 and 2; null without a bitmap.
Gdiplus::Bitmap* PullPixel(CInst* pInst, DWORD id, int& x, int& y)
{
    CConnectorIn* pIn = pInst->GetInput(0);
    Gdiplus::Bitmap* pBitmap = pIn ? pIn->GetBitmap(id) : nullptr;
    if (!pBitmap)
        return nullptr;
    CConnectorIn* pX = pInst->GetInput(1);
    CConnectorIn* pY = pInst->GetInput(2);
    x = pX ? pX->GetInt(id) : 0;
    y = pY ? pY->GetInt(id) : 0;
    return pBitmap;
}

bool IsInside(const Gdiplus::Bitmap& bitmap, int x, int y)
{
    return x >= 0 && y >= 0 && static_cast<UINT>(x) < bitmap.GetWidth() && static_cast<UINT>(y) < bitmap.GetHeight();
}

} // namespace

CInstGetPixel::CInstGetPixel(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CInstGetPixel::~CInstGetPixel() = default;

CString CInstGetPixel::GetName() { return LoadResString(22576); }

CString CInstGetPixel::GetDescription() { return LoadResString(22575); }

Gdiplus::ARGB* CInstGetPixel::R2L_GetColor(DWORD id, int index)
{
    (void)id;
    (void)index;
    return &m_colour;
}

void CInstGetPixel::L2R_TriggerId(DWORD id, int index)
{
    if (index != 3)
        return;
    int x = 0, y = 0;
    Gdiplus::Bitmap* pBitmap = PullPixel(this, id, x, y);
    if (!pBitmap)
        return;
    Gdiplus::Color colour(0xFF000000);
    if (!IsInside(*pBitmap, x, y) || pBitmap->GetPixel(x, y, &colour) != Gdiplus::Ok)
        colour = Gdiplus::Color(0xFF000000);
    m_colour = colour.GetValue();
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(id);
}

CInstSetPixel::CInstSetPixel(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CInstSetPixel::~CInstSetPixel() = default;

CString CInstSetPixel::GetName() { return LoadResString(25282); }

CString CInstSetPixel::GetDescription() { return LoadResString(25281); }

void CInstSetPixel::L2R_TriggerId(DWORD id, int index)
{
    if (index != 4)
        return;
    int x = 0, y = 0;
    Gdiplus::Bitmap* pBitmap = PullPixel(this, id, x, y);
    if (!pBitmap || !IsInside(*pBitmap, x, y))
        return;
    CConnectorIn* pColour = GetInput(3);
    if (const Gdiplus::ARGB* pArgb = pColour ? pColour->GetColor(id) : nullptr)
        pBitmap->SetPixel(x, y, Gdiplus::Color(*pArgb));
}

CInstPixelToGrid::CInstPixelToGrid(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllMaths2(kPixelToGridId, pParent, pPosition)
{
    if (typeId == 424)
        FixInputType(0, kConnectorFloat);
    else if (typeId == 425)
        FixInputType(0, kConnectorArea);
    else
        return;
    // The output follows the fixed input at once, not at the first link.
    ResolveConnectorTypes(false, -1);
}

CInstPixelToGrid::~CInstPixelToGrid() = default;

CString CInstPixelToGrid::GetName() { return LoadResString(23647); }

CString CInstPixelToGrid::GetDescription() { return LoadResString(23648); }

void CInstPixelToGrid::LoadData(CArchive& ar, short version) { LoadDataFrom170(ar, version); }

const CTypeCombinationList& CInstPixelToGrid::GetTypeCombinations()
{
    static const CTypeCombinationList s_list = {{kConnectorTemplate, kConnectorTemplate},
                                                {kConnectorFloat, kConnectorFloat},
                                                {kConnectorFloatArray, kConnectorFloatArray},
                                                {kConnectorPoint, kConnectorPoint},
                                                {kConnectorPointArray, kConnectorPointArray},
                                                {kConnectorArea, kConnectorArea}};
    return s_list;
}

float CInstPixelToGrid::ComputeFloat(float x) { return x * 0.125f; }
