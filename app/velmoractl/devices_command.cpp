// velmoractl devices: the interface paths the device backend sees, the printer marked.
#include <cstdio>
#include <string>
#include <vector>

#include "app/velmoractl/commands.h"
#include "link/usb_device.h"

namespace velmora::cli {

int RunDevicesCommand(const CliArgs& args) {
  if (args.words.size() != 1) {
    std::fprintf(stderr, "velmoractl: devices takes no arguments\n");
    return kExitUsage;
  }
  std::string why;
  UsbBackend* backend = ActiveUsbBackend(&why);
  if (backend == nullptr) {
    std::fprintf(stderr, "velmoractl: no device backend: %s\n", why.c_str());
    return kExitFailed;
  }
  std::vector<std::string> paths;
  if (!backend->ListInterfacePaths(paths)) {
    std::fprintf(stderr, "velmoractl: the devices of '%s' cannot be listed\n", DeviceAddress().c_str());
    return kExitFailed;
  }
  bool printer = false;
  for (const auto& path : paths) {
    const bool match = InterfacePathMatches(path, "vid_1201", "pid_4852");
    printer = printer || match;
    std::printf("%s %s\n", match ? "*" : " ", path.c_str());
  }
  if (!printer) std::fprintf(stderr, "no printer (vid_1201, pid_4852) found\n");
  return printer ? kExitOk : kExitFailed;
}

}  // namespace velmora::cli
