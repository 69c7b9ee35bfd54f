// Fuzz target of the waveform file loader: one input is one waveform file, loaded with
// LoadWaveFile into an in-process printer that puts the uploaded table back together from the
// blocks it takes. The target checks the loader's verdict against the file format (N words behind
// N and their word sum, N at most 1024) and, for a table the printer took, that the printer got
// exactly the file's words.
//
// How the printer answers follows the file's last byte (bits 0-1): take the table; be busy for
// three status queries, then take it; reject it; or refuse the first blocks a few times and stay
// busy through every status query.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "base/word_sum.h"
#include "link/inprocess_device.h"
#include "link/usb_device.h"
#include "link/usb_transport.h"
#include "link/wave_upload.h"
#include "pipeline/print_job.h"
#include "support/fuzz_env.h"
#include "support/fuzz_input.h"

namespace velmora {
namespace {

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "wave_file: %s\n", what);
  std::abort();
}

enum class Printer { Takes, BusyThenTakes, Rejects, RefusesAndStaysBusy };

constexpr uint16_t kStatusRejected = 0;
constexpr uint16_t kStatusTaken = 1;
constexpr uint16_t kStatusBusy = 2;
constexpr int kBusyQueries = 3;
constexpr int kRefusedBlocks = 4;

// A printer that answers the waveform commands. It reads each command packet from the host's
// short frame, answers with one reply packet and keeps the words of every block it accepted.
class WavePrinter final : public UsbPeer {
 public:
  explicit WavePrinter(Printer behaviour) : behaviour_(behaviour) {}

  bool Present() const override { return true; }

  bool BulkWrite(uint32_t pipe, std::span<const uint8_t> frame) override {
    Check(pipe == kPipeBulkOut, "write on another pipe than bulk out");
    Check(frame.size() == kShortFrameWords * 2, "command not sent as one short frame");
    Check(GetU16(frame.data() + 14) == kKindShortFrames && GetU16(frame.data() + 16) == kFrameOnly,
          "command frame header");
    const uint8_t* packet = frame.data() + kPacketDataOffset;
    Check(GetU16(packet) == 6, "another command than a waveform command");
    const uint16_t sub = GetU16(packet + 2);
    if (sub == 3) {
      AnswerBlock(packet + 4);
    } else {
      Check(sub == 4, "unknown waveform sub-command");
      AnswerStatus();
    }
    return true;
  }

  std::optional<std::vector<uint8_t>> BulkRead(uint32_t pipe, size_t maxBytes) override {
    Check(pipe == kPipeBulkIn && maxBytes == kUsbPacketBytes,
          "read of another kind than one packet");
    if (!reply_) return std::nullopt;  // nothing to answer: the read fails
    std::vector<uint8_t> packet = std::move(*reply_);
    reply_.reset();
    return packet;
  }

  const std::vector<uint8_t>& Table() const { return table_; }
  size_t AnnouncedBytes() const { return announced_; }
  bool SawLastBlock() const { return sawLast_; }
  uint16_t AnnouncedSum() const { return announcedSum_; }

 private:
  void AnswerBlock(const uint8_t* block) {
    if (behaviour_ == Printer::RefusesAndStaysBusy && refused_ < kRefusedBlocks) {
      ++refused_;
      Reply(0, kStatusBusy);
      return;
    }
    const uint8_t number = block[0] & 0x7F;
    const size_t n = block[1];
    if (number == 0) {
      Check(table_.empty() && blocks_ == 0, "first block again");
      Check(n <= kWaveFirstBlockData, "first block longer than it can be");
      announced_ = GetU16(block + 4);
      announcedSum_ = GetU16(block + 6);
      table_.insert(table_.end(), block + 8, block + 8 + n);
    } else {
      Check(number == blocks_, "block out of order");
      Check(!sawLast_, "block after the last one");
      Check(n <= kWaveNextBlockData, "block longer than it can be");
      table_.insert(table_.end(), block + 2, block + 2 + n);
      sawLast_ = (block[0] & 0x80) != 0;
    }
    ++blocks_;
    Reply(1, 0);
  }

  void AnswerStatus() {
    ++queries_;
    uint16_t status = kStatusTaken;
    if (behaviour_ == Printer::Rejects) status = kStatusRejected;
    if (behaviour_ == Printer::RefusesAndStaysBusy) status = kStatusBusy;
    if (behaviour_ == Printer::BusyThenTakes && queries_ <= kBusyQueries) status = kStatusBusy;
    Reply(1, status);
  }

  // One reply message of one packet: kind 6, the status word and the waveform status.
  void Reply(uint16_t accepted, uint16_t status) {
    std::vector<uint8_t> packet(kUsbPacketBytes, 0);
    PutU16(packet.data() + 16, kFrameOnly);
    PutU16(packet.data() + 22, 8);
    uint8_t* data = packet.data() + kPacketDataOffset;
    PutU16(data, 6);
    PutU16(data + 2, accepted);
    PutU16(data + 4, status);
    reply_ = std::move(packet);
  }

  Printer behaviour_;
  std::optional<std::vector<uint8_t>> reply_;
  std::vector<uint8_t> table_;
  size_t announced_ = 0;
  uint16_t announcedSum_ = 0;
  uint8_t blocks_ = 0;
  bool sawLast_ = false;
  int refused_ = 0;
  int queries_ = 0;
};

// What the file format says the loader must conclude.
WaveResult ExpectedResult(const uint8_t* data, size_t size, Printer printer) {
  const uint16_t count = size >= 2 ? GetU16(data) : 0;
  const uint16_t stored = size >= 4 ? GetU16(data + 2) : 0;
  if (size < kWaveHeadBytes || count > kWaveMaxWords || size != kWaveHeadBytes + 2u * count) {
    return WaveResult::SizeError;
  }
  if (WordSum(data + kWaveHeadBytes, count) != stored) return WaveResult::ChecksumError;
  switch (printer) {
    case Printer::Takes:
    case Printer::BusyThenTakes:
      return WaveResult::Taken;
    case Printer::Rejects:
      return WaveResult::Rejected;
    case Printer::RefusesAndStaysBusy:
      return WaveResult::Busy;
  }
  return WaveResult::LinkFailed;
}

}  // namespace
}  // namespace velmora

int RunFuzzInput(const uint8_t* data, size_t size) {
  using namespace velmora;
  fuzzing::FuzzEnvironment& env = fuzzing::Environment();
  static std::unique_ptr<PrintJob> job = std::make_unique<PrintJob>();
  ClearJob(*job);
  const Printer behaviour = static_cast<Printer>(size > 0 ? data[size - 1] & 3 : 0);
  WavePrinter printer(behaviour);
  InProcessBackend backend(printer);
  ScopedUsbBackend scopedBackend(backend);

  const std::string path = env.WriteScratchFile("wave.dat", data, size);
  const WaveResult result = LoadWaveFile(*job, path);
  ClosePrinterDevice(*job);

  Check(result == ExpectedResult(data, size, behaviour), "verdict differs from the file format");
  if (result == WaveResult::Taken) {
    const size_t bytes = size - kWaveHeadBytes;
    Check(printer.AnnouncedBytes() == bytes, "announced table size is not the file's");
    Check(printer.AnnouncedSum() == GetU16(data + 2), "announced word sum is not the file's");
    Check(printer.Table().size() == bytes &&
              std::equal(printer.Table().begin(), printer.Table().end(), data + kWaveHeadBytes),
          "the printer got other words than the file holds");
    Check(bytes <= kWaveFirstBlockData || printer.SawLastBlock(), "no block marked last");
  }
  env.ClearLogs();
  return 0;
}
