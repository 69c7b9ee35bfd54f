// The raster line loop: which lines each copy takes, where it flushes, printing by length,
// seamless copies, the log file of each copy, and how the loop ends early.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pipeline/print_job.h"
#include "rip_readers/reader_fixture.h"

namespace velmora::testing {
namespace {

using RasterCopies = ReaderFixture;
using rasterize::FileKind;

struct Kind {
  const char* name;
  FileKind file;
  uint32_t (*read)(PrintJob&);
  bool takesLastLine;     // PhotoPrint reads every line of a copy, the others all but the last
  const char* copyTitle;  // title logged at each copy boundary
};
const Kind kKinds[] = {
    {"Wasatch", FileKind::Wasatch, ReadWasatch, false, "UL作业:"},
    {"PhotoPrint", FileKind::PhotoPrint, ReadPhotoPrint, true, "PP作业:"},
    {"AICOLOR", FileKind::Aicolor, ReadAicolor, false, "UL作业:"},
};

struct Job {
  const char* name;
  uint16_t copies;
  uint32_t lengthMm;
  bool seamless;
};
// At 600 dpi, 2 mm are 600 x 2 x 10 / 254 = 47 lines; with 10-line images that is 4 whole
// repetitions of a PhotoPrint image and 7 lines of the fifth (Wasatch, AICOLOR: 5 of 9 and 2).
const Job kJobs[] = {
    {"one copy", 1, 0, false},
    {"three copies", 3, 0, false},
    {"three seamless copies", 3, 0, true},
    {"by length", 0, 2, false},
    {"by length, seamless", 0, 2, true},
    {"by length, shorter than the image", 0, 0, false},  // lengthMm patched below
};

constexpr uint32_t kLines = 10;
constexpr uint16_t kYResolution = 600;

// Lines a copy takes and the lines the whole job takes.
std::vector<uint32_t> ExpectedLines(const Kind& k, const Job& j, uint32_t totalLines) {
  const uint32_t perCopy = k.takesLastLine ? kLines : kLines - 1;
  std::vector<uint32_t> lines;
  const uint32_t count = j.copies > 0 ? perCopy * j.copies : totalLines;
  for (uint32_t i = 0; i < count; ++i) lines.push_back(i % perCopy);
  return lines;
}

TEST_F(RasterCopies, CopiesLengthAndSeamlessTakeTheRightLines) {
  for (const Kind& k : kKinds) {
    for (Job j : kJobs) {
      SCOPED_TRACE(std::string(k.name) + ", " + j.name);
      ClearJob(*job_);
      Record() = PipelineRecord{};
      std::filesystem::remove_all(home_.Path() + "/state");
      rasterize::Options o;
      o.kind = k.file;
      o.yResolution = kYResolution;
      WriteFile(LineImage(13, kLines), o);
      OpenFirstLog();
      job_->copies = j.copies;
      job_->lengthMm = j.lengthMm;
      job_->seamless = j.seamless;
      const bool shortLength = j.copies == 0 && j.lengthMm == 0;
      if (shortLength) job_->lengthMm = 0;

      if (shortLength) {
        // 0 mm would never complete; set the total straight after the header is read instead.
        ReaderPipeline p = kRecordingPipeline;
        p.jobStart = [](PrintJob& job) {
          job.totalLines = 4;
          return RecordingJobStart(job);
        };
        SetReaderPipeline(&p);
        EXPECT_EQ(k.read(*job_), kReaderRan);
        SetReaderPipeline(&kRecordingPipeline);
      } else {
        EXPECT_EQ(k.read(*job_), kReaderRan);
      }

      const uint32_t total = job_->totalLines;
      const std::vector<uint32_t> expected = ExpectedLines(k, j, total);
      EXPECT_EQ(Record().lines, expected);
      EXPECT_EQ(job_->linesTaken.load(), expected.size());
      EXPECT_EQ(Record().jobStarts, 1);
      EXPECT_EQ(Record().jobEnds, 1);
      EXPECT_EQ(Record().planeOrderErrors, 0);
      EXPECT_EQ(Record().lengthErrors, 0);
      EXPECT_EQ(Record().ignoredPlanes, 0);

      // Flushes: after every copy or repetition unless seamless, and once at the end.
      const uint32_t perCopy = k.takesLastLine ? kLines : kLines - 1;
      std::vector<size_t> flushes;
      if (!j.seamless) {
        for (size_t n = perCopy; n < expected.size(); n += perCopy) flushes.push_back(n);
      }
      flushes.push_back(expected.size());
      EXPECT_EQ(Record().flushAfter, flushes);
      // Progress of the next copy starts from 0 at each boundary.
      for (size_t i = 0; i + 1 < Record().printedAtFlush.size(); ++i)
        EXPECT_EQ(Record().printedAtFlush[i], 0u);

      const size_t boundaries = (expected.size() - 1) / perCopy;
      EXPECT_EQ(job_->copyIndex.load(), j.copies > 0 ? j.copies - 1 : 0);
      // One log file for the job and one more for each further copy or repetition.
      const std::vector<std::string> logs = Logs();
      ASSERT_EQ(logs.size(), boundaries + 1);
      for (size_t b = 1; b < logs.size(); ++b) {
        char title[600];
        std::snprintf(title, sizeof title, "%s%s\r\ncopys:%d/%d\n", k.copyTitle, job_->filePath,
                      j.copies > 0 ? int(b) + 1 : 1, j.copies);
        EXPECT_NE(logs[b].find(title), std::string::npos) << logs[b];
      }
    }
  }
}

TEST_F(RasterCopies, ThreeCopiesLogTheirNumbersInTheirOwnFiles) {
  rasterize::Options o;
  o.kind = FileKind::Wasatch;
  WriteFile(LineImage(8, 4), o);
  OpenFirstLog();
  job_->copies = 3;
  EXPECT_EQ(ReadWasatch(*job_), kReaderRan);
  const auto logs = Logs();
  ASSERT_EQ(logs.size(), 3u);
  const std::string path = job_->filePath;
  EXPECT_EQ(logs[0].find("UL作业:"), std::string::npos);
  EXPECT_NE(logs[1].find("UL作业:" + path + "\r\ncopys:2/3\n"), std::string::npos) << logs[1];
  EXPECT_NE(logs[2].find("UL作业:" + path + "\r\ncopys:3/3\n"), std::string::npos) << logs[2];
  EXPECT_EQ(logs[2].rfind("V103(10) \r\n", 0), 0u)
      << "each copy's log starts with the version line";
}

TEST_F(RasterCopies, ShortPlaneEndsTheJobWithoutFlush) {
  rasterize::Options o;
  o.kind = FileKind::PhotoPrint;
  const std::string path = WriteFile(LineImage(16, 6), o);
  // Cut the file inside plane 2 of line 4.
  const uint32_t lineBytes = rasterize::StoredLineBytes(o, 16);
  std::filesystem::resize_file(path, kRasterHeaderBytes + lineBytes * (5 * 4 + 2) + 1);
  OpenFirstLog();
  job_->copies = 2;
  EXPECT_EQ(ReadPhotoPrint(*job_), kReaderRan);
  EXPECT_EQ(Record().lines, (std::vector<uint32_t>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(Record().flushAfter.empty());
  EXPECT_EQ(Record().jobEnds, 1);
  EXPECT_NE(AllLogs().find("read line4/2 error!1-4\n"), std::string::npos) << AllLogs();
}

TEST_F(RasterCopies, StoppedJobEndsAtTheNextPollWithoutFlush) {
  rasterize::Options o;
  o.kind = FileKind::Aicolor;
  WriteFile(LineImage(16, 20), o);
  job_->copies = 2;
  Record().stopAfterLines = 3;
  EXPECT_EQ(ReadAicolor(*job_), kReaderRan);
  EXPECT_EQ(Record().lines, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_TRUE(Record().flushAfter.empty());
  EXPECT_EQ(Record().jobEnds, 1);
}

TEST_F(RasterCopies, RefusedLineEndsTheLoop) {
  rasterize::Options o;
  o.kind = FileKind::Wasatch;
  WriteFile(LineImage(16, 20), o);
  job_->copies = 1;
  Record().refuseAfterLines = 2;
  EXPECT_EQ(ReadWasatch(*job_), kReaderRan);
  EXPECT_EQ(Record().lines, (std::vector<uint32_t>{0, 1}));
  EXPECT_TRUE(Record().flushAfter.empty());
  EXPECT_EQ(Record().jobEnds, 1);
}

TEST_F(RasterCopies, VanishedFileEndsTheJobAtTheCopyBoundary) {
  rasterize::Options o;
  o.kind = FileKind::PhotoPrint;
  const std::string path = WriteFile(LineImage(16, 3), o);
  OpenFirstLog();
  job_->copies = 2;
  // The file disappears while the first copy is read: the reopen for the second copy fails.
  ReaderPipeline p = kRecordingPipeline;
  static std::string gPath;
  gPath = path;
  p.flushLastSwaths = [](PrintJob& job) {
    std::filesystem::remove(gPath);
    return RecordingFlush(job);
  };
  SetReaderPipeline(&p);
  EXPECT_EQ(ReadPhotoPrint(*job_), kReaderRan);
  SetReaderPipeline(&kRecordingPipeline);
  EXPECT_EQ(Record().lines, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(Record().flushAfter, (std::vector<size_t>{3})) << "only the copy-boundary flush";
  EXPECT_NE(AllLogs().find("prn files " + path + " Open fail!\n"), std::string::npos) << AllLogs();
}

// Neither copies nor a length: the total is 0 lines, which the loop never meets, so the image
// repeats, flushed after every repetition, until the job is stopped.
TEST_F(RasterCopies, NoCopiesAndNoLengthRepeatUntilTheJobIsStopped) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    ClearJob(*job_);
    Record() = PipelineRecord{};
    rasterize::Options o;
    o.kind = k.file;
    WriteFile(LineImage(16, kLines), o);
    Record().stopAfterLines = 25;
    EXPECT_EQ(k.read(*job_), kReaderRan);
    EXPECT_EQ(job_->totalLines.load(), 0u);
    const uint32_t perCopy = k.takesLastLine ? kLines : kLines - 1;
    std::vector<uint32_t> expected;
    std::vector<size_t> flushes;
    for (uint32_t i = 0; i < 25; ++i) {
      expected.push_back(i % perCopy);
      if ((i + 1) % perCopy == 0) flushes.push_back(i + 1);
    }
    EXPECT_EQ(Record().lines, expected);
    EXPECT_EQ(Record().flushAfter, flushes) << "no final flush after a stop";
    EXPECT_EQ(job_->copyIndex.load(), 0) << "repetitions are not counted as copies";
    EXPECT_EQ(Record().jobEnds, 1);
  }
}

}  // namespace
}  // namespace velmora::testing
