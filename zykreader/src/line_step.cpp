// The line step (ESC T records of the page) and the records after the page's last line.
#include <cstring>

#include "byte_order.h"
#include "control_record.h"
#include "packbits.h"
#include "parser.h"

namespace velmora::zyk {

namespace {

constexpr uint8_t kCompressedFlag = 0x80;
// Same value as the flag above, so RunLines must test for it first: 0x80 alone is an empty run,
// while 0x83 is a compressed line with 3 entries.
constexpr uint8_t kEmptyRun = 0x80;

// Bytes of the line record at `record` when all of it is held, else 0 with `lack` set to what
// is missing for the next part of it.
size_t CompleteEntriesBytes(const uint8_t* record, size_t held, uint32_t entries, size_t& lack) {
  // Starts behind the two mark bytes and the count byte. The caller has checked that 3 bytes are
  // held, so `held - offset` cannot wrap.
  size_t offset = 3;
  for (uint32_t i = 0; i < entries; ++i) {
    if (held - offset < 2) {
      // Only the next part is asked for, first a length field, then its data: with 4 bytes held
      // and offset 3, 1 byte is lacking.
      lack = offset + 2 - held;
      return 0;
    }
    const size_t length = ReadU16(record + offset);
    offset += 2;
    if (held - offset < length) {
      lack = offset + length - held;
      return 0;
    }
    offset += length;
  }
  return offset;
}

}  // namespace

bool Parser::RunLines(ParserHooks& hooks) {
  while (linesDone_ < height_) {
    // Checked before anything is consumed, so the lines of the next block wait in the buffer while
    // step_ stays at kLines.
    if (hooks.BlockFull()) return true;
    const uint8_t* record = buffer_ + position_;
    const size_t held = filled_ - position_;
    if (held < 3) {
      missing_ = 3 - held;
      return true;
    }
    if (record[0] != kEscape || record[1] != kLineMark) {
      // The line records stop early: the rest of the page is blank.
      hooks.EmptyLines(height_ - linesDone_);
      // position_ is left on the foreign record, which RunAfterLines then reads as a control
      // record.
      linesDone_ = height_;
      break;
    }

    const uint8_t x = record[2];
    bool full = false;
    if (x == 0) {
      position_ += 3;
      full = hooks.NextLine(0);
      ++linesDone_;
    } else if (x == kEmptyRun) {
      if (held < 5) {
        missing_ = 5 - held;
        return true;
      }
      const uint16_t count = ReadU16(record + 3);
      position_ += 5;
      full = hooks.EmptyLines(count);
      linesDone_ += count;
    } else {
      const uint32_t entries = x & 0x7Fu;
      size_t lack = 0;
      // No row is touched until the whole record is held, so the loop below can read lengths and
      // data without further checks, and waiting leaves nothing half done.
      const size_t recordBytes = CompleteEntriesBytes(record, held, entries, lack);
      if (recordBytes == 0) {
        missing_ = lack;
        return true;
      }
      const size_t rowBytes = hooks.LineRowBytes();
      const bool compressed = (x & kCompressedFlag) != 0;
      size_t offset = 3;
      uint32_t planesWritten = 0;
      for (uint32_t plane = 0; plane < entries; ++plane) {
        const size_t length = ReadU16(record + offset);
        offset += 2;
        uint8_t* row = hooks.LineRow(plane);
        // A plane without a row has its entry skipped, but its length still counts towards the
        // offset of the next entry.
        if (row != nullptr) {
          size_t written = 0;
          if (compressed) {
            written = DecodePackBits(record + offset, length, row, rowBytes);
          } else {
            written = length < rowBytes ? length : rowBytes;
            std::memcpy(row, record + offset, written);
          }
          // A short entry leaves the rest of its line blank.
          std::memset(row + written, 0, rowBytes - written);
          // One past the last plane written; NextLine takes it as the plane from which the current
          // rows are blank.
          planesWritten = plane + 1;
        }
        offset += length;
      }
      position_ += recordBytes;
      full = hooks.NextLine(planesWritten);
      ++linesDone_;
    }
    // When the last line of the page also fills the block, the loop ends instead, so the step
    // still changes and Write can go on to the closing records.
    if (full && linesDone_ < height_) return true;
  }
  step_ = ParserStep::kAfterLines;
  return true;
}

bool Parser::RunAfterLines() {
  for (;;) {
    ControlRecord control;
    const RecordOpening opening = OpenControlRecord(control);
    if (opening != RecordOpening::kOpen) return opening == RecordOpening::kWait;
    const size_t held = control.held;
    const ControlHead& head = control.head;

    const uint64_t recordBytes = uint64_t{head.headBytes} + head.payloadBytes;
    // Tested before the word-length skip, so an end-page opcode in any other form, or with a
    // payload, fails rather than being passed over.
    if (head.opcode == kOpEndPage) {
      if (head.form != HeadForm::kShort || head.payloadBytes != 0) return Fail();
      // Drops whatever follows the end-page record in the buffer.
      position_ = filled_;
      missing_ = 0;
      step_ = ParserStep::kPageEnded;
      return true;
    }
    if (head.form == HeadForm::kWordLength) {
      SkipRecord(recordBytes);
      continue;
    }
    if (recordBytes > held) {
      missing_ = static_cast<size_t>(recordBytes - held);
      return true;
    }
    position_ += static_cast<size_t>(recordBytes);
  }
}

}  // namespace velmora::zyk
