/*
 * Starts threads that choose their own scheduling class before running their body.
 */
#include "platform/thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <utility>

namespace velmora::platform {

bool SetCurrentThreadPriority(ThreadPriority priority) {
  if (priority == ThreadPriority::Normal) return true;
  // A real-time class is granted only with CAP_SYS_NICE or an RLIMIT_RTPRIO allowance.
  struct rlimit rl {};
  if (getrlimit(RLIMIT_RTPRIO, &rl) == 0 && rl.rlim_cur > 0) {
    sched_param sp{};
    // The soft limit is itself the highest real-time priority allowed, so a limit of 20 asks for
    // round-robin priority 20.
    sp.sched_priority = static_cast<int>(rl.rlim_cur);
    if (pthread_setschedparam(pthread_self(), SCHED_RR, &sp) == 0) return true;
  }
  return false;
}

std::thread StartThread(std::function<void()> body, ThreadPriority priority) {
  // The priority is set inside the new thread because the call acts on its caller; the result is
  // dropped, so the body runs either way.
  return std::thread([body = std::move(body), priority] {
    SetCurrentThreadPriority(priority);
    body();
  });
}

}  // namespace velmora::platform
