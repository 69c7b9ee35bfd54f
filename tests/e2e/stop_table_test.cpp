// Stop from every state a job passes through: the operator presses Stop on the PC, cancels on the
// printer's panel, or the cable is pulled for good, at each moment of a whole job against the
// virtual printer. Every time the job thread returns within a bound of virtual time, the job ends
// with the result, error code and message it must, no swath goes out once the printer's cancel
// is known, the buffers are freed, the device is closed, and the next job on the same link prints
// its page exactly.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "e2e/printer_fixture.h"
#include "e2e/stop_tap.h"
#include "link/command_packet.h"
#include "link/log.h"
#include "pipeline/print_job.h"
#include "support/test_link.h"

namespace velmora::e2e {
namespace {

using vprinter::FaultPlan;

constexpr uint32_t kForever = 1000000;          // refusals or attempts: more than any job makes
constexpr uint32_t kDayMs = 24u * 3600 * 1000;  // a wait no job outlasts

// ---- Acting at a log line ----

// Runs `action` once, on the logging thread, when a line starting with `prefix` is logged.
struct LineTrigger {
  const char* prefix = nullptr;
  std::function<void()> action;
  std::atomic<bool> fired{false};
  std::atomic<uint32_t> atMs{0};
};
LineTrigger gTriggers[2];  // [0] the set-up (a pause), [1] the stop

void ObserveLine(const char* line) {
  for (LineTrigger& t : gTriggers) {
    if (t.prefix == nullptr || t.fired.load()) continue;
    if (std::strncmp(line, t.prefix, std::strlen(t.prefix)) != 0) continue;
    if (t.fired.exchange(true)) continue;
    t.atMs = platform::TickMs() + 1;
    t.action();
  }
}

void ClearTriggers() {
  for (LineTrigger& t : gTriggers) {
    t.prefix = nullptr;
    t.action = nullptr;
    t.fired = false;
    t.atMs = 0;
  }
}

// ---- The table ----

enum class Stop { Pc, Panel, Cable };
enum class Setup { None, PcPause, PanelPause };

const char* StopName(Stop s) {
  switch (s) {
    case Stop::Pc:
      return "Pc";
    case Stop::Panel:
      return "Panel";
    default:
      return "Cable";
  }
}

// Where the stop comes: at a log line, or (at == nullptr) when the head data of swath
// `dataSwath` starts going out.
struct StopState {
  const char* name;
  std::function<void(FaultPlan&)> plan;
  Setup setup;
  const char* setupAt;  // log line of the set-up
  const char* at;       // log line of the stop
  uint32_t dataSwath;
  bool printerHasJob;        // a panel cancel means something here
  bool panelNoticed = true;  // the host learns of a panel cancel (not once job end is on its way)
};

// The job thread returns within this much virtual time of the stop. The virtual clock sums the
// sleeps of every thread, so while the job thread polls beside the transmit thread each second
// of the program counts about twice, and time the job thread spends computing (building the
// swaths it had in hand) counts as the idle polls of the other thread.
// Stop on the PC or at the panel: the cancel goes out within one cycle of the transmit thread
// and is confirmed by the printer, or a refused command waits out its 2 s and 0.5 s before it is
// given up; the job thread may finish the swaths it has in hand (computing, which the clock
// counts as the other thread's polls, several seconds under the sanitizers); then LinkStop's
// 1 s: 30 s.
// A pulled cable (and a stop during a reconnection, which runs on first): six attempts to reopen
// separated by 4..8 s (30 s of the program, about 60 s of the clock), computing and LinkStop:
// 90 s.
constexpr uint32_t kStopBoundMs = 30000;
constexpr uint32_t kCableBoundMs = 90000;
constexpr uint32_t kReconnectBoundMs = 90000;

const StopState kStates[] = {
    {"JobCreateRepeating", [](FaultPlan& f) { f.createRefusals = kForever; }, Setup::None, nullptr,
     "Rx 打印机未进入工作状态", 0, false},
    {"JobStartRepeating", [](FaultPlan& f) { f.startRefusals = kForever; }, Setup::None, nullptr,
     "Tx Cmm 3-3(1)", 0, true},
    {"WaitingForThreeSwaths", [](FaultPlan&) {}, Setup::None, nullptr, "Job start", 0, true},
    {"WaitingForBufferRoom",
     [](FaultPlan& f) {
       f.noRoomAt = 2;
       f.noRoomMs = kDayMs;
     },
     Setup::None, nullptr, "Fw buffer wait 5s...", 0, true},
    {"MidSwathTransfer", [](FaultPlan&) {}, Setup::None, nullptr, nullptr, 2, true},
    {"RefusedSwathResent",
     [](FaultPlan& f) {
       f.refuseSwathAt = 2;
       f.refuseSwathTimes = kForever;
     },
     Setup::None, nullptr, "Tx Swath2(1)", 0, true},
    {"Reconnecting",
     [](FaultPlan& f) {
       f.pullCableAt = 2;
       f.replugAfterAttempts = 3;
     },
     Setup::None, nullptr, "\r\n重新连接...", 0, true},
    {"PausedByThePc", [](FaultPlan&) {}, Setup::PcPause, "Tx Swath2(0)", "Rx JOBS_Pause", 0, true},
    {"PausedAtThePanel", [](FaultPlan&) {}, Setup::PanelPause, "Tx Swath2(0)", "Rx JOBS_Pause", 0,
     true},
    {"FinalFlush", [](FaultPlan&) {}, Setup::None, nullptr, "Rip last swath", 0, true},
    {"WaitingForTheQueueToDrain", [](FaultPlan&) {}, Setup::None, nullptr,
     "\nWait swath Queue sended.", 0, true},
    {"JobEnd", [](FaultPlan&) {}, Setup::None, nullptr, "Tx Cmm 5-5(0)", 0, true, false},
};

struct StopCase {
  const StopState* state;
  Stop stop;
};

void PrintTo(const StopCase& c, std::ostream* os) {
  *os << c.state->name << "/" << StopName(c.stop);
}

std::vector<StopCase> AllCases() {
  std::vector<StopCase> cases;
  for (const StopState& s : kStates) {
    for (Stop stop : {Stop::Pc, Stop::Panel, Stop::Cable}) {
      if (stop == Stop::Panel && !s.printerHasJob) continue;
      cases.push_back({&s, stop});
    }
  }
  return cases;
}

class StopFixture : public VirtualPrinterFixture {
 protected:
  StopFixture()
      : slowClock_(5000),
        scopedSlowClock_(slowClock_),
        tap_(printer_, CurrentJob()),
        backend_(tap_),
        scopedBackend_(backend_) {
    SetLogObserver(ObserveLine);
  }
  ~StopFixture() override {
    SetLogObserver(nullptr);
    ClearTriggers();
  }

  // Runs `body` as the job thread and waits until it returns: within `boundMs` of virtual time
  // after the stop. `stopAt()` gives the virtual ms of the stop plus 1, 0 before it. A hang (far
  // beyond the bound, or a minute of real time) is reported and broken up so the test ends. Returns
  // the virtual ms from the stop to the return.
  uint32_t RunUntilReturned(const std::function<void()>& body,
                            const std::function<uint32_t()>& stopAt, uint32_t boundMs) {
    std::atomic<uint32_t> returnedAt{0};
    std::promise<void> returned;
    std::future<void> done = returned.get_future();
    std::thread jobThread([&] {
      body();
      returnedAt = platform::TickMs();
      returned.set_value();
    });
    // The watchdog blocks on the job thread's return; it looks at the clock now and then only to
    // tell a hang, so it takes no processor time from the job.
    const auto realLimit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool hung = false;
    while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
      const uint32_t stop = stopAt() != 0 ? stopAt() - 1 : 0;
      const bool virtualHang = stop != 0 && platform::TickMs() - stop > 20 * boundMs + 600000;
      if (!hung && (virtualHang || std::chrono::steady_clock::now() > realLimit)) {
        hung = true;
        ADD_FAILURE() << "the job thread does not return (virtual ms since the stop: "
                      << (stop != 0 ? platform::TickMs() - stop : 0) << ")\n"
                      << JobLog().substr(0, 6000);
        // Break the hang up: let every wait see an end.
        tap_.SetFlood(StopTap::Flood::None);
        job().printerCancel = 1;
        job().txRunning = 0;
      }
    }
    jobThread.join();
    if (stopAt() == 0) {
      ADD_FAILURE() << "the stop never came";
      return 0;
    }
    const uint32_t elapsed = returnedAt - (stopAt() - 1);
    EXPECT_LE(elapsed, boundMs) << "virtual ms from the stop to the job thread's return\n"
                                << JobLog();
    return elapsed;
  }

  void ExpectNextJobPrints() {
    ClearTriggers();
    tap_.Reset();
    printer_.SetFaults(FaultPlan{});
    ui_.ClearRecords();
    ExpectCleanJob(PrintFile(MakeFile(RipKind::Wasatch), RipKind::Wasatch));
    EXPECT_EQ(ui_.MessageCount(), 0u);
  }

  // Five milliseconds of real time per sleep: the idle polls of one thread run up less virtual
  // time while another computes (20 ms of the clock per millisecond of computing).
  platform::VirtualClock slowClock_;
  platform::ScopedClock scopedSlowClock_;
  StopTap tap_;
  InProcessBackend backend_;
  ScopedUsbBackend scopedBackend_;
};

class StopTable : public StopFixture, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopTable, JobEndsWithinItsBoundAndTheNextJobPrints) {
  const StopState& s = *GetParam().state;
  const Stop stop = GetParam().stop;
  FaultPlan plan;
  s.plan(plan);
  printer_.SetFaults(plan);

  std::function<void()> stopAction = [this, stop] {
    switch (stop) {
      case Stop::Pc:
        NoteJobState(job(), 0, 1, 0);
        break;
      case Stop::Panel:
        printer_.PanelCancel();
        break;
      case Stop::Cable:
        tap_.Pull();
        break;
    }
  };
  std::atomic<uint32_t> dataStopAt{0};
  if (s.at != nullptr) {
    gTriggers[1].prefix = s.at;
    gTriggers[1].action = stopAction;
  } else {
    tap_.OnSwathData(s.dataSwath, [&dataStopAt, stopAction] {
      dataStopAt = platform::TickMs() + 1;
      stopAction();
    });
  }
  if (s.setup == Setup::PcPause) {
    gTriggers[0].prefix = s.setupAt;
    gTriggers[0].action = [this] { NoteJobState(job(), 1, 0, 0); };
  } else if (s.setup == Setup::PanelPause) {
    gTriggers[0].prefix = s.setupAt;
    gTriggers[0].action = [this] { printer_.PanelPause(kDayMs); };
  }

  const std::string path = MakeFile(RipKind::PhotoPrint, 360, 600, kTallChartHeight);
  uint32_t result = 99;
  uint32_t bound = stop == Stop::Cable ? kCableBoundMs : kStopBoundMs;
  if (std::strcmp(s.name, "Reconnecting") == 0) bound = kReconnectBoundMs;
  const uint32_t elapsed = RunUntilReturned(
      [&] { result = PrintFile(path, RipKind::PhotoPrint); },
      [&] { return s.at != nullptr ? gTriggers[1].atMs.load() : dataStopAt.load(); }, bound);
  std::printf("[ bound    ] %s/%s: %u ms of virtual time (bound %u)\n", s.name, StopName(stop),
              elapsed, bound);

  const std::string log = JobLog();
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(job().buffersAllocated.load(), 0);
  EXPECT_EQ(job().hDevice.load(), nullptr) << "the device stays open";
  EXPECT_EQ(job().hTxThread.load(), nullptr);
  EXPECT_EQ(job().txRunning.load(), 0);
  EXPECT_EQ(tap_.SwathsAfterCancel(), 0u) << "swaths sent after the printer's cancel was known";
  EXPECT_EQ(log.find("强行退出TX线程"), std::string::npos)
      << "the transmit thread had to be forced\n"
      << log;
  switch (stop) {
    case Stop::Pc:
      EXPECT_EQ(job().hostCancel.load(), 1);
      EXPECT_EQ(job().errorCode.load(), 0) << log;
      EXPECT_EQ(ui_.MessageCount(), 0u) << BoxTexts().front();
      break;
    case Stop::Panel:
      EXPECT_EQ(job().printerCancel.load(), s.panelNoticed ? 1 : 0) << log;
      EXPECT_EQ(job().errorCode.load(), 0) << log;
      EXPECT_EQ(ui_.MessageCount(), 0u) << BoxTexts().front();
      break;
    case Stop::Cable:
      EXPECT_EQ(job().errorCode.load(), kErrorCantLink) << log;
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Can't link"}) << log;
      EXPECT_NE(log.find("重新连接失败!\n"), std::string::npos) << log;
      break;
  }

  EXPECT_TRUE(printer_.Violations().empty()) << Describe(printer_.Violations());
  // The same link with the cable back and the printer without faults.
  ExpectNextJobPrints();
}

INSTANTIATE_TEST_SUITE_P(EveryState, StopTable, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<StopCase>& p) {
                           return std::string(p.param.state->name) + "_" + StopName(p.param.stop);
                         });

// ---- Faults met on the way ----

// Stop while Job create is being refused: the job thread returns, and no Job create goes out
// once the stop is seen: the printer never creates the job.
TEST_F(StopFixture, StopWhileGettingReadyCreatesNoJob) {
  FaultPlan plan;
  plan.createRefusals = 1;
  plan.createReadiness = 0x53;
  printer_.SetFaults(plan);
  gTriggers[1].prefix = "Rx 打印机未进入工作状态";
  gTriggers[1].action = [this] { NoteJobState(job(), 0, 1, 0); };
  const std::string path = MakeFile(RipKind::PhotoPrint, 360, 600, kTallChartHeight);
  uint32_t result = 99;
  RunUntilReturned([&] { result = PrintFile(path, RipKind::PhotoPrint); },
                   [] { return gTriggers[1].atMs.load(); }, kStopBoundMs);
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(job().errorCode.load(), 0);
  EXPECT_EQ(job().buffersAllocated.load(), 0);
  EXPECT_TRUE(printer_.Reports().empty()) << "the printer created a job for a stopped one";
  const std::string log = JobLog();
  EXPECT_EQ(log.find("Job create\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Tx Cmm 5"), std::string::npos) << "job end for a job never created\n" << log;
  ExpectNextJobPrints();
}

// A command the job thread gave up is never reported as the outcome of the next one: after a
// Job create abandoned while the printer gets ready, "job end" succeeds only if it was sent.
TEST_F(StopFixture, AbandonedCommandNeverAnswersTheNextOne) {
  FaultPlan plan;
  plan.createRefusals = 2;
  plan.createReadiness = 0x53;
  printer_.SetFaults(plan);
  gTriggers[1].prefix = "Rx 打印机未进入工作状态";
  gTriggers[1].action = [this] { NoteJobState(job(), 0, 1, 0); };
  ClearJob(job());
  // A geometry on which the print base setup succeeds.
  testing::SetTestImage(job(), 360, 600, kChartWidth, kChartHeight);
  ASSERT_TRUE(LinkStart(job()));
  OpenJobLog(job());
  bool created = true;
  bool ended = false;
  RunUntilReturned(
      [&] {
        created = SendCommand(kCmdJobCreate, job());
        // The operator's stop is withdrawn (a new job of the same link), the job end goes out.
        job().hostCancel = 0;
        job().cancelRequest = 0;
        ended = SendCommand(kCmdJobEnd, job());
      },
      [] { return gTriggers[1].atMs.load(); }, kStopBoundMs);
  LinkStop(job());
  const std::string log = JobLog();
  EXPECT_FALSE(created);
  if (ended) {
    EXPECT_NE(log.find("Tx Cmm 5-5"), std::string::npos) << "job end reported done, never sent\n"
                                                         << log;
  }
}

// LinkStop while the printer floods the host: every loop of the transmit thread sees the stop.
struct FloodCase {
  const char* name;
  StopTap::Flood flood;
  bool cablePulledFirst;  // the flood meets the thread in its link check after a reconnect
};

class FloodDuringLinkStop : public StopFixture, public ::testing::WithParamInterface<FloodCase> {};

TEST_P(FloodDuringLinkStop, LinkStopReturnsWithinItsTime) {
  const FloodCase& c = GetParam();
  FaultPlan plan;
  plan.createRefusals = kForever;  // the thread keeps repeating Job create
  printer_.SetFaults(plan);
  std::atomic<uint32_t> floodAt{0};
  // Once Job create has been refused, the printer turns to flooding (after a pulled cable and
  // its return, in the link check).
  gTriggers[1].prefix = "Rx 打印机未进入工作状态";
  if (c.cablePulledFirst) {
    gTriggers[0].prefix = "第1连接失败";
    gTriggers[0].action = [&] {
      tap_.SetFlood(c.flood);
      tap_.Plug();
      floodAt = platform::TickMs() + 1;
    };
  }
  gTriggers[1].action = [&] {
    if (c.cablePulledFirst) {
      tap_.Pull();
    } else {
      tap_.SetFlood(c.flood);
      floodAt = platform::TickMs() + 1;
    }
  };
  // The triggers are in place before the transmit thread starts.
  ClearJob(job());
  ASSERT_TRUE(LinkStart(job()));
  OpenJobLog(job());
  ASSERT_TRUE(BuildJobCommand(kCmdJobCreate, job()));
  // LinkStop comes from the job thread once the thread reads the flood. Bound: LinkStop's 1 s of
  // grace, then the thread ends at its next transfer, well before LinkStop's 202 polls (20.2 s)
  // would log the forced exit; 25 s of the clock.
  const uint32_t elapsed = RunUntilReturned(
      [&] {
        while (tap_.FloodReads() < 1000) platform::SleepMs(1);
        LinkStop(job());
      },
      [&] { return floodAt.load(); }, 25000);
  std::printf("[ bound    ] %s: %u ms of virtual time (bound 25000)\n", c.name, elapsed);
  const std::string log = JobLog();
  EXPECT_EQ(log.find("强行退出TX线程"), std::string::npos)
      << "the transmit thread did not see the stop\n"
      << log;
  EXPECT_EQ(job().hTxThread.load(), nullptr);
  EXPECT_EQ(job().hDevice.load(), nullptr);
  job().cmdReplyState = 0;
  ExpectNextJobPrints();
}

const FloodCase kFloods[] = {
    {"RepliesOfAnotherKind", StopTap::Flood::OtherKind, false},
    {"AllZeroRepliesInTheLinkCheck", StopTap::Flood::AllZero, true},
};

INSTANTIATE_TEST_SUITE_P(Floods, FloodDuringLinkStop, ::testing::ValuesIn(kFloods),
                         [](const ::testing::TestParamInfo<FloodCase>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
}  // namespace velmora::e2e
