#pragma once
// CNodeSupply: nodes of a standard node container (a map or a set) made ahead off the audio thread,
// so that an insert there takes a ready node and allocates nothing. A take that finds none ready is
// counted as lost; the supply is topped up again by its next Fill.

#include <cstddef>
#include <utility>
#include <vector>

template <class C> class CNodeSupply {
public:
    using Node = typename C::node_type;

    CNodeSupply() = default;
    CNodeSupply(const CNodeSupply&) = delete;
    CNodeSupply& operator=(const CNodeSupply&) = delete;

    // Off the audio thread: n nodes ready, each made holding make()'s value.
    template <class F> void Fill(size_t n, F make)
    {
        m_nodes.reserve(n);
        C maker;
        while (m_nodes.size() < n) {
            maker.insert(make());
            m_nodes.push_back(maker.extract(maker.begin()));
        }
        m_bActive = true;
    }
    // An empty node, counted as lost, when none is ready.
    Node Take()
    {
        if (m_nodes.empty()) {
            ++m_lost;
            return Node();
        }
        Node node = std::move(m_nodes.back());
        m_nodes.pop_back();
        return node;
    }
    // A taken node that was not used goes back into the room it left.
    void Give(Node&& node)
    {
        if (m_nodes.size() < m_nodes.capacity())
            m_nodes.push_back(std::move(node));
    }
    // Off the audio thread: every ready node through dispose (for what its value owns), then none;
    // inserts allocate again.
    template <class F> void Release(F dispose)
    {
        for (Node& node : m_nodes)
            dispose(node);
        m_nodes.clear();
        m_nodes.shrink_to_fit();
        m_bActive = false;
    }
    bool IsActive() const { return m_bActive; }
    size_t GetReadyCount() const { return m_nodes.size(); }
    unsigned GetLostCount() const { return m_lost; }

private:
    std::vector<Node> m_nodes;
    bool m_bActive = false;
    unsigned m_lost = 0;
};
