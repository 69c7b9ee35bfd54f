// Whole jobs through the program's own transmit thread and command code: the printer's answers,
// what it records, and how each fault it plays reaches the host.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host_fixture.h"
#include "link/transmit.h"
#include "pipeline/print_base.h"
#include "pipeline/swath_queue.h"

namespace velmora::vprinter::test {
namespace {

// Drives complete print jobs through the host's link code into the virtual printer and checks both
// ends: the printer's job reports and the host's job fields and log. A test sets a FaultPlan if it
// needs one, describes the image with Image, opens the job with CreateAndStart and lets
// PrintPasses queue swaths, end the job and stop the link. Reports are mostly read after LinkStop,
// when the transmit thread has ended. Waits the faults cause run on the fixture's virtual clock.
class HostJob : public HostFixture {
 protected:
  // A failed ASSERT leaves a test before its own LinkStop, so the thread may still be running
  // here. It is stopped before the buffers are freed, and the base destructor closes the device
  // last.
  ~HostJob() override {
    if (job_->hTxThread.load() != nullptr) LinkStop(*job_);
    FreeBuffers(*job_);
  }

  // A PhotoPrint-like image of `pixels` x `lines` at `x` x `y` dpi, one copy.
  void Image(uint16_t x = 300, uint16_t y = 600, uint32_t pixels = 400, uint32_t lines = 2000) {
    job_->xResolution = x;
    job_->yResolution = y;
    // Two bits for each pixel, in step with bitsPerPixel below: 400 pixels give 800 bits.
    job_->lineBits = pixels * 2;
    job_->imageLines = lines;
    job_->bitsPerPixel = 2;
    job_->colourCount = 5;
    job_->lineFormat = 2;
    // Four pixels share a byte, rounded up: 400 pixels take 100 bytes and 401 take 101.
    job_->fileRowBytes = (pixels + 3) / 4;
    job_->copies = 1;
  }

  // Command 2 creates the job and command 3 starts it; the start is not sent when the create
  // fails. After a failure the link is left running for the destructor to stop.
  bool CreateAndStart() {
    if (!LinkStart(*job_)) return false;
    return SendCommand(2, *job_) && SendCommand(3, *job_);
  }

  // Builds a pass with one large drop of head A row 0, nozzle 0, at column `column` and queues it.
  bool QueuePass(bool reverse, uint32_t column = 400) {
    PrintJob& j = *job_;
    // Gives the first multiple of dotClockDivB above rowOffset[0] + 19. With an offset of 100 and
    // a divisor of 2, (100 + 2 + 19) / 2 * 2 is 120.
    j.swathSpan = static_cast<uint16_t>((j.rowOffset[0] + j.dotClockDivB + 19) / j.dotClockDivB *
                                        j.dotClockDivB);
    j.swathDataBytes = (j.swathSpan + 2 * j.rowStride + 128) * 3200;
    // Clears all the bytes that will be sent, so the drop set below is the only one in the pass.
    // Tests rely on this when they compare the drop count with the number of swaths.
    std::memset(j.pStaging, 0, j.swathDataBytes);
    // Each column takes 1600 bytes and the drop sits at byte 99 * 16 + 4 = 1588 of its column. The
    // column must be below twice the factor multiplied by 3200 above, or the write falls outside
    // the cleared data.
    j.pStaging[column * 1600 + 99 * 16 + 4] = 0x03;
    j.passFirstByte = 0;
    j.passEndByte = j.rowStride;
    j.reverse = reverse ? 1 : 0;
    j.passEmpty = 0;
    return QueueSwath(j);
  }

  // Queues `count` passes in alternating directions, waits until they are sent and ends the job.
  // False when the host gave up on the way.
  bool PrintPasses(int count) {
    for (int i = 0; i < count; ++i) {
      if (!QueuePass(i % 2 == 1)) break;
    }
    // The end command must come after the last swath, so the queue is drained first.
    WaitQueueSent(*job_);
    // Sent even when queueing broke off early; its result alone decides what the caller gets back.
    const bool ended = SendCommand(5, *job_);
    LinkStop(*job_);
    return ended;
  }

  std::string LogText() const {
    std::ifstream in(job_->logPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Counts the log lines that contain the text, so a line with two matches counts once.
  size_t HostLogCount(const std::string& text) const {
    std::ifstream in(job_->logPath, std::ios::binary);
    std::string line;
    size_t n = 0;
    while (std::getline(in, line)) n += line.find(text) != std::string::npos;
    return n;
  }

  std::vector<std::string> Events(const JobReport& r) const {
    std::vector<std::string> names;
    for (const JobEvent& e : r.events) names.push_back(e.event);
    return names;
  }
};

TEST_F(HostJob, ThePrintBaseSetupAcceptsTheBuiltInBlockAtEveryResolution) {
  for (uint16_t x : {270, 300, 360, 450}) {
    for (uint16_t y : {600, 1200, 1800, 2400}) {
      SCOPED_TRACE(std::to_string(x) + "x" + std::to_string(y));
      // Each round starts from a cleared job, so the log and the USB ids that SetUp prepared have
      // to be set again.
      ClearJob(*job_);
      ASSERT_EQ(OpenJobLog(*job_), 0);
      SetUsbIds(*job_);
      Image(x, y, 16000, 500);  // 1.5 m at 270 dpi, within the 1.6 m the machine prints
      ASSERT_TRUE(CreateAndStart()) << LogText();
      // One pass for each 300 dpi of vertical resolution: 2 at 600 dpi, 8 at 2400 dpi.
      EXPECT_EQ(job_->passCount, y / 300);
      EXPECT_GT(job_->carriageSpeed, 0);
      EXPECT_GT(job_->stepMotorSteps, 0u);
      EXPECT_TRUE(SendCommand(5, *job_));
      LinkStop(*job_);
      FreeBuffers(*job_);
    }
  }
  EXPECT_TRUE(printer_->Violations().empty())
      << printer_->Violations()[0].kind << ": " << printer_->Violations()[0].detail;
  const auto reports = printer_->Reports();
  // Four horizontal by four vertical resolutions, with one report for each job on the same
  // printer.
  ASSERT_EQ(reports.size(), 16u);
  for (const JobReport& r : reports) EXPECT_EQ(r.outcome, JobOutcome::Ended);
}

TEST_F(HostJob, AJobWithoutFaultsIsPrintedInOrderAndRebuilt) {
  const std::string out = home_.Path() + "/out";
  VirtualPrinterConfig config;
  config.outputDir = out;
  printer_ = std::make_unique<VirtualPrinter>(config);
  InProcessBackend backend(*printer_);
  ScopedUsbBackend scoped(backend);

  Image();
  ASSERT_TRUE(CreateAndStart());
  ASSERT_TRUE(PrintPasses(5));

  const auto reports = printer_->Reports();
  ASSERT_EQ(reports.size(), 1u);
  const JobReport& r = reports[0];
  EXPECT_EQ(r.outcome, JobOutcome::Ended);
  ASSERT_EQ(r.swaths.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(r.swaths[i].number, i + 1);
    // PrintPasses starts forward, so swaths 1, 3 and 5 have direction 0 and swaths 2 and 4 have
    // direction 1.
    EXPECT_EQ(r.swaths[i].direction, i % 2);
    EXPECT_EQ(r.swaths[i].dataBytes, job_->swathDataBytes);
  }
  EXPECT_TRUE(r.duplicates.empty());
  EXPECT_TRUE(r.violations.empty()) << r.violations[0].kind << ": " << r.violations[0].detail;
  EXPECT_EQ(r.totals.printedLines, 5u * job_->stepLines);
  // One query for each swath when there is room at once; the no-room test below expects more than
  // that.
  EXPECT_EQ(r.totals.bufferQueries, 5u);
  // Every drop landed on the page as black, one per swath.
  EXPECT_EQ(r.drops[0], 5u);
  EXPECT_EQ(r.drops[1] + r.drops[2] + r.drops[3] + r.drops[4], 0u);
  auto page = printer_->Page(1);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->Stats().dataSwaths, 5u);
  EXPECT_TRUE(std::filesystem::exists(r.pagePath));
  ASSERT_TRUE(std::filesystem::exists(r.reportPath));
  std::ifstream json(r.reportPath);
  std::stringstream text;
  text << json.rdbuf();
  EXPECT_NE(text.str().find("\"outcome\": \"ended\""), std::string::npos);
  EXPECT_NE(text.str().find("\"swathsPrinted\": 5"), std::string::npos);
  // The host saw the printed lines of the last reply.
  EXPECT_EQ(HostLogCount("Rx 作业结束"), 1u);
}

TEST_F(HostJob, APulledCableIsRecoveredAndTheResentSwathPrintedOnce) {
  FaultPlan faults;
  faults.pullCableAt = 2;
  faults.replugAfterAttempts = 5;  // the host's sixth and last attempt finds it
  printer_->SetFaults(faults);
  Image();
  ASSERT_TRUE(CreateAndStart());
  ASSERT_TRUE(PrintPasses(4));
  EXPECT_EQ(job_->errorCode.load(), 0);
  const JobReport r = printer_->Reports().at(0);
  EXPECT_EQ(r.outcome, JobOutcome::Ended);
  EXPECT_EQ(r.totals.swathsPrinted, 4u);
  // The printer had already taken swath 2 when the cable went, so the copy sent after reconnecting
  // is listed as a duplicate. Four drops for four passes show that it was not printed again.
  ASSERT_EQ(r.duplicates.size(), 1u);
  EXPECT_EQ(r.duplicates[0].number, 2u);
  EXPECT_EQ(r.drops[0], 4u);
  const auto events = Events(r);
  EXPECT_EQ(std::count(events.begin(), events.end(), "cable-pulled"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "replugged"), 1);
  EXPECT_EQ(r.totals.reconnects, 1u);
  EXPECT_EQ(HostLogCount("连接1成功"), 1u);
  EXPECT_TRUE(r.violations.empty()) << r.violations[0].kind << ": " << r.violations[0].detail;
}

TEST_F(HostJob, ACableThatStaysOutMakesTheHostGiveUp) {
  FaultPlan faults;
  faults.pullCableAt = 2;
  // One more than in the test before, so the sixth attempt fails too and the host has none left.
  faults.replugAfterAttempts = 6;
  printer_->SetFaults(faults);
  Image();
  ASSERT_TRUE(CreateAndStart());
  EXPECT_FALSE(PrintPasses(4));
  EXPECT_EQ(job_->errorCode.load(), 17);
  EXPECT_EQ(printer_->ReopenAttempts(), 6u);
  EXPECT_EQ(HostLogCount("重新连接失败"), 1u);
  const JobReport r = printer_->Reports().at(0);
  // The swath at which the cable is pulled still gets printed, hence 2 and not 1.
  EXPECT_EQ(r.totals.swathsPrinted, 2u);
}

TEST_F(HostJob, RefusedSwathsAreSentAgainWithTheirTries) {
  FaultPlan faults;
  faults.refuseSwathAt = 2;
  faults.refuseSwathTimes = 3;
  printer_->SetFaults(faults);
  Image();
  ASSERT_TRUE(CreateAndStart());
  ASSERT_TRUE(PrintPasses(3));
  const JobReport r = printer_->Reports().at(0);
  // One entry for each refusal, so three refusals of swath 2 list it three times.
  EXPECT_EQ(r.refused, (std::vector<uint32_t>{2, 2, 2}));
  EXPECT_EQ(r.totals.swathsPrinted, 3u);
  EXPECT_TRUE(r.duplicates.empty());
  // The number in brackets follows the repeats: three refusals bring it to 3, and a 4 would mean
  // one send too many. Refused swaths do not count as duplicates.
  EXPECT_EQ(HostLogCount("Tx Swath2(3)"), 1u);
  EXPECT_EQ(HostLogCount("Tx Swath2(4)"), 0u);
}

TEST_F(HostJob, NoBufferRoomHoldsTheSwathBack) {
  FaultPlan faults;
  // Longer than the 5 seconds named in the host's wait message, so that message has to appear at
  // least once.
  faults.noRoomMs = 7000;
  faults.noRoomAt = 2;
  printer_->SetFaults(faults);
  Image();
  ASSERT_TRUE(CreateAndStart());
  ASSERT_TRUE(PrintPasses(3));
  const JobReport r = printer_->Reports().at(0);
  EXPECT_EQ(r.totals.swathsPrinted, 3u);
  EXPECT_GT(r.totals.bufferQueries, 3u);  // swath 2 asked again while there was no room
  EXPECT_GE(HostLogCount("Fw buffer wait 5s..."), 1u);
}

struct CreateRefusalCase {
  const char* name;
  uint16_t readiness;
  uint32_t times;
  bool created;
};

// HostJob is already a gtest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class CreateRefusal : public HostJob, public ::testing::WithParamInterface<CreateRefusalCase> {};

TEST_P(CreateRefusal, IsRepeatedWhileThePrinterGetsReady) {
  const CreateRefusalCase& c = GetParam();
  FaultPlan faults;
  faults.createReadiness = c.readiness;
  faults.createRefusals = c.times;
  printer_->SetFaults(faults);
  Image();
  // Starts the link without CreateAndStart because the result of the create command itself is
  // under test.
  ASSERT_TRUE(LinkStart(*job_));
  EXPECT_EQ(SendCommand(2, *job_), c.created);
  LinkStop(*job_);
  if (c.created) {
    EXPECT_EQ(printer_->Reports().at(0).createRefusals, c.times);
  } else {
    // A report exists only for a job that was created, so a refused create leaves none.
    EXPECT_TRUE(printer_->Reports().empty());
  }
}

// Readiness 0x53 and 0 make the host ask again until the refusals run out. Readiness 1 ends the
// attempt: the printer would refuse only once, so a second try would have succeeded and the
// expected false shows there was none.
INSTANTIATE_TEST_SUITE_P(Faults, CreateRefusal,
                         ::testing::Values(CreateRefusalCase{"GettingReady", 0x53, 3, true},
                                           CreateRefusalCase{"NotReady", 0, 2, true},
                                           CreateRefusalCase{"Fails", 1, 1, false}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(HostJob, APausePressedOnThePanelHoldsTheJobUntilContinued) {
  FaultPlan faults;
  faults.panelPauseAt = 2;
  // The printer resumes by itself after this time, so the test never sends a continue of its own.
  faults.panelPauseMs = 6000;
  printer_->SetFaults(faults);
  Image();
  ASSERT_TRUE(CreateAndStart());
  ASSERT_TRUE(PrintPasses(4));
  const JobReport r = printer_->Reports().at(0);
  EXPECT_EQ(r.outcome, JobOutcome::Ended);
  EXPECT_EQ(r.totals.swathsPrinted, 4u);
  const auto events = Events(r);
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(std::count(events.begin(), events.end(), "panel-pause"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "panel-resume"), 1);
  EXPECT_GE(HostLogCount("Rx JOBS_Pause"), 1u);
  EXPECT_GE(HostLogCount("Rx sync RESUME"), 1u);
}

TEST_F(HostJob, ACancelOnThePanelEndsTheHostsJob) {
  FaultPlan faults;
  faults.panelCancelAt = 2;
  printer_->SetFaults(faults);
  Image();
  ASSERT_TRUE(CreateAndStart());
  // The result is left unchecked, as the cancel can stop the host while passes are still being
  // queued. The flag and the report below tell how the job ended.
  PrintPasses(5);
  EXPECT_EQ(job_->printerCancel.load(), 1);
  const JobReport r = printer_->Reports().at(0);
  EXPECT_EQ(r.outcome, JobOutcome::CancelledAtPanel);
  EXPECT_EQ(r.totals.swathsPrinted, 2u);
  EXPECT_GE(HostLogCount("Rx JOBS_CANCEL"), 1u);
}

TEST_F(HostJob, APrinterThatFallsIdleDropsTheJob) {
  FaultPlan faults;
  faults.dropJobAt = 3;
  printer_->SetFaults(faults);
  Image();
  ASSERT_TRUE(CreateAndStart());
  PrintPasses(5);
  EXPECT_EQ(job_->errorCode.load(), 10);
  const JobReport r = printer_->Reports().at(0);
  EXPECT_EQ(r.outcome, JobOutcome::Dropped);
  // The job is dropped at swath 3 before that swath is printed, unlike the panel cancel, where the
  // swath named in the plan still counts.
  EXPECT_EQ(r.totals.swathsPrinted, 2u);
}

TEST_F(HostJob, PacketsTheHostCannotUseAreSkipped) {
  struct Case {
    const char* name;
    // A pointer to the FaultPlan member to set, so that one test body serves both faults.
    uint32_t FaultPlan::*field;
    bool logsUnrecognised;  // a packet of more than 48 words is the host's to judge
  };
  const Case cases[] = {{"BadPosition", &FaultPlan::badPositionAt, true},
                        {"Oversize", &FaultPlan::oversizeReplyAt, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearJob(*job_);
    ASSERT_EQ(OpenJobLog(*job_), 0);
    SetUsbIds(*job_);
    FaultPlan faults;
    faults.*c.field = 2;
    printer_->SetFaults(faults);
    // Both rounds use the same printer and its reports add up, so this round's report is found at
    // the count taken before the job.
    const size_t jobsBefore = printer_->Reports().size();
    Image();
    ASSERT_TRUE(CreateAndStart());
    ASSERT_TRUE(PrintPasses(3));
    if (c.logsUnrecognised) {
      EXPECT_EQ(HostLogCount("usb接收到不可识别数据包"), 1u);
    }
    const JobReport r = printer_->Reports().at(jobsBefore);
    EXPECT_EQ(r.totals.swathsPrinted, 3u);
    // Three received as well as three printed: skipping the unusable reply cost no swath.
    EXPECT_EQ(r.totals.swathsReceived, 3u);
    EXPECT_EQ(job_->errorCode.load(), 0);
    FreeBuffers(*job_);
  }
  EXPECT_TRUE(printer_->Violations().empty()) << printer_->Violations()[0].kind;
}

TEST_F(HostJob, PauseContinueAndCancelFromThePc) {
  Image();
  ASSERT_TRUE(CreateAndStart());
  ASSERT_TRUE(QueuePass(false));
  ASSERT_TRUE(QueuePass(true));
  ASSERT_TRUE(QueuePass(false));
  ASSERT_TRUE(QueuePass(true));
  // Polls in virtual time until `done` holds; the bound is real time, generous enough for a
  // loaded machine, so that the transmit thread always gets to run.
  auto waitFor = [](const auto& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < deadline) platform::SleepMs(100);
    // Asks once more after the loop, so a condition that came true right at the deadline still
    // counts.
    return done();
  };
  auto waitState = [&](uint16_t state) {
    return waitFor([&] { return printer_->JobState() == state; });
  };
  // State commands go out only once swaths flow.
  waitFor([&] { return printer_->OpenReport()->totals.swathsPrinted != 0; });
  // The wait's own result is ignored; this check stops the test if no swath was printed in time.
  ASSERT_GT(printer_->OpenReport()->totals.swathsPrinted, 0u);
  // The arguments after the job are the pause and cancel flags: 1, 0 pauses, 0, 0 continues and 0,
  // 1 cancels, as the three calls in this test show.
  NoteJobState(*job_, 1, 0, 0);
  EXPECT_TRUE(waitState(kStatePaused));
  // Continue once the host has taken in the printer's "paused" (the last word on the pause wins).
  // printerPause is stored before the host's note of it writes pauseRequest, so seeing the flag is
  // not enough: the state query the host sends to a paused printer shows the note is complete.
  waitFor([&] { return HostLogCount("Tx Cmm 10-") != 0; });
  ASSERT_EQ(job_->printerPause.load(), 1);
  ASSERT_GT(HostLogCount("Tx Cmm 10-"), 0u);
  NoteJobState(*job_, 0, 0, 0);
  EXPECT_TRUE(waitState(kStateRunning));
  NoteJobState(*job_, 0, 1, 0);
  // No command 5 follows, because the cancel already ends the job and the report must say
  // CancelledByHost and not Ended.
  WaitQueueSent(*job_);
  LinkStop(*job_);
  const JobReport r = printer_->Reports().at(0);
  EXPECT_EQ(r.outcome, JobOutcome::CancelledByHost);
  const auto events = Events(r);
  // Compares the whole list, so an extra, missing or reordered event fails the test.
  EXPECT_EQ(events, (std::vector<std::string>{"pause", "resume", "cancel"}));
  EXPECT_EQ(job_->printerCancel.load(), 1);
}

}  // namespace
}  // namespace velmora::vprinter::test
