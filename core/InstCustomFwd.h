#pragma once
// The module component as far as the component base and the connectors need it: a component that
// holds other components and an attach list. The full module comes with its own files.

#include <vector>

#include "core/Inst.h"

class CLink;

class CInstCustom : public CInst {
public:
    CInstCustom(WORD typeId, CInstCustom* pParent, const float* pPosition, CSynth* pSynth = nullptr)
        : CInst(typeId, pParent, pPosition, pSynth) {}
    ~CInstCustom() override = default;

    bool IsModule() override { return true; }
    bool IsModule2() override { return true; }

    // Components that want Attach and Detach when the module's contents enter or leave the running
    // schematic, in registration order. Main thread.
    std::vector<CInst*>& GetAttachList() { return m_attachList; }
    // The module contents: components (index = contents index) and links. Main thread.
    std::vector<CInst*>& GetContents() { return m_contents; }
    std::vector<CLink*>& GetLinks() { return m_links; }

protected:
    std::vector<CInst*> m_attachList;
    std::vector<CInst*> m_contents;
    std::vector<CLink*> m_links;
};
