// Time services: millisecond tick, local time and sleep.
//
// Every wait in the program goes through Clock() so that tests can replace the real clock with a
// VirtualClock and run code with 100 ms polls or 30 s waits in milliseconds.
#pragma once

#include <atomic>
#include <cstdint>

namespace velmora::platform {

struct LocalTime {
  int year = 0;    // four digits
  int month = 0;   // 1..12
  int day = 0;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59
};

class ClockSource {
 public:
  virtual ~ClockSource() = default;
  // Milliseconds since an arbitrary start; wraps at 2^32. Any thread.
  virtual uint32_t TickMs() = 0;
  // The local wall-clock time. Any thread.
  virtual LocalTime Now() = 0;
  // Blocks the calling thread for about `ms` milliseconds of this clock's time. Any thread.
  virtual void SleepMs(uint32_t ms) = 0;
};

// The steady clock and the system's local time zone.
class RealClock final : public ClockSource {
 public:
  uint32_t TickMs() override;
  LocalTime Now() override;
  void SleepMs(uint32_t ms) override;
};

// Virtual time for tests. Time moves only when a thread sleeps (by the time it asked for) or when
// a test calls Advance; each sleep also yields a few real microseconds so that other threads can
// make progress. Safe for several threads sleeping and polling at once.
class VirtualClock final : public ClockSource {
 public:
  explicit VirtualClock(uint32_t realMicrosPerSleep = 50, LocalTime start = {2024, 1, 31, 9, 5, 0});
  uint32_t TickMs() override;
  LocalTime Now() override;
  void SleepMs(uint32_t ms) override;

  void Advance(uint32_t ms);
  // Total virtual milliseconds slept by all threads, for tests that check a wait's length.
  uint64_t SleptMs() const { return slept_.load(); }
  void SetLocalTime(LocalTime t);

 private:
  std::atomic<uint64_t> now_{0};
  std::atomic<uint64_t> slept_{0};
  std::atomic<int64_t> startSeconds_{0};  // seconds since midnight 1 Jan of start year, see Now()
  std::atomic<int> startYear_{2024};
  uint32_t realMicrosPerSleep_;
};

// The clock in use. Any thread.
ClockSource& Clock();
// Replaces the clock in use (nullptr restores the real clock). Call while no other thread runs.
void SetClock(ClockSource* clock);

inline uint32_t TickMs() {
  return Clock().TickMs();
}
inline void SleepMs(uint32_t ms) {
  Clock().SleepMs(ms);
}
inline LocalTime Now() {
  return Clock().Now();
}

// Installs a clock for the lifetime of a scope (tests).
class ScopedClock {
 public:
  explicit ScopedClock(ClockSource& clock) { SetClock(&clock); }
  ~ScopedClock() { SetClock(nullptr); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace velmora::platform
