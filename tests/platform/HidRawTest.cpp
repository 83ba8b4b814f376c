#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/hid/HidRaw.h"
#include "tests/support/FakeHid.h"

namespace {

using Bytes = std::vector<unsigned char>;

TEST(HidRawTest, EnumerationReadsSysfsInNodeOrder)
{
    CFakeHidTree tree;
    SFakeHidDesc usb;
    usb.vendorId = 0x04D8;
    usb.productId = 0xFD37;
    usb.revision = 0x1000;
    tree.Add(usb);
    SFakeHidDesc bluetooth;
    bluetooth.usb = false;
    bluetooth.bus = 5;
    bluetooth.vendorId = 0x057E;
    bluetooth.productId = 0x0306;
    bluetooth.name = "Remote";
    tree.Add(bluetooth);
    SFakeHidDesc keyboard;
    keyboard.writable = false;
    keyboard.revision = -1;
    tree.Add(keyboard);
    // Node numbers sort as numbers; stray entries are no nodes.
    for (int n = 3; n <= 10; ++n)
        tree.Add(SFakeHidDesc{});
    for (const char* stray : {"hidraw", "hidrawX", "other0"})
        std::filesystem::create_directories(std::filesystem::path(getenv("QN_HID_SYSFS")) / "class/hidraw" / stray);

    const std::vector<SHidRawInfo> list = EnumerateHidRaw();
    ASSERT_EQ(list.size(), 11u);
    EXPECT_EQ(list[0].path, (tree.Dev() / "hidraw0").string());
    EXPECT_EQ(list[0].bus, 3);
    EXPECT_EQ(list[0].vendorId, 0x04D8u);
    EXPECT_EQ(list[0].productId, 0xFD37u);
    EXPECT_EQ(list[0].revision, 0x1000);
    EXPECT_EQ(list[0].product, "Fake Device");
    EXPECT_EQ(list[0].manufacturer, "Fake Maker");
    EXPECT_EQ(list[0].name, "Fake HID");
    EXPECT_EQ(list[1].bus, 5);
    EXPECT_EQ(list[1].vendorId, 0x057Eu);
    EXPECT_EQ(list[1].name, "Remote");
    EXPECT_EQ(list[1].product, "");
    EXPECT_EQ(list[1].revision, -1);
    EXPECT_EQ(list[2].revision, -1);
    EXPECT_EQ(list[2].product, "Fake Device");
    EXPECT_EQ(list[10].path, (tree.Dev() / "hidraw10").string());
}

TEST(HidRawTest, NoSysfsTreeListsNothing)
{
    TempDir temp;
    ::setenv("QN_HID_SYSFS", temp.file("none").c_str(), 1);
    EXPECT_TRUE(EnumerateHidRaw().empty());
    ::unsetenv("QN_HID_SYSFS");
}

TEST(HidRawTest, ReportsOfAnyLengthPassBothWays)
{
    CFakeHidTree tree;
    CFakeHidDevice* pDevice = tree.Add(SFakeHidDesc{});
    CHidRawHandle handle;
    EXPECT_FALSE(handle.Write("x", 1));
    EXPECT_EQ(handle.Read(nullptr, 0, 0), -1);
    EXPECT_FALSE(handle.Open((tree.Dev() / "hidraw9").string(), CHidRawHandle::kReadWrite));
    ASSERT_TRUE(handle.Open((tree.Dev() / "hidraw0").string(), CHidRawHandle::kReadWrite));

    for (const Bytes& report : {Bytes{0x11, 0x00}, Bytes(22, 0xA5), Bytes(65, 0x00)}) {
        ASSERT_TRUE(handle.Write(report.data(), report.size()));
        EXPECT_EQ(pDevice->NextWritten(), report);
    }
    unsigned char buffer[64] = {};
    EXPECT_EQ(handle.Read(buffer, sizeof(buffer), 30), 0);
    pDevice->Send({0x30, 0x01, 0x02});
    pDevice->Send(Bytes(80, 0x7F));
    ASSERT_EQ(handle.Read(buffer, sizeof(buffer), 2000), 3);
    EXPECT_EQ(Bytes(buffer, buffer + 3), (Bytes{0x30, 0x01, 0x02}));
    // A report longer than the buffer is cut, and the next read starts with the next report.
    EXPECT_EQ(handle.Read(buffer, 10, 2000), 10);
    pDevice->Send({0x01});
    EXPECT_EQ(handle.Read(buffer, sizeof(buffer), 2000), 1);

    pDevice->Unplug();
    EXPECT_EQ(handle.Read(buffer, sizeof(buffer), 2000), -1);
    EXPECT_FALSE(handle.Open((tree.Dev() / "hidraw0").string(), CHidRawHandle::kRead));
}

} // namespace
