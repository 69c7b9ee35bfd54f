// Hand-built host transfers for the virtual printer's tests, written straight from the frame
// layout (independent of the program's transport), and a reader of the printer's reply packets.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "base/byte_order.h"
#include "vprinter/virtual_printer.h"

namespace velmora::vprinter::test {

inline void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  PutU16(b.data() + at, v);
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  PutU32(b.data() + at, v);
}
inline uint16_t Get16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8);
}
inline uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(Get16(b, at)) | static_cast<uint32_t>(Get16(b, at + 2)) << 16;
}
inline uint16_t Sum16(const std::vector<uint8_t>& b, size_t from, size_t words) {
  uint32_t s = 0;
  for (size_t i = 0; i < words; ++i) s += Get16(b, from + 2 * i);
  return static_cast<uint16_t>(s);
}

// Writes a 16-word frame header at `at`.
inline void Header(std::vector<uint8_t>& b, size_t at, uint16_t kind, uint16_t position,
                   uint16_t seq, uint16_t index, uint16_t word11, uint16_t count, uint32_t total) {
  const uint16_t sync[7] = {0xABCD, 0xEC38, 0xB92B, 0x7CAE, 0x9899, 0xC2F0, 0xDC35};
  for (size_t i = 0; i < 7; ++i) Put16(b, at + 2 * i, sync[i]);
  Put16(b, at + 14, kind);
  Put16(b, at + 16, position);
  Put16(b, at + 18, seq);
  Put16(b, at + 20, index);
  Put16(b, at + 22, word11);
  Put16(b, at + 24, count);
  Put16(b, at + 26, static_cast<uint16_t>(total >> 16));
  Put16(b, at + 28, static_cast<uint16_t>(total));
  Put16(b, at + 30, Sum16(b, at, 15));
}

inline uint16_t Position(size_t count, size_t index, size_t remaining, size_t capacity) {
  if (count == 1) return 0xF008;
  if (index == 0) return 0xF001;
  return remaining <= capacity ? 0xF002 : 0xF004;
}

// The 128-byte short frames of a message (even byte count).
inline std::vector<std::vector<uint8_t>> ShortFrames(const std::vector<uint8_t>& message,
                                                     uint16_t seq) {
  const size_t words = message.size() / 2;
  const size_t count = (words + 46) / 47;
  std::vector<std::vector<uint8_t>> frames;
  for (size_t i = 0; i < count; ++i) {
    std::vector<uint8_t> f(128, 0);
    const size_t remaining = words - i * 47;
    const size_t n = std::min<size_t>(remaining, 47);
    Header(f, 0, 0x0BAA, Position(count, i, remaining, 47), seq, static_cast<uint16_t>(i), 47,
           static_cast<uint16_t>(count), static_cast<uint32_t>(words));
    std::memcpy(f.data() + 32, message.data() + i * 94, n * 2);
    Put16(f, 126, Sum16(f, 0, 63));
    frames.push_back(std::move(f));
  }
  return frames;
}

// The transfers of a long-frame message: seven 8 KB slots per transfer; a last transfer of fewer
// slots ends right behind its last frame's data.
inline std::vector<std::vector<uint8_t>> LongTransfers(const std::vector<uint8_t>& message,
                                                       uint16_t seq) {
  const size_t words = message.size() / 2;
  const size_t count = (words + 4063) / 4064;
  std::vector<std::vector<uint8_t>> transfers;
  std::vector<uint8_t> buffer(7 * 8192, 0);
  size_t slot = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t remaining = words - i * 4064;
    const size_t n = std::min<size_t>(remaining, 4064);
    const size_t at = slot * 8192;
    Header(buffer, at, 0x85B5, Position(count, i, remaining, 4064), seq, static_cast<uint16_t>(i),
           static_cast<uint16_t>(n - 1), static_cast<uint16_t>(count),
           static_cast<uint32_t>(words));
    std::memcpy(buffer.data() + at + 32, message.data() + i * 8128, n * 2);
    std::fill_n(buffer.begin() + static_cast<long>(at + 32 + n * 2), 32, 0);
    ++slot;
    if (slot == 7) {
      transfers.push_back(buffer);
      slot = 0;
    } else if (i + 1 == count) {
      transfers.emplace_back(buffer.begin(), buffer.begin() + static_cast<long>(at + 32 + n * 2));
    }
  }
  return transfers;
}

// Plays the host against a VirtualPrinter with hand-built frames and its own message counter.
class HandHost {
 public:
  explicit HandHost(VirtualPrinter& printer, uint16_t firstSequence = 1)
      : printer_(printer), seq_(firstSequence) {}

  // Sends a 64-byte command packet; true when every transfer was taken.
  bool Command(const std::vector<uint8_t>& packet) {
    bool ok = true;
    for (const auto& f : ShortFrames(packet, seq_)) ok = printer_.BulkWrite(0, f) && ok;
    ++seq_;
    return ok;
  }
  bool Data(const std::vector<uint8_t>& data) {
    bool ok = true;
    for (const auto& t : LongTransfers(data, seq_)) ok = printer_.BulkWrite(0, t) && ok;
    ++seq_;
    return ok;
  }
  // Reads packets until a reply message is complete; nullopt when a read fails or a packet is
  // not understood.
  std::optional<std::vector<uint8_t>> Reply() {
    std::vector<uint8_t> message;
    for (;;) {
      auto packet = printer_.BulkRead(2, 128);
      if (!packet || packet->size() != 128) return std::nullopt;
      const uint16_t position = Get16(*packet, 16);
      const size_t words = std::min<size_t>(Get16(*packet, 22), 48);
      if (position == 0xF001 || position == 0xF008) message.clear();
      if (position != 0xF001 && position != 0xF002 && position != 0xF004 && position != 0xF008)
        return std::nullopt;
      message.insert(message.end(), packet->begin() + 32,
                     packet->begin() + 32 + static_cast<long>(words * 2));
      if (position == 0xF002 || position == 0xF008) return message;
    }
  }
  // Sends a packet and returns its reply.
  std::optional<std::vector<uint8_t>> Exchange(const std::vector<uint8_t>& packet) {
    if (!Command(packet)) return std::nullopt;
    return Reply();
  }
  uint16_t& Sequence() { return seq_; }

 private:
  VirtualPrinter& printer_;
  uint16_t seq_;
};

inline std::vector<uint8_t> Packet64(uint16_t kind) {
  std::vector<uint8_t> p(64, 0);
  Put16(p, 0, kind);
  return p;
}

// A parameter command packet: kind 1, word 2 the code.
inline std::vector<uint8_t> ParamPacket(uint8_t code) {
  std::vector<uint8_t> p = Packet64(1);
  p[4] = code;
  return p;
}

// A command-9 packet with (offset, value) pairs and a right check byte.
inline std::vector<uint8_t> WritePacket(const std::vector<std::pair<uint8_t, uint8_t>>& pairs) {
  std::vector<uint8_t> p = ParamPacket(9);
  p[6] = static_cast<uint8_t>(pairs.size() + 1);
  uint8_t check = 0;
  for (size_t i = 0; i < pairs.size(); ++i) {
    p[8 + 2 * i] = pairs[i].first;
    p[9 + 2 * i] = pairs[i].second;
    check = static_cast<uint8_t>(check + pairs[i].second);
  }
  p[7] = check;
  return p;
}

// Job create for an image of `lineBits` bits and `totalLines` lines.
inline std::vector<uint8_t> JobCreatePacket(uint16_t x, uint16_t y, uint32_t lineBits,
                                            uint32_t totalLines) {
  std::vector<uint8_t> p = Packet64(2);
  p[8] = static_cast<uint8_t>(y / 300);
  p[10] = 15;
  Put16(p, 16, x);
  Put16(p, 18, y);
  Put32(p, 20, lineBits);
  Put32(p, 24, totalLines);
  return p;
}

// Job start as the host builds it at 300 x 600 dpi, speed 46 (level 10), dot clock 1/2.
inline std::vector<uint8_t> JobStartPacket300(uint32_t lineBits, uint32_t imageLines) {
  std::vector<uint8_t> p = Packet64(3);
  const uint8_t mul = 1, div = 2, speed = 46;
  p[7] = static_cast<uint8_t>(((div - 1) * 8) | (mul - 1));
  p[8] = 2;
  p[9] = speed;
  p[10] = 20;
  p[11] = 1;
  p[12] = 1;
  Put16(p, 14, 1000);
  Put16(p, 16, 300);
  Put16(p, 18, 600);
  Put32(p, 20, static_cast<uint32_t>((lineBits * 25.4 + 10.0) / (300 * 2)) & 0xFFFF);
  Put32(p, 24, imageLines);
  p[28] = mul;
  p[29] = div;
  Put32(p, 36, (48000000u / (speed * 150u)) * mul / div | 0x600000u);
  p[41] = 15;
  return p;
}

// A swath packet: header fields as a 300 dpi forward/reverse pass at speed 46.
inline std::vector<uint8_t> SwathPacket(uint32_t number, uint32_t dataLength, uint8_t direction = 0,
                                        uint16_t advanceLines = 399, uint32_t advanceSteps = 8650,
                                        uint32_t linesFed = 0) {
  std::vector<uint8_t> p = Packet64(4);
  Put32(p, 8, dataLength);
  const size_t h = 28;
  p[h + 2] = direction;
  Put16(p, h + 6, 46 * 600);
  Put16(p, h + 8, direction ? 1200 : 324);
  Put16(p, h + 10, direction ? 324 : 1200);
  Put16(p, h + 16, advanceLines);
  Put32(p, h + 20, number);
  Put32(p, h + 28, advanceSteps);
  Put32(p, h + 32, linesFed);
  return p;
}

inline std::vector<uint8_t> BufferQueryPacket(uint32_t bytes) {
  std::vector<uint8_t> p = Packet64(12);
  Put32(p, 8, bytes);
  return p;
}

// Counts the violations of `kind`.
inline size_t CountKind(const std::vector<Violation>& violations, const std::string& kind) {
  return static_cast<size_t>(std::count_if(violations.begin(), violations.end(),
                                           [&](const Violation& v) { return v.kind == kind; }));
}

}  // namespace velmora::vprinter::test
