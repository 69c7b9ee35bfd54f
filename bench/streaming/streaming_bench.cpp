// Throughput of swath streaming: swaths sent by the transmit thread's own exchange (buffer query,
// the 64-byte swath packet, the head data in long frames, the reply) through the framed USB
// transport and the in-process backend into the virtual printer, which takes the frames apart,
// checks them, answers and rebuilds the page. No pacing: the printer answers at once.
//
// Reports the head data moved as bytes_per_second and as a decimal "MB" rate counter. A run that
// the printer finds a protocol violation in, or whose exchange fails, is reported as an error.
//
// The page rebuild of the printer costs more than the link itself, so each case runs twice: with
// swaths of the job's own length, which the printer puts on its page, and with swaths one 320-byte
// unit shorter, which are just as valid on the link but fit no row width, so the printer checks,
// counts and answers them without placing their drops ("page:0"): the cost of framing and protocol
// on both sides.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "link/command_packet.h"
#include "link/inprocess_device.h"
#include "link/transmit.h"
#include "link/usb_device.h"
#include "link/usb_transport.h"
#include "params/printer_parameters.h"
#include "pipeline/print_base.h"
#include "pipeline/print_job.h"
#include "pipeline/swath_queue.h"
#include "vprinter/virtual_printer.h"

namespace velmora {
namespace {

constexpr uint16_t kXResolution = 360;
constexpr uint16_t kYResolution = 600;
constexpr uint32_t kImageLines = 1000000;  // far more than a run feeds
// Swaths per printer job; a new job then starts, so the rebuilt page stays small.
constexpr uint32_t kSwathsPerJob = 8;

// One host with its open device and a started job on one virtual printer.
class StreamingSession {
 public:
  StreamingSession(uint32_t widthPixels, uint32_t inkPercent, bool onPage)
      : backend_(printer_), installed_(backend_) {
    job_ = std::make_unique<PrintJob>();
    ClearJob(*job_);
    job_->xResolution = kXResolution;
    job_->yResolution = kYResolution;
    job_->lineBits = widthPixels * 2;
    job_->imageLines = kImageLines;
    job_->bitsPerPixel = 2;
    job_->colourCount = 5;
    job_->lineFormat = 2;  // the stored line length is the file's
    job_->fileRowBytes = (widthPixels + 3) / 4;
    job_->copies = 1;
    job_->swathLimit = 0xFFFFFFFF;
    SetUsbIds(*job_);
    if (!OpenPrinterDevice(*job_)) {
      error_ = "the virtual printer did not open";
      return;
    }
    if (!StartJob()) return;
    if (job_->swathSlots[0].data == nullptr) {
      error_ = "Job create allocated no swath buffers";
      return;
    }
    // Head data of the job's swath size: drop codes 01 and 11 on `inkPercent` of the nozzle
    // positions, none elsewhere.
    dataLength_ = (job_->swathSpan + 2 * job_->rowStride + 128) * 3200u;
    if (!onPage) dataLength_ -= 320;
    data_.assign(dataLength_, 0);
    std::mt19937 random(7);
    for (uint8_t& byte : data_) {
      for (int shift = 0; shift < 8; shift += 2) {
        if (random() % 100 < inkPercent) byte |= static_cast<uint8_t>((random() % 2 ? 3 : 1) << shift);
      }
    }
    LoadSlot();
  }

  ~StreamingSession() {
    if (job_->hDevice.load() != nullptr) {
      EndJob();
      ClosePrinterDevice(*job_);
    }
    FreeBuffers(*job_);
  }

  const std::string& Error() const { return error_; }
  uint32_t DataLength() const { return dataLength_; }

  // Sends the next swath; ends the printer's job and starts a new one every kSwathsPerJob swaths.
  bool SendNext(benchmark::State& state) {
    if (sentInJob_ == kSwathsPerJob) {
      state.PauseTiming();
      const bool restarted = EndJob() && StartJob();
      if (restarted) LoadSlot();
      state.ResumeTiming();
      if (!restarted) return false;
    }
    Swath& slot = job_->swathSlots[0];
    slot.dataLength = dataLength_;
    FillHeader(slot);
    slot.state.store(kSwathSending);
    job_->pTxSwath = &slot;
    job_->awaitedReply = kCmdSwath;
    if (!SendSwath(*job_)) {
      error_ = "swath " + std::to_string(sentInJob_ + 1) + " was not taken";
      return false;
    }
    ++sentInJob_;
    return true;
  }

  // The violations the printer recorded, as one text ("" when none).
  std::string Violations() const {
    std::string text;
    for (const auto& v : printer_.Violations()) text += v.kind + ": " + v.detail + "; ";
    return text;
  }

 private:
  bool Exchange(uint8_t command) {
    uint8_t packet[kCommandPacketBytes] = {};
    if (!FillJobCommand(*job_, command, packet)) return false;
    job_->awaitedReply = command;
    if (Transact(*job_, packet, sizeof packet, nullptr, 0) != 1) {
      error_ = "command " + std::to_string(command) + " failed";
      return false;
    }
    return true;
  }

  bool StartJob() {
    FreeBuffers(*job_);  // the print base setup of Job create allocates them again
    job_->linesFed = 0;
    job_->reverse = 0;
    sentInJob_ = 0;
    return Exchange(kCmdJobCreate) && Exchange(kCmdJobStart);
  }
  bool EndJob() { return Exchange(kCmdJobEnd); }

  // The head data goes into the swath buffer of the first slot, as the builder copies it there.
  void LoadSlot() {
    const uint32_t room = job_->swathBufferSize;
    if (dataLength_ > room) dataLength_ = room / 320 * 320;
    std::memcpy(job_->swathSlots[0].data, data_.data(), dataLength_);
  }

  // A pass as the swath builder writes it: alternating direction, the job's speed, positions and
  // paper advance.
  void FillHeader(Swath& s) {
    std::memset(s.header, 0, sizeof s.header);
    const uint32_t a = job_->carriageOffset;
    const uint32_t b = job_->carriageOffset +
                       (job_->swathSpan + job_->rowStride * 4) / job_->dotClockDivB * job_->dotClockMulB +
                       job_->clockLead;
    SetSwathDirection(s, job_->reverse);
    SetSwathPrintMode(s, CurrentParameters().Byte(216));
    SetSwathSpeed(s, static_cast<uint16_t>(job_->carriageSpeed * 600));
    SetSwathStartPos(s, static_cast<uint16_t>(job_->reverse ? b : a));
    SetSwathEndPos(s, static_cast<uint16_t>(job_->reverse ? a : b));
    SetSwathAdvanceLines(s, job_->stepLines);
    SetSwathNumberOf(s, sentInJob_ + 1);
    SetSwathAdvanceSteps(s, job_->stepMotorSteps);
    job_->linesFed += job_->stepLines;
    SetSwathLinesFed(s, job_->linesFed);
    job_->reverse = job_->reverse ? 0 : 1;
  }

  vprinter::VirtualPrinter printer_{[] {
    vprinter::VirtualPrinterConfig config;
    config.keptPages = 1;
    return config;
  }()};
  InProcessBackend backend_;
  ScopedUsbBackend installed_;
  std::unique_ptr<PrintJob> job_;
  std::vector<uint8_t> data_;
  uint32_t dataLength_ = 0;
  uint32_t sentInJob_ = 0;
  std::string error_;
};

// Arguments: image width in pixels, percent of nozzle positions that fire, 1 = the printer puts
// the swaths on its page.
void BM_StreamSwaths(benchmark::State& state) {
  StreamingSession session(static_cast<uint32_t>(state.range(0)), static_cast<uint32_t>(state.range(1)),
                           state.range(2) != 0);
  if (!session.Error().empty()) {
    state.SkipWithError(session.Error().c_str());
    return;
  }
  uint64_t bytes = 0;
  for (auto _ : state) {
    if (!session.SendNext(state)) {
      state.SkipWithError(session.Error().c_str());
      return;
    }
    bytes += session.DataLength();
  }
  const std::string violations = session.Violations();
  if (!violations.empty()) {
    state.SkipWithError(("the printer found protocol violations: " + violations).c_str());
    return;
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["MB"] = benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsRate);
  state.counters["swath_MB"] = static_cast<double>(session.DataLength()) / 1e6;
}

BENCHMARK(BM_StreamSwaths)
    ->ArgNames({"width", "ink%", "page"})
    ->Args({48, 0, 1})
    ->Args({48, 5, 1})
    ->Args({1024, 5, 1})
    ->Args({48, 0, 0})
    ->Args({1024, 5, 0})
    ->Args({1024, 30, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
