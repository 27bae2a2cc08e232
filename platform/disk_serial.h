// Serial numbers of the machine's disks as udev and sysfs report them.
#pragma once

#include <string>
#include <vector>

namespace platform {

// One text per disk that reports a serial number, disks in name order ("nvme0n1", "sda", "vda"),
// only disks backed by a device (no loop, RAM or mapper devices). For each disk the first of:
// udev's ID_SERIAL_SHORT, sysfs "serial", "device/serial", the unit serial VPD page.
// The texts are as reported (not cleaned). The folders can be replaced for tests.
std::vector<std::string> DiskSerials(const std::string& sysBlock = "/sys/block",
                                     const std::string& udevData = "/run/udev/data");

}  // namespace platform
