// The opening half of the raster readers: what they take from the header, and the headers they
// refuse before the job starts.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "pipeline/print_job.h"
#include "rip_readers/reader_fixture.h"

namespace velmora::testing {
namespace {

using RasterHeader = ReaderFixture;

using ReadFn = uint32_t (*)(PrintJob&);

// A 48-byte header followed by `dataBytes` zero bytes.
std::vector<uint8_t> Header(uint16_t x, uint16_t y, uint32_t rowBytes, uint32_t lines,
                            int32_t width, uint8_t planes, uint32_t bits, size_t dataBytes = 0) {
  std::vector<uint8_t> h(kRasterHeaderBytes + dataBytes, 0);
  auto put = [&](size_t at, uint64_t v, int n) {
    for (int i = 0; i < n; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put(0, 0xA5A5A5A5u, 4);  // bytes the reader ignores
  put(4, x, 2);
  put(6, 0xBEEF, 2);
  put(8, y, 2);
  put(12, rowBytes, 4);
  put(16, lines, 4);
  put(20, static_cast<uint32_t>(width), 4);
  put(24, 0x11111111u, 4);
  h[28] = planes;
  put(32, bits, 4);
  return h;
}

TEST_F(RasterHeader, CopiesTheGeometryIntoTheJob) {
  struct Case {
    const char* name;
    ReadFn read;
    uint8_t format;
    uint32_t rowBytes;   // header value at 12
    uint32_t lineBytes;  // stored line the loop then reads
  } cases[] = {
      {"PhotoPrint", ReadPhotoPrint, kLineFormatPhotoPrint, 252, 252},
      {"AICOLOR", ReadAicolor, kLineFormatAicolor, 251, 251},
      {"AICOLOR with the most padding", ReadAicolor, kLineFormatAicolor, 251 + 64, 251 + 64},
      // Wasatch: 1001 pixels at 2 bits are 2002 bits, stored in 256 bytes; the header value at
      // 12 is not used.
      {"Wasatch", ReadWasatch, kLineFormatWasatch, 7, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearJob(*job_);
    Record() = PipelineRecord{};
    Record().jobStartResult = false;  // only the opening half is of interest here
    const std::string path = home_.Path() + "/head.prn";
    const auto bytes = Header(360, 1200, c.rowBytes, 20, 1001, 5, 2);
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    UseFile(path);
    job_->copies = 3;

    EXPECT_EQ(c.read(*job_), kReaderRan);
    EXPECT_EQ(job_->xResolution, 360);
    EXPECT_EQ(job_->yResolution, 1200);
    EXPECT_EQ(job_->fileRowBytes, c.rowBytes);
    EXPECT_EQ(job_->imageLines, 20u);
    EXPECT_EQ(job_->lineBits, 2002u);
    EXPECT_EQ(job_->colourCount, 5);
    EXPECT_EQ(job_->bitsPerPixel, 2u);
    EXPECT_EQ(job_->lineFormat, c.format);
    EXPECT_EQ(job_->lineBytes, c.lineBytes);
    EXPECT_EQ(job_->totalLines.load(), 60u);
    EXPECT_EQ(Record().jobStarts, 1);
    EXPECT_EQ(Record().jobEnds, 1) << "JobEnd runs after a failed JobStart too";
    EXPECT_TRUE(Record().lines.empty()) << "no line loop after a failed JobStart";
  }
}

TEST_F(RasterHeader, RefusesUnusableHeadersBeforeTheJobStarts) {
  struct Case {
    const char* name;
    ReadFn read;
    std::vector<uint8_t> bytes;  // empty: no file at all
    uint32_t result;
    const char* logged;
  } cases[] = {
      {"missing file", ReadPhotoPrint, {}, kReaderOpenFailed, "Open fail!"},
      {"short header", ReadAicolor, std::vector<uint8_t>(47, 0), kReaderBadHeader,
       "read head error!47-48"},
      {"line beyond the buffer", ReadPhotoPrint, Header(360, 600, 204801, 10, 100, 5, 2),
       kReaderBadHeader, "line size error!"},
      // 32 pixels need 8 bytes; 200 KB lines would size the pass buffers at gigabytes.
      {"padding far beyond the width", ReadPhotoPrint, Header(360, 600, 204800, 10, 32, 5, 2),
       kReaderBadHeader, "line size error!"},
      {"padding just beyond the limit", ReadAicolor, Header(360, 600, 8 + 65, 10, 32, 5, 2),
       kReaderBadHeader, "line size error!"},
      {"line shorter than the width", ReadPhotoPrint, Header(360, 600, 24, 10, 100, 5, 2),
       kReaderBadHeader, "line size error!"},
      {"AICOLOR line shorter than the width", ReadAicolor, Header(360, 600, 0, 10, 1, 5, 2),
       kReaderBadHeader, "line size error!"},
      {"negative width", ReadAicolor, Header(360, 600, 100, 10, -4, 5, 2), kReaderBadHeader,
       "line size error!"},
      // 819,201 pixels at 2 bits round to 204,808 bytes: one 64-bit word too many.
      {"Wasatch width beyond the buffer", ReadWasatch, Header(360, 600, 16, 10, 819201, 5, 2),
       kReaderBadHeader, "line size error!"},
      // A depth that multiplies the width past 32 bits must not wrap into a small line.
      {"width x depth past 32 bits", ReadWasatch, Header(360, 600, 16, 10, 0x40000000, 5, 16),
       kReaderBadHeader, "line size error!"},
      // Without lines every line read would end a copy (a new log file each); without width
      // every read would take no bytes and never reach the end of the file.
      {"PhotoPrint without lines", ReadPhotoPrint, Header(360, 600, 12, 0, 48, 5, 2, 5 * 12 * 4),
       kReaderBadHeader, "read head error!48-48"},
      {"AICOLOR without lines", ReadAicolor, Header(360, 600, 12, 0, 48, 5, 2, 5 * 12 * 4),
       kReaderBadHeader, "read head error!48-48"},
      {"Wasatch without lines", ReadWasatch, Header(360, 600, 16, 0, 48, 5, 2, 5 * 16 * 4),
       kReaderBadHeader, "read head error!48-48"},
      {"PhotoPrint without width", ReadPhotoPrint, Header(360, 600, 0, 10, 0, 5, 2, 64),
       kReaderBadHeader, "read head error!48-48"},
      {"Wasatch without width", ReadWasatch, Header(360, 600, 16, 10, 0, 5, 2, 64),
       kReaderBadHeader, "read head error!48-48"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearJob(*job_);
    Record() = PipelineRecord{};
    std::filesystem::remove_all(home_.Path() + "/state");
    OpenFirstLog();
    const std::string path = home_.Path() + "/refused.prn";
    std::filesystem::remove(path);
    if (!c.bytes.empty()) {
      FILE* f = std::fopen(path.c_str(), "wb");
      std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
      std::fclose(f);
    }
    UseFile(path);
    job_->copies = 1;

    EXPECT_EQ(c.read(*job_), c.result);
    EXPECT_EQ(Record().jobStarts, 0);
    EXPECT_EQ(Record().jobEnds, 0);
    EXPECT_NE(AllLogs().find(c.logged), std::string::npos) << AllLogs();
  }
}

TEST_F(RasterHeader, LargestLineThatFitsTheBufferIsAccepted) {
  // 819,200 pixels are exactly 204,800 bytes in every layout.
  const struct {
    ReadFn read;
    uint32_t rowBytes;
  } cases[] = {{ReadWasatch, 0}, {ReadPhotoPrint, 204800}, {ReadAicolor, 204800}};
  for (const auto& c : cases) {
    ClearJob(*job_);
    Record() = PipelineRecord{};
    const std::string path = home_.Path() + "/wide.prn";
    const auto bytes = Header(360, 600, c.rowBytes, 1, 819200, 5, 2, 5 * 204800);
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    UseFile(path);
    job_->copies = 1;
    EXPECT_EQ(c.read(*job_), kReaderRan);
    EXPECT_EQ(Record().jobStarts, 1);
    EXPECT_EQ(job_->lineBytes, 204800u);
    EXPECT_EQ(Record().lengthErrors, 0);
  }
}

TEST(JobTotals, CopiesOrLength) {
  struct Case {
    uint16_t copies;
    uint32_t lengthMm;
    uint32_t imageLines;
    uint16_t yResolution;
    uint32_t totalLines;
    uint32_t printLengthMm;
  } cases[] = {
      {3, 0, 1000, 600, 3000, 127},   // 3000 x 254 / 6000
      {0, 100, 1000, 600, 2362, 99},  // 600 x 100 x 10 / 254, back to mm truncates
      {0, 0, 1000, 1200, 0, 0},       // neither: a print by length that never completes
      {1, 0, 500, 0, 500, 0},         // no Y resolution: no division by zero
      {65535, 0, 0xFFFFFFFFu, 600, 0xFFFFFFFFu, uint32_t(0xFFFFFFFFull * 254 / 6000)},
      {0, 0xFFFFFFFFu, 0, 2400, 0xFFFFFFFFu, uint32_t(0xFFFFFFFFull * 254 / 24000)},
  };
  for (const Case& c : cases) {
    auto job = std::make_unique<PrintJob>();
    ClearJob(*job);
    job->copies = c.copies;
    job->lengthMm = c.lengthMm;
    job->imageLines = c.imageLines;
    job->yResolution = c.yResolution;
    SetJobTotals(*job);
    EXPECT_EQ(job->totalLines.load(), c.totalLines) << c.copies << "/" << c.lengthMm;
    EXPECT_EQ(job->printLengthMm, c.printLengthMm) << c.copies << "/" << c.lengthMm;
  }
}

}  // namespace
}  // namespace velmora::testing
