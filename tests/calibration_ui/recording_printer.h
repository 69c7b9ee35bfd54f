// A calibration printer for tests: records every print with its values and the thread it ran
// on, and can hold prints until the test releases them, so that a test sees the window while
// its print runs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "calibration/wizard_prints.h"

namespace velmora::calibration::test {

struct PrintCall {
  std::string kind;
  std::vector<int32_t> values;
  std::thread::id thread;

  bool operator==(const PrintCall& other) const {
    return kind == other.kind && values == other.values;
  }
};

class RecordingPrinter final : public CalibrationPrinter {
 public:
  bool PrintNozzleCheck(HeadBoxes heads) override {
    return Take("nozzle", {heads.headA, heads.headB});
  }
  bool PrintVerticality(HeadBoxes heads, bool rightToLeft) override {
    return Take("verticality", {heads.headA, heads.headB, rightToLeft});
  }
  bool PrintTestPattern(uint8_t patternKind) override { return Take("pattern", {patternKind}); }
  bool PrintVerticalAxis(uint8_t passIndex, int32_t step, int32_t fine) override {
    return Take("vertical axis", {passIndex, step, fine});
  }
  bool PrintBidirSingleHead(uint8_t resolutionIndex, int32_t value, int32_t fine) override {
    return Take("bidir one head", {resolutionIndex, value, fine});
  }
  bool PrintHeadGapHorizontal(uint8_t resolutionIndex, int32_t forward, int32_t reverse,
                              uint8_t direction) override {
    return Take("horizontal gap", {resolutionIndex, forward, reverse, direction});
  }
  bool PrintHeadGapVertical(uint8_t passIndex, int32_t value) override {
    return Take("vertical gap", {passIndex, value});
  }
  bool PrintBidirTwoHead(uint8_t resolutionIndex, int32_t value, int32_t fine) override {
    return Take("bidir two heads", {resolutionIndex, value, fine});
  }
  bool PrintComprehensive(uint8_t resolutionIndex, uint8_t passIndex) override {
    return Take("comprehensive", {resolutionIndex, passIndex});
  }

  // While held, a print waits inside the call until Release.
  void Hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void Release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }
  // Waits until `count` prints have entered; false after a real-time safety limit, so that a
  // faulty test fails instead of hanging.
  bool WaitForCalls(size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10),
                             [&] { return calls_.size() >= count; });
  }
  void SetResult(bool result) {
    std::lock_guard lock(mutex_);
    result_ = result;
  }
  // Prints that have returned.
  size_t Finished() const {
    std::lock_guard lock(mutex_);
    return finished_;
  }
  std::vector<PrintCall> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  bool Take(const char* kind, std::vector<int32_t> values) {
    std::unique_lock lock(mutex_);
    calls_.push_back({kind, std::move(values), std::this_thread::get_id()});
    changed_.notify_all();
    changed_.wait(lock, [&] { return !held_; });
    ++finished_;
    return result_;
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<PrintCall> calls_;
  size_t finished_ = 0;
  bool held_ = false;
  bool result_ = true;
};

}  // namespace velmora::calibration::test
