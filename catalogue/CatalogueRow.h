#pragma once
// One row of the component type catalogue, read from its text form.
//
// The catalogue files hold one row per line, six columns separated by '|' (a '|' inside quotes is text):
//   id | face | title | inputs | outputs | notes
// face     std[; primitive; ...]                   standard face, laid out from its measured texts
//          round 6 x 4, style N, "text"            two inputs at y 1 and 3, one output at y 2
//          inline W x 2, "text"                    one input, one output at y 1
//          inline W x 2, text res N                the same, face text from a string resource
//          inline W x 4, "text"                    one input at y 1, outputs at y 1 and 3
//          in/out W x 2, style N                   input only, output only or both, at y 1; text = title
//          edit W x 4                              edit box of the connectors' type (W 10 Boolean, else 14)
//          custom W x H[ at (x, y)][: primitive; ...]  fixed face, title text only, connectors "at y"
// primitive  Class (args): numbers (a number may follow the word "style"), "text" and (x, y, w, h)
// title    res N | "text"
// inputs, outputs   - | connector; connector; ...
//          connector: Type name[ (res L / D) | (res D)][ at y Y]; (res D) names the connector, no label;
//          ("label" / "description") and ("description") give the texts as they stand; a type may be
//          written as its number where two types share a name
// notes    flags 1+2+0x1000; help N, N; title flag 0; inputs on rows 1 to 2, 10 to 17; input on row 3;
//          output group label "text" over rows A to B; input group label res N over row A;
//          face width W, height H set before layout; input N description then set to res M;
//          name res N / D (the type's name and description, for a class that answers none itself)
//
// Reading checks the row's shape as well as its syntax (connector counts against the face, row lists
// against the connectors), so that a row that reads can always be built.

#include <string_view>
#include <vector>

#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

enum class ECatalogueFace { Std, Round, Inline, InOut, Edit, Custom };

// A text given either as a string-resource id or as a literal.
struct CCatalogueText {
    WORD resourceId = 0;
    CString literal;
    bool fromResource = false;

    // The resource's text (empty when it has none) or the literal.
    CString Resolve() const;
};

// A face primitive that a row makes itself; kind is its face primitive kind number.
struct CCataloguePrimitive {
    int kind = 0;
    int style = 0;
    CString text;
    Gdiplus::RectF rect;
};

struct CCatalogueConnector {
    int type = 0;
    bool hasTexts = false;
    WORD labelId = 0;
    WORD descriptionId = 0;
    bool literalTexts = false;   // the texts below instead of resources
    CString label;
    CString description;
    int row = 0;      // standard faces: row counted from 1
    float y = 0;      // custom faces: pin y
};

struct CCatalogueGroupLabel {
    bool input = true;
    int firstRow = 0;
    int count = 0;
    CCatalogueText text;
};

// A connector's description replaced after its face is made.
struct CCatalogueRename {
    bool input = true;
    int index = 0;   // zero-based entry index
    WORD descriptionId = 0;
};

struct CCatalogueRow {
    int typeId = 0;
    ECatalogueFace face = ECatalogueFace::Std;
    Gdiplus::RectF faceRect;   // as the row writes it: (x, y, W, H); std faces leave it empty
    int style = 0;
    CCatalogueText faceText;
    std::vector<CCataloguePrimitive> primitives;
    CCatalogueText title;
    bool titleFlag = true;
    std::vector<CCatalogueConnector> inputs;
    std::vector<CCatalogueConnector> outputs;
    DWORD flags = 0;
    std::vector<WORD> helpIds;
    std::vector<CCatalogueGroupLabel> groupLabels;
    bool sizeBeforeLayout = false;
    Gdiplus::SizeF sizeBeforeLayoutValue;
    std::vector<CCatalogueRename> renames;
    WORD nameId = 0;
    WORD descriptionId = 0;
};

// Reads one row. A malformed row raises CInstLoadError naming the row and what is wrong with it.
CCatalogueRow ReadCatalogueRow(std::string_view line);
// Reads every non-blank line; ids must rise strictly from row to row.
std::vector<CCatalogueRow> ReadCatalogueRows(std::string_view text);
