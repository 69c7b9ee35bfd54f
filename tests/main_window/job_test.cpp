// Jobs started from the window: printed end to end on the virtual printer, stopped by the
// operator, printed by length, and the vent-hole translation's side of the window.
#include <filesystem>

#include "link/log.h"
#include "main_window_fixture.h"
#include "platform/paths.h"

namespace velmora::testing {
namespace {

// Starts the job as the operator does and waits for the job thread.
void PrintAndWait(MainDialog& d) {
  // A failed ASSERT leaves only this helper, not the calling test, which then goes on with its own
  // checks.
  ASSERT_TRUE(d.Enabled(mid::kPrint));
  ASSERT_TRUE(d.Click(mid::kPrint));
  d.JoinJobThread();
}

// Call this after JoinJobThread, since the window is still in its printing state while the job
// thread works. The progress text stays visible in the idle state.
void ExpectIdle(MainDialog& d) {
  EXPECT_FALSE(d.JobRunning());
  EXPECT_FALSE(d.JobThreadActive());
  EXPECT_TRUE(d.Enabled(mid::kPrint));
  EXPECT_FALSE(d.Enabled(mid::kPause));
  EXPECT_FALSE(d.Enabled(mid::kStop));
  EXPECT_TRUE(d.Enabled(mid::kChooseFile));
  EXPECT_TRUE(d.Enabled(mid::kRipParvex));
  EXPECT_TRUE(d.Visible(mid::kProgressText)) << "shown from the first job on";
}

TEST_F(MainWindowTest, AJobStartedFromTheWindowPrintsTheFileAndReturnsTheWindowToIdle) {
  lastKind_ = RipKind::PhotoPrint;
  const std::string file = MakeFile(RipKind::PhotoPrint);
  Start([&](MainDialog& d) {
    ASSERT_TRUE(d.Click(mid::kRipPhotoPrint));
    ChooseFile(ui_, d, file);
    ASSERT_TRUE(d.Type(mid::kCopies, "2"));
    PrintAndWait(d);
    ExpectIdle(d);
    EXPECT_EQ(GetJobRequest().ripKind, static_cast<uint8_t>(RipKind::PhotoPrint));
    const std::string text = d.Text(mid::kProgressText);
    // Only the start of the text is compared, so further lines may follow the copy count and the
    // percentage.
    EXPECT_EQ(text.rfind("Copys:2/2\r\n100.00%\r\n", 0), 0u) << text;
    EXPECT_EQ(d.Value(mid::kProgressBar), 100);
  });
  EXPECT_EQ(job().copies, 2);
  EXPECT_EQ(job().lengthMm, 0u);
  // The streamed text is evaluated only if the check fails, and then at least one box exists, so
  // front() has an element to return.
  EXPECT_EQ(ui_.MessageCount(), 0u) << BoxTexts().front();
  ExpectCleanJob(0);
}

TEST_F(MainWindowTest, LengthModeGivesTheJobNoCopiesAndTheLength) {
  const std::string file = MakeFile(RipKind::Wasatch);
  Start([&](MainDialog& d) {
    ChooseFile(ui_, d, file);
    // The copies are typed before the mode changes, because length mode locks the copies box.
    ASSERT_TRUE(d.Type(mid::kCopies, "3"));
    ASSERT_TRUE(d.Click(mid::kByLength));
    ASSERT_TRUE(d.Type(mid::kLength, "2"));
    PrintAndWait(d);
    EXPECT_EQ(d.CopiesValue(), 0u);
    EXPECT_EQ(d.LengthValue(), 2u);
    ExpectIdle(d);
  });
  EXPECT_EQ(job().copies, 0) << "the copies box holds 3, but the length box counts";
  EXPECT_EQ(job().lengthMm, 2u);
  EXPECT_EQ(job().errorCode.load(), 0) << JobLog();
  EXPECT_GT(job().linesTaken.load(), 0u);
  EXPECT_EQ(LastReport().outcome, vprinter::JobOutcome::Ended);
}

// The mirror image of the length test: 900 stays in the length box, yet the job must get a length
// of 0 because copies mode is active when Print is clicked.
TEST_F(MainWindowTest, CopiesModeGivesTheJobNoLength) {
  const std::string file = MakeFile(RipKind::Wasatch);
  Start([&](MainDialog& d) {
    ChooseFile(ui_, d, file);
    ASSERT_TRUE(d.Click(mid::kByLength));
    ASSERT_TRUE(d.Type(mid::kLength, "900"));
    ASSERT_TRUE(d.Click(mid::kByLength));  // back to copies; the length box keeps 900
    ASSERT_TRUE(d.Type(mid::kCopies, "1"));
    PrintAndWait(d);
    EXPECT_EQ(d.LengthValue(), 0u);
    EXPECT_EQ(d.CopiesValue(), 1u);
  });
  EXPECT_EQ(job().copies, 1);
  EXPECT_EQ(job().lengthMm, 0u);
}

TEST_F(MainWindowTest, AConfirmedStopEndsTheJob) {
  vprinter::FaultPlan plan;
  plan.noRoomAt = 3;
  plan.noRoomMs = 24u * 3600 * 1000;  // the job would wait a day for room
  printer_.SetFaults(plan);
  const std::string file = MakeFile(RipKind::PhotoPrint, 360, 600, e2e::kTallChartHeight);
  Start([&](MainDialog& d) {
    ASSERT_TRUE(d.Click(mid::kRipPhotoPrint));
    ChooseFile(ui_, d, file);
    ASSERT_TRUE(d.Click(mid::kPrint));
    ASSERT_TRUE(WaitUntil([&] {
      // There is no open report until the printer has received the job's start, so it is tested
      // before use. With two swaths taken at least six buffer queries are needed; the four extra
      // ones show that the job is asking again and again for room.
      const auto open = printer_.OpenReport();
      return open && open->swaths.size() >= 2 &&
             open->totals.bufferQueries >= open->swaths.size() + 4;
    })) << "the job never waited for room";
    EXPECT_TRUE(d.JobRunning());
    EXPECT_FALSE(d.Enabled(mid::kPrint));
    EXPECT_FALSE(d.Click(mid::kPrint)) << "Print is locked while printing";
    // The headless event loop delivers no timer ticks, so the test fires the one that refreshes
    // the progress text.
    d.FireTimer(mid::kProgressTimer);
    EXPECT_EQ(d.Text(mid::kProgressText).rfind("Copys:1/1\r\n", 0), 0u);

    // The answer is queued before the click, because the click itself opens the question box.
    ui_.QueueAnswer(ui::Answer::Yes);
    ASSERT_TRUE(d.Click(mid::kStop));
    EXPECT_EQ(ui_.Messages().back().text, "Cancel current print job?");
    d.JoinJobThread();
    ExpectIdle(d);
  });
  EXPECT_EQ(job().hostCancel.load(), 1);
  EXPECT_EQ(LastReport().outcome, vprinter::JobOutcome::CancelledByHost);
  // Fewer swaths arrived than the job counts, so the stop took effect before all the data was
  // delivered.
  EXPECT_LT(LastReport().swaths.size(), job().swathNumber.load());
  printer_.SetFaults({});
}

TEST_F(MainWindowTest, ClosingWhileAJobRunsCancelsItAndClosesWhenTheJobHasEnded) {
  vprinter::FaultPlan plan;
  plan.noRoomAt = 3;
  // The wait is 86,400,000 ms, one day, so the cancel and not the end of the wait is expected to
  // finish the job.
  plan.noRoomMs = 24u * 3600 * 1000;
  printer_.SetFaults(plan);
  const std::string file = MakeFile(RipKind::PhotoPrint, 360, 600, e2e::kTallChartHeight);
  Start([&](MainDialog& d) {
    ASSERT_TRUE(d.Click(mid::kRipPhotoPrint));
    ChooseFile(ui_, d, file);
    ASSERT_TRUE(d.Click(mid::kPrint));
    // Two swaths are enough here: the test needs a job under way, not proof that it is already
    // waiting for room.
    ASSERT_TRUE(WaitUntil([&] {
      const auto open = printer_.OpenReport();
      return open && open->swaths.size() >= 2;
    }));
    ui_.QueueAnswer(ui::Answer::Yes);
    // The close request leads to the cancel, but the window ends only once the job has. HasEnded
    // is therefore checked after the join.
    d.RequestClose();
    d.JoinJobThread();
    EXPECT_TRUE(d.HasEnded());
  });
  EXPECT_EQ(job().hostCancel.load(), 1);
  EXPECT_EQ(LastReport().outcome, vprinter::JobOutcome::CancelledByHost);
  printer_.SetFaults({});
}

TEST_F(MainWindowTest, AJobWhosePrinterIsGoneGivesTheWindowBack) {
  const std::string file = MakeFile(RipKind::Wasatch);
  Start([&](MainDialog& d) {
    ChooseFile(ui_, d, file);
    // The cable goes after the file choice and before Print, so the start-up still finds the
    // printer and the job is the one to meet the missing link.
    cable_.SetPresent(false);
    PrintAndWait(d);
    ExpectIdle(d);
    cable_.SetPresent(true);
  });
  EXPECT_EQ(job().errorCode.load(), 31);
  ASSERT_EQ(ui_.MessageCount(), 1u) << "the link's error box";
  // A search and not a comparison, since the box may hold more than the error text itself.
  EXPECT_NE(ui_.Messages()[0].text.find(ErrorText(31)), std::string::npos)
      << ui_.Messages()[0].text;
}

TEST_F(MainWindowTest, TheTranslationLocksPrintUntilItSucceeds) {
  const std::string file = MakeFile(RipKind::Parvex);
  Start([&](MainDialog& d) {
    ASSERT_TRUE(d.Click(mid::kRipParvex));
    ASSERT_TRUE(d.Type(mid::kVentArea, "5"));
    ASSERT_TRUE(d.Type(mid::kVentWidth, "1"));
    ASSERT_TRUE(d.Type(mid::kVentLength, "3"));
    // No file has been chosen yet, so the translation thread starts with an empty path. Its
    // failure keeps Print locked but frees the vent-hole box again, which lets the operator change
    // the choice.
    ASSERT_TRUE(d.Click(mid::kVentHole));  // an empty path: the translation fails
    d.JoinTranslationThread();
    EXPECT_FALSE(d.Enabled(mid::kPrint));
    EXPECT_TRUE(d.Enabled(mid::kVentHole));

    ChooseFile(ui_, d, file);  // with the box ticked the file is translated
    // Choosing the file started a second translation thread; the controls have their final state
    // only after it has been joined.
    d.JoinTranslationThread();
    EXPECT_TRUE(d.Enabled(mid::kPrint));
    EXPECT_TRUE(d.Enabled(mid::kVentHole));
    EXPECT_TRUE(d.Enabled(mid::kChooseFile));
    d.FireTimer(mid::kProgressTimer);
    EXPECT_EQ(d.Text(mid::kTranslationText), "Translate : 100.00%");
    EXPECT_TRUE(std::filesystem::exists(platform::TranslationFile()));

    // The job reads the translated file as a PhotoPrint file.
    PrintAndWait(d);
    EXPECT_EQ(GetJobRequest().translated, 1u);
  });
  EXPECT_EQ(job().translatedInput, 1u);
  // The job gets the path of the translation's output and not the path the operator chose.
  EXPECT_STREQ(job().filePath, platform::TranslationFile().c_str());
  EXPECT_NE(JobLog().find("PP作业:" + platform::TranslationFile()), std::string::npos) << JobLog();
  EXPECT_EQ(LastReport().outcome, vprinter::JobOutcome::Ended);
  // These counters live outside the window and outlast it, so they are zeroed to keep the finished
  // translation out of later tests.
  VentHoleProgress().totalLines = 0;
  VentHoleProgress().linesDone = 0;
}

}  // namespace
}  // namespace velmora::testing
