// velmoractl test-print as a program: bad page values are refused with a message and exit code 2
// before anything is sent, and a print against the velmora-vprinter program is printed and
// reported. The children run in real time (bounded waits); nothing here sleeps.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/spawned_process.h"
#include "support/file_text.h"
#include "support/temp_home.h"

namespace velmora::calibration_test {
namespace {

using e2e::SpawnedProcess;
using std::chrono::seconds;

// The status stays -1 when the child fails to start or to finish in time, which matches none of
// the exit codes the tests expect.
struct CtlResult {
  int status = -1;
  std::string err;
};

// Puts the program and its device option ahead of `args`, runs it to its end and returns exit code
// and error text. Problems are reported with ADD_FAILURE because the ASSERT macros need a function
// returning void.
CtlResult RunCtl(const std::string& home, const std::string& device,
                 const std::vector<std::string>& args) {
  std::vector<std::string> argv = {VELMORA_CTL_PROGRAM, "--device", device};
  argv.insert(argv.end(), args.begin(), args.end());
  SpawnedProcess ctl;
  std::string error;
  CtlResult r;
  // The tests search the messages for fixed English text, so the child runs in the C locale.
  if (!ctl.Start(argv, {"VELMORA_HOME=" + home, "LC_ALL=C"}, &error)) {
    ADD_FAILURE() << error;
    return r;
  }
  const auto status = ctl.WaitForExit(seconds(120));
  if (!status) ADD_FAILURE() << "velmoractl did not finish";
  r.status = status.value_or(-1);
  r.err = ctl.Stderr();
  return r;
}

// `message` is a fragment searched for in the error output, so it may be just the start of the
// full text.
struct BadCase {
  std::vector<std::string> args;
  const char* message;
};

TEST(TestPrintCommand, RefusesBadValuesBeforeAnythingIsSent) {
  testing::TempHome home("velmora-ctl");
  // No printer is reachable at this address: a value that passed the checks would end in exit
  // code 2 with the parameter read failing; a refused one ends with 1 before that.
  const std::string device = "sim:unix:" + home.Path() + "/nobody.sock";
  // Numeric cases sit mostly one step outside a limit, such as 201 for 0..200 or 0 for 1..10000.
  // Limits depend on the KIND: --fine ends at 10 for bidir but at 100 for vertical-axis, and 8
  // passes suit vertical-axis but not comprehensive. "12a" must be refused whole, not read as 12.
  // The 900 for nozzle-check is within the step range, so it is the option itself that is refused.
  const BadCase kCases[] = {
      {{"test-print"}, "takes one KIND"},
      {{"test-print", "nozzle"}, "unknown KIND 'nozzle'"},
      {{"test-print", "bidir", "--value", "201"}, "--value takes a whole number 0..200"},
      {{"test-print", "bidir", "--fine", "11"}, "--fine takes a whole number 0..10"},
      {{"test-print", "bidir", "--resolution", "301"}, "--resolution takes 0..3"},
      {{"test-print", "vertical-axis", "--fine", "-101"}, "--fine takes a whole number -100..100"},
      {{"test-print", "vertical-axis", "--step", "0"}, "--step takes a whole number 1..10000"},
      {{"test-print", "vertical-axis", "--step", "12a"}, "--step takes"},
      {{"test-print", "vertical-axis", "--passes", "5"}, "--passes takes 2, 3, 4, 6 or 8"},
      {{"test-print", "comprehensive", "--passes", "8"}, "--passes takes 2, 3, 4 or 6"},
      {{"test-print", "head-gap-horizontal", "--direction", "up"}, "--direction takes l2r or r2l"},
      {{"test-print", "head-gap-horizontal", "--reverse", "251"}, "--reverse takes"},
      {{"test-print", "head-gap-vertical", "--value", "-1"}, "--value takes a whole number 0..250"},
      {{"test-print", "nozzle-check", "--step", "900"}, "--step does not apply to nozzle-check"},
      {{"test-print", "bidir", "--rtl"}, "--rtl does not apply to bidir"},
      {{"test-print", "verticality", "--rip", "corel"}, "--rip must be"},
  };
  for (const BadCase& c : kCases) {
    const CtlResult r = RunCtl(home.Path(), device, c.args);
    std::string shown;
    // EXPECT lets the loop run on after a failure, so the joined arguments tell which case failed.
    for (const auto& a : c.args) shown += a + " ";
    EXPECT_EQ(r.status, 2) << shown << "\n" << r.err;  // bad command line
    EXPECT_NE(r.err.find(c.message), std::string::npos) << shown << "\n" << r.err;
  }
  // Good values get as far as the printer.
  const CtlResult r = RunCtl(home.Path(), device,
                             {"test-print", "vertical-axis", "--passes", "4", "--step", "1000"});
  // Code 4 differs from the 2 of a refused command line, which shows that these values passed the
  // checks and the program went on to contact the device.
  EXPECT_EQ(r.status, 4) << r.err;  // no printer answered
  EXPECT_NE(r.err.find("did not send its parameters"), std::string::npos) << r.err;
}

// Runs both programs against each other over a socket in the temporary home, then judges the print
// by what the printer wrote: its closing summary, the job's JSON record and the page image.
TEST(TestPrintCommand, PrintsOnTheVirtualPrinterProgram) {
  testing::TempHome home("velmora-ctl");
  const std::string socket = home.Path() + "/printer.sock";
  const std::string out = home.Path() + "/out";
  SpawnedProcess printer;
  std::string error;
  ASSERT_TRUE(printer.Start({VELMORA_VPRINTER_PROGRAM, "--listen", "unix:" + socket, "--out", out,
                             "--reverse-offset", "5"},
                            {}, &error))
      << error;
  // Without this wait velmoractl could try to connect before the socket exists.
  ASSERT_TRUE(printer.WaitForLine("velmora-vprinter: listening on", seconds(20)))
      << printer.Stderr();

  // The resolution is given here as the value 270 rather than as an index 0..3, and the JSON
  // record must show the same number.
  const CtlResult r = RunCtl(home.Path(), "sim:unix:" + socket,
                             {"test-print", "bidir", "--resolution", "270", "--value", "5"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Test print done"), std::string::npos) << r.err;
  // The summary line reports the stop, so the output is searched after the program has ended.
  const auto stopped = printer.Terminate(seconds(20));
  ASSERT_TRUE(stopped.has_value());
  EXPECT_NE(printer.Stdout().find("stopped; 1 job(s), 0 protocol violation(s)"), std::string::npos)
      << printer.Stdout();
  const std::string json = testing::FileText(out + "/job-001.json");
  EXPECT_NE(json.find("\"outcome\": \"ended\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"xResolution\": 270"), std::string::npos) << json;
  EXPECT_TRUE(std::filesystem::exists(out + "/job-001.png"));
}

TEST(VirtualPrinterProgram, HelpListsTheMachineOptionsAndBadValuesAreRefused) {
  SpawnedProcess help;
  std::string error;
  ASSERT_TRUE(help.Start({VELMORA_VPRINTER_PROGRAM, "--help"}, {}, &error)) << error;
  // A timeout leaves the result without a value, which compares unequal to 0 and fails here as
  // well.
  ASSERT_EQ(help.WaitForExit(seconds(20)), 0);
  for (const char* option :
       {"--reverse-offset", "--head-b-forward", "--head-b-reverse", "--head-b-vertical",
        "--head-skew", "--feed-per-step", "--dead-nozzles"}) {
    EXPECT_NE(help.Stdout().find(option), std::string::npos) << option;
  }
  SpawnedProcess bad;
  ASSERT_TRUE(bad.Start(
      {VELMORA_VPRINTER_PROGRAM, "--listen", "unix:/nonexistent/p.sock", "--feed-per-step", "0"},
      {}, &error))
      << error;
  // The socket's directory is not expected to exist, so listening could fail too. The search for
  // the option and its value in the error text ties the exit to the refused 0.
  EXPECT_EQ(bad.WaitForExit(seconds(20)), 2);
  EXPECT_NE(bad.Stderr().find("--feed-per-step 0"), std::string::npos) << bad.Stderr();
}

}  // namespace
}  // namespace velmora::calibration_test
