#pragma once
// An engine with its action manager, a viewport and a window (not created) that forms the batches,
// and the saved bytes of the whole schematic that the round trips compare.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "components/stream/MultiLineStateData.h"
#include "core/Link.h"
#include "editor/SchematicLink.h"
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

// A box whose editor state is a text.
class CTextStateBox : public CCountingBox {
public:
    CTextStateBox(CInstCustom* pParent, const Gdiplus::RectF& body, WORD typeId = 0)
        : CCountingBox(pParent, 1, 1, body, typeId)
    {
    }
    CStateData* GetData() override
    {
        auto* p = new CMultiLineStateData;
        p->m_text = m_text;
        return p;
    }
    void SetData(CStateData* pData) override
    {
        if (auto* p = dynamic_cast<CMultiLineStateData*>(pData))
            m_text = p->m_text;
    }
    CString m_text = "typed";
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
    std::vector<BYTE> Saved() const { return SavedBytes(m_pSynth->m_pTopModule); }

    // What the saved bytes of the test's boxes leave out: connectors, their names and types, and
    // the links in each input's order with their shape.
    std::string Described() const
    {
        std::ostringstream out;
        Describe(m_pSynth->m_pTopModule, out);
        return out.str();
    }
    static void Describe(CInstCustom* pModule, std::ostringstream& out)
    {
        for (CInst* pInst : pModule->GetContents()) {
            const CSchematicItem item(pInst);
            out << "[" << pInst->GetContentsIndex() << " " << pInst->GetX() << "," << pInst->GetY();
            for (CConnectorIn* pIn : pInst->GetInputs()) {
                out << " in" << pIn->GetIndex() << ":" << pIn->GetType() << ":"
                    << item.GetConnectorName(pIn->GetIndex()).GetString();
                for (CLink* pLink : pIn->GetLinks()) {
                    const CSchematicLink link(pLink);
                    out << "<" << link.GetFromItem().GetInst()->GetContentsIndex() << "." << link.GetFromIndex()
                        << (link.IsForcedStraight() ? "s" : "");
                    for (const Gdiplus::PointF& p : link.GetBendPoints(1.0f))
                        out << "(" << p.X << "," << p.Y << ")";
                }
            }
            for (CConnectorOut* pOut : pInst->GetOutputs())
                out << " out" << pOut->GetIndex() << ":" << pOut->GetType() << ":"
                    << item.GetConnectorName(item.GetInputCount() + pOut->GetIndex()).GetString()
                    << "#" << pOut->GetLinks().size();
            out << "]";
            if (auto* pInner = dynamic_cast<CInstCustom*>(pInst)) {
                out << "{";
                Describe(pInner, out);
                out << "}";
            }
        }
    }

    std::unique_ptr<CSchematicWnd> m_pWnd;
};
