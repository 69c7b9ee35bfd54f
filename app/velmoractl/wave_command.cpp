// velmoractl wave load: checks a waveform table file and loads it into the printer.
#include <cstdio>
#include <string>

#include "app/velmoractl/cli_text.h"
#include "app/velmoractl/commands.h"
#include "link/usb_transport.h"
#include "link/wave_upload.h"
#include "pipeline/print_job.h"

namespace velmora::cli {

namespace {

// The switch has no default, so a compiler that checks enum switches can point out a result
// without a text; such a value would show as "?".
const char* Describe(WaveResult result) {
  switch (result) {
    case WaveResult::NotOpened:
      return Tr("the file cannot be opened", "无法打开文件");
    case WaveResult::SizeError:
      return Tr("the file's size does not fit a waveform table", "文件大小不符合波形表");
    case WaveResult::ChecksumError:
      return Tr("the file's checksum is wrong", "文件校验和错误");
    case WaveResult::LinkFailed:
      return Tr("the printer did not answer", "打印机没有应答");
    case WaveResult::Rejected:
      return Tr("the printer rejected the table", "打印机拒绝了波形表");
    case WaveResult::Busy:
      return Tr("the printer stayed busy", "打印机一直忙");
    case WaveResult::Taken:
      return Tr("the printer took the table", "打印机已接受波形表");
  }
  return "?";
}

// Groups the results by what a calling script can act on: a bad file, no answer from the printer,
// or a failed job. Rejected and Busy fall into the default, as would any result added later.
int ExitCodeOf(WaveResult result) {
  switch (result) {
    case WaveResult::Taken:
      return kExitOk;
    case WaveResult::NotOpened:
    case WaveResult::SizeError:
    case WaveResult::ChecksumError:
      return kExitFileRefused;
    case WaveResult::LinkFailed:
      return kExitNoPrinter;
    default:
      return kExitJobFailed;
  }
}

}  // namespace

int RunWaveCommand(const CliArgs& args) {
  // The command word counts too, so "wave load table.bin" makes three words.
  if (args.words.size() != 3 || args.words[1] != "load") {
    Complain("%s", Tr("wave load FILE", "wave load 文件"));
    return kExitUsage;
  }
  PrintJob& job = CurrentJob();
  SetUsbIds(job);
  const WaveResult result = LoadWaveFile(job, args.words[2]);
  ClosePrinterDevice(job);
  // The device is already closed when the result is shown. Only success goes to stdout; each
  // failure goes to stderr, with the file name in front.
  std::fprintf(result == WaveResult::Taken ? stdout : stderr, "%s: %s\n", args.words[2].c_str(),
               Describe(result));
  return ExitCodeOf(result);
}

}  // namespace velmora::cli
