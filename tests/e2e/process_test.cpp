// Whole jobs across process boundaries: the virtual printer runs as the velmora-vprinter program on
// a Unix socket, and the host reaches it through the socket backend, first from this process, then
// as the velmoractl program. The printer's report and page files are checked.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>

#include "e2e/printer_fixture.h"
#include "e2e/spawned_process.h"
#include "link/usb_device.h"

namespace velmora::e2e {
namespace {

using std::chrono::seconds;

// Real-time limits for the child programs (a healthy run takes a few seconds).
constexpr auto kStartLimit = seconds(20);
// Covers a whole velmoractl run, from start to exit; kStartLimit serves for the printer program's
// start and for its stop.
constexpr auto kJobLimit = seconds(120);

// The numbers following every `"key": ` in `text`, in order.
std::vector<uint64_t> NumbersOf(const std::string& text, const std::string& key) {
  std::vector<uint64_t> numbers;
  // The key goes into the pattern unescaped, so it must hold no regex metacharacters. One space
  // and an unsigned number must follow the colon: a text with "number": 1 and later "number": 2
  // gives {1, 2}, and a negative value is skipped.
  const std::regex pattern("\"" + key + "\": ([0-9]+)");
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
    numbers.push_back(std::stoull((*it)[1].str()));
  }
  return numbers;
}

// The part of a JSON text from `"key": [` to the matching `]` (the report's arrays hold objects
// without arrays of their own).
std::string ArrayOf(const std::string& text, const std::string& key) {
  const size_t at = text.find("\"" + key + "\": [");
  // A missing key or bracket gives an empty text, from which NumbersOf then returns an empty list,
  // so the comparison in the test fails instead of reading past the array.
  if (at == std::string::npos) return "";
  const size_t close = text.find(']', at);
  return close == std::string::npos ? "" : text.substr(at, close - at + 1);
}

// Runs the printer, and in some tests the host too, as child programs that meet on a socket in the
// test's home folder. A test calls StartPrinter first, prints, then calls StopPrinter before it
// reads the summary or the files in out_. A test that wants no printer leaves out StartPrinter.
class PrinterProgram : public HostFixture {
 protected:
  // The destructor also runs when an assertion ended the test early, so the address of this test's
  // socket is not left set for the next test in the process.
  ~PrinterProgram() override { SetDeviceAddress(""); }

  // The assertions here return only from this helper, so each caller checks HasFatalFailure()
  // before it goes on. Waiting for the ready line keeps the host from connecting before the
  // program listens.
  void StartPrinter(const std::vector<std::string>& faults = {}) {
    socket_ = home_.Path() + "/printer.sock";
    out_ = home_.Path() + "/out";
    std::vector<std::string> argv = {VELMORA_VPRINTER_PROGRAM, "--listen", "unix:" + socket_,
                                     "--out", out_};
    argv.insert(argv.end(), faults.begin(), faults.end());
    std::string error;
    ASSERT_TRUE(printer_.Start(argv, {}, &error)) << error;
    ASSERT_TRUE(printer_.WaitForLine("velmora-vprinter: listening on", kStartLimit))
        << "no ready line; stderr:\n"
        << printer_.Stderr();
  }
  std::string Address() const { return "sim:unix:" + socket_; }

  // Stops the printer program; it writes its summary and ends with 0.
  void StopPrinter() {
    const std::optional<int> status = printer_.Terminate(kStartLimit);
    ASSERT_TRUE(status.has_value()) << "the printer program did not stop";
    EXPECT_EQ(*status, 0) << printer_.Stderr();
  }

  // Runs velmoractl with `args` after its --device option; returns its exit status.
  int RunCtl(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {VELMORA_CTL_PROGRAM, "--device", Address()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string error;
    // The child shares the test's home folder, and the C locale keeps its messages independent of
    // the locale of the machine running the tests.
    if (!ctl_.Start(argv, {"VELMORA_HOME=" + home_.Path(), "LC_ALL=C"}, &error)) {
      ADD_FAILURE() << error;
      // The value -1 alone would satisfy a test that expects a nonzero status. The recorded
      // failure makes such a test fail as well when the program could not start or ran out of
      // time.
      return -1;
    }
    const std::optional<int> status = ctl_.WaitForExit(kJobLimit);
    if (!status) {
      ADD_FAILURE() << "velmoractl did not finish; stderr:\n" << ctl_.Stderr();
      return -1;
    }
    return *status;
  }

  // Until StartPrinter replaces it, this path names a socket nobody listens on;
  // VelmoractlWithoutAPrinter relies on that.
  std::string socket_ = "/nonexistent/velmora-printer.sock";
  std::string out_;
  SpawnedProcess printer_;
  SpawnedProcess ctl_;
};

TEST_F(PrinterProgram, AJobThroughTheSocketIsReportedAndDrawn) {
  StartPrinter();
  if (HasFatalFailure()) return;
  SetDeviceAddress(Address());
  const std::string path = MakeFile(RipKind::PhotoPrint);
  ASSERT_EQ(PrintFile(path, RipKind::PhotoPrint), 0u);
  EXPECT_EQ(job().errorCode.load(), 0) << JobLog();
  EXPECT_EQ(job().buffersAllocated.load(), 0);
  const uint32_t swaths = job().swathNumber.load();
  ASSERT_GT(swaths, 0u);
  // The program must have ended before its output is examined: the summary line is written on
  // stopping, and no file can still be growing after that.
  StopPrinter();
  EXPECT_NE(printer_.Stdout().find("stopped; 1 job(s), 0 protocol violation(s)"), std::string::npos)
      << printer_.Stdout();

  const std::string json = testing::FileText(out_ + "/job-001.json");
  ASSERT_FALSE(json.empty()) << "no report written";
  EXPECT_NE(json.find("\"outcome\": \"ended\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"violations\": []"), std::string::npos) << json;
  EXPECT_NE(json.find("\"duplicates\": []"), std::string::npos) << json;
  // Comparing with a one-element list also checks that the key occurs exactly once in the report.
  EXPECT_EQ(NumbersOf(json, "swathsPrinted"), std::vector<uint64_t>{swaths});
  std::vector<uint64_t> inOrder;
  for (uint64_t n = 1; n <= swaths; ++n) inOrder.push_back(n);
  // The search is limited to the swaths array, so a "number" elsewhere in the report cannot add to
  // the list.
  EXPECT_EQ(NumbersOf(ArrayOf(json, "swaths"), "number"), inOrder);
  EXPECT_EQ(NumbersOf(json, "yResolution"), std::vector<uint64_t>{600});

  // The page picture shows what the same job draws in process, whose page equals the image.
  rasterize::Image drawn;
  std::string error;
  ASSERT_TRUE(rasterize::LoadPng(out_ + "/job-001.png", &drawn, &error)) << error;
  vprinter::VirtualPrinterConfig config;
  config.outputDir = home_.Path() + "/inprocess";
  vprinter::VirtualPrinter local(config);
  InProcessBackend backend(local);
  // The second run is meant for the printer in this process, so the address of the stopped program
  // is withdrawn before the in-process backend is installed.
  SetDeviceAddress("");
  ScopedUsbBackend installed(backend);
  ASSERT_EQ(PrintFile(path, RipKind::PhotoPrint), 0u);
  ASSERT_EQ(job().errorCode.load(), 0);
  const auto page = local.Page(1);
  ASSERT_NE(page, nullptr);
  // This ties the reference picture to the source image. The picture comparison below then extends
  // the result to the page drawn by the separate program.
  EXPECT_TRUE(ComparePage(page->Page(), planes_, Layout()).empty());
  rasterize::Image expected;
  ASSERT_TRUE(rasterize::LoadPng(config.outputDir + "/job-001.png", &expected, &error)) << error;
  EXPECT_EQ(drawn.width, expected.width);
  EXPECT_EQ(drawn.height, expected.height);
  EXPECT_TRUE(drawn.rgba == expected.rgba) << "the pictures differ";
}

TEST_F(PrinterProgram, VelmoractlPrintsAFile) {
  StartPrinter();
  if (HasFatalFailure()) return;
  // The x resolution differs from the 360 used in other tests, so the 300 expected in the report
  // has to come from this file.
  const std::string path = MakeFile(RipKind::Wasatch, 300, 600);
  EXPECT_EQ(RunCtl({"print", path, "--rip", "wasatch"}), 0) << ctl_.Stderr();
  EXPECT_NE(ctl_.Stderr().find("Job done."), std::string::npos) << ctl_.Stderr();
  StopPrinter();
  const std::string json = testing::FileText(out_ + "/job-001.json");
  EXPECT_NE(json.find("\"outcome\": \"ended\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"violations\": []"), std::string::npos) << json;
  EXPECT_EQ(NumbersOf(json, "xResolution"), std::vector<uint64_t>{300});
  EXPECT_TRUE(std::filesystem::exists(out_ + "/job-001.png"));
}

TEST_F(PrinterProgram, VelmoractlReportsAJobThePrinterDropped) {
  // The fault is given on the command line because the printer lives in another process, where
  // SetFaults cannot reach it.
  StartPrinter({"--drop-job-at", "2"});
  if (HasFatalFailure()) return;
  const std::string path = MakeFile(RipKind::PhotoPrint);
  const int status = RunCtl({"print", path, "--rip", "photoprint"});
  EXPECT_NE(status, 0);
  EXPECT_NE(ctl_.Stderr().find("[Tip] Printer user cancel job\n"), std::string::npos)
      << ctl_.Stderr();
  EXPECT_NE(ctl_.Stderr().find("the job failed: Printer user cancel job"), std::string::npos)
      << ctl_.Stderr();
  StopPrinter();
  EXPECT_NE(testing::FileText(out_ + "/job-001.json").find("\"outcome\": \"dropped\""),
            std::string::npos);
}

// StartPrinter is left out on purpose, so velmoractl gets an address without a listener and has to
// report the failed link itself.
TEST_F(PrinterProgram, VelmoractlWithoutAPrinter) {
  const std::string path = MakeFile(RipKind::PhotoPrint);
  const int status = RunCtl({"print", path, "--rip", "photoprint"});
  EXPECT_NE(status, 0);
  EXPECT_NE(ctl_.Stderr().find("the job failed: Device link fail!, please check:"),
            std::string::npos)
      << ctl_.Stderr();
}

}  // namespace
}  // namespace velmora::e2e
