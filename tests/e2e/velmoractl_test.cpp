// The velmoractl program as a user meets it: every bad argument and every unusable file refused
// before anything is sent, with its reason on stderr and its exit code; jobs that did not print
// the whole file never reported as done; questions never answered yes unless --yes says so. The
// printer is the velmora-vprinter program on a Unix socket.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "e2e/e2e_fixture.h"
#include "e2e/spawned_process.h"

namespace velmora::e2e {
namespace {

using std::chrono::seconds;

// Bounds the wait for the printer program's listening line in StartPrinter.
constexpr auto kStartLimit = seconds(20);
// Bounds each velmoractl run, and in the Ctrl-C test also the wait for the first reconnect line.
constexpr auto kRunLimit = seconds(60);

// The exit codes of the usage text.
constexpr int kOk = 0;
// Covers more than print jobs: an export whose replace question was answered no ends with it too.
constexpr int kJobFailed = 1;
constexpr int kUsage = 2;
constexpr int kFileRefused = 3;
constexpr int kNoPrinter = 4;
// The job ran, but the file stopped before the size it announced; told apart from kJobFailed so
// that a cut file is not blamed on the printer.
constexpr int kInputEnded = 5;

// Tests that skip StartPrinter leave socket_ at a path nobody listens on. A command that wrongly
// got past its checks would then try to connect and end with kNoPrinter, as WithoutAPrinter shows,
// instead of the code its case expects.
class Velmoractl : public HostFixture {
 protected:
  // The ASSERTs here return from this helper only, not from the test that called it. That is why
  // each caller checks HasFatalFailure() straight after and returns; without the check the test
  // would go on with no printer. The entries of `faults` are further command line options for the
  // printer program.
  void StartPrinter(const std::vector<std::string>& faults = {}) {
    // Run builds its --device option from socket_, so this has to be set before the first Run that
    // should reach the printer.
    socket_ = home_.Path() + "/printer.sock";
    std::vector<std::string> argv = {VELMORA_VPRINTER_PROGRAM, "--listen", "unix:" + socket_,
                                     "--out", home_.Path() + "/out"};
    argv.insert(argv.end(), faults.begin(), faults.end());
    std::string error;
    ASSERT_TRUE(printer_.Start(argv, {}, &error)) << error;
    // Without this wait velmoractl could try the socket before the printer listens on it, and the
    // test would fail now and then with kNoPrinter.
    ASSERT_TRUE(printer_.WaitForLine("velmora-vprinter: listening on", kStartLimit))
        << printer_.Stderr();
  }

  // Runs velmoractl with `args` after its --device option; returns its exit status.
  int Run(const std::vector<std::string>& args, const std::string& locale = "C",
          const std::string& home = "") {
    // `args` follows --device directly, so a test can put global options such as --yes or --no in
    // front of the command word.
    std::vector<std::string> argv = {VELMORA_CTL_PROGRAM, "--device", "sim:unix:" + socket_};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string error;
    SpawnedProcess ctl;
    // Both variables are set before Start and stay set until Run returns. The default home is the
    // fixture's own folder, which is also where JobLogs looks.
    testing::ScopedEnv language("LC_ALL", locale.c_str());
    testing::ScopedEnv homeVariable("VELMORA_HOME", (home.empty() ? home_.Path() : home).c_str());
    if (!ctl.Start(argv, {}, &error)) {
      ADD_FAILURE() << error;
      // No exit code of the usage text is negative, so the caller's comparison fails as well.
      return -1;
    }
    // Empty when the program is still running after the limit, which is reported below as a
    // failure of its own.
    const std::optional<int> status = ctl.WaitForExit(kRunLimit);
    // Copied before the status is looked at, so the message for a run that hung can show what was
    // printed. Each Run overwrites both strings, so a test must check them before its next Run.
    stderr_ = ctl.Stderr();
    stdout_ = ctl.Stdout();
    if (!status) {
      ADD_FAILURE() << "velmoractl did not finish; stderr:\n" << stderr_;
      return -1;
    }
    return *status;
  }

  // Job logs written so far.
  size_t JobLogs() const {
    const std::filesystem::path folder = home_.Path() + "/state/Q7Debug";
    // A folder that was never created means no logs. The iterator below would throw on a missing
    // folder.
    if (!std::filesystem::exists(folder)) return 0;
    size_t n = 0;
    // Adds one for each regular file directly in the folder; subfolders are neither counted nor
    // entered.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      n += entry.is_regular_file();
    return n;
  }

  // Copies the file to `path`.cut, cuts the copy to the first `keep` part of its bytes and returns
  // the copy's path; the original stays whole. The size is rounded down: 1001 bytes with keep 0.6
  // leave 600. `keep` belongs between 0 and 1, since a larger value would lengthen the copy.
  std::string Truncated(const std::string& path, double keep) {
    const std::string cut = path + ".cut";
    const auto size = std::filesystem::file_size(path);
    // Overwriting lets a test cut the same path twice; by default copy_file fails when the target
    // exists.
    std::filesystem::copy_file(path, cut, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file(cut, static_cast<uintmax_t>(static_cast<double>(size) * keep));
    return cut;
  }

  // The folder does not exist either, so this default can never be a live socket left by another
  // test.
  std::string socket_ = "/nonexistent/velmora-printer.sock";
  SpawnedProcess printer_;
  // Output of the latest Run only.
  std::string stderr_;
  std::string stdout_;
};

// One refused command line: `message` is a part of stderr to look for, not the whole text, so a
// case can pin just the words that name its reason.
struct BadArgs {
  std::vector<std::string> args;
  int code;
  std::string message;
};

TEST_F(Velmoractl, RefusesBadArgumentsBeforeAnythingIsSent) {
  // A good print file, so that a refusal can only come from the arguments.
  const std::string file = MakeFile(RipKind::PhotoPrint);
  // The copies cases sit on both sides of the range 1 to 65535: 0 and 65536 are the nearest values
  // outside it, and 99999999999 does not fit in 32 bits. Values such as 3x and 1.5 start with a
  // valid number, so a parser that stops at the first odd character would let them through.
  const std::vector<BadArgs> cases = {
      {{"print", file, "--rip", "photoprint", "--copies", "abc"}, kUsage, "--copies 'abc'"},
      {{"print", file, "--rip", "photoprint", "--copies", "0"}, kUsage, "--copies '0'"},
      {{"print", file, "--rip", "photoprint", "--copies", "-1"}, kUsage, "--copies '-1'"},
      {{"print", file, "--rip", "photoprint", "--copies", ""}, kUsage, "--copies ''"},
      {{"print", file, "--rip", "photoprint", "--copies", "99999999999"},
       kUsage,
       "from 1 to 65535"},
      {{"print", file, "--rip", "photoprint", "--copies", "65536"}, kUsage, "from 1 to 65535"},
      {{"print", file, "--rip", "photoprint", "--copies", "1.5"}, kUsage, "--copies '1.5'"},
      {{"print", file, "--rip", "photoprint", "--copies", "3x"}, kUsage, "--copies '3x'"},
      {{"print", file, "--rip", "photoprint", "--length", "0"}, kUsage, "--length '0'"},
      {{"print", file, "--rip", "photoprint", "--length", "-5"}, kUsage, "--length '-5'"},
      {{"print", file, "--rip", "photoprint", "--length", "abc"}, kUsage, "--length 'abc'"},
      {{"print", file, "--rip", "photoprint", "--length", "1e3"}, kUsage, "--length '1e3'"},
      {{"print", file, "--rip", "photoprint", "--copies", "2", "--length", "5"}, kUsage, "exclude"},
      {{"print", file, "--rip", "parvex", "--vent-holes", "a,b,c,d"},
       kUsage,
       "--vent-holes 'a,b,c,d'"},
      {{"print", file, "--rip", "parvex", "--vent-holes", "10,5,5"},
       kUsage,
       "--vent-holes '10,5,5'"},
      {{"print", file, "--rip", "parvex", "--vent-holes", "10,20,5,0"},
       kUsage,
       "not above the area"},
      {{"print", file, "--rip", "photoprint", "--vent-holes", "10,5,5,0"},
       kUsage,
       "Parvex files only"},
      {{"print", file, "--rip", "epson"}, kUsage, "--rip must be"},
      {{"print", file}, kUsage, "--rip must be"},
      {{"print"}, kUsage, "print takes one FILE"},
      {{"print", file, "--rip", "photoprint", "--copies"}, kUsage, "--copies needs a value"},
      {{"print", file, "--rip", "photoprint", "--colour", "red"},
       kUsage,
       "unknown option --colour"},
      {{"params", "export", "x.lsd", "--table", "32"}, kUsage, "--table takes"},
      {{"params", "export", "x.lsd", "--table", "1x"}, kUsage, "--table takes"},
      {{"params", "import", "x.lsd"}, kUsage, "--table takes"},
      {{"params", "flash"}, kUsage, "params show |"},
      {{"frobnicate"}, kUsage, "unknown command 'frobnicate'"},
      {{"--yes", "--no", "devices"}, kUsage, "exclude each other"},
  };
  for (const auto& c : cases) {
    std::string shown;
    // The quotes keep an empty argument visible in the failure text, as in the --copies '' case.
    for (const auto& a : c.args) shown += "'" + a + "' ";
    // Run finishes before the message is streamed, so stderr_ here belongs to this case and not to
    // the one before.
    EXPECT_EQ(Run(c.args), c.code) << shown << "\n" << stderr_;
    EXPECT_NE(stderr_.find(c.message), std::string::npos) << shown << "\n" << stderr_;
  }
  // Counted once after the loop; all cases share one home folder, so a log left by any of them
  // shows up here.
  EXPECT_EQ(JobLogs(), 0u) << "a refused command opened a job log";
}

TEST_F(Velmoractl, RefusesUnusableFilesBeforeTheJob) {
  const std::string raster = MakeFile(RipKind::PhotoPrint);
  const std::string zyk = home_.Path() + "/chart.zyk";
  rasterize::PlaneImage planes;
  std::string error;
  // A real Parvex file is needed for the case that names the wrong RIP: the refusal must recognise
  // the format and point to --rip parvex.
  ASSERT_TRUE(WriteJobFile(ChartImage(kChartWidth, kChartHeight), RipKind::Parvex, 360, 600, false,
                           zyk, planes, &error))
      << error;
  const std::string png = home_.Path() + "/chart.png";
  // Only the eight-byte PNG signature is genuine; the 100 zero bytes after it just give the file
  // some length. The temporary stream closes at the end of the statement, so the bytes are on disk
  // before velmoractl opens the file.
  std::ofstream(png, std::ios::binary) << "\x89PNG\r\n\x1a\n" << std::string(100, '\0');
  const std::string tiny = home_.Path() + "/tiny.prn";
  std::ofstream(tiny, std::ios::binary) << "short";

  // Every command line here is well formed, which is why kFileRefused is expected and not kUsage.
  // The last case shows that valid vent holes do not get a PNG past the format check.
  const std::vector<BadArgs> cases = {
      {{"print", home_.Path() + "/missing.prn", "--rip", "wasatch"},
       kFileRefused,
       "No such file or directory"},
      {{"print", home_.Path(), "--rip", "wasatch"}, kFileRefused, "is not a file"},
      {{"print", png, "--rip", "photoprint"}, kFileRefused, "is a PNG image, not a print file"},
      {{"print", tiny, "--rip", "aicolor"}, kFileRefused, "too short for a print file"},
      {{"print", zyk, "--rip", "photoprint"}, kFileRefused, "use --rip parvex"},
      {{"print", raster, "--rip", "parvex"}, kFileRefused, "not a Parvex Zyk file"},
      {{"print", png, "--rip", "parvex", "--vent-holes", "10,5,5,0"},
       kFileRefused,
       "not a Parvex Zyk file"},
  };
  for (const auto& c : cases) {
    // args[1] is the FILE argument in every case above.
    EXPECT_EQ(Run(c.args), c.code) << c.args[1] << "\n" << stderr_;
    EXPECT_NE(stderr_.find(c.message), std::string::npos) << c.args[1] << "\n" << stderr_;
  }
  EXPECT_EQ(JobLogs(), 0u);
}

TEST_F(Velmoractl, TheUsageTextListsTheExitCodes) {
  // Help that was asked for goes to stdout with code 0. The bare command further down gets the
  // exit codes on stderr with kUsage.
  EXPECT_EQ(Run({"--help"}), kOk);
  for (const char* line : {"0  done", "2  bad command line", "3  a file was refused",
                           "4  no printer answered", "5  the print file ended"}) {
    EXPECT_NE(stdout_.find(line), std::string::npos) << stdout_;
  }
  EXPECT_EQ(Run({}), kUsage);
  EXPECT_NE(stderr_.find("exit codes:"), std::string::npos);
}

TEST_F(Velmoractl, SpeaksChineseOnAChineseSystem) {
  const std::string file = MakeFile(RipKind::PhotoPrint);
  // The locale reaches the program through LC_ALL. Only the wording changes with it: the exit
  // codes are the same as in the English cases.
  EXPECT_EQ(Run({"print", file, "--rip", "photoprint", "--copies", "abc"}, "zh_CN.UTF-8"), kUsage);
  EXPECT_NE(stderr_.find("请给出 1 到 65535 的整数"), std::string::npos) << stderr_;
  EXPECT_EQ(Run({"print", home_.Path() + "/missing.prn", "--rip", "wasatch"}, "zh_CN.UTF-8"),
            kFileRefused);
  EXPECT_NE(stderr_.find("无法打开"), std::string::npos) << stderr_;
}

TEST_F(Velmoractl, WithoutAPrinter) {
  const std::string file = MakeFile(RipKind::PhotoPrint);
  EXPECT_EQ(Run({"print", file, "--rip", "photoprint"}), kNoPrinter);
  EXPECT_NE(stderr_.find("the job failed: Device link fail!"), std::string::npos) << stderr_;

  // The question is shown and answered no; nothing claims success.
  const std::string table = home_.Path() + "/table.lsd";
  // 8076 bytes is also the size of the exported table in the next test, so the import gets as far
  // as asking about the missing printer instead of refusing the file.
  std::ofstream(table, std::ios::binary) << std::string(8076, '\0');
  EXPECT_EQ(Run({"params", "import", table, "--table", "1"}), kNoPrinter);
  // The arrow line records the answer given without --yes. The question itself appears in Chinese
  // even though Run sets the C locale here.
  EXPECT_NE(stderr_.find("打印机未连接,继续导入?\n  -> no"), std::string::npos) << stderr_;
  EXPECT_NE(stderr_.find("no printer answered"), std::string::npos) << stderr_;
  EXPECT_EQ(Run({"params", "show"}), kNoPrinter);
  // The table file already exists, yet the expected code is kNoPrinter and not the kJobFailed of a
  // declined replacement.
  EXPECT_EQ(Run({"params", "export", table, "--table", "1"}), kNoPrinter);
}

TEST_F(Velmoractl, TableFilesAreCheckedAndNeverReplacedWithoutYes) {
  StartPrinter();
  if (HasFatalFailure()) return;
  // The printer is running, so this refusal is about the target folder and not about the link.
  EXPECT_EQ(Run({"params", "export", "/nonexistent/dir/x.lsd", "--table", "1"}), kFileRefused);
  EXPECT_NE(stderr_.find("/nonexistent/dir does not exist"), std::string::npos) << stderr_;
  const std::string text = home_.Path() + "/dump.TXT";
  std::ofstream(text) << "no marker here\n";
  EXPECT_EQ(Run({"params", "import", text, "--table", "1"}), kFileRefused);
  EXPECT_NE(stderr_.find("no \"@Printer info@\" marker"), std::string::npos) << stderr_;

  const std::string table = home_.Path() + "/tables.lsd";
  // An ASSERT, because everything below works on the file this export creates.
  ASSERT_EQ(Run({"params", "export", table, "--table", "1"}), kOk) << stderr_;
  std::filesystem::resize_file(table, 8076);  // unchanged size; mark the file to see a rewrite
  // Read after the resize, which may itself change the time. An equal time after the declined
  // export proves that the file was not written again.
  const auto written = std::filesystem::last_write_time(table);
  EXPECT_EQ(Run({"params", "export", table, "--table", "1"}), kJobFailed);
  EXPECT_NE(stderr_.find("Paper type(1) already exist, replace?\n  -> no"), std::string::npos)
      << stderr_;
  EXPECT_NE(stderr_.find("nothing was written (--yes replaces it)"), std::string::npos) << stderr_;
  EXPECT_EQ(std::filesystem::last_write_time(table), written);
  // An explicit --no ends like giving no option at all.
  EXPECT_EQ(Run({"--no", "params", "export", table, "--table", "1"}), kJobFailed);
  EXPECT_EQ(Run({"--yes", "params", "export", table, "--table", "1"}), kOk) << stderr_;
  // Closes the round trip: a file written by export is accepted by import.
  EXPECT_EQ(Run({"params", "import", table, "--table", "1"}), kOk) << stderr_;
}

TEST_F(Velmoractl, AJobThatDidNotPrintTheWholeFileIsNotDone) {
  StartPrinter();
  if (HasFatalFailure()) return;
  for (const RipKind kind :
       {RipKind::Wasatch, RipKind::PhotoPrint, RipKind::Aicolor, RipKind::Parvex}) {
    const std::string whole = MakeFile(kind);
    // Keeps 60 percent, enough for the job to start and then run out of data, unlike the tiny file
    // that is refused beforehand.
    const std::string cut = Truncated(whole, 0.6);
    EXPECT_EQ(Run({"print", cut, "--rip", RipName(kind)}), kInputEnded) << RipName(kind) << stderr_;
    EXPECT_NE(stderr_.find("the print file ended early"), std::string::npos) << stderr_;
    EXPECT_EQ(stderr_.find("Job done."), std::string::npos) << stderr_;
  }
  // The same printer must finish a whole file after four broken jobs. This also shows that the
  // failures above came from the cut and not from the setup.
  const std::string whole = MakeFile(RipKind::PhotoPrint);
  EXPECT_EQ(Run({"print", whole, "--rip", "photoprint", "--copies", "2"}), kOk) << stderr_;
  EXPECT_NE(stderr_.find("copies 2/2 done  100.0%"), std::string::npos) << stderr_;
  EXPECT_NE(stderr_.find("Job done."), std::string::npos) << stderr_;
}

TEST_F(Velmoractl, AJobThePrinterRefusedIsNotAnEarlyEnd) {
  StartPrinter();
  if (HasFatalFailure()) return;
  const std::string file = MakeFile(RipKind::PhotoPrint, 360, 300);  // no pass mode for 300 dpi
  // The file is complete, so the code must be kJobFailed; kInputEnded would send the user looking
  // for a damaged file.
  EXPECT_EQ(Run({"print", file, "--rip", "photoprint"}), kJobFailed);
  EXPECT_NE(stderr_.find("the job did not start"), std::string::npos) << stderr_;
  EXPECT_EQ(stderr_.find("ended early"), std::string::npos) << stderr_;
}

TEST_F(Velmoractl, AJobThePrinterDroppedAtOnceIsNotDone) {
  StartPrinter({"--drop-job-at", "1"});
  if (HasFatalFailure()) return;
  const std::string file = MakeFile(RipKind::PhotoPrint, 360, 600, kTallChartHeight);
  // The whole file is available, so only what the printer reports back can show that nothing was
  // printed.
  EXPECT_EQ(Run({"print", file, "--rip", "photoprint"}), kJobFailed);
  EXPECT_NE(stderr_.find("the printer reported no line printed"), std::string::npos) << stderr_;
  EXPECT_EQ(stderr_.find("Job done."), std::string::npos) << stderr_;
}

TEST_F(Velmoractl, ALogThatCannotBeWrittenIsSaidOnce) {
  StartPrinter();
  if (HasFatalFailure()) return;
  const std::string file = MakeFile(RipKind::PhotoPrint);
  // A regular file used as a parent folder: nothing can be created below it, whatever rights the
  // test runs with.
  const std::string blocked = home_.Path() + "/not-a-folder";
  std::ofstream(blocked) << "x";
  // A missing log is only a notice; the print still counts as done.
  EXPECT_EQ(Run({"print", file, "--rip", "photoprint"}, "C", blocked + "/home"), kOk) << stderr_;
  EXPECT_NE(stderr_.find("no job log was written: the folder " + blocked), std::string::npos)
      << stderr_;
  EXPECT_EQ(stderr_.find("Job log:"), std::string::npos) << stderr_;
}

TEST_F(Velmoractl, ReconnectAttemptsAreShownAndCtrlCEndsTheWait) {
  StartPrinter({"--pull-cable-at", "2"});  // and never plugged in again
  if (HasFatalFailure()) return;
  const std::string file = MakeFile(RipKind::PhotoPrint, 360, 600, kTallChartHeight);
  // Both streams through one pipe, to wait for the attempt line.
  SpawnedProcess ctl;
  std::string error;
  testing::ScopedEnv homeVariable("VELMORA_HOME", home_.Path().c_str());
  // The shell is there only to join stderr to stdout. With exec, velmoractl takes over the shell's
  // process, so ctl.Pid() is velmoractl itself and the signal below reaches it directly. The first
  // word after the script becomes $0, the program to run, and the rest become its arguments.
  ASSERT_TRUE(
      ctl.Start({"/bin/sh", "-c", std::string("exec \"$0\" \"$@\" 2>&1"), VELMORA_CTL_PROGRAM,
                 "--device", "sim:unix:" + socket_, "print", file, "--rip", "photoprint"},
                {}, &error))
      << error;
  ASSERT_TRUE(ctl.WaitForLine("printer lost, reconnecting 1/6", kRunLimit)) << ctl.Stdout();
  // Sent only once the attempt line was seen, so the signal lands while the program is
  // reconnecting and not while it is still printing.
  kill(ctl.Pid(), SIGINT);
  const std::optional<int> status = ctl.WaitForExit(kRunLimit);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, kJobFailed) << ctl.Stdout();
  EXPECT_NE(ctl.Stdout().find("the job was cancelled (Ctrl-C)"), std::string::npos) << ctl.Stdout();
  // The wait ended in its first pause: the link did not go on to a second attempt. (Whether the
  // first attempt's line made it into the log depends on when the signal landed.)
  EXPECT_EQ(ctl.Stdout().find("第2连接失败"), std::string::npos) << ctl.Stdout();
}

TEST_F(Velmoractl, APrinterThatRestartedIsReportedAsThat) {
  StartPrinter({"--pull-cable-at", "2", "--replug-after", "0", "--restart-on-replug"});
  if (HasFatalFailure()) return;
  const std::string file = MakeFile(RipKind::PhotoPrint, 360, 600, kTallChartHeight);
  // The cable comes back, but the restarted printer has forgotten the job. The checks below want
  // both halves told: first the link returning, then the lost job, and not a cancellation by the
  // user.
  EXPECT_EQ(Run({"print", file, "--rip", "photoprint"}), kJobFailed);
  EXPECT_NE(stderr_.find("printer back, the job goes on"), std::string::npos) << stderr_;
  EXPECT_NE(stderr_.find("no longer had the job (it restarted)"), std::string::npos) << stderr_;
  EXPECT_EQ(stderr_.find("the job failed: Printer user cancel job"), std::string::npos) << stderr_;
}

TEST_F(Velmoractl, PrintingByLengthShowsTheLengthDone) {
  StartPrinter();
  if (HasFatalFailure()) return;
  const std::string file = MakeFile(RipKind::PhotoPrint);
  EXPECT_EQ(Run({"print", file, "--rip", "photoprint", "--length", "30"}), kOk) << stderr_;
  EXPECT_NE(stderr_.find("length 30.0/30.0 mm  100.0%"), std::string::npos) << stderr_;
  // A job by length has no copy count, so the copies form of the progress text must not appear
  // with zeros.
  EXPECT_EQ(stderr_.find("Copys:0/0"), std::string::npos) << stderr_;
}

}  // namespace
}  // namespace velmora::e2e
