// The Parvex reader: geometry from the parser library, every line of each copy, copies and
// printing by length in one log file, and the failures of the library calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pipeline/print_job.h"
#include "rip_readers/reader_fixture.h"
#include "zykreader/include/zykreader.h"

namespace velmora::testing {
namespace {

using ParvexReader = ReaderFixture;

// Shared by every test here that writes a print file. The Y resolution of 600 feeds the length
// conversion, where 1 mm gives 600 x 1 x 10 / 254 = 23 lines. X and Y differ, so swapped axes
// would fail the geometry checks.
rasterize::Options ZykOptions() {
  rasterize::Options o;
  o.kind = rasterize::FileKind::Zyk;
  o.xResolution = 360;
  o.yResolution = 600;
  return o;
}

TEST_F(ParvexReader, TakesTheGeometryFromTheLibrary) {
  WriteFile(LineImage(40, 7), ZykOptions(), "image.zyk");
  job_->copies = 1;
  EXPECT_EQ(ReadParvex(*job_), kReaderRan);
  EXPECT_EQ(job_->colourCount, 5);
  // 40 two-bit pixels are stored as two 32-pixel words of 64 bits: 16 bytes, 128 bits.
  EXPECT_EQ(job_->lineBits, 128u);
  EXPECT_EQ(job_->imageLines, 7u);
  EXPECT_EQ(job_->bitsPerPixel, 2u);
  EXPECT_EQ(job_->xResolution, 360);
  EXPECT_EQ(job_->yResolution, 600);
  EXPECT_EQ(job_->lineFormat, kLineFormatParvex);
  // Set by the recording job start from the line format and bit count the reader stored, so it
  // depends on both being in place before the job starts: 128 bits / 8 = 16 bytes.
  EXPECT_EQ(job_->lineBytes, 16u);
  EXPECT_EQ(job_->totalLines.load(), 7u);
  // The recorder decodes these indices from the first 8 pixels of plane 0, so they show which
  // image line arrived, not merely how many.
  EXPECT_EQ(Record().lines, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Record().flushAfter, (std::vector<size_t>{7}));
  EXPECT_EQ(Record().planeOrderErrors, 0);
  EXPECT_EQ(Record().lengthErrors, 0);
  EXPECT_EQ(Record().jobEnds, 1);
}

TEST_F(ParvexReader, CopiesAndLengthRestartTheReading) {
  struct Case {
    const char* name;
    uint16_t copies;
    uint32_t lengthMm;
    bool seamless;
    size_t lines;                 // lines taken in all
    std::vector<size_t> flushes;  // lines taken before each flush
  } cases[] = {
      {"three copies", 3, 0, false, 15, {5, 10, 15}},
      {"three seamless copies", 3, 0, true, 15, {15}},
      // 1 mm at 600 dpi: 23 lines, four whole images and three lines of the fifth.
      {"by length", 0, 1, false, 23, {5, 10, 15, 20, 23}},
      {"by length, seamless", 0, 1, true, 23, {23}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture is built once per test, not per case. Job, record and state folder are all
    // cleared, or lines and log files of the previous case would be counted in this one.
    ClearJob(*job_);
    Record() = PipelineRecord{};
    std::filesystem::remove_all(home_.Path() + "/state");
    WriteFile(LineImage(8, 5), ZykOptions(), "copies.zyk");
    OpenFirstLog();
    job_->copies = c.copies;
    job_->lengthMm = c.lengthMm;
    job_->seamless = c.seamless;
    EXPECT_EQ(ReadParvex(*job_), kReaderRan);
    std::vector<uint32_t> expected;
    for (size_t i = 0; i < c.lines; ++i) expected.push_back(static_cast<uint32_t>(i % 5));
    EXPECT_EQ(Record().lines, expected);
    EXPECT_EQ(job_->linesTaken.load(), c.lines);
    EXPECT_EQ(Record().flushAfter, c.flushes);
    // The copy titles go into the one log of the job.
    const auto logs = Logs();
    ASSERT_EQ(logs.size(), 1u);
    // Subtracting 1 keeps the end of the job from counting as a boundary: 15 lines give 14 / 5 =
    // 2, and 23 lines give 22 / 5 = 4.
    const size_t boundaries = (c.lines - 1) / 5;
    for (size_t b = 1; b <= boundaries; ++b) {
      // By length there is no copy number to advance, so every repetition logs "copys:1/0"; three
      // copies log 2/3 and then 3/3.
      const std::string title = "Px作业:" + std::string(job_->filePath) +
                                "\r\ncopys:" + std::to_string(c.copies > 0 ? b + 1 : 1) + "/" +
                                std::to_string(c.copies) + "\r\n\n";
      EXPECT_NE(logs[0].find(title), std::string::npos) << logs[0];
    }
    // No title may follow the final copy: with three copies, "copys:4" must be absent.
    EXPECT_EQ(logs[0].find("copys:" + std::to_string(boundaries + 2)), std::string::npos);
  }
}

TEST_F(ParvexReader, FileThatDoesNotInitialiseEndsBeforeTheJob) {
  OpenFirstLog();
  // Only the path is set and no file is written, so initialisation fails before the job start and
  // no job end is due either.
  UseFile(home_.Path() + "/absent.zyk");
  job_->copies = 1;
  EXPECT_EQ(ReadParvex(*job_), kReaderOpenFailed);
  EXPECT_EQ(Record().jobStarts, 0);
  EXPECT_EQ(Record().jobEnds, 0);
  EXPECT_NE(
      AllLogs().find("打印文件" + home_.Path() + "/absent.zyk初始化失败,请检查文件是否存在\n"),
      std::string::npos);
}

TEST_F(ParvexReader, UndecodableLineEndsTheLoopWithoutFlush) {
  const std::string path = WriteFile(LineImage(64, 40), ZykOptions(), "cut.zyk");
  // Keep the header and a part of the lines.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
  OpenFirstLog();
  job_->copies = 1;
  // A failure inside the line loop still returns kReaderRan and still runs the job end; only the
  // log and the absent flush reveal it.
  EXPECT_EQ(ReadParvex(*job_), kReaderRan);
  EXPECT_LT(Record().lines.size(), 40u);
  EXPECT_TRUE(Record().flushAfter.empty());
  EXPECT_EQ(Record().jobEnds, 1);
  EXPECT_NE(AllLogs().find("Parvex api GetImageByLine() error!\n"), std::string::npos);
}

TEST_F(ParvexReader, ReinitialiseFailureEndsTheLoopAtTheCopyBoundary) {
  // Static because the flush hook is a plain function pointer: its lambda cannot capture a local
  // variable.
  static std::string gPath;
  gPath = WriteFile(LineImage(8, 4), ZykOptions(), "gone.zyk");
  OpenFirstLog();
  job_->copies = 2;
  ReaderPipeline p = kRecordingPipeline;
  // The flush at the copy boundary comes after the first copy's last line and before the library
  // is initialised again, so removing the file here hits exactly the second initialisation.
  p.flushLastSwaths = [](PrintJob& job) {
    std::filesystem::remove(gPath);
    return RecordingFlush(job);
  };
  SetReaderPipeline(&p);
  EXPECT_EQ(ReadParvex(*job_), kReaderRan);
  // Restored before the local pipeline goes out of scope.
  SetReaderPipeline(&kRecordingPipeline);
  EXPECT_EQ(Record().lines, (std::vector<uint32_t>{0, 1, 2, 3}));
  // The one flush is that of the boundary; a failed restart adds no final one.
  EXPECT_EQ(Record().flushAfter, (std::vector<size_t>{4}));
  EXPECT_EQ(Record().jobEnds, 1);
  EXPECT_NE(AllLogs().find("Parvex api InitFromFile() error!\n"), std::string::npos);
}

TEST_F(ParvexReader, LineBeyondTheBufferIsRefused) {
  // 819,232 pixels: 25,601 words of 32 pixels, 204,808 bytes per two-bit plane line.
  rasterize::PlaneImage wide = rasterize::BlankPlanes(819232, 1);
  WriteFile(wide, ZykOptions(), "wide.zyk");
  OpenFirstLog();
  job_->copies = 1;
  EXPECT_EQ(ReadParvex(*job_), kReaderBadHeader);
  EXPECT_EQ(Record().jobStarts, 0);
  // The log gives the needed size and then the limit. Lines grow in 8-byte words, so 204,808 is
  // the smallest size above 204,800.
  EXPECT_NE(AllLogs().find("line size error!204808-204800"), std::string::npos) << AllLogs();
}

}  // namespace
}  // namespace velmora::testing
