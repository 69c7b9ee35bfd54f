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
// number. nullptr when the job must stop or the transmit thread has ended (kErrorPrinterCancelJob).
// Builder.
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
