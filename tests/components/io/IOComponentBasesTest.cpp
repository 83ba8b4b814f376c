#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "components/io/IOComponentBases.h"
#include "core/InstCustom.h"
#include "engine/Synth.h"

namespace {

struct SBaseCase {
    const char* pszName;
    std::function<CInst*(CInstCustom*)> make;
    bool hardware;
    bool comPort;
};

const SBaseCase kBases[] = {
    {"io", [](CInstCustom* p) { return new CInstIOComponentBase(0, p, nullptr); }, true, false},
    {"com port", [](CInstCustom* p) { return new CInstComPortBase(0, p, nullptr); }, false, true},
    {"ticker", [](CInstCustom* p) { return new CInstIOComponentTickerBase(0, p, nullptr); }, true, false},
};

// Each base keeps only its own count, from construction until Detach and again from Attach.
TEST(IOComponentBases, KeepTheirOwnEngineCountWhileAttached)
{
    CSynth synth;
    CInstCustom module(0, nullptr, nullptr, &synth);
    for (const SBaseCase& c : kBases) {
        SCOPED_TRACE(c.pszName);
        const DWORD hw = synth.m_hwIoCount, com = synth.m_comPortCount;
        std::unique_ptr<CInst> p(c.make(&module));
        EXPECT_EQ(p->IsHardwareIO(), c.hardware);
        EXPECT_EQ(p->UsesComPort(), c.comPort);
        const DWORD hwUp = hw + (c.hardware ? 1 : 0), comUp = com + (c.comPort ? 1 : 0);
        EXPECT_EQ(synth.m_hwIoCount, hwUp);
        EXPECT_EQ(synth.m_comPortCount, comUp);
        p->Detach(nullptr);
        EXPECT_EQ(synth.m_hwIoCount, hw);
        EXPECT_EQ(synth.m_comPortCount, com);
        p->Attach(nullptr);
        EXPECT_EQ(synth.m_hwIoCount, hwUp);
        EXPECT_EQ(synth.m_comPortCount, comUp);
        p->Detach(nullptr);
    }
}

} // namespace
