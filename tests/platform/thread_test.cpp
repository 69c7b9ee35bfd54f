/*
 * Starts one thread at the default priority and one at the highest, then joins both; the sum 1 + 2
 * shows that both bodies ran.
 */
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace velmora::platform {
namespace {

TEST(ThreadTest, StartThreadRunsTheBodyAtEitherPriority) {
  std::atomic<int> ran{0};
  std::thread a = StartThread([&] { ran += 1; });
  std::thread b = StartThread([&] { ran += 2; }, ThreadPriority::Highest);
  a.join();
  b.join();
  EXPECT_EQ(ran.load(), 3);
}

}  // namespace
}  // namespace velmora::platform
