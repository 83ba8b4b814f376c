#pragma once
// The bases of hardware components. Each marks its component as a hardware or a COM-port component
// and keeps the matching count of the engine while the component belongs to the running schematic:
// from construction until Detach, and again from each Attach; a component built without an engine
// never counts. Subclasses that release and reacquire their device in Detach and Attach call these
// versions. Main thread.

#include "components/io/SyncEvent.h"
#include "engine/TickerComponents.h"

// Hardware components whose worker threads hand their results over through the sync-event queue.
class CInstIOComponentBase : public CInstSync {
public:
    CInstIOComponentBase(WORD typeId, CInstCustom* pParent, const float* pPosition);
    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    bool IsHardwareIO() override { return true; }
};

// The same for serial-port components, which keep the engine's COM-port count instead.
class CInstComPortBase : public CInstSync {
public:
    CInstComPortBase(WORD typeId, CInstCustom* pParent, const float* pPosition);
    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    bool UsesComPort() override { return true; }
};

// Hardware components that poll their device every 10 ms on the main thread; counted like
// CInstIOComponentBase.
class CInstIOComponentTickerBase : public CInstTicker10 {
public:
    CInstIOComponentTickerBase(WORD typeId, CInstCustom* pParent, const float* pPosition);
    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    bool IsHardwareIO() override { return true; }
};
