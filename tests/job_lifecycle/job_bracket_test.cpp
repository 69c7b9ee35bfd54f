// JobStart and JobEnd against the in-process link: the order of the steps, each failure, and the
// clean-up that JobEnd does in every case.
#include <gtest/gtest.h>

#include <regex>

#include "params/local_settings.h"
#include "pipeline/job_lifecycle.h"
#include "support/job_fixture.h"

namespace velmora::testing {
namespace {

// Runs JobStart and JobEnd against a link that records the command codes it receives, then checks
// those codes, the log text and the job fields. SetUp prepares a print file job, and
// MakePatternJob turns it into a pattern job, so it has to run before JobStart. The two kinds end
// differently: JobEnd stops the link for a pattern job but leaves it running for a print file, so
// the print file tests call LinkStop themselves.
class JobBracket : public JobFixture {
 protected:
  void SetUp() override {
    OpenLog();
    SetTestImage(job(), 300, 600, 64, 100);
    job().swathLimit = 0xFFFFFFFF;
    job().fileJob = 1;
  }
  std::vector<uint8_t> Commands() const { return link_.Commands(); }
  // A calibration pattern job: the wizard, not the parameter block, gives the head fields.
  void MakePatternJob() {
    job().patternJob = 1;
    job().fileJob = 0;
    job().headLayout = 0x10;
    job().feedCalibration = 1000;
  }
};

TEST_F(JobBracket, StartConnectsCreatesAndStartsTheJob) {
  ASSERT_TRUE(JobStart(job()));
  // Read before JobEnd, so the 5 that JobEnd adds is not in the list yet.
  EXPECT_EQ(Commands(), (std::vector<uint8_t>{2, 3}));
  EXPECT_EQ(job().buffersAllocated.load(), 1) << "the Job create reply ran the print base setup";
  EXPECT_EQ(job().passCount, 2);
  EXPECT_EQ(job().inkSelection.load(), 3);
  EXPECT_EQ(job().waveReady, 0);
  // The two resolutions share one 32-bit value, 600 in the high half and 300 in the low half,
  // which gives 39321900.
  EXPECT_EQ(GetLastResolution(), (600u << 16) | 300u);

  const std::string log = LogText();
  const size_t connect = log.find("Connect");
  const size_t create = log.find("Job create");
  const size_t wave = log.find("No Wave add");
  const size_t start = log.find("Job start");
  // find returns npos, the largest size_t, for a missing line. A missing create or wave line
  // therefore fails one of the comparisons below, but a missing start line would pass wave < start
  // and needs its own check.
  ASSERT_NE(connect, std::string::npos);
  ASSERT_NE(start, std::string::npos);
  EXPECT_LT(connect, create);
  EXPECT_LT(create, wave);
  EXPECT_LT(wave, start);

  EXPECT_TRUE(JobEnd(job()));
  link_.LinkStop(job());
}

TEST_F(JobBracket, APatternJobLeavesTheLastResolutionAlone) {
  // Seeded with values that differ from the 300 and 600 of the test image, so an overwrite by
  // JobStart would show.
  ASSERT_TRUE(StoreLastResolution(450, 2400));
  MakePatternJob();
  ASSERT_TRUE(JobStart(job()));
  EXPECT_EQ(GetLastResolution(), (2400u << 16) | 450u);
  EXPECT_TRUE(JobEnd(job()));
}

TEST_F(JobBracket, EachFailingStepEndsTheStartAndJobEndStillCleansUp) {
  enum class Fault { LinkStart, CreateRefused, StartRefused, BaseSetupFails };
  struct Case {
    Fault fault;
    std::vector<uint8_t> commands;  // sent by JobStart and JobEnd together
    bool allocatedAtEnd;            // the buffers existed before JobEnd freed them
    const char* lastLine;           // last step logged by JobStart
    const char* missingLine;        // first step not reached
  };
  // Command 5 appears in every row because JobEnd sends it even when the link never started. Only
  // StartRefused has buffers to free: the create reply had already set them up before command 3
  // was refused.
  const Case cases[] = {
      {Fault::LinkStart, {5}, false, nullptr, "Connect"},
      {Fault::CreateRefused, {2, 5}, false, "Connect", "Job create"},
      {Fault::StartRefused, {2, 3, 5}, true, "No Wave add", "Job start"},
      {Fault::BaseSetupFails, {2, 5}, false, "Connect", "Job create"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    // A new job per case keeps buffers and error state from leaking into the next one. The log and
    // image set by SetUp belonged to the old job, so they are set again.
    JobFixture::job_ = std::make_unique<PrintJob>();
    OpenLog();
    SetTestImage(job(), 300, 600, 64, 100);
    job().fileJob = 1;
    TestLink link;
    ScopedLink installed(link);
    switch (c.fault) {
      case Fault::LinkStart:
        link.FailLinkStart(true);
        break;
      case Fault::CreateRefused:
        link.RefuseCommand(2, true);
        break;
      case Fault::StartRefused:
        link.RefuseCommand(3, true);
        break;
      case Fault::BaseSetupFails:
        job().colourCount = 4;
        break;
    }
    EXPECT_FALSE(JobStart(job()));
    // Has to be checked before JobEnd, which brings the count back to 0.
    EXPECT_EQ(job().buffersAllocated.load(), c.allocatedAtEnd ? 1 : 0);
    if (c.lastLine) {
      EXPECT_TRUE(LogHas(c.lastLine));
    }
    EXPECT_FALSE(LogHas(c.missingLine));
    EXPECT_EQ(GetLastResolution(), 0u) << "a failed start records nothing";

    EXPECT_TRUE(JobEnd(job()));
    EXPECT_EQ(link.Commands(), c.commands);
    EXPECT_EQ(job().buffersAllocated.load(), 0);
    for (const Swath& s : job().swathSlots) EXPECT_EQ(s.data, nullptr);
    EXPECT_EQ(job().pStaging, nullptr);
    EXPECT_TRUE(LogHas("All swath sended!"));
    link.LinkStop(job());
  }
}

TEST_F(JobBracket, ABaseSetupFailureIsReportedWithItsErrorCode) {
  job().colourCount = 4;
  EXPECT_FALSE(JobStart(job()));
  // Read before JobEnd, so the code can only come from the failed start.
  EXPECT_EQ(job().errorCode.load(), 32);
  EXPECT_TRUE(JobEnd(job()));
  link_.LinkStop(job());
}

TEST_F(JobBracket, JobEndOfAPrintFileNeitherFlushesNorStopsTheLink) {
  ASSERT_TRUE(JobStart(job()));
  // Taken after JobStart, so a flush round run by JobEnd would change it.
  const uint32_t passes = job().passNumber;
  EXPECT_TRUE(JobEnd(job()));
  EXPECT_EQ(job().passNumber, passes);
  EXPECT_EQ(link_.LinkStops(), 0);
  EXPECT_EQ(job().txRunning.load(), 1);
  EXPECT_FALSE(LogHas("Rip last swath"));
  EXPECT_TRUE(std::regex_search(LogText(), std::regex("jobend: \\d+:\\d+:\\d+\n")));
  link_.LinkStop(job());
}

TEST_F(JobBracket, JobEndOfAPatternJobFlushesAndStopsTheLink) {
  MakePatternJob();
  ASSERT_TRUE(JobStart(job()));
  EXPECT_TRUE(JobEnd(job()));
  // With roundPasses at 2, for example, this expects 6.
  EXPECT_EQ(job().passNumber, 3u * job().roundPasses) << "three flush rounds";
  EXPECT_TRUE(LogHas("Rip last swath 0-100"));
  EXPECT_EQ(link_.LinkStops(), 1);
  EXPECT_EQ(job().txRunning.load(), 0);
  EXPECT_EQ(Commands(), (std::vector<uint8_t>{2, 3, 5}));
}

TEST_F(JobBracket, FreeingTwiceIsHarmless) {
  ASSERT_TRUE(JobStart(job()));
  EXPECT_TRUE(JobEnd(job()));
  // The second call finds the buffers already freed and must still succeed.
  EXPECT_TRUE(JobEnd(job()));
  EXPECT_EQ(job().buffersAllocated.load(), 0);
  link_.LinkStop(job());
}

}  // namespace
}  // namespace velmora::testing
