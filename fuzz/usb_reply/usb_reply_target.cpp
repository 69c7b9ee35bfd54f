// Fuzz target of the printer's replies: the USB receive path and the transmit thread's reply
// handling. One input is a stream of packets from an in-process printer; every message that
// ReceiveMessage puts together goes to HandleReply with the job awaiting one of the replies.
//
// Input: byte 0 picks the job's resolutions (bits 0-1 X, bits 2-3 Y), byte 1 the size of the
// receive buffer (bits 0-3). Then records of one control byte and one 128-byte packet (the last
// one may be shorter, which makes a short read). The control byte of the packet that ends a
// message picks the awaited reply (bits 0-3) and how the reported length relates to the received
// one (bits 4-5: as received, beyond the buffer, one short, the largest value).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/command_packet.h"
#include "link/inprocess_device.h"
#include "link/log.h"
#include "link/transmit.h"
#include "link/usb_device.h"
#include "link/usb_transport.h"
#include "pipeline/print_base.h"
#include "support/fuzz_env.h"
#include "support/fuzz_input.h"

namespace velmora {
namespace {

constexpr size_t kRecordBytes = 1 + kUsbPacketBytes;

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "usb_reply: %s\n", what);
  std::abort();
}

// Plays the printer: every bulk read takes the next packet of the input; once they are used up
// the reads fail, which ends the receiving.
class PacketPeer final : public UsbPeer {
 public:
  PacketPeer(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool Present() const override { return true; }
  bool BulkWrite(uint32_t, std::span<const uint8_t>) override { return true; }
  std::optional<std::vector<uint8_t>> BulkRead(uint32_t pipe, size_t maxBytes) override {
    Check(pipe == kPipeBulkIn, "read on another pipe than bulk in");
    Check(maxBytes == kUsbPacketBytes, "read of another size than one packet");
    if (position_ >= size_) return std::nullopt;
    control_ = data_[position_++];
    const size_t n = std::min(kUsbPacketBytes, size_ - position_);
    std::vector<uint8_t> packet(data_ + position_, data_ + position_ + n);
    position_ += n;
    return packet;
  }

  // The control byte of the packet read last.
  uint8_t Control() const { return control_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
  uint8_t control_ = 0;
};

constexpr uint8_t kAwaited[16] = {kCmdJobCreate,
                                  kCmdJobStart,
                                  kCmdSwath,
                                  kCmdJobEnd,
                                  kCmdPause,
                                  kCmdResume,
                                  kCmdCancel,
                                  kCmdStateQuery,
                                  kCmdSwath,
                                  kCmdStateQuery,
                                  kCmdJobCreate,
                                  kCmdParameter,
                                  kCmdWave,
                                  kCmdBufferQuery,
                                  0,
                                  255};
constexpr size_t kBufferSizes[16] = {
    kRxBufferBytes,    0, 1, 2, 7, 8, 14, 16, 64, 95, 96, 97, 260, 1500, kRxBufferBytes - 1,
    kRxBufferBytes + 1};
constexpr uint16_t kXResolutions[4] = {270, 300, 360, 450};
constexpr uint16_t kYResolutions[4] = {600, 1200, 1800, 2400};

// A small print-file job as the job thread leaves it before "Job create".
void PrepareJob(PrintJob& job, uint8_t geometry) {
  ClearJob(job);
  job.xResolution = kXResolutions[geometry & 3];
  job.yResolution = kYResolutions[(geometry >> 2) & 3];
  job.lineBits = 64 * 2;
  job.imageLines = 100;
  job.bitsPerPixel = 2;
  job.colourCount = 5;
  job.lineFormat = 2;
  job.fileRowBytes = 16;
  job.copies = 1;
  job.fileJob = 1;
  job.swathLimit = 0xFFFFFFFF;
}

size_t ReportedLength(uint8_t control, size_t received, size_t capacity) {
  switch ((control >> 4) & 3) {
    case 0:
      return received;
    case 1:
      return capacity + 64;
    case 2:
      return received > 0 ? received - 1 : 0;
    default:
      return SIZE_MAX;
  }
}

}  // namespace
}  // namespace velmora

int RunFuzzInput(const uint8_t* data, size_t size) {
  using namespace velmora;
  fuzzing::FuzzEnvironment& env = fuzzing::Environment();
  if (size < 2) return 0;
  static std::unique_ptr<PrintJob> job = std::make_unique<PrintJob>();
  PrepareJob(*job, data[0]);
  OpenJobLog(*job);
  const size_t capacity = kBufferSizes[data[1] & 15];

  PacketPeer peer(data + 2, size - 2);
  InProcessBackend backend(peer);
  std::vector<std::string> paths;
  Check(backend.ListInterfacePaths(paths) && paths.size() == 1,
        "the in-process printer is not listed");
  UsbHandle handle(backend.Open(paths[0]), job.get());
  Check(handle.device != nullptr, "the in-process printer does not open");

  // Exactly the buffer's size on the heap, so that any access beyond it is caught.
  std::vector<uint8_t> buffer(capacity);
  uint32_t received = 0;
  size_t messages = 0;
  while (ReceiveMessage(&handle, buffer.empty() ? nullptr : buffer.data(), capacity, received)) {
    Check(received <= capacity, "more bytes received than the buffer holds");
    Check(++messages <= size / kRecordBytes + 1, "a message without a packet");
    const uint8_t control = peer.Control();
    job->awaitedReply = kAwaited[control & 15];
    const int outcome = HandleReply(*job, buffer.empty() ? nullptr : buffer.data(),
                                    ReportedLength(control, received, capacity), capacity);
    Check(outcome >= kReplyDone && outcome <= kReplyNotAwaited, "reply outcome out of range");
    if (job->awaitedReply == kCmdJobCreate && outcome == kReplyDone) {
      Check(job->buffersAllocated == 1, "Job create accepted without job buffers");
    }
    FreeBuffers(*job);
  }
  FreeBuffers(*job);
  env.ClearLogs();
  return 0;
}
