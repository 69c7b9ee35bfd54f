/*
 * Start locks the window and hands the print to a thread that gives the window back itself; busy_
 * spans all of it, so whoever reads false finds the controls already unlocked.
 */
#include "calibration/wizard_print_worker.h"

#include <utility>

#include "platform/locale.h"
#include "platform/thread.h"

namespace velmora::calibration {

const char* PrintingText() {
  return platform::IsChineseUi() ? "打印中…" : "Printing…";
}

PrintWorker::PrintWorker(ui::Dialog& window, int statusId, std::vector<int> lockedIds)
    : window_(window), statusId_(statusId), lockedIds_(std::move(lockedIds)) {}

PrintWorker::~PrintWorker() {
  Join();
}

bool PrintWorker::Start(std::function<bool()> print) {
  if (Busy()) return false;
  if (thread_.joinable()) thread_.join();  // the previous print has given the window back
  busy_.store(true, std::memory_order_release);
  disabled_.clear();
  for (int id : lockedIds_) {
    // A control the page had disabled itself is not recorded, so it stays disabled after the
    // print.
    if (window_.Enabled(id)) {
      disabled_.push_back(id);
      window_.SetEnabled(id, false);
    }
  }
  window_.SetText(statusId_, PrintingText());
  thread_ = platform::StartThread([this, print = std::move(print)] {
    const bool result = print();
    lastResult_.store(result, std::memory_order_release);
    for (int id : disabled_) window_.SetEnabled(id, true);
    window_.SetText(statusId_, "");
    // Has to stay last: once Busy() is false, the next Start may refill disabled_, which the loop
    // above reads.
    busy_.store(false, std::memory_order_release);
  });
  return true;
}

void PrintWorker::Join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace velmora::calibration
