#pragma once
// The face objects of component type descriptors: bodies, title, connector labels, group labels,
// edit parts and the trigger button. A descriptor owns them and every component of its type shares
// them; they exist only in the editor run mode. Texts are measured through ITextMeasurer so that the
// layout does not depend on a drawing surface. User-interface thread only.

#include "editor/support/GraphicsObj.h"
#include "editor/support/graphics/SingleLineText.h"
#include "platform/gdiplus/GraphicsPath.h"
#include "platform/mfc/CString.h"

namespace Gdiplus {
class GraphicsPath;
}

// Kind numbers that GetKind answers; the descriptor code looks primitives up by them.
enum EFacePrimitiveKind : int {
    kKindPrimitiveBackground = 0,
    kKindStdPrimitiveBackground = 2001,
    kKindStdPrimitiveGroupLabel = 2002,
    kKindStdPrimitiveInputGroupLabel = 2003,
    kKindStdPrimitiveOutputGroupLabel = 2004,
    kKindStdPrimitiveLabel = 2005,
    kKindStdPrimitiveInputLabel = 2006,
    kKindStdPrimitiveOutputLabel = 2007,
    kKindStdPrimitiveTitle = 2008,
    kKindEditPrimitiveBackground = 2100,
    kKindEditPrimitiveEditArea = 2101,
    kKindEditPrimitiveDragArea = 2102,
    kKindInlinePrimitiveBackground = 2200,
    kKindRoundPrimitiveBackground = 2300,
    kKindInOutPrimitiveBackground = 2400,
    kKindTriggerPrimitiveButton = 2500,
};

// A style font by index with its size in grid units.
struct CFaceFont {
    int m_styleFont = 0;
    float m_size = 0;
};

// Measures one line of text. Sizes are grid units: the text's pixel size at 8 pixels per grid unit,
// divided by 8, so that a measurement does not depend on the zoom the face is drawn at.
class ITextMeasurer {
public:
    virtual ~ITextMeasurer() = default;
    virtual Gdiplus::SizeF MeasureString(const CString& text, const CFaceFont& font) = 0;
};

// Fonts of the measured face texts.
inline constexpr CFaceFont kTitleFont{6, 1.1f};
inline constexpr CFaceFont kConnectorLabelFont{8, 1.1f};
inline constexpr CFaceFont kGroupLabelFont{10, 1.1f};

class CGOPrimitiveElement : public CGraphicsObj {
public:
    // True for the bodies: they take part in the shadow pass and give the component its outline.
    virtual bool IsBackground() const { return false; }
    // The size the layout reserves; the rectangle's size unless the object shows a measured text.
    virtual Gdiplus::SizeF GetPreferredSize(ITextMeasurer* pMeasure) const;
};

// Schematic style ids of one colour family of a body.
struct CBodyStyle {
    int fill;
    int shadow;
    int icon;   // glyph, text or properties icon
};

// Base of the bodies.
class CGOPrimitiveBackground : public CGOPrimitiveElement {
public:
    bool IsBackground() const override { return true; }
    // Adds the body's outline in pixels to the path: the shape the component's outline follows.
    virtual void AddOutline(Gdiplus::GraphicsPath* pPath, float z, const Gdiplus::PointF& origin) = 0;
    // The outline moved by the style's shadow offsets, in the shadow colour; nothing when both are 0.
    virtual void DrawShadow(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin);
    void DrawShadowIfVisible(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin);
    // Pixel rectangle of the properties tab: 2.8 x 2.5 grid units at the right edge, centred on the bottom edge.
    Gdiplus::RectF GetPropertyTabRect(float z, const Gdiplus::PointF& origin) const;
    // The P-shaped glyph in the lower half of the tab, as an open figure.
    void AddPropertyGlyph(Gdiplus::GraphicsPath* pPath, float z, const Gdiplus::PointF& origin) const;
    // The colours of the body's kind; unknown kinds take kind 0's. The standard body's by default.
    virtual CBodyStyle GetBodyStyle() const;

    // Written by components with a properties panel right before they draw.
    void SetShowProperties(bool bShow) { m_showProperties = bShow; }
    bool GetShowProperties() const { return m_showProperties; }

protected:
    // Adds the body's own outline to the path, merged with the properties tab while that shows.
    void AddWithPropertyTab(Gdiplus::GraphicsPath* pPath, Gdiplus::GraphicsPath& body, float z,
                            const Gdiplus::PointF& origin) const;
    // Fills the outline in the kind's colour and answers the pixel rectangle.
    Gdiplus::RectF FillBody(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin);
    // Strokes the P glyph when the tab is shown.
    void DrawPropertyGlyph(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) const;

    bool m_showProperties = false;
};

class CGOStdPrimitiveBackground : public CGOPrimitiveBackground {
public:
    explicit CGOStdPrimitiveBackground(const Gdiplus::RectF& rect);
    int GetKind() const override { return kKindStdPrimitiveBackground; }
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
    void AddOutline(Gdiplus::GraphicsPath* pPath, float z, const Gdiplus::PointF& origin) override;
};

// Body of an edit box; m_kind picks the colour family (0 edit box, 1 multi-line, 2 assembler, 3 DSP, 4/5 Ruby).
class CGOEditPrimitiveBackground : public CGOPrimitiveBackground {
public:
    CGOEditPrimitiveBackground(int kind, const Gdiplus::RectF& rect);
    int GetKind() const override { return kKindEditPrimitiveBackground; }
    CBodyStyle GetBodyStyle() const override;
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
    void AddOutline(Gdiplus::GraphicsPath* pPath, float z, const Gdiplus::PointF& origin) override;
    int GetStyleKind() const { return m_kind; }
    // Components whose colours follow a state (a switched-off script) pick the family before drawing.
    void SetStyleKind(int kind) { m_kind = kind; }

private:
    int m_kind;
};

// The bodies that show a short text: inline, round operator and in/out boxes.
class CGOTextPrimitiveBackground : public CGOPrimitiveBackground {
public:
    CGOTextPrimitiveBackground(int kind, const CString& text, const Gdiplus::RectF& rect);
    int GetStyleKind() const { return m_kind; }
    const CString& GetText() const { return m_text; }

protected:
    CString m_text;
    int m_kind;
};

class CGOInlinePrimitiveBackground : public CGOTextPrimitiveBackground {
public:
    using CGOTextPrimitiveBackground::CGOTextPrimitiveBackground;
    int GetKind() const override { return kKindInlinePrimitiveBackground; }
    CBodyStyle GetBodyStyle() const override;
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
    void AddOutline(Gdiplus::GraphicsPath* pPath, float z, const Gdiplus::PointF& origin) override;
};

class CGORoundPrimitiveBackground : public CGOTextPrimitiveBackground {
public:
    using CGOTextPrimitiveBackground::CGOTextPrimitiveBackground;
    int GetKind() const override { return kKindRoundPrimitiveBackground; }
    CBodyStyle GetBodyStyle() const override;
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
    void AddOutline(Gdiplus::GraphicsPath* pPath, float z, const Gdiplus::PointF& origin) override;
};

class CGOInOutPrimitiveBackground : public CGOTextPrimitiveBackground {
public:
    using CGOTextPrimitiveBackground::CGOTextPrimitiveBackground;
    int GetKind() const override { return kKindInOutPrimitiveBackground; }
    CBodyStyle GetBodyStyle() const override;
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
    void AddOutline(Gdiplus::GraphicsPath* pPath, float z, const Gdiplus::PointF& origin) override;
};

// Title bar of the standard face. Its height is always 1.5; a type not available in 64-bit builds
// (available64 0) shows a "32" badge and asks for 2 more units of width.
class CGOStdPrimitiveTitle : public CGOPrimitiveElement {
public:
    CGOStdPrimitiveTitle(const Gdiplus::RectF& rect, const CString& caption, int available64);
    int GetKind() const override { return kKindStdPrimitiveTitle; }
    bool SetRect(const Gdiplus::RectF& rect) override;
    Gdiplus::SizeF GetPreferredSize(ITextMeasurer* pMeasure) const override;
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;

    const CString& GetCaption() const { return m_caption.GetText(); }
    CGOSingleLineText& GetCaptionText() { return m_caption; }
    int GetAvailable64() const { return m_available64; }
    // How far right the caption moves to keep clear of the "32" badge, in grid units.
    float GetCaptionShift(Gdiplus::Graphics* pMeasure) const;

private:
    CGOSingleLineText m_caption;
    int m_available64;
};

// A connector label on the standard face, beside the connector of its zero-based index.
class CGOStdPrimitiveLabel : public CGOPrimitiveElement {
public:
    CGOStdPrimitiveLabel(int connectorIndex, const CString& text, float extraWidth, int hAlign);
    int GetKind() const override { return kKindStdPrimitiveLabel; }
    bool SetRect(const Gdiplus::RectF& rect) override;
    Gdiplus::SizeF GetPreferredSize(ITextMeasurer* pMeasure) const override;

    const CString& GetText() const { return m_text; }
    // The text cut from the right, with "..." appended, until a label of it prefers at most room;
    // the whole text when it fits, empty when not even one character does.
    static CString FitText(const CString& text, float room, ITextMeasurer* pMeasure);
    // Components rename pins and grey out unused ones right before drawing.
    void SetText(const CString& text)
    {
        m_text = text;
        m_label.SetText(text);
    }
    CGOSingleLineText& GetLabelText() { return m_label; }
    int GetConnectorIndex() const { return m_connectorIndex; }
    // Room kept free in the row between the input and the output label.
    float GetExtraWidth() const { return m_extraWidth; }
    bool IsDisabled() const { return m_disabled; }
    void SetDisabled(bool bDisabled) { m_disabled = bDisabled; }

protected:
    // Fills the label's shape in the enabled or disabled colour, then draws the inner text.
    void DrawLabel(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin, bool bInput);

private:
    // Where the inner text goes for the label's rectangle.
    virtual Gdiplus::RectF TextRect(const Gdiplus::RectF& rect) const = 0;

    CString m_text;
    CGOSingleLineText m_label;
    int m_connectorIndex;
    float m_extraWidth;
    bool m_disabled = false;
};

class CGOStdPrimitiveInputLabel : public CGOStdPrimitiveLabel {
public:
    CGOStdPrimitiveInputLabel(int connectorIndex, const CString& text, float extraWidth);
    int GetKind() const override { return kKindStdPrimitiveInputLabel; }
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;

private:
    Gdiplus::RectF TextRect(const Gdiplus::RectF& rect) const override;
};

class CGOStdPrimitiveOutputLabel : public CGOStdPrimitiveLabel {
public:
    CGOStdPrimitiveOutputLabel(int connectorIndex, const CString& text, float extraWidth);
    int GetKind() const override { return kKindStdPrimitiveOutputLabel; }
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;

private:
    Gdiplus::RectF TextRect(const Gdiplus::RectF& rect) const override;
};

// A label spanning count connector rows from a zero-based first index.
class CGOStdPrimitiveGroupLabel : public CGOPrimitiveElement {
public:
    CGOStdPrimitiveGroupLabel(int firstIndex, int count, const CString& caption, int hAlign);
    int GetKind() const override { return kKindStdPrimitiveGroupLabel; }
    bool SetRect(const Gdiplus::RectF& rect) override;
    Gdiplus::SizeF GetPreferredSize(ITextMeasurer* pMeasure) const override;

    const CString& GetCaption() const { return m_caption.GetText(); }
    CGOSingleLineText& GetCaptionText() { return m_caption; }
    int GetFirstIndex() const { return m_firstIndex; }
    int GetCount() const { return m_count; }

protected:
    // The input shape (round right end) or the output shape (round left end), then the caption.
    void DrawGroupLabel(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin, bool bInput);

private:
    virtual Gdiplus::RectF TextRect(const Gdiplus::RectF& rect) const = 0;

    CGOSingleLineText m_caption;
    int m_firstIndex;
    int m_count;
};

class CGOStdPrimitiveInputGroupLabel : public CGOStdPrimitiveGroupLabel {
public:
    CGOStdPrimitiveInputGroupLabel(int firstIndex, int count, const CString& caption);
    int GetKind() const override { return kKindStdPrimitiveInputGroupLabel; }
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;

private:
    Gdiplus::RectF TextRect(const Gdiplus::RectF& rect) const override;
};

class CGOStdPrimitiveOutputGroupLabel : public CGOStdPrimitiveGroupLabel {
public:
    CGOStdPrimitiveOutputGroupLabel(int firstIndex, int count, const CString& caption);
    int GetKind() const override { return kKindStdPrimitiveOutputGroupLabel; }
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;

private:
    Gdiplus::RectF TextRect(const Gdiplus::RectF& rect) const override;
};

// Text field of an edit box; the component writes the value it shows right before drawing.
class CGOEditPrimitiveEditArea : public CGOPrimitiveElement {
public:
    CGOEditPrimitiveEditArea(int kind, const Gdiplus::RectF& rect);
    int GetKind() const override { return kKindEditPrimitiveEditArea; }
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;

    int GetStyleKind() const { return m_kind; }
    const CString& GetText() const { return m_text; }
    void SetText(const CString& text) { m_text = text; }

private:
    int m_kind;
    CString m_text;
};

// Drag handle of a number edit box.
class CGOEditPrimitiveDragArea : public CGOPrimitiveElement {
public:
    explicit CGOEditPrimitiveDragArea(const Gdiplus::RectF& rect);
    int GetKind() const override { return kKindEditPrimitiveDragArea; }
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;

    bool IsDown() const { return m_down; }
    void SetDown(bool bDown) { m_down = bDown; }

private:
    bool m_down = false;
};

// Push area of a trigger button on a standard face.
class CGOTriggerPrimitiveButton : public CGOPrimitiveElement {
public:
    explicit CGOTriggerPrimitiveButton(const Gdiplus::RectF& rect);
    int GetKind() const override { return kKindTriggerPrimitiveButton; }
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;

    const CString& GetText() const { return m_text; }
    void SetText(const CString& text) { m_text = text; }

private:
    CString m_text;
};

class CInstSymbol;

// A text component's edit body (0, -0.4, width + 2, height + 0.8) and edit area (1, 0, width,
// height) for a text area of the given size; a face without them is left alone.
void SizeEditPrimitives(CInstSymbol* pSymbol, float width, float height);
