// The progress texts as the window's timer draws them: the job's text in the progress box and the
// bar, the translation's text.
#include "main_window_fixture.h"
#include "pipeline/print_job.h"

namespace velmora::testing {
namespace {

// The rows of the table fill these members by position, so a new member must not shift the others.
// The expected figures fit this sum: in the first row 1 * (1000 + 200) + 500 = 1700 lines are
// done, gaps included, of 2 * 1000 image lines without gaps, which is 85%. As a length, 1700 x
// 25.4 / 600 = 72 mm, shown as 0.07M.
struct ProgressCase {
  const char* name;
  uint16_t copies;
  uint32_t imageLines, gap;
  uint16_t copiesPrinted;
  uint32_t printedInCopy;
  bool seamless;
  const char* text;  // the progress text before the size text
  // Stays within 0 to 100 even when more lines are printed than the job has: 2000 of 1000 lines
  // gives 100, while the finished length still shows all 2000 lines as 0.08M.
  int bar;
};

// 600 dpi; done length = lines x 25.4 / 600 mm; print length 2000 mm.
const ProgressCase kProgressCases[] = {
    {"EightyFivePercent", 2, 1000, 200, 1, 500, false,
     "Copys:2/2\r\n85.00%\r\nFinish 0.07M/2.00M\r\n", 85},
    {"BeforeTheFirstReply", 3, 1000, 200, 0, 0, false,
     "Copys:1/3\r\n0.00%\r\nFinish 0.00M/2.00M\r\n", 0},
    {"AfterTheLastCopyTheCopyShownStaysC", 2, 1000, 200, 2, 0, false,
     "Copys:2/2\r\n100.00%\r\nFinish 0.10M/2.00M\r\n", 100},
    {"SeamlessGapBeyondThePrintedLines", 2, 1000, 800, 0, 300, true,
     "Copys:1/2\r\n0.00%\r\nFinish 0.00M/2.00M\r\n", 0},
    {"SeamlessHalfway", 2, 1000, 0, 1, 0, true, "Copys:2/2\r\n50.00%\r\nFinish 0.04M/2.00M\r\n",
     50},
    {"PrintedBeyondTheWholeJob", 1, 1000, 10, 0, 2000, false,
     "Copys:1/1\r\n100.00%\r\nFinish 0.08M/2.00M\r\n", 100},
};

// GoogleTest finds this by the argument's type and prints the name for a case. Without it a case
// would be shown as raw bytes.
void PrintTo(const ProgressCase& c, std::ostream* os) {
  *os << c.name;
}

class JobProgressShown : public MainWindowTest,
                         public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(JobProgressShown, TheTimerDrawsTheJobsCounters) {
  const ProgressCase& c = GetParam();
  Start([&](MainDialog& d) {
    PrintJob& job = d.Job();
    job.copies = c.copies;
    job.imageLines = c.imageLines;
    job.copyGapLines = c.gap;
    job.copiesPrinted = c.copiesPrinted;
    job.printedLinesInCopy = c.printedInCopy;
    job.seamless = c.seamless ? 1 : 0;
    job.yResolution = 600;
    job.xResolution = 360;
    // Two bits a pixel: 7200 / 2 = 3600 pixels, and 3600 / 360 dpi = 10 inches.
    job.lineBits = 2 * 3600;  // 3600 pixels = 254 mm
    job.printLengthMm = 2000;
    // The timer draws nothing while this is 0, so it is set before the timer fires, although no
    // buffers are made here.
    job.buffersAllocated = 1;
    d.EnterPrintingState();
    d.FireTimer(mid::kProgressTimer);
    // The height is that of one copy: 1000 x 25.4 / 600 = 42.3, shown as 42mm. Each row has 1000
    // image lines, so the size text is the same for them all.
    EXPECT_EQ(d.Text(mid::kProgressText), std::string(c.text) + "254mm X 42mm");
    EXPECT_EQ(d.Value(mid::kProgressBar), c.bar);
    d.EnterIdleState();
    job.buffersAllocated = 0;
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, JobProgressShown, ::testing::ValuesIn(kProgressCases),
                         [](const ::testing::TestParamInfo<ProgressCase>& p) {
                           // GoogleTest needs unique names of plain letters and digits here, which
                           // is why the table's names have no spaces.
                           return std::string(p.param.name);
                         });

TEST_F(MainWindowTest, ProgressChangesOnlyWhileAJobRunsWithItsGeometrySet) {
  Start([&](MainDialog& d) {
    PrintJob& job = d.Job();
    job.copies = 2;
    job.imageLines = 1000;
    job.yResolution = 600;
    job.xResolution = 360;
    job.buffersAllocated = 1;
    // The buffers flag is already up, so only the missing printing state can keep the box empty.
    d.FireTimer(mid::kProgressTimer);
    EXPECT_EQ(d.Text(mid::kProgressText), "") << "no job runs";

    d.EnterPrintingState();
    job.buffersAllocated = 0;
    d.FireTimer(mid::kProgressTimer);
    EXPECT_EQ(d.Text(mid::kProgressText), "") << "the geometry is not ready yet";

    job.buffersAllocated = 1;
    d.FireTimer(mid::kProgressTimer);
    // The test sets neither a line width nor a print length, and both show as 0, while the height
    // follows from the image lines.
    EXPECT_EQ(d.Text(mid::kProgressText), "Copys:1/2\r\n0.00%\r\nFinish 0.00M/0.00M\r\n0mm X 42mm");
    d.EnterIdleState();
    // 500 of 2000 lines would be drawn as 25.00%, so an unchanged text shows that the idle timer
    // left the box alone.
    job.printedLinesInCopy = 500;
    d.FireTimer(mid::kProgressTimer);
    EXPECT_EQ(d.Text(mid::kProgressText), "Copys:1/2\r\n0.00%\r\nFinish 0.00M/0.00M\r\n0mm X 42mm")
        << "the box keeps the last text";
    job.buffersAllocated = 0;
  });
}

TEST_F(MainWindowTest, TheChineseProgressText) {
  // Set before Start, so that the window is created under the Chinese locale.
  ScopedEnv chinese("LC_ALL", "zh_CN.UTF-8");
  Start([&](MainDialog& d) {
    PrintJob& job = d.Job();
    job.copies = 2;
    job.imageLines = 1000;
    job.copyGapLines = 200;
    job.copiesPrinted = 1;
    job.printedLinesInCopy = 500;
    job.yResolution = 600;
    job.printLengthMm = 2000;
    job.buffersAllocated = 1;
    d.EnterPrintingState();
    d.FireTimer(mid::kProgressTimer);
    // The counters are those of the 85% case, so only the wording differs, apart from the width,
    // which is not set here.
    EXPECT_EQ(d.Text(mid::kProgressText), "Copys:2/2\r\n85.00%\r\n已完成0.07/2.00米\r\n0mm X 42mm");
    d.EnterIdleState();
    job.buffersAllocated = 0;
  });
}

TEST_F(MainWindowTest, TheTranslationText) {
  Start([&](MainDialog& d) {
    // A reference to the counters the timer reads, so what is written here shows at the next tick.
    // They outlive the window and are set back to 0 at the end. No job is started: this text is
    // drawn in the idle state too.
    TranslationProgress& progress = VentHoleProgress();
    // A total of 0 must read as 0% and not lead to a division by zero.
    progress.totalLines = 0;
    progress.linesDone = 0;
    d.FireTimer(mid::kProgressTimer);
    EXPECT_EQ(d.Text(mid::kTranslationText), "Translate : 0%");
    progress.totalLines = 3;
    progress.linesDone = 2;
    d.FireTimer(mid::kProgressTimer);
    EXPECT_EQ(d.Text(mid::kTranslationText), "Translate : 66.67%");
    // The text is rounded to two decimals, but the value behind it keeps the full 66.666...
    EXPECT_FLOAT_EQ(d.TranslationPercent(), 200.0f / 3);
    progress.totalLines = 0;
    progress.linesDone = 0;
  });
}

}  // namespace
}  // namespace velmora::testing
