// Writes a job's page as a PNG while the job runs: each line goes to the file once no later
// swath can ink it and is then freed, so the memory a page takes is bounded by the lines one
// swath can reach, whatever the length of the job. The picture is the one WritePagePng draws.
//
// The PNG is written with its height left open and the header patched when the page is
// finished. One thread (the virtual printer, under its lock).
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "vprinter/head_data_decoder.h"

namespace velmora {

class PagePngStream {
 public:
  explicit PagePngStream(std::string path) : path_(std::move(path)) {}
  ~PagePngStream();
  PagePngStream(const PagePngStream&) = delete;
  PagePngStream& operator=(const PagePngStream&) = delete;

  // Writes the lines of `page` above `finalLine` not written yet and frees them. False once
  // writing has failed (see Error()).
  bool WriteLinesBefore(DecodedPage& page, int64_t finalLine);
  // Writes the remaining lines and completes the file. False when the page is empty or the file
  // could not be written; a file that could not be completed is removed.
  bool Finish(DecodedPage& page);

  const std::string& Path() const { return path_; }
  // Why writing failed ("" while it has not).
  const std::string& Error() const { return error_; }
  uint32_t LinesWritten() const { return lines_; }
  // The most page lines held in memory at once (allocated and not yet written).
  uint32_t PeakLinesHeld() const { return peakHeld_; }

 private:
  bool Open(const DecodedPage& page);
  bool Chunk(const char type[4], const uint8_t* data, size_t length);
  bool Deflate(const uint8_t* data, size_t length, int flush);
  bool Fail(const std::string& why);

  std::string path_;
  std::string error_;
  FILE* file_ = nullptr;
  bool opened_ = false;
  z_stream zs_{};
  bool zsReady_ = false;
  uint32_t width_ = 0;  // picture width in pixels
  uint32_t lines_ = 0;
  uint32_t peakHeld_ = 0;
  std::vector<uint8_t> row_;  // filter byte and RGB pixels of one line
  std::vector<uint8_t> out_;  // compressed bytes awaiting an IDAT chunk
};

}  // namespace velmora
