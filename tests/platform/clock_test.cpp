/*
 * Checks that virtual time moves only by what is slept or advanced, and that its calendar carries
 * over days, months and years. A ScopedClock puts the virtual clock behind the free functions
 * TickMs and SleepMs, so long sleeps can be tested by their totals. When the scope ends, the real
 * clock must be back.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace velmora::platform {
namespace {

TEST(VirtualClockTest, SleepAdvancesTickByTheTimeAsked) {
  VirtualClock clock(0);
  ScopedClock scope(clock);
  const uint32_t start = TickMs();
  SleepMs(100);
  SleepMs(8000);
  EXPECT_EQ(TickMs() - start, 8100u);
  EXPECT_EQ(clock.SleptMs(), 8100u);
}

TEST(VirtualClockTest, LocalTimeFollowsVirtualTimeAcrossMidnightAndYearEnd) {
  VirtualClock clock(0, {2023, 12, 31, 23, 59, 30});
  EXPECT_EQ(clock.Now().second, 30);
  // 45 seconds from 23:59:30 is 15 seconds past midnight, so every field from seconds to year has
  // to carry.
  clock.Advance(45'000);
  const LocalTime t = clock.Now();
  EXPECT_EQ(t.year, 2024);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 15);
}

TEST(VirtualClockTest, LeapDayIsCounted) {
  VirtualClock clock(0, {2024, 2, 28, 12, 0, 0});
  clock.Advance(24 * 3600 * 1000);
  EXPECT_EQ(clock.Now().month, 2);
  EXPECT_EQ(clock.Now().day, 29);
  clock.Advance(24 * 3600 * 1000);
  EXPECT_EQ(clock.Now().month, 3);
  EXPECT_EQ(clock.Now().day, 1);
}

TEST(VirtualClockTest, SeveralThreadsSleepingAtOnceAllAdvanceTheClock) {
  VirtualClock clock(0);
  ScopedClock scope(clock);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([] {
      for (int k = 0; k < 50; ++k) SleepMs(100);
    });
  }
  for (auto& t : threads) t.join();
  // Sleeps add up across threads, they do not overlap: 4 x 50 x 100 ms is 20,000 ms. An update
  // lost between threads would make the total smaller.
  EXPECT_EQ(clock.SleptMs(), 4u * 50u * 100u);
  EXPECT_EQ(TickMs(), 20'000u);
}

TEST(ClockTest, ScopedClockRestoresTheRealClock) {
  {
    VirtualClock clock(0);
    ScopedClock scope(clock);
    EXPECT_EQ(&Clock(), &clock);
  }
  EXPECT_NE(dynamic_cast<RealClock*>(&Clock()), nullptr);
}

TEST(RealClockTest, LocalTimeIsPlausible) {
  RealClock clock;
  const LocalTime t = clock.Now();
  EXPECT_GE(t.year, 2024);
  EXPECT_GE(t.month, 1);
  EXPECT_LE(t.month, 12);
}

}  // namespace
}  // namespace velmora::platform
