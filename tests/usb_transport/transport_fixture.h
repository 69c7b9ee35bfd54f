// Shared pieces of the transport tests: a job with an open log in a temporary folder, a device
// that records what is written and answers reads from a script, and frame helpers.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "link/log.h"
#include "link/usb_device.h"
#include "link/usb_transport.h"
#include "pipeline/print_job.h"
#include "support/file_text.h"
#include "support/temp_home.h"

namespace velmora::testing {

inline uint16_t WordAt(const std::vector<uint8_t>& bytes, size_t word) {
  return static_cast<uint16_t>(bytes.at(2 * word) | bytes.at(2 * word + 1) << 8);
}

inline void PutWord(std::vector<uint8_t>& bytes, size_t word, uint16_t value) {
  bytes.at(2 * word) = static_cast<uint8_t>(value);
  bytes.at(2 * word + 1) = static_cast<uint8_t>(value >> 8);
}

// `words` words whose values differ from word to word and from message to message.
inline std::vector<uint8_t> Pattern(size_t words, uint16_t seed = 1) {
  std::vector<uint8_t> bytes(2 * words);
  for (size_t i = 0; i < words; ++i)
    PutWord(bytes, i, static_cast<uint16_t>(seed * 7919u + i * 31u + (i >> 16)));
  return bytes;
}

// A received packet: position word, data words from `data`, the rest as a printer would fill it.
inline std::vector<uint8_t> Packet(uint16_t position, const std::vector<uint8_t>& data,
                                   uint16_t claimedWords) {
  std::vector<uint8_t> packet(kUsbPacketBytes, 0);
  PutWord(packet, 7, kKindShortFrames);
  PutWord(packet, 8, position);
  PutWord(packet, 11, claimedWords);
  if (!data.empty()) {
    std::memcpy(packet.data() + kPacketDataOffset, data.data(),
                std::min(data.size(), packet.size() - kPacketDataOffset));
  }
  return packet;
}
inline std::vector<uint8_t> Packet(uint16_t position, const std::vector<uint8_t>& data) {
  return Packet(position, data, static_cast<uint16_t>(data.size() / 2));
}

// A device that records every bulk write and answers bulk reads from a script.
class ScriptedDevice final : public UsbDevice {
 public:
  struct Write {
    uint32_t pipe;
    std::vector<uint8_t> bytes;
  };
  struct State {
    std::vector<Write> writes;
    std::deque<std::optional<std::vector<uint8_t>>> reads;  // nullopt = a failed read
    std::vector<uint32_t> readPipes;
    int failWriteNumber = -1;  // the 0-based write that fails
    int writeError = EIO;
    int readError = ETIMEDOUT;
    std::function<void()> duringTransfer;  // runs inside every transfer (to move a test clock)
    bool destroyed = false;
  };

  explicit ScriptedDevice(std::shared_ptr<State> state) : state_(std::move(state)) {}
  ~ScriptedDevice() override { state_->destroyed = true; }

  int BulkWrite(uint32_t pipe, const uint8_t* data, size_t length) override {
    if (state_->duringTransfer) state_->duringTransfer();
    int number = static_cast<int>(state_->writes.size());
    state_->writes.push_back({pipe, std::vector<uint8_t>(data, data + length)});
    return number == state_->failWriteNumber ? state_->writeError : 0;
  }

  int BulkRead(uint32_t pipe, uint8_t* buffer, size_t capacity, size_t& received) override {
    if (state_->duringTransfer) state_->duringTransfer();
    received = 0;
    state_->readPipes.push_back(pipe);
    if (state_->reads.empty()) return state_->readError;
    std::optional<std::vector<uint8_t>> next = std::move(state_->reads.front());
    state_->reads.pop_front();
    if (!next) return state_->readError;
    if (next->size() > capacity) return EOVERFLOW;
    if (!next->empty()) std::memcpy(buffer, next->data(), next->size());
    received = next->size();
    return 0;
  }

 private:
  std::shared_ptr<State> state_;
};

// A fresh job whose log goes to a file in a temporary folder.
class TransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    job_ = std::make_unique<PrintJob>();
    ClearJob(*job_);
    ASSERT_EQ(OpenJobLog(*job_), 0);
    ASSERT_EQ(job_->logEnabled, 1);
    device_ = std::make_shared<ScriptedDevice::State>();
  }

  void TearDown() override { ClosePrinterDevice(*job_); }

  // A handle on a scripted device that logs into this test's job.
  std::unique_ptr<UsbHandle> Handle() {
    return std::make_unique<UsbHandle>(std::make_unique<ScriptedDevice>(device_), job_.get());
  }

  std::string LogText() const { return FileText(job_->logPath); }

  // How often `line` (as passed to Log, which adds one line feed) stands in the log as a whole
  // line.
  int LogCount(const std::string& line) const {
    const std::string text = LogText();
    const std::string needle = line + "\n";
    int count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
      if (at == 0 || text[at - 1] == '\n') ++count;
    }
    return count;
  }

  TempHome home_{"velmora_usb"};
  std::unique_ptr<PrintJob> job_;
  std::shared_ptr<ScriptedDevice::State> device_;
};

}  // namespace velmora::testing
