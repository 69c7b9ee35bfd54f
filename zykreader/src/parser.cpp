/*
 * Keeps the unread stream bytes between position_ and filled_ of one heap buffer and drives the
 * steps of a page over them. Input comes in through Write itself, or through ReserveTail and
 * CommitTail followed by a Write without data. Each Write runs the step held in step_, which moves
 * position_ forward over records; when a record it needs is incomplete, missing_ tells how many
 * bytes to fetch next. Init must succeed before the first Write, and a failure lasts until Init or
 * Release.
 */
#include "parser.h"

#include <cstdlib>
#include <cstring>

namespace velmora::zyk {

bool Parser::Init() {
  // A buffer that grew during an earlier reading is given back; one of the starting size is
  // reused.
  if (buffer_ != nullptr && capacity_ != kParserBufferBytes) Release();
  if (buffer_ == nullptr) {
    buffer_ = static_cast<uint8_t*>(std::malloc(kParserBufferBytes));
    if (buffer_ == nullptr) {
      Release();
      return false;
    }
    capacity_ = kParserBufferBytes;
  }
  filled_ = 0;
  position_ = 0;
  missing_ = 0;
  skipRemaining_ = 0;
  linesDone_ = 0;
  step_ = ParserStep::kHeader;
  failed_ = false;
  width_ = 0;
  height_ = 0;
  colourByte_ = 0;
  depthCode_ = 0;
  return true;
}

void Parser::Release() {
  std::free(buffer_);
  *this = Parser{};
}

uint8_t* Parser::ReserveTail(size_t bytes) {
  reserved_ = 0;
  if (buffer_ == nullptr) return nullptr;
  // With nothing unread, the buffer rewinds without copying.
  if (position_ == filled_) {
    position_ = 0;
    filled_ = 0;
  }
  if (bytes > capacity_ - filled_) {
    // Move the unread bytes to the front; grow when they and the new bytes still do not fit.
    const size_t held = filled_ - position_;
    if (position_ > 0) {
      std::memmove(buffer_, buffer_ + position_, held);
      position_ = 0;
      filled_ = held;
    }
    if (bytes > capacity_ - held) {
      if (bytes > SIZE_MAX / 2 - held) return nullptr;
      // Doubling keeps a record that arrives over many reads from being copied over and over.
      const size_t needed = held + bytes > 2 * capacity_ ? held + bytes : 2 * capacity_;
      // With 256 KiB of capacity, 200 KiB held and 100 KiB asked for, this grows to 512 KiB. If
      // realloc fails, the old buffer and its unread bytes remain valid.
      auto* grown = static_cast<uint8_t*>(std::realloc(buffer_, needed));
      if (grown == nullptr) return nullptr;
      buffer_ = grown;
      capacity_ = needed;
    }
  }
  reserved_ = bytes;
  return buffer_ + filled_;
}

void Parser::CommitTail(size_t bytes) {
  filled_ += bytes < reserved_ ? bytes : reserved_;
  reserved_ = 0;
}

bool Parser::Append(const uint8_t* data, size_t length) {
  // Succeeds without input so that Write can run the current step over bytes already held, for
  // example after CommitTail or once a new block has started.
  if (data == nullptr || length == 0) return true;
  uint8_t* tail = ReserveTail(length);
  if (tail == nullptr) return false;
  std::memcpy(tail, data, length);
  CommitTail(length);
  return true;
}

bool Parser::Fail() {
  failed_ = true;
  missing_ = 0;
  return false;
}

bool Parser::Write(const uint8_t* data, size_t length, ParserHooks& hooks) {
  if (failed_ || buffer_ == nullptr) return false;
  if (!Append(data, length)) return Fail();
  missing_ = 0;
  switch (step_) {
    case ParserStep::kHeader:
      return RunHeader(hooks);
    case ParserStep::kLines:
      if (!RunLines(hooks)) return false;
      // RunLines also returns true when it waits for input or the block is full; only a changed
      // step means the lines are finished.
      if (step_ != ParserStep::kAfterLines) return true;
      return RunAfterLines();
    case ParserStep::kAfterLines:
      return RunAfterLines();
    case ParserStep::kPageEnded:
      position_ = filled_;
      return true;
  }
  return Fail();
}

bool Parser::DropSkipped() {
  if (skipRemaining_ == 0) return true;
  const size_t held = filled_ - position_;
  const size_t dropped = skipRemaining_ < held ? static_cast<size_t>(skipRemaining_) : held;
  position_ += dropped;
  skipRemaining_ -= dropped;
  if (skipRemaining_ == 0) return true;
  // The 64-bit remainder is capped where size_t is narrower.
  missing_ = skipRemaining_ < SIZE_MAX ? static_cast<size_t>(skipRemaining_) : SIZE_MAX;
  return false;
}

void Parser::SkipRecord(uint64_t recordBytes) {
  const size_t held = filled_ - position_;
  if (recordBytes <= held) {
    position_ += static_cast<size_t>(recordBytes);
    return;
  }
  position_ = filled_;
  // A record of 5000 bytes with 1200 held leaves 3800, which DropSkipped takes off the input of
  // later Writes before another head is scanned.
  skipRemaining_ = recordBytes - held;
}

Parser::RecordOpening Parser::OpenControlRecord(ControlRecord& record) {
  if (!DropSkipped()) return RecordOpening::kWait;
  record.bytes = buffer_ + position_;
  record.held = filled_ - position_;
  size_t lack = 0;
  const HeadScan scan = ScanControlHead(record.bytes, record.held, record.head, lack);
  if (scan == HeadScan::kNeedMore) {
    missing_ = lack;
    return RecordOpening::kWait;
  }
  if (scan == HeadScan::kNotControl) {
    Fail();
    return RecordOpening::kMalformed;
  }
  return RecordOpening::kOpen;
}

}  // namespace velmora::zyk
