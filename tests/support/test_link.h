// An in-process printer link for tests.
//
// It stands in for the transmit thread and the printer behind it: LinkStart starts a thread that
// takes ready swaths from the job's swath queue the way the transmitter does (TakeReadySlot, so
// it waits for three queued swaths or the job end, and stops taking while the job must stop, is
// paused or cancelled), copies each swath out and frees the slot. SendCommand answers the
// job-control commands: "Job create" runs the print base setup on the parameter block the test
// gave, the others succeed unless told to fail. Every wait goes through the platform clock.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "pipeline/job_link.h"
#include "pipeline/print_job.h"

namespace velmora::testing {

constexpr size_t kTestParameterBytes = 252;

// A parameter block on which the print base setup succeeds for small images: one head A
// (layout 0x10, Dx5), colour codes 3, 0, 1, 2 in rows 0..3 and mirrored in rows 7..4, speed
// level 10, feed calibration 1000, no colour bar, no margin, full travel.
std::array<uint8_t, kTestParameterBytes> MakeTestParameterBlock();

// Fills the image geometry a reader would set: 5 planes of 2-bit pixels, `widthPixels` wide,
// stored as PhotoPrint lines of widthPixels / 4 bytes (rounded up).
void SetTestImage(PrintJob& job, uint16_t xResolution, uint16_t yResolution, uint32_t widthPixels,
                  uint32_t imageLines);

// One swath as the printer received it.
struct SentSwath {
  std::array<uint8_t, kSwathHeaderBytes> header{};
  uint32_t dataLength = 0;
  std::vector<uint8_t> data;  // empty unless data keeping is on
  uint64_t dataSum = 0;       // sum of the data bytes, always recorded
  const Swath* slot = nullptr;
};

class TestLink final : public JobLink {
 public:
  TestLink();
  // Stops the link thread if it still runs; the job it serves must still exist.
  ~TestLink() override;
  TestLink(const TestLink&) = delete;
  TestLink& operator=(const TestLink&) = delete;

  // Behaviour, set before the job starts.
  void SetParameterBlock(const std::array<uint8_t, kTestParameterBytes>& block) { block_ = block; }
  void FailLinkStart(bool fail) { failLinkStart_ = fail; }
  // Makes command `command` (2, 3, 5) be refused by the printer.
  void RefuseCommand(uint8_t command, bool refuse);
  // Keeps a copy of every swath's data (large for wide images).
  void KeepData(bool keep) { keepData_ = keep; }
  // While held the thread takes no swaths, like a printer without buffer room. Any thread.
  void Hold(bool hold) { hold_ = hold; }

  // JobLink. LinkStart/LinkStop: the thread that runs the job. SendCommand: the job thread; it
  // fails at once when the link thread has ended.
  bool LinkStart(PrintJob& job) override;
  void LinkStop(PrintJob& job) override;
  bool SendCommand(uint8_t command, PrintJob& job) override;

  // What happened so far. Any thread.
  std::vector<SentSwath> Sent() const;
  std::vector<uint8_t> Commands() const;
  int LinkStarts() const { return linkStarts_; }
  int LinkStops() const { return linkStops_; }
  // Loop cycles the link thread has run; lets a test wait until the thread had its chances.
  uint64_t Cycles() const { return cycles_; }
  // Blocks (real time, yielding) until the thread ran `cycles` more cycles or has ended.
  void WaitCycles(uint64_t cycles) const;
  // Ends the link thread as a broken transmitter would (txFailed 1). Any thread.
  void BreakLink();

 private:
  void Run(PrintJob* job);
  void Join();

  std::array<uint8_t, kTestParameterBytes> block_{};
  std::atomic<bool> failLinkStart_{false};
  std::atomic<bool> keepData_{false};
  std::atomic<bool> hold_{false};
  std::atomic<bool> broken_{false};
  std::array<std::atomic<bool>, 16> refuse_{};
  std::atomic<int> linkStarts_{0};
  std::atomic<int> linkStops_{0};
  std::atomic<uint64_t> cycles_{0};
  std::atomic<bool> threadEnded_{true};
  std::thread thread_;
  PrintJob* threadJob_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<SentSwath> sent_;
  std::vector<uint8_t> commands_;
};

// Installs a link as the active one for the lifetime of a scope.
class ScopedLink {
 public:
  explicit ScopedLink(JobLink& link) { SetActiveLink(&link); }
  ~ScopedLink() { SetActiveLink(nullptr); }
  ScopedLink(const ScopedLink&) = delete;
  ScopedLink& operator=(const ScopedLink&) = delete;
};

}  // namespace velmora::testing
