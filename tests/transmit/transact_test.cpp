// One exchange with the printer: skipped replies, repeats, reconnection, buffer room.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "base/byte_order.h"
#include "link/transmit.h"
#include "link/usb_transport.h"
#include "transmit/link_fixture.h"

namespace velmora::test {
namespace {

// These tests run whole exchanges through the in-process USB backend. The responder plays the
// printer, Received shows what reached it and in which order, and the virtual clock shows how long
// the sender waited.
class Exchanges : public LinkFixture {
 protected:
  // Opening the device leaves no message with the printer, so Received lists only what the test
  // itself caused.
  void SetUp() override {
    LinkFixture::SetUp();
    ASSERT_TRUE(OpenDevice());
  }

  // Besides building the packet this sets the awaited kind in the job, which decides which replies
  // the exchange accepts.
  std::vector<uint8_t> Command(uint8_t kind) {
    std::vector<uint8_t> packet(kCommandPacketBytes, 0);
    PutU16(packet.data(), kind);
    job_->awaitedReply = kind;
    return packet;
  }

  // The number, length and steps put here come back in the log lines of the swath, such as "Tx
  // Swath7(0) size:640".
  std::vector<uint8_t> SwathPacket(uint32_t number, uint32_t length, uint32_t steps) {
    std::vector<uint8_t> packet = Command(kCmdSwath);
    PutU32(packet.data() + 8, length);
    PutU32(packet.data() + 48, number);
    PutU32(packet.data() + 56, steps);
    return packet;
  }

  // The messages the printer received, as kinds; long-frame messages show as 0xFFFF.
  std::vector<uint16_t> Received() const {
    std::vector<uint16_t> kinds;
    for (const HostMessage& m : printer_.Messages())
      kinds.push_back(m.longFrames ? 0xFFFF : m.Kind());
    return kinds;
  }
};

TEST_F(Exchanges, RepliesOfOtherKindsAreSkippedWithoutResending) {
  // If they were interpreted, the first reply would note a cancel and the second 50 printed lines;
  // the checks below rule out both.
  printer_.SetResponder([](const HostMessage&, FakeUsbPrinter& p) {
    p.QueueReply(ReplyWords({9, 1, 2}));
    p.QueueReply(ReplyWords({4, 1, 4, 0, 0, 50}));
    p.QueueReply(ReplyWords({3, 1}));
  });
  const std::vector<uint8_t> packet = Command(3);
  EXPECT_EQ(Transact(*job_, packet.data(), packet.size(), nullptr, 0), 1);
  EXPECT_EQ(Received(), (std::vector<uint16_t>{3}));
  EXPECT_EQ(printer_.QueuedPackets(), 0u);
  EXPECT_EQ(job_->printerCancel.load(), 0);  // the skipped replies were not interpreted
  EXPECT_EQ(job_->printedLines.load(), 0u);
  EXPECT_EQ(CountLog("Tx Cmm 3-3(0)"), 1u);
}

TEST_F(Exchanges, UnreadablePacketsAreSkipped) {
  // An unknown position word, and a packet whose word 11 claims more than 48 data words: both
  // come back as empty messages and the next reply is read.
  printer_.SetResponder([](const HostMessage&, FakeUsbPrinter& p) {
    // All three packets carry the words {3, 1}. Had one been taken for the awaited reply, the
    // exchange would have ended early and left packets queued. The count 49 is the first one above
    // the limit of 48.
    p.QueueRaw(RawPacket(0x1234, 2, {3, 1}));
    p.QueueRaw(RawPacket(kFrameOnly, 200, {3, 1}));
    p.QueueRaw(RawPacket(kFrameOnly, 49, {3, 1}));
    p.QueueReply(ReplyWords({3, 1}));
  });
  const std::vector<uint8_t> packet = Command(3);
  EXPECT_EQ(Transact(*job_, packet.data(), packet.size(), nullptr, 0), 1);
  EXPECT_EQ(Received(), (std::vector<uint16_t>{3}));
  EXPECT_EQ(printer_.QueuedPackets(), 0u);
}

TEST_F(Exchanges, ARefusedSwathWaitsForRoomAndIsSentAgain) {
  int swathReplies = 0;
  // Only the first swath reply refuses, with status 2. The buffer query is answered with the
  // largest room, so the wait for room ends at once.
  printer_.SetResponder([&](const HostMessage& cmd, FakeUsbPrinter& p) {
    if (cmd.Kind() == 12) {
      p.QueueReply(ReplyWords({12, 1, 4, 0, 0xFFFF, 0xFFFF}));
    } else if (cmd.Kind() == 4) {
      p.QueueReply(
          ReplyWords({4, static_cast<uint16_t>(++swathReplies == 1 ? 2 : 1), 4, 0, 0, 40}));
    }
  });
  std::vector<uint8_t> data(640);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  const std::vector<uint8_t> packet = SwathPacket(7, 640, 0);
  EXPECT_EQ(Transact(*job_, packet.data(), packet.size(), data.data(), 640), 1);
  // A refusal repeats the whole sequence of buffer query, swath packet and data, not just the
  // packet.
  EXPECT_EQ(Received(), (std::vector<uint16_t>{12, 4, 0xFFFF, 12, 4, 0xFFFF}));
  const std::vector<HostMessage> messages = printer_.Messages();
  EXPECT_EQ(messages[2].bytes, data);
  EXPECT_EQ(messages[5].bytes, data);
  EXPECT_EQ(messages[0].U32(8), 640u);  // the buffer query names the bytes to come
  EXPECT_EQ(CountLog("Tx Swath7(0) size:640"), 1u);
  EXPECT_EQ(CountLog("Tx Swath7(1) size:640"), 1u);
  EXPECT_EQ(CountLog("Swath007 sended:"), 1u);
  EXPECT_EQ(job_->printedLines.load(), 40u);
}

TEST_F(Exchanges, ARefusedSwathIsDroppedOnceThePcCancelled) {
  printer_.SetResponder([&](const HostMessage& cmd, FakeUsbPrinter& p) {
    if (cmd.Kind() == 4) {
      // This runs while the command packet is being delivered, before its data. The data still
      // goes out, but the refusal no longer leads to a repeat, and Transact returns 1 as for a
      // finished swath.
      job_->hostCancel = 1;  // the operator cancels while the swath is on its way
      p.QueueReply(ReplyWords({4, 2, 4}));
    } else {
      p.QueueReply(ReplyWords({12, 1, 4, 0, 0xFFFF, 0xFFFF}));
    }
  });
  std::vector<uint8_t> data(320, 1);
  const std::vector<uint8_t> packet = SwathPacket(3, 320, 0);
  EXPECT_EQ(Transact(*job_, packet.data(), packet.size(), data.data(), 320), 1);
  EXPECT_EQ(Received(), (std::vector<uint16_t>{12, 4, 0xFFFF}));
  EXPECT_EQ(CountLog("Sending swath, but rip cancel job"), 1u);
}

TEST_F(Exchanges, ARefusedCommandIsRepeatedAfterHalfASecond) {
  int replies = 0;
  printer_.SetResponder([&](const HostMessage&, FakeUsbPrinter& p) {
    p.QueueReply(ReplyWords({3, static_cast<uint16_t>(++replies < 3 ? 2 : 1)}));
  });
  const std::vector<uint8_t> packet = Command(3);
  const uint64_t slept = clock_.SleptMs();
  EXPECT_EQ(Transact(*job_, packet.data(), packet.size(), nullptr, 0), 1);
  EXPECT_EQ(Received(), (std::vector<uint16_t>{3, 3, 3}));
  // Two refusals cost 500 ms each, and the accepted third try adds no wait.
  EXPECT_EQ(clock_.SleptMs() - slept, 1000u);
  // The number in brackets counts the repeats from 0, so the third try shows 2.
  EXPECT_EQ(CountLog("Tx Cmm 3-3(2)"), 1u);
}

TEST_F(Exchanges, JobCreateIsRepeatedWhileThePrinterGetsReadyThenFails) {
  int replies = 0;
  printer_.SetResponder([&](const HostMessage&, FakeUsbPrinter& p) {
    p.QueueReply(ReplyWords({2, 0, 0, static_cast<uint16_t>(++replies < 3 ? 0x53 : 1)}));
  });
  const std::vector<uint8_t> packet = Command(2);
  const uint64_t slept = clock_.SleptMs();
  EXPECT_EQ(Transact(*job_, packet.data(), packet.size(), nullptr, 0), 0);
  EXPECT_EQ(Received(), (std::vector<uint16_t>{2, 2, 2}));
  // Each of the two refusals with 0x53 costs 2000 ms in HandleReply and 500 ms before the repeat.
  // The third, with readiness 1, fails without a wait.
  EXPECT_EQ(clock_.SleptMs() - slept, 2u * (2000 + 500));
  EXPECT_EQ(CountLog("FW错误 REPLY FAIL"), 1u);
}

TEST_F(Exchanges, ABrokenSendReconnectsAndResends) {
  // The failed write never reaches the printer, so its packet is missing from Received.
  printer_.FailWrites(1);
  const std::vector<uint8_t> packet = Command(5);
  EXPECT_EQ(Transact(*job_, packet.data(), packet.size(), nullptr, 0), 1);
  // The failed write, the link check of the reconnection, the packet again.
  EXPECT_EQ(Received(), (std::vector<uint16_t>{10, 5}));
  EXPECT_EQ(CountLog("send(CMM) fail!"), 1u);
  EXPECT_EQ(CountLog("连接1成功!"), 1u);
  // Both lines show (0): sending again after a reconnection does not count as a repeat.
  EXPECT_EQ(CountLog("Tx Cmm 5-5(0)"), 2u);
}

TEST_F(Exchanges, ABrokenDataTransferResendsThePacketToo) {
  bool failedOnce = false;
  printer_.SetResponder([&](const HostMessage& cmd, FakeUsbPrinter& p) {
    CooperativePrinter{}(cmd, p);
    if (cmd.Kind() == 4 && !failedOnce) {
      failedOnce = true;
      // Set while the command packet is being delivered, so the next write, the data, is the one
      // that fails.
      p.FailWrites(1);  // the data transfer behind this packet breaks
    }
  });
  std::vector<uint8_t> data(320, 9);
  const std::vector<uint8_t> packet = SwathPacket(2, 320, 0);
  EXPECT_EQ(Transact(*job_, packet.data(), packet.size(), data.data(), 320), 1);
  // After the reconnection, whose link check is the 10, the swath packet and its data are sent
  // again, but the buffer query is not.
  EXPECT_EQ(Received(), (std::vector<uint16_t>{12, 4, 10, 4, 0xFFFF}));
  EXPECT_EQ(CountLog("send(DATA) fail!"), 1u);
}

TEST_F(Exchanges, NoReplyReconnectsAndResends) {
  int commands = 0;
  printer_.SetResponder([&](const HostMessage& cmd, FakeUsbPrinter& p) {
    // Only commands of kind 3 are counted, so the link check of the reconnection is answered
    // normally.
    if (cmd.Kind() == 3 && ++commands == 1) return;  // the first one goes unanswered
    CooperativePrinter{}(cmd, p);
  });
  const std::vector<uint8_t> packet = Command(3);
  EXPECT_EQ(Transact(*job_, packet.data(), packet.size(), nullptr, 0), 1);
  EXPECT_EQ(Received(), (std::vector<uint16_t>{3, 10, 3}));
  EXPECT_EQ(CountLog("Rec fail!"), 1u);
}

TEST_F(Exchanges, AFailedReconnectionIsErrorSeventeen) {
  // The printer disappears without a reply. The read fails, and the reconnection finds no device,
  // so Transact gives up and returns 0.
  printer_.SetResponder([&](const HostMessage&, FakeUsbPrinter& p) { p.SetPresent(false); });
  const std::vector<uint8_t> packet = Command(3);
  EXPECT_EQ(Transact(*job_, packet.data(), packet.size(), nullptr, 0), 0);
  EXPECT_EQ(job_->errorCode.load(), 17);
  EXPECT_EQ(CountLog("重新连接失败!"), 1u);
  EXPECT_EQ(ui_.MessageCount(), 1u);
}

TEST_F(Exchanges, ASwathOfAStoppingJobIsNotSent) {
  job_->hostCancel = 1;
  std::vector<uint8_t> data(320, 1);
  const std::vector<uint8_t> packet = SwathPacket(4, 320, 0);
  // Success is returned although nothing was sent, not even the buffer query.
  EXPECT_EQ(Transact(*job_, packet.data(), packet.size(), data.data(), 320), 1);
  EXPECT_TRUE(printer_.Messages().empty());
  EXPECT_EQ(CountLog("Tx swathing... bur quit!"), 1u);
}

TEST_F(Exchanges, AnEmptySwathIsSentWithoutBufferQuery) {
  // With length 0 there are neither data frames to follow nor room to ask for, so the packet goes
  // out alone.
  const std::vector<uint8_t> packet = SwathPacket(5, 0, 1234);
  EXPECT_EQ(Transact(*job_, packet.data(), packet.size(), nullptr, 0), 1);
  EXPECT_EQ(Received(), (std::vector<uint16_t>{4}));
  EXPECT_EQ(CountLog("Tx empty Swath5(0)  steps:1234"), 1u);
  EXPECT_EQ(CountLog("sended"), 0u);
}

TEST_F(Exchanges, BufferWaitPollsUntilThereIsRoom) {
  int queries = 0;
  printer_.SetResponder([&](const HostMessage&, FakeUsbPrinter& p) {
    const uint16_t room = ++queries < 3 ? 100 : 500;
    // The room is in words 4 and 5, low word first, unlike the line count of a swath reply. Read
    // the other way round, 100 would already be far more than enough.
    p.QueueReply(ReplyWords({12, 1, 1, 0, room, 0}));
  });
  const uint64_t slept = clock_.SleptMs();
  WaitPrinterBuffer(*job_, 1000);  // needs 500 words of room
  EXPECT_EQ(queries, 3);
  // Two polls without enough room cost 500 ms each; exactly 500 words are enough to end the wait.
  EXPECT_EQ(clock_.SleptMs() - slept, 1000u);
}

TEST_F(Exchanges, BufferWaitNotesPrinterStates) {
  struct Case {
    uint16_t state;
    uint8_t pause;
    uint8_t cancel;
  };
  // The flags carry over from case to case, so states 4 and 6 each follow a 3 whose pause they
  // must clear. State 2 sets the pause along with the cancel here, whereas in a swath reply it
  // clears the pause.
  for (const Case c : {Case{3, 1, 0}, Case{4, 0, 0}, Case{3, 1, 0}, Case{6, 0, 0}, Case{2, 1, 1}}) {
    printer_.SetResponder([&](const HostMessage&, FakeUsbPrinter& p) {
      p.QueueReply(ReplyWords({12, 1, c.state, 0, 0xFFFF, 0}));
    });
    WaitPrinterBuffer(*job_, 10);
    EXPECT_EQ(job_->printerPause.load(), c.pause);
    EXPECT_EQ(job_->printerCancel.load(), c.cancel);
  }
}

TEST_F(Exchanges, BufferWaitEndsWhenTheJobMustStop) {
  printer_.SetResponder([&](const HostMessage&, FakeUsbPrinter& p) {
    p.QueueReply(ReplyWords({12, 1, 4, 0, 0, 0}));  // never any room
  });
  // The action runs on the thread that sleeps inside WaitPrinterBuffer, so the cancel arrives in
  // the middle of the wait. The message is due every 5 s, hence two of them before 12 s.
  clock_.After(12000, [this] { job_->hostCancel = 1; });
  WaitPrinterBuffer(*job_, 1000);
  EXPECT_GE(clock_.TickMs(), 12000u);
  EXPECT_EQ(CountLog("Fw buffer wait 5s..."), 2u);
}

TEST_F(Exchanges, BufferWaitWithoutRoomFieldKeepsWaiting) {
  int queries = 0;
  printer_.SetResponder([&](const HostMessage&, FakeUsbPrinter& p) {
    if (++queries < 4) {
      // A missing room field counts as no room: the wait goes on until the fourth reply names
      // enough.
      p.QueueReply(ReplyWords({12, 1, 4}));  // too short to say how much room there is
    } else {
      p.QueueReply(ReplyWords({12, 1, 4, 0, 0xFFFF, 0xFFFF}));
    }
  });
  WaitPrinterBuffer(*job_, 1000);
  EXPECT_EQ(queries, 4);
}

}  // namespace
}  // namespace velmora::test
