// velmoractl params: show the printer's parameter block, export it into a table file, import a
// table, data or text file into the printer.
#include <cstdio>
#include <string>

#include "app/job_options.h"
#include "app/velmoractl/commands.h"
#include "link/command_packet.h"
#include "link/usb_transport.h"
#include "params/printer_parameters.h"
#include "params/table_files.h"

namespace velmora::cli {

namespace {

void ShowBlock(const PrinterParameters& block) {
  char id[64];
  MachineIdText(block, id, sizeof id);
  std::printf("machine id        %s\n", id);
  std::printf("main board        version %u, code 0x%04X, serial %u\n", block.mainBoardVersion(),
              block.mainBoardCode(), block.mainBoardSerial());
  std::printf("carriage board    version %u, code 0x%04X, serial %u\n",
              block.carriageBoardVersion(), block.carriageBoardCode(), block.carriageBoardSerial());
  std::printf("heads             type %u, count index %u, select 0x%02X\n", block.headType(),
              block.headCountIndex(), block.headSelect());
  std::printf("speed level       %u\n", block.speedLevel());
  std::printf("bidirectional     %u\n", block.bidirectional());
  std::printf("feathering        %u\n", block.featherLevel());
  std::printf("spit interval     %u, length %u\n", block.spitInterval(), block.spitLength());
  std::printf("start position    %u mm\n", GetStartPositionMm(block));
  std::printf("carriage travel   %u\n", block.carriageTravel());
  std::printf("block (252 bytes):\n");
  for (size_t row = 0; row < kParameterBlockBytes; row += 16) {
    std::printf("  %3zu:", row);
    for (size_t i = row; i < row + 16 && i < kParameterBlockBytes; ++i) {
      std::printf(" %02X", block.raw[i]);
    }
    std::printf("\n");
  }
}

bool TableIndex(const CliArgs& args, size_t& index) {
  const auto text = args.Value("table");
  if (!text || text->empty() || text->size() > 2 ||
      text->find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  index = ParseBoundedDecimal(*text, 2);
  return index < 32;
}

}  // namespace

int RunParamsCommand(const CliArgs& args) {
  const std::string sub = args.words.size() >= 2 ? args.words[1] : "";
  UsbParamChannel channel;
  ScopedParamChannel scope(channel);
  PrintJob& job = CurrentJob();
  PrinterParameters& block = CurrentParameters();
  SetUsbIds(job);
  int rc = kExitOk;

  if (sub == "show" && args.words.size() == 2) {
    if (ReadParameters(block, job)) {
      ShowBlock(block);
    } else {
      std::fprintf(stderr, "velmoractl: the printer did not send its parameters\n");
      rc = kExitFailed;
    }
  } else if ((sub == "export" || sub == "import") && args.words.size() == 3) {
    size_t index = 0;
    if (!TableIndex(args, index)) {
      std::fprintf(stderr, "velmoractl: --table takes a table number 0..31\n");
      ClosePrinterDevice(job);
      return kExitUsage;
    }
    const bool ok = sub == "export" ? ExportParameterTable(nullptr, index, block, job)
                                    : ImportParameterTable(nullptr, index, block, job);
    rc = ok ? kExitOk : kExitFailed;
  } else {
    std::fprintf(stderr, "velmoractl: params show | params export FILE --table N | "
                         "params import FILE --table N\n");
    rc = kExitUsage;
  }
  ClosePrinterDevice(job);
  return rc;
}

}  // namespace velmora::cli
