#pragma once
// Draws a schematic built in code (the components, links and labels of one module) as the editor shows
// it, into a bitmap for pixel probes or into a PNG for a person who wants to look at it:
//     WriteSchematicPng(module, 16, 640, 480, "/tmp/schematic.png");
// Links are drawn first and the components over them. The editor's run mode must be set.

#include <filesystem>
#include <memory>
#include <vector>

#include "core/Connector.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Graphics.h"
#include "tests/support/EditorStylesFixture.h"
#include "tests/support/ImageProbe.h"

// The module's contents at zoom pixels per grid unit on a white width x height bitmap, anti-aliased.
inline std::unique_ptr<Gdiplus::Bitmap> DrawSchematic(CInstCustom& module, float zoom, INT width, INT height)
{
    auto pImage = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(pImage.get());
    graphics.Clear(Gdiplus::Color(0xFFFFFFFF));
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    module.GetModuleContents().Draw(&graphics, zoom, nullptr, 0, {}, {});
    return pImage;
}

// The same written to path; false when the file could not be written.
inline bool WriteSchematicPng(CInstCustom& module, float zoom, INT width, INT height,
                              const std::filesystem::path& path)
{
    return probe::WritePng(*DrawSchematic(module, zoom, width, height), path);
}

// One module in an engine of its own, in the editor run mode with the built-in styles, that a case
// fills with components and links.
class CodeSchematicTest : public EditorStylesTest {
protected:
    void TearDown() override
    {
        // The connectors take their links with them.
        m_parts.clear();
        m_module.GetContents().clear();
        EditorStylesTest::TearDown();
    }
    // A component of the type at (x, y) grid units, with the label.
    CInst* Add(WORD typeId, float x, float y, const char* pszLabel = "")
    {
        auto p = std::make_unique<CInst>(typeId, &m_module, nullptr);
        p->MoveBy(Gdiplus::PointF(x, y));
        p->SetLabel(pszLabel);
        CInst* raw = p.get();
        raw->SetContentsIndex(static_cast<short>(m_module.GetContents().size()));
        m_module.GetContents().push_back(raw);
        m_parts.push_back(std::move(p));
        return raw;
    }
    // A link from output 0 of one component to input 0 of the other.
    CLink* Connect(CInst* pFrom, CInst* pTo)
    {
        auto* pLink = new CLink(&m_module);
        pLink->SetFrom(pFrom->GetOutput(0));
        pLink->SetTo(pTo->GetInput(0));
        m_module.GetLinks().push_back(pLink);
        return pLink;
    }

    CSynth m_synth;
    CInstCustom m_module{0, nullptr, nullptr, &m_synth};
    std::vector<std::unique_ptr<CInst>> m_parts;
};
