// Throughput of swath streaming: swaths sent by the transmit thread's own exchange (buffer query,
// the 64-byte swath packet, the head data in long frames, the reply) through the framed USB
// transport and the in-process backend into the virtual printer, which takes the frames apart,
// checks them, answers and (with "page:1") rebuilds the page. No pacing: the printer answers at
// once.
//
// Reports the head data moved as bytes_per_second and as a decimal "MB" rate counter. A run that
// the printer finds a protocol violation in, or whose exchange fails, is reported as an error.
//
// Each content runs twice: with the printer's page rebuild (every drop decoded onto the page, as
// a test run does) and with it switched off ("page:0"), which leaves the cost of framing and
// protocol on both sides. Content 0: drop codes 01 and 11 on 5 % of the nozzle positions at
// random; content 1: a dithered image, a density ramp across the swath under an ordered dither
// with large drops in the dark part, so the data has the runs of empty and inked bytes of a print.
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
  StreamingSession(uint32_t widthPixels, int content, bool rebuildPage)
      : printer_([rebuildPage] {
          vprinter::VirtualPrinterConfig config;
          config.keptPages = 1;
          config.rebuildPage = rebuildPage;
          return config;
        }()),
        backend_(printer_),
        installed_(backend_) {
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
    dataLength_ = (job_->swathSpan + 2 * job_->rowStride + 128) * 3200u;
    data_.assign(dataLength_, 0);
    if (content == 0) {
      RandomInk(5);
    } else {
      DitheredImage();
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
    if (!Transact(*job_, packet, sizeof packet, nullptr, 0)) {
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

  // Drop codes 01 and 11 on `percent` of the nozzle positions, none elsewhere.
  void RandomInk(uint32_t percent) {
    std::mt19937 random(7);
    for (uint8_t& byte : data_) {
      for (int shift = 0; shift < 8; shift += 2) {
        if (random() % 100 < percent) byte |= static_cast<uint8_t>((random() % 2 ? 3 : 1) << shift);
      }
    }
  }

  // A density ramp from none on the left to 60 % on the right, 4 x 4 ordered dither over
  // column and nozzle group; above 30 % the drops are large. The margins stay empty.
  void DitheredImage() {
    static const uint8_t kBayer[4][4] = {
        {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const size_t columns = dataLength_ / 1600;
    const size_t margin = columns / 8;
    for (size_t column = margin; column + margin < columns; ++column) {
      const uint32_t density =
          static_cast<uint32_t>((column - margin) * 60 / (columns - 2 * margin));
      const uint8_t code = density > 30 ? 3 : 1;
      uint8_t* col = &data_[column * 1600];
      for (size_t b = 0; b < 1600; ++b) {
        const size_t group = b / 16;
        for (int shift = 0; shift < 8; shift += 2) {
          const uint32_t threshold =
              kBayer[column % 4][(group + b % 4 + static_cast<size_t>(shift)) % 4] * 100 / 16;
          if (threshold < density) col[b] |= static_cast<uint8_t>(code << shift);
        }
      }
    }
  }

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
    const uint32_t b =
        job_->carriageOffset +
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

  vprinter::VirtualPrinter printer_;
  InProcessBackend backend_;
  ScopedUsbBackend installed_;
  std::unique_ptr<PrintJob> job_;
  std::vector<uint8_t> data_;
  uint32_t dataLength_ = 0;
  uint32_t sentInJob_ = 0;
  std::string error_;
};

// Arguments: image width in pixels, content (0 = 5 % random ink, 1 = dithered image), 1 = the
// printer rebuilds the page.
void BM_StreamSwaths(benchmark::State& state) {
  StreamingSession session(static_cast<uint32_t>(state.range(0)), static_cast<int>(state.range(1)),
                           state.range(2) != 0);
  state.SetLabel(state.range(1) == 0 ? "5% ink" : "dithered image");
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
  state.counters["MB"] =
      benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsRate);
  state.counters["swath_MB"] = static_cast<double>(session.DataLength()) / 1e6;
}

BENCHMARK(BM_StreamSwaths)
    ->ArgNames({"width", "content", "page"})
    ->Args({48, 0, 1})
    ->Args({1024, 0, 1})
    ->Args({1024, 1, 1})
    ->Args({48, 0, 0})
    ->Args({1024, 0, 0})
    ->Args({1024, 1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
