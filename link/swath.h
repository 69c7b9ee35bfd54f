// One carriage pass as the printer receives it: the 36-byte swath header and the head data. The
// pipeline builds swaths into the slots of its ring; the transmit thread sends them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "base/byte_order.h"

namespace velmora {

// Slot states of the swath ring.
enum SwathState : uint8_t {
  kSwathFree = 0,
  kSwathBuilding = 1,  // taken by the builder (being filled or held open)
  kSwathReady = 2,     // ready to send
  kSwathSending = 3,   // taken by the transmitter
};

constexpr size_t kSwathHeaderBytes = 36;

// One carriage pass as the printer receives it: header and head data.
struct Swath {
  std::atomic<uint8_t> state;         // SwathState; the hand-over between the two threads
  uint8_t header[kSwathHeaderBytes];  // little-endian swath header
  uint8_t* data;                      // swathBufferSize bytes, owned by the job
  uint32_t dataLength;                // bytes of head data to send, a multiple of 320
};

// ---- The 36-byte swath header, little-endian ----------------------------------------------------

namespace swath_header {
constexpr size_t kZero0 = 0;          // u8, 0
constexpr size_t kZero1 = 1;          // u8, 0
constexpr size_t kDirection = 2;      // u8, 1 = reverse
constexpr size_t kLastFlag = 3;       // u8
constexpr size_t kPrintMode = 4;      // u8, parameter block byte 216
constexpr size_t kSpitMode = 5;       // u8, set when the swath is sent
constexpr size_t kSpeed = 6;          // u16, carriageSpeed x 600
constexpr size_t kStartPos = 8;       // u16, 1/150 inch
constexpr size_t kEndPos = 10;        // u16, 1/150 inch
constexpr size_t kZero12 = 12;        // u16, 0
constexpr size_t kSpitLength = 14;    // u16, set when the swath is sent
constexpr size_t kAdvanceLines = 16;  // u16, paper advance after the pass in image lines
constexpr size_t kZero18 = 18;        // u16, 0
constexpr size_t kSwathNumber = 20;   // u32, 1 for the first swath of the job
constexpr size_t kZero24 = 24;        // u16, 0
constexpr size_t kZero26 = 26;        // u16, 0
constexpr size_t kAdvanceSteps = 28;  // u32, paper advance after the pass in motor steps
constexpr size_t kLinesFed = 32;      // u32, lines fed so far
}  // namespace swath_header

// Raw little-endian access to the header bytes. `offset` + width must lie within the 36 bytes.
// The thread that currently owns the slot (by its state) may call these.
inline uint8_t HeaderU8(const Swath& s, size_t offset) {
  return s.header[offset];
}
inline uint16_t HeaderU16(const Swath& s, size_t offset) {
  return GetU16(s.header + offset);
}
inline uint32_t HeaderU32(const Swath& s, size_t offset) {
  return GetU32(s.header + offset);
}
inline void SetHeaderU8(Swath& s, size_t offset, uint8_t v) {
  s.header[offset] = v;
}
inline void SetHeaderU16(Swath& s, size_t offset, uint16_t v) {
  PutU16(s.header + offset, v);
}
inline void SetHeaderU32(Swath& s, size_t offset, uint32_t v) {
  PutU32(s.header + offset, v);
}

// Named accessors for the fields the builder and the transmitter use.
inline uint8_t SwathDirection(const Swath& s) {
  return HeaderU8(s, swath_header::kDirection);
}
inline void SetSwathDirection(Swath& s, uint8_t v) {
  SetHeaderU8(s, swath_header::kDirection, v);
}
inline uint8_t SwathLastFlag(const Swath& s) {
  return HeaderU8(s, swath_header::kLastFlag);
}
inline void SetSwathLastFlag(Swath& s, uint8_t v) {
  SetHeaderU8(s, swath_header::kLastFlag, v);
}
inline uint8_t SwathPrintMode(const Swath& s) {
  return HeaderU8(s, swath_header::kPrintMode);
}
inline void SetSwathPrintMode(Swath& s, uint8_t v) {
  SetHeaderU8(s, swath_header::kPrintMode, v);
}
inline uint8_t SwathSpitMode(const Swath& s) {
  return HeaderU8(s, swath_header::kSpitMode);
}
inline void SetSwathSpitMode(Swath& s, uint8_t v) {
  SetHeaderU8(s, swath_header::kSpitMode, v);
}
inline uint16_t SwathSpeed(const Swath& s) {
  return HeaderU16(s, swath_header::kSpeed);
}
inline void SetSwathSpeed(Swath& s, uint16_t v) {
  SetHeaderU16(s, swath_header::kSpeed, v);
}
inline uint16_t SwathStartPos(const Swath& s) {
  return HeaderU16(s, swath_header::kStartPos);
}
inline void SetSwathStartPos(Swath& s, uint16_t v) {
  SetHeaderU16(s, swath_header::kStartPos, v);
}
inline uint16_t SwathEndPos(const Swath& s) {
  return HeaderU16(s, swath_header::kEndPos);
}
inline void SetSwathEndPos(Swath& s, uint16_t v) {
  SetHeaderU16(s, swath_header::kEndPos, v);
}
inline uint16_t SwathSpitLength(const Swath& s) {
  return HeaderU16(s, swath_header::kSpitLength);
}
inline void SetSwathSpitLength(Swath& s, uint16_t v) {
  SetHeaderU16(s, swath_header::kSpitLength, v);
}
inline uint16_t SwathAdvanceLines(const Swath& s) {
  return HeaderU16(s, swath_header::kAdvanceLines);
}
inline void SetSwathAdvanceLines(Swath& s, uint16_t v) {
  SetHeaderU16(s, swath_header::kAdvanceLines, v);
}
inline uint32_t SwathNumberOf(const Swath& s) {
  return HeaderU32(s, swath_header::kSwathNumber);
}
inline void SetSwathNumberOf(Swath& s, uint32_t v) {
  SetHeaderU32(s, swath_header::kSwathNumber, v);
}
inline uint32_t SwathAdvanceSteps(const Swath& s) {
  return HeaderU32(s, swath_header::kAdvanceSteps);
}
inline void SetSwathAdvanceSteps(Swath& s, uint32_t v) {
  SetHeaderU32(s, swath_header::kAdvanceSteps, v);
}
inline uint32_t SwathLinesFed(const Swath& s) {
  return HeaderU32(s, swath_header::kLinesFed);
}
inline void SetSwathLinesFed(Swath& s, uint32_t v) {
  SetHeaderU32(s, swath_header::kLinesFed, v);
}

}  // namespace velmora
