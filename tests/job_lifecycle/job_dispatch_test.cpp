// The job dispatcher: link first, then the job log, the title line and the reader of the RIP.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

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

// A raster file of a depth other than 2 bits reaches the print base setup, which refuses it with
// error 32 inside JobStart; the reader does not turn it away on its own, silently.
TEST_F(JobDispatch, ARasterFileOfAnotherDepthFailsTheJobWithError32) {
  struct Case {
    uint8_t ripKind;
    uint32_t rowBytes;
    uint32_t bits;
  };
  const Case cases[] = {
      {2, 25, 4},   // AICOLOR, 100 pixels stored at 2 bits, the header says 4
      {1, 100, 0},  // PhotoPrint, no depth at all
      {1, 25, 8},   // PhotoPrint, 8 bits a pixel in a line of 2-bit pixels
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.ripKind) << "/" << c.bits);
    JobFixture::job_ = std::make_unique<PrintJob>();
    TestLink link;
    ScopedLink installed(link);
    uint8_t head[48] = {};
    auto put = [&](size_t at, uint32_t v, int n) {
      for (int i = 0; i < n; ++i) head[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(4, 300, 2);
    put(8, 600, 2);
    put(12, c.rowBytes, 4);
    put(16, 10, 4);
    put(20, 100, 4);
    head[28] = 5;
    put(32, c.bits, 4);
    const std::string path = home_.Path() + "/depth.prn";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(head), sizeof head);
    std::snprintf(job().filePath, sizeof job().filePath, "%s", path.c_str());
    job().ripKind = c.ripKind;
    job().copies = 1;

    EXPECT_EQ(RunPrintFile(job()), 0u);
    EXPECT_EQ(job().errorCode.load(), 32);
    EXPECT_TRUE(LogHas("图像位模式异常:" + std::to_string(c.bits) + "!=2")) << LogText();
    EXPECT_EQ(link.Commands(), (std::vector<uint8_t>{2, 5})) << "JobEnd still runs";
    EXPECT_EQ(job().linesTaken.load(), 0u);
  }
}

}  // namespace
}  // namespace velmora::testing
