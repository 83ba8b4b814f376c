#pragma once
// The descriptor of a component type: title, face rectangle and face primitives, one entry per input
// and output connector, help lines, tags and flags. Components of the type share it; it outlives them.
//
// Descriptors are built on the main thread and read-only afterwards (the toolbox edits tags later,
// also on the main thread), so any thread may read them.

#include <functional>
#include <memory>
#include <vector>

#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

class CGOConnectorSymbol;
class CGOPrimitiveElement;
class CGOPrimitiveBackground;
class CGOStdPrimitiveLabel;
class ITextMeasurer;
class CInst;
class CConnectorIn;
class CConnectorOut;

// Flag bits of a descriptor.
enum EInstSymbolFlag : DWORD {
    kSymbolFlagToolbox = 0x1,
    kSymbolFlagBit1 = 0x2,          // carried, not interpreted
    kSymbolFlagBit2 = 0x4,          // carried, not interpreted
    kSymbolFlagSuperseded = 0x8,
    kSymbolFlagExperimental = 0x10,
    kSymbolFlagDmx = 0x20,
    kSymbolFlagGantrio = 0x40,
    kSymbolFlagIRacing = 0x80,
    kSymbolFlagLabJack = 0x100,
    kSymbolFlagMeasurementComputing = 0x200,
    kSymbolFlagNetvox = 0x400,
    kSymbolFlagOwl = 0x800,
    kSymbolFlagPhidgets = 0x1000,
    kSymbolFlagWii = 0x2000,
    kSymbolFlagXBox = 0x4000,
    kSymbolFlagXimea = 0x8000,
    kSymbolFlagSdkModule = 0x10000,
};

// One connector entry: the shared symbol of its type, its two texts and its pin, relative to the component.
class CSymbolConnector {
public:
    CSymbolConnector(CGOConnectorSymbol* pSymbol, const CString& label, const CString& description, float pinX,
                     float pinY);

    CGOConnectorSymbol* GetSymbol() const { return m_pSymbol; }
    int GetConnectorType() const;
    // The short text drawn on the face next to the pin; may be empty.
    const CString& GetLabel() const { return m_label; }
    void SetLabel(const CString& label) { m_label = label; }
    // The connector's name text; may be empty.
    const CString& GetDescription() const { return m_description; }
    void SetDescription(const CString& description) { m_description = description; }
    float GetPinX() const { return m_pinX; }
    float GetPinY() const { return m_pinY; }
    void SetPinX(float x) { m_pinX = x; }
    // The pin as a connector stores it: cut toward zero to 16 bits.
    SHORT GetPinOffsetX() const;
    SHORT GetPinOffsetY() const;

private:
    CGOConnectorSymbol* m_pSymbol;
    CString m_label;
    CString m_description;
    float m_pinX;
    float m_pinY;
};

class CInstSymbol {
public:
    explicit CInstSymbol(int typeId);
    ~CInstSymbol();
    CInstSymbol(const CInstSymbol&) = delete;
    CInstSymbol& operator=(const CInstSymbol&) = delete;

    SHORT GetTypeId() const { return m_typeId; }
    const CString& GetTitle() const { return m_title; }
    const Gdiplus::RectF& GetFaceRect() const { return m_faceRect; }
    DWORD GetFlags() const { return m_flags; }
    void AddFlags(DWORD bits) { m_flags |= bits; }

    // The standard face: title, face (-1, 0, 0, 2) and, in the editor, the background and title primitives.
    // titleFlag false marks a type missing from 64-bit builds (its title shows a badge).
    void SetTitle(const CString& text, bool titleFlag);
    // A missing resource gives the empty title.
    void SetTitleFromResource(WORD resourceId, bool titleFlag);
    // The title alone: no primitive, the face rectangle unchanged.
    void SetTitleText(const CString& text) { m_title = text; }
    void SetFaceRect(const Gdiplus::RectF& rect) { m_faceRect = rect; }

    // Connector entries. A type without symbol raises "Symbol %d: input symbol %d not found" (or "output")
    // and appends nothing. Output pins sit at the face width of the moment minus 2.
    void AddInput(float y, int connectorType, const CString& label, const CString& description);
    void AddOutput(float y, int connectorType, const CString& label, const CString& description);
    // On a standard face, rows counted from 1 (pin y = 2 x row + 1). A lone text is the description and
    // shows no label; middleWidth is the room the row keeps free between input and output label.
    void AddLabelledInput(int row, int connectorType, const CString& label, const CString& description,
                          float middleWidth);
    void AddLabelledOutput(int row, int connectorType, const CString& label, const CString& description,
                           float middleWidth);
    // The same with both texts from string resources (0 gives the empty text).
    void AddInputRes(int row, int connectorType, WORD labelResource, WORD descriptionResource, float middleWidth);
    void AddOutputRes(int row, int connectorType, WORD labelResource, WORD descriptionResource, float middleWidth);
    // A label over count rows from row (counted from 1); editor only.
    void AddInputGroupLabel(int row, int count, const CString& text);
    void AddOutputGroupLabel(int row, int count, const CString& text);

    // Fixed faces, never laid out; their connectors have no texts. Width is the face width W.
    void MakeEditFace(int connectorType, const CString& title);
    void MakeInOutFace(int inType, int outType, int style, const CString& text, float width);
    void MakeInputFace(int inType, int style, const CString& text, float width);
    void MakeOutputFace(int outType, int style, const CString& text, float width);
    void MakeInlineFace1In1Out(int inType, int outType, const CString& title, const CString& text, float width);
    void MakeInlineFace1In2Out(int inType, int out1Type, int out2Type, const CString& title, const CString& text,
                               float width);
    void MakeRoundFace2In1Out(int in1Type, int in2Type, int outType, int style, const CString& title,
                              const CString& text);

    // The string resources of the type's name and description, for classes that answer none of
    // their own (0: none).
    void SetNameTexts(WORD nameResource, WORD descriptionResource)
    {
        m_nameResource = nameResource;
        m_descriptionResource = descriptionResource;
    }
    WORD GetNameResource() const { return m_nameResource; }
    WORD GetDescriptionResource() const { return m_descriptionResource; }

    // Adds a help line unless the text is empty.
    void AddHelpText(const CString& text);
    const std::vector<CString>& GetHelpLines() const { return m_helpLines; }

    // The toolbox keeps the tags. HasTag compares exactly.
    bool HasTag(const CString& text) const;
    std::vector<CString>& GetTags() { return m_tags; }
    const std::vector<CString>& GetTags() const { return m_tags; }

    // Primitives, drawn in list order; the descriptor owns them.
    void AddPrimitive(std::unique_ptr<CGOPrimitiveElement> pPrimitive);
    int GetPrimitiveCount() const { return static_cast<int>(m_primitives.size()); }
    CGOPrimitiveElement* GetPrimitive(int i) const;
    CGOPrimitiveElement* FindPrimitive(int kind) const;
    CGOPrimitiveBackground* FindBackgroundPrimitive() const;
    // Input labels (inputs true) or output labels, ordered by row; equal rows keep list order.
    std::vector<CGOStdPrimitiveLabel*> GetLabelPrimitives(bool inputs) const;
    // shadowPass false draws every visible primitive; true draws the shadows of the visible bodies.
    void DrawPrimitives(Gdiplus::Graphics* pGraphics, float zoom, const Gdiplus::PointF& position, bool shadowPass);

    int GetInputCount() const { return static_cast<int>(m_inputs.size()); }
    int GetOutputCount() const { return static_cast<int>(m_outputs.size()); }
    // Null when i is outside the entries.
    const CSymbolConnector* GetInput(int i) const;
    const CSymbolConnector* GetOutput(int i) const;
    CSymbolConnector* GetInput(int i);
    CSymbolConnector* GetOutput(int i);

    // Exactly this type, or a generic stream entry whose group holds it (Stream: float streams,
    // StreamDouble: double streams, StreamBoolean: boolean streams).
    bool HasConnectorOfType(int connectorType) const;

    // One connector per entry, index = entry position, pin cut to 16 bits, typed by the entry's symbol.
    // Bodies come with the connector classes.
    void CreateInputConnectors(CInst* pInst, std::vector<CConnectorIn*>& connectors) const;
    void CreateOutputConnectors(CInst* pInst, std::vector<CConnectorOut*>& connectors) const;

private:
    friend void LayoutInstSymbol(ITextMeasurer* pMeasure, CInstSymbol* pSymbol);

    CSymbolConnector MakeEntry(int connectorType, float x, float y, const char* pszSide) const;
    void AddLabelled(bool input, int row, int connectorType, CString label, CString description, float middleWidth);

    SHORT m_typeId;
    CString m_title;
    Gdiplus::RectF m_faceRect;
    std::vector<std::unique_ptr<CGOPrimitiveElement>> m_primitives;
    std::vector<CSymbolConnector> m_inputs;
    std::vector<CSymbolConnector> m_outputs;
    std::vector<CString> m_helpLines;
    std::vector<CString> m_tags;
    DWORD m_flags = 0;
    WORD m_nameResource = 0;
    WORD m_descriptionResource = 0;
};

// Sizes a standard face from its measured texts. Does nothing outside the editor run mode or without
// a measurer; raises CInstLoadError (code 42) when the first two primitives are not background and title.
void LayoutInstSymbol(ITextMeasurer* pMeasure, CInstSymbol* pSymbol);

// Lays a standard face out when the block that builds it ends, also when an error leaves the block;
// a layout fault while an error is already passing is dropped so that the first error arrives.
class CInstSymbolLayoutGuard {
public:
    CInstSymbolLayoutGuard(ITextMeasurer* pMeasure, CInstSymbol* pSymbol);
    ~CInstSymbolLayoutGuard() noexcept(false);
    CInstSymbolLayoutGuard(const CInstSymbolLayoutGuard&) = delete;
    CInstSymbolLayoutGuard& operator=(const CInstSymbolLayoutGuard&) = delete;

private:
    ITextMeasurer* m_pMeasure;
    CInstSymbol* m_pSymbol;
    int m_uncaught;
};

// One component's own changes to the labels of its type's face: which are hidden and which show
// another text. The descriptor is shared by every component of the type, so a component whose labels
// follow its state keeps them here and applies them only while it draws. Derived state, never saved.
class CFaceEntryOverrides {
public:
    // bInput picks the input labels, else the output labels; index is the connector's.
    void SetHidden(bool bInput, int index, bool bHidden);
    void SetText(bool bInput, int index, const CString& text);
    // The descriptor's own text shows again.
    void ClearText(bool bInput, int index);
    bool IsHidden(bool bInput, int index) const;
    // Null while the descriptor's text stands.
    const CString* GetText(bool bInput, int index) const;

private:
    struct SEntry {
        bool bHidden = false;
        bool bText = false;
        CString text;
    };
    const SEntry* Find(bool bInput, int index) const;
    SEntry* Make(bool bInput, int index);

    std::vector<SEntry> m_inputs;
    std::vector<SEntry> m_outputs;
};

// Puts a component's overrides on its descriptor's labels for the scope's life, then gives the labels
// back their own visibility and texts, so that the next component of the type draws its own face.
// User-interface thread.
class CFaceEntryOverrideScope {
public:
    CFaceEntryOverrideScope(CInstSymbol* pSymbol, const CFaceEntryOverrides& overrides);
    ~CFaceEntryOverrideScope();
    CFaceEntryOverrideScope(const CFaceEntryOverrideScope&) = delete;
    CFaceEntryOverrideScope& operator=(const CFaceEntryOverrideScope&) = delete;

private:
    struct SSaved {
        CGOStdPrimitiveLabel* pLabel;
        bool bVisible;
        CString text;
    };
    std::vector<SSaved> m_saved;
};

void AddSymbolFlags(CInstSymbol* pSymbol, DWORD bits);

// The toolbox rule: listed (bit 0 or the SDK bit, or experimental while that preference is on), and every
// vendor bit 5 to 15 that is set has its "Show ... in Toolbox" preference on. isShown answers for one
// flag bit (kSymbolFlagExperimental or a vendor bit) whether its preference is on.
bool IsListedInToolbox(DWORD flags, const std::function<bool(DWORD flagBit)>& isShown);
