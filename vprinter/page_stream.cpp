/*
 * Turns a page into a PNG on disk line by line, with one zlib stream spanning all lines.
 * WriteLinesBefore opens the file once the first line is due, renders each line into row_,
 * compresses it into out_ and releases it from the page. Finish ends the stream, then goes back to
 * patch the height, which was unknown at the start. The first failure closes and removes the file
 * and stays in error_, after which nothing more is written.
 */
#include "vprinter/page_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace velmora {

namespace {

// Threshold rather than chunk size: out_ is tested after each 16 KiB buffer, so an IDAT chunk may
// run somewhat past it.
constexpr size_t kIdatBytes = 1 << 16;
constexpr long kHeightOffset = 8 + 8 + 4;  // signature, IHDR length and type, width
constexpr long kIhdrCrcOffset = 8 + 8 + 13;

// PNG numbers are big-endian.
void PutU32BigEndian(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

}  // namespace

// The zlib state is freed only here, after Finish too. Finish and Fail clear file_, so a file
// still open here was abandoned halfway.
PagePngStream::~PagePngStream() {
  if (zsReady_) deflateEnd(&zs_);
  if (file_ != nullptr) {
    std::fclose(file_);
    unlink(path_.c_str());  // never completed
  }
}

// Keeps the first reason. Always returns false so that callers can return its result directly.
bool PagePngStream::Fail(const std::string& why) {
  if (error_.empty()) error_ = why;
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
    unlink(path_.c_str());
  }
  return false;
}

// The check sum covers type and data, not the length. file_ must be open.
bool PagePngStream::Chunk(const char type[4], const uint8_t* data, size_t length) {
  uint8_t head[8];
  PutU32BigEndian(head, static_cast<uint32_t>(length));
  std::memcpy(head + 4, type, 4);
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
  if (length != 0) crc = crc32(crc, data, static_cast<uInt>(length));
  uint8_t tail[4];
  PutU32BigEndian(tail, static_cast<uint32_t>(crc));
  if (std::fwrite(head, 1, 8, file_) != 8 ||
      (length != 0 && std::fwrite(data, 1, length, file_) != length) ||
      std::fwrite(tail, 1, 4, file_) != 4) {
    return Fail(path_ + ": " + std::strerror(errno));
  }
  return true;
}

bool PagePngStream::Open(const DecodedPage& page) {
  opened_ = true;
  width_ = PagePictureWidth(page);
  file_ = std::fopen(path_.c_str(), "wb");
  if (file_ == nullptr) return Fail(path_ + ": " + std::strerror(errno));
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (std::fwrite(kSignature, 1, 8, file_) != 8) return Fail(path_ + ": " + std::strerror(errno));
  uint8_t ihdr[13] = {};
  PutU32BigEndian(ihdr, width_);
  PutU32BigEndian(ihdr + 4, 1);  // the height is patched by Finish
  ihdr[8] = 8;                   // bit depth
  ihdr[9] = 2;                   // RGB
  if (!Chunk("IHDR", ihdr, sizeof ihdr)) return false;
  // The fastest level: a page may be as wide as the paper and is written while the job runs.
  if (deflateInit(&zs_, Z_BEST_SPEED) != Z_OK) return Fail("zlib: deflateInit failed");
  zsReady_ = true;
  row_.assign(1 + static_cast<size_t>(width_) * 3, 0);  // filter 0 (none)
  return true;
}

// A full output buffer means zlib may hold more, so the loop goes on; Z_FINISH also has to reach
// Z_STREAM_END.
bool PagePngStream::Deflate(const uint8_t* data, size_t length, int flush) {
  zs_.next_in = const_cast<Bytef*>(data);
  zs_.avail_in = static_cast<uInt>(length);
  uint8_t buffer[16384];
  int rc;
  do {
    zs_.next_out = buffer;
    zs_.avail_out = sizeof buffer;
    rc = deflate(&zs_, flush);
    if (rc == Z_STREAM_ERROR) return Fail("zlib: deflate failed");
    out_.insert(out_.end(), buffer, buffer + (sizeof buffer - zs_.avail_out));
    if (out_.size() >= kIdatBytes) {
      if (!Chunk("IDAT", out_.data(), out_.size())) return false;
      out_.clear();
    }
  } while (zs_.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
  return true;
}

bool PagePngStream::WriteLinesBefore(DecodedPage& page, int64_t finalLine) {
  if (!error_.empty()) {
    page.ReleaseLinesBefore(finalLine);  // nothing more is written; the memory stays bounded
    return false;
  }
  if (page.Width() == 0) return true;
  peakHeld_ = std::max(peakHeld_, page.LineCount() - lines_);
  const int64_t end = std::min<int64_t>(finalLine, page.FirstLine() + page.LineCount());
  if (!opened_ && end > page.FirstLine() && !Open(page)) return false;
  for (int64_t line = page.FirstLine() + lines_; line < end; ++line) {
    RenderPageRow(page, line, row_.data() + 1);
    if (!Deflate(row_.data(), row_.size(), Z_NO_FLUSH)) return false;
    ++lines_;
  }
  page.ReleaseLinesBefore(page.FirstLine() + lines_);
  return true;
}

bool PagePngStream::Finish(DecodedPage& page) {
  if (!WriteLinesBefore(page, page.FirstLine() + page.LineCount())) return false;
  if (!opened_ || lines_ == 0) {
    error_ = "the page is empty";
    return false;
  }
  if (!Deflate(nullptr, 0, Z_FINISH)) return false;
  if (!out_.empty() && !Chunk("IDAT", out_.data(), out_.size())) return false;
  out_.clear();
  if (!Chunk("IEND", nullptr, 0)) return false;
  // The header with the height now known, and its check sum.
  uint8_t ihdr[4 + 13] = {'I', 'H', 'D', 'R'};
  PutU32BigEndian(ihdr + 4, width_);
  PutU32BigEndian(ihdr + 8, lines_);
  ihdr[12] = 8;
  ihdr[13] = 2;
  uint8_t height[4];
  uint8_t crc[4];
  PutU32BigEndian(height, lines_);
  PutU32BigEndian(crc, static_cast<uint32_t>(crc32(0, ihdr, sizeof ihdr)));
  if (std::fseek(file_, kHeightOffset, SEEK_SET) != 0 || std::fwrite(height, 1, 4, file_) != 4 ||
      std::fseek(file_, kIhdrCrcOffset, SEEK_SET) != 0 || std::fwrite(crc, 1, 4, file_) != 4 ||
      std::fflush(file_) != 0) {
    return Fail(path_ + ": " + std::strerror(errno));
  }
  // fclose invalidates the handle even when it fails, so file_ is cleared first and Fail, which
  // would close it again, is not used.
  const int closed = std::fclose(file_);
  file_ = nullptr;
  if (closed != 0) {
    const std::string why = path_ + ": " + std::strerror(errno);
    unlink(path_.c_str());
    error_ = why;
    return false;
  }
  return true;
}

}  // namespace velmora
