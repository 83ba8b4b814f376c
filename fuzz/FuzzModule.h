#pragma once
// A module of an engine for the components a fuzz target drives, with value sources on their inputs
// and links made the way a loaded schematic has them. Editor run mode.

#include <memory>

#include "core/Inst.h"
#include "core/InstCustom.h"
#include "engine/Synth.h"

class CConnectorIn;
class CConnectorOut;

// One output answering the value put in.
class CFuzzSource : public CInst {
public:
    CFuzzSource(CInstCustom* pParent, int type);
    CString R2L_GetString(DWORD, int) override { return m_text; }
    float R2L_GetFloat(DWORD, int) override { return static_cast<float>(m_int); }
    int R2L_GetInt(DWORD, int) override { return m_int; }
    bool R2L_GetBoolean(DWORD, int) override { return m_int != 0; }

    CString m_text;
    int m_int = 0;
};

class CFuzzModule {
public:
    CFuzzModule();
    ~CFuzzModule();
    CFuzzModule(const CFuzzModule&) = delete;
    CFuzzModule& operator=(const CFuzzModule&) = delete;

    CSynth& Synth() { return m_synth; }
    CInstCustom* Module() const { return m_pModule.get(); }
    // A component of the type in the module; null when the type is not built.
    CInst* Add(WORD typeId);
    // pInst, made with the module as its parent, put into it.
    template <class T> T* Adopt(T* pInst)
    {
        AdoptInst(pInst);
        return pInst;
    }
    // A source of the connector type linked to input index of pInst.
    CFuzzSource* Feed(CInst* pInst, int index, int type);
    void Link(CConnectorOut* pFrom, CConnectorIn* pTo);

private:
    void AdoptInst(CInst* pInst);

    CSynth m_synth;
    std::unique_ptr<CInstCustom> m_pModule;
};
