// The swath builder and the swath queue.
//
// The builder (job thread) turns each pass of a round into a swath: it asks the head-data encoder
// for the pass's data in the staging buffer, decides whether the pass is empty, folds consecutive
// empty passes into one paper-advance swath and hands finished swaths to the transmit thread
// through a ring of six slots inside the PrintJob.
//
// Hand-over without locks: every slot has a state byte (SwathState). The builder moves a slot
// 0 -> 1 (TakeFreeSlot) and 1 -> 2 (ready); the transmitter moves it 2 -> 3 (TakeReadySlot) and
// 3 -> 0 after sending. A state becomes visible with release order after the slot's header and
// data are written, and is read with acquire order before they are touched, so each side sees the
// other's writes to the slot. queueWriteIndex belongs to the builder, queueReadIndex to the
// transmitter; queueCount is changed by both (atomic add and subtract).
#pragma once

#include <cstddef>
#include <cstdint>

#include "pipeline/print_job.h"

namespace velmora {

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
  return static_cast<uint16_t>(s.header[offset] | (s.header[offset + 1] << 8));
}
inline uint32_t HeaderU32(const Swath& s, size_t offset) {
  return static_cast<uint32_t>(s.header[offset]) |
         (static_cast<uint32_t>(s.header[offset + 1]) << 8) |
         (static_cast<uint32_t>(s.header[offset + 2]) << 16) |
         (static_cast<uint32_t>(s.header[offset + 3]) << 24);
}
inline void SetHeaderU8(Swath& s, size_t offset, uint8_t v) {
  s.header[offset] = v;
}
inline void SetHeaderU16(Swath& s, size_t offset, uint16_t v) {
  s.header[offset] = static_cast<uint8_t>(v);
  s.header[offset + 1] = static_cast<uint8_t>(v >> 8);
}
inline void SetHeaderU32(Swath& s, size_t offset, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) s.header[offset + i] = static_cast<uint8_t>(v >> (8 * i));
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

// ---- Builder side (job thread; a calibration print runs it on the GUI thread) ------------------

// The part of pass `passNumber` before its head data: the empty test (passEmpty = 1 and false when
// the pass holds no dot or the swath limit is reached), passIndex, passStartRow, the pass's byte
// range, the white mask, swathSpan and swathDataBytes. Builder thread.
bool BeginPass(PrintJob& job);

// After BeginPass returned true: builds the pass straight into slot.data (no staging buffer),
// sets dataLength and writes the header, as FillSwath does for a pass built into the staging
// buffer. Builder thread, slot in state 1.
void BuildPassIntoSlot(PrintJob& job, Swath& slot);

// Builds pass `passNumber` ORed into the staging buffer, or marks it empty (`passEmpty` = 1) when
// it holds no dot or the swath limit is reached. Sets passIndex, passStartRow, the pass's byte
// range, swathSpan and swathDataBytes. Builder thread.
void BuildPass(PrintJob& job);

// The pass building through the staging buffer, kept to check the direct build against: clears
// the staging buffer and runs BuildPass (FillSwath then copies it into a slot). Builder thread.
void BuildPassReference(PrintJob& job);

// One pass of a round, as BuildPass + passNumber += 1 + QueueSwath would do it, but with the head
// data written straight into the slot it is sent from (the staging buffer is not used): an empty
// pass is queued as empty; otherwise the pending empty steps are sent, a slot is taken, the pass
// is built into it and the slot is kept open. False when no slot could be obtained because the
// job must stop. Builder thread.
bool BuildAndQueuePass(PrintJob& job);

// Queues the pass just built: an empty pass releases the open slot and counts one empty step; a
// pass with data first sends the pending empty steps as one advance swath, then fills a new slot
// and keeps it open. False when no slot could be obtained because the job must stop. Builder
// thread.
bool QueueSwath(PrintJob& job);

// Copies the staging buffer into `slot` and writes its header. Builder thread, slot in state 1.
void FillSwath(PrintJob& job, Swath* slot);

// Queues an advance-only swath of `steps` motor steps (no head data); `last` 1 sets the last flag.
// Nothing happens once the printer has cancelled. Builder thread.
void SendEmptySteps(uint32_t steps, PrintJob& job, uint32_t last);

// Waits (100 ms polls, no time limit) for the next free slot and takes it; counts the swath
// number. nullptr when the job must stop or the transmit thread has ended (error 26). Builder.
Swath* AcquireSlot(PrintJob& job);

// Takes the slot at queueWriteIndex when it is free: moves it to state 1, advances the ring and
// adds one to queueCount; otherwise nullptr. Builder thread.
Swath* TakeFreeSlot(PrintJob& job);

// Stores `state` in the slot (release order). Does nothing for nullptr. The builder uses it for
// 1 -> 2, the transmitter for 3 -> 0 after sending.
void SetSwathState(Swath* slot, uint8_t state);

// Job end: opens the queue, releases the open slot and waits (100 ms polls) until every queued
// swath has been sent and its slot freed, the transmit thread has ended, the printer has
// cancelled, or the job must stop otherwise. A PC cancel waits for the printer's confirmation
// while the transmit thread runs; a slot still being sent is always waited for while the transmit
// thread runs, so the job's buffers can be freed afterwards. Sets printedLines = imageLines.
// Returns 1. Builder thread.
int WaitQueueSent(PrintJob& job);

// ---- Transmitter side (transmit thread) ---------------------------------------------------------

// The next ready slot in ring order, moved to state 3; nullptr when none is ready or the queue has
// not opened yet (it opens once three swaths are queued, or at the job end). Transmit thread.
// After sending the header and dataLength bytes, the caller frees it with SetSwathState(slot, 0).
Swath* TakeReadySlot(PrintJob& job);

}  // namespace velmora
