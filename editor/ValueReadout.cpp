// The value box beside a hovered link or connector: what flows through the connector, drawn by
// its type (text, trigger count, colour, area, picture, boolean, or a small scope of the stream).

#include "editor/ValueReadout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "components/gui/DrawingFunctions.h"
#include "components/gui/DrawingScopes.h"
#include "core/Connector.h"
#include "core/ConnectorSymbol.h"
#include "core/ConnectorTypes.h"
#include "core/Link.h"
#include "editor/SchematicWnd.h"
#include "editor/support/Styles.h"
#include "editor/support/styles/StyleFonts.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/GraphicsPath.h"
#include "platform/gdiplus/Pens.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr unsigned kReadoutFont = 38;
constexpr unsigned kCountFont = 39;
constexpr Gdiplus::ARGB kCheckerGrey = 0xFFD3D3D3;
constexpr double kScopeLimit = 1e30;

enum EReadoutKind { kNoReadout, kTextReadout, kTriggerReadout, kColourReadout, kAreaReadout, kBitmapReadout,
                    kMonoBoolReadout, kScopeReadout };

EReadoutKind KindOf(int type)
{
    switch (type) {
    case kConnectorString: case kConnectorFloat: case kConnectorInt: case kConnectorBoolean:
    case kConnectorFloatArray: case kConnectorIntArray: case kConnectorPointArray: case kConnectorStringArray:
    case kConnectorPoint:
        return kTextReadout;
    case kConnectorTrigger:
        return kTriggerReadout;
    case kConnectorColour:
        return kColourReadout;
    case kConnectorArea:
        return kAreaReadout;
    case kConnectorBitmap:
        return kBitmapReadout;
    case kConnectorMonoBoolean:
        return kMonoBoolReadout;
    case kConnectorMono: case kConnectorMono4: case kConnectorMonoDouble: case kConnectorMono4Double:
        return kScopeReadout;
    default:
        return kNoReadout;
    }
}

Gdiplus::Color Colour(int id) { return Gdiplus::Color(GetSchematicStyle(id).m_color); }

Gdiplus::Color Faded(const Gdiplus::Color& c, float fade)
{
    const float alpha = std::max(0.0f, std::min(1.0f, fade)) * static_cast<float>(c.GetA());
    return Gdiplus::Color(static_cast<BYTE>(std::lround(alpha)), c.GetR(), c.GetG(), c.GetB());
}

CString Format(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
CString Format(const char* pszFormat, ...)
{
    char buffer[128];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(buffer, sizeof buffer, pszFormat, args);
    va_end(args);
    return CString(buffer);
}

RectF Shrunk(const RectF& r, float d) { return RectF(r.X + d, r.Y + d, r.Width - 2 * d, r.Height - 2 * d); }

void FillRound(Gdiplus::Graphics* g, const Gdiplus::Color& c, const RectF& r, float radius)
{
    Gdiplus::SolidBrush brush(c);
    FillRoundRect(g, &brush, r, radius, radius, radius, radius);
}

// What the box shows, fetched once per drawing.
struct SReadout {
    EReadoutKind kind = kNoReadout;
    bool header = false;
    CString text;
    Gdiplus::ARGB colour = 0xFF000000;
    float area[4] = {0, 0, 0, 0};
    Gdiplus::Bitmap* pBitmap = nullptr;
    bool processed = false;
    int channels = 1;
    std::vector<double> samples;
    double low = 0, high = 0;
    Gdiplus::SizeF size; // content, pixels
};

bool ReadScope(CConnectorBase* c, bool bDouble, SReadout& r)
{
    const int n = kReadoutRingLength * kReadoutLanes;
    r.samples.assign(static_cast<size_t>(n), 0.0);
    double lows[kReadoutLanes] = {}, highs[kReadoutLanes] = {};
    if (bDouble) {
        if (!c->GetScopeDataDouble(r.samples.data(), lows, highs))
            return false;
    } else {
        std::vector<float> values(static_cast<size_t>(n));
        float fl[kReadoutLanes] = {}, fh[kReadoutLanes] = {};
        if (!c->GetScopeData(values.data(), fl, fh))
            return false;
        std::copy(values.begin(), values.end(), r.samples.begin());
        std::copy(fl, fl + kReadoutLanes, lows);
        std::copy(fh, fh + kReadoutLanes, highs);
    }
    r.low = *std::min_element(lows, lows + r.channels);
    r.high = *std::max_element(highs, highs + r.channels);
    r.low = std::max(-kScopeLimit, std::min(kScopeLimit, r.low));
    r.high = std::max(-kScopeLimit, std::min(kScopeLimit, r.high));
    return true;
}

double LastSample(const SReadout& r, int channel)
{
    return r.samples[static_cast<size_t>(channel * kReadoutRingLength + kReadoutRingLength - 1)];
}

} // namespace

void SplitReadoutValue(double v, CString& mantissa, CString& exponent)
{
    const double a = std::fabs(v);
    if (a >= 0.01 && a < 10000) {
        mantissa = Format("%.05f", v);
        exponent = "+000";
        return;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.05e", v);
    const char* e = std::strchr(buffer, 'e');
    if (!e) {
        mantissa = buffer;
        exponent = "+000";
        return;
    }
    mantissa = CString(buffer, static_cast<int>(e - buffer));
    const char sign = e[1] == '-' ? '-' : '+';
    const char* digits = e + 1;
    if (*digits == '+' || *digits == '-')
        ++digits;
    exponent = Format("%c%03d", sign, std::atoi(digits));
}

void CSchematicWnd::DrawValueReadout(Gdiplus::Graphics* g, float fade)
{
    const bool forConnector = m_connectorHover && m_hoverConnector;
    CConnectorBase* c = forConnector ? m_hoverConnector : nullptr;
    if (!forConnector && m_linkHover && m_hoverLink.GetLink())
        c = m_hoverLink.GetLink()->GetFrom();
    if (!g || !c)
        return;
    const float z = m_viewport.GetZoom();
    const int type = c->GetType();
    SReadout r;
    r.kind = KindOf(type);
    if (r.kind == kNoReadout)
        return;
    const RectF area = m_viewport.ModuleToView(forConnector ? GetConnectorReadoutRect() : GetLinkReadoutRect());
    PointF anchor = m_viewport.ModuleToView(m_readoutAnchor);
    if (forConnector) {
        const int i = c->IsInput() ? c->GetIndex() : CSchematicItem(c->GetOwner()).GetInputCount() + c->GetIndex();
        const RectF pin = m_viewport.ModuleToView(CSchematicItem(c->GetOwner()).GetConnectorRect(i, z));
        anchor = PointF(pin.X + pin.Width / 2, pin.Y + pin.Height / 2);
    }

    const std::unique_ptr<Gdiplus::Font> font(CreateStyleFont(kReadoutFont, 1.375f * z));
    const std::unique_ptr<Gdiplus::Font> countFont(CreateStyleFont(kCountFont, 1.375f * z));
    const Gdiplus::Color secondary = c->GetSecondaryColor();
    const DWORD id = c->NewTriggerId();

    // ---- the value and the size of the content ----
    switch (r.kind) {
    case kTextReadout:
    case kTriggerReadout: {
        r.header = r.kind == kTextReadout;
        r.text = r.header ? c->GetValueText() : Format("%llu", static_cast<unsigned long long>(c->GetTriggerCount()));
        const RectF m = MeasureStringBounds(g, r.text, font.get(), area.Width - 4 * z);
        const RectF least = MeasureStringBounds(g, "WgW", font.get(), 0);
        r.size = Gdiplus::SizeF(std::max(m.Width, least.Width), std::max(m.Height, least.Height));
        break;
    }
    case kColourReadout:
        r.header = true;
        if (const Gdiplus::ARGB* p = c->GetColorValue(id))
            r.colour = *p;
        r.size = Gdiplus::SizeF(14 * z, 6 * z);
        break;
    case kAreaReadout:
        r.header = true;
        if (const RectF* p = c->GetAreaValue(id)) {
            r.area[0] = p->X, r.area[1] = p->Y, r.area[2] = p->Width, r.area[3] = p->Height;
        }
        r.size = Gdiplus::SizeF(20 * z, 9 * z);
        break;
    case kBitmapReadout: {
        r.pBitmap = c->GetBitmapValue(id, z, false);
        const float w = r.pBitmap ? static_cast<float>(r.pBitmap->GetWidth()) : 0;
        const float h = r.pBitmap ? static_cast<float>(r.pBitmap->GetHeight()) : 0;
        if (w > 0 && h > 0) {
            const float s = std::min(std::min(15 * z / w, 7 * z / h), z / 8);
            r.size = Gdiplus::SizeF(w * s + z, h * s + 2 * z);
        } else {
            r.pBitmap = nullptr;
            r.size = Gdiplus::SizeF(7 * z, 2 * z);
        }
        break;
    }
    case kMonoBoolReadout:
        r.processed = ReadScope(c, false, r);
        r.size = Gdiplus::SizeF(11 * z, 2 * z);
        break;
    case kScopeReadout:
        r.channels = type == kConnectorMono4 || type == kConnectorMono4Double ? 4 : 1;
        r.processed = ReadScope(c, type == kConnectorMonoDouble || type == kConnectorMono4Double, r);
        r.size = r.processed ? Gdiplus::SizeF(14 * z, 8 * z + (r.channels == 4 ? 6 * z : 1.5f * z) + 0.5f * z)
                             : Gdiplus::SizeF(14 * z, 2 * z);
        break;
    case kNoReadout:
        return;
    }

    // ---- the box ----
    CString count;
    Gdiplus::SizeF headerSize(0, 0);
    if (r.header) {
        count = Format("%llu", static_cast<unsigned long long>(c->GetTriggerCount()));
        const RectF m = MeasureStringBounds(g, count, countFont.get(), area.Width - 2.75f * z - 0.66f * z - z);
        headerSize = Gdiplus::SizeF(m.Width + z, m.Height);
    }
    const float boxW = std::min(std::max(r.size.Width, headerSize.Width) + 0.66f * z + 2.75f * z, area.Width);
    const float boxH = std::min(std::max(r.size.Height + headerSize.Height + (r.header ? 1.32f : 0.66f) * z, 3 * z),
                                area.Height);
    const float boxX = area.X > anchor.X ? area.X : area.X + area.Width - boxW;
    const RectF box(boxX, area.Y + (area.Height - boxH) / 2, boxW, boxH);
    const bool facingRight = anchor.X > box.X;

    CAntiAliasScope smooth(g, false);
    const Gdiplus::Color linkColour = c->GetLinkColor(0);
    FillRound(g, Faded(linkColour, fade), box, z);
    RectF inner = Shrunk(box, 0.33f * z);
    inner.Width -= 2.75f * z;
    if (!facingRight)
        inner.X += 2.75f * z;

    PointF at(inner.X + (inner.Width - r.size.Width) / 2, inner.Y + (inner.Height - r.size.Height) / 2);
    if (r.header) {
        at.Y = inner.Y;
        const float hx = inner.X + (inner.Width - headerSize.Width) / 2;
        const float hy = inner.Y + inner.Height - headerSize.Height;
        {
            const RectF band(box.X, hy - 0.33f * z, box.Width, box.Y + box.Height - (hy - 0.33f * z));
            CClipScope clip(g, band, Gdiplus::CombineModeIntersect);
            FillRound(g, Gdiplus::Color(static_cast<BYTE>(std::lround(30 * fade)), secondary.GetR(), secondary.GetG(),
                                        secondary.GetB()),
                      box, z);
        }
        Gdiplus::Pen glyph(Faded(secondary, fade), z / 4);
        const float base = hy + headerSize.Height / 2 + 0.375f * z;
        g->DrawLine(&glyph, PointF(hx, base), PointF(hx + 0.75f * z, base));
        g->DrawLine(&glyph, PointF(hx + 0.375f * z, base), PointF(hx + 0.375f * z, base - 0.75f * z));
        DrawStringAt(g, PointF(hx + z, hy + headerSize.Height / 2), count, countFont.get(), Faded(secondary, fade), 0, 1);
    }
    const RectF content(at.X, at.Y, r.size.Width, r.size.Height);

    // ---- the content ----
    switch (r.kind) {
    case kTextReadout:
    case kTriggerReadout:
        DrawStringInRect(g, RectF(content.X, content.Y, content.Width + 1, content.Height + 1), r.text, font.get(),
                         Faded(secondary, fade), 0, 0, true);
        break;
    case kColourReadout: {
        const RectF swatch(content.X, content.Y, 4 * z, 6 * z);
        {
            CNoAntiAliasScope sharp(g, false);
            Gdiplus::HatchBrush checker(Gdiplus::HatchStyleLargeCheckerBoard, Gdiplus::Color(kCheckerGrey),
                                        Gdiplus::Color(0xFFFFFFFF));
            g->FillRectangle(&checker, swatch);
            Gdiplus::SolidBrush fill{Gdiplus::Color(r.colour)};
            g->FillRectangle(&fill, swatch);
            Gdiplus::Pen frame(Colour(SchematicStyle::ColorReadoutColorPreviewBorder), z / 8);
            g->DrawRectangle(&frame, swatch);
        }
        const Gdiplus::Color argb(r.colour);
        const int values[4] = {argb.GetA(), argb.GetR(), argb.GetG(), argb.GetB()};
        const char* const labels[4] = {"A", "R", "G", "B"};
        for (int j = 0; j < 4; ++j) {
            const float y = content.Y + static_cast<float>(j) * 1.5f * z;
            DrawStringAt(g, PointF(content.X + 5 * z, y), Format("%s:", labels[j]), font.get(),
                         Colour(SchematicStyle::ColorReadoutColorLabel), 0, 0);
            DrawStringAt(g, PointF(content.X + 9.5f * z, y), Format("%d", values[j]), font.get(),
                         Colour(SchematicStyle::ColorReadoutColorValue), 2, 0);
            DrawStringAt(g, PointF(content.X + 14.125f * z, y), Format("(0x%02X)", values[j]), font.get(),
                         Colour(SchematicStyle::ColorReadoutColorHex), 2, 0);
        }
        break;
    }
    case kAreaReadout: {
        const char* const labels[6] = {"X:", "Y:", "Width:", "Height:", "Right:", "Bottom:"};
        const float values[6] = {r.area[0], r.area[1], r.area[2], r.area[3], r.area[0] + r.area[2],
                                 r.area[1] + r.area[3]};
        for (int j = 0; j < 6; ++j) {
            const float y = content.Y + static_cast<float>(j) * 1.5f * z;
            DrawStringAt(g, PointF(content.X, y), labels[j], font.get(), Colour(SchematicStyle::ColorReadoutAreaLabel),
                         0, 0);
            DrawStringAt(g, PointF(content.X + 6 * z, y), Format("%-.05f", static_cast<double>(values[j])),
                         font.get(), Colour(SchematicStyle::ColorReadoutAreaValue), 0, 0);
        }
        CNoAntiAliasScope sharp(g, false);
        Gdiplus::Pen line(Colour(SchematicStyle::ColorReadoutAreaSeparator), 1);
        for (const float dy : {3 * z, 6 * z})
            g->DrawLine(&line, PointF(content.X, content.Y + dy), PointF(content.X + content.Width, content.Y + dy));
        break;
    }
    case kBitmapReadout:
        if (!r.pBitmap) {
            DrawStringAt(g, PointF(content.X + content.Width / 2, content.Y + content.Height / 2), "No Bitmap",
                         font.get(), Colour(SchematicStyle::ColorReadoutBitmapNoValue), 1, 1);
        } else {
            const float w = static_cast<float>(r.pBitmap->GetWidth()), h = static_cast<float>(r.pBitmap->GetHeight());
            const float s = std::min(std::min(15 * z / w, 7 * z / h), z / 8);
            const RectF picture(content.X + (content.Width - w * s) / 2, content.Y + z / 4, w * s, h * s);
            {
                CNoAntiAliasScope sharp(g, false);
                Gdiplus::HatchBrush checker(Gdiplus::HatchStyleLargeCheckerBoard, Gdiplus::Color(kCheckerGrey),
                                            Gdiplus::Color(0xFFFFFFFF));
                g->FillRectangle(&checker, picture);
                g->DrawImage(r.pBitmap, picture);
                Gdiplus::Pen frame(Gdiplus::Color(0xFF000000), z / 8);
                g->DrawRectangle(&frame, picture);
            }
            const float below = picture.Y + picture.Height;
            DrawStringAt(g, PointF(content.X + content.Width / 2, below + (content.Y + content.Height - below) / 2),
                         Format("%d x %d px", static_cast<int>(w), static_cast<int>(h)), font.get(),
                         Colour(SchematicStyle::ColorReadoutBitmapDimension), 1, 1);
        }
        break;
    case kMonoBoolReadout:
    case kScopeReadout:
        if (!r.processed) {
            DrawStringInRect(g, RectF(content.X, content.Y + z / 8, content.Width, content.Height), "not processed",
                             font.get(), Colour(SchematicStyle::ColorReadoutMonoNotProcessed), 1, 1, true);
        } else if (r.kind == kMonoBoolReadout) {
            DrawStringAt(g, PointF(content.X + content.Width / 2, content.Y + content.Height / 2),
                         LastSample(r, 0) != 0 ? "True" : "False", font.get(),
                         Colour(SchematicStyle::ColorReadoutMonoBoolValue), 1, 1);
        } else {
            const RectF scope(std::round(content.X), std::round(content.Y), std::round(content.Width),
                              std::round(8 * z));
            Gdiplus::SolidBrush back(Colour(SchematicStyle::ColorReadoutMonoScopeBackground));
            g->FillRectangle(&back, scope);
            Gdiplus::Pen border(Colour(SchematicStyle::ColorReadoutMonoScopeBorder), z / 8);
            const float side = facingRight ? scope.X + scope.Width : scope.X;
            g->DrawLine(&border, PointF(side, scope.Y), PointF(side, scope.Y + scope.Height));
            g->DrawLine(&border, PointF(scope.X, scope.Y + scope.Height),
                        PointF(scope.X + scope.Width, scope.Y + scope.Height));
            const int traces[4] = {SchematicStyle::ColorReadoutMonoScopeTrace1, SchematicStyle::ColorReadoutMonoScopeTrace2,
                                   SchematicStyle::ColorReadoutMonoScopeTrace3, SchematicStyle::ColorReadoutMonoScopeTrace4};
            const double range = r.high - r.low;
            const float valueTop = scope.Y + scope.Height;
            const float rowH = 1.5f * z - 0.5f;
            const float right = inner.X + inner.Width + 0.33f * z;
            std::vector<PointF> line(kReadoutRingLength);
            for (int ch = 0; ch < r.channels; ++ch) {
                for (int i = 0; i < kReadoutRingLength; ++i) {
                    const double v = std::max(r.low, std::min(r.high, r.samples[static_cast<size_t>(ch * kReadoutRingLength + i)]));
                    const double t = range > 0 ? 1.0 - (v - r.low) / range : 0.5;
                    line[static_cast<size_t>(i)] =
                        PointF(scope.X + z / 8 + static_cast<float>(i) * (scope.Width - z / 8) / kReadoutRingLength,
                               scope.Y + z / 4 + static_cast<float>(t) * (scope.Height - z / 2));
                }
                Gdiplus::Pen trace(Colour(traces[ch]), z / 8);
                g->DrawLines(&trace, line.data(), kReadoutRingLength);

                CString mantissa, exponent;
                SplitReadoutValue(LastSample(r, ch), mantissa, exponent);
                const float top = valueTop + static_cast<float>(ch) * rowH + z / 2;
                DrawStringAt(g, PointF(right - 4.1f * z, top + rowH / 2), mantissa, font.get(), Colour(traces[ch]), 2, 1);
                const bool plain = exponent.GetLength() >= 3 && exponent.Right(3) == "000";
                DrawStringAt(g, PointF(right - 4.5f * z, top + rowH / 2), CString("e") + exponent, font.get(),
                             Colour(plain ? SchematicStyle::ColorReadoutMonoValueNoExponent
                                          : SchematicStyle::ColorReadoutMonoValueExponent),
                             0, 1);
            }
        }
        break;
    case kNoReadout:
        break;
    }

    // ---- the type symbol and the pointer line ----
    if (CGOConnectorSymbol* pSymbol = c->GetTypeSymbol()) {
        const float sx = facingRight ? box.X + box.Width - 1.375f * z : box.X + 1.375f * z;
        pSymbol->Draw(g, z, PointF(sx / z, (box.Y + box.Height / 2) / z));
    }
    const PointF p0(facingRight ? box.X + box.Width : box.X, box.Y + box.Height / 2);
    Gdiplus::Pen pointer(Faded(linkColour, fade), 0.2f * z);
    Gdiplus::GraphicsPath head;
    const PointF triangle[3] = {PointF(-1.5f, -3), PointF(1.5f, -3), PointF(0, 0)};
    head.AddPolygon(triangle, 3);
    Gdiplus::CustomLineCap cap(&head, nullptr, Gdiplus::LineCapFlat, 3);
    pointer.SetCustomEndCap(&cap);
    const float away = facingRight ? 2 * z : -2 * z;
    if (forConnector) {
        const float before = anchor.X > p0.X ? -1.25f * z : 1.25f * z;
        g->DrawLine(&pointer, p0, PointF(anchor.X + before, anchor.Y));
    } else {
        const PointF p1(p0.X + away, p0.Y);
        const PointF end(p1.X + 0.8f * (anchor.X - p1.X), p1.Y + 0.8f * (anchor.Y - p1.Y));
        g->DrawBezier(&pointer, p0, p1, p1, end);
    }
}
