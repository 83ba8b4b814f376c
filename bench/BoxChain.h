#pragma once
// A module filled with 4 × 4 boxes of one input and one output, linked one to the next in a ring,
// for the schematic window's benchmarks.
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Graphics.h"

class CChainBox : public CInst {
public:
    CChainBox(CInstCustom* pParent, int x, int y) : CInst(0, pParent, nullptr)
    {
        m_x = static_cast<WORD>(x);
        m_y = static_cast<WORD>(y);
        m_inputs.push_back(new CConnectorIn(this, 0, 0, 1));
        m_inputs.back()->SetType(kConnectorFloat);
        m_outputs.push_back(new CConnectorOut(this, 0, 4, 1));
        m_outputs.back()->SetType(kConnectorFloat);
    }
    Gdiplus::RectF GetBodyRect(float scale) override
    {
        return Gdiplus::RectF(m_x * scale, m_y * scale, 4 * scale, 4 * scale);
    }
    void DrawInArea(Gdiplus::Graphics* pGraphics, float scale, const Gdiplus::RectF*, int) override
    {
        Gdiplus::SolidBrush brush{Gdiplus::Color(0xFF6080A0)};
        pGraphics->FillRectangle(&brush, GetBodyRect(scale));
    }
};

// count boxes, perRow to a row 7 squares apart, rows 6 apart; the first one.
inline CChainBox* AddBoxChain(CInstCustom* pModule, int count, int perRow)
{
    CChainBox* pPrevious = nullptr;
    CChainBox* pFirst = nullptr;
    for (int i = 0; i < count; ++i) {
        auto* p = new CChainBox(pModule, 2 + 7 * (i % perRow), 2 + 6 * (i / perRow));
        pModule->GetModuleContents().AddInst(p);
        if (pPrevious)
            pModule->AddLink(pPrevious->GetOutput(0), p->GetInput(0));
        pPrevious = p;
        if (!pFirst)
            pFirst = p;
    }
    if (pPrevious)
        pModule->AddLink(pPrevious->GetOutput(0), pFirst->GetInput(0));
    return pFirst;
}
