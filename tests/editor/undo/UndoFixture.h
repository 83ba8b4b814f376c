#pragma once
// An engine with its action manager, a viewport and a window (not created) that forms the batches,
// and the saved bytes of the whole schematic that the round trips compare.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "editor/SchematicViewport.h"
#include "editor/SchematicWnd.h"
#include "editor/support/undo/ActionManager.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "tests/editor/SchematicFixture.h"

// A box that counts the re-initialisations a rebuild gives the shown module.
class CCountingBox : public CBox {
public:
    using CBox::CBox;
    void Init() override { ++m_inits; }
    int m_inits = 0;
};

class UndoFixture : public SchematicFixture {
protected:
    void SetUp() override
    {
        SchematicFixture::SetUp();
        m_pModule->SetZoom(8.0f);
        Show(m_pModule);
        m_pWnd = std::make_unique<CSchematicWnd>();
        m_pWnd->BindEngine(m_pSynth.get());
    }
    void TearDown() override
    {
        // Actions hold the viewport of the window.
        delete m_pSynth->m_pActionManager;
        m_pSynth->m_pActionManager = nullptr;
        m_pSynth->m_pWnd = nullptr;
        m_pWnd.reset();
        SchematicFixture::TearDown();
    }
    CSchematicViewport& View() { return m_pWnd->GetViewport(); }
    CActionManager& Manager() { return *m_pSynth->m_pActionManager; }
    CCountingBox* AddCounting(CInstCustom* pParent, int inputs, int outputs, const Gdiplus::RectF& body)
    {
        auto* p = new CCountingBox(pParent, inputs, outputs, body);
        pParent->GetModuleContents().AddInst(p);
        return p;
    }
    std::vector<BYTE> Saved() const
    {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            m_pSynth->m_pTopModule->Save(ar);
            ar.Close();
        }
        return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
    }

    std::unique_ptr<CSchematicWnd> m_pWnd;
};
