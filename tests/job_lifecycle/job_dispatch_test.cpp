// The job dispatcher: link first, then the job log, the title line and the reader of the RIP.
#include <gtest/gtest.h>

#include <cstring>

#include "pipeline/job_lifecycle.h"
#include "support/job_fixture.h"

namespace velmora::testing {
namespace {

class JobDispatch : public JobFixture {
 protected:
  void SetUp() override { std::strcpy(job().filePath, "/nonexistent/velmora/job.prn"); }
};

TEST_F(JobDispatch, WithoutALinkNothingElseHappens) {
  link_.FailLinkStart(true);
  EXPECT_EQ(RunPrintFile(job()), 1u);
  EXPECT_EQ(job().logEnabled.load(), 0) << "no log file is opened";
  EXPECT_TRUE(link_.Commands().empty());
  EXPECT_EQ(link_.LinkStops(), 0);
}

TEST_F(JobDispatch, WritesTheTitleLineAndRunsTheReaderOfTheRip) {
  struct Case {
    uint8_t ripKind;
    uint32_t translated;
    uint32_t lengthMm;
    const char* title;
  };
  const Case cases[] = {
      {0, 0, 0, "Wt作业:/nonexistent/velmora/job.prn\r\ncopys:1/3"},
      {1, 0, 0, "PP作业:/nonexistent/velmora/job.prn\r\ncopys:1/3"},
      {2, 0, 0, "AICOLOR 作业:/nonexistent/velmora/job.prn\r\ncopys:1/3"},
      {3, 0, 0, "Px作业:/nonexistent/velmora/job.prn\r\ncopys:1/3"},
      {0, 0, 250, "Wt作业:/nonexistent/velmora/job.prn\r\n250mm"},
      {3, 1, 0, "PP作业:/nonexistent/velmora/job.prn\r\ncopys:1/3"},  // the translated file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    JobFixture::job_ = std::make_unique<PrintJob>();
    TestLink link;
    ScopedLink installed(link);
    std::strcpy(job().filePath, "/nonexistent/velmora/job.prn");
    job().ripKind = c.ripKind;
    job().translatedInput = c.translated;
    job().copies = c.lengthMm ? 0 : 3;
    job().lengthMm = c.lengthMm;
    job().copyIndex = 7;  // reset by the dispatcher

    EXPECT_EQ(RunPrintFile(job()), 0u);
    EXPECT_TRUE(LogHas(c.title));
    EXPECT_EQ(job().swathLimit, 0xFFFFFFFFu);
    EXPECT_STREQ(job().usbPid, "pid_4852");
    EXPECT_STREQ(job().usbVid, "vid_1201");
    EXPECT_EQ(job().fileJob, 1);
    EXPECT_EQ(job().patternJob, 0);
    EXPECT_EQ(job().jobClosing.load(), 1);
    EXPECT_EQ(link.LinkStops(), 1);
    EXPECT_EQ(job().txRunning.load(), 0);
    if (c.translated) {
      EXPECT_EQ(job().ripKind, 1);
    }
  }
}

}  // namespace
}  // namespace velmora::testing
