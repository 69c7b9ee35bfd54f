// velmoractl: the command-line front end of Velmora Tool.
#include <cstdio>
#include <string>

#include "app/velmoractl/cli_ui.h"
#include "app/velmoractl/commands.h"
#include "link/usb_device.h"

namespace {

const char kUsage[] =
    "usage: velmoractl [--device DEVICE] [--yes|--no] COMMAND ...\n"
    "  print FILE --rip wasatch|photoprint|aicolor|parvex [--copies N | --length MM]\n"
    "        [--seamless] [--vent-holes AREA,WIDTH,LENGTH,SHRINK]\n"
    "  params show\n"
    "  params export FILE --table N\n"
    "  params import FILE --table N\n"
    "  wave load FILE\n"
    "  devices\n"
    "  test-print KIND [--rip RIP] [page values], KIND and its values:\n"
    "        nozzle-check, verticality [--head-a] [--head-b] [--rtl]\n"
    "        vertical-axis [--passes 2|3|4|6|8] [--step N] [--fine N]\n"
    "        bidir, bidir-two-head [--resolution R] [--value N] [--fine N]\n"
    "        head-gap-horizontal [--resolution R] [--forward N] [--reverse N]\n"
    "                            [--direction l2r|r2l]\n"
    "        head-gap-vertical [--passes P] [--value N]\n"
    "        comprehensive [--resolution R] [--passes P]\n"
    "        R: 0..3 or 270|300|360|450; a value not given is the printer's stored one\n"
    "DEVICE: usb (default), sim:unix:PATH or sim:tcp:127.0.0.1:PORT; VELMORA_DEVICE sets the default.\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace velmora;
  cli::CliArgs args;
  std::string error;
  if (!cli::ParseArgs(argc, argv, {"device", "rip", "copies", "length", "vent-holes", "table",
                       "passes", "step", "fine", "resolution", "value", "forward", "reverse",
                       "direction"},
                      {"seamless", "yes", "no", "help", "head-a", "head-b", "rtl"}, args, error)) {
    std::fprintf(stderr, "velmoractl: %s\n%s", error.c_str(), kUsage);
    return cli::kExitUsage;
  }
  if (args.Has("help") || args.words.empty()) {
    std::fputs(kUsage, args.Has("help") ? stdout : stderr);
    return args.Has("help") ? cli::kExitOk : cli::kExitUsage;
  }
  if (args.Has("yes") && args.Has("no")) {
    std::fprintf(stderr, "velmoractl: --yes and --no exclude each other\n");
    return cli::kExitUsage;
  }
  if (auto device = args.Value("device")) {
    std::string why;
    if (!ValidDeviceAddress(*device, &why)) {
      std::fprintf(stderr, "velmoractl: --device %s: %s\n", device->c_str(), why.c_str());
      return cli::kExitUsage;
    }
    SetDeviceAddress(*device);
  }

  std::optional<bool> answer;
  if (args.Has("yes")) answer = true;
  if (args.Has("no")) answer = false;
  // File choosers of the table commands return the FILE of the command line.
  std::optional<std::string> file;
  if (args.words.size() >= 3) file = args.words[2];
  cli::CliUi ui(answer, file);
  ui::SetUi(&ui);

  const std::string& command = args.words[0];
  int rc;
  if (command == "print") {
    rc = cli::RunPrintCommand(args);
  } else if (command == "params") {
    rc = cli::RunParamsCommand(args);
  } else if (command == "wave") {
    rc = cli::RunWaveCommand(args);
  } else if (command == "devices") {
    rc = cli::RunDevicesCommand(args);
  } else if (command == "test-print") {
    rc = cli::RunTestPrintCommand(args);
  } else {
    std::fprintf(stderr, "velmoractl: unknown command '%s'\n%s", command.c_str(), kUsage);
    rc = cli::kExitUsage;
  }
  ui::SetUi(nullptr);
  return rc;
}
