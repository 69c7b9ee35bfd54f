// Worker threads of the pass building.
#include "pipeline/pass_workers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora {

namespace {

constexpr uint32_t kMaxThreads = 3;  // a sweep has three tasks

struct Pool {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable done;
  std::vector<std::thread> threads;  // changed only under gStartStop
  uint32_t workers = 0;              // running workers; under mutex
  std::mutex run;                    // one batch at a time
  uint64_t generation = 0;           // counts handed-out batches
  bool stopping = false;
  uint32_t busy = 0;  // workers still inside the current batch
  // The current batch.
  PassTask task = nullptr;
  void* arg = nullptr;
  uint32_t tasks = 0;
  std::atomic<uint32_t> next{0};
};

Pool& ThePool() {
  static Pool pool;
  return pool;
}

std::atomic<uint32_t> gRequested{0};
std::mutex gStartStop;  // StartPassWorkers / StopPassWorkers against each other

void TakeTasks(Pool& pool, PassTask task, void* arg, uint32_t tasks, uint32_t worker) {
  for (;;) {
    const uint32_t t = pool.next.fetch_add(1, std::memory_order_relaxed);
    if (t >= tasks) return;
    task(arg, t, worker);
  }
}

void WorkerLoop(Pool& pool, uint32_t worker, uint64_t seen) {
  for (;;) {
    PassTask task = nullptr;
    void* arg = nullptr;
    uint32_t tasks = 0;
    {
      std::unique_lock lock(pool.mutex);
      pool.wake.wait(lock, [&] { return pool.stopping || pool.generation != seen; });
      // A batch handed out before the stop is still done: its caller waits for it.
      if (pool.generation == seen) return;
      seen = pool.generation;
      task = pool.task;
      arg = pool.arg;
      tasks = pool.tasks;
    }
    TakeTasks(pool, task, arg, tasks, worker);
    std::lock_guard lock(pool.mutex);
    if (--pool.busy == 0) pool.done.notify_one();
  }
}

uint32_t DefaultThreads() {
  const uint32_t hw = std::thread::hardware_concurrency();
  return std::clamp<uint32_t>(hw > 1 ? hw - 1 : 1, 1, kMaxThreads);
}

void Stop(Pool& pool) {
  {
    std::lock_guard lock(pool.mutex);
    pool.stopping = true;
  }
  pool.wake.notify_all();
  for (auto& t : pool.threads) t.join();
  pool.threads.clear();
  std::lock_guard lock(pool.mutex);
  pool.workers = 0;
  pool.stopping = false;
}

}  // namespace

void SetPassThreads(uint32_t threads) {
  gRequested.store(std::min(threads, kMaxThreads));
}

uint32_t PassThreads() {
  const uint32_t n = gRequested.load();
  return n == 0 ? DefaultThreads() : n;
}

void StartPassWorkers() {
  std::lock_guard guard(gStartStop);
  Pool& pool = ThePool();
  const uint32_t workers = PassThreads() - 1;
  if (pool.threads.size() == workers) return;
  Stop(pool);
  // Under the lock, so that every batch handed out from now on counts the new workers.
  std::lock_guard lock(pool.mutex);
  const uint64_t generation = pool.generation;
  for (uint32_t w = 0; w < workers; ++w) {
    pool.threads.emplace_back([&pool, w, generation] { WorkerLoop(pool, w + 1, generation); });
  }
  pool.workers = workers;
}

void StopPassWorkers() {
  std::lock_guard guard(gStartStop);
  Stop(ThePool());
}

void RunPassTasks(uint32_t tasks, PassTask task, void* arg) {
  Pool& pool = ThePool();
  std::lock_guard one(pool.run);
  std::unique_lock lock(pool.mutex);
  const uint32_t workers = pool.workers;
  if (workers == 0 || tasks <= 1) {
    lock.unlock();
    for (uint32_t t = 0; t < tasks; ++t) task(arg, t, 0);
    return;
  }
  pool.task = task;
  pool.arg = arg;
  pool.tasks = tasks;
  pool.next.store(0, std::memory_order_relaxed);
  pool.busy = workers;
  ++pool.generation;
  lock.unlock();
  pool.wake.notify_all();
  TakeTasks(pool, task, arg, tasks, 0);
  lock.lock();
  pool.done.wait(lock, [&] { return pool.busy == 0; });
}

}  // namespace velmora
