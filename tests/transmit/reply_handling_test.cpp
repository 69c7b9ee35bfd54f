// What the transmit thread makes of each reply: outcomes, progress, printer states, live values.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "base/byte_order.h"
#include "link/transmit.h"
#include "pipeline/print_base.h"
#include "transmit/link_fixture.h"

namespace velmora::test {
namespace {

// These tests call HandleReply directly, without an exchange over the USB backend. Each one sets
// the job fields the reply is judged against, hands over the words, and reads the effects from the
// job, the log and the virtual clock. Word 0 of a reply is its kind, word 1 its status. The job is
// fresh for each test, but effects carry over from one Handle call to the next within a test.
class Replies : public LinkFixture {
 protected:
  // Hands `reply` to HandleReply in a heap buffer of exactly its size, so that any read beyond
  // the reply is caught by the address sanitizer.
  int Handle(uint8_t awaited, const std::vector<uint8_t>& reply, size_t reported = SIZE_MAX) {
    job_->awaitedReply = awaited;
    auto buffer = std::make_unique<uint8_t[]>(reply.size());
    // An empty vector may hand out a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!reply.empty()) std::memcpy(buffer.get(), reply.data(), reply.size());
    // SIZE_MAX stands for "report the true size". The last argument is the real size of the buffer
    // in every call, so the two lengths differ only when a test passes `reported`.
    return HandleReply(*job_, buffer.get(), reported == SIZE_MAX ? reply.size() : reported,
                       reply.size());
  }
};

TEST_F(Replies, OutcomesOfTheSimpleKinds) {
  struct Case {
    uint8_t awaited;
    std::vector<uint8_t> reply;
    int outcome;
  };
  // The kind is checked before the status: {5, 1, 4} carries an accepting status, but kind 5 is
  // not the awaited 4. Once the kind matches, status 1 ends the exchange, while another value or a
  // missing status asks for a repeat.
  const Case cases[] = {
      {4, ReplyWords({5, 1, 4}), kReplyNotAwaited},
      {4, {}, kReplyNotAwaited},
      {4, {4}, kReplyNotAwaited},  // not even a whole kind word
      {3, ReplyWords({3, 1}), kReplyDone},
      {3, ReplyWords({3, 2}), kReplyRepeat},
      {3, ReplyWords({3}), kReplyRepeat},  // no status word: not accepted
      {5, ReplyWords({5, 1}), kReplyDone},
      {5, ReplyWords({5, 0}), kReplyRepeat},
      {11, ReplyWords({11, 1}), kReplyDone},
      {11, ReplyWords({11, 3}), kReplyRepeat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.awaited) << "/" << c.reply.size());
    EXPECT_EQ(Handle(c.awaited, c.reply), c.outcome);
  }
  EXPECT_EQ(CountLog("Rx 作业结束"), 1u);
  // Both replies of kind 11 log this line, the accepted one and the refused one, so the message
  // does not depend on the status.
  EXPECT_EQ(CountLog("Rx 不可识别网络应答:11"), 2u);
}

TEST_F(Replies, AReportedLengthBeyondTheBufferIsNotTrusted) {
  job_->imageLines = 100;
  // Claims 5000 bytes in a 6-byte buffer: words 4 and 5 are not there, so no progress is taken.
  job_->printedLines = 77;
  // Kind and status lie within the six real bytes, so the reply still counts as done. The 77 set
  // above would be overwritten if a count were taken from beyond them.
  EXPECT_EQ(Handle(4, ReplyWords({4, 1, 5}), 5000), kReplyDone);
  EXPECT_EQ(job_->printedLines.load(), 77u);
}

TEST_F(Replies, ResumeAndCancelNoteThePrinterState) {
  // Starts at 1 so that the 0 expected below shows that the reply cleared it.
  job_->printerPause = 1;
  EXPECT_EQ(Handle(8, ReplyWords({8, 1})), kReplyDone);
  EXPECT_EQ(job_->printerPause.load(), 0);
  EXPECT_EQ(CountLog("Rx job resume"), 1u);

  // Status 2 asks for a repeat, yet the cancel is noted in both fields at once, without waiting
  // for an accepting answer.
  EXPECT_EQ(Handle(9, ReplyWords({9, 2})), kReplyRepeat);
  EXPECT_EQ(job_->printerCancel.load(), 1);
  EXPECT_EQ(job_->cancelRequest.load(), 1);
  EXPECT_EQ(CountLog("RxOP 取消作业"), 1u);
}

// Word 3 of a refused job create tells how ready the printer is. For some values HandleReply
// itself sleeps two virtual seconds and asks for a repeat; for others it reports a printer error
// without sleeping.
TEST_F(Replies, RefusedJobCreateByReadiness) {
  struct Case {
    uint16_t readiness;
    int outcome;
    uint32_t waitMs;
  };
  const Case cases[] = {
      {0x00, kReplyRepeat, 2000},    {0x53, kReplyRepeat, 2000},    {0x5F, kReplyRepeat, 2000},
      {0x03, kReplyRepeat, 2000},    {0x04, kReplyRepeat, 2000},    {0x06, kReplyRepeat, 2000},
      {0x01, kReplyPrinterError, 0}, {0x05, kReplyPrinterError, 0}, {0x63, kReplyPrinterError, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.readiness);
    // The virtual clock runs on through the loop, so each case measures its own difference.
    const uint64_t slept = clock_.SleptMs();
    EXPECT_EQ(Handle(2, ReplyWords({2, 0, 0, c.readiness})), c.outcome);
    EXPECT_EQ(clock_.SleptMs() - slept, c.waitMs);
  }
  // The blank at the end of the text keeps it from matching a longer number that begins with 5.
  EXPECT_EQ(CountLog("Rx 打印机未进入工作状态: 3-5 "), 1u);
}

TEST_F(Replies, AcceptedJobCreateWithoutAWholeBlockFails) {
  // The four header words take 8 bytes, and the 100 bytes behind them are not a whole parameter
  // block. Despite the accepting status the outcome is an error rather than a repeat.
  std::vector<uint8_t> reply = ReplyWords({2, 1, 0, 0});
  reply.resize(8 + 100);
  EXPECT_EQ(Handle(2, reply), kReplyPrinterError);
  EXPECT_EQ(Handle(2, ReplyWords({2, 1})), kReplyPrinterError);
}

TEST_F(Replies, AcceptedJobCreateRunsThePrintBaseSetup) {
  job_->xResolution = 360;
  job_->yResolution = 600;
  job_->colourCount = 5;
  job_->bitsPerPixel = 2;
  // 2 bits times 360 dots per inch times 4 inches gives 2880 bits, or 360 bytes, a line.
  job_->lineBits = 2 * 360 * 4;  // four inches
  job_->lineFormat = 3;
  job_->imageLines = 100;
  job_->swathLimit = 0xFFFFFFFF;
  PrinterParameters block{};
  block.setStepValue(5000);
  block.setSpeedLevel(10);
  block.setPassSetting(2);
  block.setHeadConfig(0x00);
  block.setHeadSelectByte(0x10);
  block.setSpitInterval(9);
  std::vector<uint8_t> reply = ReplyWords({2, 1, 0, 0});
  // The parameter block follows directly behind the four header words, from byte 8 on.
  reply.insert(reply.end(), block.raw, block.raw + kParameterBlockBytes);
  const int outcome = Handle(2, reply);
  EXPECT_EQ(outcome, kReplyDone) << LogText();
  EXPECT_EQ(job_->buffersAllocated.load(), 1);
  EXPECT_EQ(job_->spitInterval, 9);  // taken from the block of the reply
  // Accepting the job create allocated the buffers. The fixture's destructor only closes the
  // device, so the test releases them here.
  FreeBuffers(*job_);
}

// The first five fields but `copies` are inputs; `copies` and `inCopy` are the split of `printed`
// that the job must show afterwards.
struct ProgressCase {
  uint32_t imageLines;
  uint32_t gap;
  uint8_t seamless;
  uint32_t printed;
  uint16_t copies;
  uint32_t inCopy;
};

TEST_F(Replies, CopiesPrintedArithmetic) {
  // One copy is imageLines plus the gap, or imageLines alone when seamless. So 2500 lines are 2
  // copies of 1200 and 100 more, or 2 copies of 1000 and 500 more. At 1199 the first copy is still
  // open, at 1200 it is complete. With imageLines 0 nothing is divided and all lines stay in the
  // current copy. 0x12345 is 74565, which leaves 165 after 62 copies.
  const ProgressCase cases[] = {
      {1000, 200, 0, 2500, 2, 100},
      {1000, 200, 1, 2500, 2, 500},
      {1000, 200, 0, 1199, 0, 1199},
      {1000, 200, 0, 1200, 1, 0},
      {0, 200, 0, 2500, 0, 2500},
      {1000, 200, 0, 0x12345, 62, 0x12345 - 62 * 1200},  // high word counts too
      {1, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0, 0xFFFFFFFF},     // the sum does not wrap to 0
  };
  for (const ProgressCase& c : cases) {
    SCOPED_TRACE(c.printed);
    job_->imageLines = c.imageLines;
    job_->copyGapLines = c.gap;
    job_->seamless = c.seamless;
    // Words 4 and 5 carry the line count with the high word first: 0x12345 is sent as 0x0001,
    // 0x2345.
    EXPECT_EQ(Handle(4, ReplyWords({4, 1, 1, 0, static_cast<uint16_t>(c.printed >> 16),
                                    static_cast<uint16_t>(c.printed)})),
              kReplyDone);
    EXPECT_EQ(job_->printedLines.load(), c.printed);
    EXPECT_EQ(job_->copiesPrinted.load(), c.copies);
    EXPECT_EQ(job_->printedLinesInCopy.load(), c.inCopy);
  }
  EXPECT_EQ(CountLog("PrintedLineNo = 2500, LastPrintedLineNo = 100"), 1u);
}

// Word 2 of a swath reply is the printer state, and 0 means idle. What idle leads to depends on
// what the job has already noted, so the order of the replies matters here.
TEST_F(Replies, PrinterStatesOfASwathReply) {
  // Idle while the PC cancelled: the job is cancelled, error 9.
  job_->hostCancel = 1;
  EXPECT_EQ(Handle(4, ReplyWords({4, 1, 0, 0, 0, 0})), kReplyDone);
  EXPECT_EQ(job_->printerCancel.load(), 1);
  EXPECT_EQ(job_->errorCode.load(), 9);
  EXPECT_EQ(CountLog("Rip取消作业"), 1u);

  // Idle once the printer cancelled: nothing more.
  EXPECT_EQ(Handle(4, ReplyWords({4, 1, 0, 0, 0, 0})), kReplyDone);
  EXPECT_EQ(CountLog("Rip取消作业"), 1u);
}

TEST_F(Replies, IdleAfterRunningIsACancelAtThePrinter) {
  EXPECT_EQ(Handle(4, ReplyWords({4, 1, 0, 0, 0, 0})), kReplyDone);  // not yet running: nothing
  EXPECT_EQ(job_->errorCode.load(), 0);
  // State 6 marks the job as running, which gives the next idle reply its meaning.
  EXPECT_EQ(Handle(4, ReplyWords({4, 1, 6, 0, 0, 0})), kReplyDone);
  EXPECT_EQ(job_->printerResumed.load(), 1);
  // The state is acted on even though status 2 asks for a repeat: the job gets error 10 and the
  // user one message.
  EXPECT_EQ(Handle(4, ReplyWords({4, 2, 0, 0, 0, 0})), kReplyRepeat);
  EXPECT_EQ(job_->errorCode.load(), 10);
  EXPECT_EQ(CountLog("Rx op取消作业"), 1u);
  EXPECT_EQ(ui_.MessageCount(), 1u);
}

TEST_F(Replies, PausedAndCancelledStates) {
  const uint64_t slept = clock_.SleptMs();
  // The reply has 8 words, hence the logged size 16, and words 5 to 7 are logged as 5-6-7. State 3
  // also makes the handler sleep two virtual seconds.
  EXPECT_EQ(Handle(7, ReplyWords({7, 1, 3, 0, 0, 5, 6, 7})), kReplyDone);
  EXPECT_EQ(clock_.SleptMs() - slept, 2000u);
  EXPECT_EQ(job_->printerPause.load(), 1);
  EXPECT_EQ(job_->pauseRequest.load(), 1);
  EXPECT_EQ(CountLog("Rx JOBS_Pause, size:16, 5-6-7"), 1u);

  // State 2 notes the cancel and takes back the pause that the previous reply set.
  EXPECT_EQ(Handle(4, ReplyWords({4, 1, 2, 0, 0, 0})), kReplyDone);
  EXPECT_EQ(job_->printerCancel.load(), 1);
  EXPECT_EQ(job_->printerPause.load(), 0);
  EXPECT_EQ(CountLog("Rx JOBS_CANCEL(1)"), 1u);

  // States without a meaning here, and a reply too short to carry one, change nothing.
  for (const std::vector<uint8_t>& reply :
       {ReplyWords({4, 1, 1}), ReplyWords({4, 1, 5}), ReplyWords({4, 1, 9}), ReplyWords({4, 1})}) {
    EXPECT_EQ(Handle(4, reply), kReplyDone);
  }
  EXPECT_EQ(job_->printerCancel.load(), 1);
}

TEST_F(Replies, StateQueryReplies) {
  EXPECT_EQ(Handle(10, ReplyWords({10, 1, 4})), kReplyDone);
  EXPECT_EQ(job_->printerResumed.load(), 1);
  EXPECT_EQ(CountLog("Rx sync RESUME"), 1u);

  // In state 3 the status still decides, so 2 means repeat; the idle reply below overrides the
  // same status.
  EXPECT_EQ(Handle(10, ReplyWords({10, 2, 3})), kReplyRepeat);

  // Idle ends the exchange whatever the status says.
  EXPECT_EQ(Handle(10, ReplyWords({10, 2, 0})), kReplyDone);
  EXPECT_EQ(job_->printerCancel.load(), 1);
  EXPECT_EQ(CountLog("Rx sync idle(1)"), 1u);
}

TEST_F(Replies, LiveParametersOfAStateQuery) {
  job_->xResIndex = 2;
  job_->bidirOffset = 3;
  job_->feedCalibration = 100;
  // Word 6 holds the mark 0x1122. The seven words take 14 bytes, and the 70-byte block of live
  // values starts right behind them.
  std::vector<uint8_t> reply = ReplyWords({10, 1, 4, 0, 0, 0, 0x1122});
  reply.resize(14 + 70);
  // The offset is read from byte 33 plus xResIndex of the block, here 33 + 2 = 35.
  reply[14 + 33 + 2] = 17;
  PutU16(reply.data() + 14 + 64, 4321);
  EXPECT_EQ(Handle(10, reply), kReplyDone);
  EXPECT_EQ(job_->bidirOffset, 17);
  EXPECT_EQ(job_->feedCalibration, 4321u);
  EXPECT_EQ(CountLog("Update fw PHAB_HoriV:3->17"), 1u);
  EXPECT_EQ(CountLog("Update fw step:100,4321"), 1u);

  // The same values again: nothing to log.
  EXPECT_EQ(Handle(10, reply), kReplyDone);
  EXPECT_EQ(CountLog("Update fw"), 2u);

  // A block cut short is not used, and is not read beyond the reply.
  reply[14 + 35] = 99;
  // Byte 35 is still within the 69 bytes left, but the 99 in it is not taken: a block is used
  // whole or not at all.
  reply.resize(14 + 69);
  EXPECT_EQ(Handle(10, reply), kReplyDone);
  EXPECT_EQ(job_->bidirOffset, 17);

  // Without the mark there is no block.
  std::vector<uint8_t> unmarked = ReplyWords({10, 1, 4, 0, 0, 0, 0x1123});
  // The 0xFF filling would show up as an offset of 255 if the block were used without its mark.
  unmarked.resize(14 + 70, 0xFF);
  EXPECT_EQ(Handle(10, unmarked), kReplyDone);
  EXPECT_EQ(job_->bidirOffset, 17);
}

// The arguments after the job are pause, cancel and the side that reports: 0 for the PC, logged as
// CMM0, and 1 for the printer, logged as CMM1. Only a change of state is logged.
TEST_F(Replies, PausePressedTwiceIsNotedOnce) {
  NoteJobState(*job_, 1, 0, 0);
  NoteJobState(*job_, 1, 0, 0);
  EXPECT_EQ(CountLog("CMM0: Pause-1, Cancel-0"), 1u);
  EXPECT_EQ(job_->hostPause.load(), 1);
  EXPECT_EQ(job_->pauseRequest.load(), 1);
  NoteJobState(*job_, 0, 0, 0);
  EXPECT_EQ(job_->pauseRequest.load(), 0);
  EXPECT_EQ(CountLog("CMM0: Pause-0, Cancel-0"), 1u);
}

// cancelRequest stays set once raised, while hostCancel follows the latest state of the PC and is
// 0 again at the end.
TEST_F(Replies, TheFirstCancelIsLatched) {
  NoteJobState(*job_, 0, 1, 0);
  EXPECT_EQ(job_->cancelRequest.load(), 1);
  NoteJobState(*job_, 1, 0, 1);  // a later state of the printer does not clear it
  NoteJobState(*job_, 0, 0, 0);
  EXPECT_EQ(job_->cancelRequest.load(), 1);
  EXPECT_EQ(job_->hostCancel.load(), 0);
  EXPECT_EQ(job_->printerPause.load(), 1);
  EXPECT_EQ(CountLog("CMM1: Pause-1, Cancel-0"), 1u);
}

}  // namespace
}  // namespace velmora::test
