#include "catalogue/CatalogueRow.h"

#include <cctype>
#include <charconv>
#include <string>

#include "core/ConnectorTypes.h"
#include "core/InstErrors.h"
#include "core/SymbolTable.h"
#include "editor/support/FacePrimitives.h"
#include "platform/win32/Resources.h"

using Gdiplus::RectF;

namespace {

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Splits at sep where it stands outside double quotes.
std::vector<std::string_view> SplitOutsideQuotes(std::string_view text, char sep)
{
    std::vector<std::string_view> parts;
    bool quoted = false;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == sep && !quoted) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(text.substr(start));
    return parts;
}

// Reads one column of a row from left to right; every fault names the row, the column and the place.
class CColumnReader {
public:
    CColumnReader(std::string_view text, const std::string& rowName, const char* pszColumn)
        : m_text(text), m_rowName(rowName), m_pszColumn(pszColumn)
    {
    }

    [[noreturn]] void Fail(const std::string& what) const
    {
        std::string rest(m_text.substr(m_pos, 24));
        throw CInstLoadError(CString(m_rowName + ", " + m_pszColumn + ": " + what + " at \"" + rest + "\""));
    }

    bool AtEnd()
    {
        SkipSpace();
        return m_pos >= m_text.size();
    }

    void ExpectEnd()
    {
        if (!AtEnd())
            Fail("unexpected text");
    }

    char Peek()
    {
        SkipSpace();
        return m_pos < m_text.size() ? m_text[m_pos] : '\0';
    }

    // A word matches only as a whole word; punctuation matches as it stands.
    bool Accept(std::string_view token)
    {
        SkipSpace();
        if (m_text.substr(m_pos, token.size()) != token)
            return false;
        const size_t end = m_pos + token.size();
        if (IsWordChar(token.back()) && end < m_text.size() && IsWordChar(m_text[end]))
            return false;
        m_pos = end;
        return true;
    }

    void Expect(std::string_view token)
    {
        if (!Accept(token))
            Fail("expected \"" + std::string(token) + "\"");
    }

    // A decimal number, with sign and fraction.
    float Number()
    {
        SkipSpace();
        const char* pBegin = m_text.data() + m_pos;
        float value = 0;
        auto [pEnd, ec] = std::from_chars(pBegin, m_text.data() + m_text.size(), value);
        if (ec != std::errc())
            Fail("expected a number");
        m_pos += static_cast<size_t>(pEnd - pBegin);
        return value;
    }

    // A whole number, decimal or with 0x in hexadecimal.
    long Integer()
    {
        SkipSpace();
        int base = 10;
        if (m_text.substr(m_pos, 2) == "0x") {
            base = 16;
            m_pos += 2;
        }
        const char* pBegin = m_text.data() + m_pos;
        long value = 0;
        auto [pEnd, ec] = std::from_chars(pBegin, m_text.data() + m_text.size(), value, base);
        if (ec != std::errc() || (pEnd < m_text.data() + m_text.size() && (*pEnd == '.' || IsWordChar(*pEnd))))
            Fail("expected a whole number");
        m_pos += static_cast<size_t>(pEnd - pBegin);
        return value;
    }

    long Integer(long low, long high)
    {
        const size_t at = m_pos;
        const long value = Integer();
        if (value < low || value > high) {
            m_pos = at;
            Fail("number out of range " + std::to_string(low) + " to " + std::to_string(high));
        }
        return value;
    }

    WORD ResourceId() { return static_cast<WORD>(Integer(1, 65535)); }

    CString Quoted()
    {
        SkipSpace();
        if (m_pos >= m_text.size() || m_text[m_pos] != '"')
            Fail("expected a quoted text");
        const size_t close = m_text.find('"', m_pos + 1);
        if (close == std::string_view::npos)
            Fail("unterminated text");
        CString text(m_text.substr(m_pos + 1, close - m_pos - 1));
        m_pos = close + 1;
        return text;
    }

    // res N, or a quoted literal.
    CCatalogueText Text()
    {
        CCatalogueText text;
        if (Accept("res")) {
            text.fromResource = true;
            text.resourceId = ResourceId();
        } else {
            text.literal = Quoted();
        }
        return text;
    }

    // (x, y, w, h)
    RectF Rect()
    {
        Expect("(");
        RectF r;
        r.X = Number();
        Expect(",");
        r.Y = Number();
        Expect(",");
        r.Width = Number();
        Expect(",");
        r.Height = Number();
        Expect(")");
        return r;
    }

    // W x H
    Gdiplus::SizeF Size()
    {
        Gdiplus::SizeF size;
        size.Width = Number();
        Expect("x");
        size.Height = Number();
        return size;
    }

    // One word of letters and digits, or the empty text.
    std::string_view Word()
    {
        SkipSpace();
        const size_t start = m_pos;
        while (m_pos < m_text.size() && IsWordChar(m_text[m_pos]))
            ++m_pos;
        return m_text.substr(start, m_pos - start);
    }

    // A row number or range: "row A", "rows A to B", "rows A, C to D"; appended in order.
    void RowList(std::vector<int>& rows)
    {
        if (!Accept("rows"))
            Expect("row");
        do {
            const int first = Integer(1, 999);
            const int last = Accept("to") ? Integer(first, 999) : first;
            for (int r = first; r <= last; ++r)
                rows.push_back(r);
        } while (Accept(","));
    }

private:
    void SkipSpace()
    {
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
    }

    std::string_view m_text;
    size_t m_pos = 0;
    const std::string& m_rowName;
    const char* m_pszColumn;
};

// First id with that name, so "Float" and "Boolean" are the plain types, not their disabled twins.
int ConnectorTypeByName(std::string_view name)
{
    for (int id = 1; id < kConnectorTypeSlots; ++id)
        if (GetConnectorSymbol(id) && GetConnectorTypeName(id).str() == name)
            return id;
    return 0;
}

struct CPrimitiveClass {
    std::string_view name;
    int kind;
    std::string_view args;   // n number, t text, r rectangle
};

constexpr CPrimitiveClass kPrimitiveClasses[] = {
    {"CGOEditPrimitiveBackground", kKindEditPrimitiveBackground, "nr"},
    {"CGOEditPrimitiveEditArea", kKindEditPrimitiveEditArea, "nr"},
    {"CGOEditPrimitiveDragArea", kKindEditPrimitiveDragArea, "r"},
    {"CGOInlinePrimitiveBackground", kKindInlinePrimitiveBackground, "ntr"},
    {"CGORoundPrimitiveBackground", kKindRoundPrimitiveBackground, "ntr"},
    {"CGOInOutPrimitiveBackground", kKindInOutPrimitiveBackground, "ntr"},
    {"CGOTriggerPrimitiveButton", kKindTriggerPrimitiveButton, "r"},
    {"CGOStdPrimitiveBackground", kKindStdPrimitiveBackground, "r"},
    {"CGOStdPrimitiveTitle", kKindStdPrimitiveTitle, "tr"},
};

CCataloguePrimitive ReadPrimitive(CColumnReader& in)
{
    const std::string_view name = in.Word();
    const CPrimitiveClass* pClass = nullptr;
    for (const CPrimitiveClass& c : kPrimitiveClasses)
        if (c.name == name)
            pClass = &c;
    if (!pClass)
        in.Fail("unknown primitive class");
    CCataloguePrimitive primitive;
    primitive.kind = pClass->kind;
    std::string args;
    in.Expect("(");
    do {
        if (in.Peek() == '(') {
            primitive.rect = in.Rect();
            args += 'r';
        } else if (in.Peek() == '"') {
            primitive.text = in.Quoted();
            args += 't';
        } else {
            in.Accept("style");
            primitive.style = static_cast<int>(in.Integer());
            args += 'n';
        }
    } while (in.Accept(","));
    in.Expect(")");
    if (args != pClass->args)
        in.Fail("wrong arguments for " + std::string(name));
    return primitive;
}

void ReadFace(CColumnReader& in, CCatalogueRow& row)
{
    auto sized = [&](float x, float y) {
        const Gdiplus::SizeF size = in.Size();
        row.faceRect = RectF(x, y, size.Width, size.Height);
    };
    if (in.Accept("std")) {
        row.face = ECatalogueFace::Std;
        while (in.Accept(";"))
            row.primitives.push_back(ReadPrimitive(in));
    } else if (in.Accept("round")) {
        row.face = ECatalogueFace::Round;
        sized(-1, 0);
        in.Expect(",");
        in.Expect("style");
        row.style = static_cast<int>(in.Integer());
        in.Expect(",");
        row.faceText.literal = in.Quoted();
    } else if (in.Accept("inline")) {
        row.face = ECatalogueFace::Inline;
        sized(-1, 0);
        in.Expect(",");
        if (in.Accept("text")) {
            in.Expect("res");
            row.faceText.fromResource = true;
            row.faceText.resourceId = in.ResourceId();
        } else {
            row.faceText.literal = in.Quoted();
        }
    } else if (in.Accept("in/out")) {
        row.face = ECatalogueFace::InOut;
        sized(-1, 0);
        in.Expect(",");
        in.Expect("style");
        row.style = static_cast<int>(in.Integer());
    } else if (in.Accept("edit")) {
        row.face = ECatalogueFace::Edit;
        sized(-1, -1);
    } else if (in.Accept("custom")) {
        row.face = ECatalogueFace::Custom;
        sized(-1, 0);
        if (in.Accept("at")) {
            in.Expect("(");
            row.faceRect.X = in.Number();
            in.Expect(",");
            row.faceRect.Y = in.Number();
            in.Expect(")");
        }
        if (in.Accept(":")) {
            do
                row.primitives.push_back(ReadPrimitive(in));
            while (in.Accept(";"));
        }
    } else {
        in.Fail("unknown face");
    }
    in.ExpectEnd();
}

struct CSideRows {
    std::vector<int> rows;
    bool given = false;
};

void ReadConnectors(CColumnReader& in, std::vector<CCatalogueConnector>& side, bool custom)
{
    if (in.Accept("-")) {
        in.ExpectEnd();
        return;
    }
    do {
        // The type name may be several words ("Paint Tool"); it ends before texts, a pin or the next entry.
        std::string name;
        bool hasPin = false;
        for (;;) {
            const char next = in.Peek();
            if (next == '\0' || next == '(' || next == ';')
                break;
            if (in.Accept("at")) {
                hasPin = true;
                break;
            }
            const std::string_view word = in.Word();
            if (word.empty())
                in.Fail("expected a connector type");
            if (!name.empty())
                name += ' ';
            name += word;
        }
        CCatalogueConnector c;
        c.type = ConnectorTypeByName(name);
        // Types that share a name with another (the second Boolean, 50) are written as their number.
        if (c.type == 0 && !name.empty() && name.find_first_not_of("0123456789") == std::string::npos) {
            const int number = std::stoi(name.substr(0, 4));
            c.type = number < kConnectorTypeSlots && GetConnectorSymbol(number) ? number : 0;
        }
        if (c.type == 0)
            in.Fail("unknown connector type \"" + name + "\"");
        if (hasPin) {
            in.Expect("y");
            c.y = in.Number();
        } else if (in.Accept("(")) {
            if (in.Peek() == '"') {
                const CString first = in.Quoted();
                if (in.Accept("/")) {
                    c.label = first;
                    c.description = in.Quoted();
                } else {
                    c.description = first;
                }
                if (c.description.IsEmpty())
                    in.Fail("a connector's description is empty");
                c.literalTexts = true;
            } else {
                in.Expect("res");
                const WORD first = in.ResourceId();
                if (in.Accept("/")) {
                    c.labelId = first;
                    c.descriptionId = in.ResourceId();
                } else {
                    c.descriptionId = first;
                }
            }
            in.Expect(")");
            c.hasTexts = true;
        }
        if (hasPin != custom)
            in.Fail(custom ? "a custom face's connector needs \"at y\"" : "only custom faces place pins");
        side.push_back(c);
    } while (in.Accept(";"));
    in.ExpectEnd();
}

void ReadNotes(CColumnReader& in, CCatalogueRow& row, CSideRows& inRows, CSideRows& outRows)
{
    if (in.AtEnd())
        return;
    do {
        if (in.Accept("flags")) {
            do
                row.flags |= static_cast<DWORD>(in.Integer(1, 0xFFFFFFFFL));
            while (in.Accept("+"));
        } else if (in.Accept("help")) {
            do
                row.helpIds.push_back(in.ResourceId());
            while (in.Accept(","));
        } else if (in.Accept("name")) {
            in.Expect("res");
            row.nameId = in.ResourceId();
            in.Expect("/");
            row.descriptionId = in.ResourceId();
        } else if (in.Accept("title")) {
            in.Expect("flag");
            row.titleFlag = in.Integer(0, 1) != 0;
        } else if (in.Accept("face")) {
            in.Expect("width");
            row.sizeBeforeLayoutValue.Width = in.Number();
            in.Expect(",");
            in.Expect("height");
            row.sizeBeforeLayoutValue.Height = in.Number();
            in.Expect("set");
            in.Expect("before");
            in.Expect("layout");
            row.sizeBeforeLayout = true;
        } else {
            bool input = true;
            if (in.Accept("inputs") || in.Accept("input"))
                input = true;
            else if (in.Accept("outputs") || in.Accept("output"))
                input = false;
            else
                in.Fail("unknown note");
            if (in.Accept("on")) {
                CSideRows& side = input ? inRows : outRows;
                if (side.given)
                    in.Fail("rows given twice");
                side.given = true;
                in.RowList(side.rows);
            } else if (in.Accept("group")) {
                in.Expect("label");
                CCatalogueGroupLabel label;
                label.input = input;
                label.text = in.Text();
                in.Expect("over");
                std::vector<int> rows;
                in.RowList(rows);
                for (size_t i = 1; i < rows.size(); ++i)
                    if (rows[i] != rows[i - 1] + 1)
                        in.Fail("a group label covers adjacent rows");
                label.firstRow = rows.front();
                label.count = static_cast<int>(rows.size());
                row.groupLabels.push_back(label);
            } else {
                CCatalogueRename rename;
                rename.input = input;
                rename.index = in.Integer(1, 999) - 1;
                in.Expect("description");
                in.Expect("then");
                in.Expect("set");
                in.Expect("to");
                in.Expect("res");
                rename.descriptionId = in.ResourceId();
                row.renames.push_back(rename);
            }
        }
    } while (in.Accept(";"));
    in.ExpectEnd();
}

// The checks that make every read row buildable by the descriptor operations.
void CheckShape(CColumnReader& in, CCatalogueRow& row, const CSideRows& inRows, const CSideRows& outRows)
{
    const size_t nIn = row.inputs.size();
    const size_t nOut = row.outputs.size();
    const bool isStd = row.face == ECatalogueFace::Std;
    if (!isStd && (inRows.given || outRows.given || !row.groupLabels.empty() || row.sizeBeforeLayout || !row.titleFlag))
        in.Fail("rows, group labels, sizes before layout and the title flag belong to standard faces");
    if (row.face != ECatalogueFace::Std && row.face != ECatalogueFace::Custom && !row.primitives.empty())
        in.Fail("this face makes its own primitives");
    if (!isStd && row.face != ECatalogueFace::Custom)
        for (const auto* pSide : {&row.inputs, &row.outputs})
            for (const CCatalogueConnector& c : *pSide)
                if (c.hasTexts)
                    in.Fail("the connectors of this face have no texts");

    const float w = row.faceRect.Width;
    const float h = row.faceRect.Height;
    switch (row.face) {
    case ECatalogueFace::Std:
        for (auto [pSide, pRows] : {std::pair{&row.inputs, &inRows}, std::pair{&row.outputs, &outRows}}) {
            if (pRows->given && pRows->rows.size() != pSide->size())
                in.Fail("the row list does not match the connectors");
            for (size_t i = 0; i < pSide->size(); ++i) {
                (*pSide)[i].row = pRows->given ? pRows->rows[i] : static_cast<int>(i) + 1;
                if (i > 0 && (*pSide)[i].row <= (*pSide)[i - 1].row)
                    in.Fail("connector rows must rise");
            }
        }
        for (const CCatalogueGroupLabel& label : row.groupLabels) {
            bool found = false;
            for (const CCatalogueConnector& c : label.input ? row.inputs : row.outputs)
                found = found || c.row == label.firstRow;
            if (!found)
                in.Fail("a group label starts on a row without connector");
        }
        break;
    case ECatalogueFace::Round:
        if (w != 6 || h != 4 || nIn != 2 || nOut != 1)
            in.Fail("a round face is 6 x 4 with two inputs and one output");
        break;
    case ECatalogueFace::Inline:
        if (nIn != 1 || !((h == 2 && nOut == 1) || (h == 4 && nOut == 2)))
            in.Fail("an inline face has one input and one output (height 2) or two (height 4)");
        break;
    case ECatalogueFace::InOut:
        if (h != 2 || nIn > 1 || nOut > 1 || nIn + nOut == 0)
            in.Fail("an in/out face is W x 2 with at most one input and one output");
        break;
    case ECatalogueFace::Edit:
        if (nIn != 1 || nOut != 1 || row.inputs[0].type != row.outputs[0].type)
            in.Fail("an edit face has one input and one output of one type");
        if (h != 4 || w != (row.inputs[0].type == kConnectorBoolean ? 10.0f : 14.0f))
            in.Fail("an edit face is 10 x 4 for Boolean and 14 x 4 otherwise");
        break;
    case ECatalogueFace::Custom:
        break;
    }
    for (const CCatalogueRename& rename : row.renames)
        if (static_cast<size_t>(rename.index) >= (rename.input ? nIn : nOut))
            in.Fail("renamed connector does not exist");
}

} // namespace

CString CCatalogueText::Resolve() const
{
    if (!fromResource)
        return literal;
    return resourceId == 0 ? CString() : LoadResString(resourceId);
}

CCatalogueRow ReadCatalogueRow(std::string_view line)
{
    const std::vector<std::string_view> columns = SplitOutsideQuotes(line, '|');
    std::string rowName = "Catalogue row \"" + std::string(line.substr(0, 24)) + "\"";
    CCatalogueRow row;
    CColumnReader id(columns[0], rowName, "id");
    row.typeId = id.Integer(1, kInstSymbolTableSize - 1);
    id.ExpectEnd();
    rowName = "Catalogue row " + std::to_string(row.typeId);
    if (columns.size() != 6)
        CColumnReader(line, rowName, "row").Fail("expected 6 columns, found " + std::to_string(columns.size()));

    CColumnReader face(columns[1], rowName, "face");
    ReadFace(face, row);
    CColumnReader title(columns[2], rowName, "title");
    row.title = title.Text();
    title.ExpectEnd();
    const bool custom = row.face == ECatalogueFace::Custom;
    CColumnReader inputs(columns[3], rowName, "inputs");
    ReadConnectors(inputs, row.inputs, custom);
    CColumnReader outputs(columns[4], rowName, "outputs");
    ReadConnectors(outputs, row.outputs, custom);
    CSideRows inRows, outRows;
    CColumnReader notes(columns[5], rowName, "notes");
    ReadNotes(notes, row, inRows, outRows);
    CheckShape(notes, row, inRows, outRows);
    return row;
}

std::vector<CCatalogueRow> ReadCatalogueRows(std::string_view text)
{
    std::vector<CCatalogueRow> rows;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.find_first_not_of(" \t\r") == std::string_view::npos)
            continue;
        CCatalogueRow row = ReadCatalogueRow(line);
        if (!rows.empty() && row.typeId <= rows.back().typeId)
            throw CInstLoadError(CString("Catalogue row " + std::to_string(row.typeId) + ": ids must rise, after " +
                                         std::to_string(rows.back().typeId)));
        rows.push_back(std::move(row));
    }
    return rows;
}
