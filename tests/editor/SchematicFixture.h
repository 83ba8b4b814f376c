#pragma once
// An engine with a shown module and plain boxes in it: components whose body, connectors and
// answers a test sets, for the item, link and viewport tests.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleGuiRecords.h"
#include "core/Wireless.h"
#include "editor/ViewTextMeasurer.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "tests/core/ModuleGuiFixture.h"

// Inputs on the left edge, outputs on the right, one grid unit apart from y + 1.
class CBox : public CInst {
public:
    CBox(CInstCustom* pParent, int inputs, int outputs, const Gdiplus::RectF& body, WORD typeId = 0)
        : CInst(typeId, pParent, nullptr), m_body(body)
    {
        m_x = static_cast<WORD>(body.X > 0 ? body.X : 0);
        m_y = static_cast<WORD>(body.Y > 0 ? body.Y : 0);
        for (int i = 0; i < inputs; ++i) {
            m_inputs.push_back(new CConnectorIn(this, i, 0, static_cast<SHORT>(1 + i)));
            m_inputs.back()->SetType(kConnectorFloat);
        }
        for (int i = 0; i < outputs; ++i) {
            m_outputs.push_back(
                new CConnectorOut(this, i, static_cast<SHORT>(body.Width), static_cast<SHORT>(1 + i)));
            m_outputs.back()->SetType(kConnectorFloat);
        }
    }

    // The body is held apart from the grid position so that fractions can be reported.
    Gdiplus::RectF GetBodyRect(float scale) override
    {
        return Gdiplus::RectF(m_body.X * scale, m_body.Y * scale, m_body.Width * scale, m_body.Height * scale);
    }
    bool MoveBy(const Gdiplus::PointF& delta) override
    {
        const bool moved = CInst::MoveBy(delta);
        m_body.X = static_cast<float>(m_x);
        m_body.Y = static_cast<float>(m_y);
        return moved;
    }
    void OnMouseEvent(CGuiMouseEvent* pEvent) override
    {
        m_events.push_back(*pEvent);
        pEvent->m_handled = true;
    }
    void Start() override
    {
        ++m_starts;
        m_bulkSeen = GetSynth() ? GetSynth()->m_bulkDepth : -1;
        if (m_throwOnStart)
            throw std::runtime_error("start failed");
    }

    Gdiplus::RectF m_body;
    std::vector<CGuiMouseEvent> m_events;
    int m_starts = 0;
    int m_bulkSeen = 0;
    bool m_throwOnStart = false;
};

// Every character is half the font size wide and the line is the font size high.
class CFixedWidthMeasurer : public IViewTextMeasurer {
public:
    Gdiplus::SizeF MeasureText(const CString& text, const SViewFont& font) override
    {
        m_fonts.push_back(font);
        return Gdiplus::SizeF(0.5f * font.m_size * static_cast<float>(text.GetLength()), font.m_size);
    }
    std::vector<SViewFont> m_fonts;
};

// The saved bytes of a module tree, for the round trips that compare them.
inline std::vector<BYTE> SavedBytes(CInstCustom* pRoot)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        pRoot->Save(ar);
        ar.Close();
    }
    return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
}

class SchematicFixture : public ModuleGuiFixture {
protected:
    CBox* AddBox(CInstCustom* pParent, int inputs, int outputs, const Gdiplus::RectF& body, WORD typeId = 0)
    {
        auto* p = new CBox(pParent, inputs, outputs, body, typeId);
        pParent->GetModuleContents().AddInst(p);
        return p;
    }
    void Show(CInstCustom* pModule) { m_pSynth->m_pShownModule = pModule; }
    // A wireless sender or receiver of the type id, named, with its connector of the type.
    static CInstWirelessOut* AddWirelessOut(CInstCustom* pModule, WORD typeId, const char* pszName,
                                            int type = kConnectorFloat)
    {
        auto* p = dynamic_cast<CInstWirelessOut*>(CreateInstById(typeId, pModule, nullptr));
        pModule->GetModuleContents().AddInst(p);
        p->SetInputType(0, type);
        p->SetWirelessName(pszName);
        return p;
    }
    static CInstWirelessIn* AddWirelessIn(CInstCustom* pModule, WORD typeId, const char* pszName,
                                          int type = kConnectorFloat)
    {
        auto* p = dynamic_cast<CInstWirelessIn*>(CreateInstById(typeId, pModule, nullptr));
        pModule->GetModuleContents().AddInst(p);
        p->SetOutputType(0, type);
        p->SetWirelessName(pszName);
        return p;
    }
};
