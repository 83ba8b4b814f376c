#pragma once
// A connector type's symbol as a picture: rendered once into a bitmap of the drawn pixel size and
// drawn faded or desaturated as the owner asks. User-interface thread.

#include <memory>

#include "editor/support/GraphicsObj.h"
#include "platform/gdiplus/Bitmap.h"

class CGOIconConnector : public CGraphicsObj {
public:
    static constexpr int kKind = 20;

    CGOIconConnector(int connectorType, const Gdiplus::RectF& rect, bool bVisible);

    int GetKind() const override { return kKind; }
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;

    // The symbol rendered at w x h pixels, 0.8 x min(w, h) across and centred; made again at another
    // size. Null for a type without a symbol. The object keeps the bitmap.
    Gdiplus::Bitmap* GetBitmap(int w, int h);

    int GetConnectorType() const { return m_connectorType; }
    // A new type drops the picture of the old one.
    void SetConnectorType(int connectorType);
    float GetOpacity() const { return m_opacity; }
    void SetOpacity(float opacity) { m_opacity = opacity; }
    float GetDesaturation() const { return m_desaturation; }
    void SetDesaturation(float desaturation) { m_desaturation = desaturation; }

private:
    int m_connectorType;
    std::unique_ptr<Gdiplus::Bitmap> m_pBitmap;
    float m_opacity = 1.0f;
    float m_desaturation = 0.0f;
};
