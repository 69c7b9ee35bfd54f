// Thread start with a priority.
#pragma once

#include <functional>
#include <thread>

namespace velmora::platform {

enum class ThreadPriority { Normal, Highest };

// Starts `body` on a new thread. With Highest the thread asks for the highest priority the
// platform grants an unprivileged process (a real-time class where permitted, otherwise the
// normal class unchanged); a refusal is not an error.
std::thread StartThread(std::function<void()> body,
                        ThreadPriority priority = ThreadPriority::Normal);

// Applies `priority` to the calling thread; returns true when the platform accepted it.
bool SetCurrentThreadPriority(ThreadPriority priority);

}  // namespace velmora::platform
