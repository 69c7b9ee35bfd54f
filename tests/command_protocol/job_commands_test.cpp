// Job-control packets and their hand-over to the transmit thread.
#include <gtest/gtest.h>

#include <cstring>

#include "base/byte_order.h"
#include "link/command_packet.h"
#include "params/printer_parameters.h"
#include "pipeline/print_job.h"
#include "platform/clock.h"
#include "transmit/link_fixture.h"

namespace velmora::test {
namespace {

using JobCommands = LinkFixture;

// The transmit thread's outcome of the job thread's latest hand-over.
void Answer(PrintJob& job, uint8_t state) {
  // The number is stored before the state, so the new state never stands beside the number of an
  // earlier hand-over, which the wait would not accept.
  job.cmdReplySequence = job.cmdSequence.load();
  job.cmdReplyState = state;
}

struct CreateCase {
  uint16_t yResolution;
  uint8_t headLayout;
  uint16_t headBVerticalOffset;
  uint8_t seamless;
  uint32_t imageLines;
  uint16_t copies;
  // The fields from here on are expected results; those above are set on the job.
  int32_t layerDelay;
  uint32_t gap;
  uint32_t totalLines;
};

// In these cases layout 0x30 has a gap of layer delay - head-B offset - 800, and the other layouts
// a gap of one yResolution. Without seamless the gap is added to every copy, (1000 + 2219) * 3 =
// 9657; with it the gap is added once, 4 * 500 + 3879 = 5879.
TEST_F(JobCommands, JobCreateFieldsLayerDelayAndGap) {
  const CreateCase cases[] = {
      {600, 0x10, 0, 0, 1000, 2, 1559, 600, (1000 + 600) * 2},
      {1200, 0x30, 100, 0, 1000, 3, 3119, 3119 - 100 - 800, (1000 + 2219) * 3},
      {1800, 0x30, 0, 1, 500, 4, 4679, 4679 - 800, 4 * 500 + 3879},
      {2400, 0x20, 0, 1, 10, 0, 6239, 2400, 2400},
      // A head-B offset beyond the layer delay leaves no gap instead of a wrapped one.
      {600, 0x30, 900, 0, 100, 1, 1559, 0, 100},
  };
  for (const CreateCase& c : cases) {
    SCOPED_TRACE(c.yResolution);
    job_->yResolution = c.yResolution;
    job_->xResolution = 360;
    job_->headLayout = c.headLayout;
    job_->headBVerticalOffset = c.headBVerticalOffset;
    job_->seamless = c.seamless;
    job_->imageLines = c.imageLines;
    job_->copies = c.copies;
    job_->lineBits = 123456;
    // Cleared for each case, so that the waiting state checked below must come from this build and
    // not from the previous one.
    job_->cmdReplyState = 0;
    ASSERT_TRUE(BuildJobCommand(2, *job_));
    EXPECT_EQ(job_->cmdReplyState.load(), kCmdWaiting);
    EXPECT_EQ(job_->layerDelayLines, c.layerDelay);
    EXPECT_EQ(job_->copyGapLines, c.gap);
    const uint8_t* p = job_->cmdArea;
    EXPECT_EQ(GetU16(p), 2);
    // The vertical resolution is sent in units of 300: 600 gives 2 and 2400 gives 8.
    EXPECT_EQ(p[8], c.yResolution / 300);
    EXPECT_EQ(p[10], 15);
    EXPECT_EQ(GetU16(p + 16), 360);
    EXPECT_EQ(GetU16(p + 18), c.yResolution);
    EXPECT_EQ(GetU32(p + 20), 123456u);
    EXPECT_EQ(GetU32(p + 24), c.totalLines);
  }
  EXPECT_EQ(CountLog("---StepOverLap:15"), std::size(cases));
}

TEST_F(JobCommands, JobStartFields) {
  job_->dotClockMul = 2;
  job_->dotClockDiv = 3;
  job_->passCount = 4;
  job_->carriageSpeed = 40;
  job_->bidirFine = 7;
  job_->xResolution = 360;
  job_->yResolution = 1200;
  job_->lineBits = 36000;
  job_->bitsPerPixel = 2;
  job_->imageLines = 5000;
  std::memset(job_->cmdArea, 0xCC, sizeof job_->cmdArea);  // leftovers of an earlier command
  ASSERT_TRUE(BuildJobCommand(3, *job_));
  const uint8_t* p = job_->cmdArea;
  EXPECT_EQ(GetU16(p), 3);
  // Both clock factors are stored less one, the divisor from bit 3 up and the multiplier below it:
  // (2 * 8) | 1 = 17.
  EXPECT_EQ(p[7], ((3 - 1) * 8) | (2 - 1));
  EXPECT_EQ(p[8], 4);
  EXPECT_EQ(p[9], 40);
  EXPECT_EQ(p[10], 20);
  EXPECT_EQ(p[11], 1);
  EXPECT_EQ(p[12], 1);
  EXPECT_EQ(p[13], 7);
  EXPECT_EQ(GetU16(p + 14), 1000);
  EXPECT_EQ(GetU16(p + 16), 360);
  EXPECT_EQ(GetU16(p + 18), 1200);
  // 36000 bits at 2 bits per pixel and 360 dpi are 50 inches, or 1270 mm. The added 10 vanishes in
  // the truncation here.
  EXPECT_EQ(GetU32(p + 20), 1270u);  // (36000 x 25.4 + 10) / 720
  EXPECT_EQ(GetU32(p + 24), 5000u);
  EXPECT_EQ(p[28], 2);
  EXPECT_EQ(p[29], 3);
  // The order of the integer steps matters: 8000 * 2 / 3 is 5333, whereas dividing by 3 first
  // would give 5332. The result stays below the bits of 0x600000, so the OR does not disturb it.
  EXPECT_EQ(GetU32(p + 36), (48000000u / 6000u * 2u / 3u) | 0x600000u);
  EXPECT_EQ(p[41], 15);
  // These bytes must be cleared in spite of the 0xCC fill. Bytes 42 to 45 are among them because
  // the UV setting in raw[63] is still off.
  for (size_t i : {2, 3, 5, 6, 30, 31, 42, 43, 44, 45, 63}) EXPECT_EQ(p[i], 0) << i;
  EXPECT_EQ(CountLog("---CarShiftLen:1000"), 1u);
  EXPECT_EQ(CountLog("UV设置打开"), 0u);

  PrinterParameters& params = *GetPrinterParameters();
  // raw[63] switches the UV setting on, and raw[63] to raw[66] then appear in bytes 42 to 45. The
  // pointer p stays valid, since the second build writes into the same command area.
  params.raw[63] = 1;
  params.raw[64] = 20;
  params.raw[65] = 30;
  params.raw[66] = 5;
  ASSERT_TRUE(BuildJobCommand(3, *job_));
  EXPECT_EQ(p[42], 1);
  EXPECT_EQ(p[43], 20);
  EXPECT_EQ(p[44], 30);
  EXPECT_EQ(p[45], 5);
  EXPECT_EQ(CountLog("UV设置打开 L:20mm, R:30mm, w:5"), 1u);
}

// With no geometry set, the length and the clock value come out as 0 instead of dividing by zero,
// and only the fixed bits 0x600000 remain.
TEST_F(JobCommands, JobStartOfAnEmptyGeometryHasNoDivisionFault) {
  ASSERT_TRUE(BuildJobCommand(3, *job_));
  EXPECT_EQ(GetU32(job_->cmdArea + 20), 0u);
  EXPECT_EQ(GetU32(job_->cmdArea + 36), 0x600000u);
}

TEST_F(JobCommands, CommandsWithoutPayloadAndUnknownNumbers) {
  for (uint8_t command : {5, 7, 8, 9, 10}) {
    // The fill makes the zero check meaningful: a build that wrote only the command number would
    // leave 0xCC behind.
    std::memset(job_->cmdArea, 0xCC, sizeof job_->cmdArea);
    job_->cmdReplyState = 0;
    ASSERT_TRUE(BuildJobCommand(command, *job_));
    EXPECT_EQ(job_->cmdId(), command);
    for (size_t i = 2; i < kCommandPacketBytes; ++i) ASSERT_EQ(job_->cmdArea[i], 0) << i;
    EXPECT_EQ(job_->cmdReplyState.load(), kCmdWaiting);
  }
  for (uint8_t command : {0, 1, 4, 6, 11, 12, 255}) {
    // Preset to a value that a build would overwrite, to prove that a refused number leaves the
    // hand-over state alone.
    job_->cmdReplyState = kCmdAcknowledged;
    EXPECT_FALSE(BuildJobCommand(command, *job_));
    EXPECT_EQ(job_->cmdReplyState.load(), kCmdAcknowledged);
  }
  EXPECT_EQ(CountLog("未知命令... 11"), 1u);
  // One message for each of the seven refused numbers; the line above shows that the number itself
  // is logged.
  EXPECT_EQ(CountLog("未知命令... "), 7u);
}

// With txRunning at 0 nobody would take the command, so the call returns before it builds a
// packet, changes the state or sleeps.
TEST_F(JobCommands, SendCommandWithTheThreadStoppedTouchesNothing) {
  std::memset(job_->cmdArea, 0xA5, sizeof job_->cmdArea);
  job_->cmdReplyState = kCmdAcknowledged;
  const uint64_t slept = clock_.SleptMs();
  EXPECT_FALSE(SendCommand(5, *job_));
  for (uint8_t b : job_->cmdArea) EXPECT_EQ(b, 0xA5);
  EXPECT_EQ(job_->cmdReplyState.load(), kCmdAcknowledged);
  EXPECT_EQ(clock_.SleptMs(), slept);
}

TEST_F(JobCommands, AcknowledgedAfterSevenSecondsWithTwoWaitingNotices) {
  job_->txRunning = 1;
  bool result = false;
  // The acknowledgement is set by the clock itself at 7 s of virtual time, from inside the only
  // thread that sleeps: no second thread can advance the clock behind the wait's back.
  clock_.After(7000, [this] { Answer(*job_, kCmdAcknowledged); });
  // The event must be scheduled before this call, which blocks: virtual time moves on only while
  // the wait sleeps.
  result = SendCommand(5, *job_);
  EXPECT_TRUE(result);
  EXPECT_EQ(job_->cmdReplyState.load(), kCmdIdle);
  EXPECT_EQ(CountLog("Cmm5 reply Waitting..."), 2u);
  EXPECT_EQ(clock_.SleptMs(), 7000u);  // seventy polls of 100 ms, none after the outcome
}

TEST_F(JobCommands, FailedExchangeIsReported) {
  job_->txRunning = 1;
  bool result = true;
  clock_.After(300, [this] { Answer(*job_, kCmdFailed); });
  result = SendCommand(3, *job_);
  EXPECT_FALSE(result);
  // The state returns to idle after a failure as well, so the next command does not find an old
  // outcome.
  EXPECT_EQ(job_->cmdReplyState.load(), kCmdIdle);
  EXPECT_EQ(CountLog("指令(3)执行失败"), 1u);
}

TEST_F(JobCommands, PrinterCancelEndsTheWait) {
  job_->txRunning = 1;
  bool result = true;
  clock_.After(500, [this] { job_->printerCancel = 1; });
  result = SendCommand(3, *job_);
  EXPECT_FALSE(result);
  EXPECT_EQ(job_->cmdReplyState.load(), kCmdIdle);
  // The first figure is printerCancel, the third txFailed and the last txRunning. The thread still
  // runs here, hence the 1 at the end.
  EXPECT_EQ(CountLog("Cmm(3) Quit:1-0-0-1"), 1u);
}

TEST_F(JobCommands, JobCreateAndStartAreWithdrawnAtOnceWhenTheJobMustStop) {
  for (uint8_t command : {2, 3}) {
    SCOPED_TRACE(command);
    job_->txRunning = 1;
    job_->hostCancel = 1;
    const uint64_t slept = clock_.SleptMs();
    EXPECT_FALSE(SendCommand(command, *job_));
    // Not taken yet: withdrawn, so the transmit thread never sends it.
    EXPECT_EQ(job_->cmdReplyState.load(), kCmdIdle);
    // A withdrawal names the hand-over by its number, so it applies to this command and not to one
    // sent later.
    EXPECT_EQ(job_->cmdWithdrawn.load(), job_->cmdSequence.load());
    EXPECT_EQ(clock_.SleptMs(), slept);
  }
  // The withdrawal is silent, unlike a wait that is broken off.
  EXPECT_EQ(CountLog("Quit"), 0u);
}

TEST_F(JobCommands, ACommandInProgressIsWaitedForWhenWithdrawn) {
  struct Case {
    uint8_t outcome;
    bool result;
  } cases[] = {{kCmdFailed, false}, {kCmdAcknowledged, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcome);
    // The first case leaves the cancel set. Without this reset the second command would be
    // withdrawn before the transmit thread could take it.
    job_->hostCancel = 0;
    job_->txRunning = 1;
    const uint64_t start = clock_.SleptMs();
    // The transmit thread takes the command at once; the stop comes at 200 ms; the exchange ends
    // at 2.5 s (a refused Job start waits that long before it is given up).
    clock_.After(0, [this] { job_->cmdReplyState = kCmdSending; });
    clock_.After(200, [this] { job_->hostCancel = 1; });
    clock_.After(2500, [this, c] { Answer(*job_, c.outcome); });
    // Once a command is being sent, its real outcome decides: an acknowledgement gives true even
    // though the withdrawal was requested meanwhile.
    EXPECT_EQ(SendCommand(3, *job_), c.result);
    // The stop at 200 ms does not shorten the wait. The difference is needed because the clock
    // keeps its total from the first case.
    EXPECT_EQ(clock_.SleptMs() - start, 2500u);
    EXPECT_EQ(job_->cmdWithdrawn.load(), job_->cmdSequence.load())
        << "the transmit thread was told";
    EXPECT_EQ(job_->cmdReplyState.load(), kCmdIdle);
  }
}

TEST_F(JobCommands, OnlyTheOutcomeOfItsOwnHandOverEndsTheWait) {
  job_->txRunning = 1;
  // An outcome that names an earlier hand-over (a late reply to a command given up) is not this
  // command's: the wait goes on until its own comes.
  clock_.After(300, [this] {
    // One less than the current number stands for the hand-over before this one.
    job_->cmdReplySequence = job_->cmdSequence.load() - 1;
    job_->cmdReplyState = kCmdAcknowledged;
  });
  clock_.After(900, [this] { Answer(*job_, kCmdFailed); });
  const uint64_t start = clock_.SleptMs();
  EXPECT_FALSE(SendCommand(5, *job_));
  // 900 and not 300: the foreign acknowledgement neither ended the wait nor changed the result,
  // which is the failure reported later.
  EXPECT_EQ(clock_.SleptMs() - start, 900u);
  EXPECT_EQ(CountLog("指令(5)执行失败"), 1u);
}

TEST_F(JobCommands, OtherCommandsStillWaitWhileAPcCancelIsPending) {
  job_->txRunning = 1;
  // Unlike commands 2 and 3, which are withdrawn on a PC cancel, command 5 is waited for until its
  // outcome arrives.
  job_->hostCancel = 1;
  bool result = false;
  clock_.After(1000, [this] { Answer(*job_, kCmdAcknowledged); });
  result = SendCommand(5, *job_);
  EXPECT_TRUE(result);
}

TEST_F(JobCommands, ATransmitThreadThatEndsMeanwhileEndsTheWait) {
  job_->txRunning = 1;
  bool result = true;
  clock_.After(400, [this] {
    // Both flags change in one clock event, so the wait sees them together and logs 1 for the
    // failure and 0 for the stopped thread.
    job_->txFailed = 1;
    job_->txRunning = 0;
  });
  result = SendCommand(5, *job_);
  EXPECT_FALSE(result);
  EXPECT_EQ(job_->cmdReplyState.load(), kCmdIdle);
  EXPECT_EQ(CountLog("Cmm(5) Quit:0-0-1-0"), 1u);
}

TEST_F(JobCommands, UnknownCommandIsRefusedInsteadOfWaitingForever) {
  job_->txRunning = 1;
  // No clock event is scheduled, so nothing could end a wait. The refusal by BuildJobCommand has
  // to be passed on at once.
  EXPECT_FALSE(SendCommand(11, *job_));
  EXPECT_EQ(job_->cmdReplyState.load(), kCmdIdle);
}

}  // namespace
}  // namespace velmora::test
