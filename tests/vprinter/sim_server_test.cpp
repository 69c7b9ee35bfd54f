// The virtual printer on a socket: the addresses it takes, the program's own socket backend
// talking to it, the cable fault over a connection, and the velmora-vprinter program itself.
#include "vprinter/sim_server.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <thread>

#include "host_fixture.h"
#include "link/socket_device.h"
#include "link/transmit.h"
#include "pipeline/print_base.h"
#include "pipeline/swath_queue.h"

namespace velmora::vprinter::test {
namespace {

// Drives the virtual printer over real sockets, first inside the test process and then as a
// program of its own. SocketHost::Serve has the server listen, starts its thread and installs a
// socket backend for the address it got; the host's link and parameter code then runs over that
// backend while the tests look into printer_ directly. The program tests start a child with Spawn,
// read its first line as the sign that it is ready, and judge it by the exit code from WaitExit.
TEST(SimServerAddress, OnlyUnixPathsAndLoopbackTcpAreTaken) {
  struct Case {
    const char* address;
    bool taken;
  };
  const Case cases[] = {
      {"tcp:127.0.0.1:0", true},     {"tcp:[::1]:0", true},
      {"tcp:10.1.2.3:4000", false},  {"tcp:0.0.0.0:4000", false},
      {"tcp:localhost:4000", false}, {"tcp:127.0.0.1", false},
      {"udp:127.0.0.1:4000", false}, {"unix:", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    VirtualPrinter printer;
    SimServer server(printer);
    std::string why;
    EXPECT_EQ(server.Listen(c.address, &why), c.taken) << why;
    if (!c.taken) {
      EXPECT_FALSE(why.empty());
    }
  }
}

// The printer served on a Unix socket in a thread; the program's socket backend reaches it.
class SocketHost : public ::testing::Test {
 protected:
  SocketHost()
      : clock_(20),
        scopedClock_(clock_),
        job_(std::make_unique<PrintJob>()),
        channel_(*job_),
        scopedChannel_(channel_) {}

  void Serve(VirtualPrinterConfig config = {}, std::string address = "") {
    printer_ = std::make_unique<VirtualPrinter>(std::move(config));
    server_ = std::make_unique<SimServer>(*printer_);
    std::string why;
    if (address.empty()) address = "unix:" + home_.Path() + "/printer.sock";
    ASSERT_TRUE(server_->Listen(address, &why)) << why;
    thread_ = std::thread([this] { server_->Run(); });
    // The address is asked from the server and not taken from the argument, because with port 0
    // the real port is known only after Listen.
    auto where = ParseSimAddress("sim:" + server_->Address());
    ASSERT_TRUE(where);
    backend_ = std::make_unique<SocketBackend>(*where);
    SetUsbBackend(backend_.get());
    ClearJob(*job_);
    ASSERT_EQ(OpenJobLog(*job_), 0);
    SetUsbIds(*job_);
  }

  // The order matters: the link thread stops before the device and the buffers go, and the device
  // is closed while the backend is still installed. Stop lets Run return so that the join can
  // finish; destroying a thread that is still joinable would end the whole test program. The
  // checks on the pointers cover a test that failed before everything was set up.
  ~SocketHost() override {
    if (job_->hTxThread.load() != nullptr) LinkStop(*job_);
    ClosePrinterDevice(*job_);
    FreeBuffers(*job_);
    SetUsbBackend(nullptr);
    if (server_) server_->Stop();
    if (thread_.joinable()) thread_.join();
  }

  ScopedHome home_;
  platform::VirtualClock clock_;
  platform::ScopedClock scopedClock_;
  ui::ScriptedUi ui_;
  std::unique_ptr<PrintJob> job_;
  UsbParamChannel channel_;
  ScopedParamChannel scopedChannel_;
  std::unique_ptr<VirtualPrinter> printer_;
  std::unique_ptr<SimServer> server_;
  std::unique_ptr<SocketBackend> backend_;
  std::thread thread_;
};

TEST_F(SocketHost, ParametersAreReadAndSavedOverTheSocket) {
  Serve();
  PrinterParameters& p = *GetPrinterParameters();
  ASSERT_TRUE(ReadParameters(p, *job_));
  const ParameterBlock block = printer_->Parameters();
  EXPECT_TRUE(std::equal(block.begin(), block.end(), p.raw));
  uint8_t snapshot[kParameterBlockBytes];
  CopyParametersOut(p, snapshot);
  p.raw[214] = 9;
  p.raw[215] = 4;
  uint32_t count = 0;
  ASSERT_EQ(SaveParametersByDifference(p, snapshot, count, *job_), kSaveDone);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(printer_->Parameters()[214], 9);
  EXPECT_EQ(printer_->Parameters()[215], 4);
  EXPECT_TRUE(printer_->Violations().empty());
}

TEST_F(SocketHost, LoopbackTcpOnAPortOfItsChoice) {
  Serve({}, "tcp:127.0.0.1:0");
  ASSERT_TRUE(server_->Address().starts_with("tcp:127.0.0.1:"));
  EXPECT_NE(server_->Address(), "tcp:127.0.0.1:0");
  PrinterParameters p{};
  ASSERT_TRUE(ReadParameters(p, *job_));
  EXPECT_EQ(p.raw[0], printer_->Parameters()[0]);
  EXPECT_EQ(printer_->Sessions(), 1u);  // the listing's connection is no session
}

TEST_F(SocketHost, APulledCableClosesTheConnectionAndTheHostComesBack) {
  VirtualPrinterConfig config;
  // The cable goes at swath 2 and comes back after two attempts to reopen, so the host has to
  // reconnect in the middle of the job.
  config.faults.pullCableAt = 2;
  config.faults.replugAfterAttempts = 2;
  Serve(config);
  job_->xResolution = 300;
  job_->yResolution = 600;
  job_->lineBits = 800;
  job_->imageLines = 2000;
  job_->bitsPerPixel = 2;
  job_->colourCount = 5;
  job_->lineFormat = 2;
  job_->fileRowBytes = 100;
  job_->copies = 1;
  ASSERT_TRUE(LinkStart(*job_));
  ASSERT_TRUE(SendCommand(2, *job_));
  ASSERT_TRUE(SendCommand(3, *job_));
  PrintJob& j = *job_;
  for (int i = 0; i < 3; ++i) {
    // Rounds rowOffset[0] + 20 up to a multiple of dotClockDivB. With an offset of 301 and a
    // divisor of 2: (301 + 2 + 19) / 2 * 2 = 322, the first even number from 321 up.
    j.swathSpan = static_cast<uint16_t>((j.rowOffset[0] + j.dotClockDivB + 19) / j.dotClockDivB *
                                        j.dotClockDivB);
    // The factor 3200 is 10 * 320, so the length is a multiple of 320 whatever the span and the
    // stride are, as the printer demands.
    j.swathDataBytes = (j.swathSpan + 2 * j.rowStride + 128) * 3200;
    std::memset(j.pStaging, 0, j.swathDataBytes);
    j.passFirstByte = 0;
    j.passEndByte = j.rowStride;
    j.reverse = static_cast<uint8_t>(i % 2);
    j.passEmpty = 0;
    ASSERT_TRUE(QueueSwath(j));
  }
  // The job end may go only after the queue is empty; sent earlier, it could reach the printer
  // ahead of swaths still waiting.
  WaitQueueSent(j);
  EXPECT_TRUE(SendCommand(5, j));
  LinkStop(j);
  EXPECT_EQ(j.errorCode.load(), 0);
  const JobReport r = printer_->Reports().at(0);
  EXPECT_EQ(r.outcome, JobOutcome::Ended);
  EXPECT_EQ(r.totals.swathsPrinted, 3u);
  // Swath 2 had arrived before the connection closed and is sent again after the reconnect. The
  // printer lists it as a duplicate and still prints three swaths in all.
  ASSERT_EQ(r.duplicates.size(), 1u);
  EXPECT_EQ(r.duplicates[0].number, 2u);
  EXPECT_EQ(r.totals.reconnects, 1u);
  EXPECT_TRUE(r.violations.empty()) << r.violations[0].kind << ": " << r.violations[0].detail;
}

// Runs the program with `args`; its stdout comes back through `out`.
pid_t Spawn(const std::vector<std::string>& args, FILE*& out) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], 1);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    // execv wants an array of plain pointers closed by a null one. The pointers lead into args,
    // which must stay alive until the call.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    // Reached only if execv fails. _exit leaves at once, without running the exit handlers or
    // flushing the output buffers copied from the test process.
    _exit(127);
  }
  ::close(pipeFds[1]);
  // The parent has closed its copy of the write end, so reading ends when the child exits. The
  // caller owns the stream and has to close it.
  out = ::fdopen(pipeFds[0], "r");
  return pid;
}

// A child killed by a signal gives -1, so an exit code of 0 after SIGTERM proves that the program
// handled the signal and left by itself.
int WaitExit(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(VprinterProgram, AnnouncesItselfServesAndStopsOnSigterm) {
  ScopedHome home;
  const std::string sock = home.Path() + "/p.sock";
  const std::string params = home.Path() + "/start.dat";
  ParameterBlock block = DefaultParameterBlock();
  // Marks the file's block, so that reading 33 back at offset 214 shows that --params was used.
  block[214] = 33;
  ASSERT_TRUE(SaveParameterFile(params, block));
  FILE* out = nullptr;
  pid_t pid = Spawn({VPRINTER_PROGRAM, "--listen", "unix:" + sock, "--params", params, "--out",
                     home.Path() + "/out"},
                    out);
  ASSERT_GT(pid, 0);
  char line[256] = {};
  // Waits until the program has announced itself; connecting before that could find no socket yet.
  ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
  EXPECT_EQ(std::string(line), "velmora-vprinter: listening on unix:" + sock + "\n");

  {
    // The inner scope takes down the host side, backend included, before the program gets its
    // signal.
    platform::VirtualClock clock(20);
    platform::ScopedClock scopedClock(clock);
    ui::ScriptedUi ui;
    SocketBackend backend(*ParseSimAddress("sim:unix:" + sock));
    ScopedUsbBackend scoped(backend);
    auto job = std::make_unique<PrintJob>();
    UsbParamChannel channel(*job);
    ScopedParamChannel scopedChannel(channel);
    ClearJob(*job);
    SetUsbIds(*job);
    PrinterParameters p{};
    ASSERT_TRUE(ReadParameters(p, *job));
    EXPECT_EQ(p.raw[214], 33);
    ClosePrinterDevice(*job);
  }
  ::kill(pid, SIGTERM);
  EXPECT_EQ(WaitExit(pid), 0);
  std::fclose(out);
}

TEST(VprinterProgram, RefusesBadOptions) {
  ScopedHome home;
  const std::string shortFile = home.Path() + "/short.dat";
  // Nine bytes, far fewer than the 252 of a parameter block.
  std::ofstream(shortFile) << "too short";
  const std::vector<std::vector<std::string>> cases = {
      {VPRINTER_PROGRAM},
      {VPRINTER_PROGRAM, "--listen", "tcp:192.168.1.2:9100"},
      {VPRINTER_PROGRAM, "--listen", "unix:" + home.Path() + "/a.sock", "--params", shortFile},
      {VPRINTER_PROGRAM, "--listen", "unix:" + home.Path() + "/a.sock", "--pull-cable-at", "x"},
      {VPRINTER_PROGRAM, "--listen", "unix:" + home.Path() + "/a.sock", "--no-such-fault", "1"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.size() > 2 ? args[2] : "no options");
    FILE* out = nullptr;
    pid_t pid = Spawn(args, out);
    ASSERT_GT(pid, 0);
    EXPECT_NE(WaitExit(pid), 0);
    std::fclose(out);
  }
}

}  // namespace
}  // namespace velmora::vprinter::test
