#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "components/io/Racing.h"
#include "tests/components/maths/AllMathsFixture.h"

namespace {

SRacingVarHeader Var(int type, int offset, int count, const char* name)
{
    SRacingVarHeader v{};
    v.type = type;
    v.offset = offset;
    v.count = count;
    std::strncpy(v.name, name, sizeof v.name);
    return v;
}

template <class T> void Put(std::vector<char>& data, int offset, std::initializer_list<T> values)
{
    for (T v : values) {
        std::memcpy(data.data() + offset, &v, sizeof v);
        offset += static_cast<int>(sizeof v);
    }
}

TEST(RacingTelemetryText, FormatsEachTypeAndLeavesOutWhatLiesOutsideTheData)
{
    std::vector<char> data(64, 0);
    Put<float>(data, 0, {1.0f, 2.5f, 3.0f, 4.0f});
    Put<unsigned>(data, 16, {5u});
    Put<int>(data, 20, {-7});
    Put<double>(data, 24, {3.14159});
    std::strcpy(data.data() + 32, "Spa");
    data[40] = 1;
    data[41] = 0;
    const struct {
        SRacingVarHeader var;
        const char* value;
    } cases[] = {
        {Var(kRacingFloat, 0, 4, "Wheels"), "[1.00, 2.50, 3.00, 4.00]"},
        {Var(kRacingBitField, 16, 1, "Flags"), "0x00000005"},
        {Var(kRacingInt, 20, 1, "Gear"), "-7"},
        {Var(kRacingDouble, 24, 1, "Time"), "3.14"},
        {Var(kRacingChar, 32, 8, "Track"), "Spa"},
        {Var(kRacingBool, 40, 2, "Lights"), "[1, 0]"},
        // Only the elements inside the buffer are read.
        {Var(kRacingFloat, 56, 4, "Tail"), "[0.00, 0.00]"},
        {Var(kRacingInt, 200, 1, "Beyond"), ""},
        {Var(9, 0, 1, "Unknown"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.var.name);
        SRacingLayout layout;
        layout.vars = {c.var};
        EXPECT_EQ(std::string(FormatTelemetryText(&layout, data.data(), 64)),
                  "{\r\n\"" + std::string(c.var.name) + "\"=>" + c.value + "\r\n}\r\n");
    }

    SRacingLayout two;
    two.vars = {Var(kRacingInt, 20, 1, "A"), Var(kRacingBitField, 16, 1, "B")};
    EXPECT_EQ(std::string(FormatTelemetryText(&two, data.data(), 64)), "{\r\n\"A\"=>-7,\r\n\"B\"=>0x00000005\r\n}\r\n");
    // A name that fills all 32 bytes has no terminator.
    SRacingLayout full;
    full.vars = {Var(kRacingInt, 20, 1, "")};
    std::memset(full.vars[0].name, 'x', sizeof full.vars[0].name);
    EXPECT_EQ(std::string(FormatTelemetryText(&full, data.data(), 64)),
              "{\r\n\"" + std::string(32, 'x') + "\"=>-7\r\n}\r\n");
    EXPECT_EQ(std::string(FormatTelemetryText(nullptr, data.data(), 64)), "No header or data");
    EXPECT_EQ(std::string(FormatTelemetryText(&two, nullptr, 0)), "No header or data");
}

// A simulator that publishes one variable, an int at offset 0 of a 16-byte buffer.
class CFakeSimulator {
public:
    explicit CFakeSimulator(const std::string& windowsName) : m_name(RacingSharedMemoryName(windowsName))
    {
        const int fd = shm_open(m_name.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(ftruncate(fd, kSize), 0);
        m_p = static_cast<char*>(mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
        close(fd);
        SRacingHeader h{};
        h.status = kRacingStatusConnected;
        h.varCount = 1;
        h.varHeaderOffset = sizeof(SRacingHeader);
        h.bufferCount = 1;
        h.bufferLength = 16;
        h.buffers[0].offset = kBufferOffset;
        std::memcpy(m_p, &h, sizeof h);
        const SRacingVarHeader v = Var(kRacingInt, 0, 1, "Lap");
        std::memcpy(m_p + h.varHeaderOffset, &v, sizeof v);
    }
    ~CFakeSimulator()
    {
        munmap(m_p, kSize);
        shm_unlink(m_name.c_str());
    }
    // A new data set: the value first, then the tick that announces it.
    void Publish(int lap)
    {
        std::memcpy(m_p + kBufferOffset, &lap, sizeof lap);
        std::memcpy(m_p + offsetof(SRacingHeader, buffers), &++m_tick, sizeof m_tick);
    }
    void SetStatus(int status) { std::memcpy(m_p + offsetof(SRacingHeader, status), &status, sizeof status); }

private:
    static constexpr int kSize = 1024;
    static constexpr int kBufferOffset = 512;
    std::string m_name;
    char* m_p = nullptr;
    int m_tick = 0;
};

class RacingTest : public AllMathsFixture {
protected:
    void SetUp() override { CInstRacing::s_mappingName = "Local\\RacingTest-" + std::to_string(getpid()); }

    struct SRig {
        CInstRacing* p;
        CMathsSource* pEnable;
        SOutputWatch out;
    };
    SRig MakeRig()
    {
        auto* p = Make<CInstRacing>(1090);
        SRig rig{p, Feed(p, 0, kConnectorBoolean), {}};
        rig.out = WatchOutputs(p);
        return rig;
    }
    void Enable(SRig& rig, bool bOn)
    {
        rig.pEnable->m_b = bOn;
        rig.p->L2R_TriggerId(NewId(), 0);
    }
    // Drains the event queue until the condition holds; false after two seconds.
    static bool DrainUntil(const std::function<bool()>& done)
    {
        for (int n = 0; n < 400; ++n) {
            DrainSyncEvents();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

TEST_F(RacingTest, WithoutASimulatorTheWorkerEndsAndNothingConnects)
{
    SRig rig = MakeRig();
    ASSERT_EQ(rig.p->GetInputCount(), 1);
    ASSERT_EQ(rig.p->GetOutputCount(), 2);
    EXPECT_EQ(std::string(rig.p->GetName()), "iRacing");
    Enable(rig, true);
    EXPECT_TRUE(rig.p->HasWorker());
    EXPECT_TRUE(DrainUntil([&] { return !rig.p->HasWorker(); }));
    EXPECT_FALSE(rig.p->IsConnected());
    EXPECT_TRUE(rig.out.Fired().empty());
    // Enabling again starts a new attempt.
    Enable(rig, true);
    EXPECT_TRUE(DrainUntil([&] { return !rig.p->HasWorker(); }));
}

TEST_F(RacingTest, DataSetsBecomeTextsAndDisablingDisconnects)
{
    CFakeSimulator sim(CInstRacing::s_mappingName);
    sim.Publish(1);
    SRig rig = MakeRig();
    Enable(rig, true);
    // The first data set only sizes the buffer: connected, with an empty text.
    ASSERT_TRUE(DrainUntil([&] { return rig.p->IsConnected(); }));
    EXPECT_EQ(rig.out.Fired(), (std::vector<int>{0, 1}));
    EXPECT_TRUE(rig.p->R2L_GetBoolean(NewId(), 0));
    EXPECT_EQ(std::string(rig.p->R2L_GetString(NewId(), 1)), "");
    rig.out.Clear();
    sim.Publish(7);
    ASSERT_TRUE(DrainUntil([&] { return !rig.out.Fired().empty(); }));
    EXPECT_EQ(rig.out.Fired(), std::vector<int>{1});
    EXPECT_EQ(std::string(rig.p->R2L_GetString(NewId(), 1)), "{\r\n\"Lap\"=>7\r\n}\r\n");
    EXPECT_EQ(std::string(rig.p->R2L_GetString(NewId(), 0)), "");

    rig.out.Clear();
    Enable(rig, false);
    EXPECT_FALSE(rig.p->HasWorker());
    EXPECT_FALSE(rig.p->IsConnected());
    EXPECT_EQ(rig.out.Fired(), std::vector<int>{0});
    EXPECT_FALSE(rig.p->R2L_GetBoolean(NewId(), 0));
    // What the stopped worker still had queued changes nothing.
    rig.out.Clear();
    DrainSyncEvents();
    EXPECT_TRUE(rig.out.Fired().empty());
}

TEST_F(RacingTest, ASimulatorThatStopsRunningEndsTheConnection)
{
    CFakeSimulator sim(CInstRacing::s_mappingName);
    sim.Publish(1);
    SRig rig = MakeRig();
    Enable(rig, true);
    ASSERT_TRUE(DrainUntil([&] { return rig.p->IsConnected(); }));
    rig.out.Clear();
    sim.SetStatus(0);
    ASSERT_TRUE(DrainUntil([&] { return !rig.p->IsConnected(); }));
    EXPECT_FALSE(rig.p->HasWorker());
    EXPECT_EQ(rig.out.Fired(), std::vector<int>{0});
}

TEST_F(RacingTest, DetachStopsTheWorker)
{
    CFakeSimulator sim(CInstRacing::s_mappingName);
    sim.Publish(1);
    SRig rig = MakeRig();
    Enable(rig, true);
    ASSERT_TRUE(DrainUntil([&] { return rig.p->IsConnected(); }));
    rig.p->Detach(nullptr);
    EXPECT_FALSE(rig.p->HasWorker());
    EXPECT_FALSE(rig.p->IsConnected());
}

}   // namespace
