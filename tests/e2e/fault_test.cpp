// Whole jobs against a printer that misbehaves: each fault the virtual printer can play, what the
// job makes of it (recovers with the page intact, or fails with the right error and message), and
// that the next job on the same printer prints normally.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "e2e/printer_fixture.h"
#include "link/log.h"

namespace velmora::e2e {
namespace {

using vprinter::FaultPlan;
using vprinter::JobOutcome;
using vprinter::JobReport;

// What a job under a fault must end with.
struct Outcome {
  bool recovers;       // the job completes and the page equals the image
  uint8_t errorCode;   // errorCode of the job
  const char* box;     // text of the one message box shown, nullptr for none
  bool printerCancel;  // the job ends cancelled by the printer
};

struct FaultCase {
  const char* name;
  std::function<void(FaultPlan&)> plan;
  Outcome outcome;
  std::vector<const char*> logLines;  // each must appear in the job log
  std::function<void(const JobReport&, const std::string& log)>
      extra;  // further checks, may be empty
};

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
    ++n;
  return n;
}

bool HasEvent(const JobReport& report, const std::string& name) {
  return std::any_of(report.events.begin(), report.events.end(),
                     [&](const auto& e) { return e.event == name; });
}

const FaultCase kFaultCases[] = {
    {"CablePulledAndPluggedBack",
     [](FaultPlan& f) {
       f.pullCableAt = 3;
       f.replugAfterAttempts = 2;
     },
     {true, 0, nullptr, false},
     {"\r\n重新连接...", "连接1成功!"},
     [](const JobReport& r, const std::string&) {
       // The swath whose reply was lost is sent again and printed once.
       ASSERT_EQ(r.duplicates.size(), 1u);
       EXPECT_EQ(r.duplicates[0].number, 3u);
       EXPECT_EQ(r.duplicates[0].times, 1u);
       EXPECT_TRUE(HasEvent(r, "cable-pulled"));
       EXPECT_TRUE(HasEvent(r, "replugged"));
     }},
    {"CablePulledForGood",
     [](FaultPlan& f) {
       f.pullCableAt = 3;
       f.replugAfterAttempts = 1000000;
     },
     {false, kErrorCantLink, "Can't link", false},
     {"连接失败\r\n", "重新连接失败!"},
     [](const JobReport&, const std::string& log) {
       // Six attempts: five failures are followed by another try, the sixth gives up.
       EXPECT_EQ(Count(log, "继续尝试连接..."), 5u);
       EXPECT_EQ(Count(log, "第5连接失败"), 1u);
       EXPECT_EQ(Count(log, "第6连接失败"), 0u);
     }},
    {"SwathRefusedThreeTimes",
     [](FaultPlan& f) {
       f.refuseSwathAt = 2;
       f.refuseSwathTimes = 3;
     },
     {true, 0, nullptr, false},
     {"Swath2(3)"},
     [](const JobReport& r, const std::string& log) {
       EXPECT_EQ(r.refused, (std::vector<uint32_t>{2, 2, 2}));
       EXPECT_EQ(Count(log, "Swath2(4)"), 0u);
     }},
    {"NoBufferRoomForSixSeconds",
     [](FaultPlan& f) {
       f.noRoomAt = 2;
       f.noRoomMs = 6000;
     },
     {true, 0, nullptr, false},
     {"Fw buffer wait 5s..."},
     [](const JobReport& r, const std::string&) {
       // Beside the one query of every swath, the queries answered without room.
       EXPECT_GT(r.totals.bufferQueries, r.swaths.size());
     }},
    {"JobCreateWhilePrinterGetsReady",
     [](FaultPlan& f) {
       f.createRefusals = 2;
       f.createReadiness = 0x53;
     },
     {true, 0, nullptr, false},
     {"Rx 打印机未进入工作状态: 3-5 \n"},
     [](const JobReport& r, const std::string& log) {
       EXPECT_EQ(r.createRefusals, 2u);
       EXPECT_EQ(Count(log, "未进入工作状态"), 2u);
     }},
    {"JobCreateRefused",
     [](FaultPlan& f) {
       f.createRefusals = 1;
       f.createReadiness = 1;
     },
     {false, 0, nullptr, false},
     {"Rx 打印机未进入工作状态: 1-0 \n", "FW错误 REPLY FAIL\n"},
     [](const JobReport& r, const std::string& log) {
       EXPECT_FALSE(r.started);
       EXPECT_TRUE(r.swaths.empty());
       EXPECT_EQ(Count(log, "未进入工作状态"), 1u) << "code 1 is not repeated";
       EXPECT_EQ(Count(log, "Job start"), 0u);
     }},
    {"PausedAtThePanel",
     [](FaultPlan& f) {
       f.panelPauseAt = 2;
       f.panelPauseMs = 5000;
     },
     {true, 0, nullptr, false},
     {"Rx JOBS_Pause", "CMM1: Pause-1, Cancel-0\r\n", "CMM1: Pause-0, Cancel-0\r\n"},
     [](const JobReport& r, const std::string&) {
       EXPECT_TRUE(HasEvent(r, "panel-pause"));
       EXPECT_TRUE(HasEvent(r, "panel-resume"));
     }},
    {"CancelledAtThePanel",
     [](FaultPlan& f) { f.panelCancelAt = 2; },
     {false, 0, nullptr, true},
     {"Rx JOBS_CANCEL(1)", "CMM1: Pause-0, Cancel-1\r\n"},
     [](const JobReport& r, const std::string&) {
       EXPECT_EQ(r.outcome, JobOutcome::CancelledAtPanel);
       EXPECT_TRUE(HasEvent(r, "panel-cancel"));
     }},
    {"PrinterDropsTheJob",
     [](FaultPlan& f) { f.dropJobAt = 3; },
     {false, 10, "Printer user cancel job", false},
     {"Rx op取消作业\r\n"},
     [](const JobReport& r, const std::string&) { EXPECT_EQ(r.outcome, JobOutcome::Dropped); }},
    {"ReplyWithUnknownPositionWord",
     [](FaultPlan& f) { f.badPositionAt = 2; },
     {true, 0, nullptr, false},
     {"usb接收到不可识别数据包:F00F"},
     nullptr},
    {"ReplyClaimingTooManyWords",
     [](FaultPlan& f) { f.oversizeReplyAt = 2; },
     {true, 0, nullptr, false},
     {"usb接收到不可识别数据包:"},
     [](const JobReport&, const std::string& log) {
       // The claimed 200 words show in the low half of the logged value.
       EXPECT_NE(log.find("00C8\n"), std::string::npos);
     }},
};

class PrinterFault : public PrinterFixture, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(PrinterFault, JobEndsAsTheFaultDemandsAndTheNextJobPrints) {
  const FaultCase& c = GetParam();
  FaultPlan plan;
  c.plan(plan);
  printer_.SetFaults(plan);
  const std::string path = MakeFile(RipKind::PhotoPrint, 360, 600, kTallChartHeight);

  const uint32_t result = PrintFile(path, RipKind::PhotoPrint);
  const std::string log = JobLog();
  if (c.outcome.recovers) {
    ExpectCleanJob(result);
  } else {
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(job().errorCode.load(), c.outcome.errorCode) << log;
    EXPECT_EQ(job().buffersAllocated.load(), 0);
  }
  EXPECT_EQ(job().printerCancel.load(), c.outcome.printerCancel ? 1 : 0);
  if (c.outcome.box != nullptr) {
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.outcome.box});
  } else {
    EXPECT_EQ(ui_.MessageCount(), 0u) << BoxTexts().front();
  }
  for (const char* line : c.logLines)
    EXPECT_NE(log.find(line), std::string::npos) << "log lacks " << line << "\n" << log;
  // A job the printer never accepted has no report; its checks then see an empty one.
  const std::vector<JobReport> reports = printer_.Reports();
  if (c.extra) c.extra(reports.empty() ? JobReport{} : reports.back(), log);

  // The same printer without the fault, the same host: the next job prints normally.
  printer_.SetFaults(FaultPlan{});
  ui_.ClearRecords();
  ExpectCleanJob(PrintFile(MakeFile(RipKind::Wasatch), RipKind::Wasatch));
  EXPECT_EQ(ui_.MessageCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(EachFault, PrinterFault, ::testing::ValuesIn(kFaultCases),
                         [](const ::testing::TestParamInfo<FaultCase>& p) {
                           return std::string(p.param.name);
                         });

// A cancel on the PC side while the job waits for buffer room in the printer.
TEST_F(PrinterFixture, CancelOnThePcEndsTheJob) {
  FaultPlan plan;
  plan.noRoomAt = 3;
  plan.noRoomMs = 24u * 3600 * 1000;  // the job would wait a day
  printer_.SetFaults(plan);
  const std::string path = MakeFile(RipKind::PhotoPrint, 360, 600, kTallChartHeight);

  uint32_t result = 99;
  std::thread jobThread([&] { result = PrintFile(path, RipKind::PhotoPrint); });
  // Real-time safety limit: the host reaches the wait within a blink of virtual time.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool waiting = false;
  while (!waiting && std::chrono::steady_clock::now() < limit) {
    const std::optional<JobReport> open = printer_.OpenReport();
    waiting =
        open && open->swaths.size() >= 2 && open->totals.bufferQueries >= open->swaths.size() + 4;
    if (!waiting) std::this_thread::yield();
  }
  ASSERT_TRUE(waiting) << "the host never waited for room";
  NoteJobState(job(), 0, 1, 0);
  jobThread.join();

  EXPECT_EQ(result, 0u);
  // The printer confirms the cancel instead of falling idle, so no error is raised.
  EXPECT_EQ(job().errorCode.load(), 0);
  EXPECT_EQ(ui_.MessageCount(), 0u);
  EXPECT_EQ(job().printerCancel.load(), 1);
  EXPECT_EQ(job().hostCancel.load(), 1);
  EXPECT_EQ(job().cancelRequest.load(), 1);
  EXPECT_EQ(job().buffersAllocated.load(), 0);
  const std::string log = JobLog();
  EXPECT_NE(log.find("CMM0: Pause-0, Cancel-1\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Tx Cmm 9-9(0)"), std::string::npos) << "the cancel command is sent\n" << log;
  EXPECT_NE(log.find("RxOP 取消作业\n"), std::string::npos) << log;
  const JobReport report = LastReport();
  EXPECT_EQ(report.outcome, JobOutcome::CancelledByHost);
  EXPECT_LT(report.swaths.size(), job().swathNumber.load()) << "the job stopped before its end";

  printer_.SetFaults(FaultPlan{});
  ui_.ClearRecords();
  ExpectCleanJob(PrintFile(MakeFile(RipKind::Wasatch), RipKind::Wasatch));
}

// No printer at all: the link does not start, error 31, no log, and once a printer is there the
// next job prints.
class AbsentPeer final : public UsbPeer {
 public:
  bool Present() const override { return false; }
  bool BulkWrite(uint32_t, std::span<const uint8_t>) override { return false; }
  std::optional<std::vector<uint8_t>> BulkRead(uint32_t, size_t) override { return std::nullopt; }
};

TEST_F(PrinterFixture, NoDeviceAtAll) {
  const std::string path = MakeFile(RipKind::PhotoPrint);
  {
    AbsentPeer nobody;
    InProcessBackend empty(nobody);
    ScopedUsbBackend noPrinter(empty);
    EXPECT_EQ(PrintFile(path, RipKind::PhotoPrint), 1u);
  }
  SetUsbBackend(&backend_);  // the fixture's printer again
  EXPECT_EQ(job().errorCode.load(), 31);
  EXPECT_EQ(job().txFailed.load(), 1);
  EXPECT_EQ(job().logPath[0], '\0') << "no job log without a link";
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Device link fail!, please check:\r\n"
                                                 "         Is cable link right?\r\n"
                                                 "         Have usb driver installed?\r\n"
                                                 "         Is printer power on now?"});
  EXPECT_TRUE(printer_.Reports().empty());

  ui_.ClearRecords();
  ExpectCleanJob(PrintFile(path, RipKind::PhotoPrint));
  EXPECT_EQ(ui_.MessageCount(), 0u);
}

}  // namespace
}  // namespace velmora::e2e
