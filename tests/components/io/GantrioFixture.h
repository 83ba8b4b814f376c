#pragma once
// A Gantrio board linked the Bluetooth way: its serial port is one end of a pseudo-terminal and the
// test plays the board at the other end. Its inputs are value sources, its outputs recorded.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "components/io/ComPort.h"
#include "components/io/Gantrio.h"
#include "tests/components/io/NetworkFixture.h"
#include "tests/components/io/PtyPeer.h"
#include "tests/components/logic/ArrayFixture.h"

class GantrioFixture : public ArrayFixture {
protected:
    static constexpr int kPtyPort = 243;

    void SetUp() override
    {
        ArrayFixture::SetUp();
        char name[256] = {};
        ASSERT_EQ(::openpty(&m_master, &m_slave, name, nullptr, nullptr), 0);
        ::setenv(("QN_COM" + std::to_string(kPtyPort)).c_str(), name, 1);
        m_pBoard = Make<CInstGantrio>(1074);
        for (int n = 1; n < m_pBoard->GetInputCount(); ++n)
            m_in[n] = Feed(m_pBoard, n, m_pBoard->GetInput(n)->GetType());
        m_pOut = Watch(m_pBoard);
    }
    void TearDown() override
    {
        if (CInstComPort* pPort = m_pBoard->GetSerialPort())
            pPort->ClosePort();
        ::close(m_master);
        ::close(m_slave);
        ::unsetenv(("QN_COM" + std::to_string(kPtyPort)).c_str());
        ArrayFixture::TearDown();
    }

    // Connects over the pty and runs the ticks until the board counts as connected.
    void ConnectBluetooth()
    {
        m_in[1]->m_s = ("COM" + std::to_string(kPtyPort)).c_str();
        Fire(m_pBoard, 0);
        ASSERT_TRUE(DrainUntil([&] { return m_pBoard->GetSerialPort()->IsOpen(); }));
        m_pBoard->OnTick();
        ASSERT_TRUE(m_pBoard->R2L_GetBoolean(NewId(), 0));
    }
    // The messages waiting for the port, then emptied.
    std::vector<std::string> TakeQueue()
    {
        std::vector<std::string> queue;
        for (const CString& s : m_pBoard->GetSerialQueue())
            queue.push_back(s.str());
        while (!m_pBoard->GetSerialQueue().empty())
            m_pBoard->RemovePendingMessages("");
        return queue;
    }
    int Fired(int output) const
    {
        int count = 0;
        for (int n : m_pOut->Fired())
            count += n == output;
        return count;
    }
    // What the far end reads within a second, up to the size.
    std::string Read(size_t size) { return ReadPty(m_master, size); }
    void Write(const std::string& bytes)
    {
        ASSERT_EQ(::write(m_master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    int m_master = -1;
    int m_slave = -1;
    CInstGantrio* m_pBoard = nullptr;
    CArraySource* m_in[15] = {};
    CArrayRecorder* m_pOut = nullptr;
};
