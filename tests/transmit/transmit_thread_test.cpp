// The transmit thread end to end against the scripted printer: start, swaths, job-control
// commands, pause and continue, cancel, and stopping while it waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <regex>
#include <vector>

#include "base/byte_order.h"
#include "link/transmit.h"
#include "pipeline/job_link.h"
#include "pipeline/swath_queue.h"
#include "transmit/link_fixture.h"

namespace velmora::test {
namespace {

class TransmitThreadTest : public LinkFixture {
 protected:
  ~TransmitThreadTest() override {
    // Never leave a thread behind, whatever a test did.
    if (job_->hTxThread.load() != nullptr) LinkStop(*job_);
  }

  // Puts `count` ready swaths of `bytes` bytes each into the ring, numbered from 1.
  void QueueReadySwaths(int count, uint32_t bytes) {
    data_.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      Swath& slot = job_->swathSlots[i];
      data_[i].assign(bytes, static_cast<uint8_t>(0x10 + i));
      slot.data = data_[i].data();
      slot.dataLength = bytes;
      SetSwathNumberOf(slot, static_cast<uint32_t>(i + 1));
      SetSwathStartPos(slot, 100);
      SetSwathEndPos(slot, 900);
      slot.state = kSwathReady;
    }
    job_->queueWriteIndex = static_cast<uint8_t>(count % kSwathSlots);
    job_->queueCount = static_cast<uint8_t>(count);
  }

  bool AllSlotsFree() const {
    return std::all_of(std::begin(job_->swathSlots), std::end(job_->swathSlots),
                       [](const Swath& s) { return s.state == kSwathFree; });
  }

  size_t CountKind(uint16_t kind) const {
    const std::vector<uint16_t> kinds = printer_.CommandKinds();
    return static_cast<size_t>(std::count(kinds.begin(), kinds.end(), kind));
  }

  std::vector<std::vector<uint8_t>> data_;
};

TEST_F(TransmitThreadTest, WithoutAPrinterTheLinkDoesNotStart) {
  printer_.SetPresent(false);
  EXPECT_FALSE(LinkStart(*job_));
  EXPECT_EQ(job_->txRunning.load(), 0);
  EXPECT_EQ(job_->txFailed.load(), 1);
  EXPECT_EQ(job_->errorCode.load(), 31);
  EXPECT_EQ(job_->hTxThread.load(), nullptr);
  EXPECT_EQ(CountLog("无法开启目标设备，请确认连线已经正确或驱动已经安装成功 0-0-1"), 1u);
  EXPECT_EQ(ui_.MessageCount(), 1u);
}

TEST_F(TransmitThreadTest, SwathsCommandsAndAnOrderlyStop) {
  printer_.SetResponder(CooperativePrinter{.room = 0xFFFFFFFF, .printedLines = 1234});
  QueueReadySwaths(3, 640);
  ASSERT_TRUE(LinkStart(*job_));
  EXPECT_EQ(CountLog("Link Start 000-1"), 1u);
  ASSERT_TRUE(LinkStart(*job_));  // a running link is kept
  ASSERT_TRUE(WaitFor([&] { return AllSlotsFree(); }));
  EXPECT_EQ(job_->printedLines.load(), 1234u);

  // Every swath went out as its packet and then its data.
  std::vector<HostMessage> swaths;
  std::vector<HostMessage> data;
  for (const HostMessage& m : printer_.Messages()) {
    if (m.longFrames)
      data.push_back(m);
    else if (m.Kind() == 4)
      swaths.push_back(m);
  }
  ASSERT_EQ(swaths.size(), 3u);
  ASSERT_EQ(data.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(swaths[i].U32(8), 640u);
    EXPECT_EQ(swaths[i].U32(48), i + 1);  // header swath number at packet byte 48
    EXPECT_EQ(data[i].bytes, data_[i]);
  }

  EXPECT_TRUE(SendCommand(5, *job_));
  EXPECT_EQ(CountLog("Rx 作业结束"), 1u);

  LinkStop(*job_);
  EXPECT_EQ(job_->txRunning.load(), 0);
  EXPECT_EQ(job_->txFailed.load(), 1);
  EXPECT_EQ(job_->hTxThread.load(), nullptr);
  EXPECT_EQ(job_->hDevice.load(), nullptr);
  // Ended by the closing flag or by the cleared running flag, whichever it saw first.
  EXPECT_EQ(CountLog("Task end(2)!") + CountLog("Task end(1)!"), 1u) << LogText();
  EXPECT_EQ(CountLog("强行退出TX线程"), 0u);
  EXPECT_EQ(CountLog("Tx task end delay:"), 1u);

  // With the thread stopped a command fails at once.
  EXPECT_FALSE(SendCommand(5, *job_));
}

TEST_F(TransmitThreadTest, TheJobLinkInterfaceDrivesTheSameThread) {
  TransmitLink link;
  JobLink& jobLink = link;
  ASSERT_EQ(jobLink.LinkStart(*job_), 1);
  EXPECT_EQ(jobLink.SendCommand(3, *job_), 1);
  EXPECT_EQ(CountKind(3), 1u);
  jobLink.LinkStop(*job_);
  EXPECT_EQ(job_->txFailed.load(), 1);
  EXPECT_EQ(jobLink.SendCommand(3, *job_), 0);
}

TEST_F(TransmitThreadTest, PausePressedTwiceThenContinue) {
  std::atomic<bool> paused{false};
  printer_.SetResponder([&](const HostMessage& cmd, FakeUsbPrinter& p) {
    switch (cmd.Kind()) {
      case 7:
        paused = true;
        p.QueueReply(ReplyWords({7, 1, 3}));
        break;
      case 10:
        p.QueueReply(ReplyWords({10, 1, static_cast<uint16_t>(paused ? 3 : 4)}));
        break;
      case 8:
        paused = false;
        p.QueueReply(ReplyWords({8, 1, 4}));
        break;
      default:
        CooperativePrinter{}(cmd, p);
    }
  });
  job_->queueOpen = 1;  // swaths have been flowing
  ASSERT_TRUE(LinkStart(*job_));
  NoteJobState(*job_, 1, 0, 0);
  NoteJobState(*job_, 1, 0, 0);
  EXPECT_EQ(CountLog("CMM0: Pause-1, Cancel-0"), 1u);
  ASSERT_TRUE(WaitFor([&] { return job_->printerPause == 1 && CountKind(10) >= 2; }));
  EXPECT_EQ(CountKind(7), 1u);  // one pause, then state queries while the printer is paused
  EXPECT_EQ(CountKind(8), 0u);

  NoteJobState(*job_, 0, 0, 0);  // Continue
  ASSERT_TRUE(WaitFor([&] { return job_->printerPause == 0; }));
  EXPECT_EQ(CountKind(8), 1u);
  const size_t commands = printer_.CommandKinds().size();
  platform::SleepMs(3000);  // nothing more to say while printing goes on
  EXPECT_EQ(printer_.CommandKinds().size(), commands);
  LinkStop(*job_);
}

TEST_F(TransmitThreadTest, PcCancelIsSentUntilThePrinterConfirms) {
  int cancels = 0;
  printer_.SetResponder([&](const HostMessage& cmd, FakeUsbPrinter& p) {
    if (cmd.Kind() == 9) {
      // The printer needs two requests before it confirms.
      p.QueueReply(ReplyWords({9, static_cast<uint16_t>(++cancels < 2 ? 2 : 1), 2}));
    } else {
      CooperativePrinter{}(cmd, p);
    }
  });
  QueueReadySwaths(3, 320);
  job_->queueOpen = 1;
  NoteJobState(*job_, 0, 1, 0);
  ASSERT_TRUE(LinkStart(*job_));
  ASSERT_TRUE(WaitFor([&] { return job_->txFailed == 1; }));
  EXPECT_EQ(CountLog("Task end(3)!"), 1u);
  EXPECT_EQ(job_->printerCancel.load(), 1);
  EXPECT_EQ(CountKind(4), 0u);  // no swath once cancelled
  EXPECT_EQ(CountKind(9), 2u);
  EXPECT_FALSE(SendCommand(5, *job_));
  LinkStop(*job_);
}

TEST_F(TransmitThreadTest, LinkStopWhileThePrinterHasNoRoom) {
  printer_.SetResponder(CooperativePrinter{.room = 0});
  QueueReadySwaths(3, 640);
  ASSERT_TRUE(LinkStart(*job_));
  ASSERT_TRUE(WaitFor([&] { return CountKind(12) >= 5; }));  // waiting for room
  LinkStop(*job_);
  EXPECT_EQ(job_->txFailed.load(), 1);
  EXPECT_EQ(job_->hTxThread.load(), nullptr);
  EXPECT_EQ(CountKind(4), 0u);
  EXPECT_EQ(CountLog("强行退出TX线程"), 0u);
  const std::regex delay("Tx task end delay:(\\d+)ms");
  std::smatch m;
  const std::string text = LogText();
  ASSERT_TRUE(std::regex_search(text, m, delay));
  EXPECT_LT(std::stoi(m[1]), 20200);                           // well within the stop time
  EXPECT_EQ(job_->swathSlots[0].state.load(), kSwathSending);  // not sent, not freed
}

TEST_F(TransmitThreadTest, AStopDuringReconnectionEndsItsWaits) {
  QueueReadySwaths(3, 320);
  printer_.SetResponder([&](const HostMessage& cmd, FakeUsbPrinter& p) {
    if (cmd.Kind() == 4) {
      p.SetPresent(false);  // the cable is pulled under the first swath
      // Five seconds into the reconnection the link is asked to stop, as LinkStop does.
      clock_.After(5000, [this] {
        job_->jobClosing = 1;
        job_->txRunning = 0;
      });
      return;
    }
    CooperativePrinter{}(cmd, p);
  });
  ASSERT_TRUE(LinkStart(*job_));
  ASSERT_TRUE(WaitFor([&] { return job_->txFailed == 1; }));
  EXPECT_EQ(CountLog("重新连接..."), 1u);
  EXPECT_EQ(CountLog("第1连接失败"), 1u);
  EXPECT_EQ(CountLog("第3连接失败"), 0u);
  EXPECT_EQ(CountLog("连接失败\r"), 0u);
  EXPECT_EQ(job_->errorCode.load(), 0);  // stopping is not a link failure
  EXPECT_EQ(ui_.MessageCount(), 0u);
  LinkStop(*job_);
  EXPECT_EQ(job_->hTxThread.load(), nullptr);
}

TEST_F(TransmitThreadTest, ABrokenLinkEndsTheThreadWithErrorSeventeen) {
  QueueReadySwaths(3, 320);
  printer_.SetResponder([&](const HostMessage& cmd, FakeUsbPrinter& p) {
    if (cmd.Kind() == 4) {
      p.SetPresent(false);
      return;
    }
    CooperativePrinter{}(cmd, p);
  });
  ASSERT_TRUE(LinkStart(*job_));
  ASSERT_TRUE(WaitFor([&] { return job_->txFailed == 1; }));
  EXPECT_EQ(job_->errorCode.load(), 17);
  EXPECT_EQ(CountLog("Task end(1)!"), 1u);
  EXPECT_EQ(CountLog("第5连接失败"), 1u);
  LinkStop(*job_);
}

TEST_F(TransmitThreadTest, AThreadThatEndedIsReplacedByTheNextStart) {
  ASSERT_TRUE(LinkStart(*job_));
  job_->jobClosing = 1;
  ASSERT_TRUE(WaitFor([&] { return job_->txFailed == 1; }));
  job_->jobClosing = 0;
  ASSERT_TRUE(LinkStart(*job_));
  EXPECT_TRUE(SendCommand(3, *job_));  // answered by the new thread
  LinkStop(*job_);
  EXPECT_EQ(CountLog("Task end("), 2u);
}

}  // namespace
}  // namespace velmora::test
