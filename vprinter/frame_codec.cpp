/*
 * Takes the host's USB transfers apart into frames, joins these into messages and builds the reply
 * packets. Take picks the short or long path by the kind word; both run CheckHeader, FitFrame and
 * Append, then Finish once the announced words have arrived. The message under way is kept in
 * members between transfers. A fault that makes the message unusable drops it through Reset, while
 * a milder one is only recorded and the frame still counts. One transfer completes at most one
 * message.
 */
#include "vprinter/frame_codec.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/word_sum.h"

namespace velmora::vprinter {

namespace {

std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", v);
  return text;
}

void Add(std::vector<Violation>& v, const char* kind, std::string detail) {
  v.push_back({kind, std::move(detail)});
}

// A sole frame is tested first because it also has index 0. With 100 words in short frames, 100,
// 53 and 6 words remain before the three frames, giving first, middle and last.
uint16_t ExpectedPosition(uint16_t count, uint16_t index, uint32_t remaining, size_t capacity) {
  if (count == 1) return kPosOnly;
  if (index == 0) return kPosFirst;
  return remaining <= capacity ? kPosLast : kPosMiddle;
}

}  // namespace

void WriteHeader(uint8_t* packet, uint16_t kind, uint16_t position, uint16_t sequence,
                 uint16_t index, uint16_t word11, uint16_t count, uint32_t totalWords) {
  for (size_t i = 0; i < 7; ++i) PutU16(packet + 2 * i, kSyncWords[i]);
  PutU16(packet + 14, kind);
  PutU16(packet + 16, position);
  PutU16(packet + 18, sequence);
  PutU16(packet + 20, index);
  PutU16(packet + 22, word11);
  PutU16(packet + 24, count);
  // The total goes high word first: 70000 is stored as 1 and 0x1170.
  PutU16(packet + 26, static_cast<uint16_t>(totalWords >> 16));
  PutU16(packet + 28, static_cast<uint16_t>(totalWords));
  // Written last, because the sum covers words 0..14 as they now stand in the packet.
  PutU16(packet + 30, WordSum(packet, 15));
}

std::vector<Packet> BuildReplyPackets(std::span<const uint8_t> message, uint16_t sequence) {
  const size_t words = (message.size() + 1) / 2;
  // Rounds up, but an empty message still gets one packet. A message of 201 bytes has 101 words
  // and takes three packets of 48, 48 and 5 words.
  const size_t count = words == 0 ? 1 : (words + kReplyDataWords - 1) / kReplyDataWords;
  std::vector<Packet> packets(count);
  for (size_t i = 0; i < count; ++i) {
    Packet& p = packets[i];
    // The zero fill supplies the padding: in the 201-byte example the last packet copies 9 bytes,
    // and the tenth stays zero.
    p.fill(0);
    const size_t first = i * kReplyDataWords;
    const size_t n = std::min(kReplyDataWords, words - std::min(words, first));
    uint16_t position = count == 1       ? kPosOnly
                        : i == 0         ? kPosFirst
                        : i + 1 == count ? kPosLast
                                         : kPosMiddle;
    WriteHeader(p.data(), kKindShort, position, sequence, static_cast<uint16_t>(i),
                static_cast<uint16_t>(n), static_cast<uint16_t>(count),
                static_cast<uint32_t>(words));
    const size_t fromByte = first * 2;
    const size_t bytes = std::min(n * 2, message.size() - std::min(message.size(), fromByte));
    if (bytes > 0) std::copy_n(message.data() + fromByte, bytes, p.data() + kHeaderWords * 2);
  }
  return packets;
}

// The sequence, counts and totals may stay stale, since FitFrame sets them again at index 0 and
// refuses later frames while `assembling_` is false. Clearing `data_` also gives it a known state
// after Finish has moved it out.
void FrameAssembler::Reset() {
  assembling_ = false;
  overflow_ = false;
  data_.clear();
}

// Needs at least 32 readable bytes, which the callers check. The kind is compared after the sum,
// so a kind fault is reported only for a header that is intact. Each failure also drops the
// message under way.
bool FrameAssembler::CheckHeader(const uint8_t* frame, uint16_t kind, Header& h,
                                 std::vector<Violation>& v) {
  for (size_t i = 0; i < kHeaderWords; ++i) h.w[i] = GetU16(frame + 2 * i);
  for (size_t i = 0; i < 7; ++i) {
    if (h.w[i] != kSyncWords[i]) {
      Add(v, "frame-sync", "word " + std::to_string(i) + " is " + Hex(h.w[i]));
      Reset();
      return false;
    }
  }
  const uint16_t sum = WordSum(frame, 15);
  if (h.w[15] != sum) {
    Add(v, "header-sum", "word 15 is " + Hex(h.w[15]) + ", words 0..14 sum to " + Hex(sum));
    Reset();
    return false;
  }
  if (h.w[7] != kind) {
    Add(v, "frame-kind", "kind " + Hex(h.w[7]) + " where " + Hex(kind) + " belongs");
    Reset();
    return false;
  }
  return true;
}

long FrameAssembler::FitFrame(const Header& h, size_t capacity, std::vector<Violation>& v) {
  const uint32_t total = static_cast<uint32_t>(h.w[13]) << 16 | h.w[14];
  const uint16_t count = h.w[12];
  const uint16_t index = h.w[10];
  if (total == 0) {
    Add(v, "frame-total", "a frame of a message of 0 words");
    Reset();
    return -1;
  }
  // Frames needed, rounded up: 10000 words in long frames of 4064 make 3.
  const uint16_t expectedCount = static_cast<uint16_t>((total + capacity - 1) / capacity);
  if (count != expectedCount) {
    Add(v, "frame-count",
        std::to_string(count) + " frames for " + std::to_string(total) + " words, " +
            std::to_string(expectedCount) + " expected");
    Reset();
    return -1;
  }
  if (index == 0) {
    // The host may start over at any time; the unfinished message is reported and lost, and the
    // new one is taken.
    if (assembling_) {
      Add(v, "message-interrupted",
          "a new message began after " + std::to_string(wordsSoFar_) + " of " +
              std::to_string(totalWords_) + " words");
    }
    Reset();
    assembling_ = true;
    sequence_ = h.w[9];
    frameCount_ = count;
    totalWords_ = total;
    nextIndex_ = 0;
    wordsSoFar_ = 0;
    // The total counts words, the limit bytes. An oversized message is still followed frame by
    // frame, so its later frames are not reported as strays.
    overflow_ = static_cast<size_t>(total) * 2 > kMaxMessageBytes;
    if (overflow_) Add(v, "message-too-large", std::to_string(total) + " words");
  } else if (!assembling_) {
    // Nothing is held here, so there is nothing to reset. The rest of a dropped message also ends
    // up here, frame by frame.
    Add(v, "frame-without-first", "frame " + std::to_string(index) + " with no message begun");
    return -1;
  } else if (h.w[9] != sequence_ || total != totalWords_ || count != frameCount_ ||
             index != nextIndex_) {
    Add(v, "frame-out-of-step",
        "frame " + std::to_string(index) + " sequence " + std::to_string(h.w[9]) +
            ", expected frame " + std::to_string(nextIndex_) + " sequence " +
            std::to_string(sequence_));
    Reset();
    return -1;
  }
  const uint32_t remaining = totalWords_ - wordsSoFar_;
  const uint16_t position = ExpectedPosition(count, index, remaining, capacity);
  // A wrong position word is recorded only; length and order follow from the totals and the index.
  if (h.w[8] != position) {
    Add(v, "frame-position",
        "frame " + std::to_string(index) + " of " + std::to_string(count) + " has position " +
            Hex(h.w[8]) + ", " + Hex(position) + " expected");
  }
  // At least 1, because a total of 0 was refused and a message is finished as soon as its total is
  // reached.
  return static_cast<long>(std::min<uint32_t>(remaining, static_cast<uint32_t>(capacity)));
}

void FrameAssembler::Append(const uint8_t* data, size_t words) {
  if (!overflow_) data_.insert(data_.end(), data, data + words * 2);
  // The counters advance even when the data is not kept, so that the end of an oversized message
  // is still found.
  wordsSoFar_ += static_cast<uint32_t>(words);
  ++nextIndex_;
}

void FrameAssembler::Finish(std::vector<ReceivedMessage>& messages) {
  if (!overflow_) messages.push_back({longFrames_, sequence_, std::move(data_)});
  // Must come last: it clears `overflow_`, `sequence_` having been used and `data_` moved out
  // above.
  Reset();
}

void FrameAssembler::Take(std::span<const uint8_t> transfer, std::vector<ReceivedMessage>& messages,
                          std::vector<Violation>& violations) {
  if (transfer.size() < kHeaderWords * 2) {
    Add(violations, "transfer-size",
        std::to_string(transfer.size()) + " bytes, shorter than a frame header");
    Reset();
    return;
  }
  // Read before the header is verified, so it only selects the path; CheckHeader tests it again
  // there.
  const uint16_t kind = GetU16(transfer.data() + 14);
  if (kind == kKindShort) {
    TakeShort(transfer, messages, violations);
  } else if (kind == kKindLong) {
    TakeLong(transfer, messages, violations);
  } else {
    // The kind matches neither value, so CheckHeader is bound to fail at the sync words, the sum
    // or the kind.
    Header h;
    CheckHeader(transfer.data(), kKindShort, h, violations);  // records the fault
    Reset();
  }
}

void FrameAssembler::TakeShort(std::span<const uint8_t> transfer,
                               std::vector<ReceivedMessage>& messages,
                               std::vector<Violation>& violations) {
  if (transfer.size() != kShortFrameBytes) {
    Add(violations, "short-frame-size", std::to_string(transfer.size()) + " bytes, 128 expected");
    Reset();
    return;
  }
  const uint8_t* frame = transfer.data();
  Header h;
  if (!CheckHeader(frame, kKindShort, h, violations)) return;
  // This second sum also covers the header, and is checked before FitFrame can change the assembly
  // state.
  const uint16_t sum = WordSum(frame, 63);
  if (GetU16(frame + 126) != sum) {
    Add(violations, "frame-sum",
        "word 63 is " + Hex(GetU16(frame + 126)) + ", words 0..62 sum to " + Hex(sum));
    Reset();
    return;
  }
  // Word 11 is 47 even in a partly filled frame, so the real length comes from FitFrame and a
  // mismatch is only recorded.
  if (h.w[11] != kShortDataWords) {
    Add(violations, "short-frame-word11",
        "word 11 is " + std::to_string(h.w[11]) + ", 47 expected");
  }
  // Must precede FitFrame and the change of `longFrames_`. Index 0 is exempt because it begins a
  // new message, which may use the other kind.
  if (assembling_ && longFrames_ && h.w[10] != 0) {
    Add(violations, "frame-kind-mix", "a short frame inside a long-frame message");
    Reset();
    return;
  }
  const long n = FitFrame(h, kShortDataWords, violations);
  if (n < 0) return;
  longFrames_ = false;
  // A last frame with 6 data words must have words 22..62 zero. One report per frame is enough,
  // and the data is still taken.
  for (size_t w = kHeaderWords + static_cast<size_t>(n); w < 63; ++w) {
    if (GetU16(frame + 2 * w) != 0) {
      Add(violations, "frame-padding",
          "word " + std::to_string(w) + " behind the data is not zero");
      break;
    }
  }
  Append(frame + kHeaderWords * 2, static_cast<size_t>(n));
  if (wordsSoFar_ == totalWords_) Finish(messages);
}

void FrameAssembler::TakeLong(std::span<const uint8_t> transfer,
                              std::vector<ReceivedMessage>& messages,
                              std::vector<Violation>& violations) {
  if (transfer.size() % 2 != 0 || transfer.size() > kFullLongTransferBytes) {
    Add(violations, "long-transfer-size", std::to_string(transfer.size()) + " bytes");
    Reset();
    return;
  }
  size_t offset = 0;
  for (size_t slot = 0; slot < kSlotsPerTransfer; ++slot) {
    if (transfer.size() - offset < kHeaderWords * 2) {
      Add(violations, "long-transfer-size",
          "transfer ends inside the header of slot " + std::to_string(slot));
      Reset();
      return;
    }
    const uint8_t* frame = transfer.data() + offset;
    Header h;
    if (!CheckHeader(frame, kKindLong, h, violations)) return;
    if (assembling_ && !longFrames_ && h.w[10] != 0) {
      Add(violations, "frame-kind-mix", "a long frame inside a short-frame message");
      Reset();
      return;
    }
    const long n = FitFrame(h, kLongDataWords, violations);
    if (n < 0) return;
    longFrames_ = true;
    // Unlike in a short frame, a wrong word 11 drops the message. A full frame carries 4063 here.
    if (h.w[11] != static_cast<uint16_t>(n - 1)) {
      Add(violations, "long-frame-word11",
          "word 11 is " + std::to_string(h.w[11]) + ", " + std::to_string(n - 1) + " expected");
      Reset();
      return;
    }
    const bool lastInTransfer = slot + 1 == kSlotsPerTransfer;
    // The transfer that ends a message stops right behind the last frame's data, unless that
    // frame sits in the seventh slot of a full transfer; every other frame carries its zero words.
    const bool endsMessage = wordsSoFar_ + static_cast<uint32_t>(n) == totalWords_;
    const bool trailSent = !endsMessage || lastInTransfer;
    // A full frame with its zero words fills a slot exactly: (16 + 4064 + 16) * 2 = 8192 bytes.
    const size_t frameBytes =
        (kHeaderWords + static_cast<size_t>(n) + (trailSent ? kLongTrailWords : 0)) * 2;
    // Must stand before the reads of the trail and the data, which rely on these bytes being
    // present.
    if (transfer.size() - offset < frameBytes) {
      Add(violations, "long-transfer-size",
          "transfer ends inside frame " + std::to_string(h.w[10]));
      Reset();
      return;
    }
    const uint8_t* trail = frame + (kHeaderWords + static_cast<size_t>(n)) * 2;
    if (trailSent &&
        std::any_of(trail, trail + kLongTrailWords * 2, [](uint8_t b) { return b != 0; })) {
      Add(violations, "frame-padding",
          "the 16 words behind frame " + std::to_string(h.w[10]) + " are not zero");
    }
    Append(frame + kHeaderWords * 2, static_cast<size_t>(n));
    if (wordsSoFar_ == totalWords_) {
      // For 10000 words the third frame holds 1872 and starts at byte 16384, so the transfer ends
      // at 16384 + 3776 = 20160. A different size is recorded, but the message is still delivered.
      const size_t expectedEnd = lastInTransfer ? kFullLongTransferBytes : offset + frameBytes;
      if (transfer.size() != expectedEnd) {
        Add(violations, "long-transfer-size",
            std::to_string(transfer.size()) + " bytes, the message ends at " +
                std::to_string(expectedEnd));
      }
      Finish(messages);
      return;
    }
    // Only frames that do not end the message get here; they are full, so the next header starts
    // one slot further on.
    offset += kSlotBytes;
    if (lastInTransfer || offset >= transfer.size()) {
      // Only a full transfer may leave its message open; the assembly state then carries over to
      // the next call of Take.
      if (transfer.size() != kFullLongTransferBytes) {
        Add(violations, "long-transfer-size",
            std::to_string(transfer.size()) +
                " bytes for a transfer that does not end its message");
        Reset();
      }
      return;
    }
  }
}

}  // namespace velmora::vprinter
