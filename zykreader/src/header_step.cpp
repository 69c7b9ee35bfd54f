// The header step: control records up to the begin-page record.
#include "byte_order.h"
#include "control_record.h"
#include "parser.h"

namespace velmora::zyk {

bool Parser::RunHeader(ParserHooks& hooks) {
  for (;;) {
    ControlRecord control;
    const RecordOpening opening = OpenControlRecord(control);
    // Waiting for input is no error, so it returns true; for a malformed record OpenControlRecord
    // has already called Fail.
    if (opening != RecordOpening::kOpen) return opening == RecordOpening::kWait;
    const uint8_t* record = control.bytes;
    const size_t held = control.held;
    const ControlHead& head = control.head;

    const uint64_t recordBytes = uint64_t{head.headBytes} + head.payloadBytes;
    // This comes before the check for a complete record, so a long payload is dropped as it
    // arrives and never has to be collected in the buffer.
    if (head.form == HeadForm::kWordLength) {
      SkipRecord(recordBytes);
      continue;
    }
    // position_ stays on the record and no hook has run for it, so the next Write scans it again
    // from its first byte.
    if (recordBytes > held) {
      missing_ = static_cast<size_t>(recordBytes - held);
      return true;
    }

    // Only the short form carries the records the reader uses, each with one payload length.
    const uint8_t* payload = record + head.headBytes;
    const uint64_t payloadBytes = head.payloadBytes;
    if (head.form == HeadForm::kShort) {
      switch (head.opcode) {
        case kOpResolution:
          if (payloadBytes != 4) return Fail();
          hooks.SetResolution(ReadU16(payload), ReadU16(payload + 2));
          break;
        case kOpImageSize: {
          uint32_t width = 0;
          uint32_t height = 0;
          if (payloadBytes == 4) {
            width = ReadU16(payload);
            height = ReadU16(payload + 2);
          } else if (payloadBytes == 8) {
            width = ReadU32(payload);
            height = ReadU32(payload + 4);
          } else {
            return Fail();
          }
          // The hook may refuse the size; width_ and height_ change only once it accepts, and
          // height_ later bounds the line step.
          if (!hooks.SetSize(width, height)) return Fail();
          width_ = width;
          height_ = height;
          break;
        }
        case kOpColours:
          if (payloadBytes != 1) return Fail();
          colourByte_ = payload[0];
          hooks.SetColours(colourByte_);
          break;
        case kOpDepth:
          if (payloadBytes != 1) return Fail();
          depthCode_ = payload[0] & 0x0F;
          hooks.SetDepth(depthCode_);
          break;
        case kOpBeginPage: {
          if (payloadBytes != 0) return Fail();
          // An end-page record right behind makes the page empty; wait for enough bytes to tell.
          const uint8_t* next = record + recordBytes;
          const size_t after = held - static_cast<size_t>(recordBytes);
          // position_ still points at the begin-page record here, so waiting repeats this case
          // without having called a page hook. With 1 byte behind the record, missing_ becomes 3.
          if (MayBeBareEndPage(next, after)) {
            if (after < 4) {
              missing_ = 4 - after;
              return true;
            }
            position_ += static_cast<size_t>(recordBytes);
            hooks.EmptyPage();
            // Only the begin-page record was consumed. The end-page record stays in the buffer
            // until a later Write, with or without data, runs RunAfterLines.
            linesDone_ = height_;
            step_ = ParserStep::kAfterLines;
            return true;
          }
          if (!hooks.BeginPage()) return Fail();
          position_ += static_cast<size_t>(recordBytes);
          linesDone_ = 0;
          step_ = ParserStep::kLines;
          // Line records already held stay unread, since Write returns after the header step; the
          // next Write starts on them.
          return true;
        }
        default:
          break;
      }
    }
    // Records with other opcodes or in other forms also end up here and are stepped over whole.
    position_ += static_cast<size_t>(recordBytes);
  }
}

}  // namespace velmora::zyk
