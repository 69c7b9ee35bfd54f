// Runs a calibration window's test print on a worker thread while the window stays open.
//
// While the print runs the window shows "打印中…" / "Printing…" in its status text and the
// controls it names stay disabled, so the operator can neither start a second print nor leave
// the window; when the print returns, the worker clears the status and enables again exactly
// the controls it disabled. Both changes go through the window's model, which the renderer
// brings to the widgets on the GUI thread.
#pragma once

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "ui/dialog.h"

namespace velmora::calibration {

class PrintWorker {
 public:
  // `window` must outlive the worker (make the worker the window's last member, so that it is
  // destroyed, and its print joined, first). `statusId` is a static of the window; `lockedIds`
  // are the controls to disable while printing.
  PrintWorker(ui::Dialog& window, int statusId, std::vector<int> lockedIds);
  ~PrintWorker();
  PrintWorker(const PrintWorker&) = delete;
  PrintWorker& operator=(const PrintWorker&) = delete;

  // Shows the printing state and runs `print` on the worker thread. False, with nothing started,
  // while a print still runs. GUI thread.
  bool Start(std::function<bool()> print);
  // True from Start until the window has been given back. Any thread.
  bool Busy() const { return busy_.load(std::memory_order_acquire); }
  // Waits until the running print (if any) has ended and the window is given back. GUI thread.
  void Join();
  // Result of the last print that ended (false before the first). Any thread.
  bool LastResult() const { return lastResult_.load(std::memory_order_acquire); }

 private:
  ui::Dialog& window_;
  const int statusId_;
  const std::vector<int> lockedIds_;
  std::vector<int> disabled_;  // written before the thread starts, read by it, then idle
  std::atomic<bool> busy_{false};
  std::atomic<bool> lastResult_{false};
  std::thread thread_;
};

// The status text shown while printing, in the interface language. Any thread.
const char* PrintingText();

}  // namespace velmora::calibration
