// A small pool of worker threads that share the pass building: the tasks of a head-data sweep
// (groups of nozzle bands) touch no common rows, counters or output lines, so each can run on its
// own thread.
//
// The pool is started once for a job (print base setup) and stopped when the job's buffers are
// freed; a pass only hands out its tasks and waits for them.
#pragma once

#include <cstdint>

namespace velmora {

// Threads that build a pass, the calling thread included: 0 picks the machine's spare cores
// (hardware threads minus one, at least 1, at most 3, the tasks of a sweep); tests and benchmarks
// set it, larger values count as 3. Any thread, not while a pass is being built.
void SetPassThreads(uint32_t threads);
uint32_t PassThreads();

// Starts the workers PassThreads() asks for (keeps running ones when the count is unchanged).
// Thread of the print base setup, or the pass-building thread between passes.
void StartPassWorkers();

// Joins the workers. Thread that frees the job's buffers; no pass may be running.
void StopPassWorkers();

// Runs task(arg, t, worker) for t = 0 .. tasks - 1 on the calling thread and the pool's workers
// and returns when all have finished. `worker` (0 .. PassThreads() - 1) is the same for tasks run
// on the same thread during this call. Without started workers everything runs on the caller.
// Pass-building thread; one call at a time.
using PassTask = void (*)(void* arg, uint32_t task, uint32_t worker);
void RunPassTasks(uint32_t tasks, PassTask task, void* arg);

}  // namespace velmora
