// Bringing work to the GUI thread from any other thread.
//
// Work queued here runs on the GUI thread in the order it was queued, from the event loop (also
// from nested loops such as a modal dialog's). The hand-over goes through a std::mutex, so the
// queued work sees everything the queuing thread wrote before it queued it.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace velmora::ui::qt {

// True on the GUI thread while the dispatcher runs. Any thread.
bool OnGuiThread();

// Queues `work` for the GUI thread. False when no dispatcher runs: `work` is destroyed without
// running. Any thread.
bool PostToGui(std::function<void()> work);

// Starts the dispatcher on the calling thread, which becomes the GUI thread; needs the
// QApplication. Stop destroys the work still queued without running it. GUI thread.
void StartGuiDispatch();
void StopGuiDispatch();

// Runs `work` on the GUI thread and returns its result: directly when called there; from another
// thread it queues the work and waits until the GUI thread has run it. Nothing when the
// dispatcher stops (or is not running) before the work ran. Any thread; the GUI thread never
// waits for the caller.
template <typename T, typename F>
std::optional<T> CallOnGui(F work) {
  if (OnGuiThread()) return std::optional<T>(work());
  struct Outcome {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::optional<T> value;
    void Finish(std::optional<T> v) {
      std::lock_guard lock(mutex);
      if (finished) return;
      finished = true;
      value = std::move(v);
      done.notify_all();
    }
  };
  // Finishes the outcome empty when the queued work is destroyed without having run.
  struct Ticket {
    std::shared_ptr<Outcome> outcome;
    ~Ticket() { outcome->Finish(std::nullopt); }
  };
  auto outcome = std::make_shared<Outcome>();
  auto ticket = std::make_shared<Ticket>();
  ticket->outcome = outcome;
  const bool queued = PostToGui([ticket, work = std::move(work)]() mutable {
    ticket->outcome->Finish(std::optional<T>(work()));
  });
  ticket.reset();
  if (!queued) return std::nullopt;
  std::unique_lock lock(outcome->mutex);
  outcome->done.wait(lock, [&] { return outcome->finished; });
  return std::move(outcome->value);
}

}  // namespace velmora::ui::qt
