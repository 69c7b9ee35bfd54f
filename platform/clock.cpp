/*
 * Supplies ticks, local time and sleeping through one replaceable clock pointer. The real clock
 * asks the system, whereas the virtual one derives both tick and date from a single millisecond
 * counter that sleeping or Advance moves forward.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace velmora::platform {

namespace {

RealClock gRealClock;
// Not owned: an installed clock must outlive its use here.
std::atomic<ClockSource*> gClock{&gRealClock};

bool IsLeap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// The result for 31 January 09:05:00 is 30 whole days plus 9 h 5 min, or 2624700.
int64_t SecondsIntoYear(const LocalTime& t) {
  int64_t days = t.day - 1;
  for (int m = 1; m < t.month; ++m) days += DaysInMonth(t.year, m);
  return ((days * 24 + t.hour) * 60 + t.minute) * 60 + t.second;
}

}  // namespace

uint32_t RealClock::TickMs() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  // Truncation to 32 bits makes the tick wrap; unsigned subtraction of two ticks still gives the
  // right interval across one wrap.
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

LocalTime RealClock::Now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void RealClock::SleepMs(uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

VirtualClock::VirtualClock(uint32_t realMicrosPerSleep, LocalTime start)
    : realMicrosPerSleep_(realMicrosPerSleep) {
  SetLocalTime(start);
}

void VirtualClock::SetLocalTime(LocalTime t) {
  startYear_ = t.year;
  // Subtracting the time already elapsed makes Now() return t immediately, because Now() adds it
  // back.
  startSeconds_ = SecondsIntoYear(t) - static_cast<int64_t>(now_.load() / 1000);
}

uint32_t VirtualClock::TickMs() {
  return static_cast<uint32_t>(now_.load());
}

LocalTime VirtualClock::Now() {
  int year = startYear_.load();
  int64_t s = startSeconds_.load() + static_cast<int64_t>(now_.load() / 1000);
  // Carries whole years first, so the month loop below stays within twelve months.
  while (s >= (IsLeap(year) ? 366 : 365) * 86400LL) {
    s -= (IsLeap(year) ? 366 : 365) * 86400LL;
    ++year;
  }
  LocalTime t;
  t.year = year;
  int64_t days = s / 86400;
  int64_t rest = s % 86400;
  int month = 1;
  // days counts from 0: 31 days into the year leaves January and gives 1 February.
  while (days >= DaysInMonth(year, month)) {
    days -= DaysInMonth(year, month);
    ++month;
  }
  t.month = month;
  t.day = static_cast<int>(days) + 1;
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

void VirtualClock::SleepMs(uint32_t ms) {
  // Sleeps add up across threads: two threads sleeping 100 ms each move the clock by 200 ms.
  now_ += ms;
  slept_ += ms;
  if (realMicrosPerSleep_ > 0) {
    std::this_thread::sleep_for(std::chrono::microseconds(realMicrosPerSleep_));
  } else {
    std::this_thread::yield();
  }
}

void VirtualClock::Advance(uint32_t ms) {
  // slept_ is left alone, so SleptMs() counts only requested sleeps.
  now_ += ms;
}

ClockSource& Clock() {
  return *gClock.load();
}

void SetClock(ClockSource* clock) {
  gClock.store(clock ? clock : &gRealClock);
}

}  // namespace velmora::platform
