#pragma once
// The SVG image component (1185): loads an SVG file on a trigger, keeps its text in the schematic
// and renders the parsed shapes into a bitmap of a target size, placed by two mode texts ("fit",
// "aspect", anything else natural size, centred). User-interface thread.

#include <memory>
#include <vector>

#include "components/gui/SvgReader.h"
#include "core/Inst.h"

namespace Gdiplus {
class Bitmap;
}

// Files are read up to this many bytes; the stored text holds one zero byte more.
constexpr int kSvgMaxFileBytes = 1048576;

struct SSvgPlacement {
    float targetWidth = 1, targetHeight = 1;
    float offsetX = 0, offsetY = 0;
    float scaleX = 1, scaleY = 1;
    float strokeFactor = 1;
};

// The placement of an image of width W and height H in the target for the two (lower-cased) modes.
SSvgPlacement PlaceSvg(float W, float H, float targetWidth, float targetHeight, const CString& modeX,
                       const CString& modeY);

// A new ceil(Tw) x ceil(Th) ARGB bitmap of the image's visible shapes: each sub-path filled (even-odd)
// and stroked by itself with its solid paints; gradients are not drawn.
std::unique_ptr<Gdiplus::Bitmap> DrawSvgImage(const SSvgImage& image, const SSvgPlacement& placement);

class CInstSvg : public CInst {
public:
    CInstSvg(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstSvg() override;
    CString GetName() override;
    CString GetDescription() override;
    // The stored text's length with its zero byte, then the bytes.
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    Gdiplus::Bitmap* R2L_GetBitmap(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

    const std::vector<char>& GetStoredText() const { return m_text; }
    const SSvgImage* GetImage() const { return m_pImage.get(); }
    // The base's Load stays reachable beside the private trigger handler of that name.
    using CInst::Load;

private:
    void Load();
    void Render();

    std::unique_ptr<Gdiplus::Bitmap> m_pBitmap;
    std::vector<char> m_text;   // the text and one zero byte; empty when nothing is stored
    std::unique_ptr<SSvgImage> m_pImage;
};
