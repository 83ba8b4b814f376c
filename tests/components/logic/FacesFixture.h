#pragma once
// Components of the logic folder drawn alone, headless, in the built-in styles of the editor, for
// pixel probes and comparisons with reviewed reference pictures.

#include <memory>

#include "components/gui/OptionSelectorFace.h"
#include "core/SymbolTable.h"
#include "editor/support/Styles.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "plugin/RunMode.h"
#include "tests/components/logic/RoutingFixture.h"
#include "tests/support/ImageProbe.h"

class FacesFixture : public RoutingFixture {
protected:
    void SetUp() override
    {
        RoutingFixture::SetUp();
        m_savedRunMode = GetRunMode();
        SetRunMode(kRunModeEditor);
        ResetStylesForTest();
        // The process's descriptors carry face primitives only when built in the editor run mode, and
        // an earlier case may have built them in another.
        BuildSymbolTable(GetInstSymbolTable());
        InstallOptionSelectorFace();
    }
    void TearDown() override
    {
        RoutingFixture::TearDown();
        SetRunMode(m_savedRunMode);
        ResetStylesForTest();
        BuildSymbolTable(GetInstSymbolTable());
    }
    // The component alone at (1, 2) grid units on a white page.
    std::unique_ptr<Gdiplus::Bitmap> Face(CInst* p, INT width, INT height)
    {
        p->MoveBy(Gdiplus::PointF(1, 2));
        auto pPage = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppARGB);
        Gdiplus::Graphics graphics(pPage.get());
        graphics.Clear(Gdiplus::Color(0xFFFFFFFF));
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
        p->DrawInArea(&graphics, kZoom, nullptr, 0);
        return pPage;
    }

    static constexpr float kZoom = 8;
    // What a reference comparison allows: this much per channel, on this many pixels.
    static constexpr int kTolerance = 16, kAllowed = 8;
    int m_savedRunMode = kRunModeUnset;
};
