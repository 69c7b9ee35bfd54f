#include "ui/qt/gui_thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <atomic>
#include <thread>
#include <vector>

namespace velmora::ui::qt {
namespace {

// Receives one posted event per batch of queued work and runs the batch.
class Dispatcher final : public QObject {
 public:
  bool event(QEvent* e) override;
};

std::mutex gMutex;
Dispatcher* gDispatcher = nullptr;  // guarded by gMutex
std::vector<std::function<void()>> gQueue;
bool gPosted = false;  // an event for the queue is on its way
QEvent::Type gEventType = QEvent::None;
std::atomic<std::thread::id> gGuiThread{};

bool Dispatcher::event(QEvent* e) {
  // The lock comes first: the event was allocated by the queuing thread under it.
  std::vector<std::function<void()>> batch;
  bool ours;
  {
    std::lock_guard lock(gMutex);
    ours = e->type() == gEventType;
    if (ours) {
      batch.swap(gQueue);
      gPosted = false;
    }
  }
  if (!ours) return QObject::event(e);
  // Work may open nested loops (message boxes); work queued meanwhile goes out in a new batch.
  for (auto& work : batch) work();
  return true;
}

}  // namespace

bool OnGuiThread() {
  return gGuiThread.load(std::memory_order_acquire) == std::this_thread::get_id();
}

bool PostToGui(std::function<void()> work) {
  std::unique_lock lock(gMutex);
  if (gDispatcher == nullptr) {
    lock.unlock();
    work = nullptr;  // destroyed outside the lock: it may finish a waiting thread's outcome
    return false;
  }
  gQueue.push_back(std::move(work));
  if (!gPosted) {
    gPosted = true;
    QCoreApplication::postEvent(gDispatcher, new QEvent(gEventType));
  }
  return true;
}

void StartGuiDispatch() {
  std::lock_guard lock(gMutex);
  if (gDispatcher != nullptr) return;
  if (gEventType == QEvent::None)
    gEventType = static_cast<QEvent::Type>(QEvent::registerEventType());
  gDispatcher = new Dispatcher;
  gPosted = false;
  gGuiThread.store(std::this_thread::get_id(), std::memory_order_release);
}

void StopGuiDispatch() {
  std::vector<std::function<void()>> dropped;
  Dispatcher* dispatcher;
  {
    std::lock_guard lock(gMutex);
    dispatcher = gDispatcher;
    gDispatcher = nullptr;
    dropped.swap(gQueue);
    gPosted = false;
  }
  gGuiThread.store(std::thread::id(), std::memory_order_release);
  delete dispatcher;  // also removes its pending event
  dropped.clear();
}

}  // namespace velmora::ui::qt
