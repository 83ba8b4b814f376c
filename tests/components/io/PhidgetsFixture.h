#pragma once
// A schematic with one fake Phidgets library; components open and attach through it.
#include "components/io/Phidgets.h"
#include "tests/components/io/NetworkFixture.h"
#include "tests/components/io/PhidgetsFake.h"
#include "tests/components/logic/ArrayFixture.h"

class PhidgetsFixture : public ArrayFixture {
protected:
    void TearDown() override
    {
        DrainSyncEvents();
        ArrayFixture::TearDown();
    }
    void Open(CInst* p) { Fire(p, 0); }
    // Plays an attach of a device with that id; the library thread has posted when Fire returns, and
    // the drain delivers it here.
    void Attach(int deviceId)
    {
        m_lib.Attach(deviceId);
        DrainSyncEvents();
    }

    // A component of the id, opened and attached as a device of its kind; calls and triggers so far
    // are cleared.
    template <class T> T* Attached(WORD typeId, int deviceId, CArrayRecorder** ppOut = nullptr)
    {
        T* p = Make<T>(typeId);
        CArrayRecorder* pOut = Watch(p);
        Open(p);
        Attach(deviceId);
        EXPECT_TRUE(p->IsAttached());
        pOut->m_triggers.clear();
        m_lib.Clear();
        if (ppOut)
            *ppOut = pOut;
        return p;
    }

    CFakePhidgets m_lib;
};
