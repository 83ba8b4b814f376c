#pragma once
// Components whose connector count follows their links: one free connector always ends the variable
// side, linking it adds the next, unlinking trailing connectors takes them off into a spare list from
// which they come back (an undo may link a taken-off connector again). And the face that grows with
// the connector rows. Main thread.

#include <algorithm>
#include <memory>
#include <vector>

#include "core/Connector.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CArchive;
class CInst;
class CInstSymbol;
class CGOStdPrimitiveLabel;
class ITextMeasurer;

namespace Gdiplus {
class Graphics;
}

// What differs between the users of the list.
struct SSpareRule {
    // The spare taken off last is at the end of the list (else at its front).
    bool bNewestLast = true;
    // Trimming stops at this many connectors.
    int minimumCount = 2;
};

// Pin row of variable connector n, grid units below the component's position.
inline SHORT SparePinY(int n) { return static_cast<SHORT>(2 * n + 3); }
// The largest connector count whose last pin row still fits the 16-bit pin offset.
constexpr int kMaxGrowingConnectors = (32767 - 3) / 2 + 1;

// The last variable connector's index after a load that appends count of them beside the existing
// ones; a negative count, or a last pin row past the 16-bit pin offset, raises the archive's exception.
int CheckedGrowingLastIndex(CArchive& ar, int count, int existing);
// Links made while a schematic loads change no connector list.
bool IsSchematicLoading(CInst& inst);

template <class TConnector> class CSpareConnectors {
public:
    explicit CSpareConnectors(SSpareRule rule = SSpareRule()) : m_rule(rule) {}
    ~CSpareConnectors()
    {
        for (TConnector* p : m_spares)
            delete p;
    }
    CSpareConnectors(const CSpareConnectors&) = delete;
    CSpareConnectors& operator=(const CSpareConnectors&) = delete;

    // Brings back spares that have links again, then appends a free connector when the last one has
    // links: the most recent spare, else one that make (index) builds. Returning and new connectors get
    // type.
    template <class Make> void Ensure(std::vector<TConnector*>& live, int type, Make make)
    {
        size_t first = m_spares.size();
        for (size_t i = 0; i < m_spares.size(); ++i)
            if (m_spares[i]->GetLinkCount() > 0) {
                first = i;
                break;
            }
        if (first < m_spares.size()) {
            // From the entry before the first linked one (or from the start) to the end, last taken first.
            while (!m_spares.empty() && m_spares.size() >= first)
                Append(live, TakeNewest(), type);
        }
        if (live.empty() || live.back()->GetLinkCount() == 0)
            return;
        if (!m_spares.empty())
            Append(live, TakeNewest(), type);
        else
            Append(live, make(static_cast<int>(live.size())), type);
    }

    // Takes trailing pairs of unlinked connectors off while more than the minimum remain.
    void Trim(std::vector<TConnector*>& live)
    {
        while (static_cast<int>(live.size()) >= m_rule.minimumCount && live.size() >= 2 &&
               live.back()->GetLinkCount() == 0 && live[live.size() - 2]->GetLinkCount() == 0)
            Park(live);
    }

    // Puts back the spares from the newest up to and including the oldest one that has links again,
    // each typed typeOf(connector); false when no spare has links.
    template <class TypeOf> bool RestoreLinked(std::vector<TConnector*>& live, TypeOf typeOf)
    {
        // How many spares, counted from the newest, reach the oldest linked one.
        size_t depth = 0;
        for (size_t i = 0; i < m_spares.size(); ++i)
            if (m_spares[i]->GetLinkCount() > 0)
                depth = std::max(depth, m_rule.bNewestLast ? m_spares.size() - i : i + 1);
        if (depth == 0)
            return false;
        for (size_t n = 0; n < depth; ++n) {
            TConnector* p = TakeNewest();
            Append(live, p, typeOf(p));
        }
        return true;
    }
    // Takes the last connector off into the list.
    void Park(std::vector<TConnector*>& live)
    {
        TConnector* p = live.back();
        live.pop_back();
        if (m_rule.bNewestLast)
            m_spares.push_back(p);
        else
            m_spares.insert(m_spares.begin(), p);
    }
    // The most recent spare appended with type, or null when there is none.
    TConnector* Reuse(std::vector<TConnector*>& live, int type)
    {
        if (m_spares.empty())
            return nullptr;
        TConnector* p = TakeNewest();
        Append(live, p, type);
        return p;
    }
    static void Append(std::vector<TConnector*>& live, TConnector* p, int type)
    {
        p->SetIndex(static_cast<int>(live.size()));
        p->SetType(type);
        live.push_back(p);
    }

    const std::vector<TConnector*>& GetSpares() const { return m_spares; }

private:
    TConnector* TakeNewest()
    {
        TConnector* p = m_rule.bNewestLast ? m_spares.back() : m_spares.front();
        if (m_rule.bNewestLast)
            m_spares.pop_back();
        else
            m_spares.erase(m_spares.begin());
        return p;
    }
    SSpareRule m_rule;
    std::vector<TConnector*> m_spares;
};

// The growing face: left (x - 1), top y, the descriptor's face width, and 2 × max(inputs + 1,
// outputs + 1, minimumRows) + 1 rows, times scale.
Gdiplus::RectF GrowingFaceBodyRect(CInst& inst, float scale, int minimumRows);
// The label strip over it: (x, y - 1.5, width, 2).
Gdiplus::RectF GrowingFaceLabelRect(const Gdiplus::PointF& anchor, float width = 8.0f);
// Before the common drawing: the descriptor's background primitive to (0, 0, face width - 2,
// 2 × max(inputs, outputs) + 3) and its title to (0, 0, face width - 2, 0). The primitives belong to
// the descriptor, so every drawing sets them again.
void PrepareGrowingFace(CInst& inst);
// The same with a body width of its own (resizable faces).
void PrepareGrowingFace(CInst& inst, float bodyWidth);
// When the component lies in the module the engine shows: its face redrawn at once, or queued.
void RedrawIfShown(CInst& inst, bool bQueue = false);
// The descriptor's face width in grid units, 0 without a descriptor.
float GrowingFaceWidth(const CInst& inst);
// The whole-unit pin x of the outputs of a face of the descriptor's width: face width - 2.
SHORT GrowingFaceOutputPinX(const CInst& inst);
// A routing line on the face, from and to in grid units from the position, in the link colour of
// output 0's type with a pen 0.4 units wide.
void DrawRoutingLine(CInst& inst, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                     const Gdiplus::PointF& from, const Gdiplus::PointF& to);

// The index labels of the variable side, every connector but the free last one ("%d"): each as wide
// as its text wants but at most face width - 3; on the output side right-aligned at face width - w - 2.
// With a fit width, a text wider than it is cut with "..." until it fits, and the label is as wide as
// that text wants. Nothing with a single variable connector.
std::vector<std::unique_ptr<CGOStdPrimitiveLabel>> LayOutIndexLabels(CInst& inst, bool outputs,
                                                                      ITextMeasurer* pMeasure, float fitWidth = 0);
// Draws them; the editor hands the measurer of its face texts (none: the labels get only their room).
void DrawIndexLabels(CInst& inst, bool outputs, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position,
                     float scale, float fitWidth = 0);
void SetGrowingFaceMeasurer(ITextMeasurer* pMeasure);

// What one drawing measures its labels with: the measurer set above, else one from the symbol table's
// factory (the editor's face texts), else none.
class CGrowingFaceMeasure {
public:
    CGrowingFaceMeasure();
    ~CGrowingFaceMeasure();
    ITextMeasurer* Get() const { return m_pMeasure; }

private:
    std::unique_ptr<ITextMeasurer> m_pOwn;
    ITextMeasurer* m_pMeasure;
};
