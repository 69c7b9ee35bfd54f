// The record parser: consumes a Zyk byte stream from a growing input buffer, header records first
// (up to the begin-page record), then the line records of the page, then the records up to the
// end-page record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "control_record.h"
#include "parser_hooks.h"

namespace velmora::zyk {

// Bytes the input buffer starts with; it grows when an append does not fit.
constexpr size_t kParserBufferBytes = 256 * 1024;

enum class ParserStep : int32_t {
  kHeader = 0,      // header records up to the begin-page record
  kLines = 1,       // line records of the page
  kAfterLines = 2,  // control records up to the end-page record
  kPageEnded = 3,   // the page has ended; later bytes are ignored
};

// Trivially destructible so that the reading can be one static record; Release frees.
class Parser {
 public:
  // Allocates the input buffer (kParserBufferBytes) and starts in the header step with every
  // counter 0. False when the buffer cannot be allocated.
  bool Init();
  void Release();

  // Appends `length` bytes (none when `data` is null) and runs the current step over everything
  // held: the header step stops once the page has begun, the line step once the block is full.
  // False on a malformed record; errors are final (every later Write fails).
  bool Write(const uint8_t* data, size_t length, ParserHooks& hooks);

  // Room for `bytes` more input behind the held bytes, so that a read can go straight into the
  // input buffer: the unread bytes move to the front, the buffer grows when they and the room
  // still do not fit. Null when it cannot grow.
  uint8_t* ReserveTail(size_t bytes);
  // The first `bytes` of the room ReserveTail gave now hold input (at most what it reserved).
  void CommitTail(size_t bytes);

  ParserStep step() const { return step_; }
  bool failed() const { return failed_; }
  bool pageBegun() const { return step_ != ParserStep::kHeader; }
  // Bytes lacking to complete the record at the read position (0 when none are needed).
  size_t missing() const { return missing_; }
  uint64_t linesDone() const { return linesDone_; }
  size_t bufferBytes() const { return capacity_; }
  size_t heldBytes() const { return filled_ - position_; }

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  uint8_t colourByte() const { return colourByte_; }
  uint8_t depthCode() const { return depthCode_; }

 private:
  bool Append(const uint8_t* data, size_t length);
  size_t reserved_ = 0;
  bool Fail();
  // Drops bytes of a skipped record that arrive after its head; false while some still lack.
  bool DropSkipped();
  // Consumes a control record that nothing uses, whole or as far as it is held.
  void SkipRecord(uint64_t recordBytes);

  // The control record at the read position, once its head is held.
  struct ControlRecord {
    const uint8_t* bytes = nullptr;  // the record's first byte
    size_t held = 0;                 // bytes held from there on
    ControlHead head;
  };
  enum class RecordOpening : uint8_t {
    kOpen,       // `record` describes the record at the read position
    kWait,       // more input is needed (missing_ says how much)
    kMalformed,  // not a control record; the parser has failed
  };
  // Drops what is left of a skipped record and scans the head of the next control record.
  RecordOpening OpenControlRecord(ControlRecord& record);

  bool RunHeader(ParserHooks& hooks);
  bool RunLines(ParserHooks& hooks);
  bool RunAfterLines();

  uint8_t* buffer_ = nullptr;
  size_t capacity_ = 0;
  size_t filled_ = 0;
  size_t position_ = 0;
  size_t missing_ = 0;
  uint64_t skipRemaining_ = 0;
  uint64_t linesDone_ = 0;
  ParserStep step_ = ParserStep::kHeader;
  bool failed_ = false;

  uint32_t width_ = 0;
  uint32_t height_ = 0;
  uint8_t colourByte_ = 0;
  uint8_t depthCode_ = 0;
};

}  // namespace velmora::zyk
