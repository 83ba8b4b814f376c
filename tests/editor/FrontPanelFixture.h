#pragma once
// A shown module with a host module whose front panel holds GUI items: the panels of child modules
// A and B, of C behind a view that doubles, and of N, whose own panel holds the panel of G.
#include <gtest/gtest.h>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/ModuleGui.h"
#include "platform/win32/Window.h"
#include "tests/editor/undo/UndoFixture.h"

// SHIFT and CTRL as the window's key-state queries see them.
inline void HoldKeys(bool shift, bool ctrl)
{
    BYTE keys[256] = {};
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    keys[VK_CONTROL] = ctrl ? 0x80 : 0;
    ::SetKeyboardState(keys);
}

// A view between two panels that doubles what lies behind it.
class CDoublingView : public CInst, public IGuiItemTransform {
public:
    explicit CDoublingView(CInstCustom* pParent) : CInst(0, pParent, nullptr)
    {
        m_inputs.push_back(new CConnectorIn(this, 0, 0, 1));
        m_inputs.back()->SetType(kConnectorView);
        m_outputs.push_back(new CConnectorOut(this, 0, 2, 1));
        m_outputs.back()->SetType(kConnectorView);
    }
    CInstModuleGui* R2L_GetModuleGui(DWORD id, int index) override
    {
        (void)index;
        return GetInput(0)->R2L_GetModuleGui(id);
    }
    void L2R_GetGuiItems(DWORD id, std::vector<CGuiItemRef>& items, int index) override
    {
        (void)index;
        std::vector<CGuiItemRef> behind;
        GetOutput(0)->L2R_GetGuiItems(id, behind);
        for (CGuiItemRef& item : behind) {
            item.GetTransforms().push_back(this);
            items.push_back(std::move(item));
        }
    }
    Gdiplus::RectF MapToView(const Gdiplus::RectF& r) override
    {
        return Gdiplus::RectF(r.X * 2, r.Y * 2, r.Width * 2, r.Height * 2);
    }
    Gdiplus::RectF MapFromView(const Gdiplus::RectF& r) override
    {
        return Gdiplus::RectF(r.X / 2, r.Y / 2, r.Width / 2, r.Height / 2);
    }
};

class FrontPanelFixture : public UndoFixture {
protected:
    void SetUp() override
    {
        UndoFixture::SetUp();
        const float at[2] = {4, 4};
        m_pHost = new CInstCustom(kModuleTypeId, m_pModule, at);
        m_pModule->GetModuleContents().AddInst(m_pHost);
        m_pHost->SetLabel("Host");
        m_pHostGui = AddPanelGui(m_pHost);
        m_pHostGui->SetSize(Gdiplus::SizeF(24, 16));
        m_pHostGui->SetPanelRect(Gdiplus::RectF(1, 1, 20, 14), true);
        m_pHost->SetCurrentGui(m_pHostGui);
        m_pHost->SetEditPanelOpen(true);

        m_pA = AddChild("A", m_pHostGui->GetOutput(0), Gdiplus::RectF(2, 2, 4, 3), &m_pAGui);
        m_pB = AddChild("B", m_pHostGui->GetOutput(0), Gdiplus::RectF(8, 2, 4, 3), &m_pBGui);
        m_pView = new CDoublingView(m_pHost);
        m_pHost->GetModuleContents().AddInst(m_pView);
        m_pHost->AddLink(m_pHostGui->GetOutput(0), m_pView->GetInput(0));
        m_pC = AddChild("C", m_pView->GetOutput(0), Gdiplus::RectF(1, 5, 2, 2), &m_pCGui);
        m_pN = AddChild("N", m_pHostGui->GetOutput(0), Gdiplus::RectF(12, 6, 6, 6), &m_pNGui);
        m_pG = AddChild("G", m_pNGui->GetOutput(0), Gdiplus::RectF(1, 1, 2, 2), &m_pGGui, m_pN);
    }

    CInstModuleGui* AddPanelGui(CInstCustom* pModule)
    {
        auto* p = new CInstModuleGui(kFrontPanelGuiTypeId, pModule, nullptr, true);
        pModule->GetModuleContents().AddInst(p);
        return p;
    }
    // A module below pParent (the host unless given) whose panel sits at area in the panel that
    // pFeed leads to.
    CInstCustom* AddChild(const char* pszLabel, CConnectorOut* pFeed, const Gdiplus::RectF& area,
                          CInstModuleGui** ppGui, CInstCustom* pParent = nullptr)
    {
        CInstCustom* pModule = AddModule(pParent ? pParent : m_pHost);
        pModule->SetLabel(pszLabel);
        CInstModuleGui* pGui = AddPanelGui(pModule);
        pModule->SetCurrentGui(pGui);
        pFeed->GetOwner()->GetParent()->AddLink(pFeed, pGui->GetInput(0));
        // Placed as the editor places it, with its offsets from the view's edges kept.
        pGui->SetPanelArea(true, area);
        *ppGui = pGui;
        return pModule;
    }
    static Gdiplus::RectF Area(CInstModuleGui* pGui) { return pGui->GetPanelArea(); }

    CInstCustom* m_pHost = nullptr;
    CInstModuleGui* m_pHostGui = nullptr;
    CDoublingView* m_pView = nullptr;
    CInstCustom *m_pA = nullptr, *m_pB = nullptr, *m_pC = nullptr, *m_pN = nullptr, *m_pG = nullptr;
    CInstModuleGui *m_pAGui = nullptr, *m_pBGui = nullptr, *m_pCGui = nullptr, *m_pNGui = nullptr,
                   *m_pGGui = nullptr;
};
