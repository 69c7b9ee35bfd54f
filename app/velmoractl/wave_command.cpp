// velmoractl wave load: checks a waveform table file and loads it into the printer.
#include <cstdio>
#include <string>

#include "app/velmoractl/commands.h"
#include "link/usb_transport.h"
#include "link/wave_upload.h"

namespace velmora::cli {

namespace {

const char* Describe(WaveResult result) {
  switch (result) {
    case WaveResult::NotOpened:
      return "the file cannot be opened";
    case WaveResult::SizeError:
      return "the file's size does not fit a waveform table";
    case WaveResult::ChecksumError:
      return "the file's checksum is wrong";
    case WaveResult::LinkFailed:
      return "the printer did not answer";
    case WaveResult::Rejected:
      return "the printer rejected the table";
    case WaveResult::Busy:
      return "the printer stayed busy";
    case WaveResult::Taken:
      return "the printer took the table";
  }
  return "unknown result";
}

}  // namespace

int RunWaveCommand(const CliArgs& args) {
  if (args.words.size() != 3 || args.words[1] != "load") {
    std::fprintf(stderr, "velmoractl: wave load FILE\n");
    return kExitUsage;
  }
  PrintJob& job = CurrentJob();
  SetUsbIds(job);
  const WaveResult result = LoadWaveFile(job, args.words[2]);
  ClosePrinterDevice(job);
  std::fprintf(result == WaveResult::Taken ? stdout : stderr, "%s: %s\n", args.words[2].c_str(),
               Describe(result));
  return result == WaveResult::Taken ? kExitOk : kExitFailed;
}

}  // namespace velmora::cli
