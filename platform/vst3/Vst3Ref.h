#pragma once
// A counted reference to an interface: what a plug-in keeps of the host objects it is given.
#include "platform/vst3/Vst3Interfaces.h"

namespace qvst {

// Released when replaced or destroyed.
template <class I>
class CRef {
public:
    CRef() = default;
    ~CRef() { Reset(); }
    CRef(const CRef&) = delete;
    CRef& operator=(const CRef&) = delete;
    // Takes a reference the caller already counted (queryInterface's answer).
    void Adopt(I* p)
    {
        Reset();
        m_p = p;
    }
    void Set(I* p)
    {
        if (p)
            p->addRef();
        Adopt(p);
    }
    void Reset()
    {
        if (I* p = m_p) {
            m_p = nullptr;
            p->release();
        }
    }
    I* Get() const { return m_p; }

private:
    I* m_p = nullptr;
};

} // namespace qvst
