// Reconnection: the schedule of attempts and waits, in virtual time.
#include <gtest/gtest.h>

#include <atomic>
#include <regex>

#include "link/command_packet.h"
#include "link/transmit.h"
#include "transmit/link_fixture.h"

namespace velmora::test {
namespace {

using Reconnecting = LinkFixture;

TEST_F(Reconnecting, GivesUpAfterSixAttemptsAndThirtySeconds) {
  ASSERT_TRUE(OpenDevice());
  printer_.SetPresent(false);
  const uint64_t slept = clock_.SleptMs();
  EXPECT_FALSE(Reconnect(*job_));
  // Six attempts have five pauses between them, growing by a second each time: 4 + 5 + 6 + 7 + 8 =
  // 30 seconds. No pause follows the last attempt.
  EXPECT_EQ(clock_.SleptMs() - slept, 4000u + 5000 + 6000 + 7000 + 8000);
  EXPECT_EQ(job_->hDevice.load(), nullptr);

  const std::vector<std::string> lines = LogLines();
  std::vector<int> attempts;
  // The group captures the attempt number, and the error code may be negative.
  const std::regex failed("^第(\\d+)连接失败\\(error code:-?\\d+\\),继续尝试连接\\.\\.\\.$");
  for (const std::string& line : lines) {
    std::smatch m;
    if (std::regex_match(line, m, failed)) attempts.push_back(std::stoi(m[1]));
  }
  // The sixth failure has no numbered line, since no further attempt follows; the closing message
  // counted below takes its place.
  EXPECT_EQ(attempts, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(CountLog("重新连接..."), 1u);
  size_t givenUp = 0;
  // Compared as a whole line, because the numbered messages contain the same words.
  for (const std::string& line : lines) givenUp += line == "连接失败\r";
  EXPECT_EQ(givenUp, 1u);
}

TEST_F(Reconnecting, SucceedsOnTheThirdAttempt) {
  // The device is there but answers the link check only from the third check on.
  std::atomic<int> checks{0};
  printer_.SetResponder([&](const HostMessage& cmd, FakeUsbPrinter& p) {
    // The kind is tested first, so that other packets do not raise the count.
    if (cmd.Kind() == 10 && ++checks >= 3) p.QueueReply(ReplyWords({10, 1, 4}));
  });
  const uint64_t slept = clock_.SleptMs();
  EXPECT_TRUE(Reconnect(*job_));
  EXPECT_EQ(checks.load(), 3);
  // Each opened device costs 200 ms around its link check, and the two failures add pauses of 4000
  // and 5000 ms, 9600 ms in all. An absent printer does not incur the 200 ms.
  EXPECT_EQ(clock_.SleptMs() - slept, 200u + 4000 + 200 + 5000 + 200);
  EXPECT_NE(job_->hDevice.load(), nullptr);
  EXPECT_EQ(CountLog("连接失败(error code:"), 2u);
}

TEST_F(Reconnecting, TheOperatorsStopEndsTheWaitAtOnce) {
  printer_.SetPresent(false);
  job_->hostCancel = 1;  // Stop pressed: no pause between attempts is waited out
  const uint64_t slept = clock_.SleptMs();
  EXPECT_FALSE(Reconnect(*job_));
  EXPECT_EQ(clock_.SleptMs() - slept, 0u);
  // The first attempt is still made and its failure logged; the stop takes effect at the pause
  // that would follow.
  EXPECT_EQ(CountLog("连接失败(error code:"), 1u);
}

TEST_F(Reconnecting, StopsEarlyWhenTheLinkIsStopped) {
  printer_.SetPresent(false);
  job_->jobClosing = 1;
  job_->txRunning = 0;
  const uint64_t slept = clock_.SleptMs();
  EXPECT_FALSE(Reconnect(*job_));
  EXPECT_EQ(clock_.SleptMs() - slept, 0u);
  // A link that is being shut down ends the attempts without the closing message of a real
  // give-up.
  EXPECT_EQ(CountLog("连接失败\r"), 0u);
}

}  // namespace
}  // namespace velmora::test
