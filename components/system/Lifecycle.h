#pragma once
// Triggers at moments of a schematic's own life: after a load, after a copy is initialised in a
// running schematic, and when the engine announces the close. Main thread.

#include "core/Inst.h"
#include "core/Listeners.h"

class CInstSymbolTable;
class ITextMeasurer;

// Fires output 0 once the schematic has been loaded and compiled.
class CInstAfterLoad : public CInst, public IAfterLoadListener {
public:
    CInstAfterLoad(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstAfterLoad() override;

    CString GetName() override;
    CString GetDescription() override;
    bool IsInputLinked(int index) override;
    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    void OnAfterLoad() override;
};

// Fires output 0 when its module initialises it outside a load.
class CInstAfterDuplicate : public CInst {
public:
    CInstAfterDuplicate(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    bool IsInputLinked(int index) override;
    void Init() override;
};

// Keeps input 0 as its answer when the close is announced, then fires output 0; input 1 clears it.
class CInstAboutToClose : public CInst, public IAboutToCloseListener {
public:
    CInstAboutToClose(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstAboutToClose() override;

    CString GetName() override;
    CString GetDescription() override;
    bool IsInputLinked(int index) override;
    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    void L2R_TriggerId(DWORD id, int index) override;
    void OnAboutToClose() override;
    BOOL GetCloseAnswer() override;

private:
    BYTE m_bAnswer = 0;
};

// The descriptor of 1068 when it lies in firstId to lastId. Main thread, while the table is built.
void BuildLifecycleSymbols(CInstSymbolTable& table, ITextMeasurer* pMeasure, int firstId, int lastId);
