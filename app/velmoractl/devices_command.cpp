// velmoractl devices: the interface paths the device backend sees, the printer marked.
#include <cstdio>
#include <string>
#include <vector>

#include "app/velmoractl/cli_text.h"
#include "app/velmoractl/commands.h"
#include "link/printer_usb_ids.h"
#include "link/usb_device.h"

namespace velmora::cli {

// Every path is printed, the matching ones with a star, so a user sees what is attached even when
// the exit code says that no printer is there.
int RunDevicesCommand(const CliArgs& args) {
  if (args.words.size() != 1) {
    Complain("%s", Tr("devices takes no arguments", "devices 不带参数"));
    return kExitUsage;
  }
  std::string why;
  UsbBackend* backend = ActiveUsbBackend(&why);
  if (backend == nullptr) {
    Complain(Tr("no device backend: %s", "没有设备后端: %s"), why.c_str());
    return kExitNoPrinter;
  }
  std::vector<std::string> paths;
  // A backend that fails to list is told apart from one that lists nothing, though both end in
  // kExitNoPrinter.
  if (!backend->ListInterfacePaths(paths)) {
    Complain(Tr("the devices of '%s' cannot be listed", "无法列出 '%s' 的设备"),
             DeviceAddress().c_str());
    return kExitNoPrinter;
  }
  // Stays true once one path has matched; an empty list leaves it false.
  bool printer = false;
  for (const auto& path : paths) {
    const bool match = InterfacePathMatches(path, kPrinterVendorText, kPrinterProductText);
    printer = printer || match;
    std::printf("%s %s\n", match ? "*" : " ", path.c_str());
  }
  if (!printer)
    Complain("%s",
             Tr("no printer (vid_1201, pid_4852) found", "未找到打印机 (vid_1201, pid_4852)"));
  return printer ? kExitOk : kExitNoPrinter;
}

}  // namespace velmora::cli
