#pragma once
// Panel components for drawing tests, and a picture of a module as the editor and as a plug-in show it.
// User-interface thread, as the drawing they stand in for.

#include <filesystem>
#include <memory>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "plugin/RunMode.h"
#include "tests/support/ImageProbe.h"

// A view component as panels hold them: fills its rectangle (panel grid units) scaled by the request's
// scale minus its drawing offset, whole pixels only, and records each request.
class CFillView : public CInst {
public:
    struct SCall {
        DWORD id;
        Gdiplus::PointF origin;
        float scale;
        bool hasClip;
        Gdiplus::RectF clip;
        Gdiplus::RectF clipBounds;   // the graphics' clip when the request arrived
        int flags;
    };

    explicit CFillView(CInstCustom* pParent) : CInst(0, pParent, nullptr)
    {
        m_inputs.push_back(new CConnectorIn(this, 0, 0, 0));
        m_inputs.back()->SetType(kConnectorView);
    }
    void L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float scale,
                  const Gdiplus::RectF* pClip, int flags, int) override
    {
        SCall call{id, origin, scale, pClip != nullptr, pClip ? *pClip : Gdiplus::RectF(), Gdiplus::RectF(), flags};
        pGraphics->GetClipBounds(&call.clipBounds);
        m_calls.push_back(call);
        if (m_colour == 0)
            return;
        Gdiplus::SolidBrush brush{Gdiplus::Color(m_colour)};
        const Gdiplus::PixelOffsetMode saved = pGraphics->GetPixelOffsetMode();
        pGraphics->SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        pGraphics->FillRectangle(&brush, m_rect.X * scale - origin.X, m_rect.Y * scale - origin.Y,
                                 m_rect.Width * scale, m_rect.Height * scale);
        pGraphics->SetPixelOffsetMode(saved);
    }

    Gdiplus::RectF m_rect{0, 0, 4, 3};
    Gdiplus::ARGB m_colour = 0xFFFF0000;   // 0 draws nothing
    std::vector<SCall> m_calls;
};

// The module's inner schematic as the editor shows it (run mode 0: its contents from the view origin
// (0, 0)), or the module's panel as a plug-in shows it (run mode 3: the module drawn with its position
// at the top-left corner), at the zoom on an opaque white picture; written to png when a path is
// given. The run mode before the call comes back after it.
inline std::unique_ptr<Gdiplus::Bitmap> DrawModulePicture(CInstCustom* pModule, int runMode, float zoom, int width,
                                                          int height, const std::filesystem::path& png = {})
{
    auto pPicture = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics g(pPicture.get());
        g.Clear(Gdiplus::Color(0xFFFFFFFF));
        const int savedMode = GetRunMode();
        SetRunMode(runMode);
        if (runMode == kRunModeEditor)
            pModule->DrawContents(&g, Gdiplus::PointF(0, 0), zoom, nullptr, 0, {}, {});
        else
            pModule->Draw(&g, Gdiplus::PointF(0, 0), zoom, nullptr, 0);
        SetRunMode(savedMode);
    }
    if (!png.empty())
        probe::WritePng(*pPicture, png);
    return pPicture;
}
