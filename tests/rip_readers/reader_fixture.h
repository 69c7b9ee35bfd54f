// Shared set-up of the reader tests: a temporary VELMORA_HOME with a log folder, a virtual clock,
// a fresh job record, print files made by the rasterizer, and a recording stand-in for the job
// bracket and the line intake so that a reader can be watched on its own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "link/log.h"
#include "pipeline/rip_readers.h"
#include "platform/clock.h"
#include "support/file_text.h"
#include "support/temp_home.h"
#include "tools/rasterize/rasterize.h"

namespace velmora::testing {

// What the recording pipeline saw.
struct PipelineRecord {
  int jobStarts = 0;
  int jobEnds = 0;
  bool jobStartResult = true;
  // Each complete line handed over: its line index as written into the image (see LineImage).
  std::vector<uint32_t> lines;
  // Lines stored before each flush (size of `lines` at the time) and printedLines then.
  std::vector<size_t> flushAfter;
  std::vector<uint32_t> printedAtFlush;
  int ignoredPlanes = 0;      // planes delivered while lineNumber >= imageLines
  int planeOrderErrors = 0;   // planes out of the order 0, 1, ... colourCount - 1
  int lengthErrors = 0;       // byte counts other than lineBytes
  int stopAfterLines = -1;    // >= 0: sets hostCancel once that many lines are in
  int refuseAfterLines = -1;  // >= 0: the intake fails once that many lines are in
  uint8_t nextPlane = 0;
};

inline PipelineRecord& Record() {
  static PipelineRecord record;
  return record;
}

// The stand-in job start does what the print base setup does for the readers: it derives the
// stored line length from the geometry the reader set.
inline bool RecordingJobStart(PrintJob& job) {
  ++Record().jobStarts;
  job.lineBytes =
      static_cast<uint32_t>(StoredLineBytes(job.lineFormat, job.lineBits, job.fileRowBytes));
  return Record().jobStartResult;
}
inline bool RecordingJobEnd(PrintJob&) {
  ++Record().jobEnds;
  return true;
}
// Counts lines the way the line intake does: lines at or beyond imageLines are ignored, the last
// plane of a line advances lineNumber.
inline bool RecordingLineIntake(PrintJob& job, uint8_t plane, uint32_t count,
                                const uint8_t* bytes) {
  PipelineRecord& r = Record();
  if (count != job.lineBytes) ++r.lengthErrors;
  if (plane != r.nextPlane) ++r.planeOrderErrors;
  r.nextPlane = static_cast<uint8_t>(plane + 1 == job.colourCount ? 0 : plane + 1);
  if (job.lineNumber >= job.imageLines) {
    ++r.ignoredPlanes;
    return true;
  }
  if (plane == 0) r.lines.push_back(static_cast<uint32_t>(bytes[0] << 8 | bytes[1]));
  if (plane + 1 == job.colourCount) {
    ++job.lineNumber;
    job.printedLines = 1000 + job.lineNumber;  // as if the printer reported progress
    if (r.stopAfterLines >= 0 && r.lines.size() >= size_t(r.stopAfterLines)) job.hostCancel = 1;
    if (r.refuseAfterLines >= 0 && r.lines.size() >= size_t(r.refuseAfterLines)) return false;
  }
  return true;
}
inline bool RecordingFlush(PrintJob& job) {
  Record().flushAfter.push_back(Record().lines.size());
  Record().printedAtFlush.push_back(job.printedLines);
  return true;
}
constexpr ReaderPipeline kRecordingPipeline = {RecordingJobStart, RecordingJobEnd,
                                               RecordingLineIntake, RecordingFlush};

// An image whose plane 0 carries the line index in its first 8 pixels (16 bits, high first) and
// whose other planes hold a pattern of their own.
inline rasterize::PlaneImage LineImage(uint32_t width, uint32_t height) {
  rasterize::PlaneImage img = rasterize::BlankPlanes(width, height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t index = x < 8 ? static_cast<uint8_t>((y >> (14 - 2 * x)) & 3) : 0;
      img.SetLevel(0, x, y, index);
      for (int p = 1; p < rasterize::kPlanes; ++p)
        img.SetLevel(p, x, y, static_cast<uint8_t>((x + y + p) & 3));
    }
  }
  return img;
}

class ReaderFixture : public ::testing::Test {
 protected:
  ReaderFixture()
      : home_("velmora-readers"), clock_(0), scoped_(clock_), job_(std::make_unique<PrintJob>()) {
    ClearJob(*job_);
    Record() = PipelineRecord{};
    SetReaderPipeline(&kRecordingPipeline);
  }
  ~ReaderFixture() override { SetReaderPipeline(nullptr); }

  // Writes `planes` as a print file of `options` and points the job at it.
  std::string WriteFile(const rasterize::PlaneImage& planes, const rasterize::Options& options,
                        const std::string& name = "image.prn") {
    const std::string path = home_.Path() + "/" + name;
    std::string error;
    EXPECT_TRUE(rasterize::WritePrintFile(planes, options, path, &error)) << error;
    UseFile(path);
    return path;
  }
  void UseFile(const std::string& path) {
    std::snprintf(job_->filePath, sizeof job_->filePath, "%s", path.c_str());
  }
  // Opens the first log as the job dispatcher does before it runs the reader.
  void OpenFirstLog() { ASSERT_EQ(OpenJobLog(*job_), 0); }

  // The job's log files in the order they were created, with their contents.
  std::vector<std::string> Logs() const {
    std::vector<std::string> names;
    const std::string folder = home_.Path() + "/state/Q7Debug";
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
      const std::string name = e.path().filename().string();
      // Only the job logs; the translation file shares the folder.
      if (name.size() > 4 && name[0] == 'Y' && name.ends_with(".txt"))
        names.push_back(e.path().string());
    }
    // "Y..._hhmm.txt" comes first, then "(1)", "(2)", ... in number order.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    std::vector<std::string> contents;
    for (const auto& n : names) contents.push_back(FileText(n));
    return contents;
  }
  std::string AllLogs() const {
    std::string all;
    for (const auto& l : Logs()) all += l;
    return all;
  }

  TempHome home_;
  platform::VirtualClock clock_;
  platform::ScopedClock scoped_;
  std::unique_ptr<PrintJob> job_;
};

}  // namespace velmora::testing
