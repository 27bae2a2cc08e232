// The platform services behind the machine identity, read from folders laid out like sysfs.
#include <gtest/gtest.h>

#include "platform/disk_serial.h"
#include "platform/guid.h"
#include "platform/network_adapter.h"
#include "support/ScratchDir.h"

namespace {

using qmtest::ScratchDir;
using qmtest::WriteFile;

// Writes the address, ifindex and type files into a folder named for the adapter under root, each
// value ending in a newline. A device/uevent file is written only when hasDevice is set, and that
// is the only difference between the device-backed adapters and the others below.
void AddAdapter(const ScratchDir& root, const std::string& name, const std::string& address, int index, int type,
                bool hasDevice) {
  WriteFile(root / (name + "/address"), address + "\n");
  WriteFile(root / (name + "/ifindex"), std::to_string(index) + "\n");
  WriteFile(root / (name + "/type"), std::to_string(type) + "\n");
  if (hasDevice) WriteFile(root / (name + "/device/uevent"), "");
}

// Traced: an empty folder gives false. With only lo (all-zero address) and ifb0 (no device
// folder), ifb0's address is returned. Once device-backed adapters exist, eth0 is passed over for
// its all-zero address. Of wlan0 (ifindex 9) and eth1 (ifindex 5), the lower index wins. The
// upper-case hex of eth1 parses to the same bytes as lower case.
TEST(NetworkAdapter, DeviceAdaptersComeFirstThenInterfaceOrder) {
  ScratchDir net;
  platform::HardwareAddress address;
  EXPECT_FALSE(platform::FirstAdapterAddress(&address, net.path()));

  AddAdapter(net, "lo", "00:00:00:00:00:00", 1, 772, false);
  AddAdapter(net, "ifb0", "62:9c:6f:6c:6d:5c", 2, 1, false);
  EXPECT_TRUE(platform::FirstAdapterAddress(&address, net.path()));  // a virtual one when alone
  EXPECT_EQ(address, (platform::HardwareAddress{0x62, 0x9c, 0x6f, 0x6c, 0x6d, 0x5c}));

  AddAdapter(net, "eth0", "00:00:00:00:00:00", 3, 1, true);  // no address
  AddAdapter(net, "wlan0", "00:1a:2b:3c:4d:5f", 9, 1, true);
  AddAdapter(net, "eth1", "00:1A:2B:3C:4D:5E", 5, 1, true);
  ASSERT_TRUE(platform::FirstAdapterAddress(&address, net.path()));
  EXPECT_EQ(address, (platform::HardwareAddress{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}));
}

// Each serial has a different source: sdb's comes from device/vpd_pg80 after its four header
// bytes, keeping leading spaces and dropping trailing ones. sda's comes from the udev record named
// "b" plus its dev number 8:0, where ID_SERIAL_SHORT wins over ID_SERIAL. nvme0n1's comes from
// device/serial with trailing spaces cut. loop0 has no device folder and is left out. vda's empty
// serial adds nothing. The list is in disk-name order: nvme0n1, sda, sdb.
TEST(DiskSerial, ReportsDeviceBackedDisksInNameOrder) {
  ScratchDir block, udev;
  EXPECT_TRUE(platform::DiskSerials(block.path(), udev.path()).empty());

  WriteFile(block / "loop0/dev", "7:0\n");
  WriteFile(block / "loop0/serial", "LOOPSERIAL\n");  // not a device-backed disk
  WriteFile(block / "sdb/dev", "8:16\n");
  WriteFile(block / "sdb/device/vpd_pg80", std::string("\0\x80\0\x0c", 4) + "  Z1X2C3V4  ");
  WriteFile(block / "sda/dev", "8:0\n");
  WriteFile(block / "sda/device/uevent", "");
  WriteFile(udev / "b8:0", "S:disk/by-id/x\nE:ID_SERIAL=Model_WD-1\nE:ID_SERIAL_SHORT=WD-WCC4N1234567\n");
  WriteFile(block / "nvme0n1/dev", "259:0\n");
  WriteFile(block / "nvme0n1/device/serial", "S3Z9NB0K12345     \n");
  WriteFile(block / "vda/dev", "254:0\n");
  WriteFile(block / "vda/serial", "");
  WriteFile(block / "vda/device/uevent", "");

  EXPECT_EQ(platform::DiskSerials(block.path(), udev.path()),
            (std::vector<std::string>{"S3Z9NB0K12345", "WD-WCC4N1234567", "  Z1X2C3V4"}));
}

TEST(Guid, RandomAndSequentialGuidsDiffer) {
  platform::Guid a, b, sequential;
  ASSERT_TRUE(platform::CreateGuid(&a));
  ASSERT_TRUE(platform::CreateGuid(&b));
  ASSERT_TRUE(platform::CreateSequentialUuid(&sequential));
  EXPECT_NE(a.data1, b.data1);
  // Shifting data3 right by 12 keeps only the bits above its low twelve, where the version number
  // sits.
  EXPECT_EQ(a.data3 >> 12, 4);           // random version
  EXPECT_EQ(sequential.data3 >> 12, 1);  // time-based version
}

}  // namespace
