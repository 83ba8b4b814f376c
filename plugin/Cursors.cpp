#include "plugin/Cursors.h"

namespace {

struct CursorId {
    UINT nID;
    ECursorShape shape;
};

// The program's own cursor resources. 5013 has no picture and falls back like any missing one.
constexpr CursorId kProgramCursors[] = {
    {5001, ECursorShape::LinkBend},      {5002, ECursorShape::BendPoint},
    {5003, ECursorShape::Crosshair},     {5004, ECursorShape::Deny},
    {5005, ECursorShape::HandClosed},    {5006, ECursorShape::HandOpen},
    {5007, ECursorShape::HandPointer},   {5008, ECursorShape::SmallPointer},
    {5009, ECursorShape::Connector},     {5010, ECursorShape::ConnectorRing},
    {5011, ECursorShape::Pointer},       {5012, ECursorShape::Move},
    {5014, ECursorShape::ItemPointer},   {5015, ECursorShape::SyncPaintModule},
    {5016, ECursorShape::SyncPaint},     {5017, ECursorShape::PanelMove},
    {5018, ECursorShape::PointerAdd},    {5019, ECursorShape::Hidden},
    {5020, ECursorShape::PanelToggle},   {5021, ECursorShape::PointerDel},
    {5022, ECursorShape::SplitWE},       {5023, ECursorShape::SplitNS},
    {5024, ECursorShape::LinkBends},     {5025, ECursorShape::LinkGhost},
};

constexpr CursorId kSystemCursors[] = {
    {32512, ECursorShape::Arrow},    {32513, ECursorShape::IBeam},       {32514, ECursorShape::Wait},
    {32515, ECursorShape::Cross},    {32516, ECursorShape::UpArrow},     {32640, ECursorShape::SizeAll},
    {32642, ECursorShape::SizeNWSE}, {32643, ECursorShape::SizeNESW},    {32644, ECursorShape::SizeWE},
    {32645, ECursorShape::SizeNS},   {32646, ECursorShape::SizeAll},     {32648, ECursorShape::No},
    {32649, ECursorShape::Hand},     {32650, ECursorShape::AppStarting}, {32651, ECursorShape::Help},
};

template <size_t N>
ECursorShape Find(const CursorId (&table)[N], UINT nID)
{
    for (const CursorId& entry : table)
        if (entry.nID == nID)
            return entry.shape;
    return ECursorShape::None;
}

constexpr int kLastShape = static_cast<int>(ECursorShape::LinkGhost);

} // namespace

ECursorShape CursorShapeFromId(UINT nID)
{
    if (nID < 32000) {
        ECursorShape shape = Find(kProgramCursors, nID);
        if (shape != ECursorShape::None)
            return shape;
    }
    return Find(kSystemCursors, nID);
}

HCURSOR LoadAppCursor(UINT nID)
{
    return CursorFromShape(CursorShapeFromId(nID));
}

HCURSOR CursorFromShape(ECursorShape shape)
{
    int n = static_cast<int>(shape);
    if (n <= 0 || n > kLastShape)
        return nullptr;
    return reinterpret_cast<HCURSOR>(static_cast<ULONG_PTR>(n));
}

ECursorShape CursorShapeOf(HCURSOR hCursor)
{
    ULONG_PTR n = reinterpret_cast<ULONG_PTR>(hCursor);
    if (n == 0 || n > static_cast<ULONG_PTR>(kLastShape))
        return ECursorShape::None;
    return static_cast<ECursorShape>(n);
}
